/*
 * Lets tests drive the item editor base without a real designer. CreateEditorItem puts a scene
 * node at the key's point, hangs a square mark with a move grip on it, and HitGrip finds those
 * grips again under the mouse. ComputeDrag turns the mouse distance into fractions of the display,
 * and ApplyDrag adds these, as path units, to the points kept in PathCopy. The public counters go
 * up by one per call, so a test can tell how often a step ran.
 */
#pragma once
// A small item editor for tests: one move grip per mark, centred on the
// key's point in show pixels; a drag moves the selected marks by the mouse's
// distance in path units. It counts what the tests look at.

#include "pictures/Gr32_Scene.h"
#include "slideshow/PreviewEditor.h"
#include "slideshow/TimeToValue.h"

#include <cmath>

class TTestItemPreviewEditor : public TPreviewItemEditorBase {
  BV_CLASS(TTestItemPreviewEditor, TPreviewItemEditorBase)
public:
  TTestItemPreviewEditor() = default;

  std::int32_t GetMinimumKeyCount() override { return 1; }

  bool ComputeDrag(TPreviewEditorInfo&, std::int32_t, const TPreviewDragState& OldState, TPreviewDragState& NewState,
                   bool, std::uint8_t) override {
    // Without a display size there is nothing to divide by, so the drag counts as unchanged.
    if (DisplayWidth <= 0 || DisplayHeight <= 0) return false;
    NewState.dx = static_cast<float>(DragDelta.X) / static_cast<float>(DisplayWidth);
    NewState.dy = static_cast<float>(DragDelta.Y) / static_cast<float>(DisplayHeight);
    return NewState.dx != OldState.dx || NewState.dy != OldState.dy;
  }

  void ApplyDrag(std::int32_t KeyIndex, const TPreviewDragState& NewState, std::uint16_t& Flags, TPreviewEditorInfo&,
                 const TPreviewDragState&) override {
    ++DragSteps;
    // The start point comes from PathCopy, not from the moved key, so repeating a step with the
    // same NewState gives the same point instead of moving further.
    const auto* from = static_cast<const TTimeVector2DValue*>(PathCopy->GetKey(KeyIndex));
    auto* key = static_cast<TTimeVector2DValue*>(Path->GetKey(KeyIndex));
    key->X = from->X + static_cast<std::int32_t>(std::lround(NewState.dx * PathReferenceSize));
    key->Y = from->Y + static_cast<std::int32_t>(std::lround(NewState.dy * PathReferenceSize));
    Flags |= pencPositionChanged;
  }

  bool HitGrip(TPreviewEditorInfo& Info, bool, std::uint8_t& Kind) override {
    IPtr<IGrip> grip;
    return HitTestGrips(Info, Info.X, grip, Kind, Info.Y) >= 0;
  }

  TOwnedObject<TTimeValue> CreateKey() override {
    auto* key = NewObject<TTimeRectValue>();
    key->X = key->Y = PathReferenceSize / 2;
    key->Width = key->Height = PathReferenceSize / 5;
    return TOwnedObject<TTimeValue>(key);
  }
  TOwnedObject<TTimeValue> CreateNextKey() override { return CreateKey(); }

  void CreateEditorItem(TTimeValue* Key, IPtr<IEditorItem>& Item) override {
    // The base call comes first because Item->GetData() further down needs the item it delivers.
    TPreviewItemEditorBase::CreateEditorItem(Key, Item);
    const auto* point = static_cast<const TTimeVector2DValue*>(Key);
    auto* node = NewObject<TSceneObject_Transformation>();
    // The product is taken in double, which keeps large path units from overflowing. A key at half
    // of PathReferenceSize on a display 400 wide lands at 200.
    node->Translate(static_cast<TFloat>(static_cast<double>(point->X) * DisplayWidth / PathReferenceSize),
                    static_cast<TFloat>(static_cast<double>(point->Y) * DisplayHeight / PathReferenceSize));
    IPtr<ISceneObject> nodeIntf(node->AsSceneObject());
    SceneGraph->GetScene()->GetItems()->Add(nodeIntf.get());
    auto* mark = NewObject<TSceneObject_MovePoint>();
    const TFloat half = static_cast<TFloat>(GripSize);
    // The square lies around the node's origin and is twice GripSize wide.
    mark->SetRect(TFloatRect{-half, -half, half, half});
    mark->Key = Key;
    mark->Path = Path;
    IPtr<ISceneObject> markIntf(mark->AsSceneObject());
    nodeIntf->GetOrCreateChildren()->Add(markIntf.get());
    auto* grip = NewObject<TGrip>();
    grip->SceneObject = markIntf;
    grip->Kind = gkMove;
    grip->Priority = GripPriority;
    TEditorItem* data = Item->GetData();
    data->Node = nodeIntf;
    data->Grips.push_back(IPtr<IGrip>(grip));
  }

  void Paint(TPreviewEditorInfo& Info) override {
    ++Paints;
    PaintMarks(Info, Info.ShowTarget.get(), TPoint{});
  }

  void BeginEdit() override {
    ++Edits;
    TPreviewItemEditorBase::BeginEdit();
  }
  // Counts without calling the base, unlike BeginEdit and CancelDrag.
  void CommitDrag() override { ++Commits; }
  void CancelDrag() override {
    ++Cancels;
    TPreviewItemEditorBase::CancelDrag();
  }
  void LastMarkKept() override { ++LastMarksKept; }

  // Reached for the tests.
  using TPreviewItemEditorBase::GripSize;
  using TPreviewItemEditorBase::MaxKeyCount;
  using TPreviewItemEditorBase::PreferSelected;

  // Copied into the grip when an item is created, so set it before that.
  std::int32_t GripPriority = 0;
  int DragSteps = 0;
  int Paints = 0;
  int Edits = 0;
  int Commits = 0;
  int Cancels = 0;
  int LastMarksKept = 0;
};
