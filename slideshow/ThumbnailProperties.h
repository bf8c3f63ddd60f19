#pragma once
// The thumbnail settings of a slideshow (and of the browser's catalog): the
// size of thumbnails and the JPEG compression of their stored bytes.

#include "framework/Properties.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/JPEGSavePlugin.h"

#include <cstdint>
#include <string>

// The JPEG quality thumbnails are saved with.
inline constexpr std::int32_t ThumbnailJpegQuality = 80;

class TThumbnailProperties : public TProperties {
  BV_CLASS(TThumbnailProperties, TProperties)
public:
  // A JPEG saver of its own at quality 80.
  TThumbnailProperties();
  ~TThumbnailProperties() override;

  // The base's frame names, then "TThumbnailPropertyEditorFrame".
  void GetEditorFrameClassNames(std::string& names) override;
  // After the base's data: Width, Height, then one sub-chunk: the saver's
  // class name, the saver's own data, Size, RatioX, RatioY, KeepRatio,
  // Expert. Reading passes over the class name and lets this object's saver
  // read the data; the values after it are read only when the sub-chunk has
  // more (older files end after the saver). False after a stream error; a
  // failed read keeps what it had read.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // Width with Expert set, else Size.
  std::int32_t GetThumbnailWidth() const;
  // Height with Expert set, else three quarters of Size (integer division).
  std::int32_t GetThumbnailHeight() const;
  void SetThumbnailWidth(std::int32_t value) { Width = value; }
  void SetThumbnailHeight(std::int32_t value) { Height = value; }

  TPicFormatSaveJPEGPlugin* JpegSaver() const { return FJpegSaver.get(); }

  bool KeepRatio = true;
  std::int32_t Width = 120;
  std::int32_t Height = 80;
  std::int32_t Size = 120;
  std::int32_t RatioY = 3;
  std::int32_t RatioX = 4;
  bool Expert = false;

private:
  TOwnedObject<TPicFormatSaveJPEGPlugin> FJpegSaver;
};

extern const char* const ThumbnailPropertyEditorFrameName;  // "TThumbnailPropertyEditorFrame"
