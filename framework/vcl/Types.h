#pragma once
// The plain geometry and colour types every layer shares.
//
// Rectangles follow the Windows conventions: Right and Bottom are exclusive,
// so Width() = Right - Left and an empty rectangle has Left == Right.

#include <cstdint>

// A colour value 0x00BBGGRR (red in the low byte). Values with the high byte
// set are system-colour constants, resolved where the colour is drawn.
using TColor = std::uint32_t;

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;

  bool operator==(const TPoint&) const = default;
};

struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;

  // Wrap around like the 32-bit arithmetic of the original rather than
  // overflow (undefined) for rectangles spanning more than the int32 range.
  std::int32_t Width() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Right) - static_cast<std::uint32_t>(Left));
  }
  std::int32_t Height() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Bottom) - static_cast<std::uint32_t>(Top));
  }

  bool operator==(const TRect&) const = default;
};

inline TPoint Point(std::int32_t x, std::int32_t y) { return TPoint{x, y}; }

inline TRect Rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  return TRect{left, top, right, bottom};
}
