#pragma once
// The Wavefront RLA reader (".rla", ".rpf"): a 740-byte big-endian header, a
// table of row offsets, then each row as its channels (red, green, blue,
// then the matte), each a 16-bit length and run-length data.
//
// Red, green and blue become 24 bits, with a matte 32 bits with alpha.
// Channels of 9 to 16 bits (two bytes a sample) are reduced to 8. The
// colours are corrected for a display gamma of 2.2 and the file's gamma
// (a missing or unreadable gamma counts as 1). A file whose header is not
// RLA's leaves the bitmap empty.

#include <cstdint>

#include "framework/Localizer.h"
#include "pictures/GraphicEx.h"

// The picture-format list's description.
inline constexpr TResourceString SRLAImages{"RLAGraphic.SRLAImages", "Alias/Wavefront Bilder"};

class TRLAGraphic : public TGraphicExGraphic {
  BV_CLASS(TRLAGraphic, TGraphicExGraphic)
 public:
  // More than the header, the revision FE FF at byte 26, "rgb" or "xyz" (in
  // any case) as the channel description at byte 580.
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  // False unless the data holds the header with the revision FE FF.
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  // Channels that are not red, green and blue raise "Ungültiges Farbformat in
  // RLA Bild."; data cut short raises "Stream Lesefehler in RLA Datei.".
  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
};
