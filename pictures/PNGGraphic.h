#pragma once
// The PNG reader: Portable Network Graphics files (ISO/IEC 15948) into the
// reader's bitmap. The image data is inflated through the zlib decoder row
// by row, unfiltered, and each row (or each Adam7 pass row, through the
// pass's pixel mask) is translated into the bitmap by the colour manager.
//
// What a file becomes:
//   grey 1, 4, 8 bits     the same depth with a grey palette
//   grey 2 bits           4 bits, the four levels at entries 0, 5, 10, 15
//   grey 16 bits          8 bits
//   grey with alpha       8 bits, alpha dropped
//   RGB                   24 bits
//   palette 1, 4, 8 bits  the same depth with the file's palette
//   palette 2 bits        4 bits
//   RGB with alpha        32 bits with alpha
// A grey or RGB transparent colour (tRNS) becomes the bitmap's transparent
// colour, converted as the pixels are; a palette's alpha table is kept
// (PaletteAlpha) but not applied. gAMA corrects colours and palettes through
// the colour manager's gamma table.
//
// Damaged files raise EInvalidGraphic; whatever rows were decoded by then
// stay in the bitmap and the rest shows the background. Image data that
// simply ends early (no further IDAT chunk) is not an error.

#include "pictures/GraphicEx.h"

#include <array>
#include <cstdint>

class TPNGGraphic : public TGraphicExGraphic {
  BV_CLASS(TPNGGraphic, TGraphicExGraphic)
public:
  TPNGGraphic();

  // At least 18 bytes beginning with the PNG signature (its letters in any case).
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  // The header (IHDR) and, from the chunks after it, the gamma (gAMA) and
  // the "Comment" texts (tEXt). False when the signature is not PNG's. A
  // CRC error in a chunk read here raises; a file cut short ends the walk
  // quietly (loading reports it).
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;

  // The alpha of each palette entry from tRNS (255 where the file gives none).
  const std::array<std::uint8_t, 256>& PaletteAlpha() const { return FPaletteAlpha; }

private:
  // The state of one load (see PNGGraphic.cpp).
  class TLoad;

  std::array<std::uint8_t, 256> FPaletteAlpha{};
};
