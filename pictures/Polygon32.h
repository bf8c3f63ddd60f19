#pragma once
// Polygons on bitmaps: filled (antialiased or not) and outlined, painted by
// QPainter into the bitmap's own pixels, blended with the bitmap's combine
// mode and clipped to its clip rectangle.
//
// Fill coordinates are pixel edges (the square of pixel (x, y) is
// [x, x + 1) × [y, y + 1)); outlines are lines one pixel wide between pixel
// centres, which lie on whole coordinates.

#include "framework/Bitmap32Types.h"
#include "framework/vcl/Persistent.h"

class TBitmap32;

enum TPolyFillMode : std::uint8_t { pfAlternate = 0, pfWinding = 1 };

// Each inner array is one closed contour; together they make one shape.
void PolyPolygonTS(TBitmap32& bitmap, const TArrayOfArrayOfFixedPoint& points, TColor32 color,
                   TPolyFillMode mode = pfAlternate, bool antialiased = false);
void PolygonTS(TBitmap32& bitmap, const TArrayOfFixedPoint& points, TColor32 color, TPolyFillMode mode = pfAlternate,
               bool antialiased = false);
void PolyPolygonFS(TBitmap32& bitmap, const std::vector<TArrayOfFloatPoint>& points, TColor32 color,
                   TPolyFillMode mode = pfAlternate, bool antialiased = false);
void PolygonFS(TBitmap32& bitmap, const TArrayOfFloatPoint& points, TColor32 color, TPolyFillMode mode = pfAlternate,
               bool antialiased = false);
// Through the points, back to the first when closed.
void PolylineTS(TBitmap32& bitmap, const TArrayOfFixedPoint& points, TColor32 color, bool closed = false,
                bool antialiased = false);
void PolylineFS(TBitmap32& bitmap, const TArrayOfFloatPoint& points, TColor32 color, bool closed = false,
                bool antialiased = false);

// A polygon of one or more contours in fixed-point coordinates.
class TPolygon32 : public TPersistent {
  BV_CLASS(TPolygon32, TPersistent)
 public:
  // One empty contour.
  TPolygon32();

  void Assign(TPersistent* source) override;

  bool Antialiased = false;
  bool Closed = true;
  TPolyFillMode FillMode = pfAlternate;

  // Appends a point to the last contour.
  void Add(const TFixedPoint& p);
  // Starts a new contour (unless the last one is still empty).
  void NewLine();
  void Clear();
  void Offset(TFixed dx, TFixed dy);
  // The fixed-point rectangle around every point; false (and an empty
  // rectangle) for no points.
  bool GetFixedBounds(TFixedRect& bounds) const;
  // The integer rectangle around every point (edges rounded outwards); empty
  // for no points.
  TRect GetBoundingRect() const;

  const TArrayOfArrayOfFixedPoint& Points() const { return FPoints; }
  TArrayOfArrayOfFixedPoint& Points() { return FPoints; }

  // One unit normal per edge, in fixed point: for the edge from point i to
  // point i + 1 (the last edge back to the first point), (dy, −dx) / length;
  // on the screen (y downwards) it points outwards for a clockwise contour.
  // A zero-length edge gets (0, 0). Rebuilt on request, not kept up to date.
  void BuildNormals();
  const TArrayOfArrayOfFixedPoint& Normals() const { return FNormals; }

  void DrawFill(TBitmap32& bitmap, TColor32 color) const;
  // The outline; closed when Closed.
  void DrawEdge(TBitmap32& bitmap, TColor32 color) const;
  // Fill, then outline; a colour with alpha 0 is not drawn.
  void Draw(TBitmap32& bitmap, TColor32 outlineColor, TColor32 fillColor) const;

 private:
  TArrayOfArrayOfFixedPoint FPoints;
  TArrayOfArrayOfFixedPoint FNormals;
};
