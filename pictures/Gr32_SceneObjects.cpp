/*
 * Draws polygons by mapping their local fixed-point corners onto the target bitmap, then filling
 * and outlining the result. Points decide what is drawn, while the rectangle of the base class
 * decides the bounds used for hit-testing.
 */
#include "pictures/Gr32_SceneObjects.h"

#include "pictures/Bitmap32.h"
#include "pictures/Polygon32.h"

#include <cmath>

void TSceneObject_PolygonBase::Draw(IBitmap32* Target, ICamera* Camera) {
  if (Points.empty()) return;
  TBitmap32* bitmap = Bitmap32Of(Target);
  if (bitmap == nullptr) return;
  TFloatMatrix M;
  GetTransformation(Camera, M);
  TArrayOfFixedPoint device;
  TransformPoints(Points, device, M);
  // The outline comes second so that the fill does not cover it.
  FillPolygon(device, *bitmap);
  DrawOutline(device, *bitmap);
}

void TSceneObject_PolygonBase::DrawOutline(const TArrayOfFixedPoint& DevicePoints, TBitmap32& Bitmap) {
  if (AlphaComponent(OutlineColor) == 0) return;
  PolylineTS(Bitmap, DevicePoints, OutlineColor, Closed, Antialiased);
}

void TSceneObject_PolygonBase::FillPolygon(const TArrayOfFixedPoint& DevicePoints, TBitmap32& Bitmap) {
  if (AlphaComponent(FillColor) == 0) return;
  PolygonTS(Bitmap, DevicePoints, FillColor, pfAlternate, Antialiased);
}

void TSceneObject_Rectangle::SetRect(const TFloatRect& R) {
  // Updates the bounds; the corners below must follow, or drawing and hit-testing would disagree.
  TSceneObject_PolygonBase::SetRect(R);
  // Converts to 16.16 fixed point: 1.5 becomes 98304.
  auto fixed = [](TFloat v) { return static_cast<TFixed>(std::lround(static_cast<double>(v) * 65536.0)); };
  Points = {{fixed(R.Left), fixed(R.Top)},
            {fixed(R.Right), fixed(R.Top)},
            {fixed(R.Right), fixed(R.Bottom)},
            {fixed(R.Left), fixed(R.Bottom)}};
}
