#pragma once
// The scene objects' base, the camera, the scene tree and the scene graph
// that renders and hit-tests them (see Gr32_SceneInt.h).

#include "framework/CustomTree.h"
#include "pictures/Gr32_SceneInt.h"
#include "pictures/Gr32_SceneTypes.h"

class TSceneObject : public TCustomTreeItem, public ISceneObject {
  BV_CLASS(TSceneObject, TCustomTreeItem)
  BV_INTERFACES(TCustomTreeItem, ISceneObject)
public:
  TSceneObject() = default;

  // ITreeItem, once for both of its paths.
  IPtr<IInterface> GetOwner() override { return TCustomTreeItem::GetOwner(); }
  void SetOwner(IInterface* owner) override { TCustomTreeItem::SetOwner(owner); }
  IPtr<ITreeItemList> GetOrCreateChildren() override { return TCustomTreeItem::GetOrCreateChildren(); }
  void FreeChildren() override { TCustomTreeItem::FreeChildren(); }
  IPtr<ITreeItemList> GetChildren() override { return TCustomTreeItem::GetChildren(); }
  TObject* GetImplementingObject() override { return this; }
  bool HasChildren() override { return TCustomTreeItem::HasChildren(); }

  void GetTransformation(ICamera* Camera, TFloatMatrix& M) override;
  void Invalidate() override;
  // Inside the local bounds (left and top edges in, right and bottom out).
  bool ContainsPoint(const TFloatPoint& P) override;
  bool ContainsPointXY(TFloat X, TFloat Y) override;
  void Rotate(TFloat Cx, TFloat Cy, TFloat Alpha) override;
  void Scale(TFloat Sx, TFloat Sy) override;
  void Skew(TFloat Fx, TFloat Fy) override;
  void Translate(TFloat Dx, TFloat Dy) override;
  void ResetTransformation() override;
  void Draw(IBitmap32* Target, ICamera* Camera) override = 0;
  bool IsVisible(bool WithParents) override;
  bool GetVisible() override { return Visible; }
  void SetVisible(bool Value) override { Visible = Value; }

  virtual void GetBounds(TFloatRect& R) = 0;

  // The object's interface, whichever of its item paths a caller needs.
  ISceneObject* AsSceneObject() { return this; }

  TFloatMatrix Matrix = IdentityMatrix;

protected:
  TFloatMatrix World = IdentityMatrix;
  bool Stale = true;
  bool Visible = true;
};

// Draws nothing and has no bounds.
class TSceneObject_Invisible : public TSceneObject {
  BV_CLASS(TSceneObject_Invisible, TSceneObject)
public:
  void Draw(IBitmap32*, ICamera*) override {}
  void GetBounds(TFloatRect& R) override { R = TFloatRect{}; }
};

// Only carries a transformation for its children.
class TSceneObject_Transformation : public TSceneObject_Invisible {
  BV_CLASS(TSceneObject_Transformation, TSceneObject_Invisible)
};

class TCamera : public TSceneObject_Invisible, public ICamera {
  BV_CLASS(TCamera, TSceneObject_Invisible)
  BV_INTERFACES(TSceneObject_Invisible, ICamera)
public:
  // Also refreshes the view matrix from the result.
  void GetTransformation(ICamera* Camera, TFloatMatrix& M) override;
  void GetTransformation(TFloatMatrix& M) override { GetTransformation(nullptr, M); }
  void GetViewMatrix(TFloatMatrix& M) override;
  void Rotate(TFloat Cx, TFloat Cy, TFloat Alpha) override { TSceneObject::Rotate(Cx, Cy, Alpha); }
  void Scale(TFloat Sx, TFloat Sy) override { TSceneObject::Scale(Sx, Sy); }
  void Skew(TFloat Fx, TFloat Fy) override { TSceneObject::Skew(Fx, Fy); }
  void Translate(TFloat Dx, TFloat Dy) override { TSceneObject::Translate(Dx, Dy); }
  void ResetTransformation() override { TSceneObject::ResetTransformation(); }

private:
  TFloatMatrix ViewMatrix = IdentityMatrix;
};

class TScene : public TInterfacedTree {
  BV_CLASS(TScene, TInterfacedTree)
};

class TSceneGraph : public TInterfaceImp, public ISceneGraph {
  BV_CLASS(TSceneGraph, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ISceneGraph)
public:
  TSceneGraph();

  IPtr<ITree> GetScene() override { return Scene; }
  IPtr<ICamera> GetCamera() override { return Camera; }
  void SetCamera(ICamera* Value) override { Camera = Value; }
  bool HitTest(ISceneObject* Obj, const TFloatPoint& P) override;
  bool HitTestXY(ISceneObject* Obj, TFloat X, TFloat Y) override;
  void Render(IBitmap32* Target) override;

protected:
  virtual IPtr<ITree> CreateScene();
  virtual IPtr<ICamera> CreateCamera();

private:
  IPtr<ITree> Scene;
  IPtr<ICamera> Camera;
};

// A new scene graph with its scene and camera.
IPtr<ISceneGraph> NewSceneGraph();
