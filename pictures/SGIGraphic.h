#pragma once
// The SGI image reader (".sgi", ".rgba", ".rgb", ".bw"): a 512-byte
// big-endian header, then the channels uncompressed one after the other or
// as run-length rows found through a table of row offsets and lengths. Rows
// are stored bottom to top.
//
// What a file becomes:
//   three channels        24 bits
//   four channels         32 bits with alpha
//   any other count       8 bits with a grey palette, from the first channel
// Two-byte samples are reduced to 8 bits.

#include <cstdint>
#include <vector>

#include "framework/Localizer.h"
#include "pictures/GraphicEx.h"

// The picture-format list's descriptions.
inline constexpr TResourceString SSGIImages{"SGIGraphic.SSGIImages", "SGI Bilder"};
inline constexpr TResourceString SSGITrueColorImages{"SGIGraphic.SSGITrueColorImages", "SGI True Color Bilder"};
inline constexpr TResourceString SSGITrueColorAlphaImages{"SGIGraphic.SSGITrueColorAlphaImages",
                                                          "SGI True Color Bilder mit Transparenz"};
inline constexpr TResourceString SSGIMonoImages{"SGIGraphic.SSGIMonoImages", "SGI schwarz/weiss Bilder"};

class TSGIGraphic : public TGraphicExGraphic {
  BV_CLASS(TSGIGraphic, TGraphicExGraphic)
 public:
  // More than the header, the magic 474, one or two bytes per sample and a
  // dimension of 1 to 3.
  static bool IsOwnFormat(const std::uint8_t* memory, std::uint64_t size);

  // False unless the data holds the header with the magic.
  bool ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;
  // A file that is not SGI raises the invalid-format message; data cut short
  // raises "Stream Lesefehler in SGI Datei.".
  void LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) override;

 private:
  // Of run-length files: per channel, then per row (bottom first), where the
  // row's packed data starts and how long it is.
  std::vector<std::uint32_t> FRowStart;
  std::vector<std::uint32_t> FRowSize;
};
