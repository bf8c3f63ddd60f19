/*
 * Lets one tree view answer as IViewState through a separate object. Tree calls go unchanged to
 * FView, while SaveViewState and LoadViewState run the two handlers given at construction. When
 * TViewStateManager applies its states to such a view, its LoadViewState call therefore ends in
 * FLoad. The object keeps no tree state of its own, so calls made here and calls made on the view
 * directly act on the same selection, focus and event handlers.
 */
#pragma once
// IViewState for a tree view that implements ISlideShowTreeControl already:
// a view deriving from both would hold two copies of the tree interface. The
// view answers IViewState with this member, which passes every tree call on
// to the view's own interface and the two state calls to the view's
// handlers. Its identity and reference count are the view's.

#include "slideshow/SlideShowObjectList.h"
#include "views/docking/ViewStateInt.h"

#include <functional>

class TViewStateForwarder final : public IViewState {
public:
  using TStateHandler = std::function<void(TOrvStream* stream)>;

  // The view must not be null and both handlers must be set: FView is used without a test, and
  // calling an empty std::function throws std::bad_function_call.
  TViewStateForwarder(ISlideShowTreeControl* view, TStateHandler save, TStateHandler load)
      : FView(view), FSave(std::move(save)), FLoad(std::move(load)) {}
  // A copy would be a second IViewState object for the same view, with handlers that still act on
  // that view.
  TViewStateForwarder(const TViewStateForwarder&) = delete;
  TViewStateForwarder& operator=(const TViewStateForwarder&) = delete;

  // Only IViewState is answered here. Any other interface, the tree interface included, is asked
  // of the view, so the caller gets the view's own pointer and not this object.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (iid == IIDOf<IViewState>()) {
      // The reference handed out with the pointer is counted on the view, where the matching
      // Release goes too.
      AddRef();
      *obj = static_cast<IViewState*>(this);
      return S_OK;
    }
    return FView->QueryInterface(iid, obj);
  }
  std::int32_t AddRef() override { return FView->AddRef(); }
  // Releasing never deletes this object; its lifetime is that of whatever holds it, and pointers
  // to it must not outlive that.
  std::int32_t Release() override { return FView->Release(); }

  void SaveViewState(TOrvStream* stream) override { FSave(stream); }
  // An exception from the handler passes through to the caller; TViewStateManager::ApplyStates
  // catches it and goes on with the next state.
  void LoadViewState(TOrvStream* stream) override { FLoad(stream); }

  // ISlideShowControl
  void ChangesApplied() override { FView->ChangesApplied(); }
  void RefreshView() override { FView->RefreshView(); }
  void PropertiesChanged() override { FView->PropertiesChanged(); }
  // The sender is passed on as it came, so the view can still compare it with the interface
  // pointers it knows.
  void TreeChanged(ISlideShowTreeControl* sender) override { FView->TreeChanged(sender); }
  void SelectionChanged(ISlideShowControl* sender) override { FView->SelectionChanged(sender); }
  void SetSlideShow(TSlideShow* slideShow, TSlideShowObjectList* selection) override {
    FView->SetSlideShow(slideShow, selection);
  }
  TObject* ViewObject() override { return FView->ViewObject(); }
  void SetOnActivate(TSlideShowTreeControlEvent handler) override { FView->SetOnActivate(std::move(handler)); }
  TSlideShowTreeControlEvent GetOnActivate() override { return FView->GetOnActivate(); }
  void SetOnChanged(TSlideShowControlEvent handler) override { FView->SetOnChanged(std::move(handler)); }
  TSlideShowControlEvent GetOnChanged() override { return FView->GetOnChanged(); }
  TSlideShowControlEvent GetOnSelectionChanged() override { return FView->GetOnSelectionChanged(); }
  void SetOnSelectionChanged(TSlideShowControlEvent handler) override {
    FView->SetOnSelectionChanged(std::move(handler));
  }
  void SetOnGetFiles(TSlideShowGetFilesEvent handler) override { FView->SetOnGetFiles(std::move(handler)); }
  TSlideShowGetFilesEvent GetOnGetFiles() override { return FView->GetOnGetFiles(); }
  void SetOnGetToolBoxPreset(TSlideShowGetToolBoxPresetEvent handler) override {
    FView->SetOnGetToolBoxPreset(std::move(handler));
  }
  TSlideShowGetToolBoxPresetEvent GetOnGetToolBoxPreset() override { return FView->GetOnGetToolBoxPreset(); }
  TSlideShowExecuteObjectEvent GetOnExecuteObject() override { return FView->GetOnExecuteObject(); }
  void SetOnExecuteObject(TSlideShowExecuteObjectEvent handler) override {
    FView->SetOnExecuteObject(std::move(handler));
  }

  // ISlideShowTreeControl
  TSlideShowObject* GetFirstSelected() override { return FView->GetFirstSelected(); }
  TSlideShowObject* GetLastSelected() override { return FView->GetLastSelected(); }
  TSlideShowObject* GetNextSelected(TSlideShowObject* obj) override { return FView->GetNextSelected(obj); }
  // Ownership of the list passes straight through to the caller, as it does in the two calls
  // below.
  TOwnedObject<TSlideShowObjectList> GetSelectionWithChildren() override { return FView->GetSelectionWithChildren(); }
  TOwnedObject<TSlideShowObjectList> GetTopSelectedObjects() override { return FView->GetTopSelectedObjects(); }
  TOwnedObject<TSlideShowObjectList> GetSelectedObjects() override { return FView->GetSelectedObjects(); }
  bool IsSelected(TSlideShowObject* obj) override { return FView->IsSelected(obj); }
  TSlideShowObject* GetFocusedObject() override { return FView->GetFocusedObject(); }
  void SetFocusedObject(TSlideShowObject* obj) override { FView->SetFocusedObject(obj); }
  void UnselectAll() override { FView->UnselectAll(); }
  void InvertSelection() override { FView->InvertSelection(); }
  void SelectAll() override { FView->SelectAll(); }
  std::int32_t GetSelectedCount() override { return FView->GetSelectedCount(); }
  void FocusChanged(ISlideShowTreeControl* sender) override { FView->FocusChanged(sender); }
  void SelectObject(TSlideShowObject* obj, bool recurse) override { FView->SelectObject(obj, recurse); }
  void SelectObjects(TSlideShowObjectList* list, bool recurse) override { FView->SelectObjects(list, recurse); }
  void ScrollToObject(TSlideShowObject* obj) override { FView->ScrollToObject(obj); }
  TSlideShowObject* ScrollToPath(const TPath* path) override { return FView->ScrollToPath(path); }
  TSlideShowTreeControlEvent GetOnTreeChanged() override { return FView->GetOnTreeChanged(); }
  void SetOnTreeChanged(TSlideShowTreeControlEvent handler) override { FView->SetOnTreeChanged(std::move(handler)); }
  TSlideShowTreeControlEvent GetOnFocusChanged() override { return FView->GetOnFocusChanged(); }
  void SetOnFocusChanged(TSlideShowTreeControlEvent handler) override {
    FView->SetOnFocusChanged(std::move(handler));
  }

private:
  // Not owned and not counted: the view has to outlive each call made through this object.
  ISlideShowTreeControl* FView;
  TStateHandler FSave;
  TStateHandler FLoad;
};
