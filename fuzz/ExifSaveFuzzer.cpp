// libFuzzer target: the JPEG writer carrying outside metadata into the file
// it writes. The input is split into the metadata of a source picture:
//
//   byte 0       encoder settings: bits 0-1 colour space (0 RGB, 1 grey,
//                2 YCbCr), bit 2 progressive
//   bytes 1-2    EXIF block length (little-endian), clamped to what follows
//   bytes 3-4    IPTC block length, likewise
//   then the EXIF block, the IPTC block, and the rest as the comment.
//
// A small fixed bitmap is saved with that metadata; the answer may be true
// or false, and a file written must be a JPEG of the bitmap's size. The
// same blocks go through the metadata reader's EXIF and IPTC decoders.

#include "fuzz/PicturesFuzzSetUp.h"

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/ExifImgData.h"
#include "pictures/JPEGSavePlugin.h"
#include "pictures/JpegCodec.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr const char* kTarget = "ExifSaveFuzzer";
constexpr int kWidth = 19;
constexpr int kHeight = 11;

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

TBitmap* FixedBitmap() {
  static TBitmap* bitmap = [] {
    TBitmap* made = NewObject<TBitmap>();
    made->SetPixelFormat(pf24bit);
    made->SetSize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      std::uint8_t* row = made->ScanLine(y);
      for (int x = 0; x < kWidth * 3; ++x) row[x] = static_cast<std::uint8_t>(x * 7 + y * 13);
    }
    return made;
  }();
  return bitmap;
}

struct TFuzzInput {
  std::uint8_t Settings = 0;
  TEXIFSaveData MetaData;
};

TFuzzInput Split(const std::uint8_t* data, std::size_t size) {
  TFuzzInput input;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  auto take = [&rest](std::size_t count) {
    std::string_view part = rest.substr(0, std::min(count, rest.size()));
    rest.remove_prefix(part.size());
    return part;
  };
  auto length = [&take] {
    std::string_view bytes = take(2);
    std::size_t value = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) value |= std::size_t(std::uint8_t(bytes[i])) << (8 * i);
    return value;
  };
  std::string_view settings = take(1);
  input.Settings = settings.empty() ? 0 : static_cast<std::uint8_t>(settings[0]);
  const std::size_t exifLength = length();
  const std::size_t iptcLength = length();
  input.MetaData.ExifBlock = std::string(take(exifLength));
  input.MetaData.IptcBlock = std::string(take(iptcLength));
  input.MetaData.Comment = std::string(rest);
  return input;
}

void SaveWithMetaData(const TFuzzInput& input) {
  TOwnedObject<TPicFormatSaveJPEGPlugin> plugin(NewObject<TPicFormatSaveJPEGPlugin>());
  plugin->SetDefaultOptions();
  plugin->SetColorSpace(static_cast<std::uint8_t>(std::min(input.Settings & 3, 2)));
  plugin->SetProgressive((input.Settings & 4) != 0);
  plugin->SetQuality(75);
  TOwnedObject<TMemoryStream> out(NewObject<TMemoryStream>());
  if (!plugin->SaveEXIFGraphicToStream(out.get(), FixedBitmap(), &input.MetaData)) return;

  const std::string_view file(static_cast<const char*>(out->Memory()), static_cast<std::size_t>(out->GetSize()));
  TJpegHeader header;
  try {
    header = ReadJpegHeader(file);
  } catch (const Exception&) {
    Check(false, "the file written does not read as JPEG");
  }
  Check(header.Width == kWidth && header.Height == kHeight, "the file written has another size");
  try {
    const TBmpImage image = DecodeJpeg(file, 8);
    Check(image.Width == JpegScaledSide(kWidth, 8) && image.Height == JpegScaledSide(kHeight, 8),
          "the file written decodes at another size");
  } catch (const Exception&) {
    Check(false, "the file written does not decode");
  }
  TOwnedObject<TimgData> reader(NewObject<TimgData>());
  reader->ReadJpegSections(file);
}

void ReadBlocks(const TFuzzInput& input) {
  TOwnedObject<TimgData> exif(NewObject<TimgData>());
  exif->ProcessExifSection(input.MetaData.ExifBlock);
  exif->ExtractPreview();
  TOwnedObject<TimgData> iptc(NewObject<TimgData>());
  iptc->ProcessIptcSection(input.MetaData.IptcBlock);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpPicturesForFuzzing();
  FixedBitmap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TFuzzInput input = Split(data, size);
  SaveWithMetaData(input);
  ReadBlocks(input);
  return 0;
}
