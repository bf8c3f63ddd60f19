#pragma once
// The base of every picture writer: saves a bitmap or any picture to a
// stream or file, keeps its save options (stored in the container format),
// can be cloned, and lets the user edit its options in a dialog with a
// format-specific frame (the dialog lives in the user interface, which
// installs PicFormatOptionsEditHandler).

#include "framework/FileFormatPlugin.h"
#include "framework/vcl/Graphic.h"

#include <cstdint>
#include <functional>
#include <string>

class TBitmap;
class TOrvStream;
class TPicture;
class TPicFormatSavePlugin;
class TStream;

struct TPicFormatSavePluginClass : TFileFormatPluginClass {
  using TFileFormatPluginClass::TFileFormatPluginClass;
  // The caption of the writer; the first extension in the base.
  virtual std::string GetCaptionText() const = 0;
  // The picture class the writer's files are read with; nullptr in the base.
  virtual TGraphicClass GetGraphicClass() const = 0;
  // False in the base; the JPEG writer answers true.
  virtual bool Capability() const = 0;
};

// The options dialog: shows the frame class for the plug-in and answers true
// when the user confirmed. The plug-in it gets is a copy that the frame edits
// in place; EditOptions takes the copy over only on true.
using TPicFormatOptionsEditHandler =
    std::function<bool(TPicFormatSavePlugin& plugin, const TClass* frameClass, std::int32_t argument)>;
// Empty until the user interface installs the dialog: EditOptions of a
// writer with an options frame then answers false.
extern TPicFormatOptionsEditHandler PicFormatOptionsEditHandler;

class TPicFormatSavePlugin : public TPicFormatPlugin {
public:
  using MetaIntf = TPicFormatSavePluginClass;
  template <class T, class M>
  struct MetaImpl : TPicFormatPlugin::MetaImpl<T, M> {
    std::string PluginCaption() const override { return T::GetCaptionText(this); }
    std::string GetCaptionText() const override { return T::GetCaptionText(this); }
    TGraphicClass GetGraphicClass() const override { return T::GetGraphicClass(); }
    bool Capability() const override { return T::Capability(); }
  };
  BV_CLASS(TPicFormatSavePlugin, TPicFormatPlugin)
public:
  TPicFormatSavePlugin() = default;
  // The options start at their defaults.
  void AfterConstruction() override;

  static std::string GetCaptionText(const TFileFormatPluginClass* self);
  static TGraphicClass GetGraphicClass() { return nullptr; }
  static bool Capability() { return false; }
  const TPicFormatSavePluginClass* SavePluginClassType() const { return ClassTypeAs<TPicFormatSavePluginClass>(); }

  // Copies the options of another writer: its SaveOptions read back with LoadOptions.
  void Assign(TPersistent* source) override;
  // A new writer of this class with these options; the caller owns it.
  virtual TPicFormatSavePlugin* Clone();

  // Shows the options dialog (see TPicFormatOptionsEditHandler). Without an
  // options frame: true at once.
  virtual bool EditOptions(std::int32_t argument);

  virtual bool SavePictureToFile(const std::string& fileName, TPicture* picture);
  virtual bool SavePictureToStream(TStream* stream, TPicture* picture);
  // A file is written whole (temporary file, then renamed); on failure the
  // old file stays. Every exception gives false.
  virtual bool SaveGraphicToFile(const std::string& fileName, TGraphic* graphic);
  // A bitmap goes to SaveBitmapToStream as it is; another picture is first
  // drawn into a bitmap.
  virtual bool SaveGraphicToStream(TStream* stream, TGraphic* graphic);
  virtual bool SaveBitmapToFile(const std::string& fileName, TBitmap* bitmap);
  // Each writer encodes its format here; false in the base.
  virtual bool SaveBitmapToStream(TStream* stream, TBitmap* bitmap);

  // Descendants write their options after the base's and read them in the
  // same order; false after a read or write error.
  virtual bool SaveOptions(TOrvStream* stream);
  virtual bool LoadOptions(TOrvStream* stream, std::int64_t size);
  virtual void SetDefaultOptions() {}

  virtual bool HasOptionsFrame() const { return GetOptionsFrameClass() != nullptr; }
  // OptionsFrameClass, else the registered class named by OptionsFrameClassName.
  const TClass* GetOptionsFrameClass() const;
  virtual const TClass* OptionsFrameClass() const { return nullptr; }
  virtual std::string OptionsFrameClassName() const { return {}; }

protected:
  // Writes a whole file through a temporary file; save gets the stream.
  bool SaveFileWith(const std::string& fileName, const std::function<bool(TStream*)>& save);
};
