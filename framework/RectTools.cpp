/*
 * Works on integer rectangles, rectangles of fractions and an owning list of rectangles. Integer
 * widths and heights are taken as 64-bit differences, the arithmetic runs on those, and the
 * computed edges are narrowed to 32 bits at the end. The two fitting functions first settle a
 * width and height and then hand them to PlaceIn, which turns the size into edges. Conversions
 * between absolute and relative rectangles go through long double and measure each edge from the
 * reference's top-left corner. The functions share no state, so they can be called in any order.
 */
#include "framework/RectTools.h"

#include "framework/vcl/FitSize.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Edges are computed in 64 bits and saturated, so extreme rectangles (sizes
// read from documents) never overflow.
std::int32_t Saturate(std::int64_t v) {
  // The clamp has to come before the cast: 3000000000 becomes 2147483647 here, while a bare cast
  // would wrap it to a negative edge.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Far beyond any int32 sum, yet clear of the int64 limits.
constexpr long double kInt64Limit = 4.0e18L;

std::int64_t ToInt64(long double v) {
  // NaN passes through std::clamp unchanged, and casting it to an integer is undefined, so it is
  // caught first. Infinities need no test because the clamp brings them to the limit.
  if (std::isnan(v)) return 0;
  return static_cast<std::int64_t>(std::clamp(v, -kInt64Limit, kInt64Limit));
}

// The aspect ratios are computed in x87 extended precision, as the original
// program's floating-point arithmetic did, so sizes come out the same.
std::int64_t Trunc(long double v) { return ToInt64(std::trunc(v)); }

// Left is subtracted from an already widened Right. From -2147483648 to 2147483647 the width is
// 4294967295, which 32 bits cannot hold. An inverted rectangle gives a negative width, which
// callers test for.
std::int64_t Width64(const TRect& r) { return static_cast<std::int64_t>(r.Right) - r.Left; }
std::int64_t Height64(const TRect& r) { return static_cast<std::int64_t>(r.Bottom) - r.Top; }

// The rectangle of the given size in target, centred or at its top-left.
TRect PlaceIn(const TRect& target, std::int64_t width, std::int64_t height, bool center) {
  std::int64_t left = target.Left;
  std::int64_t top = target.Top;
  if (center) {
    // A size larger than the target gives a negative offset, so the result overhangs on both
    // sides. The division truncates toward zero: width 5 in a target of 10 moves by 2, width 15 by
    // -2.
    left += (Width64(target) - width) / 2;
    top += (Height64(target) - height) / 2;
  }
  // The far edges are added to the 64-bit left and top, before saturation. Clamping the left edge
  // therefore does not shift the right one.
  return TRect{Saturate(left), Saturate(top), Saturate(left + width), Saturate(top + height)};
}

}  // namespace

// --- TRectList ---

int TRectList::Add(const TRect& rect) {
  FItems.push_back(rect);
  return Count() - 1;
}

void TRectList::AddList(TRectList* list, bool freeIt) {
  if (list == nullptr) return;
  // A vector may not insert a range of its own elements, because growing it invalidates the
  // iterators being read. Appending a list to itself therefore goes through a copy.
  if (list != this) {
    FItems.insert(FItems.end(), list->FItems.begin(), list->FItems.end());
  } else {
    const std::vector<TRect> copy = FItems;
    FItems.insert(FItems.end(), copy.begin(), copy.end());
  }
  // A list appended to itself is not freed even when freeIt is set, as the caller is still using
  // it.
  if (freeIt && list != this) list->Free();
}

void TRectList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
}

void TRectList::GetRect(int index, TRect& rect) const {
  CheckIndex(index);
  rect = FItems[static_cast<std::size_t>(index)];
}

void TRectList::SetRect(int index, const TRect& rect) {
  CheckIndex(index);
  FItems[static_cast<std::size_t>(index)] = rect;
}

void TRectList::GetBounds(TRect& rect) const {
  if (FItems.empty()) {
    rect = TRect{};
    return;
  }
  // Starting from the first item, not from a zero rectangle, keeps the origin out of the result. A
  // single item at (50, 50, 80, 80) gives exactly that rectangle.
  rect = FItems.front();
  for (const TRect& r : FItems) {
    rect.Left = std::min(rect.Left, r.Left);
    rect.Top = std::min(rect.Top, r.Top);
    rect.Right = std::max(rect.Right, r.Right);
    rect.Bottom = std::max(rect.Bottom, r.Bottom);
  }
}

// --- Rectangles of doubles ---

TDoubleRect DoubleRect(double left, double top, double right, double bottom) {
  return TDoubleRect{left, top, right, bottom};
}

void OffsetDoubleRect(TDoubleRect& r, double dx, double dy) {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}

double DoubleRectWidth(const TDoubleRect& r) { return std::fabs(r.Right - r.Left); }
double DoubleRectHeight(const TDoubleRect& r) { return std::fabs(r.Bottom - r.Top); }

bool IsEmptyDoubleRect(const TDoubleRect& r) { return DoubleRectWidth(r) == 0 && DoubleRectHeight(r) == 0; }

void AbsoluteToRelativeRect(const TRect& r, const TRect& reference, TDoubleRect& rel) {
  const long double width = static_cast<long double>(Width64(reference));
  const long double height = static_cast<long double>(Height64(reference));
  // Right and bottom edges are also measured from the reference's left and top. With a reference
  // from 100 to 300, an edge at 150 gives 50 / 200 = 0.25.
  auto fraction = [](std::int32_t v, std::int32_t origin, long double extent) {
    return static_cast<double>(static_cast<long double>(static_cast<std::int64_t>(v) - origin) / extent);
  };
  rel.Left = fraction(r.Left, reference.Left, width);
  rel.Right = fraction(r.Right, reference.Left, width);
  rel.Top = fraction(r.Top, reference.Top, height);
  rel.Bottom = fraction(r.Bottom, reference.Top, height);
}

void RelativeToAbsoluteRect(const TDoubleRect& rel, const TRect& reference, TRect& r) {
  // One bad value rejects the whole rectangle. Without this test ToInt64 would turn NaN into 0 and
  // infinity into a huge offset, mixing meaningless edges with good ones.
  if (!std::isfinite(rel.Left) || !std::isfinite(rel.Top) || !std::isfinite(rel.Right) ||
      !std::isfinite(rel.Bottom)) {
    r = TRect{reference.Left, reference.Top, reference.Left, reference.Top};
    return;
  }
  const long double width = static_cast<long double>(Width64(reference));
  const long double height = static_cast<long double>(Height64(reference));
  auto edge = [](std::int32_t origin, long double extent, double fraction) {
    // Only the offset is truncated, not the sum. With origin 10, extent 3 and fraction -0.5 the
    // offset -1.5 becomes -1 and the edge 9. ToInt64's limit leaves room to add the origin without
    // overflow.
    return Saturate(origin + Trunc(extent * fraction));
  };
  r.Left = edge(reference.Left, width, rel.Left);
  r.Right = edge(reference.Left, width, rel.Right);
  r.Top = edge(reference.Top, height, rel.Top);
  r.Bottom = edge(reference.Top, height, rel.Bottom);
}

// --- Integer rectangles ---

bool IsEmptyRect(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

void MoveRectTo(std::int32_t x, std::int32_t y, TRect& r) {
  // The size is read before r is overwritten. If x or y plus the size passes the int32 range, the
  // far edge stops at the limit and the rectangle comes out smaller.
  const std::int64_t width = Width64(r);
  const std::int64_t height = Height64(r);
  r = TRect{x, y, Saturate(x + width), Saturate(y + height)};
}

void CenterRectAt(TRect& r, std::int32_t x, std::int32_t y) {
  const std::int64_t width = Width64(r);
  const std::int64_t height = Height64(r);
  // With an odd size the extra unit falls to the right or bottom: width 5 centred at x = 10 runs
  // from 8 to 13.
  const std::int64_t left = x - width / 2;
  const std::int64_t top = y - height / 2;
  r = TRect{Saturate(left), Saturate(top), Saturate(left + width), Saturate(top + height)};
}

void CopyRectTo(const TRect& r, TRect& dest) { dest = r; }

void FitRectInto(const TRect& source, const TRect& target, bool center, TRect& result) {
  // FitSizeInto is reached only with a positive source width and height.
  if (Width64(source) <= 0 || Height64(source) <= 0) {
    result = target;
    return;
  }
  std::int64_t width = 1, height = 1;
  FitSizeInto(Width64(source), Height64(source), Width64(target), Height64(target), width, height);
  result = PlaceIn(target, width, height, center);
}

void FitRectAround(const TRect& source, const TRect& target, bool center, TRect& result) {
  const std::int64_t sourceWidth = Width64(source);
  const std::int64_t sourceHeight = Height64(source);
  // Without an aspect ratio there is nothing to keep (and nothing to divide by).
  if (sourceWidth <= 0 || sourceHeight <= 0) {
    result = target;
    return;
  }
  const std::int64_t targetWidth = Width64(target);
  const std::int64_t targetHeight = Height64(target);
  // The target's full width is tried first. If the matching height is too small, the target's
  // height is used and the width derived instead. Source 4 x 3 around 200 x 200 gives height 150,
  // which is too small, so the size becomes 266 x 200 and, when centred, starts 33 left of the
  // target.
  std::int64_t width = targetWidth;
  std::int64_t height = Trunc(static_cast<long double>(sourceHeight) / sourceWidth * targetWidth);
  if (height < targetHeight) {
    width = Trunc(static_cast<long double>(sourceWidth) / sourceHeight * targetHeight);
    height = targetHeight;
  }
  // Truncation can bring a side to 0: source 1000 x 1 around a target of 100 x 0 gives height 0.1,
  // cut to 0 and raised to 1 here.
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  result = PlaceIn(target, width, height, center);
}
