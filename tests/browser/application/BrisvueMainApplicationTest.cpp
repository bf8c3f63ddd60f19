/*
 * Drives a TBrisvueMainApplication facade through its queried interfaces and checks what reaches
 * the main application, the view and the slideshow behind it. The fixture builds a small real
 * slideshow, a fake main application and a fake tree view, and links the facade to the fake
 * application. Tests set the view's selection by hand, issue a command, then compare the fake's
 * call log, the object lists or the recorded changes. Clipboard tests feed one command's result
 * into the next, so copying is checked by pasting. The about-dialog service is tested apart, with
 * a replaced dialog runner.
 */
#include "browser/application/BrisvueMainApplication.h"
#include "browser/mainwindow/frmGenericAbout.h"
#include "framework/CustomTreeInt.h"
#include "framework/vcl/CastErrors.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/InterfaceList.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/StoredTestObjects.h"
#include "slideshow/UpdateList.h"

#include "browser/NeutralMainApplication.h"
#include "views/FakeSlideShowTreeControl.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// The active tree view.
using TFakeTree = TFakeSlideShowTreeControl;

// The main application as the facade sees it; every forwarded call is noted.
class TFakeMainApplication : public TNeutralMainApplication {
  BV_CLASS(TFakeMainApplication, TNeutralMainApplication)
public:
  bool IsObjectSelected(TSlideShowObject* obj) override { return Tree && Tree->IsSelected(obj); }
  TSlideShow* GetSlideShow() override { return Show; }
  // The value goes into the log, while Hook1 has no argument to note. Tests can thus tell what the
  // facade passes on from what it drops.
  std::int32_t Hook2(std::int32_t value) override {
    Calls.push_back("Hook2 " + std::to_string(value));
    return 0;
  }
  IPtr<ISlideShowTreeControl> GetActiveTreeControl() override {
    // An empty reference stands for "no active view"; tests reach that state by setting Tree to
    // null.
    return Tree ? IPtr<ISlideShowTreeControl>(static_cast<ISlideShowTreeControl*>(Tree.get())) : nullptr;
  }
  void ShowHelp(std::int32_t helpContext, const std::string& keyword, const std::string& helpFile) override {
    // The brackets keep empty strings visible: context 42 with no file is logged as "ShowHelp 42
    // [Katalog] []".
    Calls.push_back("ShowHelp " + std::to_string(helpContext) + " [" + keyword + "] [" + helpFile + "]");
  }
  void DispatchChanges() override { Calls.push_back("DispatchChanges"); }
  void DeleteSelection() override { Calls.push_back("DeleteSelection"); }
  void CommandDone() override { Calls.push_back("CommandDone"); }
  void Hook1() override { Calls.push_back("Hook1"); }

  IPtr<TFakeTree> Tree;
  // Borrowed pointer. The fixture owns the slideshow and releases this object before it.
  TSlideShow* Show = nullptr;
  // In order of arrival. Tests compare the whole vector, so an extra, missing or reordered call
  // fails as well.
  std::vector<std::string> Calls;
};

// Gives "nil" for a null reference or an item that is no slideshow object. The cast to
// TListStoreObject is unchecked, so pass only objects built from the stored test classes.
std::string NameOf(IInterface* item) {
  IPtr<ISlideShowObject> obj = Query<ISlideShowObject>(item);
  if (!obj) return "nil";
  return static_cast<TListStoreObject*>(obj->GetObject())->Name;
}

std::vector<std::string> ListNames(TSlideShowObjectList* list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->GetCount(); ++i) names.push_back(static_cast<TListStoreObject*>(list->Items(i))->Name);
  return names;
}

class BrisvueMainApplicationTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Both classes stay registered for the length of one test; TearDown takes them out again so
    // that the next SetUp starts from the same registry.
    RegisterClass(ClassOf<TListStoreObject>());
    RegisterClass(ClassOf<TListStoreCollection>());
    MakeWorld();
  }
  // A slideshow A, C (c0, c1), B, a main application with an empty active
  // view, and a facade linked to it.
  void MakeWorld() {
    // Old references go first, because a test may call this again for a fresh world. Commands and
    // the facade are dropped before the application, and the application before the slideshow it
    // points to.
    Commands = nullptr;
    Facade = nullptr;
    App = nullptr;
    Show.reset(NewObject<TSlideShow>());
    A = Named<TListStoreObject>("A");
    C = Named<TListStoreCollection>("C");
    c0 = Named<TListStoreObject>("c0");
    c1 = Named<TListStoreObject>("c1");
    B = Named<TListStoreObject>("B");
    Show->Objects()->Add(A);
    Show->Objects()->Add(C);
    Show->Objects()->Add(B);
    C->CreateChildList()->Add(c0);
    C->CreateChildList()->Add(c1);
    // Building the world must not count as a change. Tests later expect exact numbers, such as 2
    // records after pasting two objects, and a modified flag that only the tested call has set.
    Show->ClearChanges();
    Show->SetModifiedFlag(false);

    App = MakeRef<TFakeMainApplication>();
    App->Tree = MakeRef<TFakeTree>();
    App->Show = Show.get();
    Facade = MakeRef<TBrisvueMainApplication>();
    Query<IMainApplicationLink>(Facade.get())->SetMainApplication(App.get());
    Commands = Query<IMainApplicationCommands>(Facade.get());
  }
  void TearDown() override {
    Commands = nullptr;
    Facade = nullptr;
    App = nullptr;
    Show.reset();
    UnRegisterClass(ClassOf<TListStoreObject>());
    UnRegisterClass(ClassOf<TListStoreCollection>());
  }

  template <class T>
  static T* Named(const std::string& name) {
    T* obj = NewObject<T>();
    obj->Name = name;
    return obj;
  }
  // Asks for IInterface by query instead of casting, because only the queried pointer is the
  // object's identity and can be compared with other references.
  static IPtr<IInterface> Identity(TSlideShowObject* obj) {
    return Query<IInterface>(static_cast<ISlideShowObject*>(obj));
  }
  // Puts objects of a list of their own on the clipboard.
  static void CopyToClipboard(const std::vector<std::string>& names) {
    // The list lives only for this call and never belongs to Show, so X and Y can turn up in the
    // slideshow only by way of the clipboard. ASSERT_TRUE needs a function returning void, and on
    // failure it leaves just this helper.
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
    for (const std::string& name : names) list->Add(Named<TListStoreObject>(name));
    ASSERT_TRUE(list->CopyToClipboard());
  }

  // Declared before the references below, so it is also destroyed after them.
  TOwnedObject<TSlideShow> Show;
  // Borrowed pointers to the objects of the current world. MakeWorld replaces all five, so copies
  // taken before a call to it must not be used afterwards.
  TListStoreObject* A = nullptr;
  TListStoreCollection* C = nullptr;
  TListStoreObject* c0 = nullptr;
  TListStoreObject* c1 = nullptr;
  TListStoreObject* B = nullptr;
  IPtr<TFakeMainApplication> App;
  IPtr<TBrisvueMainApplication> Facade;
  IPtr<IMainApplicationCommands> Commands;
};

// --- identity and interfaces ---

TEST_F(BrisvueMainApplicationTest, AnswersEveryInterfaceAsOneObject) {
  IPtr<IMainApplication> main = Query<IMainApplication>(Facade.get());
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->IsAvailable());
  EXPECT_TRUE(SameObject(main->GetServices().get(), main.get()));
  // The argument works as a refusal: true yields an empty reference, false yields the same object
  // as GetServices.
  EXPECT_FALSE(main->GetServicesIf(true));
  EXPECT_TRUE(SameObject(main->GetServicesIf(false).get(), main.get()));

  for (const TGUID& iid :
       {IIDOf<IMainApplicationLink>(), IIDOf<IMainApplicationCommands>(), IID_IMainApplicationCommandsParent,
        IIDOf<IMainApplicationDocument>(), IIDOf<IApplicationHelp>(), IIDOf<IMainApplicationHooks>(),
        IIDOf<IMainApplicationServices>(), IIDOf<IMainApplicationMarker>(), IIDOf<ISwitchableReference>()}) {
    IPtr<IInterface> answer;
    ASSERT_EQ(Facade->QueryInterface(iid, answer.put()), S_OK);
    EXPECT_TRUE(SameObject(answer.get(), main.get()));
  }

  // The older identity of the commands is the same table.
  IPtr<IInterface> parent;
  ASSERT_EQ(Facade->QueryInterface(IID_IMainApplicationCommandsParent, parent.put()), S_OK);
  // Compares raw addresses, which is stricter than SameObject: both ids must lead to the very same
  // interface pointer, not merely to the same object.
  EXPECT_EQ(static_cast<void*>(parent.get()), static_cast<void*>(Commands.get()));

  IPtr<IMainApplicationServices> services = main->GetServices();
  EXPECT_FALSE(services->GetService0());
  EXPECT_TRUE(SameObject(services->GetMarker().get(), main.get()));
  EXPECT_FALSE(services->GetService2());
}

TEST_F(BrisvueMainApplicationTest, LinkKeepsAndDropsTheMainApplication) {
  IPtr<IMainApplicationLink> link = Query<IMainApplicationLink>(Facade.get());
  EXPECT_EQ(link->GetMainApplication().get(), static_cast<IOldSlideShowMainApplication*>(App.get()));
  // Taken while the facade is linked. The temporary reference from the line above is already gone,
  // so the count falls by exactly the one reference the facade held.
  const std::int32_t held = App->GetRefCount();
  link->SetMainApplication(nullptr);
  EXPECT_FALSE(link->GetMainApplication());
  EXPECT_EQ(App->GetRefCount(), held - 1);
}

TEST_F(BrisvueMainApplicationTest, UnitStartAndEndClearTheModuleLink) {
  // The link is global and outlives this test, so its value is saved here and put back at the end.
  IPtr<IOldSlideShowMainApplication> saved = MainApplicationLinkGlobal();
  MainApplicationLinkGlobal() = App.get();
  InitializeBrisvueMainApplication();
  EXPECT_FALSE(MainApplicationLinkGlobal());
  // Set again because initializing has just cleared it; otherwise the check after finalizing would
  // prove nothing.
  MainApplicationLinkGlobal() = App.get();
  FinalizeBrisvueMainApplication();
  EXPECT_FALSE(MainApplicationLinkGlobal());
  MainApplicationLinkGlobal() = saved;
}

// --- commands without a view or without a main application ---

TEST_F(BrisvueMainApplicationTest, CommandsAreEmptyWithoutActiveViewOrLink) {
  // The view has a selection on purpose, so the empty answers below come from the missing view or
  // link and not from an empty selection.
  App->Tree->Selected = {A, B};
  App->Tree->WithChildren = {A, B};
  App->Tree->TopSelected = {A, B};
  // The linked pass must come first: the second pass removes the facade's link and nothing
  // restores it.
  for (bool linked : {true, false}) {
    SCOPED_TRACE(linked ? "no active view" : "not linked");
    // Keeps the view alive while App->Tree is null, so it can be put back for the next pass.
    IPtr<TFakeTree> tree = App->Tree;
    App->Tree = nullptr;
    if (!linked) {
      App->Tree = tree;  // a view exists, but the facade does not reach it
      Query<IMainApplicationLink>(Facade.get())->SetMainApplication(nullptr);
    }
    EXPECT_EQ(Commands->GetSelectionCount(), 0);
    EXPECT_FALSE(Commands->GetFirstSelected());
    EXPECT_FALSE(Commands->GetLastSelected());
    EXPECT_FALSE(Commands->GetObjectAfter(Identity(A).get()));
    IPtr<IInterfaceList> selection = Commands->GetSelection();
    // Without a view the selection is still a list, with no entries, so callers need no null
    // check.
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->GetCount(), 0);
    EXPECT_FALSE(Commands->IsSelected(Identity(A).get()));
    Commands->CopySelection();
    Commands->CutSelection();
    Commands->PasteSelection();
    EXPECT_EQ(Show->Objects()->GetCount(), 3);
    // The streamed text is evaluated only when the check fails, that is, when Calls has a first
    // entry.
    EXPECT_TRUE(App->Calls.empty()) << App->Calls.front();
    App->Tree = tree;
  }
}

// --- selection queries ---

TEST_F(BrisvueMainApplicationTest, SelectionQueriesWalkTheActiveView) {
  App->Tree->Selected = {A, c0, B};
  EXPECT_EQ(Commands->GetSelectionCount(), 3);
  EXPECT_EQ(NameOf(Commands->GetFirstSelected().get()), "A");
  EXPECT_EQ(NameOf(Commands->GetLastSelected().get()), "B");
  // Access by index yields nothing even with three objects selected; GetObjectAfter is the way to
  // walk the selection.
  EXPECT_FALSE(Commands->GetObjectByIndex(0));

  // Walking with GetObjectAfter visits the selection in order and ends with nil.
  std::vector<std::string> walked;
  for (IPtr<IInterface> item = Commands->GetFirstSelected(); item; item = Commands->GetObjectAfter(item.get()))
    walked.push_back(NameOf(item.get()));
  EXPECT_EQ(walked, (std::vector<std::string>{"A", "c0", "B"}));
}

// With an active view, a wrong item or nil raises EInvalidCast here, whereas IsSelected answers
// false for both.
TEST_F(BrisvueMainApplicationTest, GetObjectAfterRefusesWhatIsNoSlideShowObject) {
  App->Tree->Selected = {A};
  EXPECT_THROW(Commands->GetObjectAfter(Show->GetItems().get()), EInvalidCast);
  EXPECT_THROW(Commands->GetObjectAfter(nullptr), EInvalidCast);
}

// The count and the list come from different sources: two objects are selected, yet the list has
// four entries because it follows the view's WithChildren.
TEST_F(BrisvueMainApplicationTest, GetSelectionHandsOutTheViewsListWithChildren) {
  App->Tree->Selected = {C, B};
  App->Tree->WithChildren = {C, c0, c1, B};
  IPtr<IInterfaceList> selection = Commands->GetSelection();
  ASSERT_EQ(selection->GetCount(), 4);
  std::vector<std::string> names;
  for (int i = 0; i < selection->GetCount(); ++i) names.push_back(NameOf(selection->Get(i).get()));
  EXPECT_EQ(names, (std::vector<std::string>{"C", "c0", "c1", "B"}));
  // Each entry is the object's identity, so callers can compare references.
  EXPECT_EQ(selection->Get(0).get(), Identity(C).get());
  // A new list every time.
  EXPECT_NE(Commands->GetSelection().get(), selection.get());
}

TEST_F(BrisvueMainApplicationTest, IsSelectedNeedsASelectedSlideShowObject) {
  App->Tree->Selected = {c0};
  struct Case {
    const char* name;
    IPtr<IInterface> item;
    bool expected;
  };
  const Case cases[] = {
      {"selected", Identity(c0), true},
      {"not selected", Identity(A), false},
      {"no tree item", IPtr<IInterface>(static_cast<IInterface*>(static_cast<ITree*>(Show.get()))), false},
      {"nil", nullptr, false},
  };
  for (const Case& item : cases) EXPECT_EQ(Commands->IsSelected(item.item.get()), item.expected) << item.name;
}

// --- clipboard commands ---

TEST_F(BrisvueMainApplicationTest, PasteGoesBehindTheLastSelectedOrToTheEnd) {
  // Pasted objects go into the list that holds the last selected object, right behind it. With A
  // and c0 selected, c0 decides: X and Y land at positions 1 and 2 of C's children, giving c0, X,
  // Y, c1, and the top level stays as it was.
  struct Case {
    const char* name;
    std::vector<std::string> selected;
    std::vector<std::string> topLevel;
    std::vector<std::string> inC;
  };
  const std::vector<Case> cases = {
      {"nothing selected", {}, {"A", "C", "B", "X", "Y"}, {"c0", "c1"}},
      {"inside a collection", {"A", "c0"}, {"A", "C", "B"}, {"c0", "X", "Y", "c1"}},
      {"last of the top level", {"c0", "B"}, {"A", "C", "B", "X", "Y"}, {"c0", "c1"}},
      {"first of the top level", {"A"}, {"A", "X", "Y", "C", "B"}, {"c0", "c1"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Each case needs an unchanged slideshow. The name map is built afterwards because this call
    // replaces the objects it points to.
    MakeWorld();
    const std::map<std::string, TSlideShowObject*> byName{{"A", A}, {"C", C}, {"c0", c0}, {"c1", c1}, {"B", B}};
    CopyToClipboard({"X", "Y"});
    for (const std::string& name : test.selected) App->Tree->Selected.push_back(byName.at(name));
    Commands->PasteSelection();
    EXPECT_EQ(ListNames(Show->Objects()), test.topLevel);
    EXPECT_EQ(ListNames(C->GetChildList()), test.inC);
    // One dispatch covers both pasted objects. The fake only notes the call and leaves the change
    // list alone, so the records can still be counted below.
    EXPECT_EQ(App->Calls, std::vector<std::string>{"DispatchChanges"});
    // The insertions are recorded for the views.
    EXPECT_EQ(Show->Changes()->Count(), 2);
  }
}

TEST_F(BrisvueMainApplicationTest, CopyPutsTheTopSelectedObjectsOnTheClipboard) {
  // The view leaves out c0, whose collection is selected as well.
  App->Tree->Selected = {C, c0, B};
  // Copying follows this list, not Selected; otherwise c0 would be pasted a second time, as an
  // object of its own.
  App->Tree->TopSelected = {C, B};
  Commands->CopySelection();
  EXPECT_TRUE(App->Calls.empty());

  App->Tree->Selected.clear();
  Commands->PasteSelection();
  // With nothing selected the copies are appended, so they start at index 3, behind A, C and B.
  ASSERT_EQ(ListNames(Show->Objects()), (std::vector<std::string>{"A", "C", "B", "C", "B"}));
  // The collection came with its children.
  TSlideShowObject* pasted = Show->Objects()->Items(3);
  ASSERT_NE(pasted->GetChildList(), nullptr);
  EXPECT_EQ(ListNames(pasted->GetChildList()), (std::vector<std::string>{"c0", "c1"}));
}

TEST_F(BrisvueMainApplicationTest, CutCopiesThenDeletesThroughTheMainApplication) {
  // Known earlier contents: had cutting left the clipboard alone, "old" would be the last object
  // after the paste.
  CopyToClipboard({"old"});
  App->Tree->Selected = {B};
  App->Tree->TopSelected = {B};
  Commands->CutSelection();
  // The fake notes the deletion but removes nothing, so B also stays in the slideshow.
  EXPECT_EQ(App->Calls, std::vector<std::string>{"DeleteSelection"});

  App->Tree->Selected.clear();
  Commands->PasteSelection();
  EXPECT_EQ(ListNames(Show->Objects()).back(), "B");
}

TEST_F(BrisvueMainApplicationTest, ForwardsDeleteDoneHooksAndHelp) {
  IPtr<IApplicationHelp> help = Query<IApplicationHelp>(Facade.get());
  IPtr<IMainApplicationHooks> hooks = Query<IMainApplicationHooks>(Facade.get());
  Commands->DeleteSelection();
  Commands->CommandDone();
  // The 5 does not reach the main application, while Hook2 passes its 7 on.
  hooks->Hook1(5);
  hooks->Hook2(7);
  // Both help calls end in the same ShowHelp: this one adds an empty file name, the next one a
  // context of 0.
  help->ShowHelp(42, "Katalog");
  help->ShowHelpFile("Optionen", "hilfe.chm");
  EXPECT_EQ(App->Calls, (std::vector<std::string>{"DeleteSelection", "CommandDone", "Hook1", "Hook2 7",
                                                  "ShowHelp 42 [Katalog] []", "ShowHelp 0 [Optionen] [hilfe.chm]"}));
}

// --- the document ---

TEST_F(BrisvueMainApplicationTest, GetSlideShowTreeMarksTheDocumentModifiedWithoutEvents) {
  // One counter serves both events, so zero at the end means that neither was raised although the
  // flag went from false to true.
  int modifyEvents = 0;
  Show->OnModify = [&](TObject*) { ++modifyEvents; };
  Show->OnModifiedChanged = [&](TObject*) { ++modifyEvents; };
  IPtr<ITree> tree = Query<IMainApplicationDocument>(Facade.get())->GetSlideShowTree();
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->GetImplementingObject(), Show.get());
  EXPECT_TRUE(Show->GetModified());
  EXPECT_EQ(modifyEvents, 0);
}

TEST_F(BrisvueMainApplicationTest, ObjectChangedRecordsWithoutDispatching) {
  int changeEvents = 0;
  Show->OnChange = [&](TObject*) { ++changeEvents; };
  Query<IMainApplicationDocument>(Facade.get())->ObjectChanged(static_cast<ISlideShowObject*>(c1));
  // Must hold before record 0 is read, hence ASSERT. Unlike pasting, this call leaves the dispatch
  // to someone else: the log stays empty and OnChange is not raised.
  ASSERT_EQ(Show->Changes()->Count(), 1);
  const TUpdateRecord record = Show->Changes()->GetChange(0);
  EXPECT_EQ(record.Obj, c1);
  EXPECT_EQ(record.Sender, nullptr);
  EXPECT_EQ(record.Kind, ckChanged);
  EXPECT_EQ(record.Code, 9);
  EXPECT_FALSE(record.Path.has_value());
  EXPECT_EQ(changeEvents, 0);
  EXPECT_TRUE(App->Calls.empty());
}

TEST_F(BrisvueMainApplicationTest, NotifyChangeIsHeldBackInsideAnUpdate) {
  int changeEvents = 0;
  Show->OnChange = [&](TObject*) { ++changeEvents; };
  IPtr<IMainApplicationDocument> document = Query<IMainApplicationDocument>(Facade.get());
  document->BeginUpdate();
  document->NotifyChange();
  EXPECT_EQ(changeEvents, 0);
  document->EndUpdate();
  document->Reserved();
  document->NotifyChange();
  // The total covers EndUpdate, Reserved and this second NotifyChange together, so the call held
  // back earlier is not made up for on top.
  EXPECT_EQ(changeEvents, 1);
}

// --- the about-dialog service ---

TEST(BrisvueMainInfoDialogTest, ShowsTheAboutDialogWithTheCreditsButton) {
  int runs = 0;
  // The runner receives the prepared form, so its settings can be checked inside the callback. It
  // captures a local counter, which is why the previous runner is put back after Execute.
  TAboutDialogRunner previous = SetAboutDialogRunner([&](Tfrm_GenericAbout& form) {
    ++runs;
    EXPECT_EQ(form.GetFlags(), AboutShowCreditsButton);
    EXPECT_EQ(form.GetAction(), nullptr);
    EXPECT_EQ(form.GetResourceName(), "");
    // isHidden asks about the button's own state; isVisible would also depend on the form being
    // shown.
    EXPECT_FALSE(form.ActionButton->isHidden());
  });
  IPtr<IMainInfoDialog> dialog = Query<IMainInfoDialog>(MakeRef<TBrisvueMainInfoDialog>());
  ASSERT_TRUE(dialog);
  dialog->Execute();
  SetAboutDialogRunner(previous);
  // Proves that the checks inside the runner were really reached, and only once.
  EXPECT_EQ(runs, 1);
}

}  // namespace
