// What QPainter draws on a bitmap: antialiased and stippled lines, text, and
// the canvas painter. Every painter works on an image that wraps the
// bitmap's own pixels.

#include "pictures/Bitmap32.h"
#include "pictures/Bitmap32Canvas.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Fonts beyond this many pixels are drawn at this size: absurd sizes read
// from files must not make the glyph cache explode.
constexpr int kMaxFontPixels = 4096;
// GDI's height 0 means the font's default size.
constexpr int kDefaultFontPixels = 13;

QColor ToQColor(TColor32 c) { return QColor(RedComponent(c), GreenComponent(c), BlueComponent(c), AlphaComponent(c)); }

// QString copies the UTF-16 units, so the result doesn't depend on the life of text. The length is
// passed explicitly, so an embedded null character doesn't end the string early.
QString ToQString(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

// Runs paint with a painter on the bitmap's pixels clipped to clip: the blend
// combine mode paints through an RGB32 image (colours laid over the pixels as
// if they were opaque), merge through an ARGB32 image.
template <class TPaint>
void PaintOn(TBitmap32& bitmap, TCombineMode mode, const TRect& clip, bool antialias, TPaint&& paint) {
  // An empty bitmap or an empty or inverted clip returns before an image is wrapped, so callers
  // may pass the raw result of an intersection. In that case paint isn't run and Changed() isn't
  // called.
  if (bitmap.Empty() || clip.Left >= clip.Right || clip.Top >= clip.Bottom) return;
  QImage image = WrapBitmap32(bitmap, mode == cmMerge ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  QPainter painter(&image);
  if (!painter.isActive()) return;
  painter.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
  painter.setRenderHint(QPainter::Antialiasing, antialias);
  painter.setRenderHint(QPainter::TextAntialiasing, antialias);
  paint(painter);
  // The painter lets go of the image before Changed() runs, so whatever that call sets off finds
  // no painter from here still open on these pixels.
  painter.end();
  bitmap.Changed();
}

// Cuts the segment p + t·(q − p), t in [t0, t1], to the rectangle grown by a
// margin (Liang-Barsky); False when nothing remains.
bool ClipSegment(double px, double py, double qx, double qy, const TRect& r, double margin, double& t0, double& t1) {
  // t0 and t1 are both input and output: the callers start them at 0 and 1, and each edge can only
  // narrow the range.
  const double dx = qx - px, dy = qy - py;
  // The entries stand for the left, right, top and bottom edges in that order. A negative p means
  // the segment moves inwards across that edge, a positive one outwards; q is the start point's
  // distance inside the edge, negative when it lies outside.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {px - (r.Left - margin), (r.Right + margin) - px, py - (r.Top - margin),
                       (r.Bottom + margin) - py};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to this edge never crosses it: it is either wholly outside, or the edge
    // sets no limit. Skipping it also avoids dividing by zero.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // Entering raises the start, leaving lowers the end. From x = -10 to 10 with left edge 0 and
    // margin 2, p is -20 and q is -8, so t0 becomes 0.4, which is the point x = -2.
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  return t0 <= t1;
}

// A line ready for drawing, with its half-pixel shifts already applied. StippledLine divides by
// length, so LineExtent must not hand out a segment of length 0.
struct TSegment {
  double x1, y1, x2, y2;
  double length;
};

// The line between pixel centres as drawn: from half a pixel before the
// start to half a pixel before the end, or after it when the last point
// counts. Coordinates are in the painter's space (pixel centres at .5).
bool LineExtent(double x1, double y1, double x2, double y2, bool L, TSegment& out) {
  // NaN and infinite coordinates are refused here, because the clipping and the conversion of the
  // length to an integer further on have no meaning for them.
  for (double v : {x1, y1, x2, y2})
    if (!std::isfinite(v)) return false;
  const double dx = x2 - x1, dy = y2 - y1;
  const double length = std::hypot(dx, dy);
  // A line without length has no direction to divide out. It is a dot when the last point counts
  // and nothing otherwise.
  if (length == 0) {
    if (!L) return false;
    // A dot: one pixel-long piece across the point.
    out = {x1, y1 + 0.5, x1 + 1, y1 + 0.5, 1};
    return true;
  }
  const double ux = dx / length, uy = dy / length;
  // From (2, 3) to (6, 3) without the last point, the segment runs from x = 2 to x = 6 at y = 3.5
  // and covers pixels 2 to 5 with length 4. With L it ends at x = 7 and also covers pixel 6, with
  // length 5.
  const double endShift = L ? 0.5 : -0.5;
  out = {x1 + 0.5 - ux * 0.5, y1 + 0.5 - uy * 0.5, x2 + 0.5 + ux * endShift, y2 + 0.5 + uy * endShift,
         length + (L ? 1 : 0)};
  return true;
}

}  // namespace

// Qt needs a QGuiApplication for fonts and font metrics. The text methods ask here first and
// return without drawing when there is none.
bool CanDrawText() { return QGuiApplication::instance() != nullptr; }

QFont MakeQFont(const TBitmap32Font& font, bool antialias) {
  QFont result(QString::fromStdString(font.Name));
  // The hint matters when the named family isn't installed: Qt then looks for a replacement of
  // this kind.
  result.setStyleHint(font.Pitch == fpFixed ? QFont::TypeWriter : QFont::SansSerif);
  result.setFixedPitch(font.Pitch == fpFixed);
  result.setBold(font.Style.Contains(fsBold));
  result.setItalic(font.Style.Contains(fsItalic));
  result.setUnderline(font.Style.Contains(fsUnderline));
  result.setStrikeOut(font.Style.Contains(fsStrikeOut));
  result.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
  // The sign selects the meaning: 0 is the default size, negative a character height, positive a
  // cell height. The negative case is negated in 64 bits, since the lowest 32-bit value has no
  // positive counterpart.
  const std::int32_t height = font.Height();
  if (height == 0) {
    result.setPixelSize(kDefaultFontPixels);
  } else if (height < 0) {
    // A character height: Qt's pixel size is the em height.
    result.setPixelSize(static_cast<int>(std::min<std::int64_t>(-static_cast<std::int64_t>(height), kMaxFontPixels)));
  } else {
    // A cell height: scale the em so that ascent and descent fill the cell.
    const int cell = std::min(height, kMaxFontPixels);
    result.setPixelSize(cell);
    const QFontMetricsF metrics(result);
    // The font is measured at the cell size first and then scaled. With a cell of 20 and a
    // measured extent of 25, the pixel size becomes 20 * 20 / 25 = 16.
    const double extent = metrics.ascent() + metrics.descent();
    if (extent > 0)
      result.setPixelSize(std::clamp(static_cast<int>(std::lround(cell * cell / extent)), 1, kMaxFontPixels));
  }
  return result;
}

// --- the canvas ---

QPainter* TBitmap32::Canvas() {
  // The canvas is made on first use and kept, so later calls return the same painter. It belongs
  // to the bitmap: the pointer is no longer valid after DeleteCanvas().
  if (Empty()) return nullptr;
  if (!FCanvas) {
    FCanvas = std::make_unique<TCanvasState>(*this);
    // A painter that couldn't start is thrown away again, so the next call makes a fresh attempt
    // instead of returning a dead one.
    if (!FCanvas->painter.isActive()) {
      FCanvas.reset();
      return nullptr;
    }
    if (CanDrawText()) FCanvas->painter.setFont(MakeQFont(FFont));
    // Reached only when a canvas has just been made; DeleteCanvas() makes the same call after
    // dropping one.
    HandleChanged();
  }
  return &FCanvas->painter;
}

void TBitmap32::DeleteCanvas() {
  // Without a canvas there is nothing to report. Otherwise the painter is destroyed first, so
  // HandleChanged() already sees the bitmap without one.
  if (!FCanvas) return;
  FCanvas.reset();
  HandleChanged();
}

void TBitmap32::UpdateFont() {
  // An open painter holds its own QFont, made when the canvas was created. A later change of FFont
  // reaches it through this call.
  if (FCanvas && CanDrawText()) FCanvas->painter.setFont(MakeQFont(FFont));
}

// --- antialiased lines ---

void TBitmap32::LineF(TFloat x1, TFloat y1, TFloat x2, TFloat y2, TColor32 value, bool L) {
  // LineF is limited by the bitmap's bounds and ignores FClipRect; LineFS is the variant that
  // keeps to it.
  const TRect bounds = BoundsRect();
  TSegment segment;
  if (!LineExtent(x1, y1, x2, y2, L, segment)) return;
  double t0 = 0, t1 = 1;
  // Cutting first keeps huge coordinates away from the painter. The margin of 2 pixels puts the
  // cut ends outside the visible area, so the ends made by the cut don't show.
  if (!ClipSegment(segment.x1, segment.y1, segment.x2, segment.y2, bounds, 2, t0, t1)) return;
  const double dx = segment.x2 - segment.x1, dy = segment.y2 - segment.y1;
  const QLineF line(segment.x1 + t0 * dx, segment.y1 + t0 * dy, segment.x1 + t1 * dx, segment.y1 + t1 * dy);
  PaintOn(*this, FCombineMode, bounds, true, [&](QPainter& painter) {
    // The cap is flat because LineExtent has already placed the ends; a square cap would add
    // another half pixel to both.
    painter.setPen(QPen(ToQColor(value), 1.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(line);
  });
}

void TBitmap32::LineFS(TFloat x1, TFloat y1, TFloat x2, TFloat y2, TColor32 value, bool L) {
  // The same steps as LineF, with the clip rectangle both cutting the segment and limiting the
  // painter.
  const TRect clip = FClipRect;
  TSegment segment;
  if (!LineExtent(x1, y1, x2, y2, L, segment)) return;
  double t0 = 0, t1 = 1;
  if (!ClipSegment(segment.x1, segment.y1, segment.x2, segment.y2, clip, 2, t0, t1)) return;
  const double dx = segment.x2 - segment.x1, dy = segment.y2 - segment.y1;
  const QLineF line(segment.x1 + t0 * dx, segment.y1 + t0 * dy, segment.x1 + t1 * dx, segment.y1 + t1 * dy);
  PaintOn(*this, FCombineMode, clip, true, [&](QPainter& painter) {
    painter.setPen(QPen(ToQColor(value), 1.0, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(line);
  });
}

void TBitmap32::LineA(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool L) {
  // Whole coordinates name pixels, and LineExtent adds the half pixel that leads to their centres.
  LineF(static_cast<TFloat>(x1), static_cast<TFloat>(y1), static_cast<TFloat>(x2), static_cast<TFloat>(y2), value, L);
}
void TBitmap32::LineAS(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, TColor32 value, bool L) {
  LineFS(static_cast<TFloat>(x1), static_cast<TFloat>(y1), static_cast<TFloat>(x2), static_cast<TFloat>(y2), value, L);
}
void TBitmap32::LineX(TFixed x1, TFixed y1, TFixed x2, TFixed y2, TColor32 value, bool L) {
  LineF(static_cast<TFloat>(FixedToFloat(x1)), static_cast<TFloat>(FixedToFloat(y1)),
        static_cast<TFloat>(FixedToFloat(x2)), static_cast<TFloat>(FixedToFloat(y2)), value, L);
}
void TBitmap32::LineXS(TFixed x1, TFixed y1, TFixed x2, TFixed y2, TColor32 value, bool L) {
  LineFS(static_cast<TFloat>(FixedToFloat(x1)), static_cast<TFloat>(FixedToFloat(y1)),
         static_cast<TFloat>(FixedToFloat(x2)), static_cast<TFloat>(FixedToFloat(y2)), value, L);
}

namespace {

// A stippled line: one piece per pixel length, each in the pattern's next
// colour; the pieces outside the clip rectangle only advance the pattern.
void StippledLine(TBitmap32& bitmap, double x1, double y1, double x2, double y2, bool L, const TRect& clip) {
  // An empty pattern, like a line that LineExtent refuses, draws nothing and leaves the stipple
  // counter where it was.
  if (bitmap.Stipple().empty()) return;
  TSegment segment;
  if (!LineExtent(x1, y1, x2, y2, L, segment)) return;
  // Rounded up, so a remainder gets a piece of its own: a length of 4.3 makes five pieces, the
  // last one 0.3 long.
  const auto pieces = static_cast<std::int64_t>(std::ceil(segment.length));
  double t0 = 0, t1 = 1;
  // A line wholly outside the clip still uses up its share of the pattern, so a polyline drawn
  // segment by segment keeps its rhythm when it comes back into view.
  if (!ClipSegment(segment.x1, segment.y1, segment.x2, segment.y2, clip, 2, t0, t1)) {
    bitmap.AdvanceStippleCounter(static_cast<TFloat>(pieces));
    return;
  }
  // The visible part is widened to whole pieces. With length 10, t0 = 0.25 and t1 = 0.62, first is
  // 2 and last is 7: two pieces are skipped before drawing, five are drawn and three are skipped
  // after.
  const std::int64_t first =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(t0 * segment.length)), 0, pieces);
  const std::int64_t last =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(t1 * segment.length)), first, pieces);
  bitmap.AdvanceStippleCounter(static_cast<TFloat>(first));
  const double ux = (segment.x2 - segment.x1) / segment.length, uy = (segment.y2 - segment.y1) / segment.length;
  PaintOn(bitmap, bitmap.CombineMode(), clip, true, [&](QPainter& painter) {
    for (std::int64_t i = first; i < last; ++i) {
      // The last piece stops at the segment's end when the length isn't a whole number.
      const double from = static_cast<double>(i), to = std::min(static_cast<double>(i + 1), segment.length);
      // The colour is asked for once per piece, in order along the line. Another call here, or
      // another loop order, would shift the pattern.
      painter.setPen(QPen(ToQColor(bitmap.GetStippleColor()), 1.0, Qt::SolidLine, Qt::FlatCap));
      painter.drawLine(
          QLineF(segment.x1 + ux * from, segment.y1 + uy * from, segment.x1 + ux * to, segment.y1 + uy * to));
    }
  });
  // Accounts for the pieces behind the visible part, so the next line goes on from this line's end
  // and not from the clip's edge.
  bitmap.AdvanceStippleCounter(static_cast<TFloat>(pieces - last));
}

}  // namespace

void TBitmap32::LineFP(TFloat x1, TFloat y1, TFloat x2, TFloat y2, bool L) {
  // LineFP and LineXP are limited by the bitmap's bounds, LineFSP and LineXSP by FClipRect.
  StippledLine(*this, x1, y1, x2, y2, L, BoundsRect());
}
void TBitmap32::LineFSP(TFloat x1, TFloat y1, TFloat x2, TFloat y2, bool L) {
  StippledLine(*this, x1, y1, x2, y2, L, FClipRect);
}
void TBitmap32::LineXP(TFixed x1, TFixed y1, TFixed x2, TFixed y2, bool L) {
  StippledLine(*this, FixedToFloat(x1), FixedToFloat(y1), FixedToFloat(x2), FixedToFloat(y2), L, BoundsRect());
}
void TBitmap32::LineXSP(TFixed x1, TFixed y1, TFixed x2, TFixed y2, bool L) {
  StippledLine(*this, FixedToFloat(x1), FixedToFloat(y1), FixedToFloat(x2), FixedToFloat(y2), L, FClipRect);
}

// --- text ---

namespace {

int TextFlagsToQt(std::uint32_t flags) {
  int result = 0;
  // Centring wins when both flags are set. Left has no test because DT_LEFT is 0, as is DT_TOP
  // below.
  if (flags & DT_CENTER)
    result |= Qt::AlignHCenter;
  else if (flags & DT_RIGHT)
    result |= Qt::AlignRight;
  else
    result |= Qt::AlignLeft;
  // As in GDI's DrawText, vertical alignment counts for single-line text; multi-line text starts
  // at the top.
  if (flags & DT_SINGLELINE) {
    result |= Qt::TextSingleLine;
    if (flags & DT_VCENTER)
      result |= Qt::AlignVCenter;
    else if (flags & DT_BOTTOM)
      result |= Qt::AlignBottom;
    else
      result |= Qt::AlignTop;
  } else {
    result |= Qt::AlignTop;
  }
  if (flags & DT_WORDBREAK) result |= Qt::TextWordWrap;
  if (flags & DT_EXPANDTABS) result |= Qt::TextExpandTabs;
  if (flags & DT_NOCLIP) result |= Qt::TextDontClip;
  // The sense is reversed: GDI treats & as a mnemonic mark unless told not to, while Qt has to be
  // asked for it.
  if (!(flags & DT_NOPREFIX)) result |= Qt::TextShowMnemonic;
  return result;
}

// Cuts single-line text with an ellipsis to the width, as the flags ask.
QString Elide(const QString& text, std::uint32_t flags, const QFontMetrics& metrics, int width) {
  if (!(flags & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))) return text;
  // Text that wraps is returned whole, since a cut to one line's width would lose the lines that
  // follow.
  if ((flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE)) return text;
  // A path loses its middle, so that its start and the file name remain; this wins when several
  // ellipsis flags are set.
  const Qt::TextElideMode mode = (flags & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
  return metrics.elidedText(text, mode, std::max(width, 0));
}

}  // namespace

void TBitmap32::Textout(std::int32_t x, std::int32_t y, const std::u16string& text) {
  Textout(x, y, BoundsRect(), text);
}

void TBitmap32::Textout(std::int32_t x, std::int32_t y, const TRect& clipRect, const std::u16string& text) {
  if (!CanDrawText() || text.empty()) return;
  // With no overlap the result is inverted, which PaintOn takes as nothing to paint.
  const TRect clip = Rect(std::max(clipRect.Left, FClipRect.Left), std::max(clipRect.Top, FClipRect.Top),
                          std::min(clipRect.Right, FClipRect.Right), std::min(clipRect.Bottom, FClipRect.Bottom));
  const QFont font = MakeQFont(FFont);
  // y is the top of the text, but drawText at a point expects the baseline. With y = 10 and an
  // ascent of 12 the baseline is at 22.
  const int ascent = QFontMetrics(font).ascent();
  PaintOn(*this, cmBlend, clip, true, [&](QPainter& painter) {
    painter.setFont(font);
    painter.setPen(ToQColor(WinColorToColor32(FFont.Color)));
    painter.drawText(QPointF(x, static_cast<double>(y) + ascent), ToQString(text));
  });
}

void TBitmap32::Textout(TRect& dstRect, std::uint32_t flags, const std::u16string& text) {
  if (!CanDrawText()) return;
  const QFont font = MakeQFont(FFont);
  const QFontMetrics metrics(font);
  const int qtFlags = TextFlagsToQt(flags);
  // The text is shortened before the branch below, so measuring and drawing work on the same
  // string.
  const QString shown = Elide(ToQString(text), flags, metrics, dstRect.Width());
  if (flags & DT_CALCRECT) {
    const bool wraps = (flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE);
    // Text that wraps is measured in the rectangle's own width, at least 1; other text gets an
    // area so wide that it doesn't limit the result.
    const QRect area(dstRect.Left, dstRect.Top, wraps ? std::max(dstRect.Width(), 1) : 1 << 24, 1 << 24);
    // Only the size is used, so centre, right and bottom alignment are taken out; they would
    // merely move the box about in the huge area.
    const QRect bounds = metrics.boundingRect(
        area, qtFlags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom), shown);
    // Measuring keeps the top left corner, moves the right and bottom edges and paints nothing.
    // Empty text gets height 0.
    dstRect.Right = dstRect.Left + bounds.width();
    dstRect.Bottom = dstRect.Top + (text.empty() ? 0 : bounds.height());
    return;
  }
  if (text.empty()) return;
  PaintOn(*this, cmBlend, FClipRect, true, [&](QPainter& painter) {
    painter.setFont(font);
    painter.setPen(ToQColor(WinColorToColor32(FFont.Color)));
    painter.drawText(QRect(dstRect.Left, dstRect.Top, dstRect.Width(), dstRect.Height()), qtFlags, shown);
  });
}

TSize TBitmap32::TextExtent(const std::u16string& text) const {
  if (!CanDrawText()) return {};
  const QFontMetrics metrics(MakeQFont(FFont));
  // The width is that of one line. The height is the font's, whatever the text, so an empty string
  // has width 0 but a full line height.
  return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

void TBitmap32::RenderText(std::int32_t x, std::int32_t y, const std::u16string& text, std::int32_t aaLevel,
                           TColor32 color) {
  if (!CanDrawText() || text.empty() || AlphaComponent(color) == 0) return;
  // The level is just a switch here: values above 0 give the same smoothing.
  const bool antialias = aaLevel > 0;
  const QFont font = MakeQFont(FFont, antialias);
  const int ascent = QFontMetrics(font).ascent();
  // As outlines: Qt's glyph blitting takes ARGB32 pixels for premultiplied
  // ones, path filling composites them correctly.
  QPainterPath path;
  path.addText(QPointF(x, static_cast<double>(y) + ascent), font, ToQString(text));
  // Unlike Textout, which paints with cmBlend, this follows the bitmap's own combine mode, so with
  // cmMerge the text also builds up alpha.
  PaintOn(*this, FCombineMode, FClipRect, antialias,
          [&](QPainter& painter) { painter.fillPath(path, ToQColor(color)); });
}
