// The tree views' base: its empty answers, the recursion of selecting a
// collection, scrolling to an object by its path, and the events, reached
// through the view and through both copies of its interfaces.
#include "views/info/SlideShowTreeControlViewUnit.h"

#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/StoredTestObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records what the base asks of the operations a real tree implements.
class TRecordingTreeView : public TSlideShowTreeControlView {
  BV_CLASS(TRecordingTreeView, TSlideShowTreeControlView)
public:
  explicit TRecordingTreeView(QWidget* parent = nullptr) : TSlideShowTreeControlView(parent) {}

  void SelectObject(TSlideShowObject* obj, bool recurse) override {
    // Recorded before the base runs, so a collection stands in front of its children. The base
    // recurses by calling SelectObject again, which lands here for every descendant.
    Selected.push_back(obj ? static_cast<TListStoreObject*>(obj)->Name : "nil");
    TSlideShowTreeControlView::SelectObject(obj, recurse);
  }
  TSlideShowObject* ScrollToPath(const TPath* path) override {
    // Keeps a copy of the path. A null pointer is stored as {-1}, so that it can't be mistaken for
    // the empty path of an object that is in no list.
    Paths.push_back(path ? *path : TPath{-1});
    return Answer;
  }

  std::vector<std::string> Selected;
  std::vector<TPath> Paths;
  TSlideShowObject* Answer = nullptr;
};

// a, c[c1, e[], d[d1]], n (a collection without child list) in a slideshow.
class TreeControlViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    Show.reset(NewObject<TSlideShow>());
    A = Stored("a");
    C = StoredCollection("c");
    N = StoredCollection("n");
    Show->Objects()->Add(A);
    Show->Objects()->Add(C);
    C->CreateChildList()->Add(Stored("c1"));
    auto* e = StoredCollection("e");
    // The collection e gets a child list that stays empty, while n gets none: two different cases
    // for the recursion, which has to cope with a missing list.
    e->CreateChildList();
    C->GetChildList()->Add(e);
    D = StoredCollection("d");
    C->GetChildList()->Add(D);
    D->CreateChildList()->Add(Stored("d1"));
    Show->Objects()->Add(N);
    View.reset(NewObject<TRecordingTreeView>());
  }
  void TearDown() override {
    View.reset();
    Show.reset();
  }

  std::string SelectedText() {
    std::string text;
    for (const std::string& name : View->Selected) text += (text.empty() ? "" : " ") + name;
    // Clearing makes each check see only the calls made since the last one.
    View->Selected.clear();
    return text;
  }

  TOwnedObject<TSlideShow> Show;
  TListStoreObject* A = nullptr;
  TListStoreCollection* C = nullptr;
  TListStoreCollection* D = nullptr;
  TListStoreCollection* N = nullptr;
  std::unique_ptr<TRecordingTreeView> View;
};

TEST_F(TreeControlViewTest, TheBaseAnswersNothingAndIgnoresCommands) {
  // The base itself is built here, not the recorder, so the answers are its own.
  auto view = std::unique_ptr<TSlideShowTreeControlView>(NewObject<TSlideShowTreeControlView>(nullptr));
  ISlideShowTreeControl* tree = view->AsSlideShowTreeControl();
  EXPECT_EQ(tree->GetFirstSelected(), nullptr);
  EXPECT_EQ(tree->GetLastSelected(), nullptr);
  EXPECT_EQ(tree->GetNextSelected(A), nullptr);
  EXPECT_FALSE(tree->GetSelectionWithChildren());
  EXPECT_FALSE(tree->GetTopSelectedObjects());
  EXPECT_FALSE(tree->GetSelectedObjects());
  EXPECT_FALSE(tree->IsSelected(A));
  EXPECT_FALSE(tree->IsSelected(nullptr));
  EXPECT_EQ(tree->GetFocusedObject(), nullptr);
  EXPECT_EQ(tree->GetSelectedCount(), 0);
  const TPath path{0};
  EXPECT_EQ(tree->ScrollToPath(&path), nullptr);
  EXPECT_FALSE(tree->GetOnTreeChanged());
  EXPECT_FALSE(tree->GetOnFocusChanged());

  // Commands change nothing that a query would show, and touch no object.
  tree->SetFocusedObject(A);
  tree->SelectAll();
  tree->InvertSelection();
  tree->SelectObject(C, true);
  tree->SelectObjects(Show->Objects(), true);
  tree->SelectObjects(nullptr, true);
  tree->ScrollToObject(D);
  tree->FocusChanged(tree);
  tree->UnselectAll();
  EXPECT_EQ(tree->GetFocusedObject(), nullptr);
  EXPECT_EQ(tree->GetSelectedCount(), 0);
  EXPECT_EQ(TreeOf(Show->Objects()), "a c[c1 e[] d[d1]] n");
  // Without handlers, nothing fires.
  view->DoFocusChanged();
  view->DoTreeChanged();
  // FrameEnter is the call that fires the activate handler. Here none is set, and the null
  // argument has to be accepted too.
  view->FrameEnter(nullptr);
}

TEST_F(TreeControlViewTest, SelectingWithRecursionWalksCollectionsDepthFirst) {
  struct Case {
    const char* what;
    TSlideShowObject* obj;
    bool recurse;
    const char* selected;
  };
  // With recursion c gives itself, then c1, e with nothing below it, d and d1. A collection
  // without child list gives only itself. Nil still counts as one call and leaves "nil" in the
  // record.
  const Case cases[] = {
      {"a collection", C, true, "c c1 e d d1"},
      {"a collection without recursion", C, false, "c"},
      {"a collection without child list", N, true, "n"},
      {"an object", A, true, "a"},
      {"nil", nullptr, true, "nil"},
  };
  // Through the interface, which must reach the descendant's override too.
  ISlideShowTreeControl* tree = View->AsSlideShowTreeControl();
  for (const Case& c : cases) {
    tree->SelectObject(c.obj, c.recurse);
    EXPECT_EQ(SelectedText(), c.selected) << c.what;
  }

  // SelectObjects goes through SelectObject for every item and passes the flag on: true gives
  // seven names, false only the three at the top.
  tree->SelectObjects(Show->Objects(), true);
  EXPECT_EQ(SelectedText(), "a c c1 e d d1 n");
  tree->SelectObjects(Show->Objects(), false);
  EXPECT_EQ(SelectedText(), "a c n");
  TOwnedObject<TSlideShowObjectList> empty(NewObject<TSlideShowObjectList>(nullptr, false));
  // Neither an empty list nor nil may reach SelectObject. One check serves for both, since any
  // call would leave a name.
  tree->SelectObjects(empty.get(), true);
  tree->SelectObjects(nullptr, true);
  EXPECT_EQ(SelectedText(), "");
}

TEST_F(TreeControlViewTest, ScrollingToAnObjectScrollsToItsPath) {
  TSlideShowObject* d1 = D->GetChildList()->Items(0);
  TOwnedObject<TListStoreObject> loose(Stored("loose"));
  ISlideShowTreeControl* tree = View->AsSlideShowTreeControl();
  tree->ScrollToObject(d1);
  tree->ScrollToObject(N);
  tree->ScrollToObject(loose.get());  // in no list: the empty path
  tree->ScrollToObject(nullptr);      // no call at all
  // Four calls leave three paths. The assertion ends the test on a wrong count, before the
  // indexing below could run past the end.
  ASSERT_EQ(View->Paths.size(), 3u);
  // In the slideshow c is at index 1, d is at 2 in c behind c1 and e, and d1 is at 0 in d.
  EXPECT_EQ(View->Paths[0], (TPath{1, 2, 0}));
  EXPECT_EQ(View->Paths[1], (TPath{2}));
  EXPECT_EQ(View->Paths[2], TPath());
}

TEST_F(TreeControlViewTest, EventsFireWithTheViewsTreeInterface) {
  ISlideShowTreeControl* tree = View->AsSlideShowTreeControl();
  std::vector<std::string> fired;
  auto handler = [&](const char* name) {
    // The handler copies name, a parameter that is gone by the time it runs, but holds fired by
    // reference. That vector dies before TearDown frees View, so the handlers are taken off again
    // before the test ends.
    return [&fired, name, tree](ISlideShowTreeControl* sender) {
      // The sender has to be the same interface pointer that AsSlideShowTreeControl returned.
      EXPECT_EQ(sender, tree) << name;
      fired.push_back(name);
    };
  };
  tree->SetOnFocusChanged(handler("focus"));
  tree->SetOnTreeChanged(handler("tree"));
  // Set through the control interface the tree interface derives from: the
  // view has one handler, whichever copy set it.
  static_cast<ISlideShowControl*>(tree)->SetOnActivate(handler("activate"));
  EXPECT_TRUE(tree->GetOnFocusChanged());
  EXPECT_TRUE(View->GetOnActivate());

  View->DoFocusChanged();
  View->DoTreeChanged();
  View->FrameEnter(nullptr);
  EXPECT_EQ(fired, (std::vector<std::string>{"focus", "tree", "activate"}));

  fired.clear();
  tree->SetOnFocusChanged(nullptr);
  tree->SetOnTreeChanged(nullptr);
  // Taken off through the view although it was set through the tree interface, which works only if
  // both reach one handler.
  View->SetOnActivate(nullptr);
  View->DoFocusChanged();
  View->DoTreeChanged();
  View->FrameEnter(nullptr);
  EXPECT_TRUE(fired.empty());
}

}  // namespace
