/*
 * Builds a grid of snap lines and pulls positions onto it. Lines are kept as fractions of the
 * area, so the pixel methods divide by the area's size, look for a line through SnapXValue or
 * SnapYValue, and multiply back. Those two check SnapEnabled and SnapRange before SnapValue
 * applies the distance rule to one list. BuildLines also sets SnapRange; filling the lists by hand
 * leaves the range as it was. The lists must be ascending, because the search stops early.
 */
#include "slideshow/Raster.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace {

// Halves to even; clamped to the int32 range (lines an editor set may lie
// far outside the area).
std::int32_t RoundToInt32(long double value) {
  // NaN would fail both limit tests below and reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  const long double rounded = std::nearbyint(value);
  if (rounded <= static_cast<long double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (rounded >= static_cast<long double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

std::int32_t ClampedToInt32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void TRaster::ClearLines() {
  XLines.Clear();
  YLines.Clear();
}

void TRaster::BuildLines(std::int32_t width, std::int32_t height, bool addHalves) {
  UsedDivisions = std::max(Divisions, 1);
  const long double w = std::max(width, 1);
  const long double h = std::max(height, 1);

  // s is the side of a cell in pixels and n the cells that fit the height. With 24 divisions, 800
  // x 600 gives s = 33.3 and n = 18, so 24 cells over 800; 600 x 800 gives s = 25 and n = 32, so
  // 32 cells over 800.
  const long double s = w / UsedDivisions;
  const long double n = std::nearbyint(h / s);
  // Cells across the width, or more cells over the height of a tall area;
  // either way the cells are square in pixels.
  std::int64_t cells;
  long double length;
  if (UsedDivisions > n) {
    cells = UsedDivisions;
    length = w;
  } else {
    cells = static_cast<std::int64_t>(n);
    length = h;
  }

  ClearLines();
  if (addHalves) {
    for (long double half : {0.0L, 0.5L, 1.0L}) {
      XLines.Add(half);
      YLines.Add(half);
    }
  }
  // x = t / N × (L / Width), taken as the one fraction t·L / (N·Width): a
  // single rounding, so a line that falls on 0.5 or 1 is exactly that and
  // each line is held once after sorting.
  using TWide = __int128;
  const TWide lengthPx = static_cast<TWide>(length);
  const TWide xDenominator = static_cast<TWide>(cells) * static_cast<TWide>(w);
  // For 800 x 600 this is 24 * 600 = 14400, and t * 800 stays below it up to t = 17, hence 17
  // horizontal lines.
  const TWide yDenominator = static_cast<TWide>(cells) * static_cast<TWide>(h);
  for (std::int64_t t = 1; t < cells; ++t) {
    const TWide numerator = static_cast<TWide>(t) * lengthPx;
    const bool xInside = numerator < xDenominator;
    const bool yInside = numerator < yDenominator;
    if (!xInside && !yInside) break;  // both grow with t: nothing more to add
    if (xInside) XLines.Add(static_cast<long double>(numerator) / static_cast<long double>(xDenominator));
    if (yInside) YLines.Add(static_cast<long double>(numerator) / static_cast<long double>(yDenominator));
  }

  // The range reaches past the edges by SnapFactor of a cell: at 800 x 600 and 0.5, hx is about
  // 0.021 and hy about 0.028. A SnapFactor changed later does not move the range until the next
  // build.
  const long double hx = length / w / cells * SnapFactor;
  const long double hy = length / h / cells * SnapFactor;
  SnapRange = TDoubleRect{static_cast<double>(-hx), static_cast<double>(-hy), static_cast<double>(1 + hx),
                          static_cast<double>(1 + hy)};

  // The halves went in first, and with 24 cells over the width t = 12 gives 0.5 again, so the
  // lists need sorting and thinning before SnapValue can search them.
  XLines.SortUnique();
  YLines.SortUnique();
}

void TRaster::BuildLinesForAspect(std::int32_t width, std::int32_t height, long double aspectWidth,
                                  long double aspectHeight, bool addHalves) {
  // For example, 0 x 600 with the aspect 4 : 3 becomes 800 x 600. Two zeros stay 0, which
  // BuildLines then counts as 1.
  if (width == 0 || height == 0) {
    if (aspectWidth != 0 && aspectHeight != 0) {
      if (width == 0)
        width = RoundToInt32(aspectWidth / aspectHeight * height);
      else
        height = RoundToInt32(aspectHeight / aspectWidth * width);
    } else if (width == 0) {
      width = height;
    } else {
      height = width;
    }
  }
  BuildLines(width, height, addHalves);
}

bool TRaster::SnapValue(const TExtendedList& lines, long double x, long double& result) const {
  result = x;
  const std::int32_t count = lines.Count();
  if (count == 0 || std::isnan(x)) return false;

  // The nearest line; of two at the same distance the lower one.
  std::int32_t nearest = 0;
  long double best = std::fabs(lines.GetItem(0) - x);
  for (std::int32_t i = 1; i < count; ++i) {
    const long double line = lines.GetItem(i);
    const long double distance = std::fabs(line - x);
    if (distance < best) {
      best = distance;
      nearest = i;
    } else if (line > x) {
      // In an ascending list the lines after this one are no nearer.
      break;
    }
  }
  const long double line = lines.GetItem(nearest);

  // The cell around x: the nearest line and its neighbour on x's other side,
  // extrapolated beyond the ends of the list.
  long double lo;
  long double hi;
  if (line > x) {
    hi = line;
    if (nearest > 0)
      lo = lines.GetItem(nearest - 1);
    else if (count >= 2)
      lo = hi - (lines.GetItem(1) - lines.GetItem(0));
    else
      lo = hi - 0.1L;
  } else {
    lo = line;
    if (nearest < count - 1)
      hi = lines.GetItem(nearest + 1);
    else if (count >= 2)
      hi = lo + (line - lines.GetItem(nearest - 1));
    else
      hi = lo + 0.1L;
  }
  // Equal neighbouring lines would make the cell empty and the division below one by 0.
  if (hi == lo) return false;

  // Between lines at 0.25 and 0.5, half is 0.125: x = 0.3 gives 0.05 / 0.125 = 0.4 and snaps to
  // 0.25 at a SnapFactor of 0.5, while x = 0.32 gives 0.56 and stays.
  const long double half = (hi - lo) / 2;
  const long double relative = x - lo < half ? (x - lo) / half : (hi - x) / half;
  if (MaxDistance != 0 && std::fabs(x - line) > MaxDistance) return false;
  if (!(relative <= SnapFactor)) return false;
  result = line;
  return true;
}

bool TRaster::SnapXValue(long double x, long double& result) const {
  if (SnapEnabled && SnapRange.Left <= x && x <= SnapRange.Right) return SnapValue(XLines, x, result);
  result = x;
  return false;
}

bool TRaster::SnapYValue(long double y, long double& result) const {
  if (SnapEnabled && SnapRange.Top <= y && y <= SnapRange.Bottom) return SnapValue(YLines, y, result);
  result = y;
  return false;
}

long double TRaster::SnapX(long double x) const {
  long double result;
  SnapValue(XLines, x, result);
  return result;
}

bool TRaster::SnapXInt(std::int32_t a, std::int32_t size, std::int32_t& r) const {
  // Below 1 counts as 1, so an empty area never divides by 0.
  const std::int32_t s = std::max(size, 1);
  long double snapped;
  if (SnapEnabled && SnapXValue(static_cast<long double>(a) / s, snapped)) {
    // With 24 cells over 800 pixels, 195 lies at 0.24375, close enough to the line at 0.25 to
    // become 200; 190 stays.
    r = RoundToInt32(s * snapped);
    return true;
  }
  r = a;
  return false;
}

bool TRaster::SnapYInt(std::int32_t a, std::int32_t size, std::int32_t& r) const {
  const std::int32_t s = std::max(size, 1);
  long double snapped;
  if (SnapEnabled && SnapYValue(static_cast<long double>(a) / s, snapped)) {
    r = RoundToInt32(s * snapped);
    return true;
  }
  r = a;
  return false;
}

bool TRaster::SnapPoint(TPoint p, std::int32_t width, std::int32_t height, TPoint& r) const {
  if (!SnapEnabled) {
    r = p;
    return false;
  }
  // Two separate statements, so that r.Y is written even when X snapped.
  const bool snappedX = SnapXInt(p.X, width, r.X);
  const bool snappedY = SnapYInt(p.Y, height, r.Y);
  return snappedX || snappedY;
}

bool TRaster::SnapPoints(std::span<const TPoint> points, std::int32_t width, std::int32_t height,
                         TPoint& offset) const {
  bool any = false;
  std::int64_t dx = 0;
  std::int64_t dy = 0;
  for (const TPoint& p : points) {
    TPoint r;
    if (!SnapPoint(p, width, height, r)) continue;
    const std::int64_t moveX = static_cast<std::int64_t>(r.X) - p.X;
    const std::int64_t moveY = static_cast<std::int64_t>(r.Y) - p.Y;
    // The first point that snapped seeds the minimum; starting from 0 would turn moves of 3 and 5
    // into 0 instead of 3. A point that snapped on one axis only counts as a move of 0 on the
    // other.
    if (!any) {
      dx = moveX;
      dy = moveY;
      any = true;
    } else {
      dx = std::min(dx, moveX);
      dy = std::min(dy, moveY);
    }
  }
  offset = any ? TPoint{ClampedToInt32(dx), ClampedToInt32(dy)} : TPoint{0, 0};
  return any;
}
