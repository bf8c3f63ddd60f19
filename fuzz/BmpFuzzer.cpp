// libFuzzer target: the bytes as a BMP file, and the same bytes after its
// 14-byte file header as a DIB. Exceptions (EInvalidGraphic) are how bad
// files are refused; a picture that decodes must be consistent, take no more
// bytes than there are, and come back unchanged through the encoder. Files
// whose header asks for more than kPixelBudget pixels are not decoded.

#include "fuzz/FuzzFault.h"

#include "framework/vcl/BmpCodec.h"
#include "framework/vcl/Graphic.h"
#include "platform/LittleEndian.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kTarget = "BmpFuzzer";
// Within the picture limits a header of a few dozen bytes may ask for 2^28
// pixels, which a run-length file can legitimately fill; decoding that with
// the sanitizers ends every run on libFuzzer's time and memory limits, and
// even a few million pixels per input slow the search to a crawl.
constexpr std::int64_t kPixelBudget = std::int64_t(1) << 20;

void Check(bool ok, const char* what) {
  if (!ok) FuzzFault(kTarget, what);
}

// The pixel count a DIB header asks for, as far as the bytes hold it (the
// decoder refuses shorter headers before it allocates anything).
std::int64_t RequestedPixels(const std::uint8_t* dib, std::size_t size) {
  if (size < 12) return 0;
  if (ReadLE<std::uint32_t>(dib) == 12)
    return std::int64_t(ReadLE<std::uint16_t>(dib + 4)) * ReadLE<std::uint16_t>(dib + 6);
  return std::llabs(ReadLE<std::int32_t>(dib + 4)) * std::llabs(ReadLE<std::int32_t>(dib + 8));
}

void CheckImage(const TBmpImage& image) {
  Check(image.Width >= 0 && image.Height >= 0, "negative size");
  Check(IsKnownLayout(image.BitsPerPixel), "unknown pixel layout");
  Check(image.Pixels.size() == static_cast<std::size_t>(image.RowPitch() * image.Height),
        "pixel buffer of the wrong size");
  if (IsIndexedLayout(image.BitsPerPixel))
    Check(image.Palette.size() == (std::size_t(1) << image.BitsPerPixel), "palette of the wrong size");
  else
    Check(image.Palette.empty(), "palette for direct colours");
  Check(!image.HasAlpha || image.BitsPerPixel == 32, "alpha below 32 bits");
  Check(BmpToBgra32(image).size() == static_cast<std::size_t>(std::int64_t(image.Width) * image.Height * 4),
        "BGRA rows of the wrong size");
}

// What the decoder gives, the encoder must write so that it reads back the same.
void CheckRoundTrip(const TBmpImage& image) {
  std::string file;
  try {
    file = EncodeBmp(image);
  } catch (const EInvalidGraphic&) {
    Check(false, "a decoded picture does not encode");
  }
  std::size_t consumed = 0;
  TBmpImage again;
  try {
    again = DecodeBmp(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), &consumed);
  } catch (const EInvalidGraphic&) {
    Check(false, "an encoded picture does not decode");
  }
  Check(consumed == file.size(), "an encoded picture is not read to its end");
  Check(again.Width == image.Width && again.Height == image.Height && again.BitsPerPixel == image.BitsPerPixel &&
            again.HasAlpha == image.HasAlpha,
        "an encoded picture reads back with another layout");
  Check(again.Pixels == image.Pixels, "an encoded picture reads back with other pixels");
  Check(again.Palette == image.Palette, "an encoded picture reads back with another palette");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // libFuzzer's buffer has exactly the input's size, so the sanitizer sees any read past it.
  if (size >= 14 && RequestedPixels(data + 14, size - 14) > kPixelBudget) return 0;
  TBmpImage image;
  std::size_t consumed = 0;
  bool decoded = false;
  try {
    image = DecodeBmp(data, size, &consumed);
    decoded = true;
  } catch (const EInvalidGraphic&) {
  }
  if (decoded) {
    Check(consumed <= size, "consumed more bytes than there are");
    CheckImage(image);
    CheckRoundTrip(image);
  }
  if (size < 14) return 0;
  decoded = false;
  try {
    image = DecodeDib(data + 14, size - 14);
    decoded = true;
  } catch (const EInvalidGraphic&) {
  }
  if (decoded) CheckImage(image);
  return 0;
}
