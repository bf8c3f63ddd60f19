#pragma once
// The JPEG writer: a picture-save plug-in with the encoder's settings, which
// also carries the EXIF and IPTC data of the source picture into the file it
// writes, with the picture size in the EXIF data set to the new size.

#include "pictures/EXIFPicSavePlugin.h"
#include "pictures/JpegCodec.h"

#include <cstdint>
#include <memory>
#include <string>

class TStringList;

class TPicFormatSaveJPEGPlugin : public TEXIFPicFormatSavePlugin {
  BV_CLASS(TPicFormatSaveJPEGPlugin, TEXIFPicFormatSavePlugin)
public:
  TPicFormatSaveJPEGPlugin() = default;

  // The plug-in description: "JPEG (" + the caption + ")".
  static std::string FormatDescription(const TFileFormatPluginClass* self);
  // The inherited extensions, then "jpg" and "jpeg".
  static std::unique_ptr<TStringList> GetExtensions(const TFileFormatPluginClass* self);
  static TGraphicClass GetGraphicClass();
  static bool Capability() { return true; }
  std::string OptionsFrameClassName() const override { return "TJPEGOptionsFrame"; }

  // Colour space YCbCr, quality 50, floating-point DCT, optimal Huffman
  // tables, no smoothing, not progressive, scale 1.
  void SetDefaultOptions() override;
  // Encodes with the settings; a bitmap of another pixel format is encoded
  // from a 24-bit copy and stays as it is. False after any error.
  bool SaveBitmapToStream(TStream* stream, TBitmap* bitmap) override;
  // After the base's data: colour space (byte), quality (int32), DCT method
  // (byte), optimal Huffman (boolean), smoothing (int32), progressive
  // (boolean), scale (byte). A failed load leaves the settings as they were.
  bool SaveOptions(TOrvStream* stream) override;
  bool LoadOptions(TOrvStream* stream, std::int64_t size) override;

  // Without metadata (or with empty metadata) the plain JPEG file. Otherwise
  // the file begins with SOI, the source's EXIF segment (its picture size set
  // to the graphic's) or a JFIF header, and the source's IPTC segment; the
  // encoded picture follows without its own JFIF, EXIF, IPTC and comment
  // segments. The comment is not written. False after any error.
  bool SaveEXIFGraphicToStream(TStream* stream, TGraphic* graphic, const TEXIFSaveData* metaData) override;

  std::uint8_t GetColorSpace() const { return FColorSpace; }
  void SetColorSpace(std::uint8_t value) { FColorSpace = value; }
  std::int32_t GetQuality() const { return FQuality; }
  void SetQuality(std::int32_t value) { FQuality = value; }
  std::uint8_t GetDCTMethod() const { return FDCTMethod; }
  void SetDCTMethod(std::uint8_t value) { FDCTMethod = value; }
  bool GetOptimalHuffman() const { return FOptimalHuffman; }
  void SetOptimalHuffman(bool value) { FOptimalHuffman = value; }
  std::int32_t GetSmoothing() const { return FSmoothing; }
  void SetSmoothing(std::int32_t value) { FSmoothing = value; }
  bool GetProgressive() const { return FProgressive; }
  void SetProgressive(bool value) { FProgressive = value; }
  // A decoding scale kept with the settings; writing does not use it.
  std::uint8_t GetScale() const { return FScale; }
  void SetScale(std::uint8_t value) { FScale = value; }

  TJpegEncodeSettings EncodeSettings() const;

private:
  std::uint8_t FColorSpace = 2;
  std::int32_t FQuality = 50;
  std::uint8_t FDCTMethod = 2;
  bool FOptimalHuffman = true;
  std::int32_t FSmoothing = 0;
  bool FProgressive = false;
  std::uint8_t FScale = 1;
};
