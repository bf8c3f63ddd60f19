/*
 * Tests how a view is connected to a slideshow and a selection, and what it does when either
 * changes. The fixture lends its slideshow and selection to a view through SetSlideShow; a test
 * then alters them, sends the view a notice such as SelectionChanged or ChangesApplied, and reads
 * back its current object, panel or undo steps. The selection merely points at objects the
 * slideshow owns, so an object must leave the selection before it is freed. Later tests build on
 * this with property views and finally let an application make the connection through a view
 * manager.
 */
#include "views/info/SlideShowControlViewUnit.h"

#include "browser/application/BaseSlideShowMainApplication.h"
#include "framework/InterfaceImp.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowUndoList.h"
#include "slideshow/StoredTestObjects.h"
#include "slideshow/UpdateList.h"
#include "views/docking/ViewManager.h"
#include "views/info/SlideShowObjectPropertyInterfaceBaseUnit.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Undo steps write their files below the temporary folder: give each test
// a folder of its own.
class SlideShowControlViewTest : public ::testing::Test {
protected:
  // The order matters: the folder's path is worked out from the old TMPDIR, then the variable is
  // redirected, and only then is the slideshow made whose undo steps write there. The process id
  // keeps test programs running at the same time apart; tests within one process share the name,
  // so TearDown removes the folder.
  void SetUp() override {
    if (const char* old = std::getenv("TMPDIR")) OldTmpDir = old;
    TempDir = fs::temp_directory_path() / ("bv-controlview-" + std::to_string(::getpid()));
    fs::create_directories(TempDir);
    ::setenv("TMPDIR", TempDir.c_str(), 1);
    Show.reset(NewObject<TSlideShow>());
    // Made with false so that it does not own its objects. They belong to the slideshow's list,
    // and a second owner would free them twice.
    Selection.reset(NewObject<TSlideShowObjectList>(nullptr, false));
  }
  // Runs SetUp backwards: the selection goes before the objects it points at, and the slideshow
  // with its undo steps before the folder holding their files.
  void TearDown() override {
    Selection.reset();
    Show.reset();
    if (OldTmpDir.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", OldTmpDir.c_str(), 1);
    // With an error code a failed removal throws nothing, so a leftover folder does not fail the
    // test.
    std::error_code error;
    fs::remove_all(TempDir, error);
  }

  // The slideshow's list takes ownership, so the returned pointer holds until the object is
  // removed or its slideshow is freed. Without a slideshow argument the fixture's own is used.
  TListStoreObject* AddObject(const std::string& name, TSlideShow* show = nullptr) {
    auto* obj = NewObject<TListStoreObject>();
    obj->Name = name;
    (show ? show : Show.get())->Objects()->Add(obj);
    return obj;
  }

  fs::path TempDir;
  std::string OldTmpDir;
  TOwnedObject<TSlideShow> Show;
  TOwnedObject<TSlideShowObjectList> Selection;
};

// --- connecting a slideshow ---

TEST_F(SlideShowControlViewTest, OwnEmptySlideShowOnlyAfterNilAndFreedOnTheNextConnection) {
  auto view = std::unique_ptr<TSlideShowControlView>(NewObject<TSlideShowControlView>(nullptr));
  // A view that was never connected has no slideshow at all. It makes an empty one when it is
  // connected to null, and from then on owns it.
  EXPECT_EQ(view->GetSlideShow(), nullptr);
  EXPECT_EQ(view->GetSelection(), nullptr);
  EXPECT_FALSE(view->GetOwnsSlideShow());

  view->SetSlideShow(nullptr, nullptr);
  ASSERT_TRUE(view->GetOwnsSlideShow());
  ASSERT_NE(view->GetSlideShow(), nullptr);
  ASSERT_NE(view->GetSelection(), nullptr);
  EXPECT_EQ(view->GetSlideShow()->Objects()->GetCount(), 0);
  EXPECT_EQ(view->GetSelection()->GetCount(), 0);
  // An object in the view's own slideshow tells whether that slideshow died.
  const TObjectSerial ownObject = AddObject("own", view->GetSlideShow())->GetSerial();

  TListStoreObject* given = AddObject("given");
  Selection->Add(given);
  // A given slideshow replaces the view's own, which must be freed here. The serial can still be
  // asked about after the object is gone, where a pointer could not be used.
  view->SetSlideShow(Show.get(), Selection.get());
  EXPECT_FALSE(ObjectSerialAlive(ownObject));
  EXPECT_FALSE(view->GetOwnsSlideShow());
  EXPECT_EQ(view->GetSlideShow(), Show.get());
  EXPECT_EQ(view->GetSelection(), Selection.get());

  // Neither a new connection nor the view's end touches what it was given.
  view->SetSlideShow(Show.get(), Selection.get());
  // The view ends while still connected. The given object, the selection's entry and the
  // slideshow's list must all be as before, since the view never owned them.
  view.reset();
  EXPECT_TRUE(ObjectSerialAlive(given->GetSerial()));
  ASSERT_EQ(Selection->GetCount(), 1);
  EXPECT_EQ(Selection->First(), given);
  EXPECT_EQ(Show->Objects()->First(), given);
}

TEST_F(SlideShowControlViewTest, EachDisconnectionAndTheViewsEndFreeItsOwnSlideShow) {
  auto view = std::unique_ptr<TSlideShowControlView>(NewObject<TSlideShowControlView>(nullptr));
  view->SetSlideShow(nullptr, nullptr);
  const TObjectSerial first = AddObject("first", view->GetSlideShow())->GetSerial();
  // A second null connection makes a fresh slideshow instead of emptying and reusing the first, so
  // the object in the first one dies.
  view->SetSlideShow(nullptr, nullptr);
  EXPECT_FALSE(ObjectSerialAlive(first));
  EXPECT_TRUE(view->GetOwnsSlideShow());
  const TObjectSerial second = AddObject("second", view->GetSlideShow())->GetSerial();
  // Its own slideshow handed back is kept, not freed and then shown.
  TSlideShow* own = view->GetSlideShow();
  TSlideShowObjectList* ownSelection = view->GetSelection();
  view->SetSlideShow(own, ownSelection);
  EXPECT_TRUE(ObjectSerialAlive(second));
  EXPECT_EQ(view->GetSlideShow(), own);
  EXPECT_EQ(view->GetSelection(), ownSelection);
  // Ownership must survive the round trip too, or nobody would free the slideshow when the view
  // ends.
  EXPECT_TRUE(view->GetOwnsSlideShow());
  view.reset();
  EXPECT_FALSE(ObjectSerialAlive(second));
}

TEST_F(SlideShowControlViewTest, ReleasingForgetsCurrentAndPreviousObject) {
  auto view = std::unique_ptr<TSlideShowControlView>(NewObject<TSlideShowControlView>(nullptr));
  TListStoreObject* a = AddObject("a");
  TListStoreObject* b = AddObject("b");
  view->SetSlideShow(Show.get(), Selection.get());
  view->SetCurrentObject(a);
  // Setting b moves a to the previous object, so both fields are filled before the connection is
  // dropped. Either would otherwise go on pointing into a slideshow the view has let go.
  view->SetCurrentObject(b);
  EXPECT_EQ(view->GetCurrentObject(), b);
  EXPECT_EQ(view->GetPreviousObject(), a);
  view->SetSlideShow(nullptr, nullptr);
  EXPECT_EQ(view->GetCurrentObject(), nullptr);
  EXPECT_EQ(view->GetPreviousObject(), nullptr);
}

// --- current object and events ---

class TCountingControlView : public TSlideShowControlView {
  BV_CLASS(TCountingControlView, TSlideShowControlView)
public:
  using TSlideShowControlView::TSlideShowControlView;
  // Counts calls and nothing more, which shows how often the view itself considers its object
  // changed.
  void CurrentObjectChanged() override { ++Changes; }
  void FrameEnter(TObject* sender) override {
    ++Enters;
    EnterSender = sender;
  }
  int Changes = 0;
  int Enters = 0;
  TObject* EnterSender = nullptr;
};

// Traced: null to a is the first change, a to a is none, a to b the second, b to null the third.
// The repeated a must not slip into the previous object either, which is why that is still null
// after it.
TEST_F(SlideShowControlViewTest, SettingTheSameCurrentObjectAgainChangesNothing) {
  auto view = std::unique_ptr<TCountingControlView>(NewObject<TCountingControlView>(nullptr));
  TListStoreObject* a = AddObject("a");
  TListStoreObject* b = AddObject("b");
  view->SetCurrentObject(a);
  view->SetCurrentObject(a);
  EXPECT_EQ(view->Changes, 1);
  EXPECT_EQ(view->GetPreviousObject(), nullptr);
  view->SetCurrentObject(b);
  view->SetCurrentObject(nullptr);
  EXPECT_EQ(view->Changes, 3);
  EXPECT_EQ(view->GetCurrentObject(), nullptr);
  EXPECT_EQ(view->GetPreviousObject(), b);
}

TEST_F(SlideShowControlViewTest, EventsFireOnlyWhenSetAndNameTheView) {
  auto view = std::unique_ptr<TSlideShowControlView>(NewObject<TSlideShowControlView>(nullptr));
  ISlideShowControl* control = Query<ISlideShowControl>(view->AsIInterface()).get();
  // Both ways to the interface must give the same pointer, because the handlers below compare the
  // sender by address.
  ASSERT_EQ(control, view->AsSlideShowControl());
  EXPECT_EQ(control->ViewObject(), static_cast<TObject*>(view.get()));

  // Nothing set: firing is harmless.
  view->DoChanged();
  view->DoSelectionChanged();
  view->DoExecuteObject();

  std::vector<std::string> fired;
  control->SetOnChanged([&](ISlideShowControl* sender) {
    fired.push_back("changed");
    EXPECT_EQ(sender, control);
  });
  control->SetOnSelectionChanged([&](ISlideShowControl* sender) {
    fired.push_back("selection");
    EXPECT_EQ(sender, control);
  });
  // This event passes the view as a plain object, unlike the others, which pass its control
  // interface.
  control->SetOnExecuteObject([&](TObject* sender) {
    fired.push_back("execute");
    EXPECT_EQ(sender, static_cast<TObject*>(view.get()));
  });
  control->SetOnActivate([&](ISlideShowTreeControl*) { fired.push_back("activate"); });
  control->SetOnGetFiles([&](ISlideShowControl*, TStringList*, TSlideShowObjectList*, std::int32_t) {
    fired.push_back("files");
  });
  control->SetOnGetToolBoxPreset([&](ISlideShowControl*, TToolBoxPreset*, TSlideShowObjectList*, std::int32_t) {
    fired.push_back("preset");
  });
  view->DoChanged();
  view->DoSelectionChanged();
  view->DoExecuteObject();
  // Activate, files and preset have handlers as well, but none of the three calls may set them
  // off.
  EXPECT_EQ(fired, (std::vector<std::string>{"changed", "selection", "execute"}));

  // Each getter answers its own slot.
  fired.clear();
  // The handlers are called directly through the getters. Each adds its own word, so two mixed-up
  // slots would show in the list. Null is enough where a handler ignores its arguments; those that
  // compare the sender get the real one.
  control->GetOnActivate()(nullptr);
  control->GetOnChanged()(control);
  control->GetOnSelectionChanged()(control);
  control->GetOnGetFiles()(control, nullptr, nullptr, -1);
  control->GetOnGetToolBoxPreset()(control, nullptr, nullptr, -1);
  control->GetOnExecuteObject()(view.get());
  EXPECT_EQ(fired, (std::vector<std::string>{"activate", "changed", "selection", "files", "preset", "execute"}));

  // Assigning null empties the slot, and firing it afterwards is again without effect.
  control->SetOnChanged(nullptr);
  EXPECT_FALSE(control->GetOnChanged());
  fired.clear();
  view->DoChanged();
  EXPECT_TRUE(fired.empty());
}

TEST_F(SlideShowControlViewTest, FocusEnteringTheViewFromOutsideIsItsEnter) {
  QWidget window;
  auto* outside = new QLabel(&window);
  outside->setFocusPolicy(Qt::StrongFocus);
  auto* view = NewObject<TCountingControlView>(&window);
  auto* inner = new QLabel(view);
  inner->setFocusPolicy(Qt::StrongFocus);
  auto* inner2 = new QLabel(view);
  inner2->setFocusPolicy(Qt::StrongFocus);
  window.show();
  // Qt gives keyboard focus to widgets of the active window, so the window is shown and activated
  // before any focus is set.
  window.activateWindow();
  QApplication::setActiveWindow(&window);

  outside->setFocus();
  QApplication::processEvents();
  // Focus outside the view must not count, which gives the later counts a known start of zero.
  ASSERT_EQ(view->Enters, 0);
  inner->setFocus();
  QApplication::processEvents();
  // Some platforms never grant focus. That says nothing about the view, so the test is skipped and
  // not failed.
  if (QApplication::focusWidget() != inner) GTEST_SKIP() << "the platform gives no keyboard focus";
  EXPECT_EQ(view->Enters, 1);
  EXPECT_EQ(view->EnterSender, static_cast<TObject*>(view));
  // Moving inside the view is no new enter; leaving and coming back is.
  inner2->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(view->Enters, 1);
  // Leaving and returning happen before events are processed, and still count as one more enter.
  outside->setFocus();
  inner->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(view->Enters, 2);
}

// --- the undo step of an edit ---

struct TNestingCase {
  // Becomes part of the test's name, so it may hold only letters and digits and must differ
  // between cases.
  const char* Name;
  // B: BeginChange, E: EndChange, S: connect the test's slideshow.
  const char* Calls;
  // Counted in the fixture's slideshow, so a begin made before the view is connected adds nothing
  // here.
  int Steps;
  // How many begins are still open after the last call.
  int Nesting;
};

class ChangeNestingTest : public SlideShowControlViewTest, public ::testing::WithParamInterface<TNestingCase> {};

// Plays the letters one after the other on a fresh view. A step is recorded when the nesting goes
// from 0 to 1 while a slideshow is connected; deeper begins only raise the count, and an end at 0
// leaves it at 0.
TEST_P(ChangeNestingTest, OnlyTheOutermostBeginRecordsAStep) {
  const TNestingCase& c = GetParam();
  auto view = std::unique_ptr<TSlideShowObjectPropertyViewBase>(NewObject<TSlideShowObjectPropertyViewBase>(nullptr));
  Selection->Add(AddObject("a"));
  for (const char* call = c.Calls; *call; ++call) {
    if (*call == 'B') view->BeginChange("Bearbeiten");
    if (*call == 'E') view->EndChange();
    if (*call == 'S') view->SetSlideShow(Show.get(), Selection.get());
  }
  EXPECT_EQ(Show->UndoList()->GetStepCount(), c.Steps);
  EXPECT_EQ(view->GetChangeNesting(), c.Nesting);
}

// In "BSBEEB" the first B raises the nesting to 1 without a slideshow, S keeps it, the second B
// makes it 2 and records nothing, two E bring it to 0, and the last B records the single step. Had
// S reset the nesting, there would be two steps. In "SEEB" the stray ends must not push the count
// below 0, or the B would not be outermost.
INSTANTIATE_TEST_SUITE_P(Calls, ChangeNestingTest,
                         ::testing::Values(TNestingCase{"NestedPair", "SBBEE", 1, 0},
                                           TNestingCase{"EndAlone", "SE", 0, 0},
                                           TNestingCase{"EndBeforeBegin", "SEEB", 1, 1},
                                           TNestingCase{"TwoEdits", "SBEBE", 2, 0},
                                           TNestingCase{"NoSlideShowStillCounts", "BB", 0, 2},
                                           // The pair begun before the connection is still open.
                                           TNestingCase{"ConnectedInsideAPair", "BSBEEB", 1, 1}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SlideShowControlViewTest, OneEditIsOneModifyStepHoldingEverySelectedObjectBefore) {
  auto view = std::unique_ptr<TSlideShowObjectPropertyViewBase>(NewObject<TSlideShowObjectPropertyViewBase>(nullptr));
  TListStoreObject* a = AddObject("a");
  // Lies between the two selected objects, so a is at position 0 and c at position 2 when they are
  // looked up after the undo.
  AddObject("untouched");
  TListStoreObject* c = AddObject("c");
  Selection->Add(a);
  Selection->Add(c);
  view->SetSlideShow(Show.get(), Selection.get());

  view->BeginChange("Dauer ändern");
  a->Duration = 100;
  // The empty caption of the inner begin must not replace the outer one, which the undo list shows
  // below.
  view->BeginChange("");  // a part of the same edit
  c->Duration = 200;
  view->EndChange();
  view->EndChange();

  ASSERT_EQ(Show->UndoList()->GetStepCount(), 1);
  EXPECT_TRUE(Show->UndoList()->GetStep(0)->InheritsFrom(ClassOf<TSlideShowUndoModify>()));
  EXPECT_EQ(Show->UndoList()->GetUndoCaption(), "Dauer ändern");
  ASSERT_TRUE(Show->UndoList()->Undo());
  // Looks the objects up by position again, so the check does not rely on a and c still being the
  // listed objects after the undo.
  const auto duration = [&](int index) {
    return static_cast<TListStoreObject*>(Show->Objects()->Items(index))->Duration;
  };
  EXPECT_EQ(duration(0), 0);
  // c was changed after the inner begin, yet the outer step brings it back as well, because that
  // step took in the whole selection before the first change.
  EXPECT_EQ(duration(2), 0);
}

// --- the property view showing one object ---

class TTestPropertyView : public TSlideShowObjectPropertyInterfaceBase {
  BV_CLASS(TTestPropertyView, TSlideShowObjectPropertyInterfaceBase)
public:
  using TSlideShowObjectPropertyInterfaceBase::TSlideShowObjectPropertyInterfaceBase;
  // Lets a test switch support on and off by setting Reason; any text there means not supported.
  bool IsNotSupported(std::string& reason) override {
    reason = Reason;
    return !Reason.empty();
  }
  int Shown = 0;
  // Counts the call and then lets the base class do the real work, so tests see both that it
  // happened and its effect.
  void ShowSelection() override {
    ++Shown;
    TSlideShowObjectPropertyInterfaceBase::ShowSelection();
  }
  // Empty: every object is supported.
  std::string Reason;
};

class PropertyInterfaceTest : public SlideShowControlViewTest {
protected:
  // The base part comes first, since the view is connected to the slideshow and selection made
  // there. A and B join the slideshow afterwards and are not selected, so each test chooses its
  // own selection.
  void SetUp() override {
    SlideShowControlViewTest::SetUp();
    View.reset(NewObject<TTestPropertyView>(nullptr));
    View->SetSlideShow(Show.get(), Selection.get());
    A = AddObject("a");
    B = AddObject("b");
  }
  // The view goes before the slideshow and selection it was lent.
  void TearDown() override {
    View.reset();
    SlideShowControlViewTest::TearDown();
  }
  // Asks whether the panel was hidden explicitly. isVisible would be false in most of these tests,
  // because the view itself is never shown.
  bool PanelShows() const { return !View->MainPanel->isHidden(); }
  std::string LabelText() const { return View->NotSupportedLabel->text().toStdString(); }
  // A label that is not hidden but has no text shows the user nothing, so it does not count as
  // showing.
  bool LabelShows() const { return !View->NotSupportedLabel->isHidden() && !LabelText().empty(); }

  std::unique_ptr<TTestPropertyView> View;
  TListStoreObject* A = nullptr;
  TListStoreObject* B = nullptr;
};

struct TSupportCase {
  const char* Name;
  bool Selected;
  const char* Reason;
  bool Panel;
  const char* Label;
  // Whether the first selected object, A, becomes the current one; otherwise there must be none.
  bool ShowsFirst;
};

class SupportSwitchTest : public PropertyInterfaceTest, public ::testing::WithParamInterface<TSupportCase> {};

TEST_P(SupportSwitchTest, PanelOrReasonOrNothing) {
  const TSupportCase& c = GetParam();
  // Start from the opposite state so that every switch shows.
  View->Reason = *c.Reason ? "" : "Vorher nicht unterstützt";
  // Gives the view this first state to leave. For the "NotSupported" case that means A is shown
  // with its panel, and both must disappear again.
  Selection->Add(A);
  View->SelectionChanged(nullptr);

  // The list is changed without telling the view, so the single notice below covers the whole
  // switch.
  Selection->Clear();
  if (c.Selected) {
    Selection->Add(A);
    Selection->Add(B);
  }
  View->Reason = c.Reason;
  View->SelectionChanged(nullptr);
  EXPECT_EQ(PanelShows(), c.Panel);
  EXPECT_EQ(LabelText(), c.Label);
  EXPECT_EQ(LabelShows(), *c.Label != 0);
  EXPECT_EQ(View->GetCurrentObject(), c.ShowsFirst ? A : nullptr);
}

// An empty selection wins over a reason: the second case has a text, yet neither panel nor label
// may appear. With a selection the reason alone decides between the two.
INSTANTIATE_TEST_SUITE_P(
    Cases, SupportSwitchTest,
    ::testing::Values(TSupportCase{"EmptySelection", false, "", false, "", false},
                      TSupportCase{"EmptySelectionNotSupported", false, "Nicht unterstützt", false, "", false},
                      TSupportCase{"Supported", true, "", true, "", true},
                      TSupportCase{"NotSupported", true, "Für Ordner nicht verfügbar", false,
                                   "Für Ordner nicht verfügbar", false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PropertyInterfaceTest, TheReasonFillsTheViewWhenItFitsElseSitsAtTheTop) {
  View->Reason = "Dieses Objekt kann hier nicht bearbeitet werden, weil es keine Eigenschaften dieser Art hat.";
  Selection->Add(A);
  // Large enough for the wrapped text, so the label takes the whole view. The panel has the same
  // area, as one of the two is shown at a time.
  View->resize(284, 211);
  View->SelectionChanged(nullptr);
  EXPECT_EQ(View->NotSupportedLabel->geometry(), View->rect());
  EXPECT_EQ(View->MainPanel->geometry(), View->rect());

  // A shown view gets its resize at once.
  View->show();
  // Four pixels cannot hold even one line. The label then keeps the view's width and takes the
  // height its text needs at 120, reaching beyond the lower edge so that the beginning stays
  // readable.
  View->resize(120, 4);
  const QRect label = View->NotSupportedLabel->geometry();
  EXPECT_EQ(label.topLeft(), QPoint(0, 0));
  EXPECT_EQ(label.width(), 120);
  EXPECT_GT(label.height(), 4);
  EXPECT_EQ(label.height(), View->NotSupportedLabel->heightForWidth(120));
}

struct TRemovalCase {
  const char* Name;
  std::uint8_t Kind;
  // Chooses whom the record names: A, which the view shows, or B, which is merely selected too.
  bool OfShownObject;
  bool Forgotten;
};

class RemovalTest : public PropertyInterfaceTest, public ::testing::WithParamInterface<TRemovalCase> {};

TEST_P(RemovalTest, OnlyARemovalOfTheShownObjectMakesItForgotten) {
  const TRemovalCase& c = GetParam();
  Selection->Add(A);
  Selection->Add(B);
  View->SelectionChanged(nullptr);
  ASSERT_EQ(View->GetCurrentObject(), A);
  // Showing A has already counted, so the test looks at the difference from here.
  const int shownBefore = View->Shown;

  // Only a record is made; the object itself stays in the slideshow. The view therefore has to go
  // by the record's kind and object.
  Show->Changes()->AddChange(nullptr, c.OfShownObject ? A : B, nullptr, 0, c.Kind);
  // The host takes a removed object out of the selection before telling views.
  if (c.Kind == ckRemoved) Selection->Remove(c.OfShownObject ? A : B);
  View->ChangesApplied();
  // When A is removed the selection holds just B, so B is shown by exactly one further call. In
  // the other cases A stays and the view is not filled again, which would disturb what is being
  // edited.
  EXPECT_EQ(View->GetCurrentObject(), c.Forgotten ? B : A);
  EXPECT_EQ(View->Shown - shownBefore, c.Forgotten ? 1 : 0);
}

// A changed or inserted record names the shown object as well, but it still exists, so neither may
// make the view forget it.
INSTANTIATE_TEST_SUITE_P(Records, RemovalTest,
                         ::testing::Values(TRemovalCase{"ShownRemoved", ckRemoved, true, true},
                                           TRemovalCase{"OtherRemoved", ckRemoved, false, false},
                                           TRemovalCase{"ShownChanged", ckChanged, true, false},
                                           TRemovalCase{"ShownInserted", ckInserted, true, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PropertyInterfaceTest, AShownObjectThatDiedWithoutARecordIsForgottenToo) {
  Selection->Add(A);
  View->SelectionChanged(nullptr);
  ASSERT_EQ(View->GetCurrentObject(), A);
  // The selection does not own A and would keep a dangling pointer if it were cleared after the
  // removal.
  Selection->Clear();
  Show->Objects()->Remove(A);  // the owning list frees it
  // No record mentions A, so the view has to find out for itself that the object is dead, without
  // reading from it.
  View->ChangesApplied();
  EXPECT_EQ(View->GetCurrentObject(), nullptr);
  EXPECT_FALSE(PanelShows());
}

TEST_F(PropertyInterfaceTest, ANewSlideShowForgetsTheShownObject) {
  Selection->Add(A);
  View->SelectionChanged(nullptr);
  ASSERT_EQ(View->GetCurrentObject(), A);
  // A itself lives on in the fixture's slideshow, so it is the change of connection that must
  // clear it.
  View->SetSlideShow(nullptr, nullptr);
  EXPECT_EQ(View->GetCurrentObject(), nullptr);
}

// --- connected by the main application through a view manager ---

class TRecordingApplication : public TSimpleSlideShowMainApplication {
  BV_CLASS(TRecordingApplication, TSimpleSlideShowMainApplication)
public:
  TRecordingApplication() = default;
  // The three thread methods do nothing, so no background work runs beside the test.
  void StartThumbnailThreads() override {}
  void StopThumbnailThreads() override {}
  bool ThumbnailThreadsRunning() override { return false; }
  // Notes the sender and still passes the notice on, so the application behaves as usual.
  void ViewChanged(ISlideShowControl* sender) override {
    Log.push_back(sender);
    TSimpleSlideShowMainApplication::ViewChanged(sender);
  }
  void SelectionChanged(ISlideShowControl* sender) override {
    Log.push_back(sender);
    TSimpleSlideShowMainApplication::SelectionChanged(sender);
  }
  // Keeps the arguments without inserting anything, which is why the test may pass null for the
  // file names.
  void InsertFiles(ISlideShowControl* sender, TStringList*, TSlideShowObjectList* list, std::int32_t index) override {
    Log.push_back(sender);
    InsertedInto = list;
    InsertedAt = index;
  }
  void InsertToolBoxPreset(ISlideShowControl* sender, TToolBoxPreset*, TSlideShowObjectList*,
                           std::int32_t) override {
    Log.push_back(sender);
  }
  void ExecuteObject(TObject* sender) override { Executed = sender; }

  std::vector<ISlideShowControl*> Log;
  TSlideShowObjectList* InsertedInto = nullptr;
  std::int32_t InsertedAt = 0;
  TObject* Executed = nullptr;
};

TEST_F(SlideShowControlViewTest, AViewInTheManagerGetsTheSlideShowAndItsEventsReachTheApplication) {
  TViewManager manager(nullptr);
  auto* view = NewObject<TTestPropertyView>(&manager);
  // The view has to be in the manager's list before the application connects, because the
  // application reaches its views through the manager.
  manager.Views().Add(view);
  IPtr<TRecordingApplication> app = MakeRef<TRecordingApplication>();
  app->SetViewManager(&manager);
  // Null makes the application create a slideshow of its own, which it then lends to the view
  // along with its selection.
  app->SetSlideShow(nullptr);

  ASSERT_NE(app->GetSlideShow(), nullptr);
  EXPECT_EQ(view->GetSlideShow(), app->GetSlideShow());
  EXPECT_EQ(view->GetSelection(), app->GetSelection());
  EXPECT_FALSE(view->GetOwnsSlideShow());
  // Connecting ends with a selection notice, which shows the (empty) selection.
  EXPECT_GE(view->Shown, 1);

  ISlideShowControl* control = view->AsSlideShowControl();
  // Connecting may already have logged senders; from here the log holds just what the test sets
  // off.
  app->Log.clear();
  view->DoSelectionChanged();
  view->DoChanged();
  view->OnGetFiles(control, nullptr, app->GetSlideShow()->Objects(), -1);
  view->OnGetToolBoxPreset(control, nullptr, app->GetSlideShow()->Objects(), 2);
  view->DoExecuteObject();
  // Four entries for five events: selection, change, files and preset are logged, while execute is
  // kept separately in Executed.
  EXPECT_EQ(app->Log, (std::vector<ISlideShowControl*>{control, control, control, control}));
  EXPECT_EQ(app->InsertedInto, app->GetSlideShow()->Objects());
  EXPECT_EQ(app->InsertedAt, -1);
  EXPECT_EQ(app->Executed, static_cast<TObject*>(view));

  // An edit through the view reaches the application's slideshow.
  auto* obj = NewObject<TListStoreObject>();
  app->GetSlideShow()->Objects()->Add(obj);
  app->GetSelection()->Add(obj);
  // The selection was filled directly, so the view learns of the object through this notice.
  view->SelectionChanged(nullptr);
  EXPECT_EQ(view->GetCurrentObject(), obj);
  view->BeginChange("Ändern");
  view->EndChange();
  EXPECT_EQ(app->GetSlideShow()->UndoList()->GetStepCount(), 1);

  // The application going first leaves the view its own empty slideshow
  // and no way back into it.
  app->GetSelection()->Clear();
  // Gives up the test's reference to the application. The view must then hold neither the borrowed
  // slideshow nor handlers that lead back to the application, or its next event would call into a
  // dead object.
  app = nullptr;
  EXPECT_TRUE(view->GetOwnsSlideShow());
  EXPECT_FALSE(view->OnChanged);
  EXPECT_FALSE(view->OnSelectionChanged);
  EXPECT_EQ(view->GetCurrentObject(), nullptr);
  manager.ClearViews();
}

}  // namespace
