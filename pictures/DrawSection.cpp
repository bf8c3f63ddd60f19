/*
 * Scales by walking the target's pixels, not the picture's. Each target pixel inside the clip
 * rectangle is mapped back from its centre to a point of the section, a colour is mixed there from
 * four neighbouring picture pixels, and that colour is combined with the target as the picture's
 * modes ask. The share of the pixel that the rectangle covers scales the weight of that
 * combination, so fractional edges come out soft.
 */
#include "pictures/DrawSection.h"

#include "pictures/Blend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Casting a double outside the 32-bit range is undefined, so the value is limited first;
// infinities and NaN become 0.
std::int32_t ClampInt(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, -1e9, 1e9));
}

}  // namespace

void DrawSectionLinear(TBitmap32* target, const TDoubleRect& dest, TBitmap32* bitmap, const TDoubleRect& section) {
  const double sw = section.Right - section.Left, sh = section.Bottom - section.Top;
  const double dw = dest.Right - dest.Left, dh = dest.Bottom - dest.Top;
  // These tests come before the divisions below and before maxX and maxY, which would be -1 for an
  // empty picture.
  if (sw < 0.000001 || sh < 0.000001 || dw <= 0 || dh <= 0 || bitmap->Empty()) return;
  const TRect clip = target->ClipRect();
  const std::int32_t x0 = std::max(clip.Left, ClampInt(std::floor(dest.Left)));
  const std::int32_t y0 = std::max(clip.Top, ClampInt(std::floor(dest.Top)));
  const std::int32_t x1 = std::min(clip.Right, ClampInt(std::ceil(dest.Right)));
  const std::int32_t y1 = std::min(clip.Bottom, ClampInt(std::ceil(dest.Bottom)));
  if (x1 <= x0 || y1 <= y0) return;
  const double scaleX = sw / dw, scaleY = sh / dh;
  const std::int32_t maxX = bitmap->Width() - 1, maxY = bitmap->Height() - 1;
  const std::uint32_t master = bitmap->MasterAlpha();
  const TDrawMode mode = bitmap->DrawMode();
  const bool merge = bitmap->CombineMode() == cmMerge;
  // Samples the section with linear weights; the picture's edge pixels
  // continue beyond it (clamp).
  const auto sample = [&](double u, double v) {
    // After clamping, u and v are not negative, so the casts round down and the indexes stay
    // inside the picture.
    u = std::clamp(u, 0.0, double(maxX));
    v = std::clamp(v, 0.0, double(maxY));
    const std::int32_t ix = static_cast<std::int32_t>(u), iy = static_cast<std::int32_t>(v);
    const std::int32_t ix1 = std::min(ix + 1, maxX), iy1 = std::min(iy + 1, maxY);
    const double fx = u - ix, fy = v - iy;
    const TColor32 c00 = bitmap->Pixel(ix, iy), c10 = bitmap->Pixel(ix1, iy);
    const TColor32 c01 = bitmap->Pixel(ix, iy1), c11 = bitmap->Pixel(ix1, iy1);
    TColor32 result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const double top = ((c00 >> shift) & 0xFF) * (1 - fx) + ((c10 >> shift) & 0xFF) * fx;
      const double bottom = ((c01 >> shift) & 0xFF) * (1 - fx) + ((c11 >> shift) & 0xFF) * fx;
      const auto channel = static_cast<std::uint32_t>(std::lround(top * (1 - fy) + bottom * fy));
      result |= std::min<std::uint32_t>(channel, 255) << shift;
    }
    return result;
  };
  for (std::int32_t y = y0; y < y1; ++y) {
    // The halves align pixel centres: with a section of height 2 drawn 4 high from 0, rows 0, 1
    // and 2 sample at -0.25, 0.25 and 0.75.
    const double v = section.Top + (y + 0.5 - dest.Top) * scaleY - 0.5;
    // With dest.Top at 1.25, row 1 is covered from 1.25 to 2, which gives 0.75.
    const double coverY = std::clamp(std::min(y + 1.0, dest.Bottom) - std::max(double(y), dest.Top), 0.0, 1.0);
    PColor32 row = target->ScanLine(y);
    for (std::int32_t x = x0; x < x1; ++x) {
      const double u = section.Left + (x + 0.5 - dest.Left) * scaleX - 0.5;
      const TColor32 color = sample(u, v);
      TColor32& pixel = row[x];
      // Pixels on the destination's edges take the part they are covered by.
      const double coverX = std::clamp(std::min(x + 1.0, dest.Right) - std::max(double(x), dest.Left), 0.0, 1.0);
      const double coverage = coverX * coverY;
      if (coverage <= 0) continue;
      const auto weight = [&](std::uint32_t m) { return static_cast<std::uint32_t>(std::lround(m * coverage)); };
      // Opaque drawing ignores the master alpha. A fully covered pixel takes the colour with its
      // own alpha; a partly covered one is blended with alpha forced to 255, so 0.75 coverage
      // gives weight 191.
      if (mode == dmOpaque)
        pixel = coverage >= 1 ? color : BlendRegEx(color | 0xFF000000u, pixel, weight(255));
      else if (mode == dmCustom && bitmap->OnPixelCombine)
        bitmap->OnPixelCombine(color, pixel, weight(master));
      else if (merge)
        MergeMemEx(color, pixel, weight(master));
      else
        BlendMemEx(color, pixel, weight(master));
    }
  }
}
