/*
 * Checks how the main application keeps a slideshow, its selection and a list of views in step.
 * Fake views write each notice into one common log and copy the change records they are shown,
 * while the test application only counts thread starts and stops, so the outcome does not depend
 * on timing; one test uses the real thumbnail pool. Tests add their views first and then call
 * MakeTree, because SetSlideShow is what connects them. The last tests replace the plain view list
 * by a view manager and cover views made from plug-ins.
 */
#include "browser/application/BaseSlideShowMainApplication.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/Component.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowUndoList.h"
#include "slideshow/StoredTestObjects.h"
#include "slideshow/UpdateList.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewPlugin.h"

#include "platform/MainThread.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What a view was told, as one line per call, shared by all views of a test
// so that the order across views shows.
using TCallLog = std::vector<std::string>;

// A copy of one change record, needed because the application empties its list after the dispatch.
// Obj may point to a freed object by then, so compare it but do not follow it; Serial identifies
// the object even after its end.
struct TSeenChange {
  TSlideShowObject* Obj;
  TObjectSerial Serial;
  std::uint8_t Kind;
  std::uint16_t Code;
  TPath Path;
};

// A tree view as the host sees it. Its selection and focus are plain fields
// the test sets; every call is logged.
class TFakeView : public TComponent, public ISlideShowTreeControl {
  BV_CLASS(TFakeView, TComponent)
  BV_INTERFACES(TComponent, Via<ISlideShowControl, ISlideShowTreeControl>, ISlideShowTreeControl)
public:
  TFakeView() = default;
  TFakeView(std::string name, TCallLog* log) : Name(std::move(name)), Log(log) {}

  // Copies the records while the list still holds them, then calls the test's hook. The hook comes
  // last, so a hook that throws or dispatches again finds this call already counted.
  void ChangesApplied() override {
    Note("ChangesApplied");
    ++ChangesAppliedCalls;
    // Show is null before the first connection and after a detach; the call is still logged and
    // counted then.
    if (TUpdateList* changes = Show ? Show->Changes() : nullptr) {
      for (std::int32_t i = 0; i < changes->Count(); ++i) {
        const TUpdateRecord record = changes->GetChange(i);
        // A record without a path is kept with an empty TPath, so the two cases look alike in
        // Seen.
        Seen.push_back({record.Obj, record.ObjSerial, record.Kind, record.Code, record.Path.value_or(TPath())});
      }
    }
    if (OnChangesApplied) OnChangesApplied();
  }
  void RefreshView() override { Note("RefreshView"); }
  void PropertiesChanged() override { Note("PropertiesChanged"); }
  void TreeChanged(ISlideShowTreeControl* sender) override { Note("TreeChanged " + SenderName(sender)); }
  void SelectionChanged(ISlideShowControl* sender) override {
    Note("SelectionChanged " + SenderName(sender));
    if (OnSelectionChangedCall) OnSelectionChangedCall();
  }
  // Keeps both pointers without owning them. The log tells a detach ("SetSlideShow nil") from a
  // connection, which the tests on replacing a slideshow rely on.
  void SetSlideShow(TSlideShow* show, TSlideShowObjectList* selection) override {
    Note(show ? "SetSlideShow" : "SetSlideShow nil");
    Show = show;
    Selection = selection;
  }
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

  TSlideShowObject* GetFirstSelected() override { return Selected.empty() ? nullptr : Selected.front(); }
  TSlideShowObject* GetLastSelected() override { return Selected.empty() ? nullptr : Selected.back(); }
  // There is no walk through the selection here: it ends after the first object. Code that needs
  // all of them has to ask for a list.
  TSlideShowObject* GetNextSelected(TSlideShowObject*) override { return nullptr; }
  TOwnedObject<TSlideShowObjectList> GetSelectionWithChildren() override { return GetSelectedObjects(); }
  // Answers the selection unfiltered, in the order the test set it and with duplicates. Sorting,
  // and dropping descendants of selected parents, is thereby left to the application under test.
  TOwnedObject<TSlideShowObjectList> GetTopSelectedObjects() override { return GetSelectedObjects(); }
  TOwnedObject<TSlideShowObjectList> GetSelectedObjects() override {
    // The caller owns and frees this list, while the objects in it stay with their slideshow.
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, false));
    for (TSlideShowObject* obj : Selected) list->Add(obj);
    return list;
  }
  // Logged although it is only a question, so a test can show that a tree was not asked at all.
  bool IsSelected(TSlideShowObject* obj) override {
    Note("IsSelected");
    return std::find(Selected.begin(), Selected.end(), obj) != Selected.end();
  }
  TSlideShowObject* GetFocusedObject() override { return Focused; }
  // Only logged: Focused keeps the value the test gave it.
  void SetFocusedObject(TSlideShowObject*) override { Note("SetFocusedObject"); }
  void UnselectAll() override { Note("UnselectAll"); }
  void InvertSelection() override {}
  void SelectAll() override {}
  std::int32_t GetSelectedCount() override { return static_cast<std::int32_t>(Selected.size()); }
  void FocusChanged(ISlideShowTreeControl* sender) override { Note("FocusChanged " + SenderName(sender)); }
  void SelectObject(TSlideShowObject*, bool recurse) override {
    Note(recurse ? "SelectObject recurse" : "SelectObject");
  }
  void SelectObjects(TSlideShowObjectList*, bool) override { Note("SelectObjects"); }
  void ScrollToObject(TSlideShowObject*) override { Note("ScrollToObject"); }
  TSlideShowObject* ScrollToPath(const TPath*) override {
    Note("ScrollToPath");
    return PathAnswer;
  }
  TSlideShowTreeControlEvent GetOnTreeChanged() override { return OnTreeChanged; }
  void SetOnTreeChanged(TSlideShowTreeControlEvent handler) override { OnTreeChanged = std::move(handler); }
  TSlideShowTreeControlEvent GetOnFocusChanged() override { return OnFocusChanged; }
  void SetOnFocusChanged(TSlideShowTreeControlEvent handler) override { OnFocusChanged = std::move(handler); }

  ISlideShowTreeControl* Tree() { return this; }
  ISlideShowControl* Control() { return static_cast<ISlideShowTreeControl*>(this); }

  std::string Name;
  TCallLog* Log = nullptr;
  TSlideShow* Show = nullptr;
  TSlideShowObjectList* Selection = nullptr;
  std::vector<TSlideShowObject*> Selected;
  TSlideShowObject* Focused = nullptr;
  TSlideShowObject* PathAnswer = nullptr;
  int ChangesAppliedCalls = 0;
  std::vector<TSeenChange> Seen;
  std::function<void()> OnChangesApplied;
  std::function<void()> OnSelectionChangedCall;
  TSlideShowTreeControlEvent OnActivate;
  TSlideShowControlEvent OnChanged;
  TSlideShowControlEvent OnSelectionChanged;
  TSlideShowGetFilesEvent OnGetFiles;
  TSlideShowGetToolBoxPresetEvent OnGetToolBoxPreset;
  TSlideShowExecuteObjectEvent OnExecuteObject;
  TSlideShowTreeControlEvent OnTreeChanged;
  TSlideShowTreeControlEvent OnFocusChanged;

private:
  void Note(const std::string& call) {
    if (Log) Log->push_back(Name + " " + call);
  }
  // Names the sender by object identity. Pointers to different interfaces of one object may
  // differ, so both sides are reduced to IInterface first. The raw pointer outlives the temporary
  // reference but is only compared, never followed.
  static std::string SenderName(IInterface* view) {
    if (view == nullptr) return "nil";
    IInterface* identity = Query<IInterface>(view).get();
    for (TFakeView* known : All) {
      if (known->AsIInterface() == identity) return known->Name;
    }
    // Views that were not entered in All, as AddView does, show up as "?".
    return "?";
  }

public:
  // Every fake view alive, for naming senders in the log.
  static inline std::vector<TFakeView*> All;
};

// A view that shows the slideshow but is no tree.
class TFakeControlView : public TFakeView {
  BV_CLASS(TFakeControlView, TFakeView)
public:
  using TFakeView::TFakeView;
  // Denies the tree interface to callers that ask at run time, although the C++ class still has
  // it. The out pointer is set to null with the error, as the COM rules ask.
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    if (iid == IIDOf<ISlideShowTreeControl>()) {
      *obj = nullptr;
      return E_NOINTERFACE;
    }
    return TFakeView::QueryInterface(iid, obj);
  }
};

// The application with a stand-in for the thumbnail pool and counters for
// the owner's hook.
class TTestApplication : public TSimpleSlideShowMainApplication {
  BV_CLASS(TTestApplication, TSimpleSlideShowMainApplication)
public:
  TTestApplication() = default;
  explicit TTestApplication(QWidget* mainForm) : TSimpleSlideShowMainApplication(mainForm) {}

  // Makes no thread; it only counts and sets Running, so a test can play a working pool or an idle
  // one by setting the flag itself.
  void StartThumbnailThreads() override {
    ++Starts;
    Running = true;
  }
  void StopThumbnailThreads() override {
    ++Stops;
    Running = false;
  }
  bool ThumbnailThreadsRunning() override { return Running; }
  bool IsThumbnailObjectInWork(TObjectSerial serial) override {
    // InWork starts as NoObjectSerial; without the first test, asking for no object would count as
    // an object in work.
    return serial != NoObjectSerial && serial == InWork;
  }
  void UpdateState() override { ++UpdateStates; }
  void AllThumbnailsDone() override { ++AllDone; }
  void InsertFiles(ISlideShowControl*, TStringList*, TSlideShowObjectList* list, std::int32_t index) override {
    // Notes the target instead of inserting, so the tree stays as it was.
    InsertedInto = list;
    InsertedAt = index;
  }

  int Starts = 0;
  int Stops = 0;
  bool Running = false;
  TObjectSerial InWork = NoObjectSerial;
  int UpdateStates = 0;
  int AllDone = 0;
  TSlideShowObjectList* InsertedInto = nullptr;
  std::int32_t InsertedAt = 0;
};

// Owns the views and the application and gives undo a temporary folder of its own. A test normally
// adds views, calls MakeTree, acts, and compares the log or the copied records.
class BaseSlideShowMainApplicationTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Undo steps write their files below the temporary folder.
    if (const char* old = std::getenv("TMPDIR")) OldTmpDir = old;
    // The process number keeps test processes that run side by side out of each other's folder.
    TempDir = fs::temp_directory_path() / ("bv-mainapp-" + std::to_string(::getpid()));
    fs::create_directories(TempDir);
    ::setenv("TMPDIR", TempDir.c_str(), 1);
    // The classes have to be registered by name so that undo can make the stored objects again.
    RegisterClass(ClassOf<TListStoreObject>());
    RegisterClass(ClassOf<TListStoreCollection>());
    App = MakeRef<TTestApplication>();
  }
  void TearDown() override {
    // The application goes first: on its way out it still calls its views to detach them, so they
    // must be alive until then.
    App = nullptr;
    for (TFakeView* view : Owned) delete view;
    TFakeView::All.clear();
    UnRegisterClass(ClassOf<TListStoreObject>());
    UnRegisterClass(ClassOf<TListStoreCollection>());
    // An empty old value means TMPDIR was not set, or set to nothing; either way it is removed
    // rather than set to "".
    if (OldTmpDir.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", OldTmpDir.c_str(), 1);
    std::error_code error;
    fs::remove_all(TempDir, error);
  }

  template <class T = TFakeView>
  T* AddView(const std::string& name) {
    // The view stays unconnected until the next SetSlideShow. The fixture deletes it in TearDown,
    // after the application, so a test must not delete it.
    T* view = new T(name, &Log);
    Owned.push_back(view);
    TFakeView::All.push_back(view);
    App->Views.push_back(view);
    return view;
  }

  // A slideshow holding A, C (c0, c1 (d0)), B, made current.
  void MakeTree() {
    auto* show = NewObject<TSlideShow>();
    A = Named<TListStoreObject>("A");
    C = Named<TListStoreCollection>("C");
    c0 = Named<TListStoreObject>("c0");
    c1 = Named<TListStoreCollection>("c1");
    d0 = Named<TListStoreObject>("d0");
    B = Named<TListStoreObject>("B");
    show->Objects()->Add(A);
    show->Objects()->Add(C);
    show->Objects()->Add(B);
    C->CreateChildList()->Add(c0);
    C->CreateChildList()->Add(c1);
    // This gives d0 the path {1, 1, 0}: C is the second at the top, c1 the second in C, d0 the
    // first in c1.
    c1->CreateChildList()->Add(d0);
    App->SetSlideShow(show);
    // Drops the lines the connection itself caused, so tests compare only what follows. Seen,
    // ChangesAppliedCalls and the application's counters are not reset; tests that need them fresh
    // set them back or note the old value.
    Log.clear();
  }
  TSlideShow* Show() { return App->GetSlideShow(); }
  // Objects that keep their names through storing, so undo shows them again.
  template <class T>
  static T* Named(const std::string& name) {
    T* obj = NewObject<T>();
    obj->Name = name;
    return obj;
  }
  static std::string Label(TSlideShowObject* obj) {
    if (obj == nullptr) return "nil";
    // Objects of other classes have no name to show and print as ".", for instance pictures.
    return obj->InheritsFrom(ClassOf<TListStoreObject>()) ? static_cast<TListStoreObject*>(obj)->Name : ".";
  }

  fs::path TempDir;
  std::string OldTmpDir;
  IPtr<TTestApplication> App;
  std::vector<TFakeView*> Owned;
  TCallLog Log;
  TListStoreObject* A = nullptr;
  TListStoreCollection* C = nullptr;
  TListStoreObject* c0 = nullptr;
  TListStoreCollection* c1 = nullptr;
  TListStoreObject* d0 = nullptr;
  TListStoreObject* B = nullptr;
};

// --- slideshows and connecting views ---

TEST_F(BaseSlideShowMainApplicationTest, FirstSlideShowIsEmptyNamedAndReachesEveryViewInOrder) {
  // The view that is no tree comes first on purpose: the active tree checked below must then be
  // the first tree, not just the first view.
  TFakeView* list = AddView<TFakeControlView>("list");
  TFakeView* tree1 = AddView("tree1");
  TFakeView* tree2 = AddView("tree2");
  App->SetSlideShow(nullptr);

  ASSERT_NE(Show(), nullptr);
  EXPECT_EQ(Show()->Objects()->GetCount(), 0);
  EXPECT_EQ(Show()->GetFileName(), "Neue Montra.qelt");
  EXPECT_FALSE(Show()->GetModified());
  for (TFakeView* view : {list, tree1, tree2}) {
    EXPECT_EQ(view->Show, Show()) << view->Name;
    EXPECT_EQ(view->Selection, App->GetSelection()) << view->Name;
    EXPECT_TRUE(view->OnChanged && view->OnSelectionChanged && view->OnGetFiles && view->OnGetToolBoxPreset &&
                view->OnExecuteObject && view->OnActivate)
        << view->Name;
    // One dispatch after connecting, not one for each view that is connected.
    EXPECT_EQ(view->ChangesAppliedCalls, 1) << view->Name;
  }
  EXPECT_FALSE(list->OnTreeChanged) << "a view that is no tree gets no tree events";
  EXPECT_TRUE(tree1->OnTreeChanged && tree1->OnFocusChanged);
  // The first tree connected becomes the active one.
  EXPECT_EQ(App->GetActiveTreeControl().get(), tree1->Tree());
  // Each view gets its slideshow and the selection notice in turn, and only when all are connected
  // does ChangesApplied go round. No view thus hears of changes while a later one still lacks the
  // slideshow.
  EXPECT_EQ(Log, (TCallLog{"list SetSlideShow", "list SelectionChanged nil", "tree1 SetSlideShow",
                           "tree1 SelectionChanged nil", "tree2 SetSlideShow", "tree2 SelectionChanged nil",
                           "list ChangesApplied", "tree1 ChangesApplied", "tree2 ChangesApplied"}));
  EXPECT_EQ(App->Stops, 1);
  EXPECT_EQ(App->Starts, 1);
}

TEST_F(BaseSlideShowMainApplicationTest, SettingTheCurrentSlideShowAgainKeepsItAndReconnects) {
  TFakeView* view = AddView("tree");
  MakeTree();
  TSlideShow* show = Show();
  // The serial proves that the object lived on. The pointer alone would not, since a new slideshow
  // could lie at the same address.
  const TObjectSerial serial = show->GetSerial();
  show->SetFileName("/bilder/urlaub.qelt");

  App->SetSlideShow(show);

  EXPECT_EQ(Show(), show);
  EXPECT_TRUE(ObjectSerialAlive(serial));
  EXPECT_EQ(show->GetFileName(), "/bilder/urlaub.qelt");
  EXPECT_EQ(show->Objects()->GetCount(), 3);
  // A detach would mean that the slideshow was taken for a new one; the view is simply given the
  // same one again.
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "tree SetSlideShow nil"), 0) << "no detach";
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "tree SetSlideShow"), 1);
  EXPECT_EQ(view->Selection, App->GetSelection());
}

TEST_F(BaseSlideShowMainApplicationTest, ANewSlideShowDetachesTheViewsAndFreesTheOldOne) {
  TFakeView* view = AddView("tree");
  MakeTree();
  // Serials are noted now because neither the old slideshow nor its objects may be touched after
  // the switch.
  const TObjectSerial oldShow = Show()->GetSerial();
  const TObjectSerial oldObject = A->GetSerial();
  auto* next = NewObject<TSlideShow>();

  App->SetSlideShow(next);

  EXPECT_EQ(Show(), next);
  EXPECT_FALSE(ObjectSerialAlive(oldShow));
  EXPECT_FALSE(ObjectSerialAlive(oldObject));
  EXPECT_EQ(view->Show, next);
  // The view lets go of the old slideshow before it gets the new one, so it never holds a freed
  // one.
  EXPECT_EQ(Log, (TCallLog{"tree SetSlideShow nil", "tree SelectionChanged nil", "tree SetSlideShow",
                           "tree SelectionChanged nil", "tree ChangesApplied"}));
}

TEST_F(BaseSlideShowMainApplicationTest, UndoStepsMarkTheSlideShowModified) {
  AddView("tree");
  MakeTree();
  EXPECT_FALSE(Show()->GetModified());
  // Recording the step is enough to mark the slideshow: A itself is not changed here.
  ASSERT_TRUE(Show()->UndoList()->RecordObjectOnce(A, "Ändern", ukModify));
  EXPECT_TRUE(Show()->GetModified());
}

// --- change records ---

TEST_F(BaseSlideShowMainApplicationTest, ChangesOfOneViewReachEveryViewOnceAndTheListEndsEmpty) {
  TFakeView* list = AddView<TFakeControlView>("list");
  TFakeView* tree = AddView("tree");
  MakeTree();
  // Connecting in MakeTree already counted one call for each view.
  list->ChangesAppliedCalls = tree->ChangesAppliedCalls = 0;

  const TPath path = B->GetPath();
  Show()->BeginUpdate();  // a view's own edit: no change notice of the slideshow
  Show()->AddChange(nullptr, B, &path, ccActive, ckChanged);
  Show()->EndUpdate();
  // Raises the event as a view does after an edit of its own; the application then passes the
  // record to both views, the sender included.
  tree->OnChanged(tree->Control());

  for (TFakeView* view : {list, tree}) {
    EXPECT_EQ(view->ChangesAppliedCalls, 1) << view->Name;
    ASSERT_EQ(view->Seen.size(), 1u) << view->Name;
    EXPECT_EQ(view->Seen[0].Obj, B);
    EXPECT_EQ(view->Seen[0].Code, ccActive);
  }
  EXPECT_EQ(Show()->Changes()->Count(), 0);
}

TEST_F(BaseSlideShowMainApplicationTest, DispatchFromInsideChangesAppliedDoesNothing) {
  TFakeView* first = AddView("first");
  TFakeView* second = AddView("second");
  MakeTree();
  first->ChangesAppliedCalls = second->ChangesAppliedCalls = 0;
  int countInSecond = -1;
  // The first view starts a second dispatch while the first is still under way; the second view
  // then shows whether the record survived it.
  first->OnChangesApplied = [&] { App->DispatchChanges(); };
  second->OnChangesApplied = [&] { countInSecond = Show()->Changes()->Count(); };

  const TPath path = A->GetPath();
  Show()->AddChange(nullptr, A, &path, 0, ckChanged);
  App->DispatchChanges();

  EXPECT_EQ(first->ChangesAppliedCalls, 1);
  EXPECT_EQ(second->ChangesAppliedCalls, 1);
  EXPECT_EQ(countInSecond, 1) << "the nested call must not clear the list";
  EXPECT_EQ(Show()->Changes()->Count(), 0);
  EXPECT_FALSE(App->IsUpdating());
}

TEST_F(BaseSlideShowMainApplicationTest, AViewThatThrowsLeavesTheGuardOpen) {
  TFakeView* view = AddView("tree");
  MakeTree();
  view->OnChangesApplied = [] { throw Exception("kaputt"); };
  // The exception has to reach the caller, yet the updating mark must be taken back on the way. If
  // it stayed set, later dispatches would be taken for nested ones and do nothing.
  EXPECT_THROW(App->DispatchChanges(), Exception);
  EXPECT_FALSE(App->IsUpdating());
  view->OnChangesApplied = nullptr;
  view->ChangesAppliedCalls = 0;
  // Shows that the guard really opened again: this dispatch reaches the view once more.
  App->DispatchChanges();
  EXPECT_EQ(view->ChangesAppliedCalls, 1);
}

TEST_F(BaseSlideShowMainApplicationTest, ChangeNoticesStartThreadsAndTellTheOwner) {
  AddView("tree");
  MakeTree();
  int notices = 0;
  App->OnSlideShowChange = [&](TBaseSlideShowMainApplication* sender) {
    EXPECT_EQ(sender, App.get());
    ++notices;
  };
  App->Running = false;
  const int starts = App->Starts;
  // Outside an update lock a change of the object reports itself, so one call gives one notice.
  A->SetActive(false);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(App->Starts, starts + 1) << "no threads ran: they start";
}

// Which records restart running thumbnail threads when the slideshow
// reports them.
struct TRestartCase {
  // ObjectInWork chooses whose serial the pool seems to work on: that of the changed object or
  // that of another.
  const char* Name;
  std::uint8_t Kind;
  bool ObjectInWork;
  bool Restarts;
};
// Lets failure messages show the case's name instead of its bytes.
void PrintTo(const TRestartCase& c, std::ostream* os) { *os << c.Name; }

class ChangeRestartTest : public BaseSlideShowMainApplicationTest,
                          public ::testing::WithParamInterface<TRestartCase> {};

TEST_P(ChangeRestartTest, RunningThreadsRestartOnlyForTheseRecords) {
  const TRestartCase& c = GetParam();
  AddView("tree");
  MakeTree();
  App->Running = true;
  // The record below is about B. With A in work the changed object is not the one being worked on.
  App->InWork = c.ObjectInWork ? B->GetSerial() : A->GetSerial();
  const int starts = App->Starts;
  const TPath path = B->GetPath();
  Show()->AddChange(nullptr, B, &path, ccStructure, c.Kind);
  // Called directly, as the slideshow's notice would, so the record's kind and the object in work
  // alone decide about a restart.
  App->SlideShowChanged(Show());
  EXPECT_EQ(App->Starts, starts + (c.Restarts ? 1 : 0));
}

// Changed, new and inserted records restart the threads whatever is in work. A removal does so
// only for the object in work, and expanding a node never does.
INSTANTIATE_TEST_SUITE_P(Records, ChangeRestartTest,
                         ::testing::Values(TRestartCase{"changed", ckChanged, false, true},
                                           TRestartCase{"new", ckNew, false, true},
                                           TRestartCase{"inserted", ckInserted, false, true},
                                           TRestartCase{"removedIdle", ckRemoved, false, false},
                                           TRestartCase{"removedInWork", ckRemoved, true, true},
                                           TRestartCase{"expand", ckExpand, false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BaseSlideShowMainApplicationTest, ADeletedObjectLeavesTheSelectionAndRestartsOnlyWhenInWork) {
  AddView("tree");
  MakeTree();
  App->GetSelection()->Add(A);
  App->GetSelection()->Add(B);
  App->Running = true;
  App->InWork = A->GetSerial();
  const int starts = App->Starts;

  // Another view deletes A and reports it.
  const TPath path = A->GetPath();
  // Within the lock the slideshow sends no notice of its own, so only the dispatch below handles
  // the removal. The record is made while A is still alive, because its path and serial cannot be
  // had afterwards.
  Show()->BeginUpdate();
  Show()->AddChange(nullptr, A, &path, ccStructure, ckRemoved);
  Show()->Objects()->Delete(0);
  Show()->EndUpdate();
  App->DispatchChanges();

  // A is already freed when the application handles the record, so it has to leave the selection
  // without being followed.
  ASSERT_EQ(App->GetSelection()->GetCount(), 1);
  EXPECT_EQ(App->GetSelection()->Items(0), B);
  EXPECT_EQ(App->Starts, starts + 1);

  // B is deleted while another object is in work: no restart.
  const TPath pathB = B->GetPath();
  Show()->BeginUpdate();
  Show()->AddChange(nullptr, B, &pathB, ccStructure, ckRemoved);
  // B's index is asked for again: with A gone it moved from 2 to 1.
  Show()->Objects()->Delete(B->GetIndex());
  Show()->EndUpdate();
  App->DispatchChanges();
  EXPECT_EQ(App->GetSelection()->GetCount(), 0);
  // InWork still holds A's old serial, which does not match B.
  EXPECT_EQ(App->Starts, starts + 1);
}

// --- forwarding view events ---

TEST_F(BaseSlideShowMainApplicationTest, SelectionReachesEveryViewTheSenderIncluded) {
  TFakeView* list = AddView<TFakeControlView>("list");
  TFakeView* tree = AddView("tree");
  MakeTree();
  // A view that reacts by changing the selection again is not heard twice.
  list->OnSelectionChangedCall = [&] { list->OnSelectionChanged(list->Control()); };
  const int states = App->UpdateStates;

  tree->OnSelectionChanged(tree->Control());

  // The sender gets the notice too, and the event the list raises from inside it adds no further
  // round. Without the guard the two would call each other endlessly.
  EXPECT_EQ(Log, (TCallLog{"list SelectionChanged tree", "tree SelectionChanged tree"}));
  EXPECT_EQ(App->UpdateStates, states + 1);
  EXPECT_FALSE(App->IsUpdating());
}

TEST_F(BaseSlideShowMainApplicationTest, TreeAndFocusEventsGoToTheOtherViews) {
  TFakeView* list = AddView<TFakeControlView>("list");
  TFakeView* active = AddView("active");
  TFakeView* other = AddView("other");
  MakeTree();
  (void)list;
  const int states = App->UpdateStates;

  other->OnTreeChanged(other->Tree());
  // Unlike a selection notice, a tree notice leaves out its sender, here "other".
  EXPECT_EQ(Log, (TCallLog{"list TreeChanged other", "active TreeChanged other"}));
  EXPECT_EQ(App->UpdateStates, states) << "only the active tree updates the state";
  Log.clear();

  active->OnTreeChanged(active->Tree());
  EXPECT_EQ(Log, (TCallLog{"list TreeChanged active", "other TreeChanged active"}));
  EXPECT_EQ(App->UpdateStates, states + 1);
  Log.clear();

  other->OnFocusChanged(other->Tree());
  EXPECT_TRUE(Log.empty()) << "focus of an inactive tree is not followed";
  active->OnFocusChanged(active->Tree());
  // Focus goes to trees only: the list gets no line here, although it got one for the tree change
  // above.
  EXPECT_EQ(Log, (TCallLog{"other FocusChanged active"}));
}

TEST_F(BaseSlideShowMainApplicationTest, ActivationMakesATreeActiveAndNothingElse) {
  TFakeView* list = AddView<TFakeControlView>("list");
  TFakeView* first = AddView("first");
  TFakeView* second = AddView("second");
  MakeTree();
  ASSERT_EQ(App->GetActiveTreeControl().get(), first->Tree());

  second->OnActivate(second->Tree());
  EXPECT_EQ(App->GetActiveTreeControl().get(), second->Tree());
  // A view that is no tree, like the null after it, leaves the active tree as it was.
  App->ViewActivated(list->Control());
  EXPECT_EQ(App->GetActiveTreeControl().get(), second->Tree());
  App->ViewActivated(nullptr);
  EXPECT_EQ(App->GetActiveTreeControl().get(), second->Tree());
}

TEST_F(BaseSlideShowMainApplicationTest, OnlyTheActiveTreeGoingAwayIsNoticed) {
  TFakeView* first = AddView("first");
  TFakeView* second = AddView("second");
  MakeTree();

  // The other tree may leave without notice: nothing is logged and the active tree stays.
  App->ViewDestroyed(second);
  EXPECT_EQ(App->GetActiveTreeControl().get(), first->Tree());
  EXPECT_TRUE(Log.empty());

  App->ViewDestroyed(first);
  // No other tree moves up: there is no active tree until one is activated, although "second" is
  // still there. The questions below then answer null or false instead of failing.
  EXPECT_EQ(App->GetActiveTreeControl().get(), nullptr);
  EXPECT_EQ(App->GetFocusedObject(), nullptr);
  EXPECT_FALSE(App->IsObjectSelected(A));
}

TEST_F(BaseSlideShowMainApplicationTest, ForwardersAskTheActiveTreeOrAllTrees) {
  TFakeView* list = AddView<TFakeControlView>("list");
  TFakeView* first = AddView("first");
  TFakeView* second = AddView("second");
  MakeTree();
  (void)list;
  first->Focused = C;
  first->Selected = {B};
  second->PathAnswer = d0;

  // Without the all-views flag the call goes to the active tree alone; UnselectAll(true) reaches
  // both trees. The list gets neither, being no tree.
  App->SelectObject(A, false, true);
  App->UnselectAll(true);
  EXPECT_EQ(Log, (TCallLog{"first SelectObject recurse", "first UnselectAll", "second UnselectAll"}));
  Log.clear();

  const TPath path{1, 1, 0};
  // Only "first" is asked, and it has no answer set. With all views asked, the search goes on past
  // its null to "second", which answers d0.
  EXPECT_EQ(App->ScrollToPath(&path, false), nullptr);
  EXPECT_EQ(App->ScrollToPath(&path, true), d0) << "the first answer of any view";
  EXPECT_EQ(App->GetFocusedObject(), C);
  EXPECT_TRUE(App->IsObjectSelected(B));
  EXPECT_FALSE(App->IsObjectSelected(A));
  EXPECT_EQ(std::count(Log.begin(), Log.end(), "second IsSelected"), 0);
}

TEST_F(BaseSlideShowMainApplicationTest, FilesGoToTheTopLevelAtTheEnd) {
  AddView("tree");
  MakeTree();
  App->AddFiles(nullptr);
  EXPECT_EQ(App->InsertedInto, Show()->Objects());
  // The index -1 stands for the end of the list, so it is not turned into a count here.
  EXPECT_EQ(App->InsertedAt, -1);
}

// --- deleting the selection ---

struct TDeleteCase {
  const char* Name;
  std::vector<std::string> Selected;  // in selection order
  std::vector<std::string> Deleted;   // record order
  std::vector<TPath> Paths;           // of the records
  std::string Left;                   // the tree afterwards
};
void PrintTo(const TDeleteCase& c, std::ostream* os) { *os << c.Name; }

class DeleteSelectionTest : public BaseSlideShowMainApplicationTest,
                            public ::testing::WithParamInterface<TDeleteCase> {
protected:
  // Turns the names of the case tables into the current test's objects, which do not exist yet
  // when the tables are built. An unknown name gives null.
  TSlideShowObject* ByName(const std::string& name) {
    for (TSlideShowObject* obj : {static_cast<TSlideShowObject*>(A), static_cast<TSlideShowObject*>(C),
                                  static_cast<TSlideShowObject*>(c0), static_cast<TSlideShowObject*>(c1),
                                  static_cast<TSlideShowObject*>(d0), static_cast<TSlideShowObject*>(B)}) {
      if (Label(obj) == name) return obj;
    }
    return nullptr;
  }
  // "A C(c0 c1(d0)) B", with each object's Index checked against its place.
  static std::string Describe(TSlideShowObjectList* list) {
    std::string text;
    for (int i = 0; i < list->GetCount(); ++i) {
      TSlideShowObject* obj = list->Items(i);
      if (!text.empty()) text += ' ';
      text += Label(obj);
      // A wrong index becomes visible in the text: an object at place 0 that believes it is at 2
      // prints as "A#2".
      if (obj->GetIndex() != i) text += "#" + std::to_string(obj->GetIndex());
      // A child list that exists but is empty prints as "()", so "c1()" differs from an object
      // without a list.
      if (TSlideShowObjectList* children = obj->GetChildList()) text += "(" + Describe(children) + ")";
    }
    return text;
  }
};

TEST_P(DeleteSelectionTest, DeletesFromTheLastInTreeOrderAsOneUndoStep) {
  const TDeleteCase& c = GetParam();
  TFakeView* tree = AddView("tree");
  MakeTree();
  std::vector<std::string> names;
  std::vector<TObjectSerial> serials;
  for (const std::string& name : c.Selected) {
    // Both are filled: the tree's selection says what to delete, and the application's own list
    // must turn out empty afterwards.
    tree->Selected.push_back(ByName(name));
    App->GetSelection()->Add(ByName(name));
  }
  // Taken before the deletion, as the objects are gone when the records are compared.
  for (const std::string& name : c.Deleted) serials.push_back(ByName(name)->GetSerial());
  tree->Seen.clear();

  App->DeleteSelection();

  EXPECT_EQ(Describe(Show()->Objects()), c.Left);
  ASSERT_EQ(tree->Seen.size(), c.Deleted.size());
  for (std::size_t i = 0; i < tree->Seen.size(); ++i) {
    EXPECT_EQ(tree->Seen[i].Serial, serials[i]) << "record " << i;
    EXPECT_EQ(tree->Seen[i].Kind, ckRemoved);
    EXPECT_EQ(tree->Seen[i].Code, ccStructure);
    // Paths are those from before the deletion. Going from the back keeps them true, since what is
    // removed first lies behind or below what follows.
    EXPECT_EQ(tree->Seen[i].Path, c.Paths[i]) << "record " << i;
    EXPECT_FALSE(ObjectSerialAlive(serials[i])) << "freed before the views hear of it";
  }
  EXPECT_EQ(App->GetSelection()->GetCount(), 0);
  EXPECT_EQ(Show()->Changes()->Count(), 0);
  // Each update lock taken for the deletion must have been released, or the slideshow would stay
  // silent afterwards.
  EXPECT_EQ(Show()->UpdateLock(), 0);
  // However many objects went, the user gets them back with one undo.
  ASSERT_EQ(Show()->UndoList()->GetStepCount(), 1);
  EXPECT_TRUE(Show()->GetModified());

  // The one step brings everything back where it was.
  ASSERT_TRUE(Show()->UndoList()->Undo());
  EXPECT_EQ(Describe(Show()->Objects()), "A C(c0 c1(d0)) B");
}

// DifferentLevels shows the order: d0 {1, 1, 0}, then c0 {1, 0}, then A {0}. Had A gone first, C
// would have moved to {0} and the other two paths would no longer fit. A selected descendant of a
// selected parent gets no record of its own, as it goes with the parent, and an object selected
// twice is deleted once.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteSelectionTest,
    ::testing::Values(
        TDeleteCase{"Siblings", {"A", "B"}, {"B", "A"}, {TPath{2}, TPath{0}}, "C(c0 c1(d0))"},
        TDeleteCase{"ParentWithSelectedDescendants", {"d0", "C", "c1"}, {"C"}, {TPath{1}}, "A B"},
        TDeleteCase{"DifferentLevelsInAnyOrder",
                    {"A", "d0", "c0"},
                    {"d0", "c0", "A"},
                    {TPath{1, 1, 0}, TPath{1, 0}, TPath{0}},
                    "C(c1()) B"},
        TDeleteCase{"SameObjectTwice", {"B", "B"}, {"B"}, {TPath{2}}, "A C(c0 c1(d0))"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BaseSlideShowMainApplicationTest, DeletingWithoutActiveTreeOrSelectionChangesNothing) {
  TFakeView* tree = AddView("tree");
  MakeTree();
  App->DeleteSelection();  // nothing selected
  EXPECT_EQ(Show()->Objects()->GetCount(), 3);
  EXPECT_EQ(Show()->UndoList()->GetStepCount(), 0);

  tree->Selected = {A};
  // The view still has A selected, but without an active tree there is nobody to ask for a
  // selection.
  App->ViewDestroyed(tree);
  App->DeleteSelection();  // no active tree
  EXPECT_EQ(Show()->Objects()->GetCount(), 3);
}

TEST_F(BaseSlideShowMainApplicationTest, DeletingAnObjectInWorkRestartsTheThreads) {
  TFakeView* tree = AddView("tree");
  MakeTree();
  // Only the tree's selection is set; the application's own list stays empty, and d0 is still
  // found and deleted.
  tree->Selected = {d0};
  App->Running = true;
  App->InWork = d0->GetSerial();
  const int starts = App->Starts;
  App->DeleteSelection();
  EXPECT_EQ(App->Starts, starts + 1);
}

// --- thumbnails ---

TEST_F(BaseSlideShowMainApplicationTest, ThumbnailObjectsAreFoundInTreeOrder) {
  AddView("tree");
  MakeTree();
  EXPECT_EQ(App->FindFirstThumbnailObject(), nullptr) << "test objects have no thumbnails";

  auto* first = NewObject<TPicSlideShowObject>();
  auto* second = NewObject<TPicSlideShowObject>();
  // One picture goes to the top level and the other two levels down, so the search has to enter
  // child lists and come out again.
  Show()->Objects()->Insert(1, first);  // A, first, C (c0, c1 (d0, second)), B
  c1->GetChildList()->Add(second);
  EXPECT_EQ(App->FindFirstThumbnailObject(), first);
  EXPECT_EQ(App->FindNextThumbnailObject(first), second);
  EXPECT_EQ(App->FindNextThumbnailObject(second), nullptr);

  TSlideShowObject* next = nullptr;
  // The threads ask by serial because the object may have been freed since they got it.
  App->GetNextThumbnailObject(first->GetSerial(), next);
  EXPECT_EQ(next, second);
  App->GetNextThumbnailObject(NoObjectSerial, next);
  EXPECT_EQ(next, first);
  const TObjectSerial gone = second->GetSerial();
  // In c1's list d0 is at 0 and the picture at 1.
  c1->GetChildList()->Delete(1);
  App->GetNextThumbnailObject(gone, next);
  EXPECT_EQ(next, first) << "an object no longer there starts over";
}

TEST_F(BaseSlideShowMainApplicationTest, AThumbnailReachesTheViewsOnlyWhileItsObjectIsThere) {
  TFakeView* tree = AddView("tree");
  MakeTree();
  auto* picture = NewObject<TPicSlideShowObject>();
  Show()->Objects()->Add(picture);
  // Adding the picture left a record of its own; without this it would reach the views along with
  // the thumbnail's.
  Show()->ClearChanges();
  // The copy plays the object a thread worked on; the serial tells which original it belongs to.
  TOwnedObject<TSlideShowObject> copy = picture->Clone();
  tree->Seen.clear();

  App->ThumbnailReady(picture->GetSerial(), copy.get());
  ASSERT_EQ(tree->Seen.size(), 1u);
  EXPECT_EQ(tree->Seen[0].Obj, picture);
  EXPECT_EQ(tree->Seen[0].Kind, ckChanged);
  EXPECT_EQ(tree->Seen[0].Code, 32);
  // The picture was added behind A, C and B, which gives it place 3.
  EXPECT_EQ(tree->Seen[0].Path, TPath{3});

  // The same thumbnail after the object left: dropped.
  const TObjectSerial gone = picture->GetSerial();
  Show()->Objects()->Delete(3);
  Show()->ClearChanges();
  tree->Seen.clear();
  App->ThumbnailReady(gone, copy.get());
  TSlideShowObject* next = nullptr;
  App->ThumbnailThreadStopped(gone, copy.get(), true, false, next);
  EXPECT_TRUE(tree->Seen.empty());
  // No object with a thumbnail is left in the tree, so the thread has nothing more to do.
  EXPECT_EQ(next, nullptr);

  // ...and after a new slideshow.
  auto* other = NewObject<TPicSlideShowObject>();
  Show()->Objects()->Add(other);
  const TObjectSerial old = other->GetSerial();
  // A new slideshow frees the old one with its objects, so the old serial must no longer be found.
  App->SetSlideShow(nullptr);
  tree->Seen.clear();
  App->ThumbnailReady(old, copy.get());
  EXPECT_TRUE(tree->Seen.empty());
}

TEST_F(BaseSlideShowMainApplicationTest, AStoppedThreadHandsOverAndGetsTheNextObject) {
  TFakeView* tree = AddView("tree");
  MakeTree();
  auto* first = NewObject<TPicSlideShowObject>();
  auto* last = NewObject<TPicSlideShowObject>();
  Show()->Objects()->Add(first);
  Show()->Objects()->Add(last);
  Show()->ClearChanges();
  TOwnedObject<TSlideShowObject> copy = first->Clone();
  tree->Seen.clear();

  TSlideShowObject* next = nullptr;
  App->ThumbnailThreadStopped(first->GetSerial(), copy.get(), true, false, next);
  // One call does both jobs: it delivers the finished thumbnail and names the next object for the
  // same thread.
  EXPECT_EQ(next, last);
  EXPECT_EQ(tree->Seen.size(), 1u);
  EXPECT_EQ(App->AllDone, 0);

  // A thread that made nothing hands over no copy. It is still told to go on or, as here behind
  // the last picture, to end.
  App->ThumbnailThreadStopped(last->GetSerial(), nullptr, false, false, next);
  EXPECT_EQ(next, nullptr);
  // Raised once the search finds no further object, not after each thumbnail.
  EXPECT_EQ(App->AllDone, 1);
  EXPECT_EQ(tree->Seen.size(), 1u) << "nothing made, nothing delivered";

  App->ThumbnailThreadStopped(NoObjectSerial, nullptr, false, false, next);
  EXPECT_EQ(next, first) << "a thread without object starts at the first";
}

TEST_F(BaseSlideShowMainApplicationTest, TheThreadsDeliverEveryPicturesThumbnailToTheViews) {
  // The application's own pool, not the stand-in.
  IPtr<TSimpleSlideShowMainApplication> app = MakeRef<TSimpleSlideShowMainApplication>();
  auto* view = new TFakeView("tree", &Log);
  // The fixture deletes the view. It is not entered in All, which does not matter here: only its
  // records are looked at, not the names in the log.
  Owned.push_back(view);
  app->Views.push_back(view);
  auto* show = NewObject<TSlideShow>();
  std::vector<TObjectSerial> pictures;
  for (const char* name : {"a.bmp", "b.bmp"}) {
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const fs::path file = TempDir / name;
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "BMP"));
    auto* obj = NewObject<TPicSlideShowObject>();
    show->Objects()->Add(obj);
    obj->SetFileName(file.string());
    pictures.push_back(obj->GetSerial());
  }
  // An object that cannot have a thumbnail must be passed over and must not keep the pool running.
  show->Objects()->Add(Named<TListStoreObject>("no thumbnail"));

  app->SetSlideShow(show);
  const auto delivered = [&] {
    std::vector<TObjectSerial> serials;
    for (const TSeenChange& change : view->Seen) {
      if (change.Kind == ckChanged && change.Code == 32) serials.push_back(change.Serial);
    }
    return serials;
  };
  // The callbacks of the threads arrive through the main-thread queue, so the wait has to run it.
  // Both conditions count: the thumbnails may be there while a thread is still ending.
  ASSERT_TRUE(WaitDrainingFor(
      [&] { return delivered().size() >= pictures.size() && !app->ThumbnailThreadsRunning(); },
      std::chrono::seconds(30)));
  // Exactly one delivery for each picture, in tree order; the >= above lets a surplus one through
  // the wait so that it fails here.
  EXPECT_EQ(delivered(), pictures);
  for (int i = 0; i < 2; ++i) {
    IPtr<IThumbnail> thumbnail = Query<IThumbnail>(static_cast<ISlideShowObject*>(show->Objects()->Items(i)));
    ASSERT_TRUE(thumbnail);
    EXPECT_TRUE(thumbnail->HasThumbnail()) << i;
  }
  app = nullptr;  // shuts the pool down
  // Runs what the pool still left in the queue, while the view and the fixture are alive.
  Drain();
}

// --- life ---

TEST_F(BaseSlideShowMainApplicationTest, ViewsOutlivingTheApplicationAreLetGo) {
  TFakeView* tree = AddView("tree");
  MakeTree();
  const TObjectSerial show = Show()->GetSerial();
  App = nullptr;
  EXPECT_FALSE(ObjectSerialAlive(show));
  EXPECT_EQ(tree->Show, nullptr);
  // Each handler has to be emptied: one left behind would lead an event of the living view to the
  // freed application.
  EXPECT_FALSE(tree->OnChanged || tree->OnSelectionChanged || tree->OnActivate || tree->OnTreeChanged ||
               tree->OnFocusChanged || tree->OnExecuteObject || tree->OnGetFiles || tree->OnGetToolBoxPreset);
}

}  // namespace

// --- views of the view manager ---

namespace {

// Counts the connections and notes each hint switch, so a test sees both how often and with what
// value the application called.
class TConnectRecordingView : public TView {
  BV_CLASS(TConnectRecordingView, TView)
public:
  explicit TConnectRecordingView(QWidget* parent) : TView(parent) {}
  void AfterConnect() override { ++AfterConnects; }
  void SetShowHint(bool value) override {
    // The base class still gets the value, so GetShowHint answers it as for a real view.
    TView::SetShowHint(value);
    HintSwitches.push_back(value);
  }
  int AfterConnects = 0;
  std::vector<bool> HintSwitches;
};

class THintlessApplication : public TTestApplication {
  BV_CLASS(THintlessApplication, TTestApplication)
public:
  // The answer the application passes on to its views when it connects them.
  bool MainFormShowsHints() const override { return false; }
};

}  // namespace

TEST_F(BaseSlideShowMainApplicationTest, WithAViewManagerItsViewsAreConnectedInListOrder) {
  TViewManager manager(nullptr);
  auto* plain = new TConnectRecordingView(&manager);
  auto* second = new TConnectRecordingView(&manager);
  manager.Views().Add(second);
  manager.Views().Add(plain);
  // Views filled by hand no longer count once there is a manager.
  AddView("unlisted");

  IPtr<THintlessApplication> app = MakeRef<THintlessApplication>();
  app->SetViewManager(&manager);
  EXPECT_EQ(app->GetViewManager(), &manager);
  app->SetSlideShow(nullptr);
  for (TConnectRecordingView* view : {second, plain}) {
    EXPECT_EQ(view->AfterConnects, 1);
    // The main form's setting reaches each view exactly once in connecting, here as false.
    EXPECT_EQ(view->HintSwitches, std::vector<bool>{false});
    EXPECT_FALSE(view->GetShowHint());
  }
  EXPECT_TRUE(Log.empty());
  // The application refers to the manager, which lives on this stack; it is released first, then
  // the views.
  app = nullptr;
  manager.ClearViews();
}

namespace {

class TShownView : public TConnectRecordingView {
  BV_CLASS(TShownView, TConnectRecordingView)
public:
  explicit TShownView(QWidget* parent) : TConnectRecordingView(parent) { resize(300, 200); }
  static std::string DefaultCaption() { return "Gezeigt"; }
};

class TShownViewPlugin : public TViewPlugin {
  BV_CLASS(TShownViewPlugin, TViewPlugin)
public:
  TShownViewPlugin() = default;
  // The link from plug-in to view: the application asks the plug-in's class for it and makes the
  // view from that.
  static const TViewClass* ViewClass() { return ClassOf<TShownView>(); }
};

// Derives from the shown plug-in; never registered.
class TUnregisteredViewPlugin : public TShownViewPlugin {
  BV_CLASS(TUnregisteredViewPlugin, TShownViewPlugin)
public:
  TUnregisteredViewPlugin() = default;
};

class TCreatedRecordingApplication : public TTestApplication {
  BV_CLASS(TCreatedRecordingApplication, TTestApplication)
public:
  using TTestApplication::TTestApplication;
  // Notes the views the application reports as newly made, so that a second request can be told
  // from a first one.
  void ViewCreated(TComponent* view) override { Created.push_back(view); }
  std::vector<TComponent*> Created;
};

}  // namespace

TEST_F(BaseSlideShowMainApplicationTest, ShowingAViewOfAPluginMakesItOnceFloatingCentredAndConnected) {
  QWidget mainForm;
  // Puts the form's centre at about (500, 350), clearly away from the screen's corner, so that a
  // view left at a default place would be noticed.
  mainForm.setGeometry(100, 50, 800, 600);
  TViewManager manager(&mainForm);
  IPtr<TCreatedRecordingApplication> app = MakeRef<TCreatedRecordingApplication>(&mainForm);
  app->SetViewManager(&manager);
  app->SetSlideShow(nullptr);

  // Neither call may make a view: TViewPlugin itself names no view class, and TShownView is a
  // view, not a plug-in.
  EXPECT_EQ(app->ShowViewOfClass(ClassOf<TViewPlugin>()), nullptr);
  EXPECT_EQ(app->ShowViewOfClass(ClassOf<TShownView>()), nullptr);
  EXPECT_EQ(manager.Views().Count(), 0);

  auto* view = dynamic_cast<TShownView*>(app->ShowViewOfClass(ClassOf<TShownViewPlugin>()));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(manager.Views().Count(), 1);
  EXPECT_EQ(view->GetManager(), &manager);
  EXPECT_EQ(view->AfterConnects, 1);
  EXPECT_EQ(app->Created, std::vector<TComponent*>{view});
  ASSERT_TRUE(view->IsFloating());
  const QPoint formCentre = mainForm.frameGeometry().center();
  const QPoint floatCentre = view->FloatingForm()->frameGeometry().center();
  // Up to 40 pixels, x and y added up, are allowed, since frames and rounding may shift the centre
  // a little.
  EXPECT_LE((formCentre - floatCentre).manhattanLength(), 40);

  // A second request answers the same view and makes nothing.
  EXPECT_EQ(app->ShowViewOfClass(ClassOf<TShownViewPlugin>()), view);
  EXPECT_EQ(manager.Views().Count(), 1);
  EXPECT_EQ(view->AfterConnects, 1);

  app = nullptr;
  manager.ClearViews();
}

TEST_F(BaseSlideShowMainApplicationTest, ShowingAViewOfABaseClassTakesTheFirstRegisteredPlugin) {
  TViewManager manager(nullptr);
  IPtr<TTestApplication> app = MakeRef<TTestApplication>();
  app->SetViewManager(&manager);
  app->SetSlideShow(nullptr);
  // Being a plug-in class is not enough: the search looks through the registered ones, and none of
  // them fits this class.
  EXPECT_EQ(app->ShowViewOfBaseClass(ClassOf<TUnregisteredViewPlugin>()), nullptr);

  PluginRegistry->RegisterPlugin(ClassOf<TShownViewPlugin>());
  TComponent* view = app->ShowViewOfBaseClass(ClassOf<TShownViewPlugin>());
  // Taken out of the shared registry before the first ASSERT, so a failure cannot leave it there
  // for other tests.
  PluginRegistry->UnregisterPlugin(ClassOf<TShownViewPlugin>());
  ASSERT_NE(dynamic_cast<TShownView*>(view), nullptr);
  EXPECT_EQ(manager.Views().Count(), 1);

  app = nullptr;
  manager.ClearViews();
}
