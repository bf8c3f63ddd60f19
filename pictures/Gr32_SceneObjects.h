#pragma once
// Scene objects with a rectangle as their local bounds, and polygons filled
// (even-odd) and outlined on the target bitmap.

#include "pictures/Gr32_Scene.h"

class TBitmap32;

class TSceneObject_Rect : public TSceneObject {
  BV_CLASS(TSceneObject_Rect, TSceneObject)
public:
  void GetBounds(TFloatRect& R) override { R = Rect; }
  virtual void SetRect(const TFloatRect& R) { Rect = R; }
  const TFloatRect& GetRect() const { return Rect; }

protected:
  TFloatRect Rect{};
};

class TSceneObject_PolygonBase : public TSceneObject_Rect {
  BV_CLASS(TSceneObject_PolygonBase, TSceneObject_Rect)
public:
  // The points mapped by the transformation under the camera, filled, then outlined.
  void Draw(IBitmap32* Target, ICamera* Camera) override;

  TArrayOfFixedPoint Points;  // local coordinates
  TColor32 OutlineColor = 0xFFFFFFFF;
  TColor32 FillColor = 0;
  bool Antialiased = false;
  bool Closed = true;

protected:
  // Both do nothing for a colour of alpha 0.
  virtual void DrawOutline(const TArrayOfFixedPoint& DevicePoints, TBitmap32& Bitmap);
  virtual void FillPolygon(const TArrayOfFixedPoint& DevicePoints, TBitmap32& Bitmap);
};

// The polygon is its rectangle's four corners, clockwise from the top left.
class TSceneObject_Rectangle : public TSceneObject_PolygonBase {
  BV_CLASS(TSceneObject_Rectangle, TSceneObject_PolygonBase)
public:
  void SetRect(const TFloatRect& R) override;
};
