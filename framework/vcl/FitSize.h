#pragma once
// The largest size of a source's aspect ratio inside a target size: the
// arithmetic of FitRectInto (framework/RectTools.h), on sizes alone and with
// the standard library only, so that the metafile helper program, which
// links none of our libraries, sizes a drawing exactly as the program fits
// the picture (a thumbnail is then not resampled again).

#include <algorithm>
#include <cmath>
#include <cstdint>

// width × height of source's aspect inside target, each at least 1 and at
// most the target's (computed in x87 extended precision, rounded to the
// nearest, ties to even). A source without an area gives the target; a
// target of width 0 gives 1 × 1.
inline void FitSizeInto(std::int64_t sourceWidth, std::int64_t sourceHeight, std::int64_t targetWidth,
                        std::int64_t targetHeight, std::int64_t& width, std::int64_t& height) {
  if (sourceWidth <= 0 || sourceHeight <= 0) {
    width = targetWidth;
    height = targetHeight;
    return;
  }
  const auto roundEven = [](long double v) {
    // Far beyond any int32 size, yet clear of the int64 limits.
    constexpr long double limit = 4.0e18L;
    if (std::isnan(v)) return std::int64_t{0};
    return static_cast<std::int64_t>(std::nearbyint(std::clamp(v, -limit, limit)));
  };
  width = 1;
  height = 1;
  if (targetWidth == 0) return;
  width = targetWidth;
  height = roundEven(static_cast<long double>(sourceHeight) / sourceWidth * width);
  if (height > targetHeight) {
    height = targetHeight;
    width = roundEven(static_cast<long double>(sourceWidth) / sourceHeight * height);
  }
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  height = std::min(height, targetHeight);
  width = std::min(width, targetWidth);
}
