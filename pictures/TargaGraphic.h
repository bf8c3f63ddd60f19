#pragma once
// The Truevision Targa reader and writer (".tga", ".vst", ".vda", ".win",
// ".icb").
//
// Reading: colour-mapped and grey pictures of 8 bits, true-colour pictures
// of 15, 16 (shown as 15), 24 and 32 bits, uncompressed or run-length coded.
// Rows go into the bitmap unchanged (Targa stores blue, green, red like the
// bitmap), from the top when bit 5 of the image descriptor is set, else from
// the bottom. A file whose header is not Targa's leaves the bitmap empty.
//
// Writing: always run-length coded, rows from the top (descriptor 32). 8-bit
// bitmaps (1- and 4-bit ones widened to 8) are written with their 256-entry
// colour map, 15- and 16-bit ones as 16-bit Targa (5 bits a colour), 24- and
// 32-bit ones as they are.

#include <cstdint>

#include "framework/Localizer.h"
#include "pictures/GraphicEx.h"

// The picture-format list's description.
inline constexpr TResourceString STargaImages{"TargaGraphic.STargaImages", "Truevision Bilder"};

class TTargaGraphic : public TGraphicExGraphic {
  BV_CLASS(TTargaGraphic, TGraphicExGraphic)
 public:
  // More than the 18-byte header, image type 0 to 3 or 9 to 11, colour-map
  // type 0 or 1, colour-map entries of 0, 15, 16, 24 or 32 bits and a pixel
  // depth of 8, 15, 16, 24 or 32.
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  // False for data that is not a Targa file with pixels.
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  // Data cut short raises "Stream Lesefehler in TGA Datei.".
  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;

  // An empty bitmap writes nothing; one wider or higher than 65535 pixels
  // raises EInvalidGraphic.
  void SaveToStream(TStream* stream) override;
};
