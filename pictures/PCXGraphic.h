#pragma once
// The ZSoft Paintbrush reader (".pcx", ".pcc", ".scr"): a 128-byte header,
// then the lines, each plane after the other, uncompressed or run-length
// coded.
//
// What a file becomes:
//   1 bit, one plane         1 bit, black and white
//   2 or 4 bits, one plane   4 bits with the header's 16 colours (grey when
//                            the palette type is 2; the standard 16 colours
//                            for version 3, which has none)
//   1 bit, 2 to 4 planes     4 bits, the planes merged, the same palettes
//   8 bits, one plane        8 bits with the 256 colours behind the pixels
//                            (grey when the palette type is 2, else the
//                            bitmap's default palette)
//   8 bits, three planes     24 bits
// Every other layout raises "Ungültiges Farbformat in PCX Bild.". A file
// whose first byte is not PCX's leaves the bitmap empty.

#include <cstdint>

#include "framework/Localizer.h"
#include "pictures/GraphicEx.h"

// The picture-format list's descriptions.
inline constexpr TResourceString SPCXImages{"PCXGraphic.SPCXImages", "ZSoft Paintbrush Bilder"};
inline constexpr TResourceString SWordSnapshotImages{"PCXGraphic.SWordSnapshotImages", "Word 5.x Snapschuss Bilder"};

class TPCXGraphic : public TGraphicExGraphic {
  BV_CLASS(TPCXGraphic, TGraphicExGraphic)
 public:
  // More than the header, first byte 10 or 12, version 0, 2, 3 or 5,
  // encoding 0 or 1.
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  // False unless the data holds the header and starts with 10 or 205.
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  // Data cut short raises "Stream Lesefehler in PCX Datei.".
  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
};
