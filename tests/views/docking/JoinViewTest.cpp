// Sub-views and join views: the tab images, the centre drop that gathers two
// views as tabs, more tabs, tabs leaving and the dissolving that follows,
// join views merging, the docking switch, clearing and the joined caption.
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/Colors.h"
#include "framework/vcl/MemoryStream.h"
#include "views/docking/DockPageControl.h"
#include "views/docking/JoinViewUnit.h"
#include "views/docking/PageControlJoinViewUnit.h"
#include "views/docking/ViewDragController.h"
#include "views/docking/ViewDrop.h"
#include "views/docking/ViewManager.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTabBar>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A view whose container caption is its own caption, so the joined captions
// tell the views apart.
class TTabTestView : public TView {
  BV_CLASS(TTabTestView, TView)
public:
  explicit TTabTestView(QWidget* parent) : TView(parent) {}
  static std::string DefaultCaption() { return "Testansicht"; }
  std::string GetCaption() const override { return Caption(); }
};

// The tab images get their colours as arguments, so fixed values here keep the expected pixels
// independent of the desktop's palette.
constexpr TColor Face = RGBToColor(212, 208, 200);
constexpr TColor Shadow = RGBToColor(128, 128, 128);
constexpr TColor Highlight = RGBToColor(255, 255, 255);

// Drops the alpha channel and converts to TColor, so pixels compare directly with the constants
// above.
TColor PixelAt(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return RGBToColor(static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                    static_cast<std::uint8_t>(qBlue(p)));
}

TEST(TabImageTest, BlendRoundsEachChannel) {
  // 0.7 * 212 + 0.3 * 128 = 186.8, 0.7 * 208 + 0.3 * 128 = 184, 0.7 * 200 + 0.3 * 128 = 178.4
  EXPECT_EQ(BlendTabColor(Face, Shadow, 0.3), RGBToColor(187, 184, 178));
  // The factor is the share of the second colour: 0 gives the first unchanged and 1 the second.
  EXPECT_EQ(BlendTabColor(Face, Shadow, 0.0), Face);
  EXPECT_EQ(BlendTabColor(Face, Shadow, 1.0), Shadow);
  // Halves round away from zero: (255 + 184) / 2 = 219.5
  EXPECT_EQ(BlendTabColor(Highlight, RGBToColor(187, 184, 178), 0.5), RGBToColor(221, 220, 217));
}

TEST(TabImageTest, PixelsOfBothTabs) {
  const QImage inactive = MakeTabImage(false, Face, Shadow, Highlight);
  const QImage active = MakeTabImage(true, Face, Shadow, Highlight);
  ASSERT_EQ(inactive.size(), QSize(50, 20));
  ASSERT_EQ(active.size(), QSize(50, 20));
  // The inactive tab is filled with Face that has 30 percent Shadow mixed in, the first blend of
  // the test above.
  const TColor inactiveFill = RGBToColor(187, 184, 178);
  // Halfway between inactiveFill and Highlight. Blue is (255 + 178) / 2 = 216.5 and becomes 217;
  // rounding halves to even would give 216.
  const TColor inactiveSecond = RGBToColor(221, 220, 217);
  struct Case {
    int X, Y;
    TColor Inactive, Active;
    const char* What;
  };
  // Points sit on the borders between the drawing steps, where an offset of one pixel shows. At x
  // = 40 the slant is black in row 9 and Shadow in row 10, so the third pen runs directly inside
  // the first. Fuchsia marks what lies outside the tab's shape. At (1, 18) the inactive tab shows
  // that the bottom line is drawn after the second pen.
  const Case cases[] = {
      {49, 0, clFuchsia, clFuchsia, "corner right of the slant"},
      {45, 5, clFuchsia, clFuchsia, "right of the slant"},
      {10, 19, clFuchsia, clFuchsia, "the last row is outside the polygon"},
      {49, 19, clFuchsia, clFuchsia, "the third pen stops before its end"},
      {10, 10, inactiveFill, Face, "fill"},
      {0, 0, clBlack, clBlack, "first pen, corner"},
      {0, 18, clBlack, clBlack, "first pen, start"},
      {15, 0, clBlack, clBlack, "first pen, top edge"},
      {40, 9, clBlack, clBlack, "first pen, slant"},
      {49, 18, clBlack, clBlack, "first pen, last step"},
      {1, 10, inactiveSecond, Highlight, "second pen, left edge"},
      {15, 1, inactiveSecond, Highlight, "second pen, top edge"},
      {31, 1, Shadow, Shadow, "third pen, start"},
      {40, 10, Shadow, Shadow, "third pen, slant"},
      {48, 18, Shadow, Shadow, "third pen, last pixel"},
      {1, 18, Shadow, Highlight, "bottom line over the second pen's start"},
      {10, 18, Shadow, Face, "bottom line only on the inactive tab"},
      {47, 18, Shadow, Face, "bottom line, last pixel"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PixelAt(inactive, c.X, c.Y), c.Inactive) << c.What << " (inactive) at " << c.X << "," << c.Y;
    EXPECT_EQ(PixelAt(active, c.X, c.Y), c.Active) << c.What << " (active) at " << c.X << "," << c.Y;
  }
}

// Gives each test a shown manager of 1000 by 700 with no views. Tests place views by docking or
// floating, drop them with DropAt or Join, and call Process before looking at anything that
// arrives by a posted message.
class JoinViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    Owner = std::make_unique<QWidget>();
    // The owner sits away from the screen's origin, so screen and local coordinates differ and
    // mixing them up changes a result.
    Owner->setGeometry(100, 100, 1000, 700);
    Manager = new TViewManager(Owner.get());
    Manager->setGeometry(0, 0, 1000, 700);
    Owner->show();
  }

  // The views go first, then messages still posted are delivered while the manager exists.
  // Resetting Owner deletes the manager as its child.
  void TearDown() override {
    if (Manager) {
      Manager->ClearViews();
      Process();
    }
    Owner.reset();
  }

  // The view is listed and shown but not docked yet. Name and caption are the same text, so lists
  // of names and of captions read alike.
  TTabTestView* NewView(const std::string& name) {
    auto* view = NewObject<TTabTestView>(Manager);
    view->setObjectName(QString::fromStdString(name));
    view->SetCaption(name);
    Manager->Views().Add(view);
    view->show();
    return view;
  }

  // Two views side by side: A left, B right.
  void DockTwo() {
    A = NewView("A");
    B = NewView("B");
    // Without a target view A takes the whole manager; B then splits A's place and gets the right
    // part.
    ASSERT_TRUE(A->ManualDock(Manager, nullptr, alLeft));
    ASSERT_TRUE(B->ManualDock(Manager, A, alRight));
    Process();
  }

  // Dissolving and the hand-over after a side drop arrive as posted messages, so nothing of them
  // is visible before this runs. Several rounds leave room for messages posted while handling
  // another.
  static void Process() {
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();
  }

  // A point of widget w at the fractions fx, fy of its size, on the screen.
  static QPoint At(const QWidget* w, double fx, double fy) {
    // The fractions choose the drop zone: 0.5, 0.5 is the centre, while 0.05 or 0.95 falls into
    // the outer fifth of a side. The product is cut to whole pixels, so 0.05 of a width of 500 is
    // 25.
    return w->mapToGlobal(QPoint(static_cast<int>(w->width() * fx), static_cast<int>(w->height() * fy)));
  }

  // Drags view over site to the screen point and drops it there when the
  // site accepts. Answers whether it accepted.
  static bool DropAt(TViewDockSite* site, TView* view, QPoint global) {
    // DockOver writes its decision into drag and DockDrop acts on it, so both calls need the same
    // object and this order.
    TViewDragDock drag;
    drag.Control = view;
    drag.DragPos = global;
    site->DockOver(drag);
    if (!drag.Accept) return false;
    site->DockDrop(drag);
    Process();
    return true;
  }

  // Only tabbed join views match the cast; a plain TJoinView in the list is passed over.
  std::vector<TPageControlJoinView*> JoinViews() const {
    std::vector<TPageControlJoinView*> joins;
    for (TView* view : Manager->Views().ToVector())
      if (auto* join = dynamic_cast<TPageControlJoinView*>(view)) joins.push_back(join);
    return joins;
  }

  static std::vector<TView*> Tabs(const TPageControlJoinView* join) {
    std::vector<TView*> views;
    for (int i = 0; i < join->ViewCount(); ++i) views.push_back(join->GetView(i));
    return views;
  }

  // Gathers dragged and target as tabs by a centre drop onto target.
  TPageControlJoinView* Join(TView* target, TView* dragged) {
    // The function returns a value, so a fatal ASSERT cannot be used here. A failed drop is noted
    // and the search still runs, and callers have to check the result for null.
    EXPECT_TRUE(DropAt(Manager, dragged, At(target, 0.5, 0.5)));
    // A manager may hold several join views, so the right one is found by the dragged view sitting
    // among its tabs.
    const auto joins = JoinViews();
    for (TPageControlJoinView* join : joins)
      if (join->PageControl->IndexOfView(dragged) >= 0) return join;
    ADD_FAILURE() << "no join view holds the dragged view";
    return nullptr;
  }

  std::unique_ptr<QWidget> Owner;
  // A child of Owner, which deletes it. A and B below are freed through the manager or by closing,
  // so they may dangle once a test has removed the views.
  TViewManager* Manager = nullptr;
  TTabTestView* A = nullptr;
  TTabTestView* B = nullptr;
};

TEST_F(JoinViewTest, CentreDropMakesANamedJoinViewInTheTargetsPlace) {
  // A floating view dragged onto A, so only A's zone changes hands.
  A = NewView("A");
  B = NewView("B");
  TTabTestView* c = NewView("C");
  ASSERT_TRUE(A->ManualDock(Manager, nullptr, alLeft));
  ASSERT_TRUE(c->ManualDock(Manager, A, alRight));
  // The rectangle gives left, top, right and bottom, so B floats at 300 by 200.
  ASSERT_TRUE(B->ManualFloat(Rect(50, 50, 350, 250)));
  Process();
  // Taken before the drop, because A moves into a tab and its geometry is then relative to the
  // page.
  const QRect targetPlace = A->geometry();
  const int counter = InternalViewCounter();
  const int listed = Manager->Views().Count();

  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  // The name uses the counter's value from before the drop, which then moves on by one: with a
  // counter of 5 the view ends in "View5" and the counter stands at 6.
  EXPECT_EQ(join->GetName(), "ViewManagerInternalView" + std::to_string(counter));
  EXPECT_EQ(InternalViewCounter(), counter + 1);
  // Only the join view is new in the list; A and B stay listed while they are tabs.
  EXPECT_EQ(Manager->Views().Count(), listed + 1);
  // The target's tab comes first and the dragged view's after it.
  EXPECT_EQ(Tabs(join), (std::vector<TView*>{A, B}));
  EXPECT_EQ(join->PageControl->TabCaption(0), "A");
  EXPECT_EQ(join->PageControl->TabCaption(1), "B");
  EXPECT_FALSE(B->IsFloating());
  // The join view took the target's zone.
  EXPECT_EQ(join->geometry(), targetPlace);
  EXPECT_EQ(join->HostDockSite(), Manager);
  EXPECT_EQ(A->HostDockSite(), join->PageControl);
  EXPECT_EQ(B->HostDockSite(), join->PageControl);
  // The join view is appended to the dock clients. It takes over A's zone, but not A's position in
  // this list.
  EXPECT_EQ(Manager->DockClientViews(), (std::vector<TView*>{c, join}));
  EXPECT_EQ(Manager->DockTree()->FindControlZone(A), nullptr);
  // Nothing dissolves it later.
  Process();
  EXPECT_TRUE(Manager->Views().Contains(join));
  EXPECT_EQ(join->ViewCount(), 2);
}

TEST_F(JoinViewTest, CentreDropOfADockedViewLeavesOneZone) {
  DockTwo();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(Tabs(join), (std::vector<TView*>{A, B}));
  // B's former zone has to close as well, or the manager would keep an empty strip beside the join
  // view.
  EXPECT_EQ(Manager->DockClientViews(), (std::vector<TView*>{join}));
  // Alone in the manager, it spans it.
  Process();
  EXPECT_EQ(join->width(), Manager->width());
  // Every tab's view fills the page, the hidden ones too (they float or are
  // saved at their size).
  const QSize page = join->PageControl->ActiveSheet()->size();
  // A lower bound, so that the equal sizes below cannot come from pages that were never laid out.
  EXPECT_GT(page.height(), 300);
  EXPECT_EQ(A->size(), page);
  EXPECT_EQ(B->size(), page);
  Manager->resize(800, 500);
  Process();
  const QSize smaller = join->PageControl->ActiveSheet()->size();
  EXPECT_LT(smaller.height(), page.height());
  // A's tab lies behind B's, so its size shows that a resize reaches the hidden tabs too.
  EXPECT_EQ(A->size(), smaller);
  EXPECT_EQ(B->size(), smaller);
}

TEST_F(JoinViewTest, ThirdViewOnTheCentreAddsATab) {
  DockTwo();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  TTabTestView* c = NewView("C");
  ASSERT_TRUE(c->ManualDock(Manager, join, alBottom));
  Process();
  const int counter = InternalViewCounter();

  // The drop goes to the tabs' own dock site instead of the manager.
  ASSERT_TRUE(DropAt(join->PageControl, c, At(join, 0.5, 0.5)));
  EXPECT_EQ(JoinViews(), (std::vector<TPageControlJoinView*>{join}));
  // An unchanged counter means no new name was drawn, so the tab went straight into the existing
  // join view.
  EXPECT_EQ(InternalViewCounter(), counter);
  EXPECT_EQ(Tabs(join), (std::vector<TView*>{A, B, c}));
  EXPECT_EQ(join->PageControl->TabCaption(2), "C");
  EXPECT_EQ(Manager->DockClientViews(), (std::vector<TView*>{join}));
}

TEST_F(JoinViewTest, CentreDropOntoAJoinViewThroughTheManagerAddsATab) {
  DockTwo();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  TTabTestView* c = NewView("C");
  ASSERT_TRUE(c->ManualDock(Manager, join, alRight));
  Process();
  TViewDragDock drag;
  drag.Control = c;
  drag.DragPos = At(join, 0.5, 0.5);
  // DockOver is skipped here, so the alignment it would have found is set by hand; alClient stands
  // for the centre.
  drag.DropAlign = alClient;
  EXPECT_TRUE(DropOntoView(join, drag));
  Process();
  EXPECT_EQ(JoinViews(), (std::vector<TPageControlJoinView*>{join}));
  EXPECT_EQ(Tabs(join), (std::vector<TView*>{A, B, c}));
}

TEST_F(JoinViewTest, TabDraggedToTheManagersSideDissolvesTheJoinView) {
  DockTwo();
  TTabTestView* c = NewView("C");
  ASSERT_TRUE(c->ManualDock(Manager, B, alRight));
  Process();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  Process();
  // Kept because A is expected to return to this place once the join view is gone.
  const QRect joinPlace = join->geometry();
  // A QPointer turns null when its object is destroyed, so the test can check for the deletion
  // without touching the freed view.
  QPointer<TPageControlJoinView> guard(join);

  // B leaves for the right fifth of C.
  ASSERT_TRUE(DropAt(Manager, B, At(c, 0.95, 0.5)));
  Process();
  EXPECT_TRUE(guard.isNull());
  EXPECT_TRUE(JoinViews().empty());
  // A is where the join view was (left of C); B right of C.
  EXPECT_EQ(A->HostDockSite(), Manager);
  EXPECT_NE(Manager->DockTree()->FindControlZone(A), nullptr);
  // Only the corner is compared. B needs room in the manager again, so A's size may differ from
  // the join view's.
  EXPECT_EQ(A->geometry().topLeft(), joinPlace.topLeft());
  EXPECT_LT(A->geometry().left(), c->geometry().left());
  EXPECT_EQ(B->HostDockSite(), Manager);
  EXPECT_GT(B->geometry().left(), c->geometry().left());
  EXPECT_EQ(Manager->Views().Count(), 3);
  const std::vector<TView*> docked = Manager->DockClientViews();
  EXPECT_EQ(docked.size(), 3u);
}

TEST_F(JoinViewTest, SideDropOnTheTabsIsHandedToTheJoinViewAfterTheDrop) {
  DockTwo();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  TTabTestView* c = NewView("C");
  ASSERT_TRUE(c->ManualDock(Manager, join, alRight));
  Process();

  TViewDragDock drag;
  drag.Control = c;
  // A twentieth of the width lies in the left side zone, so this drop asks for a place beside the
  // join view and not for a tab.
  drag.DragPos = At(join, 0.05, 0.5);
  // DropAt would deliver the posted messages at once and hide the state between drop and
  // hand-over, so the two steps are called directly.
  join->PageControl->DockOver(drag);
  ASSERT_TRUE(drag.Accept);
  // The preview is the join view's left half.
  EXPECT_EQ(drag.DockRect, QRect(join->mapToGlobal(QPoint(0, 0)), QSize(join->width() / 2, join->height())));
  join->PageControl->DockDrop(drag);
  // Not yet: the drop hands over once it has returned.
  EXPECT_EQ(c->HostDockSite(), Manager);
  // The manager hosts C before and after the hand-over, so only its position tells whether it has
  // moved: still right of the join view here, left of it after Process.
  EXPECT_GT(c->geometry().left(), join->geometry().left());
  Process();
  EXPECT_EQ(c->HostDockSite(), Manager);
  EXPECT_LT(c->geometry().left(), join->geometry().left());
  // C never became a tab on the way.
  EXPECT_EQ(join->ViewCount(), 2);
}

TEST_F(JoinViewTest, HandOverOfAViewFreedMeanwhileDoesNothing) {
  DockTwo();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  TTabTestView* c = NewView("C");
  ASSERT_TRUE(c->ManualDock(Manager, join, alRight));
  Process();
  TViewDragDock drag;
  drag.Control = c;
  drag.DragPos = At(join, 0.05, 0.5);
  join->PageControl->DockOver(drag);
  join->PageControl->DockDrop(drag);
  // C goes while the hand-over naming it is still posted. The message has to notice that its view
  // is gone; otherwise Process would work on freed memory.
  Manager->Views().Remove(c);
  delete c;
  Process();
  EXPECT_EQ(Tabs(join), (std::vector<TView*>{A, B}));
  // C's zone is closed by its destructor's path too, leaving the join view as the only dock
  // client.
  EXPECT_EQ(Manager->DockClientViews(), (std::vector<TView*>{join}));
}

TEST_F(JoinViewTest, TabDroppedOnItsOwnJoinViewsCentreChangesNothing) {
  DockTwo();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  Process();
  const QRect place = join->geometry();

  // Through the tabs themselves: accepted, and nothing happens.
  TViewDragDock drag;
  // A is already one of the tabs it is dropped on.
  drag.Control = A;
  drag.DragPos = At(join, 0.5, 0.5);
  join->PageControl->DockOver(drag);
  join->PageControl->DockDrop(drag);
  Process();
  // Through the manager: refused, and the tab may not leave meanwhile.
  TViewDragDock overManager;
  overManager.Control = A;
  overManager.DragPos = At(join, 0.5, 0.5);
  // Only DockOver is called, since a refused drag gets no DockDrop.
  Manager->DockOver(overManager);
  EXPECT_FALSE(overManager.Accept);
  // Onto the join view as a view: nothing either.
  TViewDragDock onto;
  onto.Control = B;
  onto.DragPos = At(join, 0.5, 0.5);
  onto.DropAlign = alClient;
  EXPECT_FALSE(DropOntoView(join, onto));
  Process();

  EXPECT_TRUE(Manager->Views().Contains(join));
  EXPECT_EQ(Tabs(join), (std::vector<TView*>{A, B}));
  // Had a tab left and come back, the join view would have been down to one view for a moment and
  // might have asked to be dissolved. The flag shows that nothing of the kind is waiting.
  EXPECT_FALSE(join->PageControl->DissolvePending);
  EXPECT_EQ(join->geometry(), place);
}

TEST_F(JoinViewTest, JoinViewDroppedOnAnotherMovesItsTabsInOrder) {
  DockTwo();
  TTabTestView* c = NewView("C");
  TTabTestView* d = NewView("D");
  // A stands on the left; on the right B is above C and D, which stand side by side. Each pair can
  // then be gathered into its own join view.
  ASSERT_TRUE(c->ManualDock(Manager, B, alBottom));
  ASSERT_TRUE(d->ManualDock(Manager, c, alRight));
  Process();
  TPageControlJoinView* first = Join(A, B);
  TPageControlJoinView* second = Join(c, d);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  QPointer<TPageControlJoinView> guard(second);

  // The dragged view is itself a join view. Its tabs are moved over one by one instead of nesting
  // it as a single tab.
  ASSERT_TRUE(DropAt(first->PageControl, second, At(first, 0.5, 0.5)));
  Process();
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(JoinViews(), (std::vector<TPageControlJoinView*>{first}));
  // The moved tabs keep their order and follow those already there: A, B, then C, D.
  EXPECT_EQ(Tabs(first), (std::vector<TView*>{A, B, c, d}));
  // The receiving join view only gained tabs, so nothing may ask to dissolve it, unlike the
  // emptied one that is freed.
  EXPECT_FALSE(first->PageControl->DissolvePending);
  EXPECT_EQ(Manager->DockClientViews(), (std::vector<TView*>{first}));
}

TEST_F(JoinViewTest, ClosingOneOfTwoTabsLeavesTheOtherInThePlace) {
  DockTwo();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  Process();
  const QRect place = join->geometry();
  QPointer<TPageControlJoinView> guard(join);
  QPointer<TView> closed(B);

  // Hiding a view is how it gets closed: the messages that follow free B, and the join view then
  // has one tab left and gives way to it.
  B->hide();
  Process();
  EXPECT_TRUE(closed.isNull());
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(A->HostDockSite(), Manager);
  // A inherits the whole rectangle of the join view, not just its corner.
  EXPECT_EQ(A->geometry(), place);
  EXPECT_EQ(Manager->Views().ToVector(), (std::vector<TView*>{A}));
}

TEST_F(JoinViewTest, DissolveLeavesAJoinViewOfTwoAlone) {
  DockTwo();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  Process();
  // The dissolve message may arrive when a join view holds two views again, so its handler has to
  // count them instead of trusting the message.
  Manager->PostViewMessage(WM_VIEW_DISSOLVE, join);
  Process();
  // The same request made directly must also do nothing for a join view with two tabs, a plain
  // view and null.
  Manager->DissolveSubView(join);
  Manager->DissolveSubView(A);
  Manager->DissolveSubView(nullptr);
  EXPECT_TRUE(Manager->Views().Contains(join));
  EXPECT_EQ(Tabs(join), (std::vector<TView*>{A, B}));
}

TEST_F(JoinViewTest, DockingSwitchedOffKeepsTabsAndRefusesDrops) {
  DockTwo();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  TTabTestView* c = NewView("C");
  ASSERT_TRUE(c->ManualDock(Manager, join, alRight));
  Process();

  // The switch passes from the manager to the join view and on to its tabs, as the next lines
  // check level by level.
  Manager->SetAllowDocking(false);
  EXPECT_FALSE(join->GetAllowDocking());
  EXPECT_FALSE(join->PageControl->GetAllowDocking());
  EXPECT_FALSE(join->PageControl->TabDragAllowed(0));
  // The two points are the press on the tab strip and the present mouse position. They lie far
  // apart, so the refusal comes from the switch and not from a move too short to count.
  EXPECT_FALSE(join->PageControl->BeginTabDrag(1, At(join, 0.1, 0.02), At(join, 0.5, 0.5)));
  // A tab does not leave, by any way.
  EXPECT_FALSE(B->ManualDock(Manager, c, alRight));
  // The floating rectangle starts at B's present place on the screen, 200 wide and 100 high.
  const QPoint origin = B->mapToGlobal(QPoint(0, 0));
  EXPECT_FALSE(B->ManualFloat(Rect(origin.x(), origin.y(), origin.x() + 200, origin.y() + 100)));
  // No drop onto the tabs.
  TViewDragDock drag;
  drag.Control = c;
  drag.DragPos = At(join, 0.5, 0.5);
  join->PageControl->DockOver(drag);
  EXPECT_FALSE(drag.Accept);
  // A refused drag also has to leave the preview rectangle empty, so that no frame is shown for a
  // drop that cannot happen.
  EXPECT_TRUE(drag.DockRect.isEmpty());
  Process();
  EXPECT_EQ(Tabs(join), (std::vector<TView*>{A, B}));
  EXPECT_FALSE(join->PageControl->DissolvePending);

  Manager->SetAllowDocking(true);
  // Switching docking on again reaches the existing tabs without rebuilding them.
  EXPECT_TRUE(join->PageControl->TabDragAllowed(0));
}

TEST_F(JoinViewTest, ClearViewsFreesTheJoinViewFirst) {
  DockTwo();
  TTabTestView* c = NewView("C");
  TTabTestView* d = NewView("D");
  ASSERT_TRUE(c->ManualDock(Manager, B, alBottom));
  ASSERT_TRUE(d->ManualDock(Manager, c, alRight));
  Process();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  // List order now: A, B, C, D, join.
  const std::string joinName = join->GetName();
  std::vector<std::string> freed;
  // The name is read inside the handler, while the view still exists; after ClearViews no pointer
  // could be asked any more.
  Manager->OnDeleteView = [&](TViewManager*, TView* view) { freed.push_back(view->GetName()); };
  Manager->ClearViews();
  // The handler refers to the local list, and TearDown calls ClearViews again after that list is
  // gone.
  Manager->OnDeleteView = nullptr;
  // The join view frees its tabs itself, last to first, hence B and A directly after it. The
  // remaining views then go from the end of the list, D before C. Had the tabs been freed
  // separately by list order, D and C would come between.
  EXPECT_EQ(freed, (std::vector<std::string>{joinName, "B", "A", "D", "C"}));
  EXPECT_EQ(Manager->Views().Count(), 0);
  Process();
}

TEST_F(JoinViewTest, CaptionJoinsTheTabsCaptions) {
  DockTwo();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->GetCaption(), "A, B");
  // A later caption change shows on the tab with a trailing blank.
  B->SetCaption("Zwei");
  EXPECT_EQ(join->PageControl->TabCaption(1), "Zwei ");
  // The trailing blank belongs to the tab's text only; the joined caption is built without it.
  EXPECT_EQ(join->GetCaption(), "A, Zwei");
}

TEST_F(JoinViewTest, TabsTakeTheJoinViewsResizeFlags) {
  DockTwo();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  // Set on one tab only. The flags go to the join view and from there to the other tabs, so all of
  // them agree.
  A->SetResizeFlags(ResizeHeightFlag);
  EXPECT_EQ(join->GetResizeFlags(), ResizeHeightFlag);
  EXPECT_EQ(B->GetResizeFlags(), ResizeHeightFlag);
  // B's own flags are changed as well, not merely the value it reports while it is a tab.
  EXPECT_EQ(B->OwnResizeFlags(), ResizeHeightFlag);
}

TEST_F(JoinViewTest, FloatingTargetMakesAFloatingJoinView) {
  A = NewView("A");
  B = NewView("B");
  ASSERT_TRUE(B->ManualDock(Manager, nullptr, alLeft));
  ASSERT_TRUE(A->ManualFloat(Rect(300, 200, 700, 500)));
  Process();
  ASSERT_TRUE(A->IsFloating());
  // Mapped to the screen, because a floating view's own geometry is relative to the window around
  // it.
  const QRect place(A->mapToGlobal(QPoint(0, 0)), A->size());

  TViewDragDock drag;
  drag.Control = B;
  drag.DragPos = At(A, 0.5, 0.5);
  drag.DropAlign = alClient;
  ASSERT_TRUE(DropOntoView(A, drag));
  Process();
  const auto joins = JoinViews();
  ASSERT_EQ(joins.size(), 1u);
  TPageControlJoinView* join = joins[0];
  EXPECT_TRUE(join->IsFloating());
  EXPECT_EQ(QRect(join->mapToGlobal(QPoint(0, 0)), join->size()), place);
  EXPECT_EQ(Tabs(join), (std::vector<TView*>{A, B}));
  // B was the only docked view, so the manager is left without dock clients once it has joined the
  // floating A.
  EXPECT_TRUE(Manager->DockClientViews().empty());

  // Left with one tab, it gives way to that view, floating where it was.
  QPointer<TPageControlJoinView> guard(join);
  // Recorded before B closes, since the join view no longer exists when the place is compared.
  const QRect joinPlace(join->mapToGlobal(QPoint(0, 0)), join->size());
  B->hide();
  Process();
  EXPECT_TRUE(guard.isNull());
  EXPECT_TRUE(A->IsFloating());
  EXPECT_EQ(QRect(A->mapToGlobal(QPoint(0, 0)), A->size()), joinPlace);
  EXPECT_EQ(Manager->Views().ToVector(), (std::vector<TView*>{A}));
}

TEST_F(JoinViewTest, FloatViewsFloatsEveryTabWithoutDissolving) {
  DockTwo();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  Process();
  join->FloatViews();
  // The flag must not stay raised after the call, whatever FloatViews does with it while the tabs
  // are leaving.
  EXPECT_FALSE(join->GetFloatingFlag());
  EXPECT_TRUE(A->IsFloating());
  EXPECT_TRUE(B->IsFloating());
  // The count passes through one on its way to zero, the point at which a join view normally gives
  // way to its last view. Floating them all must not set that off.
  EXPECT_EQ(join->ViewCount(), 0);
  Process();
  // Emptied, not dissolved: it stays for its owner to free.
  EXPECT_TRUE(Manager->Views().Contains(join));
}

TEST_F(JoinViewTest, ActiveTabFromALayoutIsAppliedAfterLoading) {
  DockTwo();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  // The drop left tab 1 active, so going back to tab 0 first makes the change by AfterLoad
  // visible.
  join->PageControl->SetActiveIndex(0);
  // ActivePageIndex is the value read from a layout; AfterLoad applies it once the tabs are there.
  join->ActivePageIndex = 1;
  join->AfterLoad();
  EXPECT_EQ(join->PageControl->ActiveIndex(), 1);
  // An index beyond the tabs leaves the active tab.
  join->ActivePageIndex = 7;
  join->AfterLoad();
  EXPECT_EQ(join->PageControl->ActiveIndex(), 1);
}

TEST_F(JoinViewTest, JoinViewsAreCreatedByClassName) {
  for (const char* name : {"TJoinView", "TPageControlJoinView"}) {
    const TClass* cls = GetClass(name);
    ASSERT_NE(cls, nullptr) << name;
    // The cast to TViewClass two lines down is unchecked, so the class has to be proven a TView
    // class first.
    ASSERT_TRUE(cls->InheritsFrom(ClassOf<TView>())) << name;
    TView* view = static_cast<const TViewClass*>(cls)->CreateView(Manager);
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->ClassName(), name);
    EXPECT_TRUE(view->IsSubView());
    EXPECT_NE(view->SubViewDockSite(), nullptr);
    delete view;
  }
}

// A TJoinView hosts views in zones of its own, like a small manager, and never turns them into
// tabs. The test docks by call, drops on a side, drops on a centre and finally frees the whole.
TEST_F(JoinViewTest, JoinViewHoldsViewsSideBySide) {
  auto* join = NewObject<TJoinView>(Manager);
  join->setObjectName("Join");
  Manager->Views().Add(join);
  join->show();
  ASSERT_TRUE(join->ManualDock(Manager, nullptr, alLeft));
  A = NewView("A");
  B = NewView("B");
  // The join view is itself the dock site here: A fills it, then B splits A's place.
  ASSERT_TRUE(A->ManualDock(join, nullptr, alLeft));
  ASSERT_TRUE(B->ManualDock(join, A, alRight));
  Process();
  EXPECT_EQ(join->ViewCount(), 2);
  EXPECT_EQ(join->GetView(0), A);
  EXPECT_EQ(join->GetView(1), B);
  // An index past the last view or below zero gives null, so callers need no range check of their
  // own.
  EXPECT_EQ(join->GetView(2), nullptr);
  EXPECT_EQ(join->GetView(-1), nullptr);
  EXPECT_EQ(join->GetCaption(), "A, B");
  EXPECT_LT(A->geometry().right(), B->geometry().left());
  EXPECT_EQ(join->GetDockManager()->FindControlZone(A) != nullptr, true);

  // A drop beside one of its views joins it there, inside the join view.
  TTabTestView* c = NewView("C");
  ASSERT_TRUE(c->ManualDock(Manager, join, alRight));
  Process();
  // 0.95 of the height lies in B's bottom zone, so C goes below B within the join view.
  ASSERT_TRUE(DropAt(join, c, At(B, 0.5, 0.95)));
  EXPECT_EQ(c->HostDockSite(), join);
  EXPECT_EQ(join->ViewCount(), 3);
  EXPECT_GT(c->geometry().top(), B->geometry().top());

  // The centre of a view inside it: into the join view beside that view,
  // no tabs.
  TTabTestView* d = NewView("D");
  ASSERT_TRUE(d->ManualDock(Manager, join, alRight));
  Process();
  TViewDragDock onto;
  onto.Control = d;
  onto.DragPos = At(A, 0.5, 0.5);
  onto.DropAlign = alClient;
  // A centre drop onto a view normally makes tabs. Since A's host is a TJoinView, the drop still
  // succeeds, but D is docked beside A and no tabbed join view appears.
  ASSERT_TRUE(DropOntoView(A, onto));
  Process();
  EXPECT_EQ(d->HostDockSite(), join);
  EXPECT_TRUE(JoinViews().empty());
  EXPECT_EQ(join->ViewCount(), 4);
  // The view leaves the manager's list before it is deleted, so the list never holds a freed
  // pointer. Its destructor then takes it out of the join view, as the next count shows.
  Manager->Views().Remove(d);
  delete d;
  EXPECT_EQ(join->ViewCount(), 3);

  // Freeing it frees the views it holds, last to first.
  std::vector<std::string> freed;
  // Each deleted view is reported, the join view before those it holds. D was freed earlier and
  // therefore does not turn up.
  Manager->OnDeleteView = [&](TViewManager*, TView* view) { freed.push_back(view->GetName()); };
  Manager->Views().Remove(join);
  delete join;
  Manager->OnDeleteView = nullptr;
  EXPECT_EQ(freed, (std::vector<std::string>{"Join", "C", "B", "A"}));
}

// A move has no button that caused it, so that argument is NoButton while buttons still tells
// which are held down. The event is sent directly, so its effect is there when the call returns.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)),
                    type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

TEST_F(JoinViewTest, DraggingATabBeyondTheThresholdDragsItsView) {
  DockTwo();
  TTabTestView* c = NewView("C");
  ASSERT_TRUE(c->ManualDock(Manager, B, alRight));
  Process();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  Process();
  QPointer<TPageControlJoinView> guard(join);
  QTabBar* bar = join->PageControl->tabBar();
  // The controller is shared by the whole program, so a drag begun here has to be finished by a
  // drop before the test ends.
  TViewDragController& controller = TViewDragController::Instance();
  const QPoint press = bar->tabRect(1).center();

  // A short move is a click.
  SendMouse(bar, QEvent::MouseButtonPress, press, Qt::LeftButton);
  SendMouse(bar, QEvent::MouseMove, press + QPoint(3, 0), Qt::LeftButton);
  EXPECT_FALSE(controller.IsDragging());
  // The release ends this press, so that the next sequence starts from a clean state.
  SendMouse(bar, QEvent::MouseButtonRelease, press + QPoint(3, 0), Qt::NoButton);

  // Docking off: no drag at all.
  Manager->SetAllowDocking(false);
  SendMouse(bar, QEvent::MouseButtonPress, press, Qt::LeftButton);
  // The same 40 pixels start a drag further down, so only the docking switch can have stopped this
  // one.
  SendMouse(bar, QEvent::MouseMove, press + QPoint(0, 40), Qt::LeftButton);
  EXPECT_FALSE(controller.IsDragging());
  SendMouse(bar, QEvent::MouseButtonRelease, press + QPoint(0, 40), Qt::NoButton);
  Manager->SetAllowDocking(true);

  SendMouse(bar, QEvent::MouseButtonPress, press, Qt::LeftButton);
  SendMouse(bar, QEvent::MouseMove, press + QPoint(0, 40), Qt::LeftButton);
  ASSERT_TRUE(controller.IsDragging());
  EXPECT_EQ(controller.DraggedView(), B);
  // The drag is finished through the controller with a screen point, instead of a release over a
  // real window. The right edge of C takes B out of the join view, which then dissolves.
  controller.Drop(At(c, 0.95, 0.5));
  Process();
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(A->HostDockSite(), Manager);
  EXPECT_EQ(B->HostDockSite(), Manager);
  EXPECT_GT(B->geometry().left(), c->geometry().left());
}

TEST_F(JoinViewTest, TabsAreDrawnOnTheTabImages) {
  DockTwo();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  QTabBar* bar = join->PageControl->tabBar();
  EXPECT_EQ(join->PageControl->TabHeight(), 16);
  EXPECT_EQ(bar->tabRect(0).height(), 16);
  // A QFont reports the family it was asked for, so this passes even where that font is not
  // installed.
  EXPECT_EQ(bar->font().family(), QStringLiteral("Tahoma"));
  EXPECT_EQ(bar->font().pointSize(), 8);
  EXPECT_EQ(join->PageControl->ActiveTabFont().pointSize(), 8);
  // The dropped view's tab is the active one.
  EXPECT_EQ(join->PageControl->ActiveIndex(), 1);
  const QImage shot = bar->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  // The first pen's corner at the top left of the first tab.
  const QPoint corner = bar->tabRect(0).topLeft();
  // Pixel (0, 0) is black in both tab images, so this shows the image being placed exactly at the
  // tab's corner.
  EXPECT_EQ(PixelAt(shot, corner.x(), corner.y()), clBlack);
}

TEST_F(JoinViewTest, LayoutKeepsTheTabsAndTheActiveTab) {
  DockTwo();
  TTabTestView* c = NewView("C");
  ASSERT_TRUE(c->ManualDock(Manager, B, alRight));
  Process();
  TPageControlJoinView* join = Join(A, B);
  ASSERT_NE(join, nullptr);
  // The drop made tab 1 active; choosing tab 0 makes the saved index differ from what merely
  // adding the tabs would give.
  join->PageControl->SetActiveIndex(0);
  Process();
  // Copied, since loading may replace the join view; the test looks it up again by this name
  // instead of using the old pointer.
  const std::string joinName = join->GetName();

  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  ASSERT_TRUE(Manager->SaveToStream(stream.get()));
  // Loading asks for the views by class and component name. The handler supplies only the test
  // views and leaves view unset for anything else, so the manager has to create the join view
  // itself from the class registry.
  Manager->OnNeedView = [this](TViewManager*, const std::string& className, const std::string& componentName,
                               TView*& view) {
    if (className != "TTabTestView") return;
    auto* made = NewObject<TTabTestView>(Manager);
    made->setObjectName(QString::fromStdString(componentName));
    made->SetCaption(componentName);
    view = made;
  };
  // Saving leaves the position at the end of what it wrote, so reading has to start from the
  // beginning again.
  stream->SetPosition(0);
  ASSERT_TRUE(Manager->LoadFromStream(stream.get()));
  Process();

  auto* loaded = dynamic_cast<TPageControlJoinView*>(Manager->FindView("TPageControlJoinView", joinName));
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->ViewCount(), 2);
  EXPECT_EQ(loaded->GetView(0)->GetName(), "A");
  EXPECT_EQ(loaded->GetView(1)->GetName(), "B");
  EXPECT_EQ(loaded->PageControl->ActiveIndex(), 0);
  EXPECT_EQ(loaded->HostDockSite(), Manager);
  // The prefix "ViewManagerInternalView" has 23 characters, so the rest is the number. After
  // loading a view ending in 7 the counter has to be at least 8, or the next join view would get a
  // name already taken.
  EXPECT_GE(InternalViewCounter(), std::stoi(joinName.substr(23)) + 1);
}

// The tabbed join view sits inside a TJoinView. When it dissolves, its last view has to go to that
// inner dock site and not to the manager.
TEST_F(JoinViewTest, TabbedJoinViewInsideAJoinViewGivesWayInThatJoinView) {
  auto* outer = NewObject<TJoinView>(Manager);
  outer->setObjectName("Outer");
  Manager->Views().Add(outer);
  outer->show();
  ASSERT_TRUE(outer->ManualDock(Manager, nullptr, alLeft));
  A = NewView("A");
  ASSERT_TRUE(A->ManualDock(outer, nullptr, alLeft));
  auto* tabs = NewObject<TPageControlJoinView>(Manager);
  // Built by hand instead of by a centre drop, because a centre drop inside a TJoinView makes no
  // tabs. The name is drawn from the same counter.
  tabs->setObjectName(QString::fromStdString(NextInternalViewName()));
  Manager->Views().Add(tabs);
  tabs->show();
  ASSERT_TRUE(tabs->ManualDock(outer, A, alRight));
  B = NewView("B");
  TTabTestView* c = NewView("C");
  // Docking to the page control with alClient adds a tab, the same result as a drop on the centre.
  ASSERT_TRUE(B->ManualDock(tabs->PageControl, nullptr, alClient));
  ASSERT_TRUE(c->ManualDock(tabs->PageControl, nullptr, alClient));
  Process();
  const QRect place = tabs->geometry();
  QPointer<TPageControlJoinView> guard(tabs);

  c->hide();
  Process();
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(B->HostDockSite(), outer);
  // Both rectangles are relative to outer, so they can be compared directly.
  EXPECT_EQ(B->geometry(), place);
  EXPECT_EQ(outer->DockClientViews(), (std::vector<TView*>{A, B}));
  // The zone has to belong to outer's own dock manager; a view hosted there without a zone would
  // not be laid out.
  EXPECT_NE(outer->GetDockManager()->FindControlZone(B), nullptr);
}

}  // namespace
