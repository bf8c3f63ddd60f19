#pragma once
// Windows bitmap files (BMP) and device-independent bitmaps (DIB, the same
// without the 14-byte file header, as resources and the clipboard hold them).
//
// Reads 1, 2, 4, 8, 16, 24 and 32 bits per pixel with the core (OS/2 1.x),
// OS/2 2.x, info, V4 and V5 headers, bottom-up and top-down rows,
// uncompressed, RLE8, RLE4 and bit fields. The bytes are outside input: every
// size, offset and count is checked against the bytes there are, and a
// picture wider or higher than 65,535 or of more than 2^28 pixels is refused
// before anything is allocated. Errors raise EInvalidGraphic with a message
// that begins "Ungültiges Bitmap".
//
// Writes the info header (40 bytes), bottom-up and uncompressed, for every
// layout of TBmpImage; 16-bit 5-6-5 pixels get bit-field masks, and 32-bit
// pixels with alpha a V4 header with an alpha mask.

#include "framework/vcl/PixelRows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A decoded picture in the row layouts of PixelRows.h.
struct TBmpImage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  // 1, 4, 8 (palette indexes), 15 (5-5-5), 16 (5-6-5), 24 or 32. 2-bit files
  // come as 4-bit; bit-field layouts other than 5-5-5 and 5-6-5 and the
  // standard 8-8-8(-8) come as 32-bit.
  int BitsPerPixel = 24;
  // Exactly 2^BitsPerPixel entries for indexed layouts (short file palettes
  // are filled with black), empty otherwise.
  std::vector<TRGBQuad> Palette;
  // Top-down rows of BytesPerScanline(Width, BitsPerPixel) bytes each.
  std::vector<std::uint8_t> Pixels;
  // For 32 bits: the fourth byte is alpha (the file has an alpha mask).
  // Without it the fourth byte is whatever the file held there.
  bool HasAlpha = false;

  std::int64_t RowPitch() const { return BytesPerScanline(Width, BitsPerPixel); }
  std::uint8_t* ScanLine(std::int32_t y) { return Pixels.data() + y * RowPitch(); }
  const std::uint8_t* ScanLine(std::int32_t y) const { return Pixels.data() + y * RowPitch(); }
};

// A BMP file: "BM", the file header, then a DIB. consumed (when given) gets
// the number of bytes the file takes: the end of its pixel data or the size
// its header states, whichever is larger (within size).
TBmpImage DecodeBmp(const std::uint8_t* data, std::size_t size, std::size_t* consumed = nullptr);
// A DIB: the bitmap header, masks and palette, then the pixels.
TBmpImage DecodeDib(const std::uint8_t* data, std::size_t size);

// True when the bytes begin like a BMP file.
bool IsBmpSignature(const std::uint8_t* data, std::size_t size);

// The BMP file of an image. Raises EInvalidGraphic when the image is not
// consistent (unknown layout, too few pixel bytes or palette entries).
std::string EncodeBmp(const TBmpImage& image);

// Top-down rows of B,G,R,A quadruples (4 × Width bytes each); alpha is 255
// unless the image HasAlpha.
std::vector<std::uint8_t> BmpToBgra32(const TBmpImage& image);
