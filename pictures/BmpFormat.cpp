/*
 * Moves pictures between BMP data, class-library bitmaps and 32-bit bitmaps. Reading decodes a
 * file, stream or packed DIB into a TBmpImage, which is expanded to 32 bits, given its alpha and
 * only then stored in the target; writing goes the opposite way through the same picture type.
 * Class-library bitmaps with a known pixel layout skip the intermediate picture and are converted
 * row by row. The rule that decides whether fourth bytes count as alpha is therefore coded twice,
 * and both places must agree.
 */
#include "pictures/BmpFormat.h"

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/Graphic.h"
#include "framework/vcl/PixelRows.h"
#include "pictures/Bitmap32.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// More than the largest BMP the codec accepts: a stream is not read beyond.
constexpr std::int64_t kMaxBmpStreamBytes = (std::int64_t(1) << 30) + (std::int64_t(1) << 20);

}  // namespace

void BitmapToBitmap32(const TBitmap& bitmap, TBitmap32& target) {
  const int bits = bitmap.BitsPerPixel();
  // Without a bit depth there are no rows to convert directly, so the bitmap goes through a
  // decoded picture instead.
  if (bits == 0) {
    BmpImageToBitmap32(bitmap.ToBmpImage(), target);
    return;
  }
  const std::int32_t width = bitmap.GetWidth();
  const std::int32_t height = bitmap.GetHeight();
  std::vector<TRGBQuad> palette = bitmap.GetPalette();
  // RowToBgra32 gets no palette length, so the table must cover every index the layout can hold:
  // 16 entries for 4 bits, 256 for 8. Entries added here are zero, that is black.
  if (IsIndexedLayout(bits)) palette.resize(std::size_t(1) << bits);
  // As BmpImageToBitmap32 reads a bitmap's picture: a 32-bit one keeps its
  // fourth bytes as alpha when any of them is set, else it is opaque.
  bool keepAlpha = false;
  // The whole picture has to be judged before the first row is written, since one non-zero fourth
  // byte in the last row makes all the fourth bytes count.
  if (bits == 32)
    for (std::int32_t y = 0; y < height && !keepAlpha; ++y) {
      const std::uint8_t* row = bitmap.ScanLine(y);
      for (std::int32_t x = 0; x < width; ++x)
        if (row[x * 4 + 3] != 0) {
          keepAlpha = true;
          break;
        }
    }
  target.BeginUpdate();
  target.SetSize(width, height);
  for (std::int32_t y = 0; width > 0 && y < height; ++y) {
    // Taken after SetSize, which settles the pixel memory. Target rows follow each other without
    // padding, so row y starts y · width pixels in.
    auto* out = reinterpret_cast<std::uint8_t*>(target.Bits() + static_cast<std::size_t>(y) * std::size_t(width));
    RowToBgra32(bitmap.ScanLine(y), width, bits, palette.data(), out);
    // Rows of the other layouts come out opaque already.
    if (bits == 32 && !keepAlpha)
      for (std::int32_t x = 0; x < width; ++x) out[4 * x + 3] = 255;
  }
  target.EndUpdate();
  target.Changed();
}

void BmpImageToBitmap32(const TBmpImage& image, TBitmap32& target) {
  const std::vector<std::uint8_t> bgra = BmpToBgra32(image);
  const std::size_t pixels = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height);
  // Checked before the copy, which would otherwise read past the end of bgra; a 10 × 10 picture
  // needs 400 bytes. Colours are gathered in a separate vector, so an error up to here leaves the
  // target untouched.
  if (bgra.size() < pixels * 4) throw EInvalidGraphic("Ungültiges Bitmap: zu wenige Bildpunkte");
  std::vector<TColor32> colors(pixels);
  if (pixels > 0) std::memcpy(colors.data(), bgra.data(), pixels * 4);
  if (image.BitsPerPixel == 32 && !image.HasAlpha) {
    // BmpToBgra32 made these opaque; the fourth bytes of the file decide.
    bool anyAlpha = false;
    for (std::int32_t y = 0; y < image.Height && !anyAlpha; ++y) {
      const std::uint8_t* row = image.ScanLine(y);
      for (std::int32_t x = 0; x < image.Width; ++x)
        if (row[x * 4 + 3] != 0) {
          anyAlpha = true;
          break;
        }
    }
    if (anyAlpha)
      for (std::int32_t y = 0; y < image.Height; ++y) {
        const std::uint8_t* row = image.ScanLine(y);
        TColor32* line = colors.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width);
        // The colour is kept from the converted picture; only the alpha comes from the original
        // row.
        for (std::int32_t x = 0; x < image.Width; ++x) line[x] = SetAlpha(line[x], row[x * 4 + 3]);
      }
  }
  target.BeginUpdate();
  target.SetSize(image.Width, image.Height);
  if (pixels > 0) std::copy(colors.begin(), colors.end(), target.Bits());
  target.EndUpdate();
  target.Changed();
}

TBmpImage Bitmap32ToBmpImage(const TBitmap32& source) {
  TBmpImage image;
  image.Width = source.Width();
  image.Height = source.Height();
  image.BitsPerPixel = 32;
  // Marks the fourth byte as real alpha. Without it, BmpImageToBitmap32 would take a picture whose
  // alphas are all 0 for an opaque one.
  image.HasAlpha = true;
  const std::size_t bytes = static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 4;
  image.Pixels.resize(bytes);
  if (bytes > 0) std::memcpy(image.Pixels.data(), source.Bits(), bytes);
  return image;
}

void ReadBmp(std::span<const std::uint8_t> file, TBitmap32& target) {
  BmpImageToBitmap32(DecodeBmp(file.data(), file.size()), target);
}

void ReadDib(std::span<const std::uint8_t> dib, TBitmap32& target) {
  if (IsBmpSignature(dib.data(), dib.size()))
    ReadBmp(dib, target);
  else
    BmpImageToBitmap32(DecodeDib(dib.data(), dib.size()), target);
}

void ReadBmp(TStream& stream, TBitmap32& target) {
  const std::int64_t start = stream.GetPosition();
  // A position beyond the end of the stream would give a negative count, which becomes 0 here.
  const std::int64_t available = std::clamp<std::int64_t>(stream.GetSize() - start, 0, kMaxBmpStreamBytes);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(available));
  if (available > 0) stream.ReadBuffer(bytes.data(), available);
  std::size_t consumed = 0;
  const TBmpImage image = DecodeBmp(bytes.data(), bytes.size(), &consumed);
  // The read above may have gone far past the picture, so the position is set back to the end of
  // what the decoder used: start 100 and 1078 bytes consumed give 1178.
  stream.SetPosition(start + static_cast<std::int64_t>(consumed));
  BmpImageToBitmap32(image, target);
}

void WriteBmp(const TBitmap32& source, TStream& stream) {
  // The file is encoded completely in memory first, so a failure in encoding leaves the stream
  // unwritten.
  const std::string bytes = EncodeBmp(Bitmap32ToBmpImage(source));
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}
