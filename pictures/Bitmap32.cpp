/*
 * Keeps a 32-bit image in one row-major buffer and draws pixels, areas, frames, lines and stippled
 * lines on it, or rolls, flips and turns it. Most drawing calls pass a blend flag and a clip flag
 * to a shared worker, which cuts the shape to the clip rectangle or the bitmap before indexing the
 * buffer. The workers rely on SetSize and SetClipRect keeping the clip rectangle inside the
 * bitmap. Stippled lines share a running counter, the LineTo calls a pen position. EndUpdate does
 * not notify, so a grouped change ends with EndUpdate followed by Changed.
 */
#include "pictures/Bitmap32.h"

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/Picture.h"
#include "pictures/Bitmap32Canvas.h"
#include "pictures/Blend.h"
#include "pictures/BmpFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// a * b / c rounded half away from zero, kept in range.
std::int32_t MulDivRound(std::int32_t a, std::int32_t b, std::int32_t c) {
  // A zero divisor gives 0 instead of a division fault.
  if (c == 0) return 0;
  std::int64_t product = static_cast<std::int64_t>(a) * b;
  std::int64_t divisor = c;
  if (divisor < 0) {
    product = -product;
    divisor = -divisor;
  }
  // Half the divisor is added to the magnitude, so both signs round alike: 5 * 1 / 2 gives (5 + 1)
  // / 2 = 3, and -5 * 1 / 2 gives -3.
  const std::int64_t result = product >= 0 ? (product + divisor / 2) / divisor : -((-product + divisor / 2) / divisor);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(result, INT32_MIN, INT32_MAX));
}

// Maps any index into [0, n - 1]. n must be positive, because the repeat and mirror modes take a
// remainder by it and the clamp needs a valid range.
std::int32_t WrapIndex(std::int64_t i, std::int32_t n, TWrapMode mode) {
  switch (mode) {
    case wmRepeat:
      // The remainder of a negative i is negative or zero in C++, so n is added and the remainder
      // taken again: with n = 4, -1 gives (-1 + 4) % 4 = 3.
      return static_cast<std::int32_t>(((i % n) + n) % n);
    case wmMirror: {
      const std::int64_t period = 2 * static_cast<std::int64_t>(n);
      const std::int64_t m = ((i % period) + period) % period;
      // The edge pixel appears twice at each reflection. With n = 4 the period is 8: index 4 gives
      // 8 - 1 - 4 = 3, and index -1 gives m = 7 and so 0.
      return static_cast<std::int32_t>(m < n ? m : period - 1 - m);
    }
    case wmClamp:
    default:
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(i, 0, n - 1));
  }
}

// Coordinates far outside any bitmap behave alike; keeping them in this
// range keeps the integer conversions defined.
double SafeCoordinate(double v) {
  // std::clamp would hand a NaN through, so it is replaced first by a coordinate far outside.
  if (std::isnan(v)) return -1e9;
  return std::clamp(v, -1e9, 1e9);
}

std::uint8_t Channel(TColor32 c, int shift) { return static_cast<std::uint8_t>(c >> shift); }

// The index range [first, last] of the steps i in [0, n] whose value
// offset(i) = floor((2 i m + n) / (2 n)) lies in [lo, hi]; offset grows with i.
bool StepsWithin(std::int64_t n, std::int64_t m, std::int64_t lo, std::int64_t hi, std::int64_t& first,
                 std::int64_t& last) {
  // This is i * m / n rounded to the nearest integer, halves upward. Callers pass m in [0, n], so
  // the offset never falls as i grows, which both searches need. 128 bits are used because 2 * i *
  // m can exceed 64 bits for lines across the whole 32-bit coordinate range.
  auto offset = [&](std::int64_t i) -> std::int64_t {
    if (n == 0) return 0;
    const __int128 num = static_cast<__int128>(2) * i * m + n;
    return static_cast<std::int64_t>(num / (2 * static_cast<__int128>(n)));
  };
  // First i with offset(i) >= lo.
  std::int64_t a = 0, b = n + 1;
  // Binary search over [0, n + 1], where n + 1 means that no step reaches lo. For n = 4 and m = 2
  // the offsets are 0, 1, 1, 2, 2, so lo = hi = 1 yields first = 1 and last = 2.
  while (a < b) {
    std::int64_t mid = a + (b - a) / 2;
    if (offset(mid) >= lo)
      b = mid;
    else
      a = mid + 1;
  }
  first = a;
  // Last i with offset(i) <= hi.
  a = 0;
  b = n + 1;
  while (a < b) {
    std::int64_t mid = a + (b - a) / 2;
    if (offset(mid) > hi)
      b = mid;
    else
      a = mid + 1;
  }
  // The search stopped at the first step beyond hi, so the one before it is the last inside. If
  // step 0 is already beyond hi, last is -1 and the range is empty.
  last = a - 1;
  return first <= last;
}

}  // namespace

// --- font ---

std::int32_t TBitmap32Font::Height() const {
  // The height last set is returned as it was as long as Size and the resolution still match it,
  // because Size is rounded. At 96 pixels per inch a height of -14 gives Size 11, and computing
  // back from 11 would give -15.
  if (FHeightSet && Size == FSizeOfHeight && FPixelsPerInch == FPpiOfHeight) return FHeight;
  const std::int32_t ppi = FPixelsPerInch > 0 ? FPixelsPerInch : TFont::kPixelsPerInch;
  return -MulDivRound(Size, ppi, 72);
}

// Derives Size from the height with the sign turned, then records the height together with the
// Size and resolution it belongs to, so that Height can tell when it is out of date.
void TBitmap32Font::SetHeight(std::int32_t height) {
  const std::int32_t ppi = FPixelsPerInch > 0 ? FPixelsPerInch : TFont::kPixelsPerInch;
  Size = -MulDivRound(height, 72, ppi);
  FHeight = height;
  FSizeOfHeight = Size;
  FPpiOfHeight = FPixelsPerInch;
  FHeightSet = true;
}

void TBitmap32Font::SetPixelsPerInch(std::int32_t value) {
  if (value == FPixelsPerInch) return;
  // The height must be read before the resolution changes, as the remembered value would no longer
  // match afterwards. The pixel height stays and Size is derived anew: -16 is Size 12 at 96 pixels
  // per inch and Size 6 at 192.
  const std::int32_t height = Height();
  FPixelsPerInch = value;
  SetHeight(height);
}

// --- life ---

TBitmap32::TBitmap32() : FResampler(std::make_unique<TNearestResampler>()) {}

// The canvas goes before the pixel buffer, on which it may still paint.
TBitmap32::~TBitmap32() { FCanvas.reset(); }

// Dispatches on the class of the source: null empties the bitmap, a picture is replaced by its
// graphic, a TBitmap is converted, and an unknown class goes to the base class. From another
// TBitmap32 the pixels, modes, resampler and font are taken, but not the stipple, the pen or the
// source's clip rectangle.
void TBitmap32::Assign(TPersistent* source) {
  if (source == nullptr) {
    Delete();
    return;
  }
  if (source == this) return;
  if (source->InheritsFrom(ClassOf<TPicture>())) {
    Assign(static_cast<TPicture*>(source)->GetGraphic());
    return;
  }
  if (source->InheritsFrom(ClassOf<TBitmap>())) {
    BitmapToBitmap32(*static_cast<TBitmap*>(source), *this);
    return;
  }
  if (!source->InheritsFrom(ClassOf<TBitmap32>())) {
    TPersistent::Assign(source);
    return;
  }
  const TBitmap32& src = *static_cast<TBitmap32*>(source);
  BeginUpdate();
  try {
    // The size must match before the copy, which writes as many pixels as the source has. SetSize
    // would also notify here, while the pixels are not yet copied, so the update is opened first.
    SetSize(src.FWidth, src.FHeight);
    std::copy(src.FBits.begin(), src.FBits.end(), FBits.begin());
    FDrawMode = src.FDrawMode;
    FCombineMode = src.FCombineMode;
    FWrapMode = src.FWrapMode;
    FMasterAlpha = src.FMasterAlpha;
    FOuterColor = src.FOuterColor;
    // Each bitmap owns its resampler, so the source's is cloned, not shared.
    FResampler = src.FResampler->Clone();
    FFont = src.FFont;
  } catch (...) {
    // Without this a failed copy would leave the update open and silence later notifications.
    EndUpdate();
    throw;
  }
  EndUpdate();
  UpdateFont();
  Changed();
}

void TBitmap32::AssignTo(TPersistent* dest) {
  if (dest && dest->InheritsFrom(ClassOf<TBitmap>())) {
    static_cast<TBitmap*>(dest)->AssignBmpImage(Bitmap32ToBmpImage(*this));
    return;
  }
  TPersistent::AssignTo(dest);
}

// Returns false and leaves pixels and clip rectangle alone when the size is already right.
// Otherwise the old contents are dropped, not scaled or cropped, and the clip rectangle opens to
// the whole bitmap. Negative sizes count as 0.
bool TBitmap32::SetSize(std::int32_t newWidth, std::int32_t newHeight) {
  newWidth = std::max(newWidth, 0);
  newHeight = std::max(newHeight, 0);
  if (newWidth == FWidth && newHeight == FHeight) return false;
  // The canvas may paint on the old buffer, so it goes before that buffer is replaced.
  DeleteCanvas();
  // The new buffer is complete before any size field changes. If the allocation throws, the bitmap
  // keeps its old size and pixels.
  TPixelVector bits(static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight));
  FBits.swap(bits);
  FWidth = newWidth;
  FHeight = newHeight;
  FClipRect = BoundsRect();
  // OnResize is not held back by an open update, unlike the Changed that follows it.
  if (OnResize) OnResize(this);
  Changed();
  return true;
}

void TBitmap32::EndUpdate() {
  // A surplus call is ignored, so the count cannot drop below zero.
  if (FUpdateCount > 0) --FUpdateCount;
}

void TBitmap32::Changed() {
  if (FUpdateCount == 0 && OnChange) OnChange(this);
}

void TBitmap32::HandleChanged() {
  if (OnHandleChanged) OnHandleChanged(this);
}

// --- pixels ---

PColor32 TBitmap32::ScanLine(std::int32_t y) {
  // Also null for a bitmap of width 0, where a row holds no pixel to point at.
  if (y < 0 || y >= FHeight || FWidth == 0) return nullptr;
  return FBits.data() + static_cast<std::size_t>(y) * FWidth;
}

const TColor32* TBitmap32::ScanLine(std::int32_t y) const {
  if (y < 0 || y >= FHeight || FWidth == 0) return nullptr;
  return FBits.data() + static_cast<std::size_t>(y) * FWidth;
}

PColor32 TBitmap32::PixelPtr(std::int32_t x, std::int32_t y) {
  if (!InBounds(x, y)) return nullptr;
  return FBits.data() + static_cast<std::size_t>(y) * FWidth + x;
}

// Left and Top are inside, Right and Bottom are not. A point that passes is also inside the
// bitmap, so PixelS and PutPixel index the buffer without a further test.
bool TBitmap32::InClip(std::int32_t x, std::int32_t y) const {
  return x >= FClipRect.Left && x < FClipRect.Right && y >= FClipRect.Top && y < FClipRect.Bottom;
}

TColor32 TBitmap32::Pixel(std::int32_t x, std::int32_t y) const {
  if (!InBounds(x, y)) return FOuterColor;
  return FBits[static_cast<std::size_t>(y) * FWidth + x];
}

TColor32 TBitmap32::PixelS(std::int32_t x, std::int32_t y) const {
  if (!InClip(x, y)) return FOuterColor;
  return FBits[static_cast<std::size_t>(y) * FWidth + x];
}

// Writes one pixel, or nothing when the point fails the chosen test. It does not call Changed, so
// the single-pixel setters give no notification of their own, unlike the area and span workers.
void TBitmap32::PutPixel(std::int32_t x, std::int32_t y, TColor32 value, bool blend, bool clip) {
  if (clip ? !InClip(x, y) : !InBounds(x, y)) return;
  TColor32& p = FBits[static_cast<std::size_t>(y) * FWidth + x];
  p = blend ? CombineModeReg(FCombineMode, value, p) : value;
}

// The S variants test against the clip rectangle and the T variants blend by the combine mode.
// Without S the bitmap's own bounds still apply.
void TBitmap32::SetPixel(std::int32_t x, std::int32_t y, TColor32 value) { PutPixel(x, y, value, false, false); }
void TBitmap32::SetPixelS(std::int32_t x, std::int32_t y, TColor32 value) { PutPixel(x, y, value, false, true); }
void TBitmap32::SetPixelT(std::int32_t x, std::int32_t y, TColor32 value) { PutPixel(x, y, value, true, false); }
void TBitmap32::SetPixelTS(std::int32_t x, std::int32_t y, TColor32 value) { PutPixel(x, y, value, true, true); }

void TBitmap32::SetPixelT(PColor32& ptr, TColor32 value) {
  // A pointer outside the buffer is neither written through nor advanced, so a loop that steps
  // this way stops moving at the end of the last row.
  if (FBits.empty() || ptr < FBits.data() || ptr >= FBits.data() + FBits.size()) return;
  *ptr = CombineModeReg(FCombineMode, value, *ptr);
  ++ptr;
}

// Mixes the four pixels around the point, weighted by nearness, with each of the four channels
// treated separately. At x = 1.25 on a whole y, column 1 counts 0.75 and column 2 counts 0.25, so
// channel values 100 and 200 give 125.
TColor32 TBitmap32::SampleBilinear(double x, double y, bool clip) const {
  if (Empty()) return FOuterColor;
  x = SafeCoordinate(x);
  y = SafeCoordinate(y);
  // Floor, not truncation, keeps the fraction in [0, 1) for negative positions: -0.25 lies between
  // columns -1 and 0 with fraction 0.75.
  const double fx0 = std::floor(x), fy0 = std::floor(y);
  const double fx = x - fx0, fy = y - fy0;
  const std::int64_t x0 = static_cast<std::int64_t>(fx0), y0 = static_cast<std::int64_t>(fy0);
  auto fetch = [&](std::int64_t px, std::int64_t py) -> TColor32 {
    if (clip) {
      // With clipping, neighbours outside the rectangle count as the outer colour, so samples near
      // its edge fade towards that colour.
      if (px < FClipRect.Left || px >= FClipRect.Right || py < FClipRect.Top || py >= FClipRect.Bottom)
        return FOuterColor;
      return FBits[static_cast<std::size_t>(py) * FWidth + static_cast<std::size_t>(px)];
    }
    // Without clipping, the wrap mode picks the pixel that stands in for a neighbour outside the
    // bitmap.
    const std::int32_t wx = WrapIndex(px, FWidth, FWrapMode), wy = WrapIndex(py, FHeight, FWrapMode);
    return FBits[static_cast<std::size_t>(wy) * FWidth + wx];
  };
  const TColor32 c00 = fetch(x0, y0), c10 = fetch(x0 + 1, y0), c01 = fetch(x0, y0 + 1), c11 = fetch(x0 + 1, y0 + 1);
  const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
  TColor32 result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double v =
        Channel(c00, shift) * w00 + Channel(c10, shift) * w10 + Channel(c01, shift) * w01 + Channel(c11, shift) * w11;
    result |= static_cast<TColor32>(std::clamp(std::lround(v), 0L, 255L)) << shift;
  }
  return result;
}

TColor32 TBitmap32::PixelF(TFloat x, TFloat y) const { return SampleBilinear(x, y, false); }
TColor32 TBitmap32::PixelFS(TFloat x, TFloat y) const { return SampleBilinear(x, y, true); }
TColor32 TBitmap32::PixelX(TFixed x, TFixed y) const { return SampleBilinear(FixedToFloat(x), FixedToFloat(y), false); }
TColor32 TBitmap32::PixelXS(TFixed x, TFixed y) const { return SampleBilinear(FixedToFloat(x), FixedToFloat(y), true); }

// The writing counterpart of SampleBilinear: the colour's alpha is shared out among the four
// pixels around the point, and each share is blended in. A value of alpha 255 at x = 2.5 and a
// whole y blends alpha 128 into columns 2 and 3.
void TBitmap32::SpreadPixel(double x, double y, TColor32 value, bool clip) {
  if (Empty()) return;
  x = SafeCoordinate(x);
  y = SafeCoordinate(y);
  const double fx0 = std::floor(x), fy0 = std::floor(y);
  const double fx = x - fx0, fy = y - fy0;
  // Coordinates are limited to 1e9 either way, so this conversion and the added 1 below fit into
  // 32 bits.
  const auto x0 = static_cast<std::int32_t>(fx0), y0 = static_cast<std::int32_t>(fy0);
  const double alpha = AlphaComponent(value);
  const struct {
    std::int32_t dx, dy;
    double w;
  } parts[4] = {{0, 0, (1 - fx) * (1 - fy)}, {1, 0, fx * (1 - fy)}, {0, 1, (1 - fx) * fy}, {1, 1, fx * fy}};
  for (const auto& part : parts) {
    const long a = std::lround(alpha * part.w);
    // Shares that round to alpha 0 are skipped, which also drops the neighbours of a point lying
    // exactly on a pixel.
    if (a > 0) PutPixel(x0 + part.dx, y0 + part.dy, SetAlpha(value, static_cast<std::uint8_t>(a)), true, clip);
  }
}

void TBitmap32::SetPixelF(TFloat x, TFloat y, TColor32 value) { SpreadPixel(x, y, value, false); }
void TBitmap32::SetPixelFS(TFloat x, TFloat y, TColor32 value) { SpreadPixel(x, y, value, true); }
void TBitmap32::SetPixelX(TFixed x, TFixed y, TColor32 value) {
  SpreadPixel(FixedToFloat(x), FixedToFloat(y), value, false);
}
void TBitmap32::SetPixelXS(TFixed x, TFixed y, TColor32 value) {
  SpreadPixel(FixedToFloat(x), FixedToFloat(y), value, true);
}

// --- modes ---

void TBitmap32::SetDrawMode(TDrawMode value) {
  if (value == FDrawMode) return;
  FDrawMode = value;
  Changed();
}

void TBitmap32::SetCombineMode(TCombineMode value) {
  if (value == FCombineMode) return;
  FCombineMode = value;
  Changed();
}

void TBitmap32::SetWrapMode(TWrapMode value) {
  if (value == FWrapMode) return;
  FWrapMode = value;
  Changed();
}

void TBitmap32::SetMasterAlpha(std::uint32_t value) {
  // Limited before the comparison, so setting 300 while the value is 255 counts as no change.
  value = std::min<std::uint32_t>(value, 255);
  if (value == FMasterAlpha) return;
  FMasterAlpha = value;
  Changed();
}

// The rectangle is cut to the bitmap, and an inverted one becomes empty, because Right is held at
// or above the new Left. In a bitmap 100 wide, Left 120 and Right 50 both become 100.
void TBitmap32::SetClipRect(const TRect& value) {
  TRect r;
  r.Left = std::clamp(value.Left, 0, FWidth);
  r.Top = std::clamp(value.Top, 0, FHeight);
  r.Right = std::clamp(value.Right, r.Left, FWidth);
  r.Bottom = std::clamp(value.Bottom, r.Top, FHeight);
  FClipRect = r;
}

void TBitmap32::SetResampler(std::unique_ptr<TCustomResampler> resampler) {
  // Null is refused, so the resampler set by the constructor stays in place; Assign calls Clone on
  // it without a test.
  if (!resampler) return;
  FResampler = std::move(resampler);
  Changed();
}

// A name that is already current returns true and keeps the existing resampler object. An unknown
// name returns false and also leaves it as it is.
bool TBitmap32::SetResamplerClassName(const std::string& name) {
  if (name == ResamplerClassName()) return true;
  std::unique_ptr<TCustomResampler> resampler = CreateResamplerByClassName(name);
  if (!resampler) return false;
  SetResampler(std::move(resampler));
  return true;
}

// --- filling ---

void TBitmap32::Clear(TColor32 fillColor) {
  // Works on the whole buffer and ignores both the clip rectangle and the combine mode.
  std::fill(FBits.begin(), FBits.end(), fillColor);
  Changed();
}

void TBitmap32::ResetAlpha(std::uint8_t alpha) {
  for (TColor32& p : FBits) p = SetAlpha(p, alpha);
  Changed();
}

void TBitmap32::FillArea(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool blend,
                         bool clip) {
  // The area excludes x2 and y2. Cut to the limit, its coordinates index the buffer directly.
  const TRect limit = clip ? FClipRect : BoundsRect();
  x1 = std::max(x1, limit.Left);
  y1 = std::max(y1, limit.Top);
  x2 = std::min(x2, limit.Right);
  y2 = std::min(y2, limit.Bottom);
  // Reversed corners are not swapped here, unlike in HorzSpan and VertSpan: they draw nothing and
  // send no notification.
  if (x1 >= x2 || y1 >= y2) return;
  for (std::int32_t y = y1; y < y2; ++y) {
    TColor32* row = FBits.data() + static_cast<std::size_t>(y) * FWidth;
    if (blend) {
      for (std::int32_t x = x1; x < x2; ++x) row[x] = CombineModeReg(FCombineMode, value, row[x]);
    } else {
      std::fill(row + x1, row + x2, value);
    }
  }
  Changed();
}

void TBitmap32::FillRect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value) {
  FillArea(x1, y1, x2, y2, value, false, false);
}
void TBitmap32::FillRectS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value) {
  FillArea(x1, y1, x2, y2, value, false, true);
}
void TBitmap32::FillRectT(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value) {
  FillArea(x1, y1, x2, y2, value, true, false);
}
void TBitmap32::FillRectTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value) {
  FillArea(x1, y1, x2, y2, value, true, true);
}

void TBitmap32::FrameRectS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value) {
  // x2 and y2 are exclusive, while the spans include both ends, hence the -1 below. For (0, 0, 3,
  // 3) the rows 0 and 2 are drawn in full and the sides cover only row 1.
  if (x2 <= x1 || y2 <= y1) return;
  // Each pixel once, so that blending frames do not darken their corners.
  HorzSpan(x1, y1, x2 - 1, value, false, true);
  if (y2 - 1 > y1) HorzSpan(x1, y2 - 1, x2 - 1, value, false, true);
  if (y2 - 2 >= y1 + 1) {
    VertSpan(x1, y1 + 1, y2 - 2, value, false, true);
    // A frame one pixel wide has a single column, already drawn by the left side.
    if (x2 - 1 > x1) VertSpan(x2 - 1, y1 + 1, y2 - 2, value, false, true);
  }
}

void TBitmap32::FrameRectTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value) {
  if (x2 <= x1 || y2 <= y1) return;
  // Divided up as in FrameRectS. Each span that draws something sends its own notification.
  HorzSpan(x1, y1, x2 - 1, value, true, true);
  if (y2 - 1 > y1) HorzSpan(x1, y2 - 1, x2 - 1, value, true, true);
  if (y2 - 2 >= y1 + 1) {
    VertSpan(x1, y1 + 1, y2 - 2, value, true, true);
    if (x2 - 1 > x1) VertSpan(x2 - 1, y1 + 1, y2 - 2, value, true, true);
  }
}

void TBitmap32::FrameRectTSP(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  if (x2 <= x1 || y2 <= y1) return;
  const std::int64_t w = static_cast<std::int64_t>(x2) - x1, h = static_cast<std::int64_t>(y2) - y1;
  // Clockwise round the frame, the pattern running on.
  HorzLineTSP(x1, y1, x2 - 1);
  // The right side starts below the corner the top row drew and stops above the bottom row. A
  // frame of 4 by 3 pixels thus takes 4 + 1 + 4 + 1 = 10 pattern steps, one for each pixel.
  if (h >= 3) VertLineTSP(x2 - 1, y1 + 1, y2 - 2);
  if (h >= 2) HorzLineTSP(x2 - 1, y2 - 1, x1);
  // With a width of 1 this would be the same column as the right side, so it is left out.
  if (h >= 3 && w >= 2) VertLineTSP(x1, y2 - 2, y1 + 1);
}

void TBitmap32::RaiseRectTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::int32_t contrast) {
  if (x2 <= x1 || y2 <= y1 || contrast == 0) return;
  // Contrast is a percentage: 50 gives alpha 127, and 100 or more gives 255. The widening comes
  // first because the absolute value of the smallest 32-bit integer does not fit into 32 bits.
  const std::int64_t strength = std::min<std::int64_t>(255, std::abs(static_cast<std::int64_t>(contrast)) * 255 / 100);
  const auto a = static_cast<std::uint8_t>(strength);
  TColor32 light = SetAlpha(clWhite32, a), dark = SetAlpha(clBlack32, a);
  // A negative contrast swaps the two colours, so the frame looks sunken.
  if (contrast < 0) std::swap(light, dark);
  const std::int64_t w = static_cast<std::int64_t>(x2) - x1, h = static_cast<std::int64_t>(y2) - y1;
  // Groups the spans, so that one Changed follows instead of one for each.
  BeginUpdate();
  // Light: the top row but its last pixel, the left column between the top
  // and bottom rows. Dark: the right column down to the bottom row, and that row.
  if (w >= 2) HorzSpan(x1, y1, x2 - 2, light, true, true);
  if (w >= 2 && h >= 3) VertSpan(x1, y1 + 1, y2 - 2, light, true, true);
  // The column stops above the bottom row, which draws the corner itself. At a height of 1 there
  // is no separate bottom row, and this draws the one pixel at the right end.
  VertSpan(x2 - 1, y1, h >= 2 ? y2 - 2 : y1, dark, true, true);
  if (h >= 2) HorzSpan(x1, y2 - 1, x2 - 1, dark, true, true);
  EndUpdate();
  Changed();
}

// --- lines ---

void TBitmap32::HorzSpan(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 value, bool blend, bool clip) {
  // Both ends belong to the span and may come in either order.
  if (x1 > x2) std::swap(x1, x2);
  const TRect limit = clip ? FClipRect : BoundsRect();
  if (y < limit.Top || y >= limit.Bottom) return;
  x1 = std::max(x1, limit.Left);
  // Turns the exclusive right limit into the last column allowed. An empty limit leaves x1 > x2,
  // and nothing is drawn.
  x2 = std::min(x2, limit.Right - 1);
  if (x1 > x2) return;
  TColor32* row = FBits.data() + static_cast<std::size_t>(y) * FWidth;
  if (blend) {
    for (std::int32_t x = x1; x <= x2; ++x) row[x] = CombineModeReg(FCombineMode, value, row[x]);
  } else {
    std::fill(row + x1, row + x2 + 1, value);
  }
  Changed();
}

void TBitmap32::VertSpan(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 value, bool blend, bool clip) {
  if (y1 > y2) std::swap(y1, y2);
  const TRect limit = clip ? FClipRect : BoundsRect();
  if (x < limit.Left || x >= limit.Right) return;
  y1 = std::max(y1, limit.Top);
  y2 = std::min(y2, limit.Bottom - 1);
  if (y1 > y2) return;
  // The pixels of a column lie one row width apart, so each is indexed anew rather than filled as
  // one run.
  for (std::int32_t y = y1; y <= y2; ++y) {
    TColor32& p = FBits[static_cast<std::size_t>(y) * FWidth + x];
    p = blend ? CombineModeReg(FCombineMode, value, p) : value;
  }
  Changed();
}

void TBitmap32::HorzLine(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 value) {
  HorzSpan(x1, y, x2, value, false, false);
}
void TBitmap32::HorzLineS(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 value) {
  HorzSpan(x1, y, x2, value, false, true);
}
void TBitmap32::HorzLineT(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 value) {
  HorzSpan(x1, y, x2, value, true, false);
}
void TBitmap32::HorzLineTS(std::int32_t x1, std::int32_t y, std::int32_t x2, TColor32 value) {
  HorzSpan(x1, y, x2, value, true, true);
}
void TBitmap32::VertLine(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 value) {
  VertSpan(x, y1, y2, value, false, false);
}
void TBitmap32::VertLineS(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 value) {
  VertSpan(x, y1, y2, value, false, true);
}
void TBitmap32::VertLineT(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 value) {
  VertSpan(x, y1, y2, value, true, false);
}
void TBitmap32::VertLineTS(std::int32_t x, std::int32_t y1, std::int32_t y2, TColor32 value) {
  VertSpan(x, y1, y2, value, true, true);
}

// Draws from x1 to x2 in that direction, both included, taking one stipple colour for each pixel.
// However much is clipped away, the counter moves on by the full length, so a pattern running over
// joined lines does not shift at the clip edge. An empty stipple draws nothing and leaves the
// counter alone.
void TBitmap32::HorzLineTSP(std::int32_t x1, std::int32_t y, std::int32_t x2) {
  const std::int64_t step = x2 >= x1 ? 1 : -1;
  const std::int64_t count = std::abs(static_cast<std::int64_t>(x2) - x1) + 1;
  if (FStipple.empty()) return;
  if (y < FClipRect.Top || y >= FClipRect.Bottom) {
    AdvanceStippleCounter(static_cast<TFloat>(count));
    return;
  }
  // Steps i whose x = x1 + step·i lies inside the clip rectangle.
  std::int64_t first, last;
  if (step > 0) {
    // For x1 = -3, x2 = 5 and a clip rectangle starting at 0, count is 9 and first is 3: three
    // steps are skipped in the pattern, then columns 0 to 5 are drawn.
    first = std::max<std::int64_t>(0, static_cast<std::int64_t>(FClipRect.Left) - x1);
    last = std::min<std::int64_t>(count - 1, static_cast<std::int64_t>(FClipRect.Right) - 1 - x1);
  } else {
    first = std::max<std::int64_t>(0, static_cast<std::int64_t>(x1) - (FClipRect.Right - 1));
    last = std::min<std::int64_t>(count - 1, static_cast<std::int64_t>(x1) - FClipRect.Left);
  }
  if (first > last) {
    AdvanceStippleCounter(static_cast<TFloat>(count));
    return;
  }
  AdvanceStippleCounter(static_cast<TFloat>(first));
  TColor32* row = FBits.data() + static_cast<std::size_t>(y) * FWidth;
  for (std::int64_t i = first; i <= last; ++i) {
    TColor32& p = row[x1 + step * i];
    p = CombineModeReg(FCombineMode, GetStippleColor(), p);
  }
  // Accounts for the pixels cut off at the far end; GetStippleColor has already advanced for those
  // drawn.
  AdvanceStippleCounter(static_cast<TFloat>(count - 1 - last));
  Changed();
}

// Works like HorzLineTSP along a column, with the same promise that the counter moves by the full
// length.
void TBitmap32::VertLineTSP(std::int32_t x, std::int32_t y1, std::int32_t y2) {
  const std::int64_t step = y2 >= y1 ? 1 : -1;
  const std::int64_t count = std::abs(static_cast<std::int64_t>(y2) - y1) + 1;
  if (FStipple.empty()) return;
  if (x < FClipRect.Left || x >= FClipRect.Right) {
    AdvanceStippleCounter(static_cast<TFloat>(count));
    return;
  }
  std::int64_t first, last;
  if (step > 0) {
    first = std::max<std::int64_t>(0, static_cast<std::int64_t>(FClipRect.Top) - y1);
    last = std::min<std::int64_t>(count - 1, static_cast<std::int64_t>(FClipRect.Bottom) - 1 - y1);
  } else {
    // Running upward from 9 to 2 with clip rows 4 to 6, count is 8, first is 9 - 6 = 3 and last is
    // 9 - 4 = 5. The counter skips 3, draws rows 6, 5 and 4, then skips the remaining 2.
    first = std::max<std::int64_t>(0, static_cast<std::int64_t>(y1) - (FClipRect.Bottom - 1));
    last = std::min<std::int64_t>(count - 1, static_cast<std::int64_t>(y1) - FClipRect.Top);
  }
  if (first > last) {
    AdvanceStippleCounter(static_cast<TFloat>(count));
    return;
  }
  AdvanceStippleCounter(static_cast<TFloat>(first));
  for (std::int64_t i = first; i <= last; ++i) {
    TColor32& p = FBits[static_cast<std::size_t>(y1 + step * i) * FWidth + x];
    p = CombineModeReg(FCombineMode, GetStippleColor(), p);
  }
  AdvanceStippleCounter(static_cast<TFloat>(count - 1 - last));
  Changed();
}

// The pixels nearest to the ideal line, one per step along the longer axis;
// only the steps inside the limit are visited, however long the line.
void TBitmap32::BresenhamLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value,
                              bool L, bool blend, bool clip) {
  const TRect limit = clip ? FClipRect : BoundsRect();
  if (limit.Left >= limit.Right || limit.Top >= limit.Bottom) return;
  // Differences of two 32-bit coordinates can need 33 bits.
  const std::int64_t dx = static_cast<std::int64_t>(x2) - x1, dy = static_cast<std::int64_t>(y2) - y1;
  const std::int64_t n = std::max(std::abs(dx), std::abs(dy));
  // A single point has no longer axis, and the formulas below divide by n. It is drawn only when L
  // asks for the end pixel.
  if (n == 0) {
    if (L) PutPixel(x1, y1, value, blend, clip);
    return;
  }
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const std::int64_t majorStart = xMajor ? x1 : y1, minorStart = xMajor ? y1 : x1;
  const std::int64_t majorSign = (xMajor ? dx : dy) >= 0 ? 1 : -1;
  const std::int64_t minorDelta = xMajor ? dy : dx;
  const std::int64_t minorSign = minorDelta >= 0 ? 1 : -1;
  // Sign and size are kept apart, so one rounding formula serves all directions; m never exceeds
  // n.
  const std::int64_t m = std::abs(minorDelta);
  const std::int64_t majorLo = xMajor ? limit.Left : limit.Top, majorHi = (xMajor ? limit.Right : limit.Bottom) - 1;
  const std::int64_t minorLo = xMajor ? limit.Top : limit.Left, minorHi = (xMajor ? limit.Bottom : limit.Right) - 1;
  // Without L the end pixel is left out, so that a following line can start there without blending
  // it twice.
  const std::int64_t lastStep = L ? n : n - 1;

  // Steps inside along the major axis.
  std::int64_t first = majorSign > 0 ? majorLo - majorStart : majorStart - majorHi;
  std::int64_t last = majorSign > 0 ? majorHi - majorStart : majorStart - majorLo;
  first = std::max<std::int64_t>(first, 0);
  last = std::min(last, lastStep);
  // And along the minor axis.
  std::int64_t minorFirst, minorLast;
  // Turns the limits into distances from the start, counted in the direction of travel. Starting
  // at 10 and moving down with limits 0 to 7, the offset must lie between 3 and 10.
  const std::int64_t offLo = minorSign > 0 ? minorLo - minorStart : minorStart - minorHi;
  const std::int64_t offHi = minorSign > 0 ? minorHi - minorStart : minorStart - minorLo;
  if (!StepsWithin(n, m, offLo, offHi, minorFirst, minorLast)) return;
  first = std::max(first, minorFirst);
  last = std::min(last, minorLast);
  if (first > last) return;
  // The formula must stay the same as in StepsWithin; otherwise a step could land outside the
  // limit, and the buffer is indexed without a check. From (0, 0) to (4, 2) it visits (0, 0), (1,
  // 1), (2, 1), (3, 2) and (4, 2). Halves round away from the start, so the reverse line can touch
  // other pixels.
  for (std::int64_t i = first; i <= last; ++i) {
    const std::int64_t offset =
        static_cast<std::int64_t>((static_cast<__int128>(2) * i * m + n) / (2 * static_cast<__int128>(n)));
    const std::int64_t major = majorStart + majorSign * i, minor = minorStart + minorSign * offset;
    const auto x = static_cast<std::int32_t>(xMajor ? major : minor);
    const auto y = static_cast<std::int32_t>(xMajor ? minor : major);
    TColor32& p = FBits[static_cast<std::size_t>(y) * FWidth + x];
    p = blend ? CombineModeReg(FCombineMode, value, p) : value;
  }
  Changed();
}

void TBitmap32::Line(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool L) {
  BresenhamLine(x1, y1, x2, y2, value, L, false, false);
}
void TBitmap32::LineS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool L) {
  BresenhamLine(x1, y1, x2, y2, value, L, false, true);
}
void TBitmap32::LineT(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool L) {
  BresenhamLine(x1, y1, x2, y2, value, L, true, false);
}
void TBitmap32::LineTS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool L) {
  BresenhamLine(x1, y1, x2, y2, value, L, true, true);
}

// The pen is kept in floating point, so fractional positions survive between the LineTo calls.
void TBitmap32::MoveTo(std::int32_t x, std::int32_t y) { FPen = {double(x), double(y)}; }
void TBitmap32::MoveToX(TFixed x, TFixed y) { FPen = {FixedToFloat(x), FixedToFloat(y)}; }
void TBitmap32::MoveToF(TFloat x, TFloat y) { FPen = {x, y}; }

namespace {
// The limit applied first keeps the rounded value within 32 bits.
std::int32_t PenInt(double v) { return static_cast<std::int32_t>(std::lround(SafeCoordinate(v))); }
}  // namespace

// Draws without the end pixel and then moves the pen there, so in a chain of lines each joint is
// drawn by the line that starts at it. The very last point of the chain stays undrawn.
void TBitmap32::LineToS(std::int32_t x, std::int32_t y) {
  LineS(PenInt(FPen.X), PenInt(FPen.Y), x, y, FPenColor, false);
  MoveTo(x, y);
}
void TBitmap32::LineToTS(std::int32_t x, std::int32_t y) {
  LineTS(PenInt(FPen.X), PenInt(FPen.Y), x, y, FPenColor, false);
  MoveTo(x, y);
}
void TBitmap32::LineToAS(std::int32_t x, std::int32_t y) {
  LineAS(PenInt(FPen.X), PenInt(FPen.Y), x, y, FPenColor, false);
  MoveTo(x, y);
}
void TBitmap32::LineToXS(TFixed x, TFixed y) {
  LineFS(static_cast<TFloat>(FPen.X), static_cast<TFloat>(FPen.Y), static_cast<TFloat>(FixedToFloat(x)),
         static_cast<TFloat>(FixedToFloat(y)), FPenColor, false);
  MoveToX(x, y);
}
void TBitmap32::LineToFS(TFloat x, TFloat y) {
  LineFS(static_cast<TFloat>(FPen.X), static_cast<TFloat>(FPen.Y), x, y, FPenColor, false);
  MoveToF(x, y);
}
void TBitmap32::LineToXSP(TFixed x, TFixed y) {
  LineFSP(static_cast<TFloat>(FPen.X), static_cast<TFloat>(FPen.Y), static_cast<TFloat>(FixedToFloat(x)),
          static_cast<TFloat>(FixedToFloat(y)), false);
  MoveToX(x, y);
}
void TBitmap32::LineToFSP(TFloat x, TFloat y) {
  LineFSP(static_cast<TFloat>(FPen.X), static_cast<TFloat>(FPen.Y), x, y, false);
  MoveToF(x, y);
}

// --- stipple ---

void TBitmap32::SetStipple(std::span<const TColor32> pattern) {
  FStipple.assign(pattern.begin(), pattern.end());
  // Set after the pattern, because the counter is wrapped by the pattern's new length.
  SetStippleCounter(0);
}

void TBitmap32::SetStippleCounter(TFloat value) {
  // Without a pattern there is no length to wrap by, so a finite value is kept as given. Infinity
  // and NaN become 0.
  if (FStipple.empty() || !std::isfinite(value)) {
    FStippleCounter = std::isfinite(value) ? value : 0;
    return;
  }
  const double n = static_cast<double>(FStipple.size());
  // Wraps into [0, n): with 4 colours 5.5 becomes 1.5, and -1 becomes 3.
  double c = std::fmod(static_cast<double>(value), n);
  if (c < 0) c += n;
  // Adding n to a tiny negative remainder can round up to n itself, which is outside the range.
  if (c >= n) c = 0;
  FStippleCounter = static_cast<TFloat>(c);
  // Narrowing to TFloat can round up to n as well, so the test is repeated on the stored value.
  if (FStippleCounter >= static_cast<TFloat>(n)) FStippleCounter = 0;
}

// The length is in pixels and is scaled by the step, which matches that many calls of
// GetStippleColor apart from rounding.
void TBitmap32::AdvanceStippleCounter(TFloat lengthPixels) {
  SetStippleCounter(
      static_cast<TFloat>(static_cast<double>(FStippleCounter) + static_cast<double>(lengthPixels) * FStippleStep));
}

// Not a plain getter: with a pattern set, each call moves the counter on by one step.
TColor32 TBitmap32::GetStippleColor() {
  if (FStipple.empty()) return 0;
  const std::size_t n = FStipple.size();
  const double c = FStippleCounter;
  const double whole = std::floor(c);
  const std::size_t i = static_cast<std::size_t>(whole) % n;
  const double fraction = c - whole;
  // A counter between two entries mixes them: 1.25 gives entry 1 the weight 191 of 255 against
  // entry 2. The last entry mixes with the first, so the pattern closes without a seam.
  const auto weight = static_cast<std::uint32_t>(std::lround((1 - fraction) * 255));
  const TColor32 result = CombineReg(FStipple[i], FStipple[(i + 1) % n], weight);
  SetStippleCounter(static_cast<TFloat>(c + FStippleStep));
  return result;
}

// --- geometry ---

void TBitmap32::Roll(std::int32_t dx, std::int32_t dy, bool fillBack, TColor32 fillColor) {
  // Pixels pushed over an edge are lost, not brought in at the other side. Without fillBack the
  // uncovered places keep their old contents.
  if (Empty() || (dx == 0 && dy == 0)) return;
  // In place, row by row: rows are taken from above when moving down, so the
  // rows still to be read lie on the side not yet written.
  const std::int64_t width = FWidth;
  // For dx = 3 and width 10, the 7 kept pixels move from column 0 to column 3; for dx = -3 they
  // move from column 3 to column 0. A shift of the full width or more keeps none.
  const std::int64_t from = std::clamp<std::int64_t>(-static_cast<std::int64_t>(dx), 0, width);
  const std::int64_t to = std::clamp<std::int64_t>(dx, 0, width);
  const std::int64_t kept = std::max<std::int64_t>(0, width - std::abs(static_cast<std::int64_t>(dx)));
  auto moveRow = [&](std::int32_t y) {
    const std::int64_t sy = static_cast<std::int64_t>(y) - dy;
    TColor32* row = FBits.data() + static_cast<std::size_t>(y) * FWidth;
    if (sy < 0 || sy >= FHeight) {
      if (fillBack) std::fill(row, row + width, fillColor);
      return;
    }
    const TColor32* source = FBits.data() + static_cast<std::size_t>(sy) * FWidth;
    // With dy = 0 source and target are the same row and overlap, which memmove allows and memcpy
    // does not.
    if (kept > 0) std::memmove(row + to, source + from, static_cast<std::size_t>(kept) * sizeof(TColor32));
    if (fillBack) {
      // The columns no source pixel reaches.
      if (dx > 0) std::fill(row, row + std::min<std::int64_t>(dx, width), fillColor);
      if (dx < 0) std::fill(row + kept, row + width, fillColor);
    }
  };
  if (dy > 0)
    for (std::int32_t y = FHeight - 1; y >= 0; --y) moveRow(y);
  else
    for (std::int32_t y = 0; y < FHeight; ++y) moveRow(y);
  Changed();
}

// Shared by the flips and turns. mapIndex gets a source position with the source width and height
// and returns the index in the result. It must hit each index once, and the new size must hold as
// many pixels as the old.
void TBitmap32::TransformInto(TBitmap32* dst, std::int32_t newWidth, std::int32_t newHeight,
                              std::int64_t (*mapIndex)(std::int64_t, std::int64_t, std::int64_t, std::int64_t)) {
  // Collected in a separate buffer, since the target may be this bitmap and its pixels are still
  // being read.
  std::vector<TColor32> result(FBits.size());
  for (std::int32_t y = 0; y < FHeight; ++y)
    for (std::int32_t x = 0; x < FWidth; ++x)
      result[static_cast<std::size_t>(mapIndex(x, y, FWidth, FHeight))] =
          FBits[static_cast<std::size_t>(y) * FWidth + x];
  TBitmap32* target = dst ? dst : this;
  // Holds back the notification from SetSize until the pixels are in place.
  target->BeginUpdate();
  target->SetSize(newWidth, newHeight);
  // Copied, not moved in: a canvas may still paint on the target's buffer.
  std::copy(result.begin(), result.end(), target->FBits.begin());
  target->EndUpdate();
  target->Changed();
}

void TBitmap32::FlipHorz(TBitmap32* dst) {
  TransformInto(dst, FWidth, FHeight, [](std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t) -> std::int64_t {
    // In a row 4 wide, column 0 goes to column 3 and column 1 to column 2.
    return y * w + (w - 1 - x);
  });
}

void TBitmap32::FlipVert(TBitmap32* dst) {
  TransformInto(dst, FWidth, FHeight,
                [](std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) -> std::int64_t {
                  return (h - 1 - y) * w + x;
                });
}

void TBitmap32::Rotate90(TBitmap32* dst) {
  // (x, y) goes to column h − 1 − y of row x in a bitmap h wide.
  TransformInto(dst, FHeight, FWidth, [](std::int64_t x, std::int64_t y, std::int64_t, std::int64_t h) -> std::int64_t {
    // A clockwise quarter turn: in a bitmap 3 wide and 2 high, (0, 0) gets index 1, the top right
    // corner of the result, which is 2 wide.
    return x * h + (h - 1 - y);
  });
}

void TBitmap32::Rotate180(TBitmap32* dst) {
  TransformInto(dst, FWidth, FHeight,
                [](std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) -> std::int64_t {
                  // This equals w * h - 1 minus the old index, so the pixel order is simply
                  // reversed.
                  return (h - 1 - y) * w + (w - 1 - x);
                });
}

void TBitmap32::Rotate270(TBitmap32* dst) {
  // (x, y) goes to column y of row w − 1 − x in a bitmap h wide.
  TransformInto(dst, FHeight, FWidth,
                [](std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) -> std::int64_t {
                  // A quarter turn the other way: in a bitmap 3 wide and 2 high, (0, 0) gets index
                  // 2 * 2 + 0 = 4, the bottom left corner.
                  return (w - 1 - x) * h + y;
                });
}

// --- files ---

void TBitmap32::LoadFromStream(TStream& stream) { ReadBmp(stream, *this); }

void TBitmap32::SaveToStream(TStream& stream) const { WriteBmp(*this, stream); }
