#pragma once
// The base of every view that shows the current slideshow, and the base of
// the views that edit the properties of the selected objects.
//
// A view is reached by its host only through ISlideShowControl: the host
// hands it the slideshow and the shared selection list, sets its six events
// and tells it about changes. A view that changes something fires an event;
// it never calls another view.
//
// Main thread only.

#include "views/docking/ViewManager.h"
#include "views/info/SlideShowControlInterfaces.h"

#include <cstdint>
#include <string>
#include <utility>

class TSlideShowControlView : public TView, public ISlideShowControl {
  BV_CLASS(TSlideShowControlView, TView)
  BV_INTERFACES(TView, ISlideShowControl)
public:
  static constexpr int DesignWidth = 284;
  static constexpr int DesignHeight = 211;

  explicit TSlideShowControlView(QWidget* parent);
  // Lets go of the slideshow first (ReleaseSlideShow).
  ~TSlideShowControlView() override;

  // The events, set by the host through the interface; each fires only when set.
  TSlideShowTreeControlEvent OnActivate;
  TSlideShowControlEvent OnChanged;
  TSlideShowGetFilesEvent OnGetFiles;
  TSlideShowGetToolBoxPresetEvent OnGetToolBoxPreset;
  TSlideShowControlEvent OnSelectionChanged;
  TSlideShowExecuteObjectEvent OnExecuteObject;

  TSlideShow* GetSlideShow() const { return FSlideShow; }
  TSlideShowObjectList* GetSelection() const { return FSelection; }
  // True when the view made its slideshow and selection itself.
  bool GetOwnsSlideShow() const { return FOwnsSlideShow; }
  TSlideShowObject* GetCurrentObject() const { return FCurrentObject; }
  TSlideShowObject* GetPreviousObject() const { return FPreviousObject; }
  ISlideShowControl* AsSlideShowControl() { return this; }

  // Focus moved into the view from outside it; nothing here.
  virtual void FrameEnter(TObject* sender);
  // A different object becomes current; the old one becomes the previous
  // one and CurrentObjectChanged follows.
  virtual void SetCurrentObject(TSlideShowObject* obj);
  virtual void DoSelectionChanged();
  virtual void DoChanged();
  virtual void DoExecuteObject();
  // Frees what the view made itself and forgets slideshow, selection and
  // the current and previous objects.
  virtual void ReleaseSlideShow();
  virtual void CurrentObjectChanged() {}

  // ISlideShowControl; the notifications do nothing here.
  void ChangesApplied() override {}
  void RefreshView() override {}
  void PropertiesChanged() override {}
  void TreeChanged(ISlideShowTreeControl*) override {}
  void SelectionChanged(ISlideShowControl*) override {}
  void SetSlideShow(TSlideShow* slideShow, TSlideShowObjectList* selection) override;
  TObject* ViewObject() override { return this; }
  void SetOnActivate(TSlideShowTreeControlEvent handler) override { OnActivate = std::move(handler); }
  TSlideShowTreeControlEvent GetOnActivate() override { return OnActivate; }
  void SetOnChanged(TSlideShowControlEvent handler) override { OnChanged = std::move(handler); }
  TSlideShowControlEvent GetOnChanged() override { return OnChanged; }
  TSlideShowControlEvent GetOnSelectionChanged() override { return OnSelectionChanged; }
  void SetOnSelectionChanged(TSlideShowControlEvent handler) override { OnSelectionChanged = std::move(handler); }
  void SetOnGetFiles(TSlideShowGetFilesEvent handler) override { OnGetFiles = std::move(handler); }
  TSlideShowGetFilesEvent GetOnGetFiles() override { return OnGetFiles; }
  void SetOnGetToolBoxPreset(TSlideShowGetToolBoxPresetEvent handler) override {
    OnGetToolBoxPreset = std::move(handler);
  }
  TSlideShowGetToolBoxPresetEvent GetOnGetToolBoxPreset() override { return OnGetToolBoxPreset; }
  TSlideShowExecuteObjectEvent GetOnExecuteObject() override { return OnExecuteObject; }
  void SetOnExecuteObject(TSlideShowExecuteObjectEvent handler) override { OnExecuteObject = std::move(handler); }

private:
  TSlideShowObject* FCurrentObject = nullptr;
  TSlideShowObject* FPreviousObject = nullptr;
  TSlideShow* FSlideShow = nullptr;
  TSlideShowObjectList* FSelection = nullptr;
  bool FOwnsSlideShow = false;
};

// A view that edits properties of the selected objects. Every edit is
// bracketed by BeginChange and EndChange (EndChange also when the edit
// throws); the outermost BeginChange records the selected objects as one
// undo step of kind modify, nested pairs record nothing more.
class TSlideShowObjectPropertyViewBase : public TSlideShowControlView {
  BV_CLASS(TSlideShowObjectPropertyViewBase, TSlideShowControlView)
public:
  explicit TSlideShowObjectPropertyViewBase(QWidget* parent);

  // Without a slideshow nothing is recorded, but the nesting still counts,
  // so the matching EndChange stays balanced.
  virtual void BeginChange(const std::string& caption);
  // Never goes below 0.
  virtual void EndChange();
  // Shows the properties of the selected objects; nothing here.
  virtual void ShowSelection() {}
  std::int32_t GetChangeNesting() const { return FChangeNesting; }

  void SelectionChanged(ISlideShowControl* sender) override;

protected:
  // One nesting level more without recording, for a descendant that records
  // the outermost change its own way.
  void CountChange() { ++FChangeNesting; }

private:
  std::int32_t FChangeNesting = 0;
};
