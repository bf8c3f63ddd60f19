#pragma once
// The portable bitmap family (Netpbm): P1 and P4 bitmaps, P2 and P5 grey
// maps, P3 and P6 pixel maps, plain (text) and raw (binary).
//
// What a file becomes:
//   P1, P4   1 bit, palette white then black; a plain bitmap's pixels are
//            single digits, with or without blanks between them
//   P2, P5   8 bits with a grey palette; the values as they are, whatever
//            the maximum (above 255 they stay white)
//   P3       24 bits, the values as they are
//   P6       24 bits, each byte scaled by 255 / maximum
// Raw files with two bytes per sample (maximum above 255) and P6 files with
// a maximum of 0 are refused with the invalid-format message.

#include "framework/Localizer.h"
#include "pictures/GraphicEx.h"

#include <cstdint>

inline constexpr const char* SPPMFormatName = "PPM";
inline constexpr const char* SPortableMapFormatNames = "PBM, PGM or PPM";

// The picture-format list's descriptions.
inline constexpr TResourceString SPortableMapImages{"PPMGraphic.SPortableMapImages", "Portable map Bilder"};
inline constexpr TResourceString SPortablePixelmapImages{"PPMGraphic.SPortablePixelmapImages",
                                                         "Portable pixel map Bilder"};
inline constexpr TResourceString SPortableGraymapImages{"PPMGraphic.SPortableGraymapImages",
                                                        "Portable gray map Bilder"};
inline constexpr TResourceString SPortableBitmapImages{"PPMGraphic.SPortableBitmapImages", "Portable bitmap Bilder"};

class TPPMGraphic : public TGraphicExGraphic {
  BV_CLASS(TPPMGraphic, TGraphicExGraphic)
public:
  // More than 10 bytes beginning with "P" and a digit 1 to 6.
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  // The kind, width and height. False for another signature; a header that
  // ends before its numbers raises "Stream Lesefehler in PPM Datei.".
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  // A bad header raises the invalid-format message with "PBM, PGM or PPM";
  // pixel data that ends early raises the stream read error.
  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
};
