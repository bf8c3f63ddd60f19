/*
 * Reads the helper's answer from pieces that may be cut at any byte. Take gathers the first line
 * up to its newline, ReadHead checks it and sizes the picture, and the bytes after it go through
 * StorePixel, which keeps the place of the next pixel in FColumn and FRow.
 */
#include "framework/vcl/MetafileAnswer.h"

#include "framework/vcl/MetafileDrawingSize.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The helper's first line is this long at most ("<own width> <own height>
// <width> <height>\n").
constexpr std::size_t kMaxAnswerHead = 64;

}  // namespace

bool TMetafileAnswer::Take(const char* data, std::size_t size) {
  while (size > 0) {
    if (!FHeadRead) {
      const char* line = static_cast<const char*>(std::memchr(data, '\n', size));
      const std::size_t taken = line != nullptr ? std::size_t(line - data) + 1 : size;
      FHead.append(data, taken);
      data += taken;
      size -= taken;
      // Keeps FHead from growing piece by piece when no newline ever comes.
      if (FHead.size() > kMaxAnswerHead) return false;
      if (line == nullptr) continue;
      if (!ReadHead()) return false;
      continue;
    }
    // Checked before anything is stored, so StorePixel cannot run past the last row. FReceived
    // never exceeds FExpected, so the subtraction cannot wrap.
    if (size > FExpected - FReceived) return false;
    FReceived += size;
    // A pixel split between two pieces is completed first.
    while (size > 0 && FPending > 0) {
      FPixel[FPending++] = static_cast<std::uint8_t>(*data++);
      --size;
      if (FPending == 4) {
        StorePixel(FPixel);
        FPending = 0;
      }
    }
    const auto* pixels = reinterpret_cast<const std::uint8_t*>(data);
    for (; size >= 4; pixels += 4, size -= 4) StorePixel(pixels);
    // At most 3 bytes are left: a first piece of 6 pixel bytes stores one pixel and keeps 2 bytes
    // for the next piece.
    for (; size > 0; --size) FPixel[FPending++] = *pixels++;
  }
  return true;
}

bool TMetafileAnswer::ReadHead() {
  int ownWidth = 0, ownHeight = 0, width = 0, height = 0;
  char end = 0;
  if (std::sscanf(FHead.c_str(), "%d %d %d %d%c", &ownWidth, &ownHeight, &width, &height, &end) != 5 || end != '\n')
    return false;
  // The size asked for, as the helper works it out: a helper that answers
  // another one is no helper of ours.
  int expectedWidth = 0, expectedHeight = 0;
  if (FExact)
    MetafileExactSize(FAskedWidth, FAskedHeight, expectedWidth, expectedHeight);
  else
    MetafileDrawingSize(ownWidth, ownHeight, FAskedWidth, FAskedHeight, expectedWidth, expectedHeight);
  // Matching the expected size also bounds the allocation below to kMaxMetafilePixels. Asked for
  // exactly 400 × 300, the line "800 600 400 300" passes and makes FExpected 480000.
  if (!MetafileOwnSizeAllowed(ownWidth, ownHeight) || width != expectedWidth || height != expectedHeight)
    return false;
  FImage.Width = width;
  FImage.Height = height;
  FImage.BitsPerPixel = 24;
  FImage.Pixels.resize(static_cast<std::size_t>(FImage.RowPitch() * height));
  FExpected = std::size_t(width) * std::size_t(height) * 4;
  FHeadRead = true;
  return true;
}

void TMetafileAnswer::StorePixel(const std::uint8_t* pixel) {
  std::uint8_t* out = FImage.ScanLine(FRow) + std::size_t(FColumn) * 3;
  const unsigned alpha = pixel[3];
  // Adding 127 rounds to the nearest value: 100 at alpha 128 gives (12800 + 32385 + 127) / 255 =
  // 177, and alpha 0 gives 255, white.
  for (int channel = 0; channel < 3; ++channel)
    out[channel] = alpha == 255 ? pixel[channel]
                                : static_cast<std::uint8_t>((pixel[channel] * alpha + 255 * (255 - alpha) + 127) / 255);
  if (++FColumn == FImage.Width) {
    FColumn = 0;
    ++FRow;
  }
}
