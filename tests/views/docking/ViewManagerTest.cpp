// The view manager and its views: the list's events, finding views, freeing
// them (all at once, through the posted free, through a closed floating
// window), the coalesced relayout, the background and the effective resize
// flags.
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/Colors.h"
#include "views/docking/DockTreeHost.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/ViewManager.h"
#include "views/widgets/VantoPageControlUnit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Points at the running test's LogLines between SetUp and TearDown and is null otherwise, in which
// case Log drops the entry.
std::vector<std::string>* GLog = nullptr;

void Log(const std::string& entry) {
  if (GLog) GLog->push_back(entry);
}

class TAlphaView : public TView {
  BV_CLASS(TAlphaView, TView)
public:
  explicit TAlphaView(QWidget* parent) : TView(parent) {}
  static std::string DefaultCaption() { return "Alpha"; }
  // Logs before passing the value on, so the log shows at which moment a manager hands its docking
  // flag to a view.
  void SetAllowDocking(bool value) override {
    Log("allow " + GetName() + (value ? " on" : " off"));
    TView::SetAllowDocking(value);
  }
};

class TBetaView : public TAlphaView {
  BV_CLASS(TBetaView, TAlphaView)
public:
  explicit TBetaView(QWidget* parent) : TAlphaView(parent) {}
  static std::string DefaultCaption() { return "Beta"; }
};

// A view holding two views of its own, which it frees last to first.
class TFakeSubView : public TView {
  BV_CLASS(TFakeSubView, TView)
public:
  explicit TFakeSubView(QWidget* parent) : TView(parent) {}
  // The held views are also Qt children of this one. Deleting them here, before the base
  // destructors run, fixes the order at last to first. A view freed earlier reads as null through
  // its QPointer, and deleting null does nothing.
  ~TFakeSubView() override {
    for (auto it = Held.rbegin(); it != Held.rend(); ++it) delete it->data();
  }
  // This answer is what sets the view apart in ClearViews, which is expected to free it ahead of
  // plain views listed before and after it.
  bool IsSubView() const override { return true; }
  std::vector<QPointer<TView>> Held;
};

class TCountingManager : public TViewManager {
public:
  using TViewManager::TViewManager;
  // Counts direct calls as well as those caused by a posted WM_VIEW_RELAYOUT, then does the real
  // work.
  void Relayout() override {
    ++Relayouts;
    TViewManager::Relayout();
  }
  int Relayouts = 0;
};

// A tab host as a join view's page control presents itself to its views.
class TFakeTabSite : public QWidget, public TViewDockSite {
public:
  explicit TFakeTabSite(QWidget* parent, TView* join) : QWidget(parent), Join(join) {}
  QWidget* DockSiteWidget() override { return this; }
  bool IsDockSite() const override { return true; }
  void DockOver(TViewDragDock& drag) override { drag.Accept = false; }
  void DockDrop(TViewDragDock&) override {}
  // Docking here is just a change of parent; the target view and the alignment are ignored.
  // DockClientViews then finds the view again among the children.
  void DockClient(TView* view, TView*, TAlign) override { ReparentView(view, this); }
  void RemoveDockClient(TView*) override {}
  bool CanUndock(TView*, TViewDockSite*) override { return true; }
  std::vector<TView*> DockClientViews() const override {
    std::vector<TView*> views;
    for (QObject* child : children())
      if (auto* view = dynamic_cast<TView*>(child)) views.push_back(view);
    return views;
  }
  // The link the flag lookup climbs: from a tab to the view that owns the tab host, and from there
  // to that view's own host, if it has one.
  TView* OwnerJoinView() const override { return Join; }
  // Records the call as "name=caption" and reports the caption as shown, so a test can see how
  // often a view passes its caption on.
  bool ShowClientCaption(TView* view, const std::string& caption) override {
    Captions.push_back(view->GetName() + "=" + caption);
    return true;
  }
  TView* Join;
  std::vector<std::string> Captions;
};

// Delivers what is queued without entering an event loop. Deferred deletes stay queued in such a
// call, so tests that wait for one send QEvent::DeferredDelete by type.
void ProcessPostedEvents() { QCoreApplication::sendPostedEvents(); }

class ViewManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    GLog = &LogLines;
    Owner = std::make_unique<QWidget>();
    Owner->resize(800, 600);
    // The owner widget frees the manager, so the fixture keeps a plain pointer to it. The fixed
    // 800 x 600 geometry is what the zone checks compare against.
    Manager = new TCountingManager(Owner.get());
    Manager->setGeometry(0, 0, 800, 600);
    Manager->OnDeleteView = [](TViewManager*, TView* view) { Log("delete " + view->GetName()); };
    Manager->OnDeletedView = [](TViewManager*) { Log("deleted"); };
  }
  // The order matters: the views are cleared while the manager still exists, then the owner takes
  // the manager and leftover children with it. The log is detached last because those destructors
  // may still write to it.
  void TearDown() override {
    Manager->Clear();
    Owner.reset();
    GLog = nullptr;
  }

  template <class T>
  T* MakeView(const std::string& name, QWidget* parent = nullptr) {
    // Without a parent argument the view becomes a child of the owner, not of the manager. It is
    // not listed yet, and it outlives a manager that is deleted on its own.
    T* view = NewObject<T>(parent ? parent : Owner.get());
    view->setObjectName(QString::fromStdString(name));
    return view;
  }
  template <class T = TAlphaView>
  T* AddView(const std::string& name) {
    T* view = MakeView<T>(name);
    Manager->Views().Add(view);
    return view;
  }

  std::vector<std::string> LogLines;
  std::unique_ptr<QWidget> Owner;
  TCountingManager* Manager = nullptr;
};

TEST_F(ViewManagerTest, ListEventsRunInTheDocumentedOrder) {
  // Switched off before any view is listed, so that taking over the flag shows up in the log as
  // "allow A off", ahead of the "add" event.
  Manager->SetAllowDocking(false);
  Manager->Views().OnAddView = [](TViewList*, TView* view) { Log("add " + view->GetName()); };
  Manager->Views().OnRemoveView = [](TViewList*, TView* view) { Log("remove " + view->GetName()); };
  TAlphaView* a = MakeView<TAlphaView>("A");
  TAlphaView* b = MakeView<TAlphaView>("B");
  LogLines.clear();
  Manager->Views().Add(a);
  // Inserting at 0 puts B before A, so after A is removed index 0 means B.
  Manager->Views().Insert(0, b);
  EXPECT_EQ(Manager->Views().First(), b);
  EXPECT_EQ(a->GetManager(), Manager);
  EXPECT_FALSE(a->GetAllowDocking());
  Manager->Views().Remove(a);
  Manager->Views().Delete(0);
  // Leaving the list runs OnDeleteView, then OnRemoveView, then OnDeletedView, whether the view is
  // named by pointer (Remove) or by index (Delete). Neither call frees the view, which is why the
  // test deletes both at its end.
  EXPECT_EQ(LogLines, (std::vector<std::string>{"allow A off", "add A", "allow B off", "add B", "delete A", "remove A",
                                                "deleted", "delete B", "remove B", "deleted"}));
  EXPECT_EQ(Manager->Views().Count(), 0);
  EXPECT_EQ(a->GetManager(), nullptr);
  // Out of range: nothing happens.
  LogLines.clear();
  // The list is empty by now, so 5 lies past the end and -1 before the start. Delete must raise no
  // event and Items must give null.
  Manager->Views().Delete(5);
  EXPECT_EQ(Manager->Views().Items(-1), nullptr);
  EXPECT_TRUE(LogLines.empty());
  delete a;
  delete b;
}

TEST_F(ViewManagerTest, DestroyingAViewLeavesTheListFirst) {
  TAlphaView* a = AddView("A");
  LogLines.clear();
  // Nobody calls Remove here: the destructor itself takes the view off the list, and both manager
  // events still run with the view's name readable.
  delete a;
  EXPECT_EQ(LogLines, (std::vector<std::string>{"delete A", "deleted"}));
  EXPECT_EQ(Manager->Views().Count(), 0);
}

TEST_F(ViewManagerTest, FindViewComparesClassNamesWithoutCaseAndNamesExactly) {
  AddView<TAlphaView>("One");
  AddView<TBetaView>("Two");
  AddView<TBetaView>("two");
  // The names "Two" and "two" are two different views, while "talphaview" and "TAlphaView" are the
  // same class. "TAlphaVie" and "TAlphaViewX" check that the whole class name is compared, not a
  // prefix.
  struct Case {
    const char* ClassName;
    const char* Name;
    const char* Found;  // nullptr: none
  } cases[] = {
      {"TAlphaView", "One", "One"}, {"talphaview", "One", "One"}, {"TALPHAVIEW", "one", nullptr},
      {"TBetaView", "two", "two"},  {"TBetaView", "Two", "Two"},  {"TBetaView", "One", nullptr},
      {"TAlphaVie", "One", nullptr}, {"TAlphaViewX", "One", nullptr}, {"", "", nullptr},
  };
  for (const Case& c : cases) {
    TView* view = Manager->FindView(c.ClassName, c.Name);
    EXPECT_EQ(view ? view->GetName() : std::string("-"), c.Found ? c.Found : "-") << c.ClassName << "/" << c.Name;
  }
  // With a class name alone the first match in list order wins, so "Two" is found before "two". A
  // name matches that exact class: "TView" finds nothing although the listed views descend from
  // it.
  EXPECT_EQ(Manager->FindView(std::string("tbetaview"))->GetName(), "Two");
  EXPECT_EQ(Manager->FindView(std::string("TView")), nullptr);
  // By class reference descendants count, in list order.
  EXPECT_EQ(Manager->FindView(ClassOf<TAlphaView>())->GetName(), "One");
  EXPECT_EQ(Manager->FindView(ClassOf<TBetaView>())->GetName(), "Two");
  EXPECT_EQ(Manager->FindView(ClassOf<TFakeSubView>()), nullptr);
  // The cast selects the class reference overload; a null class matches no view.
  EXPECT_EQ(Manager->FindView(static_cast<const TClass*>(nullptr)), nullptr);
}

TEST_F(ViewManagerTest, ClearViewsFreesSubViewsFirstThenLastToFirst) {
  AddView("P1");
  auto* sub = AddView<TFakeSubView>("Sub");
  auto* h1 = MakeView<TAlphaView>("H1", sub);
  auto* h2 = MakeView<TAlphaView>("H2", sub);
  // Held repeats the listing order H1, H2, so the destructor frees H2 first.
  sub->Held = {h1, h2};
  Manager->Views().Add(h1);
  Manager->Views().Add(h2);
  AddView("P2");
  LogLines.clear();
  Manager->ClearViews();
  std::vector<std::string> deletes;
  // The "delete " prefix is seven characters long, so substr(7) leaves the view's name. "deleted"
  // lines have no space at that place and are skipped.
  for (const std::string& line : LogLines)
    if (line.rfind("delete ", 0) == 0) deletes.push_back(line.substr(7));
  // The list is P1, Sub, H1, H2, P2. Sub goes first as a sub view, and its destructor takes H2 and
  // H1 along, so the manager must cope with entries vanishing during the loop. The rest follows
  // from the end: P2, P1.
  EXPECT_EQ(deletes, (std::vector<std::string>{"Sub", "H2", "H1", "P2", "P1"}));
  EXPECT_EQ(Manager->Views().Count(), 0);
}

TEST_F(ViewManagerTest, ClearViewsReportsAFailingFreeAndGoesOn) {
  AddView("A");
  QPointer<TView> b = AddView<TBetaView>("B");
  AddView("C");
  // Replaces the fixture's handler with one that logs and then throws for B, so the failure comes
  // in the middle of the loop, after C and before A.
  Manager->OnDeleteView = [](TViewManager*, TView* view) {
    Log("delete " + view->GetName());
    if (view->GetName() == "B") throw std::runtime_error("kaputt");
  };
  std::vector<std::string> boxes;
  TMessageBoxHandler old = SetMessageBoxHandler([&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
    boxes.push_back(text);
    return mrOk;
  });
  LogLines.clear();
  Manager->ClearViews();
  // Put back before the checks: the handler refers to the local boxes and must not stay installed
  // when the test ends.
  SetMessageBoxHandler(old);
  EXPECT_EQ(boxes, (std::vector<std::string>{"ClearView-Error: \nTBetaView kaputt"}));
  EXPECT_EQ(Manager->Views().Count(), 0);
  EXPECT_TRUE(b.isNull());
  // "delete B" has no "deleted" after it because the exception cut its notification short. B is
  // freed and unlisted all the same, and A still gets its full pair.
  EXPECT_EQ(LogLines, (std::vector<std::string>{"delete C", "deleted", "delete B", "delete A", "deleted"}));
}

TEST_F(ViewManagerTest, RelayoutRequestsInARowCostOneRelayout) {
  for (int i = 0; i < 3; ++i) Manager->PostViewMessage(WM_VIEW_RELAYOUT, nullptr);
  ProcessPostedEvents();
  EXPECT_EQ(Manager->Relayouts, 1);
  Manager->PostViewMessage(WM_VIEW_RELAYOUT, nullptr);
  // The flush has to forget that a relayout was pending as well as drop the message. Otherwise the
  // next request would count as a repeat and the last relayout would never come.
  Manager->FlushMessages();
  ProcessPostedEvents();
  EXPECT_EQ(Manager->Relayouts, 1);
  Manager->PostViewMessage(WM_VIEW_RELAYOUT, nullptr);
  ProcessPostedEvents();
  EXPECT_EQ(Manager->Relayouts, 2);
}

TEST_F(ViewManagerTest, PostedFreeTouchesOnlyViewsStillListedAndSwitchedOff) {
  TAlphaView* gone = AddView("Gone");
  QPointer<TAlphaView> unlisted = MakeView<TAlphaView>("Unlisted");
  QPointer<TAlphaView> shownAgain = AddView("Shown");
  QPointer<TAlphaView> closed = AddView("Closed");
  // Four messages, one for each state at delivery: already freed, not listed, listed but visible
  // again, and listed and hidden. The last alone may lead to a free.
  Manager->PostViewMessage(WM_VIEW_FREE, gone);
  Manager->PostViewMessage(WM_VIEW_FREE, unlisted);
  Manager->PostViewMessage(WM_VIEW_FREE, shownAgain);
  Manager->PostViewMessage(WM_VIEW_FREE, closed);
  delete gone;
  // The owner window is not shown in this test, but isHidden and its counterpart follow the
  // explicit show and hide calls, not what is on the screen.
  shownAgain->show();
  closed->hide();
  unlisted->hide();
  // Deleting the first view has already logged its own "delete Gone"; clearing leaves just what
  // the delivery causes.
  LogLines.clear();
  ProcessPostedEvents();
  EXPECT_EQ(LogLines, (std::vector<std::string>{"delete Closed", "deleted"}));
  EXPECT_TRUE(closed.isNull());
  EXPECT_FALSE(shownAgain.isNull());
  ASSERT_FALSE(unlisted.isNull());
  delete unlisted.data();
}

TEST_F(ViewManagerTest, FlushMessagesDropsEveryPendingMessage) {
  QPointer<TAlphaView> a = AddView("A");
  // Hidden and listed, this view meets the conditions for the posted free, so its survival is due
  // to the flush.
  a->hide();
  Manager->PostViewMessage(WM_VIEW_FREE, a);
  Manager->PostViewMessage(WM_VIEW_RELAYOUT, nullptr);
  Manager->FlushMessages();
  ProcessPostedEvents();
  EXPECT_FALSE(a.isNull());
  EXPECT_EQ(Manager->Relayouts, 0);
}

// The close button of a docked view: the view hides, and once the posted
// messages ran it is freed and out of the tree.
TEST_F(ViewManagerTest, TheCloseButtonFreesTheViewThroughThePostedMessage) {
  Owner->show();
  QPointer<TAlphaView> a = AddView("A");
  QPointer<TAlphaView> b = AddView("B");
  Manager->DockClient(a, nullptr, alLeft);
  Manager->DockClient(b, a, alRight);
  // Delivers whatever docking has posted before positions are read from the tree.
  ProcessPostedEvents();
  TViewManagerDockTree* tree = Manager->DockTree();
  ASSERT_NE(tree->FindControlZone(b.data()), nullptr);
  const TRect grabber = tree->GrabberRect(b.data());
  QPoint closePos(-1, -1);
  // Searches the grabber point by point until the tree reports its close button, so the test does
  // not depend on where the button is drawn. A negative x means not found yet; the break leaves
  // the inner loop, and the outer condition then ends the search.
  for (int y = grabber.Top; y < grabber.Bottom && closePos.x() < 0; ++y)
    for (int x = grabber.Left; x < grabber.Right; ++x)
      if (tree->HitTest(Point(x, y)).Kind == TDockHitKind::CloseButton) {
        closePos = QPoint(x, y);
        break;
      }
  ASSERT_GE(closePos.x(), 0);
  LogLines.clear();
  QTest::mouseClick(Manager, Qt::LeftButton, Qt::NoModifier, closePos);
  // The click must not free the view while its own mouse event is still being handled; it hides
  // the view and leaves the free to the queue.
  EXPECT_FALSE(b.isNull());
  EXPECT_TRUE(b->isHidden());
  // Its zone closes at once; the view goes with the posted message.
  EXPECT_FALSE(tree->ZoneVisible(tree->FindControlZone(b.data())));
  ProcessPostedEvents();
  EXPECT_TRUE(b.isNull());
  EXPECT_EQ(LogLines, (std::vector<std::string>{"delete B", "deleted"}));
  EXPECT_EQ(Manager->DockClientViews(), std::vector<TView*>{a.data()});
  // The remaining view's zone spans the manager again.
  EXPECT_EQ(tree->ZoneRect(tree->FindControlZone(a.data())), Rect(0, 0, 800, 600));
}

TEST_F(ViewManagerTest, ClosingIsOffWithoutDocking) {
  Owner->show();
  QPointer<TAlphaView> a = AddView("A");
  Manager->DockClient(a, nullptr, alLeft);
  Manager->SetAllowDocking(false);
  ProcessPostedEvents();
  const TRect grabber = Manager->DockTree()->GrabberRect(a.data());
  // Clicks along the whole grabber in steps of two pixels, five below its top, instead of asking
  // the tree for the button. Whatever part would close the view at that height gets its click.
  for (int x = grabber.Left; x < grabber.Right; x += 2)
    QTest::mouseClick(Manager, Qt::LeftButton, Qt::NoModifier, QPoint(x, grabber.Top + 5));
  // A free posted by one of the clicks would run here, so the checks below also cover a delayed
  // close.
  ProcessPostedEvents();
  EXPECT_FALSE(a.isNull());
  EXPECT_FALSE(a->isHidden());
}

TEST_F(ViewManagerTest, ADestroyedDockedViewLeavesTheTree) {
  Owner->show();
  TAlphaView* a = AddView("A");
  TAlphaView* b = AddView("B");
  Manager->DockClient(a, nullptr, alLeft);
  Manager->DockClient(b, a, alBottom);
  delete b;
  EXPECT_EQ(Manager->DockTree()->FindControlZone(b), nullptr);
  EXPECT_EQ(Manager->DockClientViews(), std::vector<TView*>{a});
  ProcessPostedEvents();
  Manager->Relayout();  // would reach the freed view if it were still there
  TViewManagerDockTree* tree = Manager->DockTree();
  EXPECT_EQ(tree->ZoneRect(tree->FindControlZone(a)), Rect(0, 0, 800, 600));
  // The zone spans the manager, and the relayout must also have moved the view to the bounds the
  // tree works out for that zone.
  EXPECT_EQ(a->GetBounds(), tree->ControlBoundsOf(tree->FindControlZone(a)));
}

TEST_F(ViewManagerTest, GradientBandsAndColours) {
  // The band grows by one row for each full 255 rows of height and is at least 1: 509 still gives
  // 1, 510 gives 2 and 765 gives 3. Heights below 255, zero included, use the minimum.
  struct BandCase {
    int Height, Band;
  } bands[] = {{0, 1}, {1, 1}, {100, 1}, {254, 1}, {509, 1}, {510, 2}, {600, 2}, {765, 3}};
  for (const BandCase& c : bands) EXPECT_EQ(TViewManager::GradientBandHeight(c.Height), c.Band) << c.Height;

  const TColor top = RGBToColor(200, 0, 10), bottom = RGBToColor(0, 255, 11);
  // Each channel is top + (bottom - top) * Y / Height, rounded. The last row therefore stops short
  // of the bottom colour: for 99 of 100, red is 200 - 198 = 2, green 252.45 becomes 252 and blue
  // 10.99 becomes 11.
  struct ColourCase {
    int Y, Height;
    TColor Expected;
  } colours[] = {
      {0, 100, top},
      {50, 100, RGBToColor(100, 128, 11)},  // 127.5 and 10.5 round up
      {25, 100, RGBToColor(150, 64, 10)},   // 63.75 -> 64, 10.25 -> 10
      {99, 100, RGBToColor(2, 252, 11)},
  };
  for (const ColourCase& c : colours)
    EXPECT_EQ(TViewManager::GradientColor(top, bottom, c.Y, c.Height), c.Expected) << c.Y;
}

TEST_F(ViewManagerTest, GradientPaintingUsesBandsFromTheTopColour) {
  Manager->SetColor(RGBToColor(0, 0, 0));
  Manager->SetColorTo(RGBToColor(255, 255, 255));
  Manager->SetBackgroundFillMode(vmbfmGradient);
  QImage image(7, 600, QImage::Format_RGB32);
  // Red occurs in neither fill, so a pixel that was left out shows up.
  image.fill(Qt::red);
  {
    // The braces end the painter, and with it the painting, before the image is read.
    QPainter painter(&image);
    Manager->PaintBackground(painter, 7, 600);
  }
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 0));  // bands of two rows
  // Row 300 starts a band: 255 * 300 / 600 = 127.5, rounded to 128. Row 301 belongs to the same
  // band and has the same colour.
  const int mid = static_cast<int>(std::lround(255.0 * 300 / 600));
  EXPECT_EQ(image.pixel(3, 300), qRgb(mid, mid, mid));
  EXPECT_EQ(image.pixel(3, 301), qRgb(mid, mid, mid));
  // Row 599 lies in the band that starts at 598, so its colour is computed from 598: 254.15,
  // rounded to 254, not full white.
  const int last = static_cast<int>(std::lround(255.0 * 598 / 600));
  EXPECT_EQ(image.pixel(6, 599), qRgb(last, last, last));  // every column painted

  Manager->SetBackgroundFillMode(vmbfmSolidColor);
  Manager->SetColor(RGBToColor(1, 2, 3));
  image.fill(Qt::red);
  {
    QPainter painter(&image);
    Manager->PaintBackground(painter, 7, 600);
  }
  EXPECT_EQ(image.pixel(6, 599), qRgb(1, 2, 3));
  image.fill(Qt::red);
  {
    QPainter painter(&image);
    Manager->PaintBackground(painter, 0, 600);  // nothing for an empty control
  }
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
}

TEST_F(ViewManagerTest, ResizeActionsFlipOneBitOfTheEffectiveFlags) {
  Owner->show();
  TAlphaView* a = AddView("A");
  Manager->DockClient(a, nullptr, alLeft);
  a->UpdateDockingActions();
  EXPECT_TRUE(a->ResizeWidthAction->isChecked());
  EXPECT_TRUE(a->ResizeHeightAction->isChecked());
  // A view starts with both flags set. Each trigger toggles its own bit and leaves the other:
  // both, height only, none, width only.
  a->ResizeWidthAction->trigger();
  EXPECT_EQ(a->GetResizeFlags(), ResizeHeightFlag);
  a->ResizeHeightAction->trigger();
  EXPECT_EQ(a->GetResizeFlags(), 0);
  a->ResizeWidthAction->trigger();
  EXPECT_EQ(a->GetResizeFlags(), ResizeWidthFlag);
  // Opening the menu reads the flags again, so the check marks agree with the width-only state
  // reached above.
  emit a->ViewActionListPopupMenu->aboutToShow();
  EXPECT_TRUE(a->ResizeWidthAction->isChecked());
  EXPECT_FALSE(a->ResizeHeightAction->isChecked());
  EXPECT_EQ(a->ResizeWidthAction->text().toStdString(), "Breite automatisch anpassen");
  EXPECT_EQ(a->ResizeHeightAction->text().toStdString(), "Höhe automatisch anpassen");
  EXPECT_EQ(a->DockingMenu->title().toStdString(), "Docking");
}

TEST_F(ViewManagerTest, ATabbedViewUsesTheFlagsOfItsJoinView) {
  TAlphaView* outer = AddView("Outer");
  TAlphaView* join = AddView("Join");
  // Builds two levels of tabs: T1 and T2 sit in the host of Join, and Join sits in the host of
  // Outer.
  auto* outerTabs = new TFakeTabSite(Owner.get(), outer);
  auto* tabs = new TFakeTabSite(outerTabs, join);
  ReparentView(join, outerTabs);
  TAlphaView* t1 = AddView("T1");
  TAlphaView* t2 = AddView("T2");
  tabs->DockClient(t1, nullptr, alClient);
  tabs->DockClient(t2, nullptr, alClient);
  // The Store calls write one view's own value and pass nothing on, so three views can be given
  // different flags here.
  outer->StoreResizeFlags(ResizeWidthFlag);
  join->StoreResizeFlags(ResizeHeightFlag);
  t1->StoreResizeFlags(0);
  // Recursively: the tab's join view is itself a tab of the outer one.
  EXPECT_EQ(t1->GetResizeFlags(), ResizeWidthFlag);
  EXPECT_EQ(t1->OwnResizeFlags(), 0);
  // Setting goes the other way: the value climbs to the outermost join view and spreads down to
  // every level, including the sibling T2, which was not addressed.
  t1->SetResizeFlags(ResizeHeightFlag);
  EXPECT_EQ(outer->OwnResizeFlags(), ResizeHeightFlag);
  EXPECT_EQ(join->OwnResizeFlags(), ResizeHeightFlag);
  EXPECT_EQ(t1->OwnResizeFlags(), ResizeHeightFlag);
  EXPECT_EQ(t2->OwnResizeFlags(), ResizeHeightFlag);
  // A caption change goes to the tab.
  t2->SetCaption("Zwei");
  // Setting the same caption again must not reach the tab a second time, hence a single recorded
  // entry.
  t2->SetCaption("Zwei");
  EXPECT_EQ(tabs->Captions, std::vector<std::string>{"T2=Zwei"});
}

TEST_F(ViewManagerTest, CaptionsFallBackToTheClassDefault) {
  TBetaView* b = AddView<TBetaView>("B");
  EXPECT_EQ(b->Caption(), "Beta");
  EXPECT_EQ(b->GetCaption(), "Beta");
  b->SetCaption("Eigen");
  // Caption gives the view's own text if it has one, else the class default. GetCaption keeps
  // giving the class default, and an empty text brings Caption back to it.
  EXPECT_EQ(b->Caption(), "Eigen");
  EXPECT_EQ(b->GetCaption(), "Beta");
  b->SetCaption("");
  EXPECT_EQ(b->Caption(), "Beta");
  EXPECT_EQ(ClassOf<TBetaView>()->DefaultCaption(), "Beta");
  EXPECT_EQ(ClassOf<TView>()->DefaultCaption(), "");
  EXPECT_EQ(b->size(), QSize(TView::DesignWidth, TView::DesignHeight));
}

TEST_F(ViewManagerTest, AllowDockingReachesTreeAndViews) {
  TAlphaView* a = AddView("A");
  TAlphaView* b = AddView("B");
  // Setting the flag on the manager passes it to the dock tree and to the views already listed;
  // views added later take it over when they are added.
  Manager->SetAllowDocking(false);
  EXPECT_FALSE(Manager->DockTree()->GetAllowDocking());
  EXPECT_FALSE(a->GetAllowDocking());
  EXPECT_FALSE(b->GetAllowDocking());
  Manager->SetAllowDocking(true);
  EXPECT_TRUE(b->GetAllowDocking());
  b->StoreAllowDocking(false);  // the flag only
  EXPECT_FALSE(b->GetAllowDocking());
}

TEST_F(ViewManagerTest, AddViewsFindsViewsAmongChildren) {
  // The panel lives on the stack and frees both views as its children when the test ends, before
  // the fixture clears the manager.
  QWidget panel(Owner.get());
  auto* inner = new QWidget(&panel);
  TAlphaView* direct = MakeView<TAlphaView>("Direct", &panel);
  TAlphaView* deep = MakeView<TAlphaView>("Deep", inner);
  Manager->AddViews(&panel, false);
  EXPECT_EQ(Manager->Views().ToVector(), std::vector<TView*>{direct});
  // The recursive pass meets the first view again and must not list it twice; the deeper one is
  // appended after it.
  Manager->AddViews(&panel, true);
  EXPECT_EQ(Manager->Views().ToVector(), (std::vector<TView*>{direct, deep}));
  Manager->Views().Remove(direct);
  Manager->Views().Remove(deep);
}

TEST_F(ViewManagerTest, DestroyingTheManagerLeavesOtherViewsAlone) {
  QPointer<TAlphaView> a = AddView("A");
  delete Manager;
  // TearDown calls Clear on the manager, so the deleted one needs a replacement.
  Manager = new TCountingManager(Owner.get());
  ASSERT_FALSE(a.isNull());
  EXPECT_EQ(a->GetManager(), nullptr);
  delete a.data();
}

TEST_F(ViewManagerTest, InternalNamesCount) {
  // The counter is shared by the whole process and other tests may have moved it, so the checks
  // are relative to its present value.
  const int start = InternalViewCounter();
  EXPECT_EQ(NextInternalViewName(), "ViewManagerInternalView" + std::to_string(start));
  EXPECT_EQ(InternalViewCounter(), start + 1);
  RaiseInternalViewCounter(start);  // never lowers
  EXPECT_EQ(InternalViewCounter(), start + 1);
  // Raising sets the number the next name will use: after start + 10 the next name ends in exactly
  // that number, not the one after it.
  RaiseInternalViewCounter(start + 10);
  EXPECT_EQ(NextInternalViewName(), "ViewManagerInternalView" + std::to_string(start + 10));
}

TEST_F(ViewManagerTest, AFloatingFormJoinsCaptionsAndFreesItsViewsWhenClosed) {
  Owner->show();
  TAlphaView* a = AddView("A");
  TBetaView* b = AddView<TBetaView>("B");
  // The rectangle is left, top, right, bottom in screen coordinates and applies to the view, not
  // to the window frame: 400 - 100 by 320 - 120 gives 300 x 200.
  ASSERT_TRUE(a->ManualFloat(Rect(100, 120, 400, 320)));
  TFloatingViewForm* form = a->FloatingForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(a->IsFloating());
  EXPECT_EQ(a->HostDockSite(), static_cast<TViewDockSite*>(form));
  EXPECT_EQ(a->mapToGlobal(QPoint(0, 0)), QPoint(100, 120));
  EXPECT_EQ(a->size(), QSize(300, 200));
  EXPECT_EQ(form->windowTitle().toStdString(), "Alpha");
  form->DockClient(b, nullptr, alNone);
  EXPECT_EQ(form->windowTitle().toStdString(), "Alpha, Beta");
  QPointer<TFloatingViewForm> formGuard(form);
  LogLines.clear();
  form->close();
  // Closing frees the docked views from last to first within the call itself; no posted message
  // has to be delivered first.
  EXPECT_EQ(LogLines, (std::vector<std::string>{"delete B", "deleted", "delete A", "deleted"}));
  EXPECT_EQ(Manager->Views().Count(), 0);
  // The form outlives its own close and goes with a deferred delete, which has to be requested by
  // type here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(formGuard.isNull());
}

TEST_F(ViewManagerTest, AFloatingFormGoesWhenItsLastViewLeaves) {
  Owner->show();
  TAlphaView* a = AddView("A");
  TBetaView* b = AddView<TBetaView>("B");
  a->ManualFloat(Rect(10, 10, 210, 110));
  QPointer<TFloatingViewForm> form = a->FloatingForm();
  form->DockClient(b, nullptr, alNone);
  // The form must drop a view that is destroyed behind its back: its title loses "Beta", but it
  // stays open for the view it still holds.
  delete b;  // freed elsewhere
  ASSERT_FALSE(form.isNull());
  EXPECT_EQ(form->windowTitle().toStdString(), "Alpha");
  ASSERT_TRUE(a->ManualDock(Manager, nullptr, alNone));
  EXPECT_EQ(a->parentWidget(), Manager);
  EXPECT_FALSE(a->isHidden());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  // Gives a free posted by the emptied form the chance to run; the moved view must still be listed
  // afterwards.
  ProcessPostedEvents();
  EXPECT_EQ(Manager->Views().Count(), 1);  // moving was no close
  EXPECT_EQ(Manager->DockClientViews(), std::vector<TView*>{a});
}

TEST(VantoPageControlTest, ScalingScalesTheActiveTabFont) {
  // The size becomes Size * M / D with halves rounded up: 9 * 144 / 96 = 13.5 gives 14, and 11 * 3
  // / 2 = 16.5 gives 17. Equal factors change nothing.
  struct Case {
    int Size;
    bool Pixels;
    int M, D, Expected;
  } cases[] = {{8, false, 120, 96, 10}, {9, false, 144, 96, 14}, {11, true, 3, 2, 17}, {8, false, 96, 96, 8}};
  for (const Case& c : cases) {
    TVantoPageControl control(nullptr);
    QFont font;
    // A QFont holds its size either in pixels or in points, and the getter of the other unit
    // returns -1. Scaling has to keep the unit the font was set with.
    if (c.Pixels)
      font.setPixelSize(c.Size);
    else
      font.setPointSize(c.Size);
    control.SetActiveTabFont(font);
    control.Scale(c.M, c.D);
    const QFont& scaled = control.ActiveTabFont();
    EXPECT_EQ(c.Pixels ? scaled.pixelSize() : scaled.pointSize(), c.Expected) << c.Size << " " << c.M << "/" << c.D;
  }
}

}  // namespace
