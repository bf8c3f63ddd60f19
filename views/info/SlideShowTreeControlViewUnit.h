#pragma once
// The base of the views that show the slideshow's objects as a tree of nodes
// with a selection and a focused node. The host reaches them through
// ISlideShowTreeControl: it asks the active tree view for its selection and
// focused object, and keeps several tree views in step by passing each
// one's focus and selection changes on to the others.
//
// The base answers every query with nil, false or 0 and ignores every
// command, except that selecting a collection with recursion selects its
// children and that scrolling to an object scrolls to its path.
//
// Main thread only.

#include "views/info/SlideShowControlViewUnit.h"

// ISlideShowTreeControl derives from ISlideShowControl, which the control
// view implements already; a class holding both needs every method of the
// second copy forwarded to the first. A descendant that overrides one of
// them overrides both copies.
#define BV_FORWARD_SLIDESHOW_CONTROL(Base)                                                              \
  void ChangesApplied() override { Base::ChangesApplied(); }                                            \
  void RefreshView() override { Base::RefreshView(); }                                                  \
  void PropertiesChanged() override { Base::PropertiesChanged(); }                                      \
  void TreeChanged(ISlideShowTreeControl* sender) override { Base::TreeChanged(sender); }               \
  void SelectionChanged(ISlideShowControl* sender) override { Base::SelectionChanged(sender); }         \
  void SetSlideShow(TSlideShow* slideShow, TSlideShowObjectList* selection) override {                  \
    Base::SetSlideShow(slideShow, selection);                                                           \
  }                                                                                                     \
  TObject* ViewObject() override { return Base::ViewObject(); }                                         \
  void SetOnActivate(TSlideShowTreeControlEvent handler) override { Base::SetOnActivate(handler); }     \
  TSlideShowTreeControlEvent GetOnActivate() override { return Base::GetOnActivate(); }                 \
  void SetOnChanged(TSlideShowControlEvent handler) override { Base::SetOnChanged(handler); }           \
  TSlideShowControlEvent GetOnChanged() override { return Base::GetOnChanged(); }                       \
  TSlideShowControlEvent GetOnSelectionChanged() override { return Base::GetOnSelectionChanged(); }     \
  void SetOnSelectionChanged(TSlideShowControlEvent handler) override {                                 \
    Base::SetOnSelectionChanged(handler);                                                               \
  }                                                                                                     \
  void SetOnGetFiles(TSlideShowGetFilesEvent handler) override { Base::SetOnGetFiles(handler); }        \
  TSlideShowGetFilesEvent GetOnGetFiles() override { return Base::GetOnGetFiles(); }                    \
  void SetOnGetToolBoxPreset(TSlideShowGetToolBoxPresetEvent handler) override {                        \
    Base::SetOnGetToolBoxPreset(handler);                                                               \
  }                                                                                                     \
  TSlideShowGetToolBoxPresetEvent GetOnGetToolBoxPreset() override { return Base::GetOnGetToolBoxPreset(); } \
  TSlideShowExecuteObjectEvent GetOnExecuteObject() override { return Base::GetOnExecuteObject(); }     \
  void SetOnExecuteObject(TSlideShowExecuteObjectEvent handler) override { Base::SetOnExecuteObject(handler); }

class TSlideShowTreeControlView : public TSlideShowControlView, public ISlideShowTreeControl {
  BV_CLASS(TSlideShowTreeControlView, TSlideShowControlView)
  BV_INTERFACES(TSlideShowControlView, ISlideShowTreeControl)
public:
  explicit TSlideShowTreeControlView(QWidget* parent);

  // Set by the host through the interface; each fires only when set.
  TSlideShowTreeControlEvent OnFocusChanged;
  TSlideShowTreeControlEvent OnTreeChanged;

  ISlideShowTreeControl* AsSlideShowTreeControl() { return this; }

  // Fire OnFocusChanged and OnTreeChanged with this view.
  virtual void DoFocusChanged();
  virtual void DoTreeChanged();
  // Fires OnActivate with this view: the host makes it its active tree view.
  void FrameEnter(TObject* sender) override;

  BV_FORWARD_SLIDESHOW_CONTROL(TSlideShowControlView)

  // ISlideShowTreeControl
  TSlideShowObject* GetFirstSelected() override { return nullptr; }
  TSlideShowObject* GetLastSelected() override { return nullptr; }
  TSlideShowObject* GetNextSelected(TSlideShowObject*) override { return nullptr; }
  TOwnedObject<TSlideShowObjectList> GetSelectionWithChildren() override;
  TOwnedObject<TSlideShowObjectList> GetTopSelectedObjects() override;
  TOwnedObject<TSlideShowObjectList> GetSelectedObjects() override;
  bool IsSelected(TSlideShowObject*) override { return false; }
  TSlideShowObject* GetFocusedObject() override { return nullptr; }
  void SetFocusedObject(TSlideShowObject*) override {}
  void UnselectAll() override {}
  void InvertSelection() override {}
  void SelectAll() override {}
  std::int32_t GetSelectedCount() override { return 0; }
  void FocusChanged(ISlideShowTreeControl*) override {}
  // With recurse, a collection's children (when it has a child list) too.
  void SelectObject(TSlideShowObject* obj, bool recurse) override;
  void SelectObjects(TSlideShowObjectList* list, bool recurse) override;
  // Scrolls to obj's path; nil does nothing.
  void ScrollToObject(TSlideShowObject* obj) override;
  TSlideShowObject* ScrollToPath(const TPath*) override { return nullptr; }
  TSlideShowTreeControlEvent GetOnTreeChanged() override { return OnTreeChanged; }
  void SetOnTreeChanged(TSlideShowTreeControlEvent handler) override { OnTreeChanged = std::move(handler); }
  TSlideShowTreeControlEvent GetOnFocusChanged() override { return OnFocusChanged; }
  void SetOnFocusChanged(TSlideShowTreeControlEvent handler) override { OnFocusChanged = std::move(handler); }
};
