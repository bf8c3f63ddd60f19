/*
 * Turns contours into Qt shapes and paints them on a 32-bit bitmap. The free functions for fixed
 * and float points are thin fronts for two templates, one that fills and one that strokes; both
 * pass a painting lambda to PaintPolygon, which sets up the painter and notifies the bitmap.
 * TPolygon32 keeps its contours in fixed point and draws through the same free functions. Its
 * normals are separate state that drawing does not use.
 */
#include "pictures/Polygon32.h"

#include "pictures/Bitmap32.h"
#include "pictures/Bitmap32Canvas.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

QPointF ToQPoint(const TFixedPoint& p) { return QPointF(FixedToFloat(p.X), FixedToFloat(p.Y)); }
QPointF ToQPoint(const TFloatPoint& p) { return QPointF(p.X, p.Y); }

bool IsUsable(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

template <class TPaint>
void PaintPolygon(TBitmap32& bitmap, bool antialiased, TPaint&& paint) {
  const TRect clip = bitmap.ClipRect();
  if (bitmap.Empty() || clip.Left >= clip.Right || clip.Top >= clip.Bottom) return;
  // The format decides the blending: ARGB32 makes QPainter take the destination's alpha into
  // account, RGB32 makes it treat the destination as opaque.
  QImage image = WrapBitmap32(bitmap, bitmap.CombineMode() == cmMerge ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  QPainter painter(&image);
  if (!painter.isActive()) return;
  painter.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
  painter.setRenderHint(QPainter::Antialiasing, antialiased);
  paint(painter);
  // Painting is finished before Changed tells the bitmap; the early returns above touch no pixel
  // and so skip the notification.
  painter.end();
  bitmap.Changed();
}

QColor ToQColor(TColor32 c) { return QColor(RedComponent(c), GreenComponent(c), BlueComponent(c), AlphaComponent(c)); }

template <class TContours>
void FillContours(TBitmap32& bitmap, const TContours& contours, TColor32 color, TPolyFillMode mode, bool antialiased) {
  if (AlphaComponent(color) == 0) return;
  QPainterPath path;
  // All contours share one path, so the rule works across them: a square inside a larger one is a
  // hole with pfAlternate (two crossings, even), but with pfWinding only if the two run in
  // opposite directions.
  path.setFillRule(mode == pfWinding ? Qt::WindingFill : Qt::OddEvenFill);
  for (const auto& contour : contours) {
    if (contour.size() < 3) continue;
    QPolygonF polygon;
    for (const auto& p : contour) {
      const QPointF q = ToQPoint(p);
      // One non-finite point drops the whole shape, while a contour of fewer than three points is
      // merely left out.
      if (!IsUsable(q)) return;
      polygon << q;
    }
    path.addPolygon(polygon);
    path.closeSubpath();
  }
  if (path.isEmpty()) return;
  PaintPolygon(bitmap, antialiased, [&](QPainter& painter) { painter.fillPath(path, ToQColor(color)); });
}

template <class TContour>
void StrokeContour(TBitmap32& bitmap, const TContour& contour, TColor32 color, bool closed, bool antialiased) {
  if (AlphaComponent(color) == 0 || contour.size() < 2) return;
  QPolygonF polygon;
  for (const auto& p : contour) {
    // Moves whole coordinates to pixel centres: x = 3 becomes 3.5, so a vertical line one pixel
    // wide covers exactly 3 to 4 instead of straddling two columns.
    const QPointF q = ToQPoint(p) + QPointF(0.5, 0.5);
    if (!IsUsable(q)) return;
    polygon << q;
  }
  PaintPolygon(bitmap, antialiased, [&](QPainter& painter) {
    // The square cap adds half a pixel at each open end, so a line from x = 2 to x = 5 covers
    // pixels 2 to 5 inclusive.
    painter.setPen(QPen(ToQColor(color), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // The painter's default brush is empty, so drawPolygon draws just the outline.
    if (closed)
      painter.drawPolygon(polygon);
    else
      painter.drawPolyline(polygon);
  });
}

}  // namespace

void PolyPolygonTS(TBitmap32& bitmap, const TArrayOfArrayOfFixedPoint& points, TColor32 color, TPolyFillMode mode,
                   bool antialiased) {
  FillContours(bitmap, points, color, mode, antialiased);
}

void PolygonTS(TBitmap32& bitmap, const TArrayOfFixedPoint& points, TColor32 color, TPolyFillMode mode,
               bool antialiased) {
  FillContours(bitmap, TArrayOfArrayOfFixedPoint{points}, color, mode, antialiased);
}

void PolyPolygonFS(TBitmap32& bitmap, const std::vector<TArrayOfFloatPoint>& points, TColor32 color, TPolyFillMode mode,
                   bool antialiased) {
  FillContours(bitmap, points, color, mode, antialiased);
}

void PolygonFS(TBitmap32& bitmap, const TArrayOfFloatPoint& points, TColor32 color, TPolyFillMode mode,
               bool antialiased) {
  FillContours(bitmap, std::vector<TArrayOfFloatPoint>{points}, color, mode, antialiased);
}

void PolylineTS(TBitmap32& bitmap, const TArrayOfFixedPoint& points, TColor32 color, bool closed, bool antialiased) {
  StrokeContour(bitmap, points, color, closed, antialiased);
}

void PolylineFS(TBitmap32& bitmap, const TArrayOfFloatPoint& points, TColor32 color, bool closed, bool antialiased) {
  StrokeContour(bitmap, points, color, closed, antialiased);
}

// --- TPolygon32 ---

TPolygon32::TPolygon32() : FPoints(1) {}

void TPolygon32::Assign(TPersistent* source) {
  if (source && source->InheritsFrom(ClassOf<TPolygon32>())) {
    const auto& other = *static_cast<TPolygon32*>(source);
    Antialiased = other.Antialiased;
    Closed = other.Closed;
    FillMode = other.FillMode;
    FPoints = other.FPoints;
    // Normals are copied as they stand, even if the source's points have changed since they were
    // built.
    FNormals = other.FNormals;
    return;
  }
  TPersistent::Assign(source);
}

void TPolygon32::Add(const TFixedPoint& p) {
  // The non-const Points() lets callers remove every contour, and back() needs at least one.
  if (FPoints.empty()) FPoints.emplace_back();
  FPoints.back().push_back(p);
}

void TPolygon32::NewLine() {
  if (FPoints.empty() || !FPoints.back().empty()) FPoints.emplace_back();
}

void TPolygon32::Clear() {
  // Returns to the constructor's single empty contour; the drawing settings stay.
  FPoints.assign(1, {});
  FNormals.clear();
}

void TPolygon32::Offset(TFixed dx, TFixed dy) {
  for (auto& contour : FPoints)
    for (auto& p : contour) {
      // Wraps like the 32-bit arithmetic of fixed-point values.
      p.X = static_cast<TFixed>(static_cast<std::uint32_t>(p.X) + static_cast<std::uint32_t>(dx));
      p.Y = static_cast<TFixed>(static_cast<std::uint32_t>(p.Y) + static_cast<std::uint32_t>(dy));
    }
}

bool TPolygon32::GetFixedBounds(TFixedRect& bounds) const {
  bool any = false;
  bounds = {};
  for (const auto& contour : FPoints)
    for (const auto& p : contour) {
      // The first point seeds the bounds; starting from the zero rectangle would always include
      // the origin.
      if (!any) {
        bounds = {p.X, p.Y, p.X, p.Y};
        any = true;
      }
      bounds.Left = std::min(bounds.Left, p.X);
      bounds.Right = std::max(bounds.Right, p.X);
      bounds.Top = std::min(bounds.Top, p.Y);
      bounds.Bottom = std::max(bounds.Bottom, p.Y);
    }
  return any;
}

TRect TPolygon32::GetBoundingRect() const {
  TFixedRect bounds;
  if (!GetFixedBounds(bounds)) return {};
  // Left and top round down, right and bottom up: -0.5 to 3.25 becomes -1 to 4. The pen is not
  // counted, so an outline through x = 4 reaches 5.
  auto floorInt = [](TFixed v) { return static_cast<std::int32_t>(std::floor(FixedToFloat(v))); };
  auto ceilInt = [](TFixed v) { return static_cast<std::int32_t>(std::ceil(FixedToFloat(v))); };
  return Rect(floorInt(bounds.Left), floorInt(bounds.Top), ceilInt(bounds.Right), ceilInt(bounds.Bottom));
}

void TPolygon32::BuildNormals() {
  FNormals.clear();
  FNormals.reserve(FPoints.size());
  for (const auto& contour : FPoints) {
    TArrayOfFixedPoint normals(contour.size());
    for (std::size_t i = 0; i < contour.size(); ++i) {
      const TFixedPoint& a = contour[i];
      // The modulo pairs the last point with the first; a lone point pairs with itself and gets
      // the zero normal.
      const TFixedPoint& b = contour[(i + 1) % contour.size()];
      // Converted before subtracting, since the difference of two distant fixed values may not fit
      // in TFixed.
      const double dx = FixedToFloat(b.X) - FixedToFloat(a.X), dy = FixedToFloat(b.Y) - FixedToFloat(a.Y);
      const double length = std::hypot(dx, dy);
      // An edge from (0, 0) to (3, 4) has length 5 and gives (0.8, -0.6).
      if (length > 0) normals[i] = {Fixed(dy / length), Fixed(-dx / length)};
    }
    FNormals.push_back(std::move(normals));
  }
}

void TPolygon32::DrawFill(TBitmap32& bitmap, TColor32 color) const {
  PolyPolygonTS(bitmap, FPoints, color, FillMode, Antialiased);
}

void TPolygon32::DrawEdge(TBitmap32& bitmap, TColor32 color) const {
  // Contours are stroked one by one, so a translucent colour blends twice where they cross.
  for (const auto& contour : FPoints) PolylineTS(bitmap, contour, color, Closed, Antialiased);
}

void TPolygon32::Draw(TBitmap32& bitmap, TColor32 outlineColor, TColor32 fillColor) const {
  // The outline goes on top: a square from 0 to 4 fills pixels 0 to 3, while its outline runs
  // through pixels 0 and 4.
  DrawFill(bitmap, fillColor);
  DrawEdge(bitmap, outlineColor);
}
