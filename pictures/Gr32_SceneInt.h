#pragma once
// A small retained scene of 2-D objects: each object carries its own
// transformation, children are placed by their ancestors' transformations
// first, and a camera maps the whole scene onto the target last.

#include "framework/Bitmap32Int.h"
#include "framework/CustomTreeInt.h"
#include "pictures/FloatMatrix.h"

struct ICamera;

struct ISceneObject : ITreeItem {
  BV_GUID(ISceneObject, "{6C4E1A52-3D0B-4F7E-9A21-5B8E0C7D2F41}")
  // The world matrix (own matrix after the ancestors'); with a camera, the
  // camera's view acts last.
  virtual void GetTransformation(ICamera* Camera, TFloatMatrix& M) = 0;
  // The cached world matrix of this object and its descendants is stale.
  virtual void Invalidate() = 0;
  // In the object's local coordinates.
  virtual bool ContainsPoint(const TFloatPoint& P) = 0;
  virtual bool ContainsPointXY(TFloat X, TFloat Y) = 0;
  // Each applies its step after what the matrix already does.
  virtual void Rotate(TFloat Cx, TFloat Cy, TFloat Alpha) = 0;
  virtual void Scale(TFloat Sx, TFloat Sy) = 0;
  virtual void Skew(TFloat Fx, TFloat Fy) = 0;
  virtual void Translate(TFloat Dx, TFloat Dy) = 0;
  virtual void ResetTransformation() = 0;
  virtual void Draw(IBitmap32* Target, ICamera* Camera) = 0;
  // WithParents: every ancestor that is a scene object must be visible too.
  virtual bool IsVisible(bool WithParents) = 0;
  virtual bool GetVisible() = 0;
  virtual void SetVisible(bool Value) = 0;
};

struct ICamera : IInterface {
  BV_GUID(ICamera, "{9B3F5D20-71C8-4E6A-8D94-2A0F6E1B3C57}")
  // The camera's own world matrix.
  virtual void GetTransformation(TFloatMatrix& M) = 0;
  // The inverse of its world matrix: a camera translated by (-X, -Y) shows
  // the scene shifted by (X, Y).
  virtual void GetViewMatrix(TFloatMatrix& M) = 0;
  virtual void Rotate(TFloat Cx, TFloat Cy, TFloat Alpha) = 0;
  virtual void Scale(TFloat Sx, TFloat Sy) = 0;
  virtual void Skew(TFloat Fx, TFloat Fy) = 0;
  virtual void Translate(TFloat Dx, TFloat Dy) = 0;
  virtual void ResetTransformation() = 0;
};

struct ISceneGraph : IInterface {
  BV_GUID(ISceneGraph, "{E2A7C84B-0F19-4B3D-B6E5-71D93A8F0C26}")
  // Objects are added to its top-level item list or to another object's children.
  virtual IPtr<ITree> GetScene() = 0;
  virtual IPtr<ICamera> GetCamera() = 0;
  virtual void SetCamera(ICamera* Camera) = 0;
  // Whether P (on the target) falls inside Obj, through the inverse of its
  // transformation under the camera. Visibility is not looked at.
  virtual bool HitTest(ISceneObject* Obj, const TFloatPoint& P) = 0;
  virtual bool HitTestXY(ISceneObject* Obj, TFloat X, TFloat Y) = 0;
  // Draws the visible objects, parents before children, in list order.
  virtual void Render(IBitmap32* Target) = 0;
};
