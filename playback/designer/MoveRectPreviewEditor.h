#pragma once
// The editor of an object's movement rectangles: for each mark the frame the
// object fills at that moment, rotated by the key's angle, with a move grip
// and eight size grips. Dragging a size grip resizes about the opposite
// handle (about the centre with Alt, keeping the aspect with Shift) and
// flips the frame when dragged across it; the numbers of the selected
// frames can also be typed in. TCantAddPointsMoveRectPreviewEditor is the
// same for paths with a fixed set of marks. Main thread only.

#include "playback/designer/MoveablePreviewEditor.h"

#include <cstdint>

class TMoveRectPreviewEditor : public TMoveablePreviewEditor, public IRectItemPreviewEditor {
  BV_CLASS(TMoveRectPreviewEditor, TMoveablePreviewEditor)
  BV_INTERFACES(TMoveablePreviewEditor, IRectItemPreviewEditor)
public:
  TMoveRectPreviewEditor() = default;

  // IPreviewEditor and IItemPreviewEditor, once for all the class's paths.
  bool MouseMove(TPreviewEditorInfo& Info) override { return TMoveablePreviewEditor::MouseMove(Info); }
  bool MouseDown(TPreviewEditorInfo& Info) override;
  bool MouseUp(TPreviewEditorInfo& Info) override { return TMoveablePreviewEditor::MouseUp(Info); }
  bool QueryOptionA() override { return TMoveablePreviewEditor::QueryOptionA(); }
  bool QueryOptionB() override { return TMoveablePreviewEditor::QueryOptionB(); }
  std::int16_t GetCursor(TPreviewEditorInfo& Info) override { return TMoveablePreviewEditor::GetCursor(Info); }
  // Key 0's own rectangle in show pixels; empty without keys.
  void GetObjectRect(TPreviewEditorInfo& Info, TRect& R) override;
  void GetContentSize(std::int32_t& Width, std::int32_t& Height) override {
    TMoveablePreviewEditor::GetContentSize(Width, Height);
  }
  void PaintBeforeObject(TPreviewEditorInfo& Info) override { TMoveablePreviewEditor::PaintBeforeObject(Info); }
  // The marks, then the lock icon on frames whose size follows another key.
  void Paint(TPreviewEditorInfo& Info) override;
  bool DrawsObject() override { return TMoveablePreviewEditor::DrawsObject(); }
  void DrawObject(TPreviewEditorInfo& Info) override { TMoveablePreviewEditor::DrawObject(Info); }
  void SetPrepared(bool Value) override { TMoveablePreviewEditor::SetPrepared(Value); }
  bool GetPrepared() override { return TMoveablePreviewEditor::GetPrepared(); }
  void SetObject(TSlideShowObject* Value) override { TMoveablePreviewEditor::SetObject(Value); }
  TSlideShowObject* GetObject() override { return TMoveablePreviewEditor::GetObject(); }
  void SetDisplaySize(std::int32_t Width, std::int32_t Height) override {
    TMoveablePreviewEditor::SetDisplaySize(Width, Height);
  }
  QMenu* GetPopupMenu() override { return TMoveablePreviewEditor::GetPopupMenu(); }
  void PreparePopupMenu() override { TMoveablePreviewEditor::PreparePopupMenu(); }
  IInterface* QueryReserved() override { return TMoveablePreviewEditor::QueryReserved(); }
  void ObjectChanged() override { TMoveablePreviewEditor::ObjectChanged(); }
  void SetOnChange(TPreviewEditorChangeEvent Value) override { TMoveablePreviewEditor::SetOnChange(std::move(Value)); }
  TPreviewEditorChangeEvent GetOnChange() override { return TMoveablePreviewEditor::GetOnChange(); }
  void SetOnBeginUpdate(TPreviewEditorEvent Value) override {
    TMoveablePreviewEditor::SetOnBeginUpdate(std::move(Value));
  }
  TPreviewEditorEvent GetOnBeginUpdate() override { return TMoveablePreviewEditor::GetOnBeginUpdate(); }
  void SetOnEndUpdate(TPreviewEditorEvent Value) override { TMoveablePreviewEditor::SetOnEndUpdate(std::move(Value)); }
  TPreviewEditorEvent GetOnEndUpdate() override { return TMoveablePreviewEditor::GetOnEndUpdate(); }
  void SetCannotAddPointHandler(TPreviewEditorEvent Value) override {
    TMoveablePreviewEditor::SetCannotAddPointHandler(std::move(Value));
  }
  TPreviewEditorEvent GetCannotAddPointHandler() override {
    return TMoveablePreviewEditor::GetCannotAddPointHandler();
  }
  IPtr<IChangeNotifier> GetChangeNotifier() override { return TMoveablePreviewEditor::GetChangeNotifier(); }
  IPtr<IChangeNotifier> GetDestroyNotifier() override { return TMoveablePreviewEditor::GetDestroyNotifier(); }
  void AddPoint() override { TMoveablePreviewEditor::AddPoint(); }
  void DeleteSelectedPoints() override { TMoveablePreviewEditor::DeleteSelectedPoints(); }
  TTimeRectValue* GetCurrentKey() override { return TMoveablePreviewEditor::GetCurrentKey(); }
  void SetEdgeType(std::uint8_t EdgeType) override { TMoveablePreviewEditor::SetEdgeType(EdgeType); }
  void SetCurrentKeyTime(std::int32_t Time, bool Relative) override {
    TMoveablePreviewEditor::SetCurrentKeyTime(Time, Relative);
  }
  void SetSelection(const std::int32_t* Indexes, std::int32_t Count) override {
    TMoveablePreviewEditor::SetSelection(Indexes, Count);
  }
  void SelectAll() override { TMoveablePreviewEditor::SelectAll(); }
  void ScaleTimes(float Factor) override { TMoveablePreviewEditor::ScaleTimes(Factor); }
  void TransformPath(const TMatrix4x4& Matrix) override { TMoveablePreviewEditor::TransformPath(Matrix); }
  TTimeToRectValue* GetPath() override { return TMoveablePreviewEditor::GetPath(); }
  void SetPath(TTimeToRectValue* P) override { TMoveablePreviewEditor::SetPath(P); }
  void ResetSelection() override { TMoveablePreviewEditor::ResetSelection(); }
  void SetMovementPath(TTimeToRectValue* P) override { TMoveablePreviewEditor::SetMovementPath(P); }

  bool ComputeDrag(TPreviewEditorInfo& Info, std::int32_t KeyIndex, const TPreviewDragState& OldState,
                   TPreviewDragState& NewState, bool Snap, std::uint8_t Kind) override;
  void ApplyDrag(std::int32_t KeyIndex, const TPreviewDragState& NewState, std::uint16_t& Flags,
                 TPreviewEditorInfo& Info, const TPreviewDragState& OldState) override;
  // The kind under the mouse; with SelectOnHit a size grip of an unselected
  // mark selects it (alone unless Shift or Ctrl is held).
  bool HitGrip(TPreviewEditorInfo& Info, bool SelectOnHit, std::uint8_t& Kind) override;
  // A key of half the area's size.
  TOwnedObject<TTimeValue> CreateKey() override;
  // The next place, with the last key's size as stored (or half the area's
  // size for the first key).
  TOwnedObject<TTimeValue> CreateNextKey() override;
  // The move point, then the frame of key 0, of selected and current marks
  // (of all with ShowAllFrames), with size grips when the key has its own size.
  void CreateEditorItem(TTimeValue* Key, IPtr<IEditorItem>& Item) override;
  // Deleting stopped at the only mark: the object's movement path starts over.
  void LastMarkKept() override;

  // IRectItemPreviewEditor. Each acts on every selected key while there is
  // a current mark; Relative adds the value to the present one.
  void SetX(std::int32_t Value, bool Relative) override;
  void SetY(std::int32_t Value, bool Relative) override;
  void SetLeft(std::int32_t Value, bool Relative) override;
  void SetTop(std::int32_t Value, bool Relative) override;
  void SetRight(std::int32_t Value, bool Relative) override;
  void SetBottom(std::int32_t Value, bool Relative) override;
  // The codes -1 and -2 (size of the previous, of the first key) are never
  // given to key 0; a relative change keeps a size of its own at least 1.
  void SetWidth(std::int32_t Value, bool Relative) override;
  void SetHeight(std::int32_t Value, bool Relative) override;
  void SetAngle(bool Relative, float Angle) override;
  bool QueryFrameOption() override { return true; }
  // Keys whose size follows another key get their effective size as their own.
  void UseOwnSize() override;
  // Every selected key but key 0 takes the size of the key before it.
  void UseSizeOfPredecessor() override;
  void SetAspectMode(std::uint8_t Mode) override;
  bool GetSizeFromFirstOnly() override { return SizeFromFirstOnly; }

  bool ShowAllFrames = false;
  bool SizeFromFirstOnly = false;

protected:
  // The frame of key 0, of selected and current marks (of all with
  // ShowAllFrames) and its size grips when the key has its own size.
  TItemShape ShapeOf(std::int32_t Index) override;
  void PlaceEditorItem(std::int32_t Index, const TItemShape& Shape) override;

  // Maps a key's change over every selected key within one update bracket,
  // then notifies with Code.
  template <class F>
  void ChangeSelectedKeys(std::uint16_t Code, F&& Change);
  // The frame's corner and handle offsets are computed in show pixels, so
  // a rotated frame keeps its shape on a show area that is not square.
  double PixelsPerUnitX() const;
  double PixelsPerUnitY() const;

  // The pressed grip's inverse transformation at the press: the drag's
  // local deltas are taken in the frame's own axes.
  TFloatMatrix PressInverse = IdentityMatrix;
};

class TCantAddPointsMoveRectPreviewEditor : public TMoveRectPreviewEditor, public ICantAddPointsEditor {
  BV_CLASS(TCantAddPointsMoveRectPreviewEditor, TMoveRectPreviewEditor)
  BV_INTERFACES(TMoveRectPreviewEditor, ICantAddPointsEditor)
public:
  TCantAddPointsMoveRectPreviewEditor() = default;

  // Only tells OnCannotAddPoint.
  void AddPoint() override;
  void DeleteSelectedPoints() override {}
  // Key 0; nil without keys.
  TTimeRectValue* GetCurrentKey() override;
  // Mark 0 becomes the current and only selected mark.
  void ResetSelection() override;
  void PaintPath(TPreviewEditorInfo&, IBitmap32*, TPoint) override {}
};
