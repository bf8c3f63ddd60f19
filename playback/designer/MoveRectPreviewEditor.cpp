/*
 * Shows the keys of a rectangle path as frames over the show and turns mouse drags and typed
 * values into changes of those keys. CreateEditorItem gets size and angle from ShapeOf and builds
 * a frame with its grips, which PlaceEditorItem can lay out again. A press stores the inverse of
 * the grip's transformation, ComputeDrag expresses the drag in fractions of the show area, and
 * ApplyDrag adds these to the key as it stood in PathCopy. Typed values go through
 * ChangeSelectedKeys. Key positions are frame centres in reference units, while the scene works in
 * pixels.
 */
#include "playback/designer/MoveRectPreviewEditor.h"

#include "framework/RectTools.h"
#include "pictures/Bitmap32.h"
#include "pictures/Gr32_Scene.h"
#include "pictures/Gr32_SceneTypes.h"
#include "slideshow/Raster.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/TimeToValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// The negated comparisons also catch NaN, which becomes INT32_MIN, and they keep lround away from
// values an int32 can't hold. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int32_t RoundFrameUnits(double value) {
  if (!(value > -2147483648.0)) return INT32_MIN;
  if (!(value < 2147483647.0)) return INT32_MAX;
  return static_cast<std::int32_t>(std::lround(value));
}

// Adding in 64 bits keeps the sum itself from overflowing before it is clamped: 2147483647 + 1
// stays 2147483647.
std::int32_t SaturatedFrameSum(std::int64_t a, std::int64_t b) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// Zero or negative values are not sizes of the key's own; a key with such a value in either field
// gets no size grips and can't be resized by a drag.
bool RectKeyHasOwnSize(const TTimeRectValue* key) { return key->Width > 0 && key->Height > 0; }

// Handle positions 0..8, row by row: the offset from the centre in halves.
int FrameHandleColumn(std::uint8_t handle) { return handle % 3 - 1; }
// Handle 5 gives column 1 and row 0, the middle of the right edge; handle 4 gives 0 and 0, the
// centre.
int FrameHandleRow(std::uint8_t handle) { return handle / 3 - 1; }

// Swaps the outer columns or rows and leaves the middle ones: mirrored left to right, handle 3
// becomes 5, while 1, 4 and 7 stay as they are.
std::uint8_t MirrorFrameHandle(std::uint8_t handle, bool leftRight, bool topBottom) {
  int column = handle % 3;
  int row = handle / 3;
  if (leftRight) column = 2 - column;
  if (topBottom) row = 2 - row;
  return static_cast<std::uint8_t>(row * 3 + column);
}

// The handle that stays in place while a size grip is dragged.
std::uint8_t OppositeFrameHandle(std::uint8_t kind) {
  // The results are handle positions 0 to 8, not grip kinds: dragging the left edge holds handle
  // 5, the middle of the right edge. Other kinds get the centre, 4.
  switch (kind) {
    case gkLeft: return 5;
    case gkRight: return 3;
    case gkTop: return 7;
    case gkBottom: return 1;
    case gkTopLeft: return 8;
    case gkBottomRight: return 0;
    case gkTopRight: return 6;
    case gkBottomLeft: return 2;
    default: return 4;
  }
}

}  // namespace

double TMoveRectPreviewEditor::PixelsPerUnitX() const {
  // The cast makes this a floating-point division; 800 pixels for 10000 units give 0.08. Without a
  // display size the factor is 1, so code that divides by it, such as TurnFrameOffset, never meets
  // zero.
  return DisplayWidth > 0 ? static_cast<double>(DisplayWidth) / ReferenceWidth() : 1.0;
}

double TMoveRectPreviewEditor::PixelsPerUnitY() const {
  return DisplayHeight > 0 ? static_cast<double>(DisplayHeight) / ReferenceHeight() : 1.0;
}

namespace {

// An offset in path units turned with a frame of the given angle, the way
// the frame is drawn: by minus the angle, in show pixels.
void TurnFrameOffset(double& x, double& y, float angle, double ppx, double ppy) {
  // An upright frame keeps its offsets exactly, without the trip through TFloat and back.
  if (angle == 0) return;
  TFloatMatrix M = IdentityMatrix;
  RotateMatrix(M, 0, 0, -angle);
  // The turn is done in pixels because the two axes may have different scales; turned in path
  // units, the offset would no longer match the rectangle on screen.
  const TFloatPoint q = Transform(M, static_cast<TFloat>(x * ppx), static_cast<TFloat>(y * ppy));
  x = q.X / ppx;
  y = q.Y / ppy;
}

}  // namespace

// Besides the inherited handling, records how the pressed grip is turned and placed, so that
// ComputeDrag can measure the mouse along the frame's own axes for the whole drag.
bool TMoveRectPreviewEditor::MouseDown(TPreviewEditorInfo& Info) {
  // A second button during a drag keeps the drag's press.
  if (Dragging) return TMoveablePreviewEditor::MouseDown(Info);
  // The base call comes first, as ActiveGrip is read after it. With no grip, or a grip without a
  // scene object, the inverse stays the identity and the drag is measured along the screen axes.
  const bool taken = TMoveablePreviewEditor::MouseDown(Info);
  PressInverse = IdentityMatrix;
  if (ActiveGrip && ActiveGrip->GetData()->SceneObject) {
    TFloatMatrix M;
    ActiveGrip->GetData()->SceneObject->GetTransformation(SceneGraph->GetCamera().get(), M);
    InvertMatrixCopy(M, PressInverse);
  }
  return taken;
}

// The first key stands for the object, so the rectangle stays the same whichever key is current.
// Without keys the base class decides.
void TMoveRectPreviewEditor::GetObjectRect(TPreviewEditorInfo& Info, TRect& R) {
  if (Path == nullptr || Path->GetCount() == 0) {
    TMoveablePreviewEditor::GetObjectRect(Info, R);
    return;
  }
  const TPoint size = ShowSize(Info, DisplayWidth, DisplayHeight);
  GetTimeRectPixelRect(static_cast<const TTimeRectValue*>(Path->GetKey(0)), size.X, size.Y, R, false, Path);
}

void TMoveRectPreviewEditor::Paint(TPreviewEditorInfo& Info) {
  TMoveablePreviewEditor::Paint(Info);
  if (Path == nullptr || Path->GetCount() == 0) return;
  const TPoint size = ShowSize(Info, DisplayWidth, DisplayHeight);
  const std::vector<std::string> lock{"MoveRectEditorLock"};
  const auto paintLock = [&](std::int32_t i) {
    if (!ShowMark(i) || !ShowFrame(i)) return;
    const auto* key = static_cast<const TTimeRectValue*>(Path->GetKey(i));
    // A negative width is a code for a size taken from another key, and the lock marks such
    // frames.
    if (key->Width >= 0) return;
    TRect r;
    GetTimeRectPixelRect(key, size.X, size.Y, r, true, Path);
    if (Info.ShowTarget) DrawMarkIcons(Info.ShowTarget.get(), r, lock);
    if (Info.PaintBoxTarget) {
      // The paint box has its own origin, so the rectangle is moved by the corner of the show
      // area: with ShowRect at 30, 20, a left edge of 100 becomes 130.
      const TRect shifted{r.Left + Info.ShowRect.Left, r.Top + Info.ShowRect.Top, r.Right + Info.ShowRect.Left,
                          r.Bottom + Info.ShowRect.Top};
      DrawMarkIcons(Info.PaintBoxTarget.get(), shifted, lock);
    }
  };
  if (ShowAllFrames) {
    for (std::int32_t i = 0; i < Path->GetCount(); ++i) paintLock(i);
  } else {
    // Key 0 shows its frame even when unselected; the test keeps its lock from being drawn twice
    // when it is selected too.
    if (!IsSelected(0)) paintLock(0);
    for (std::int32_t i : Selection)
      if (i < Path->GetCount()) paintLock(i);
  }
}

// Works out the whole drag since the press, not the step since the last mouse move, and returns
// true when the offset, angle or size change differs from OldState. The key is read from PathCopy,
// so changes already written to Path don't feed back into the result.
bool TMoveRectPreviewEditor::ComputeDrag(TPreviewEditorInfo& Info, std::int32_t KeyIndex,
                                         const TPreviewDragState& OldState, TPreviewDragState& NewState, bool Snap,
                                         std::uint8_t Kind) {
  if (!PathCopy || KeyIndex < 0 || KeyIndex >= PathCopy->GetCount()) return false;
  const auto* k0 = static_cast<const TTimeRectValue*>(PathCopy->GetKey(KeyIndex));
  const TPoint size = ShowSize(Info, DisplayWidth, DisplayHeight);
  const double width = size.X;
  const double height = size.Y;
  const double refWidth = ReferenceWidth();
  const double refHeight = ReferenceHeight();
  // A drag of 40 pixels on a show 800 wide gives 0.05.
  const double gx = DragDelta.X / width;
  const double gy = DragDelta.Y / height;

  // The mouse in the pressed grip's own axes, in fractions of the show area.
  const auto local = [&](double x, double y) {
    const TFloatPoint q = Transform(PressInverse, static_cast<TFloat>(x), static_cast<TFloat>(y));
    return std::array<double, 2>{q.X / width, q.Y / height};
  };
  double mouseX = Info.X;
  double mouseY = Info.Y;
  if (Snap) {
    // The raster works in reference units, so the mouse goes there and back: with 10000 units over
    // 800 pixels, x = 400 is offered as 5000, and a snap to 5100 returns as 408. If nothing snaps,
    // the mouse position stays as it is.
    const TPoint units{RoundFrameUnits(Info.X * refWidth / width), RoundFrameUnits(Info.Y * refHeight / height)};
    TPoint snapped;
    if (PositionRaster->SnapPoint(units, static_cast<std::int32_t>(refWidth), static_cast<std::int32_t>(refHeight),
                                  snapped)) {
      mouseX = snapped.X * width / refWidth;
      mouseY = snapped.Y * height / refHeight;
    }
  }
  // Both points pass through the same inverse, so its shift cancels in the difference and what
  // remains is the movement along the frame's own axes.
  const std::array<double, 2> at = local(mouseX, mouseY);
  const std::array<double, 2> from = local(DownPos.X, DownPos.Y);
  const double lx = at[0] - from[0];
  const double ly = at[1] - from[1];

  // Starting from an empty state means that a mouse back at the press point gives zero changes,
  // and ApplyDrag then restores the key's first values.
  NewState = TPreviewDragState{};
  if (DragDelta.X != 0 || DragDelta.Y != 0) {
    if (Kind == gkMove) {
      NewState.dx = static_cast<float>(gx);
      NewState.dy = static_cast<float>(gy);
      if (Snap) {
        // The moved frame's centre and corners snap together.
        const double cx = k0->X + gx * refWidth;
        const double cy = k0->Y + gy * refHeight;
        // A key that follows another key's size has no extent of its own here, so its corners fall
        // on the centre and it snaps by the centre alone.
        const double hw = RectKeyHasOwnSize(k0) ? k0->Width / 2.0 : 0;
        const double hh = RectKeyHasOwnSize(k0) ? k0->Height / 2.0 : 0;
        std::array<TPoint, 5> points;
        points[0] = TPoint{RoundFrameUnits(cx), RoundFrameUnits(cy)};
        const int corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int c = 0; c < 4; ++c) {
          double ox = corners[c][0] * hw;
          double oy = corners[c][1] * hh;
          // The corners are turned as the frame is drawn, so that the visible corners snap, not
          // those of the upright rectangle.
          TurnFrameOffset(ox, oy, k0->Angle, PixelsPerUnitX(), PixelsPerUnitY());
          points[static_cast<std::size_t>(c) + 1] = TPoint{RoundFrameUnits(cx + ox), RoundFrameUnits(cy + oy)};
        }
        TPoint offset;
        if (PositionRaster->SnapPoints(points, static_cast<std::int32_t>(refWidth),
                                       static_cast<std::int32_t>(refHeight), offset)) {
          NewState.dx += static_cast<float>(offset.X / refWidth);
          NewState.dy += static_cast<float>(offset.Y / refHeight);
        }
      }
    } else if (Kind >= gkLeft && Kind <= gkBottomLeft && RectKeyHasOwnSize(k0)) {
      double dw = 0;
      double dh = 0;
      // Dragging a left or top grip outwards gives a negative movement, hence the sign: lx = -0.1
      // makes the frame wider by 0.1. A corner grip sets both dw and dh, an edge grip one of them.
      if (Kind == gkLeft || Kind == gkTopLeft || Kind == gkBottomLeft) dw = -lx;
      if (Kind == gkRight || Kind == gkBottomRight || Kind == gkTopRight) dw = lx;
      if (Kind == gkTop || Kind == gkTopLeft || Kind == gkTopRight) dh = -ly;
      if (Kind == gkBottom || Kind == gkBottomRight || Kind == gkBottomLeft) dh = ly;
      // With Alt the centre stays in place and both sides move, so the size changes by twice the
      // mouse movement.
      if (Info.Shift & pesAlt) {
        dw *= 2;
        dh *= 2;
        NewState.anchor = 4;
      } else {
        NewState.anchor = OppositeFrameHandle(Kind);
      }
      if (Info.Shift & pesShift) NewState.keepAspect = 1;
      NewState.dw = static_cast<float>(dw);
      NewState.dh = static_cast<float>(dh);
    }
  }
  return NewState.dx != OldState.dx || NewState.dy != OldState.dy || NewState.angle != OldState.angle ||
         NewState.dw != OldState.dw || NewState.dh != OldState.dh;
}

// Writes the drag into the live key from the values in PathCopy, so rounding doesn't add up over
// the steps of a drag. With 10000 units and dx = 0.05, a key pressed at X 5000 lands on 5500.
// Flags gets a bit for each kind of change made here.
void TMoveRectPreviewEditor::ApplyDrag(std::int32_t KeyIndex, const TPreviewDragState& NewState, std::uint16_t& Flags,
                                       TPreviewEditorInfo&, const TPreviewDragState& OldState) {
  if (!PathCopy || Path == nullptr || KeyIndex < 0 || KeyIndex >= PathCopy->GetCount() ||
      KeyIndex >= Path->GetCount())
    return;
  const auto* k0 = static_cast<const TTimeRectValue*>(PathCopy->GetKey(KeyIndex));
  auto* key = static_cast<TTimeRectValue*>(Path->GetKey(KeyIndex));
  const double refWidth = ReferenceWidth();
  const double refHeight = ReferenceHeight();
  if (NewState.dx != OldState.dx || NewState.dy != OldState.dy) {
    key->X = SaturatedFrameSum(RoundFrameUnits(refWidth * NewState.dx), k0->X);
    key->Y = SaturatedFrameSum(RoundFrameUnits(refHeight * NewState.dy), k0->Y);
    Flags |= pencPositionChanged;
  }
  // A key whose size follows another key moves but keeps following.
  if ((NewState.dw != OldState.dw || NewState.dh != OldState.dh) && RectKeyHasOwnSize(k0)) {
    // The sums keep their sign because a grip may be dragged past the opposite side: a width of
    // 1000 changed by -1500 gives -500, which becomes a frame 500 wide, mirrored about the anchor.
    // A sum of 0 becomes 1, so the key keeps a size of its own.
    const std::int64_t w = std::int64_t(RoundFrameUnits(refWidth * NewState.dw)) + k0->Width;
    const std::int64_t h = std::int64_t(RoundFrameUnits(refHeight * NewState.dh)) + k0->Height;
    std::int32_t newWidth = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::llabs(w), 1, INT32_MAX));
    std::int32_t newHeight = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::llabs(h), 1, INT32_MAX));
    // FitRectAround gets the pressed frame and the dragged size, and its result replaces both
    // sides. The sign of w and h is still needed afterwards for the mirroring.
    if (NewState.keepAspect) {
      TRect covered;
      FitRectAround(TRect{0, 0, k0->Width, k0->Height}, TRect{0, 0, newWidth, newHeight}, false, covered);
      newWidth = std::max(1, covered.Right - covered.Left);
      newHeight = std::max(1, covered.Bottom - covered.Top);
    }
    const double ppx = PixelsPerUnitX();
    const double ppy = PixelsPerUnitY();
    // The anchor on the frame at the press, then the new frame placed so
    // that its handle of the (mirrored) anchor label lies on it.
    double ax = FrameHandleColumn(NewState.anchor) * k0->Width / 2.0;
    double ay = FrameHandleRow(NewState.anchor) * k0->Height / 2.0;
    TurnFrameOffset(ax, ay, k0->Angle, ppx, ppy);
    // Once the frame has flipped, the fixed point lies on its other side: handle 3 on the left
    // edge becomes handle 5 on the right.
    const std::uint8_t label = MirrorFrameHandle(NewState.anchor, w < 0, h < 0);
    double ox = FrameHandleColumn(label) * newWidth / 2.0;
    double oy = FrameHandleRow(label) * newHeight / 2.0;
    TurnFrameOffset(ox, oy, k0->Angle, ppx, ppy);
    // Upright frame at X 5000, 1000 wide, right grip dragged to a width of 1500: ax is -500 and ox
    // is -750, so X becomes 5250 and the left edge stays at 4500. For a width of -500, ox is 250,
    // X becomes 4250 and the right edge lies at 4500.
    key->X = RoundFrameUnits(k0->X + ax - ox);
    key->Y = RoundFrameUnits(k0->Y + ay - oy);
    key->Width = newWidth;
    key->Height = newHeight;
    Flags |= pencFrameChanged;
  }
}

// The result depends on Kind, not on the item index, and Kind is gkNone when there is no path or
// no key.
bool TMoveRectPreviewEditor::HitGrip(TPreviewEditorInfo& Info, bool SelectOnHit, std::uint8_t& Kind) {
  Kind = gkNone;
  if (Path == nullptr || Path->GetCount() == 0) return false;
  const std::int32_t k = GetItemAndKindAt(Info, Info.X, Kind, Info.Y);
  // Pressing a size grip of an unselected frame selects that frame first; the last argument is
  // false while Shift or Ctrl is held. Other kinds of grip select nothing here.
  if (SelectOnHit && k >= 0 && Kind >= gkLeft && Kind <= gkBottomLeft && !IsSelected(k))
    SelectRange(k, k, !(Info.Shift & (pesShift | pesCtrl)));
  return Kind != gkNone;
}

// The cast relies on the base class handing out a TTimeRectValue. X and Y are the centre, so with
// a reference width of 10000 the new frame reaches from 2500 to 7500.
TOwnedObject<TTimeValue> TMoveRectPreviewEditor::CreateKey() {
  TOwnedObject<TTimeValue> key = TMoveablePreviewEditor::CreateKey();
  auto* rect = static_cast<TTimeRectValue*>(key.get());
  rect->X = ReferenceWidth() / 2;
  rect->Y = ReferenceHeight() / 2;
  rect->Width = ReferenceWidth() / 2;
  rect->Height = ReferenceHeight() / 2;
  return key;
}

TOwnedObject<TTimeValue> TMoveRectPreviewEditor::CreateNextKey() {
  TOwnedObject<TTimeValue> key = TMoveablePreviewEditor::CreateNextKey();
  auto* rect = static_cast<TTimeRectValue*>(key.get());
  if (Path == nullptr || Path->GetCount() == 0) {
    rect->Width = ReferenceWidth() / 2;
    rect->Height = ReferenceHeight() / 2;
  } else {
    // Width and height are copied as stored, so if the last key follows another key's size, the
    // new one gets the same code and follows too.
    const auto* last = static_cast<const TTimeRectValue*>(Path->GetKey(Path->GetCount() - 1));
    rect->Width = last->Width;
    rect->Height = last->Height;
  }
  return key;
}

namespace {

// A size grip's square: centred on its handle of a w × h frame.
TFloatRect FrameSizeGripSquare(std::uint8_t kind, TFloat w, TFloat h, std::int32_t gripSize) {
  TFloat x = 0;
  TFloat y = 0;
  if (kind == gkLeft || kind == gkTopLeft || kind == gkBottomLeft) x = -w / 2;
  if (kind == gkRight || kind == gkTopRight || kind == gkBottomRight) x = w / 2;
  if (kind == gkTop || kind == gkTopLeft || kind == gkTopRight) y = -h / 2;
  if (kind == gkBottom || kind == gkBottomLeft || kind == gkBottomRight) y = h / 2;
  // With a grip size of 6 the half side is 3.5. For the top left grip of a 100 by 60 frame the
  // centre is -50, -30, and the square runs from -53.5 to -46.5 across.
  const TFloat half = static_cast<TFloat>(gripSize) / 2 + 0.5f;
  return TFloatRect{x - half, y - half, x + half, y + half};
}

void PlaceMarkFrame(TSceneObject_BoundsRect& frame, TFloat w, TFloat h, float angle) {
  // The rectangle lies around the origin, so turning about 0, 0 turns it about its centre. The old
  // transformation is reset first, or the angles would add up each time an item is placed again.
  frame.SetRect(TFloatRect{-w / 2, -h / 2, w / 2, h / 2});
  frame.ResetTransformation();
  frame.Rotate(0, 0, -angle);
}

}  // namespace

TMoveablePreviewEditor::TItemShape TMoveRectPreviewEditor::ShapeOf(std::int32_t Index) {
  TItemShape shape = TMoveablePreviewEditor::ShapeOf(Index);
  if (Path == nullptr || Index < 0 || Index >= Path->GetCount()) return shape;
  // Key 0, the current key and the selected keys show frames, and the others do when ShowAllFrames
  // is set; ShowMark and ShowFrame can still hide any of them.
  shape.Frame = ShowMark(Index) && ShowFrame(Index) &&
                (Index == 0 || Index == Current || ShowAllFrames || IsSelected(Index));
  if (!shape.Frame) return shape;
  const auto* key = static_cast<const TTimeRectValue*>(Path->GetKey(Index));
  // GetKeySize works out the size for keys that follow another one, so those frames are drawn in
  // full but get no size grips.
  Path->GetKeySize(key, shape.Width, shape.Height);
  shape.Angle = key->Angle;
  shape.SizeGrips = RectKeyHasOwnSize(key);
  return shape;
}

// Moves the scene objects that exist and creates none, so a shape that gains a frame or size grips
// needs its item built anew by CreateEditorItem.
void TMoveRectPreviewEditor::PlaceEditorItem(std::int32_t Index, const TItemShape& Shape) {
  TMoveablePreviewEditor::PlaceEditorItem(Index, Shape);
  if (!Shape.Frame) return;
  const auto w = static_cast<TFloat>(Shape.Width * PixelsPerUnitX());
  const auto h = static_cast<TFloat>(Shape.Height * PixelsPerUnitY());
  // Grips are told apart by the class of their scene object; those that are neither a frame nor a
  // size square are left as the base class placed them.
  for (const IPtr<IGrip>& grip : Items[static_cast<std::size_t>(Index)]->GetData()->Grips) {
    TGrip* data = grip->GetData();
    if (!data->SceneObject) continue;
    TObject* object = data->SceneObject->GetImplementingObject();
    if (auto* frame = dynamic_cast<TSceneObject_BoundsRect*>(object))
      PlaceMarkFrame(*frame, w, h, Shape.Angle);
    else if (auto* square = dynamic_cast<TSceneObject_SizeGrip*>(object))
      square->SetSquare(FrameSizeGripSquare(data->Kind, w, h, GripSize));
  }
}

void TMoveRectPreviewEditor::CreateEditorItem(TTimeValue* Key, IPtr<IEditorItem>& Item) {
  TMoveablePreviewEditor::CreateEditorItem(Key, Item);
  const TItemShape shape = ShapeOf(IndexOfSceneKey(Key));
  TEditorItem* data = Item->GetData();
  // Without a visible frame the item keeps just what the base class gave it.
  if (!shape.Frame || !data->Node) return;
  const auto w = static_cast<TFloat>(shape.Width * PixelsPerUnitX());
  const auto h = static_cast<TFloat>(shape.Height * PixelsPerUnitY());
  auto* frame = NewObject<TSceneObject_BoundsRect>();
  PlaceMarkFrame(*frame, w, h, shape.Angle);
  frame->Antialiased = true;
  IPtr<ISceneObject> frameIntf(frame->AsSceneObject());
  data->Node->GetOrCreateChildren()->Add(frameIntf.get());
  auto* frameGrip = NewObject<TGrip>();
  frameGrip->SceneObject = frameIntf;
  frameGrip->Kind = gkMove;
  frameGrip->Priority = 0;
  data->Grips.push_back(IPtr<IGrip>(frameGrip));
  if (!shape.SizeGrips) return;
  // The squares are children of the frame, not of the node, so they turn with it and can be placed
  // in the frame's upright axes.
  IPtr<ITreeItemList> children = frameIntf->GetOrCreateChildren();
  for (const std::uint8_t kind : {gkTopLeft, gkTopRight, gkBottomRight, gkBottomLeft, gkLeft, gkTop, gkRight, gkBottom}) {
    auto* square = NewObject<TSceneObject_SizeGrip>();
    square->SetSquare(FrameSizeGripSquare(kind, w, h, GripSize));
    IPtr<ISceneObject> squareIntf(square->AsSceneObject());
    children->Add(squareIntf.get());
    auto* grip = NewObject<TGrip>();
    grip->SceneObject = squareIntf;
    grip->Kind = kind;
    // The squares lie over the frame's outline; their priority of 10 sets them apart from the
    // frame's 0 where both are under the mouse.
    grip->Priority = 10;
    data->Grips.push_back(IPtr<IGrip>(grip));
  }
}

void TMoveRectPreviewEditor::LastMarkKept() {
  if (Path == nullptr || Path->GetCount() != 1 || Object == nullptr) return;
  const IPtr<IMovementPath> movement = Query<IMovementPath>(Object);
  // The object's movement path is reset only if it is the path being edited, so an editor working
  // on another path leaves it alone.
  if (movement && movement->GetMovementPath() == Path) movement->ResetMovementPath();
}

// --- direct input ---

template <class F>
void TMoveRectPreviewEditor::ChangeSelectedKeys(std::uint16_t Code, F&& Change) {
  // Shared by the typed-value setters: applies Change to each selected key and then notifies once
  // with Code, however many keys there are. Without a path or a current key nothing is changed or
  // reported.
  if (Path == nullptr || GetCurrentKey() == nullptr) return;
  EnsureSceneMatchesPath();
  // EndUpdate has to match BeginUpdate even when Change or the notification throws, hence the
  // catch that ends the update and passes the exception on.
  BeginUpdate();
  try {
    for (std::int32_t i : Selection)
      if (i >= 0 && i < Path->GetCount()) Change(i, static_cast<TTimeRectValue*>(Path->GetKey(i)));
    NotifyCode(Code);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// A relative value shifts each selected key from its own position, so their distances stay unless
// a sum is clamped; an absolute value puts them all at the same X.
void TMoveRectPreviewEditor::SetX(std::int32_t Value, bool Relative) {
  ChangeSelectedKeys(pencPositionChanged,
                     [&](std::int32_t, TTimeRectValue* key) { key->X = Relative ? SaturatedFrameSum(key->X, Value) : Value; });
}

void TMoveRectPreviewEditor::SetY(std::int32_t Value, bool Relative) {
  ChangeSelectedKeys(pencPositionChanged,
                     [&](std::int32_t, TTimeRectValue* key) { key->Y = Relative ? SaturatedFrameSum(key->Y, Value) : Value; });
}

// The edge setters work through the key's own edge methods and report pencFrameChanged, where SetX
// and SetY report pencPositionChanged.
void TMoveRectPreviewEditor::SetLeft(std::int32_t Value, bool Relative) {
  ChangeSelectedKeys(pencFrameChanged, [&](std::int32_t, TTimeRectValue* key) {
    key->SetLeft(Relative ? SaturatedFrameSum(key->GetLeft(), Value) : Value);
  });
}

void TMoveRectPreviewEditor::SetTop(std::int32_t Value, bool Relative) {
  ChangeSelectedKeys(pencFrameChanged, [&](std::int32_t, TTimeRectValue* key) {
    key->SetTop(Relative ? SaturatedFrameSum(key->GetTop(), Value) : Value);
  });
}

void TMoveRectPreviewEditor::SetRight(std::int32_t Value, bool Relative) {
  ChangeSelectedKeys(pencFrameChanged, [&](std::int32_t, TTimeRectValue* key) {
    key->SetRight(Relative ? SaturatedFrameSum(key->GetRight(), Value) : Value);
  });
}

void TMoveRectPreviewEditor::SetBottom(std::int32_t Value, bool Relative) {
  ChangeSelectedKeys(pencFrameChanged, [&](std::int32_t, TTimeRectValue* key) {
    key->SetBottom(Relative ? SaturatedFrameSum(key->GetBottom(), Value) : Value);
  });
}

namespace {

// A new width or height for direct input: the codes -1 and -2 only set as
// they are and never for key 0; a relative change of an own size keeps it
// at least 1, and a size that follows another key takes no relative change.
void SetTypedRectKeySize(std::int32_t& size, std::int32_t index, std::int32_t value, bool relative) {
  // A width of 300 changed by -500 becomes 1, not a negative number that would read as a code.
  if (relative) {
    if (size > 0) size = std::max(1, SaturatedFrameSum(size, value));
    return;
  }
  // The first key has no earlier key to take a size from, so codes and zero are refused for it.
  if (value <= 0 && index == 0) return;
  size = value;
}

}  // namespace

void TMoveRectPreviewEditor::SetWidth(std::int32_t Value, bool Relative) {
  // When sizes come from the first key alone, typing one while a later key is current does
  // nothing.
  if (SizeFromFirstOnly && Current > 0) return;
  ChangeSelectedKeys(pencFrameChanged,
                     [&](std::int32_t i, TTimeRectValue* key) { SetTypedRectKeySize(key->Width, i, Value, Relative); });
}

void TMoveRectPreviewEditor::SetHeight(std::int32_t Value, bool Relative) {
  if (SizeFromFirstOnly && Current > 0) return;
  ChangeSelectedKeys(pencFrameChanged,
                     [&](std::int32_t i, TTimeRectValue* key) { SetTypedRectKeySize(key->Height, i, Value, Relative); });
}

// The flag comes before the value here, unlike in the other setters. The sum is not brought back
// into one turn: 350 plus 20 is stored as 370.
void TMoveRectPreviewEditor::SetAngle(bool Relative, float Angle) {
  ChangeSelectedKeys(pencFrameChanged,
                     [&](std::int32_t, TTimeRectValue* key) { key->Angle = Relative ? key->Angle + Angle : Angle; });
}

// Turns a followed size into numbers of the key's own, so that the frame looks the same but no
// longer changes with the other key.
void TMoveRectPreviewEditor::UseOwnSize() {
  if (SizeFromFirstOnly) return;
  ChangeSelectedKeys(pencFrameChanged, [&](std::int32_t, TTimeRectValue* key) {
    if (key->Width != rsInheritPrevious && key->Width != rsInheritFirst) return;
    // The size is worked out into locals while the key still holds its codes, because GetKeySize
    // reads them from the same key.
    std::int32_t width = 0;
    std::int32_t height = 0;
    Path->GetKeySize(key, width, height);
    key->Width = width;
    key->Height = height;
  });
}

// The opposite of UseOwnSize: the numbers give way to codes, so these frames lose their size grips
// and show the lock. Key 0 has no predecessor and is passed over.
void TMoveRectPreviewEditor::UseSizeOfPredecessor() {
  ChangeSelectedKeys(pencFrameChanged, [&](std::int32_t i, TTimeRectValue* key) {
    if (i == 0) return;
    key->Width = rsInheritPrevious;
    key->Height = rsInheritPrevious;
  });
}

void TMoveRectPreviewEditor::SetAspectMode(std::uint8_t Mode) {
  ChangeSelectedKeys(pencFrameChanged, [&](std::int32_t, TTimeRectValue* key) { key->KeyFlag = Mode; });
}

// --- TCantAddPointsMoveRectPreviewEditor ---

void TCantAddPointsMoveRectPreviewEditor::AddPoint() {
  // No key is made and the base class isn't called; the owner is told through the callback, if one
  // is set.
  if (OnCannotAddPoint) OnCannotAddPoint(Sender());
}

// Returns the first key whatever Current or Selection says, and null for an empty path.
TTimeRectValue* TCantAddPointsMoveRectPreviewEditor::GetCurrentKey() {
  if (Path == nullptr || Path->GetCount() == 0) return nullptr;
  return static_cast<TTimeRectValue*>(Path->GetKey(0));
}

// Replaces whatever the base class selected with key 0, so that typed values reach that key. An
// empty path leaves no selection and Current at -1.
void TCantAddPointsMoveRectPreviewEditor::ResetSelection() {
  TMoveRectPreviewEditor::ResetSelection();
  Selection.clear();
  Current = -1;
  if (Path != nullptr && Path->GetCount() > 0) {
    Current = 0;
    Selection.push_back(0);
  }
}
