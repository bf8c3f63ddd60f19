// Handing a document's view states to the views: the first view of each
// state's class that can restore a state gets it, from the block's start.
#include "views/docking/ViewStateManager.h"

#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewStateInt.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A tree view reduced to its state: every tree operation is empty.
class TStatefulView : public TView, public IViewState {
  BV_CLASS(TStatefulView, TView)
  BV_INTERFACES(TView, IViewState)
public:
  explicit TStatefulView(QWidget* parent) : TView(parent) {}

  std::vector<std::string> Loaded;  // the strings read, one per state
  // Makes LoadViewState throw, to play a view that cannot read its state.
  bool Fail = false;

  // The tests' states are written by LoadStates, so this text is not among those they expect.
  void SaveViewState(TOrvStream* stream) override { stream->WriteString("unused"); }
  // Throws before anything is read or recorded, so a failing view ends with Loaded unchanged.
  void LoadViewState(TOrvStream* stream) override {
    if (Fail) throw std::runtime_error("damaged state");
    Loaded.push_back(stream->GetString());
  }

  void ChangesApplied() override {}
  void RefreshView() override {}
  void PropertiesChanged() override {}
  void TreeChanged(ISlideShowTreeControl*) override {}
  void SelectionChanged(ISlideShowControl*) override {}
  void SetSlideShow(TSlideShow*, TSlideShowObjectList*) override {}
  TObject* ViewObject() override { return this; }
  void SetOnActivate(TSlideShowTreeControlEvent) override {}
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
  TSlideShowObject* GetFirstSelected() override { return nullptr; }
  TSlideShowObject* GetLastSelected() override { return nullptr; }
  TSlideShowObject* GetNextSelected(TSlideShowObject*) override { return nullptr; }
  TOwnedObject<TSlideShowObjectList> GetSelectionWithChildren() override { return nullptr; }
  TOwnedObject<TSlideShowObjectList> GetTopSelectedObjects() override { return nullptr; }
  TOwnedObject<TSlideShowObjectList> GetSelectedObjects() override { return nullptr; }
  bool IsSelected(TSlideShowObject*) override { return false; }
  TSlideShowObject* GetFocusedObject() override { return nullptr; }
  void SetFocusedObject(TSlideShowObject*) override {}
  void UnselectAll() override {}
  void InvertSelection() override {}
  void SelectAll() override {}
  std::int32_t GetSelectedCount() override { return 0; }
  void FocusChanged(ISlideShowTreeControl*) override {}
  void SelectObject(TSlideShowObject*, bool) override {}
  void SelectObjects(TSlideShowObjectList*, bool) override {}
  void ScrollToObject(TSlideShowObject*) override {}
  TSlideShowObject* ScrollToPath(const TPath*) override { return nullptr; }
  TSlideShowTreeControlEvent GetOnTreeChanged() override { return {}; }
  void SetOnTreeChanged(TSlideShowTreeControlEvent) override {}
  TSlideShowTreeControlEvent GetOnFocusChanged() override { return {}; }
  void SetOnFocusChanged(TSlideShowTreeControlEvent) override {}
};

// Is a TStatefulView by inheritance but has a class name of its own. It shows that states go by
// class name: one for "TStatefulView" must not end up here.
class TOtherStatefulView : public TStatefulView {
  BV_CLASS(TOtherStatefulView, TStatefulView)
public:
  using TStatefulView::TStatefulView;
};

// A view that keeps no state.
class TPlainView : public TView {
  BV_CLASS(TPlainView, TView)
public:
  explicit TPlainView(QWidget* parent) : TView(parent) {}
};

// One entry of a block. ClassName is compared without regard to case: "tstatefulview" reaches a
// TStatefulView.
struct TState {
  std::string ClassName;
  std::string Text;  // stored as a string in the state's sub-chunk
};

// Reads a view-state block of the states into manager; with truncate, the
// block claims one state more than it holds.
void LoadStates(TViewStateManager& manager, const std::vector<TState>& states, bool truncate = false) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    // The inner scope ends the writer before the same memory is rewound and read.
    TOwnedObject<TOrvStreamWinTypes> writer(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbedded));
    // The count comes before the states. With one state and truncate it says 2, so reading runs
    // out of data at the second.
    writer->WriteInteger(static_cast<std::int32_t>(states.size()) + (truncate ? 1 : 0));
    for (const TState& state : states) {
      writer->WriteString(state.ClassName);
      // The class name stands outside the sub-chunk, so the receiver can be chosen before any of
      // the view's own data is read.
      writer->BeginWriteSubChunk();
      writer->WriteString(state.Text);
      writer->EndWriteSubChunk();
    }
  }
  // Writing left the position at the end; without this the reader would find nothing.
  memory->SetPosition(0);
  TOwnedObject<TOrvStreamWinTypes> reader(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbeddedRead));
  // Reader and memory are gone when this function returns, while ApplyStates is called later. The
  // manager therefore has to keep the states' data itself.
  manager.LoadFromStream(reader.get());
}

class ViewStateManagerApplyTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The first listed stateful view is the one FindView answers.
    First = Add<TStatefulView>();
    Plain = Add<TPlainView>();
    Second = Add<TStatefulView>();
    Other = Add<TOtherStatefulView>();
    // ApplyStates looks for the receivers among this manager's views.
    States.SetViewManager(&Manager);
  }
  template <class T>
  T* Add() {
    // The manager is the view's parent and frees it. Adding it to Views() is a separate step, and
    // the order of the Add calls is the order in which views are searched.
    auto* view = new T(&Manager);
    Manager.Views().Add(view);
    return view;
  }

  TViewManager Manager{nullptr};  // frees the views, its children, last
  TStatefulView* First = nullptr;
  TPlainView* Plain = nullptr;
  TStatefulView* Second = nullptr;
  TOtherStatefulView* Other = nullptr;
  // Declared last and so destroyed first, while the view manager it was given still exists.
  TViewStateManager States;
};

}  // namespace

TEST_F(ViewStateManagerApplyTest, EachStateReachesTheFirstViewOfItsClassThatTakesStates) {
  // Of the four states, the second names a class with no open view and the third a view that takes
  // no states. Both are passed over, and the fourth must still arrive.
  LoadStates(States, {{"TStatefulView", "eins"},
                      {"TCatalogView", "nicht offen"},
                      {"TPlainView", "ohne Zustand"},
                      {"tstatefulview", "zwei"}});
  States.ApplyStates();
  EXPECT_EQ(First->Loaded, (std::vector<std::string>{"eins", "zwei"}));
  // Same class as First but later in the list: a state goes to one view, not to all views of the
  // class.
  EXPECT_TRUE(Second->Loaded.empty());
  EXPECT_TRUE(Other->Loaded.empty());
  // Applying again reads each state from its start once more.
  States.ApplyStates();
  // Two states applied twice make 4 entries, and entry 2 is the first one of the second round.
  EXPECT_EQ(First->Loaded.size(), 4u);
  EXPECT_EQ(First->Loaded[2], "eins");
}

TEST_F(ViewStateManagerApplyTest, AViewFailingOnItsStateCostsOnlyThatView) {
  LoadStates(States, {{"TStatefulView", "kaputt"}, {"TOtherStatefulView", "weiter"}});
  // Set after loading, which does not call the views; the exception comes up in ApplyStates.
  First->Fail = true;
  // The exception has to be caught for each state separately. Caught around the whole loop, it
  // would keep "weiter" from Other.
  EXPECT_NO_THROW(States.ApplyStates());
  EXPECT_TRUE(First->Loaded.empty());
  EXPECT_EQ(Other->Loaded, std::vector<std::string>{"weiter"});
}

TEST_F(ViewStateManagerApplyTest, ADamagedBlockLeavesNoStatesToApply) {
  LoadStates(States, {{"TStatefulView", "eins"}}, /*truncate=*/true);
  // The first state was complete, yet it is dropped too: a block counts as a whole or not at all.
  EXPECT_TRUE(States.States().empty());
  States.ApplyStates();
  EXPECT_TRUE(First->Loaded.empty());
}
