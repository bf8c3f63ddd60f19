/*
 * Stands in for the tree control in tests of code that reads a slideshow selection. A test fills
 * three public vectors, and the query methods answer from them, either object by object or as
 * newly built lists. Calls that would change the selection, the focus or the view have no effect,
 * so the vectors change only when the test writes to them. Handlers passed to the setters are
 * dropped, so the test gets no notification through them.
 */
#pragma once
// A slideshow tree control whose selection lists are plain lists the test
// sets; everything else does nothing.

#include "framework/InterfaceImp.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/info/SlideShowControlInterfaces.h"

#include <algorithm>
#include <vector>

class TFakeSlideShowTreeControl : public TInterfaceImp, public ISlideShowTreeControl {
  BV_CLASS(TFakeSlideShowTreeControl, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, Via<ISlideShowControl, ISlideShowTreeControl>, ISlideShowTreeControl)
public:
  void ChangesApplied() override {}
  void RefreshView() override {}
  void PropertiesChanged() override {}
  void TreeChanged(ISlideShowTreeControl*) override {}
  void SelectionChanged(ISlideShowControl*) override {}
  void SetSlideShow(TSlideShow*, TSlideShowObjectList*) override {}
  TObject* ViewObject() override { return this; }
  void SetOnActivate(TSlideShowTreeControlEvent) override {}
  // The handler getters answer an empty handler even after a setter was called, so code under test
  // can't save a handler here and restore it later.
  TSlideShowTreeControlEvent GetOnActivate() override { return {}; }
  void SetOnChanged(TSlideShowControlEvent) override {}
  TSlideShowControlEvent GetOnChanged() override { return {}; }
  TSlideShowControlEvent GetOnSelectionChanged() override { return {}; }
  void SetOnSelectionChanged(TSlideShowControlEvent) override {}
  void SetOnGetFiles(TSlideShowGetFilesEvent) override {}
  TSlideShowGetFilesEvent GetOnGetFiles() override { return {}; }
  void SetOnGetToolBoxPreset(TSlideShowGetToolBoxPresetEvent) override {}
  TSlideShowGetToolBoxPresetEvent GetOnGetToolBoxPreset() override { return {}; }
  TSlideShowExecuteObjectEvent GetOnExecuteObject() override { return {}; }
  void SetOnExecuteObject(TSlideShowExecuteObjectEvent) override {}

  // The empty check is needed because front() and back() are undefined on an empty vector.
  TSlideShowObject* GetFirstSelected() override { return Selected.empty() ? nullptr : Selected.front(); }
  TSlideShowObject* GetLastSelected() override { return Selected.empty() ? nullptr : Selected.back(); }
  // Looks the object up anew on each call. With Selected = {a, b, c}, b gives c, while c and an
  // object outside the list give null. The end test must come before the increment. An object may
  // stand in Selected only once: the search stops at its first place, so a walk over {a, b, a}
  // would never end.
  TSlideShowObject* GetNextSelected(TSlideShowObject* obj) override {
    auto at = std::find(Selected.begin(), Selected.end(), obj);
    if (at == Selected.end() || ++at == Selected.end()) return nullptr;
    return *at;
  }
  TOwnedObject<TSlideShowObjectList> GetSelectionWithChildren() override { return ListOf(WithChildren); }
  TOwnedObject<TSlideShowObjectList> GetTopSelectedObjects() override { return ListOf(TopSelected); }
  TOwnedObject<TSlideShowObjectList> GetSelectedObjects() override { return ListOf(Selected); }
  bool IsSelected(TSlideShowObject* obj) override {
    return std::find(Selected.begin(), Selected.end(), obj) != Selected.end();
  }
  TSlideShowObject* GetFocusedObject() override { return nullptr; }
  void SetFocusedObject(TSlideShowObject*) override {}
  void UnselectAll() override {}
  void InvertSelection() override {}
  void SelectAll() override {}
  std::int32_t GetSelectedCount() override { return static_cast<std::int32_t>(Selected.size()); }
  void FocusChanged(ISlideShowTreeControl*) override {}
  void SelectObject(TSlideShowObject*, bool) override {}
  void SelectObjects(TSlideShowObjectList*, bool) override {}
  void ScrollToObject(TSlideShowObject*) override {}
  TSlideShowObject* ScrollToPath(const TPath*) override { return nullptr; }
  TSlideShowTreeControlEvent GetOnTreeChanged() override { return {}; }
  void SetOnTreeChanged(TSlideShowTreeControlEvent) override {}
  TSlideShowTreeControlEvent GetOnFocusChanged() override { return {}; }
  void SetOnFocusChanged(TSlideShowTreeControlEvent) override {}

  // The three vectors are independent: nothing derives the top objects or the children from
  // Selected, so a test fills each one its code asks for. The pointers are not owned here.
  std::vector<TSlideShowObject*> Selected;
  std::vector<TSlideShowObject*> TopSelected;
  std::vector<TSlideShowObject*> WithChildren;

private:
  // Each call builds a new list that the caller owns, so later changes to the vector don't reach a
  // list already handed out.
  static TOwnedObject<TSlideShowObjectList> ListOf(const std::vector<TSlideShowObject*>& objects) {
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, false));
    for (TSlideShowObject* obj : objects) list->Add(obj);
    return list;
  }
};
