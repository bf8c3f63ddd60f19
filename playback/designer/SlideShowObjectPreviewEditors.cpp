/*
 * Adapts the general preview editors to pictures, texts and the picture-text-sound composite.
 * SetObject connects an editor to the paths of its object, the drawing and rectangle methods ask
 * that object for its look, and Notify carries edits back into it before the base class gets the
 * notification. Each method finds the concrete object by dynamic_cast and copes with another class
 * or none. The composite has no path to edit, so its two rectangles are presented as the keys of a
 * private one. The classes are registered from one shared list.
 */
#include "playback/designer/SlideShowObjectPreviewEditors.h"

#include "framework/vcl/ClassRegistry.h"
#include "pictures/Bitmap32.h"
#include "pictures/Bitmap32Imp.h"
#include "slideshow/BaseExtBitmapSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/TimeToValue.h"
#include "slideshow/VectorText.h"

#include <cmath>

namespace {

// The frame-change bits that a mere move does not carry. A text has to be laid out again when its
// frame changes size, not when it is shifted.
constexpr std::uint16_t TextFrameChangeBits = pencFrameChanged & ~pencPositionChanged;

// The three path codes have to match as a whole, while for a position change one common bit is
// enough, so combined codes count too.
bool EditorPathWasChanged(const TPreviewEditorNotification& N) {
  return N.Code == pencPathChanged || N.Code == pencPathAssigned || N.Code == pencPathChangedDurationExtended ||
         (N.Code & pencPositionChanged) != 0;
}

// A key of the composite's own path from a relative rectangle.
void SetCompositeKeyFromRect(TTimeRectValue* key, const TDoubleRect& rel) {
  const auto units = [](double v) { return static_cast<std::int32_t>(std::lround(v * PathReferenceSize)); };
  key->X = units((rel.Left + rel.Right) / 2);
  key->Y = units((rel.Top + rel.Bottom) / 2);
  // An empty or reversed rectangle still gives a key one unit wide and high: Left equal to Right
  // yields 0, raised to 1.
  key->Width = std::max(1, units(rel.Right - rel.Left));
  key->Height = std::max(1, units(rel.Bottom - rel.Top));
}

}  // namespace

// --- pictures with a camera pan ---

void TBaseExtBitmapPreviewEditor::SetObject(TSlideShowObject* Value) {
  TMovePanPreviewEditor::SetObject(Value);
  auto* picture = dynamic_cast<TBaseExtBitmapSlideShowObject*>(Value);
  // Null for an object of another class, so no pan path of the previous picture is kept.
  PanPath = picture != nullptr ? picture->GetPanZoomPath() : nullptr;
  // The pan mode belongs to the previous object; a new one starts with its movement path.
  if (EditMode == emPan) SetEditMode(emMovement);
}

// Outside the pan mode, or when no bitmap can be had, Width and Height keep the values the caller
// put in.
void TBaseExtBitmapPreviewEditor::GetContentSize(std::int32_t& Width, std::int32_t& Height) {
  auto* picture = dynamic_cast<TBaseExtBitmapSlideShowObject*>(Object);
  if (EditMode != emPan || picture == nullptr) return;
  if (picture->GetBitmap() == nullptr) {
    // The size is known once the picture has its bitmap, so output is prepared for a 1 by 1 target
    // just to read it. ReleaseOutput undoes that here alone; a bitmap that was already present is
    // left in place.
    TBitmap32 probe;
    probe.SetSize(1, 1);
    picture->PrepareOutput(&probe);
    if (const TBitmap32Imp* bitmap = picture->GetBitmap()) {
      Width = bitmap->Width();
      Height = bitmap->Height();
    }
    picture->ReleaseOutput();
    return;
  }
  Width = picture->GetBitmap()->Width();
  Height = picture->GetBitmap()->Height();
}

void TBaseExtBitmapPreviewEditor::DrawObject(TPreviewEditorInfo& Info) {
  auto* picture = dynamic_cast<TBaseExtBitmapSlideShowObject*>(Object);
  TBitmap32* show = Info.ShowBitmap;
  if (picture == nullptr || show == nullptr) return;
  picture->DrawAtTime(show, show->Width(), 255, EditMode, false, true, 0, 0, 0, show->Height());
}

// Draws the picture at the key's time for selected marks from index 1 on, and not in pan mode. The
// current mark passes 200 and the others 100, where DrawObject passes 255. Note that DrawAtTime
// takes the origin as Y before X.
void TBaseExtBitmapPreviewEditor::PaintMarkContent(TPreviewEditorInfo& Info, IBitmap32* Target, TPoint Origin,
                                                   bool IsCurrent, bool IsSelected, std::int32_t Index,
                                                   TTimeValue* Key) {
  auto* picture = dynamic_cast<TBaseExtBitmapSlideShowObject*>(Object);
  TBitmap32* target = Bitmap32Of(Target);
  if (picture == nullptr || target == nullptr || Key == nullptr || EditMode == emPan || !IsSelected || Index < 1)
    return;
  const TPoint size = ShowSize(Info, DisplayWidth, DisplayHeight);
  picture->DrawAtTime(target, size.X, IsCurrent ? 200 : 100, EditMode, false, true, Key->Time, Origin.Y, Origin.X,
                      size.Y);
}

void TBaseExtBitmapPreviewEditor::Notify(TPreviewEditorNotification& N) {
  auto* picture = dynamic_cast<TBaseExtBitmapSlideShowObject*>(Object);
  // A second key means the picture moves, which ends background filling. This precedes the base
  // call so that N is passed on with Extra already set.
  if (picture != nullptr && MovementPath != nullptr && MovementPath->GetCount() > 1 &&
      picture->GetFillBackground()) {
    picture->PutFillBackground(false);
    N.Extra = 1;
  }
  TMovePanPreviewEditor::Notify(N);
}

// --- texts ---

void TTextPreviewEditor::SetMovementPath(TTimeToRectValue* P) {
  TMoveRectPreviewEditor::SetMovementPath(P);
  // When the editor works on P itself, its keys are left alone. Otherwise the keys after the first
  // give up their own size: key 2 inherits from key 1 and that from key 0, so one size holds along
  // the whole path.
  if (Path == nullptr || P == nullptr || P == Path) return;
  for (std::int32_t i = 1; i < Path->GetCount(); ++i) {
    auto* key = static_cast<TTimeRectValue*>(Path->GetKey(i));
    key->Width = rsInheritPrevious;
    key->Height = rsInheritPrevious;
  }
  SceneStale = true;
}

// The answer is the same for every index: a text placed in another way has no marks to drag.
bool TTextPreviewEditor::ShowMark(std::int32_t) {
  const auto* text = dynamic_cast<TBaseSimpleTextSlideShowObject*>(Object);
  return text == nullptr || text->GetPlacementMode() == tpmLayoutRect;
}

void TTextPreviewEditor::GetObjectRect(TPreviewEditorInfo& Info, TRect& R) {
  auto* text = dynamic_cast<TBaseSimpleTextSlideShowObject*>(Object);
  const TFixedRect& extent = text != nullptr ? text->GetTextExtent() : TFixedRect{};
  // Without a measured text extent there is no box to compute, so the base class's rectangle
  // serves.
  if (text == nullptr || extent.Right <= extent.Left || extent.Bottom <= extent.Top) {
    TMoveRectPreviewEditor::GetObjectRect(Info, R);
    return;
  }
  const TPoint size = ShowSize(Info, DisplayWidth, DisplayHeight);
  TFixedRect box;
  text->ComputeTextBox(TRect{0, 0, size.X, size.Y}, box, extent);
  // The box is in 16.16 fixed point and is rounded outwards so that no part of the text is cut
  // off: 688128 / 65536 = 10.5 becomes 10 on the left, 1327104 / 65536 = 20.25 becomes 21 on the
  // right. floor also rounds negative values outwards, which a plain cast would not.
  const auto down = [](TFixed v) { return static_cast<std::int32_t>(std::floor(v / 65536.0)); };
  const auto up = [](TFixed v) { return static_cast<std::int32_t>(std::ceil(v / 65536.0)); };
  R = TRect{down(box.Left), down(box.Top), up(box.Right), up(box.Bottom)};
}

void TTextPreviewEditor::Notify(TPreviewEditorNotification& N) {
  if (auto* text = dynamic_cast<TBaseSimpleTextSlideShowObject*>(Object)) {
    // A path with several keys needs the layout rectangle, the one placement for which ShowMark
    // shows marks. The output prepared for the old placement is released.
    if (Path != nullptr && Path->GetCount() > 1 && text->GetPlacementMode() != tpmLayoutRect) {
      text->SetPlacementMode(tpmLayoutRect);
      text->ReleaseOutput();
      N.Extra = 1;
    }
    if (N.Code & pencPathChanged) N.Extra = 1;
    if ((N.Code & TextFrameChangeBits) != 0 && text->GetRenderer() != nullptr) text->GetRenderer()->InvalidateLayout();
  }
  TMoveRectPreviewEditor::Notify(N);
}

// --- the picture-text-sound composite ---

TPicTextSoundPreviewEditor::TPicTextSoundPreviewEditor() : OwnPath(NewObject<TTimeToRectValue>()) {}

// Path points into OwnPath, which is destroyed before the base class destructors run; clearing it
// keeps them from seeing a dangling pointer.
TPicTextSoundPreviewEditor::~TPicTextSoundPreviewEditor() { Path = nullptr; }

// Key 0 has to be the layout rectangle and key 1 the caption, since ShowMark and Notify go by
// index. Without a composite the path stays empty, and the count check in Notify then prevents
// writing back.
void TPicTextSoundPreviewEditor::ReadComposite() {
  auto* composite = dynamic_cast<TPicTextSoundCompositeSlideShowObject*>(Object);
  OwnPath->ClearKeys();
  if (composite == nullptr) return;
  auto* picture = NewObject<TTimeRectValue>();
  picture->Time = 0;
  SetCompositeKeyFromRect(picture, composite->GetLayoutRect());
  OwnPath->AddKey(picture);
  auto* caption = NewObject<TTimeRectValue>();
  caption->Time = 1;
  SetCompositeKeyFromRect(caption, composite->GetCaptionRect());
  OwnPath->AddKey(caption);
}

void TPicTextSoundPreviewEditor::SetObject(TSlideShowObject* Value) {
  TCantAddPointsMoveRectPreviewEditor::SetObject(Value);
  // Filling and setting the path may raise notifications; while Reading is set, Notify does not
  // write them into the composite it is being read from.
  Reading = true;
  ReadComposite();
  // Path may still point to OwnPath from an earlier object; cleared, it makes SetPath see a change
  // from null each time.
  Path = nullptr;
  TCantAddPointsMoveRectPreviewEditor::SetPath(OwnPath.get());
  Reading = false;
}

// The caption's mark appears only while the caption is placed by its own rectangle; other indexes
// are shown regardless.
bool TPicTextSoundPreviewEditor::ShowMark(std::int32_t Index) {
  if (Index != 1) return true;
  const auto* composite = dynamic_cast<TPicTextSoundCompositeSlideShowObject*>(Object);
  return composite != nullptr && composite->GetCaptionPlacement() == cpCaptionRect;
}

TTimeRectValue* TPicTextSoundPreviewEditor::GetCurrentKey() {
  if (Path == nullptr || Current < 0 || Current >= Path->GetCount()) return nullptr;
  return static_cast<TTimeRectValue*>(Path->GetKey(Current));
}

void TPicTextSoundPreviewEditor::Notify(TPreviewEditorNotification& N) {
  auto* composite = dynamic_cast<TPicTextSoundCompositeSlideShowObject*>(Object);
  // Both rectangles are written whichever mark was moved, and before the base call, so whoever it
  // informs finds the composite up to date.
  if (composite != nullptr && !Reading && EditorPathWasChanged(N) && OwnPath->GetCount() >= 2) {
    TDoubleRect rect;
    OwnPath->GetKeyRelativeRect(0, true, rect);
    composite->SetLayoutRect(rect);
    OwnPath->GetKeyRelativeRect(1, true, rect);
    composite->SetCaptionRect(rect);
  }
  TCantAddPointsMoveRectPreviewEditor::Notify(N);
}

// --- registration ---

namespace {

// The closing null ends both loops below, so a further class goes before it; registering and
// unregistering then stay in step.
const TClass* const* SlideShowObjectPreviewEditorClasses() {
  static const TClass* const classes[] = {ClassOf<TBaseBitmapPreviewEditor>(), ClassOf<TBaseExtBitmapPreviewEditor>(),
                                          ClassOf<TTextPreviewEditor>(), ClassOf<TPicTextSoundPreviewEditor>(),
                                          nullptr};
  return classes;
}

}  // namespace

void InitializeSlideShowObjectPreviewEditors() {
  for (const TClass* const* cls = SlideShowObjectPreviewEditorClasses(); *cls != nullptr; ++cls) RegisterClass(*cls);
}

void FinalizeSlideShowObjectPreviewEditors() {
  for (const TClass* const* cls = SlideShowObjectPreviewEditorClasses(); *cls != nullptr; ++cls)
    UnRegisterClass(*cls);
}
