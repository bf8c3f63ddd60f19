#pragma once
// Autodesk Animator cels and pictures: a 32-byte header (magic 9119h, width,
// height, 8 bits per pixel, no compression), a palette of 256 entries of
// three 6-bit values (red, green, blue), then the rows of one byte per pixel
// from the top.

#include "framework/Localizer.h"
#include "pictures/GraphicEx.h"

#include <cstdint>

inline constexpr const char* SAutodeskFormatName = "Autodesk";

// The picture-format list's description.
inline constexpr TResourceString SAutodeskImages{"AutodeskGraphic.SAutodeskImages", "Autodesk Bilder"};

class TAutodeskGraphic : public TGraphicExGraphic {
  BV_CLASS(TAutodeskGraphic, TGraphicExGraphic)
public:
  // More than 32 bytes, the magic, 8 bits per pixel and no compression.
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  // False for data IsOwnFormat does not take.
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  // Another header raises the invalid-format message with "Autodesk", data
  // that ends early "Stream Lesefehler in Autodesk Datei.".
  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
};
