#pragma once
// Kodak Photo CD image packs and overview files.
//
// An image pack holds one picture in several resolutions: 192 × 128 (level
// 0, at sector 4), 384 × 256 (level 1, sector 23) and 768 × 512 (level 2,
// sector 96) stored as they are, larger ones as Huffman-coded residuals on top
// of level 2. The image index chooses the level (0 to 5); levels 3 to 5 are
// made here by doubling level 2 (the residuals are not read), so they are
// larger but not sharper. Each stored level holds pairs of luminance rows,
// each pair followed by one row of each chroma plane at half the width
// (PhotoYCC, chroma subsampled 2 by 2). An overview file shows its first
// thumbnail (level 0 at sector 5).
//
// The rotation the pack records (a quarter turn either way) is applied;
// upside-down packs are shown as stored.

#include "framework/Localizer.h"
#include "pictures/GraphicEx.h"

#include <cstdint>

inline constexpr const char* SPCDFormatName = "PCD";

// The picture-format list's description.
inline constexpr TResourceString SPCDImages{"PCDGraphic.SPCDImages", "Kodak Photo-CD Bilder"};

class TPCDGraphic : public TGraphicExGraphic {
  BV_CLASS(TPCDGraphic, TGraphicExGraphic)
public:
  // More than 6144 bytes, and "PCD_OPA" at byte 0 (an overview file) or
  // "PCD" at byte 2048 (an image pack).
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  // The size of the level the image index asks for (at most 5; always 0 for
  // an overview file), turned by the rotation. False for data IsOwnFormat
  // does not take.
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  // Data ReadInfo does not take leaves the bitmap empty; a level that ends
  // early raises "Stream Lesefehler in PCD Datei.".
  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
};
