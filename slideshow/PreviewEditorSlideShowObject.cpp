#include "slideshow/PreviewEditorSlideShowObject.h"

#include "framework/ChangeNotifierImp.h"
#include "framework/vcl/ClassRegistry.h"

std::int32_t TPreviewEditorBase::Subscribe(TChangeHandler handler) {
  const std::int32_t handle = FNextHandle++;
  FHandlers.emplace(handle, std::move(handler));
  return handle;
}

void TPreviewEditorBase::Unsubscribe(std::int32_t handle) { FHandlers.erase(handle); }

void TPreviewEditorBase::NotifyChange() {
  // A handler may unsubscribe itself: walk a copy.
  const auto handlers = FHandlers;
  for (const auto& [handle, handler] : handlers)
    if (handler) handler();
}

IPtr<IChangeNotifier> TPreviewEditorBase::GetChangeNotifier() {
  if (!FChangeNotifier) FChangeNotifier = NewChangeNotifier();
  return FChangeNotifier;
}

IPtr<IChangeNotifier> TPreviewEditorBase::GetDestroyNotifier() {
  if (!FDestroyNotifier) FDestroyNotifier = NewChangeNotifier();
  return FDestroyNotifier;
}

void TPreviewEditorBase::DoChange(std::int32_t code) {
  if (OnChange) OnChange(this, code);
}

TOwnedObject<TPreviewEditorBase> CreatePreviewEditorByName(const std::string& className) {
  const TClass* cls = GetClass(className);
  if (cls == nullptr || !cls->InheritsFrom(ClassOf<TPreviewEditorBase>())) return nullptr;
  return TOwnedObject<TPreviewEditorBase>(CreateAs<TPreviewEditorBase>(cls));
}

TPreviewEditorSlideShowObject::~TPreviewEditorSlideShowObject() {
  try {
    ReleaseEditor();
  } catch (...) {
  }
}

TPreviewEditorBase* TPreviewEditorSlideShowObject::GetEditor() {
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

void TPreviewEditorSlideShowObject::AttachEditor(TPreviewEditorBase* editor) { editor->SetEditedObject(this); }

void TPreviewEditorSlideShowObject::FreeEditor() { FEditor.reset(); }
