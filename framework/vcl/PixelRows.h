#pragma once
// Rows of pixels in the layouts of device-independent bitmaps, and their
// conversion to and from B,G,R,A quadruples.
//
// Layouts by bits per pixel: 1, 4 and 8 are palette indexes, the leftmost
// pixel in the highest bits of a byte; 15 is a 16-bit word 0RRRRRGGGGGBBBBB,
// 16 is RRRRRGGGGGGBBBBB; 24 is B,G,R; 32 is B,G,R,A. Rows are padded to a
// multiple of four bytes.

#include <cstdint>
#include <unordered_map>
#include <vector>

struct TRGBQuad {
  std::uint8_t rgbBlue = 0;
  std::uint8_t rgbGreen = 0;
  std::uint8_t rgbRed = 0;
  std::uint8_t rgbReserved = 0;

  bool operator==(const TRGBQuad&) const = default;
};

inline bool IsIndexedLayout(int bitsPerPixel) { return bitsPerPixel <= 8; }
bool IsKnownLayout(int bitsPerPixel);

// Bytes per row, a multiple of four; 64-bit so that no width can overflow it.
std::int64_t BytesPerScanline(std::int64_t width, int bitsPerPixel);

// Palette index of pixel x in an indexed row, and setting it (the value is
// cut to the layout's bits).
std::uint8_t GetPixelIndex(const std::uint8_t* row, std::int64_t x, int bitsPerPixel);
void SetPixelIndex(std::uint8_t* row, std::int64_t x, int bitsPerPixel, std::uint8_t index);

// Expands a row into width B,G,R,A quadruples. Indexed pixels take their
// palette entry (the palette holds 2^bits entries); 32-bit pixels keep their
// fourth byte; every other layout gives alpha 255.
void RowToBgra32(const std::uint8_t* row, std::int64_t width, int bitsPerPixel, const TRGBQuad* palette,
                 std::uint8_t* out);

// Finds the palette entry nearest to a colour (squared distance), with a
// cache, for writing colours into indexed rows.
class TPaletteMatcher {
public:
  explicit TPaletteMatcher(const std::vector<TRGBQuad>& palette) : FPalette(palette) {}
  std::uint8_t IndexOf(std::uint8_t b, std::uint8_t g, std::uint8_t r);

private:
  const std::vector<TRGBQuad>& FPalette;
  std::unordered_map<std::uint32_t, std::uint8_t> FCache;
};

// Writes width B,G,R,A quadruples into a row of any layout; indexed layouts
// need the matcher of their palette.
void Bgra32ToRow(const std::uint8_t* bgra, std::int64_t width, int bitsPerPixel, std::uint8_t* row,
                 TPaletteMatcher* matcher);

// The palette a fresh indexed bitmap gets: black and white; the 16 colours
// of the standard VGA palette; a 6×6×6 colour cube followed by 40 greys.
std::vector<TRGBQuad> DefaultPalette(int bitsPerPixel);
