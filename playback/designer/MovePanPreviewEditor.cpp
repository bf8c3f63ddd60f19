/*
 * Switches the rectangle editor between an object's movement path and its pan path, and in pan
 * mode whitens the picture outside the displayed frames. The inherited code edits whatever Path
 * points to, so a change of mode comes down to clearing the selection, swapping Path and marking
 * the scene stale. Paint lets the base class draw first, collects the frames in a merger and
 * passes the uncovered pieces to VeilRect, which writes the pixels directly when the bitmap is in
 * blend mode.
 */
#include "playback/designer/MovePanPreviewEditor.h"

#include "framework/RectTools.h"
#include "pictures/Bitmap32.h"
#include "pictures/Blend.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/TimeToValue.h"

#include <algorithm>

namespace {

constexpr TColor32 PanVeilColour = 0x64FFFFFFu;

// White at alpha 100 blended over r of the bitmap. Blending white changes
// every byte of a pixel (its alpha too) by the same rule, so the blend mode
// is one rule over the bytes, in blocks of a fixed size the compiler turns
// into vector code: the veil covers most of the show area at every step of
// a drag. Other combine modes go through the bitmap.
std::uint8_t VeilByte(std::uint32_t b) {
  // The top byte of the colour is the alpha, here 100, so a byte b becomes (25500 + 155 * b) /
  // 255: 0 gives 100, 51 gives 131 and 255 stays 255.
  constexpr std::uint32_t a = PanVeilColour >> 24;
  return static_cast<std::uint8_t>(Div255(255 * a + b * (255 - a)));
}

void VeilRect(TBitmap32& bitmap, TRect r) {
  if (bitmap.CombineMode() != cmBlend) {
    bitmap.FillRectTS(r, PanVeilColour);
    return;
  }
  // The loop below writes straight into the scan lines, so the rectangle has to be cut to the clip
  // area here; a piece wholly outside ends up empty and is dropped.
  const TRect& clip = bitmap.ClipRect();
  r.Left = std::max(r.Left, clip.Left);
  r.Top = std::max(r.Top, clip.Top);
  r.Right = std::min(r.Right, clip.Right);
  r.Bottom = std::min(r.Bottom, clip.Bottom);
  if (r.Left >= r.Right || r.Top >= r.Bottom) return;
  constexpr std::size_t block = 64;
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(bitmap.ScanLine(y) + r.Left);
    const std::size_t count = static_cast<std::size_t>(r.Right - r.Left) * sizeof(TColor32);
    // A row 20 pixels wide has 80 bytes: one block of 64, then 16 bytes in the tail loop.
    std::size_t i = 0;
    for (; i + block <= count; i += block)
      for (std::size_t j = 0; j < block; ++j) bytes[i + j] = VeilByte(bytes[i + j]);
    for (; i < count; ++i) bytes[i] = VeilByte(bytes[i]);
  }
  // Direct writes to the scan lines go past the bitmap's drawing methods, so the change is
  // reported here, once for the whole rectangle.
  bitmap.Changed();
}

}  // namespace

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
  merger.Reset(TRect{0, 0, show->Width(), show->Height()});
  const auto addFrame = [&](std::int32_t i) {
    // The indices may come from Selection, so they are checked against the path before a key is
    // fetched.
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
  for (int i = 0; i < uncovered.Count(); ++i) {
    TRect r;
    uncovered.GetRect(i, r);
    VeilRect(*show, r);
  }
}

void TMovePanPreviewEditor::SetPath(TTimeToRectValue* P) {
  // In pan mode P reaches the base class but is not stored here, so the next change of mode goes
  // back to the paths remembered in the two fields.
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
  // The indices in Selection and Anchor belong to the old path and must be dropped before Path
  // points to the other one.
  ClearSelection();
  Anchor = -1;
  Path = Mode == emPan ? PanPath : MovementPath;
  ResetSelection();
  SceneStale = true;
}

void TMovePanPreviewEditor::SetPanning(bool Value) {
  const std::uint8_t mode = Value ? emPan : emMovement;
  // Returning early keeps DoChange from reporting a switch to the mode already in use.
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
