/*
 * Lets the preview edit either of an object's two rectangle paths and, in pan mode, veils the show
 * bitmap outside the displayed frames in white. SetPaths stores both paths, EditMode says which
 * one is in use, and the inherited mouse, paint and key code works on whichever one Path points
 * to. SetEditMode swaps the path without reporting it, while SetPanning swaps it and then calls
 * DoChange.
 */
#include "playback/MovePanPreviewEditor.h"

#include "framework/RectTools.h"
#include "pictures/Bitmap32.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/TimeToValue.h"

bool TMovePanPreviewEditor::MouseDown(TPreviewEditorInfo& Info) {
  const bool taken = TMoveRectPreviewEditor::MouseDown(Info);
  return EditMode == emPan || taken;
}

void TMovePanPreviewEditor::GetObjectRect(TPreviewEditorInfo& Info, TRect& R) {
  if (EditMode != emPan) {
    TMoveRectPreviewEditor::GetObjectRect(Info, R);
    return;
  }
  const TPoint size = ShowSize(Info, DisplayWidth, DisplayHeight);
  R = TRect{0, 0, size.X, size.Y};
}

void TMovePanPreviewEditor::Paint(TPreviewEditorInfo& Info) {
  TMoveRectPreviewEditor::Paint(Info);
  if (EditMode != emPan || Path == nullptr || Path->GetCount() == 0 || Info.ShowBitmap == nullptr) return;
  TBitmap32* show = Info.ShowBitmap;
  TRectMerger merger;
  // The merger starts from the whole show area and is then given the frames, so what it lists as
  // uncovered is the area to veil.
  merger.Reset(TRect{0, 0, show->Width(), show->Height()});
  const auto addFrame = [&](std::int32_t i) {
    if (i < 0 || i >= Path->GetCount() || !ShowMark(i) || !ShowFrame(i)) return;
    TRect r;
    GetTimeRectPixelRect(static_cast<const TTimeRectValue*>(Path->GetKey(i)), show->Width(), show->Height(), r, true,
                         Path);
    merger.AddRect(r);
  };
  if (ShowAllFrames) {
    for (std::int32_t i = 0; i < Path->GetCount(); ++i) addFrame(i);
  } else {
    for (std::int32_t i : Selection) addFrame(i);
  }
  merger.Optimize();
  TRectList uncovered;
  merger.GetRects(uncovered, false);
  // The pieces must not overlap, since a pixel blended twice would turn whiter than its
  // neighbours.
  for (int i = 0; i < uncovered.Count(); ++i) {
    TRect r;
    uncovered.GetRect(i, r);
    show->FillRectTS(r, 0x64FFFFFFu);
  }
}

void TMovePanPreviewEditor::SetPath(TTimeToRectValue* P) {
  if (EditMode == emMovement) MovementPath = P;
  TMoveRectPreviewEditor::SetPath(P);
}

void TMovePanPreviewEditor::SetPaths(TTimeToRectValue* Movement, TTimeToRectValue* Pan) {
  MovementPath = Movement;
  PanPath = Pan;
  TMoveRectPreviewEditor::SetPath(EditMode == emPan ? PanPath : MovementPath);
}

void TMovePanPreviewEditor::SetEditMode(std::uint8_t Mode) {
  if (Mode == EditMode) return;
  EditMode = Mode;
  // The selection holds key indices of the old path, so it is cleared before Path changes;
  // ResetSelection then chooses among the new path's keys.
  ClearSelection();
  Anchor = -1;
  Path = Mode == emPan ? PanPath : MovementPath;
  ResetSelection();
  SceneStale = true;
}

void TMovePanPreviewEditor::SetPanning(bool Value) {
  const std::uint8_t mode = Value ? emPan : emMovement;
  if (mode == EditMode) return;
  SetEditMode(mode);
  DoChange(1);
}

void TMovePanPreviewEditor::LastMarkKept() {
  if (Path == nullptr || Path->GetCount() != 1 || Object == nullptr) return;
  if (EditMode == emPan) {
    if (const IPtr<IPanZoomPath> pan = Query<IPanZoomPath>(Object)) pan->ResetPanZoomPath();
  } else {
    TMoveRectPreviewEditor::LastMarkKept();
  }
}
