#pragma once
// Logical palettes of the GIF picture classes: entries of red, green, blue
// and a flag byte, shared between a picture, its frames and their bitmaps.

#include <cstdint>
#include <memory>
#include <vector>

struct TPaletteEntry {
  std::uint8_t peRed = 0;
  std::uint8_t peGreen = 0;
  std::uint8_t peBlue = 0;
  std::uint8_t peFlags = 0;

  bool operator==(const TPaletteEntry&) const = default;
};

using TPaletteEntries = std::vector<TPaletteEntry>;

// A palette made once and shared read-only; nullptr means no palette.
using TPaletteHandle = std::shared_ptr<const TPaletteEntries>;

inline TPaletteHandle MakePaletteHandle(TPaletteEntries entries) {
  if (entries.empty())
    return nullptr;
  return std::make_shared<const TPaletteEntries>(std::move(entries));
}
