// Drawing one bitmap onto another, and onto and from painters.

#include "pictures/Bitmap32.h"
#include "pictures/Bitmap32Canvas.h"
#include "pictures/Blend.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// How the source's pixels combine with the target's.
struct TCombineInfo {
  TDrawMode mode;
  TCombineMode combine;
  // Looked at for dmBlend alone; the other draw modes ignore it.
  std::uint32_t masterAlpha;
  // Points into the source bitmap, which has to outlive this structure.
  const TPixelCombineEvent* custom;
};

TCombineInfo CombineInfoOf(const TBitmap32& src) {
  // Modes, alpha and handler are the source's. The target's own settings play no part in how it is
  // drawn upon.
  return {src.DrawMode(), src.CombineMode(), src.MasterAlpha(), &src.OnPixelCombine};
}

void CombineLine(const TColor32* src, TColor32* dst, std::int64_t count, const TCombineInfo& info) {
  switch (info.mode) {
    case dmOpaque:
      // An opaque copy takes the alpha bytes along and doesn't apply the master alpha.
      std::memmove(dst, src, static_cast<std::size_t>(count) * sizeof(TColor32));
      break;
    case dmBlend:
      if (info.combine == cmMerge)
        MergeLineEx(src, dst, count, info.masterAlpha);
      else
        BlendLineEx(src, dst, count, info.masterAlpha);
      break;
    case dmCustom:
      // With no handler set, custom mode leaves the target's pixels as they are.
      if (info.custom && *info.custom)
        for (std::int64_t i = 0; i < count; ++i) (*info.custom)(src[i], dst[i], info.masterAlpha);
      break;
  }
}

// Rectangles in 64 bits, so that no edge arithmetic overflows.
struct TRect64 {
  std::int64_t Left, Top, Right, Bottom;
  std::int64_t Width() const { return Right - Left; }
  std::int64_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

TRect64 Widen(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

// The values must already fit into 32 bits. StretchTransfer sees to that by cutting the source and
// visible rectangles to bitmaps and checking the destination against kLimit.
TRect Narrow(const TRect64& r) {
  return Rect(static_cast<std::int32_t>(r.Left), static_cast<std::int32_t>(r.Top), static_cast<std::int32_t>(r.Right),
              static_cast<std::int32_t>(r.Bottom));
}

TRect64 Intersect(const TRect64& a, const TRect64& b) {
  // Rectangles that don't meet give an inverted result, which IsEmpty() recognises, so callers
  // test that before using the size.
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

// Copies rows of src's srcRect to (dstX, dstY) of dst, both cut to what exists.
void BlockTransfer(TBitmap32& dst, std::int64_t dstX, std::int64_t dstY, const TBitmap32& src, TRect64 srcRect,
                   const TCombineInfo& info) {
  const TRect64 srcBounds = Widen(src.BoundsRect());
  const TRect64 cut = Intersect(srcRect, srcBounds);
  // What is cut from the source's left or top moves the target by as much. A source starting at -3
  // is cut to 0, and dstX grows by 3.
  dstX += cut.Left - srcRect.Left;
  dstY += cut.Top - srcRect.Top;
  srcRect = cut;
  if (srcRect.IsEmpty()) return;
  const TRect64 target{dstX, dstY, dstX + srcRect.Width(), dstY + srcRect.Height()};
  const TRect64 visible = Intersect(target, Widen(dst.ClipRect()));
  if (visible.IsEmpty()) return;
  // What the target's clip hides is skipped in the source too: with dstX = -5 and a clip starting
  // at 0, reading begins 5 pixels further right.
  const std::int64_t sx = srcRect.Left + (visible.Left - dstX);
  const std::int64_t sy = srcRect.Top + (visible.Top - dstY);
  for (std::int64_t y = 0; y < visible.Height(); ++y) {
    const TColor32* from = src.ScanLine(static_cast<std::int32_t>(sy + y)) + sx;
    TColor32* to = dst.ScanLine(static_cast<std::int32_t>(visible.Top + y)) + visible.Left;
    CombineLine(from, to, visible.Width(), info);
  }
  // One notice after the last row; the early returns above leave the pixels alone and send none.
  dst.Changed();
}

// One edge of the destination when the source edge moves from srcFrom to srcTo.
std::int64_t ScaleEdge(std::int64_t dstEdge, std::int64_t srcShift, std::int64_t dstSize, std::int64_t srcSize) {
  // With a source 100 wide and a destination 200 wide, a source edge moved by 10 moves the
  // destination edge by 20. srcSize must not be 0, which the callers make sure of by rejecting
  // empty rectangles first.
  return dstEdge +
         std::llround(static_cast<double>(srcShift) * static_cast<double>(dstSize) / static_cast<double>(srcSize));
}

void StretchTransfer(TBitmap32& dst, TRect64 dstRect, const TBitmap32& src, TRect64 srcRect,
                     const TCustomResampler& resampler, const TCombineInfo& info) {
  if (dstRect.IsEmpty() || srcRect.IsEmpty()) return;
  // A source rectangle beyond the source is cut, and the destination in proportion.
  const TRect64 cut = Intersect(srcRect, Widen(src.BoundsRect()));
  if (cut.IsEmpty()) return;
  // A source from -10 to 90 drawn to 0 to 200 is cut to 0 to 90. The left edge then moves to 20
  // and the right one stays at 200, so the scale is kept.
  if (cut.Left != srcRect.Left || cut.Top != srcRect.Top || cut.Right != srcRect.Right ||
      cut.Bottom != srcRect.Bottom) {
    const std::int64_t dw = dstRect.Width(), dh = dstRect.Height(), sw = srcRect.Width(), sh = srcRect.Height();
    dstRect = {ScaleEdge(dstRect.Left, cut.Left - srcRect.Left, dw, sw),
               ScaleEdge(dstRect.Top, cut.Top - srcRect.Top, dh, sh),
               ScaleEdge(dstRect.Right, cut.Right - srcRect.Right, dw, sw),
               ScaleEdge(dstRect.Bottom, cut.Bottom - srcRect.Bottom, dh, sh)};
    srcRect = cut;
    // Rounding can bring both edges of a small destination together.
    if (dstRect.IsEmpty()) return;
  }
  // Equal sizes need no resampling, so the pixels go across exactly, whichever resampler is set.
  if (dstRect.Width() == srcRect.Width() && dstRect.Height() == srcRect.Height()) {
    BlockTransfer(dst, dstRect.Left, dstRect.Top, src, srcRect, info);
    return;
  }
  // Resamplers work in 32-bit rectangles; a destination beyond that range is
  // cut to it (no bitmap reaches that far anyway).
  constexpr std::int64_t kLimit = INT32_MAX / 2;
  if (dstRect.Left < -kLimit || dstRect.Top < -kLimit || dstRect.Right > kLimit || dstRect.Bottom > kLimit) return;
  const TRect64 visible = Intersect(dstRect, Widen(dst.ClipRect()));
  if (visible.IsEmpty()) return;
  // Holds the visible part alone, with rows packed at its width, so a large destination of which
  // little shows costs little memory.
  std::vector<TColor32> pixels(static_cast<std::size_t>(visible.Width() * visible.Height()));
  // The whole destination is passed beside the visible part, so the scale and the sampling
  // positions don't depend on the clipping.
  resampler.Resample(src, Narrow(srcRect), Narrow(dstRect), Narrow(visible), pixels.data());
  for (std::int64_t y = 0; y < visible.Height(); ++y) {
    TColor32* to = dst.ScanLine(static_cast<std::int32_t>(visible.Top + y)) + visible.Left;
    CombineLine(pixels.data() + y * visible.Width(), to, visible.Width(), info);
  }
  dst.Changed();
}

// Drawing a bitmap onto itself reads from a copy of its pixels.
void Transfer(TBitmap32& dst, const TRect64& dstRect, const TBitmap32& src, const TRect64& srcRect) {
  // Taken from src itself before any copy is made, so the copy below supplies nothing but pixels.
  // The resampler is taken from src as well.
  const TCombineInfo info = CombineInfoOf(src);
  // Without the copy, rows already written would be read again as source wherever the two
  // rectangles overlap.
  if (&dst == &src) {
    TBitmap32 copy;
    copy.Assign(const_cast<TBitmap32*>(&src));
    StretchTransfer(dst, dstRect, copy, srcRect, *src.Resampler(), info);
    return;
  }
  StretchTransfer(dst, dstRect, src, srcRect, *src.Resampler(), info);
}

QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

void TBitmap32::Draw(std::int32_t dstX, std::int32_t dstY, const TBitmap32* src) {
  if (!src) return;
  Draw(dstX, dstY, src->BoundsRect(), src);
}

void TBitmap32::Draw(std::int32_t dstX, std::int32_t dstY, const TRect& srcRect, const TBitmap32* src) {
  if (!src) return;
  const TRect64 s = Widen(srcRect);
  // Same size as the source rectangle, so this ends in the straight copy. The right and bottom
  // edges are added in 64 bits and can't overflow.
  Transfer(*this, {dstX, dstY, dstX + s.Width(), dstY + s.Height()}, *src, s);
}

void TBitmap32::Draw(const TRect& dstRect, const TRect& srcRect, const TBitmap32* src) {
  if (!src) return;
  Transfer(*this, Widen(dstRect), *src, Widen(srcRect));
}

void TBitmap32::DrawTo(TBitmap32* dst) const {
  // The DrawTo overloads turn the call round, so the target's clip rectangle and this bitmap's
  // modes apply just as in Draw. A null target is ignored.
  if (dst) dst->Draw(0, 0, this);
}
void TBitmap32::DrawTo(TBitmap32* dst, std::int32_t dstX, std::int32_t dstY) const {
  if (dst) dst->Draw(dstX, dstY, this);
}
void TBitmap32::DrawTo(TBitmap32* dst, std::int32_t dstX, std::int32_t dstY, const TRect& srcRect) const {
  if (dst) dst->Draw(dstX, dstY, srcRect, this);
}
void TBitmap32::DrawTo(TBitmap32* dst, const TRect& dstRect) const {
  if (dst) dst->Draw(dstRect, BoundsRect(), this);
}
void TBitmap32::DrawTo(TBitmap32* dst, const TRect& dstRect, const TRect& srcRect) const {
  if (dst) dst->Draw(dstRect, srcRect, this);
}

void TBitmap32::DrawToPainter(QPainter& painter, const TRect& dstRect, const TRect& srcRect, bool useAlpha) const {
  if (Empty() || !painter.isActive()) return;
  const TRect64 src = Widen(srcRect), dst = Widen(dstRect);
  if (src.IsEmpty() || dst.IsEmpty()) return;
  const TRect64 cut = Intersect(src, Widen(BoundsRect()));
  if (cut.IsEmpty()) return;
  // Cut the source to the bitmap and the destination in proportion, in floats.
  const double sx = static_cast<double>(dst.Width()) / static_cast<double>(src.Width());
  const double sy = static_cast<double>(dst.Height()) / static_cast<double>(src.Height());
  const QRectF target(dst.Left + (cut.Left - src.Left) * sx, dst.Top + (cut.Top - src.Top) * sy, cut.Width() * sx,
                      cut.Height() * sy);
  if (useAlpha) {
    // As ARGB32 the pixels' alpha takes part in the drawing.
    const QImage image = WrapBitmap32(*this, QImage::Format_ARGB32);
    painter.drawImage(target, image, QRectF(cut.Left, cut.Top, cut.Width(), cut.Height()));
    return;
  }
  // Qt copies the fourth byte of RGB32 pixels as it stands, so a part that
  // is not opaque throughout is copied with alpha 255 first; an opaque one
  // (a back buffer drawn over its background) is drawn as it stands.
  TColor32 alphas = 0xFF000000;
  for (std::int64_t y = 0; y < cut.Height(); ++y) {
    const TColor32* from = ScanLine(static_cast<std::int32_t>(cut.Top + y)) + cut.Left;
    // The AND keeps an alpha bit only if it is set in every pixel of the part, so a single pixel
    // with alpha 0x80 makes the test below fail.
    for (std::int64_t x = 0; x < cut.Width(); ++x) alphas &= from[x];
  }
  if ((alphas & 0xFF000000) == 0xFF000000) {
    const QImage image = WrapBitmap32(*this, QImage::Format_RGB32);
    painter.drawImage(target, image, QRectF(cut.Left, cut.Top, cut.Width(), cut.Height()));
    return;
  }
  // Holds the cut part alone, which is why it is later drawn without a source rectangle. The
  // bitmap's own pixels stay unchanged.
  QImage opaque(static_cast<int>(cut.Width()), static_cast<int>(cut.Height()), QImage::Format_RGB32);
  if (opaque.isNull()) return;
  for (std::int64_t y = 0; y < cut.Height(); ++y) {
    const TColor32* from = ScanLine(static_cast<std::int32_t>(cut.Top + y)) + cut.Left;
    auto* to = reinterpret_cast<TColor32*>(opaque.scanLine(static_cast<int>(y)));
    for (std::int64_t x = 0; x < cut.Width(); ++x) to[x] = from[x] | 0xFF000000;
  }
  painter.drawImage(target, opaque);
}

void TBitmap32::DrawToPainter(QPainter& painter, std::int32_t dstX, std::int32_t dstY, bool useAlpha) const {
  DrawToPainter(painter, Rect(dstX, dstY, dstX + FWidth, dstY + FHeight), BoundsRect(), useAlpha);
}

void TBitmap32::DrawFromPainter(const TRect& dstRect, const TRect& srcRect, QPainter& painter) {
  QPaintDevice* device = painter.device();
  // Pixels can be read back from a painter on a QImage; for other devices nothing is drawn.
  if (!device || device->devType() != QInternal::Image) return;
  const QImage& image = *static_cast<QImage*>(device);
  const QRect part = ToQRect(srcRect).intersected(image.rect());
  if (part.isEmpty()) return;
  // A copy in our pixel format: the painter may paint on this very bitmap.
  const QImage pixels = image.copy(part).convertToFormat(QImage::Format_ARGB32);
  TBitmap32 source;
  source.SetSize(pixels.width(), pixels.height());
  // Copied row by row because the two images may pad their rows differently.
  for (int y = 0; y < pixels.height(); ++y)
    std::memcpy(source.ScanLine(y), pixels.constScanLine(y), static_cast<std::size_t>(pixels.width()) * 4);
  // Where the painter's image lacks part of the source rectangle, the
  // destination shrinks in proportion.
  const TRect partRect = Rect(part.left(), part.top(), part.left() + part.width(), part.top() + part.height());
  const TRect64 src = Widen(srcRect), dst = Widen(dstRect);
  if (src.IsEmpty() || dst.IsEmpty()) return;
  // A source rectangle from -10 to 30 on an image starting at 0 loses a quarter of its width, so a
  // destination from 0 to 80 becomes 20 to 80.
  const TRect64 target{ScaleEdge(dst.Left, partRect.Left - src.Left, dst.Width(), src.Width()),
                       ScaleEdge(dst.Top, partRect.Top - src.Top, dst.Height(), src.Height()),
                       ScaleEdge(dst.Right, partRect.Right - src.Right, dst.Width(), src.Width()),
                       ScaleEdge(dst.Bottom, partRect.Bottom - src.Bottom, dst.Height(), src.Height())};
  // The pixels replace the target's, alpha included, with no blending. Equal sizes take the
  // straight copy; otherwise nearest-neighbour sampling picks existing colours and mixes none.
  StretchTransfer(*this, target, source, Widen(source.BoundsRect()), TNearestResampler(),
                  {dmOpaque, cmBlend, 255, nullptr});
}
