/*
 * Keeps a tree of scene objects, works out where each one lands on the target, and draws or
 * hit-tests them through a camera. Each object caches its world matrix: a change to its own matrix
 * marks it and its descendants stale, and the next GetTransformation rebuilds the cache from the
 * parents down. The camera is itself such an object and additionally keeps the inverse of its
 * world matrix as the view.
 */
#include "pictures/Gr32_Scene.h"

namespace {
const TTreeImplementClass* SceneWalks() { return ClassOf<TTreeImplement>(); }

// The item as a scene object; nil for any other tree item.
ISceneObject* SceneObjectOfItem(ITreeItem* item) {
  TObject* obj = item ? item->GetImplementingObject() : nullptr;
  auto* scene = dynamic_cast<TSceneObject*>(obj);
  return scene ? scene->AsSceneObject() : nullptr;
}
}  // namespace

void TSceneObject::GetTransformation(ICamera* Camera, TFloatMatrix& M) {
  // Asking the parent refreshes its cache first, so a fresh object has fresh scene parents;
  // Invalidate's early return relies on this. With a parent shifted by 10 and a child scaled by 2,
  // the child's x = 3 lands at 3 * 2 + 10 = 16. Under a parent that is no scene object, the own
  // matrix is the world matrix.
  if (Stale) {
    Stale = false;
    IPtr<ITreeItem> parent;
    ISceneObject* parentObject = nullptr;
    if (SceneWalks()->FindParentItem(AsSceneObject(), parent)) parentObject = SceneObjectOfItem(parent.get());
    if (parentObject != nullptr) {
      TFloatMatrix P;
      parentObject->GetTransformation(nullptr, P);
      World = Mult(P, Matrix);
    } else {
      World = Matrix;
    }
  }
  M = World;
  if (Camera != nullptr) {
    TFloatMatrix V;
    Camera->GetViewMatrix(V);
    M = Mult(V, M);
  }
}

void TSceneObject::Invalidate() {
  // A stale object's descendants are stale already.
  if (Stale) return;
  // Matrix is a public field, so code that writes it directly must call Invalidate itself, or
  // World keeps the old placement.
  Stale = true;
  IPtr<ITreeItemList> children = GetChildren();
  if (!children) return;
  for (int i = 0; i < children->GetCount(); ++i)
    if (ISceneObject* child = SceneObjectOfItem(children->GetItem(i).get())) child->Invalidate();
}

bool TSceneObject::ContainsPoint(const TFloatPoint& P) {
  TFloatRect bounds;
  // Only the bounds count here, not the shape that Draw paints inside them.
  GetBounds(bounds);
  return PtInFloatRect(bounds, P);
}

bool TSceneObject::ContainsPointXY(TFloat X, TFloat Y) { return ContainsPoint(TFloatPoint{X, Y}); }

void TSceneObject::Rotate(TFloat Cx, TFloat Cy, TFloat Alpha) {
  RotateMatrix(Matrix, Cx, Cy, Alpha);
  Invalidate();
}

void TSceneObject::Scale(TFloat Sx, TFloat Sy) {
  ScaleMatrix(Matrix, Sx, Sy);
  Invalidate();
}

void TSceneObject::Skew(TFloat Fx, TFloat Fy) {
  SkewMatrix(Matrix, Fx, Fy);
  Invalidate();
}

void TSceneObject::Translate(TFloat Dx, TFloat Dy) {
  TranslateMatrix(Matrix, Dx, Dy);
  Invalidate();
}

void TSceneObject::ResetTransformation() {
  Matrix = IdentityMatrix;
  Invalidate();
}

bool TSceneObject::IsVisible(bool WithParents) {
  if (!Visible || !WithParents) return Visible;
  IPtr<ITreeItem> item(AsSceneObject());
  IPtr<ITreeItem> parent;
  // Ancestors that are no scene objects are stepped over and the walk goes on above them, whereas
  // GetTransformation stops at such a parent.
  while (SceneWalks()->FindParentItem(item.get(), parent)) {
    if (ISceneObject* parentObject = SceneObjectOfItem(parent.get()))
      if (!parentObject->GetVisible()) return false;
    item = parent;
  }
  return true;
}

void TCamera::GetTransformation(ICamera* Camera, TFloatMatrix& M) {
  TSceneObject::GetTransformation(Camera, M);
  InvertMatrixCopy(M, ViewMatrix);
}

void TCamera::GetViewMatrix(TFloatMatrix& M) {
  if (Stale) {
    TFloatMatrix own;
    // Called for its side effect: it clears Stale and refills ViewMatrix; the world matrix in own
    // is not needed.
    GetTransformation(nullptr, own);
  }
  M = ViewMatrix;
}

TSceneGraph::TSceneGraph() {
  Scene = CreateScene();
  Camera = CreateCamera();
}

IPtr<ITree> TSceneGraph::CreateScene() { return IPtr<ITree>(NewObject<TScene>()); }

IPtr<ICamera> TSceneGraph::CreateCamera() { return IPtr<ICamera>(NewObject<TCamera>()); }

bool TSceneGraph::HitTest(ISceneObject* Obj, const TFloatPoint& P) {
  if (Obj == nullptr) return false;
  TFloatMatrix M;
  Obj->GetTransformation(Camera.get(), M);
  TFloatMatrix inverse;
  // M leads from local to target coordinates, so its inverse brings P back: for an object shifted
  // by (10, 0) under an identity view, (12, 5) is tested as (2, 5).
  InvertMatrixCopy(M, inverse);
  return Obj->ContainsPoint(Transform(inverse, P.X, P.Y));
}

bool TSceneGraph::HitTestXY(ISceneObject* Obj, TFloat X, TFloat Y) { return HitTest(Obj, TFloatPoint{X, Y}); }

void TSceneGraph::Render(IBitmap32* Target) {
  const TTreeImplementClass* walks = SceneWalks();
  IPtr<ITreeItem> item = walks->GetFirstItem(Scene.get());
  while (item) {
    // A hidden object takes its whole subtree out of the walk; an item that is no scene object
    // draws nothing, but its children are still visited.
    bool intoChildren = true;
    if (ISceneObject* obj = SceneObjectOfItem(item.get())) {
      if (obj->GetVisible())
        obj->Draw(Target, Camera.get());
      else
        intoChildren = false;
    }
    item = walks->GetNextItem(Scene.get(), item.get(), intoChildren);
  }
}

IPtr<ISceneGraph> NewSceneGraph() { return IPtr<ISceneGraph>(NewObject<TSceneGraph>()); }
