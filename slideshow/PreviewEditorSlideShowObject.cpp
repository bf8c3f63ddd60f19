/*
 * Gives an object an editor made on demand: GetEditor calls the CreateEditor hook, attaches the
 * result and keeps owning it until release or destruction.
 */
#include "slideshow/PreviewEditorSlideShowObject.h"

// Derived parts are gone by now, so this class's own FreeEditor runs; an exception leaving a
// destructor would end the program.
TPreviewEditorSlideShowObject::~TPreviewEditorSlideShowObject() {
  try {
    ReleaseEditor();
  } catch (...) {
  }
}

TPreviewEditorBase* TPreviewEditorSlideShowObject::GetEditor() {
  // A nil result is not remembered, so the next call tries CreateEditor again.
  if (!FEditor) {
    FEditor = CreateEditor();
    if (FEditor) AttachEditor(FEditor.get());
  }
  return FEditor.get();
}

void TPreviewEditorSlideShowObject::ReleaseEditor() {
  if (FEditor) FreeEditor();
}

void TPreviewEditorSlideShowObject::StopPlaying() {
  Inherited::StopPlaying();
  if (FEditor) FEditor->SetPrepared(false);
}

TOwnedObject<TPreviewEditorBase> TPreviewEditorSlideShowObject::CreateEditor() { return nullptr; }

void TPreviewEditorSlideShowObject::AttachEditor(TPreviewEditorBase* editor) { editor->SetObject(this); }

void TPreviewEditorSlideShowObject::SetEditorPath(TPreviewEditorBase* editor, TTimeToRectValue* path) {
  if (const IPtr<IItemPreviewEditor> item = Query<IItemPreviewEditor>(static_cast<IPreviewEditor*>(editor)))
    item->SetPath(path);
}

void TPreviewEditorSlideShowObject::FreeEditor() { FEditor.reset(); }
