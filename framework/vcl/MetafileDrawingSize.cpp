#include "framework/vcl/MetafileDrawingSize.h"

#include "framework/vcl/FitSize.h"

#include <algorithm>
#include <cmath>

namespace {

// side scaled by part / whole, at least 1.
std::int64_t ScaledSide(std::int64_t side, std::int64_t part, std::int64_t whole) {
  return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(double(side) * double(part) / double(whole))));
}

}  // namespace

void MetafileExactSize(int width, int height, int& drawnWidth, int& drawnHeight) {
  std::int64_t w = std::max(width, 1), h = std::max(height, 1);
  // A long, narrow one first within the longest side; then the other side
  // is small enough that 1 pixel of it keeps within the pixels.
  if (w > kMaxMetafileSide) {
    h = ScaledSide(h, kMaxMetafileSide, w);
    w = kMaxMetafileSide;
  }
  if (h > kMaxMetafileSide) {
    w = ScaledSide(w, kMaxMetafileSide, h);
    h = kMaxMetafileSide;
  }
  if (w * h > kMaxMetafilePixels) {
    const double scale = std::sqrt(double(kMaxMetafilePixels) / (double(w) * double(h)));
    w = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(w * scale)));
    h = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(h * scale)));
  }
  drawnWidth = static_cast<int>(w);
  drawnHeight = static_cast<int>(h);
}

void MetafileDrawingSize(int width, int height, int boxWidth, int boxHeight, int& drawnWidth, int& drawnHeight) {
  std::int64_t w = std::max(width, 1), h = std::max(height, 1);
  // As the thumbnail fits the picture, so that it is not resampled again.
  if (boxWidth > 0 && boxHeight > 0 && (w > boxWidth || h > boxHeight)) FitSizeInto(w, h, boxWidth, boxHeight, w, h);
  MetafileExactSize(static_cast<int>(w), static_cast<int>(h), drawnWidth, drawnHeight);
}
