/*
 * Shows an object's movement path on the preview and turns its keys into scene items that can be
 * dragged. Key positions are stored in path units; dividing by the reference size gives a fraction
 * of the area, which is then scaled to pixels. Paint first brings the scene up to date, then draws
 * trajectory and marks into both targets. SceneShapes, SceneDisplay and SceneGripSize record what
 * the scene was built from: SceneMatchesPath compares against them, and RebuildScene renews them
 * after moving or recreating the items. BeginEdit takes its snap settings from the raster that the
 * last MouseMove stored.
 */
#include "playback/designer/MoveablePreviewEditor.h"

#include "framework/Bitmap32Int.h"
#include "pictures/Bitmap32.h"
#include "pictures/Gr32_Scene.h"
#include "slideshow/Raster.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/TimeToValue.h"

#include <algorithm>
#include <cmath>

namespace {

// Saturates at the 32-bit limits before the cast could overflow. The negated comparison also sends
// NaN to INT32_MIN, because comparisons with NaN are false.
std::int32_t RoundPathUnits(double value) {
  if (!(value > -2147483648.0)) return INT32_MIN;
  if (!(value < 2147483647.0)) return INT32_MAX;
  return static_cast<std::int32_t>(std::lround(value));
}

// An antialiased line of the trajectory from a to b (16.16 fixed point),
// its end left to the next piece: a pixel spread over its four neighbours
// at every pixel's length. The trajectory has thousands of pieces of a few
// pixels each, too many to paint each through a painter.
void DrawTrajectoryPiece(TBitmap32& target, TFixed x1, TFixed y1, TFixed x2, TFixed y2, TColor32 colour) {
  const double dx = (static_cast<double>(x2) - x1) / 65536.0;
  const double dy = (static_cast<double>(y2) - y1) / 65536.0;
  // The longer axis rounded up, so neighbouring samples lie at most one pixel apart on either
  // axis: a piece 3 across and 1 down gets samples at t = 0, 1/3 and 2/3.
  const auto steps = static_cast<std::int64_t>(std::ceil(std::max(std::fabs(dx), std::fabs(dy))));
  if (steps <= 0) return;
  // A line far outside any bitmap is not walked pixel by pixel.
  if (steps > 1 << 16) return;
  for (std::int64_t i = 0; i < steps; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(steps);
    target.SetPixelFS(static_cast<TFloat>(x1 / 65536.0 + t * dx), static_cast<TFloat>(y1 / 65536.0 + t * dy), colour);
  }
}

}  // namespace

// Callers divide by this, so a missing path or a MaxX of zero or less falls back to the default
// size.
std::int32_t TMoveablePreviewEditor::ReferenceWidth() const {
  return Path != nullptr && Path->MaxX > 0 ? Path->MaxX : PathReferenceSize;
}

std::int32_t TMoveablePreviewEditor::ReferenceHeight() const {
  return Path != nullptr && Path->MaxY > 0 ? Path->MaxY : PathReferenceSize;
}

TPoint TMoveablePreviewEditor::ShowSize(const TPreviewEditorInfo& Info, std::int32_t displayWidth,
                                        std::int32_t displayHeight) {
  if (Info.ShowBitmap != nullptr && Info.ShowBitmap->Width() > 0 && Info.ShowBitmap->Height() > 0)
    return TPoint{Info.ShowBitmap->Width(), Info.ShowBitmap->Height()};
  return TPoint{std::max(1, displayWidth), std::max(1, displayHeight)};
}

std::int32_t TMoveablePreviewEditor::IndexOfSceneKey(TTimeValue* Key) const {
  if (Path == nullptr) return -1;
  // While items are appended in key order, their count is the index of the key being built, which
  // spares a search for each key. The pointer comparison guards against calls outside that order.
  const auto next = static_cast<std::int32_t>(Items.size());
  if (next < Path->GetCount() && Path->GetKey(next) == Key) return next;
  return Path->IndexOfKey(Key);
}

bool TMoveablePreviewEditor::MouseMove(TPreviewEditorInfo& Info) {
  // Stored before the base runs, so a BeginEdit reached from there sees this event's raster. It is
  // a plain pointer and must stay alive until BeginEdit has read it.
  EditRaster = Info.Raster;
  return TPreviewItemEditorBase::MouseMove(Info);
}

void TMoveablePreviewEditor::BeginEdit() {
  TPreviewItemEditorBase::BeginEdit();
  TRaster& raster = *PositionRaster;
  // The lines of the previous drag must go first, or they would mix with the new ones.
  raster.ClearLines();
  raster.SnapFactor = 0.1L;
  raster.MaxDistance = 0;
  raster.SnapEnabled = true;
  raster.SnapRange = TDoubleRect{0, 0, 1, 1};
  if (EditRaster != nullptr) {
    raster.SnapFactor = EditRaster->SnapFactor;
    raster.MaxDistance = EditRaster->MaxDistance;
    // The grid's lines count only while the preview shows it.
    if (EditRaster->SnapEnabled && EditRaster->Visible) {
      raster.XLines.AddList(EditRaster->XLines);
      raster.YLines.AddList(EditRaster->YLines);
    }
  }
  if (Path != nullptr) {
    const long double refWidth = ReferenceWidth();
    const long double refHeight = ReferenceHeight();
    // Lines are fractions of the area, matching the SnapRange of 0 to 1: a key at X 250000 with a
    // reference width of 1000000 adds a vertical line at 0.25. Selected keys are left out, since a
    // dragged mark would otherwise snap to its own starting place.
    for (std::int32_t i = 0; i < Path->GetCount(); ++i) {
      if (IsSelected(i)) continue;
      const auto* point = static_cast<const TTimeVector2DValue*>(Path->GetKey(i));
      raster.XLines.Add(point->X / refWidth);
      raster.YLines.Add(point->Y / refHeight);
    }
  }
  raster.XLines.Sort();
  raster.YLines.Sort();
}

void TMoveablePreviewEditor::Paint(TPreviewEditorInfo& Info) {
  if (Path == nullptr || Path->GetCount() == 0) return;
  EnsureSceneMatchesPath();
  const TPoint boxOrigin{Info.ShowRect.Left, Info.ShowRect.Top};
  PaintPath(Info, Info.ShowTarget.get(), TPoint{});
  PaintPath(Info, Info.PaintBoxTarget.get(), boxOrigin);
  PaintMarks(Info, Info.ShowTarget.get(), TPoint{});
  PaintMarks(Info, Info.PaintBoxTarget.get(), boxOrigin);
}

void TMoveablePreviewEditor::PaintPath(TPreviewEditorInfo& Info, IBitmap32* Target, TPoint Origin) {
  TBitmap32* target = Bitmap32Of(Target);
  if (target == nullptr || Path == nullptr || Path->GetCount() == 0) return;
  const TColor32 pattern[] = {0xC8FFFFFFu, 0xC8000000u};
  target->SetStipple(pattern);
  target->SetStippleStep(0.5f);
  target->SetStippleCounter(0);
  const TPoint size = ShowSize(Info, DisplayWidth, DisplayHeight);
  TPoint previous;
  // The line starts from the path's place at time 0, so the first sample draws a piece only if it
  // falls on another pixel.
  Path->GetPixelPointAt(0, size.X, size.Y, previous);
  // Shifting as unsigned keeps negative coordinates, left of or above the target, well defined.
  const auto fixed = [](std::int32_t v) { return static_cast<TFixed>(static_cast<std::uint32_t>(v) << 16); };
  const std::int32_t count = Path->GetCount();
  const std::int32_t duration = Object != nullptr ? Object->GetDuration() : Path->GetEndTime();
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int64_t start = Path->GetKey(i)->Time;
    const std::int64_t end = i + 1 < count ? Path->GetKey(i + 1)->Time : duration;
    // Happens for the last key when it lies after the object's end.
    if (end < start) continue;
    // A segment of 1000 gets steps of 40. Below 25 the division gives 0, and the minimum of 1
    // keeps the loop advancing. The 64-bit times keep the difference and t + step from
    // overflowing.
    const std::int64_t step = std::max<std::int64_t>(1, (end - start) / 25);
    // The minimum makes the last sample fall exactly on the segment's end. The exit test sits at
    // the bottom, so a segment of no length still gets its one sample.
    for (std::int64_t t = start;; t = std::min(t + step, end)) {
      TPoint point;
      Path->GetPixelPointAt(static_cast<std::int32_t>(t), size.X, size.Y, point);
      // Samples on the same pixel are skipped without fetching a stipple colour, so resting phases
      // do not advance the pattern.
      if (point != previous) {
        DrawTrajectoryPiece(*target, fixed(previous.X + Origin.X), fixed(previous.Y + Origin.Y), fixed(point.X + Origin.X),
                 fixed(point.Y + Origin.Y), target->GetStippleColor());
        previous = point;
      }
      if (t >= end) break;
    }
  }
}

QMenu* TMoveablePreviewEditor::GetPopupMenu() {
  TPreviewEditorDummyForm* form = GetMenuForm();
  return form != nullptr ? form->GetMenu() : nullptr;
}

TOwnedObject<TTimeValue> TMoveablePreviewEditor::CreateKey() {
  auto* key = NewObject<TTimeRectValue>();
  key->Time = 0;
  return TOwnedObject<TTimeValue>(key);
}

TOwnedObject<TTimeValue> TMoveablePreviewEditor::CreateNextKey() {
  const double refWidth = ReferenceWidth();
  const double refHeight = ReferenceHeight();
  const std::int32_t count = Path != nullptr ? Path->GetCount() : 0;
  if (count < 2) {
    TOwnedObject<TTimeValue> key = CreateKey();
    auto* point = static_cast<TTimeVector2DValue*>(key.get());
    if (count == 0) {
      point->X = RoundPathUnits(refWidth * 0.5);
      point->Y = RoundPathUnits(refHeight * 0.5);
    } else {
      const auto* only = static_cast<const TTimeVector2DValue*>(Path->GetKey(0));
      point->X = RoundPathUnits(only->X + refWidth * 0.1);
      point->Y = RoundPathUnits(only->Y + refHeight * 0.1);
    }
    return key;
  }
  const auto* a = static_cast<const TTimeVector2DValue*>(Path->GetKey(count - 1));
  const auto* b = static_cast<const TTimeVector2DValue*>(Path->GetKey(count - 2));
  // The clone keeps the last key's other values; only X and Y are replaced below.
  TOwnedObject<TTimeValue> key = CloneTimeValue(a);
  auto* point = static_cast<TTimeVector2DValue*>(key.get());
  const double dx = static_cast<double>(a->X) - b->X;
  const double dy = static_cast<double>(a->Y) - b->Y;
  // Lengthens the last step by tenths until the distance, as a fraction of the area, reaches 0.1.
  // With a reference of 1000000 and a last step of 30000 across, factor 3.3 gives 0.099 and 3.4
  // gives 0.102, where it stops. The factor ends at 10.1, so two coinciding keys put the new one
  // on the last.
  for (int i = 1; i <= 101; ++i) {
    const double f = i / 10.0;
    point->X = RoundPathUnits(a->X + f * dx);
    point->Y = RoundPathUnits(a->Y + f * dy);
    const double ex = (static_cast<double>(a->X) - point->X) / refWidth;
    const double ey = (static_cast<double>(a->Y) - point->Y) / refHeight;
    if (std::sqrt(ex * ex + ey * ey) >= 0.1) break;
  }
  return key;
}

void TMoveablePreviewEditor::CreateEditorItem(TTimeValue* Key, IPtr<IEditorItem>& Item) {
  TPreviewItemEditorBase::CreateEditorItem(Key, Item);
  const auto* point = static_cast<const TTimeVector2DValue*>(Key);
  auto* node = NewObject<TSceneObject_Transformation>();
  node->Translate(static_cast<TFloat>(static_cast<double>(point->X) / ReferenceWidth() * DisplayWidth),
                  static_cast<TFloat>(static_cast<double>(point->Y) / ReferenceHeight() * DisplayHeight));
  IPtr<ISceneObject> nodeIntf(node->AsSceneObject());
  SceneGraph->GetScene()->GetItems()->Add(nodeIntf.get());
  TEditorItem* data = Item->GetData();
  // The node is kept even for a mark that is not shown, because PlaceEditorItem moves the item
  // through it.
  data->Node = nodeIntf;
  const std::int32_t index = IndexOfSceneKey(Key);
  if (!ShowMark(index) || !ShowMovePoint(index)) return;
  auto* mark = NewObject<TSceneObject_MovePoint>();
  const auto half = static_cast<TFloat>(GripSize);
  // GripSize is half the side: a value of 5 spans -5 to 5 around the key's point.
  mark->SetRect(TFloatRect{-half, -half, half, half});
  mark->Key = Key;
  mark->Path = Path;
  IPtr<ISceneObject> markIntf(mark->AsSceneObject());
  // As a child of the node, the mark follows when only the node is moved.
  nodeIntf->GetOrCreateChildren()->Add(markIntf.get());
  auto* grip = NewObject<TGrip>();
  grip->SceneObject = markIntf;
  grip->Kind = gkMove;
  grip->Priority = 10;
  data->Grips.push_back(IPtr<IGrip>(grip));
}

TMoveablePreviewEditor::TItemShape TMoveablePreviewEditor::ShapeOf(std::int32_t Index) {
  TItemShape shape;
  if (Path == nullptr || Index < 0 || Index >= Path->GetCount()) return shape;
  const auto* point = static_cast<const TTimeVector2DValue*>(Path->GetKey(Index));
  shape.X = point->X;
  shape.Y = point->Y;
  // Must stay the same condition as in CreateEditorItem; otherwise RebuildScene would move items
  // in place although their parts differ.
  shape.MovePoint = ShowMark(Index) && ShowMovePoint(Index);
  return shape;
}

void TMoveablePreviewEditor::PlaceEditorItem(std::int32_t Index, const TItemShape& Shape) {
  const IPtr<ISceneObject>& node = Items[static_cast<std::size_t>(Index)]->GetData()->Node;
  if (!node) return;
  // Translate adds to the present transformation, so the old position has to be cleared first. X
  // 250000 of 1000000 on a display 800 wide lands at pixel 200.
  node->ResetTransformation();
  node->Translate(static_cast<TFloat>(static_cast<double>(Shape.X) / ReferenceWidth() * DisplayWidth),
                  static_cast<TFloat>(static_cast<double>(Shape.Y) / ReferenceHeight() * DisplayHeight));
}

bool TMoveablePreviewEditor::SceneMatchesPath() {
  if (!TPreviewItemEditorBase::SceneMatchesPath()) return false;
  if (Path == nullptr) return true;
  const std::int32_t count = Path->GetCount();
  // The count is compared first, which keeps the indexing of SceneShapes below within bounds.
  if (static_cast<std::int32_t>(SceneShapes.size()) != count ||
      SceneDisplay != TPoint{DisplayWidth, DisplayHeight} || SceneGripSize != GripSize)
    return false;
  for (std::int32_t i = 0; i < count; ++i)
    if (!(ShapeOf(i) == SceneShapes[static_cast<std::size_t>(i)])) return false;
  return true;
}

void TMoveablePreviewEditor::RebuildScene() {
  const std::int32_t count = Path != nullptr ? Path->GetCount() : 0;
  // Moving in place needs equal counts, display and grip size, and for each key the same object
  // and the same parts. A replaced key needs new items, since the mark holds a pointer to its key.
  bool inPlace = Path != nullptr && static_cast<std::int32_t>(Items.size()) == count &&
                 static_cast<std::int32_t>(SceneShapes.size()) == count &&
                 SceneDisplay == TPoint{DisplayWidth, DisplayHeight} && SceneGripSize == GripSize;
  std::vector<TItemShape> shapes;
  if (Path != nullptr) {
    shapes.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      shapes.push_back(ShapeOf(i));
      const auto at = static_cast<std::size_t>(i);
      // Testing inPlace first also prevents indexing Items and SceneShapes when their sizes differ
      // from the key count.
      inPlace = inPlace && Items[at]->GetData()->Key == Path->GetKey(i) && shapes[at].SameParts(SceneShapes[at]);
    }
  }
  if (inPlace) {
    // The base's rebuild is bypassed on this branch, so the flag is cleared here.
    SceneStale = false;
    for (std::int32_t i = 0; i < count; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (!(shapes[at] == SceneShapes[at])) PlaceEditorItem(i, shapes[at]);
    }
  } else {
    TPreviewItemEditorBase::RebuildScene();
  }
  // Recorded after both branches, and only now, because the loop above still needs the old shapes
  // to find the marks that changed.
  SceneShapes = std::move(shapes);
  SceneDisplay = TPoint{DisplayWidth, DisplayHeight};
  SceneGripSize = GripSize;
}

void TMoveablePreviewEditor::CopyPath() {
  if (OnCopyPath) OnCopyPath(Sender());
}

void TMoveablePreviewEditor::PastePath() {
  if (OnPastePath) OnPastePath(Sender());
}

bool TMoveablePreviewEditor::CanPastePath() { return OnCanPastePath ? OnCanPastePath(Sender()) : false; }

bool TMoveablePreviewEditor::CanAddPoints() {
  // Asks the object itself at run time, so a derived editor switches adding off just by listing
  // ICantAddPointsEditor among its interfaces.
  return !Query<ICantAddPointsEditor>(static_cast<IMoveablePreviewEditor*>(this));
}

bool TMoveablePreviewEditor::CanDeletePoints() { return CanAddPoints(); }
