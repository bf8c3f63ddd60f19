#include "pictures/JPEGSavePlugin.h"

#include "framework/OrvStream.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/StringList.h"
#include "pictures/ExifImageInfo.h"
#include "pictures/ExifImgData.h"
#include "pictures/ExtJPEG.h"

#include <string_view>

namespace {

constexpr std::uint8_t kMarkerSOI = 0xD8;
constexpr std::uint8_t kMarkerAPP0 = 0xE0;
constexpr std::uint8_t kMarkerAPP1 = 0xE1;
constexpr std::uint8_t kMarkerAPP13 = 0xED;
constexpr std::uint8_t kMarkerCOM = 0xFE;

// The header written in place of the encoder's own when the source had no
// EXIF: JFIF 1.02, 300 dots per inch, no thumbnail.
constexpr char kJfifHeader[18] = {'\xFF', '\xE0', 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 1, 1, 44, 1, 44, 0, 0};

class EJpegSplice : public Exception {
public:
  using Exception::Exception;
};

std::uint8_t ByteAt(std::string_view bytes, std::size_t pos) { return static_cast<std::uint8_t>(bytes[pos]); }

// The whole segment (marker, length and payload) when the bytes at pos hold
// one with that marker, else 0. A segment running past the end raises.
std::size_t SegmentLengthAt(std::string_view bytes, std::size_t pos, std::uint8_t marker) {
  if (pos + 2 > bytes.size() || ByteAt(bytes, pos) != 0xFF || ByteAt(bytes, pos + 1) != marker) return 0;
  if (pos + 4 > bytes.size()) throw EJpegSplice("JPEG-Segment abgeschnitten");
  const std::size_t length = (std::size_t(ByteAt(bytes, pos + 2)) << 8) | ByteAt(bytes, pos + 3);
  if (length < 2 || pos + 2 + length > bytes.size()) throw EJpegSplice("JPEG-Segment abgeschnitten");
  return 2 + length;
}

// Where the encoded picture continues after SOI and the segments the
// metadata replaces (each at most once, in this order).
std::size_t PictureDataStart(std::string_view encoded) {
  if (encoded.size() < 2 || ByteAt(encoded, 0) != 0xFF || ByteAt(encoded, 1) != kMarkerSOI)
    throw EJpegSplice("kein JPEG-Bild");
  std::size_t pos = 2;
  for (std::uint8_t marker : {kMarkerAPP0, kMarkerAPP1, kMarkerAPP13, kMarkerCOM})
    pos += SegmentLengthAt(encoded, pos, marker);
  return pos;
}

void PutValue(std::string& block, std::size_t pos, std::uint32_t value, std::size_t width, bool motorola) {
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t shift = 8 * (motorola ? width - 1 - i : i);
    block[pos + i] = static_cast<char>((value >> shift) & 0xFF);
  }
}

// Writes the value in the tag's own width (SHORT or LONG, signed or not) and
// only where it lies inside the block.
void PatchSize(std::string& block, std::int32_t pos, std::uint16_t format, std::int32_t value, bool motorola) {
  std::size_t width = 0;
  if (format == 3 || format == 8)
    width = 2;
  else if (format == 4 || format == 9)
    width = 4;
  if (width == 0 || pos < 0 || value < 0 || (width == 2 && value > 0xFFFF)) return;
  if (std::size_t(pos) + width > block.size()) return;
  PutValue(block, std::size_t(pos), static_cast<std::uint32_t>(value), width, motorola);
}

// The EXIF block with the picture's size where the source's differs.
std::string ExifBlockForSize(const std::string& exifBlock, int width, int height) {
  TOwnedObject<TimgData> reader(NewObject<TimgData>());
  reader->ProcessExifSection(exifBlock);
  const TImageInfo* info = reader->ExifObj();
  std::string block = exifBlock;
  if (info == nullptr || info->Width <= 0 || info->Height <= 0) return block;
  if (info->Width == width && info->Height == height) return block;
  PatchSize(block, info->HeightPos, info->HeightFormat, height, info->MotorolaOrder);
  PatchSize(block, info->WidthPos, info->WidthFormat, width, info->MotorolaOrder);
  return block;
}

// A segment from metadata: its length field is set from the block's size,
// so a block whose field disagrees cannot make the file unreadable. Blocks
// too short or too long for a segment are left out (false).
bool WriteSegment(TStream& stream, std::uint8_t marker, std::string block) {
  if (block.size() < 2 || block.size() > 0xFFFF) return false;
  block[0] = static_cast<char>(block.size() >> 8);
  block[1] = static_cast<char>(block.size() & 0xFF);
  const char head[2] = {'\xFF', static_cast<char>(marker)};
  stream.WriteBuffer(head, 2);
  stream.WriteBuffer(block.data(), static_cast<std::int64_t>(block.size()));
  return true;
}

}  // namespace

std::string TPicFormatSaveJPEGPlugin::FormatDescription(const TFileFormatPluginClass* self) {
  return "JPEG (" + self->PluginCaption() + ")";
}

std::unique_ptr<TStringList> TPicFormatSaveJPEGPlugin::GetExtensions(const TFileFormatPluginClass* self) {
  std::unique_ptr<TStringList> extensions = Inherited::GetExtensions(self);
  extensions->Add("jpg");
  extensions->Add("jpeg");
  return extensions;
}

TGraphicClass TPicFormatSaveJPEGPlugin::GetGraphicClass() { return ClassOf<TExtJPEGImage>(); }

void TPicFormatSaveJPEGPlugin::SetDefaultOptions() {
  Inherited::SetDefaultOptions();
  FColorSpace = 2;
  FQuality = 50;
  FDCTMethod = 2;
  FOptimalHuffman = true;
  FSmoothing = 0;
  FProgressive = false;
  FScale = 1;
}

TJpegEncodeSettings TPicFormatSaveJPEGPlugin::EncodeSettings() const {
  TJpegEncodeSettings settings;
  settings.ColorSpace = FColorSpace;
  settings.Quality = FQuality;
  settings.DctMethod = FDCTMethod;
  settings.OptimalHuffman = FOptimalHuffman;
  settings.Smoothing = FSmoothing;
  settings.Progressive = FProgressive;
  return settings;
}

bool TPicFormatSaveJPEGPlugin::SaveBitmapToStream(TStream* stream, TBitmap* bitmap) {
  try {
    if (stream == nullptr || bitmap == nullptr) return false;
    if (bitmap->PixelFormat() == pf24bit) {
      EncodeJpeg(*bitmap, EncodeSettings(), *stream);
    } else {
      TOwnedObject<TBitmap> copy(NewObject<TBitmap>());
      copy->Assign(bitmap);
      copy->SetPixelFormat(pf24bit);
      EncodeJpeg(*copy, EncodeSettings(), *stream);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool TPicFormatSaveJPEGPlugin::SaveOptions(TOrvStream* stream) {
  if (!Inherited::SaveOptions(stream)) return false;
  try {
    stream->WriteByte(FColorSpace);
    stream->WriteInteger(FQuality);
    stream->WriteByte(FDCTMethod);
    stream->WriteBoolean(FOptimalHuffman);
    stream->WriteInteger(FSmoothing);
    stream->WriteBoolean(FProgressive);
    stream->WriteByte(FScale);
    return true;
  } catch (...) {
    return false;
  }
}

bool TPicFormatSaveJPEGPlugin::LoadOptions(TOrvStream* stream, std::int64_t size) {
  if (!Inherited::LoadOptions(stream, size)) return false;
  try {
    const std::uint8_t colorSpace = stream->GetByte();
    const std::int32_t quality = stream->GetInteger();
    const std::uint8_t dctMethod = stream->GetByte();
    const bool optimalHuffman = stream->GetBoolean();
    const std::int32_t smoothing = stream->GetInteger();
    const bool progressive = stream->GetBoolean();
    const std::uint8_t scale = stream->GetByte();
    FColorSpace = colorSpace;
    FQuality = quality;
    FDCTMethod = dctMethod;
    FOptimalHuffman = optimalHuffman;
    FSmoothing = smoothing;
    FProgressive = progressive;
    FScale = scale;
    return true;
  } catch (...) {
    return false;
  }
}

bool TPicFormatSaveJPEGPlugin::SaveEXIFGraphicToStream(TStream* stream, TGraphic* graphic,
                                                       const TEXIFSaveData* metaData) {
  if (metaData == nullptr || metaData->Empty()) return SaveGraphicToStream(stream, graphic);
  if (stream == nullptr || graphic == nullptr) return false;
  try {
    TOwnedObject<TMemoryStream> encoded(NewObject<TMemoryStream>());
    if (!SaveGraphicToStream(encoded.get(), graphic)) return false;
    const std::string_view picture(static_cast<const char*>(encoded->Memory()),
                                   static_cast<std::size_t>(encoded->GetSize()));
    const std::size_t dataStart = PictureDataStart(picture);

    const char soi[2] = {'\xFF', static_cast<char>(kMarkerSOI)};
    stream->WriteBuffer(soi, 2);
    const bool exifWritten =
        !metaData->ExifBlock.empty() &&
        WriteSegment(*stream, kMarkerAPP1, ExifBlockForSize(metaData->ExifBlock, graphic->Width(), graphic->Height()));
    if (!exifWritten && SegmentLengthAt(picture, 2, kMarkerAPP0) > 0) {
      // Only in place of the encoder's own JFIF header: an RGB picture has an
      // Adobe marker instead, and JFIF would make readers take it for YCbCr.
      stream->WriteBuffer(kJfifHeader, sizeof kJfifHeader);
    }
    if (!metaData->IptcBlock.empty()) WriteSegment(*stream, kMarkerAPP13, metaData->IptcBlock);
    stream->WriteBuffer(picture.data() + dataStart, static_cast<std::int64_t>(picture.size() - dataStart));
    return true;
  } catch (...) {
    return false;
  }
}
