// Dragging views: by the caption strip with the mouse, and through the drag
// controller's calls; the manager's and a floating view's dock-over rules.
#include "views/docking/DockTreeHost.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/PageControlJoinViewUnit.h"
#include "views/docking/ViewDragController.h"
#include "views/docking/ViewManager.h"

#include <QApplication>
#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>
#include <QCoreApplication>
#include <QPointer>
#include <QRubberBand>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class TDragView : public TView {
  BV_CLASS(TDragView, TView)
public:
  explicit TDragView(QWidget* parent) : TView(parent) {}
  static std::string DefaultCaption() { return "Ziehen"; }
};

// A view holding others in a site of its own, as a tabbed join view does.
class TFakeJoinView : public TView, public TViewDockSite {
  BV_CLASS(TFakeJoinView, TView)
public:
  explicit TFakeJoinView(QWidget* parent) : TView(parent) {}
  bool IsSubView() const override { return true; }
  TViewDockSite* SubViewDockSite() override { return this; }
  QWidget* DockSiteWidget() override { return this; }
  bool IsDockSite() const override { return true; }
  void DockOver(TViewDragDock& drag) override { drag.Accept = false; }
  void DockDrop(TViewDragDock&) override {}
  void DockClient(TView* view, TView*, TAlign) override {
    ReparentView(view, this);
    view->setGeometry(0, 0, width(), height());
  }
  void RemoveDockClient(TView*) override {}
  bool CanUndock(TView*, TViewDockSite*) override { return true; }
  std::vector<TView*> DockClientViews() const override { return {}; }
};

void ProcessPosted() { QCoreApplication::sendPostedEvents(); }

class ViewDragTest : public ::testing::Test {
protected:
  void SetUp() override {
    Window = std::make_unique<QWidget>();
    Window->setGeometry(50, 60, 800, 600);
    Manager = new TViewManager(Window.get());
    Manager->setGeometry(0, 0, 800, 600);
    Window->show();
    A = AddView("A");
    B = AddView("B");
    Manager->DockClient(A, nullptr, alLeft);
    Manager->DockClient(B, A, alRight);
    ProcessPosted();
  }
  void TearDown() override {
    TViewDragController::Instance().Cancel();
    Manager->Clear();
    Window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  TDragView* AddView(const std::string& name) {
    TDragView* view = NewObject<TDragView>(Window.get());
    view->setObjectName(QString::fromStdString(name));
    Manager->Views().Add(view);
    return view;
  }

  // A point of the given kind in view's grabber, manager coordinates.
  QPoint GrabberPoint(TView* view, TDockHitKind kind) const {
    TViewManagerDockTree* tree = Manager->DockTree();
    const TRect r = tree->GrabberRect(view);
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        const TDockHit hit = tree->HitTest(Point(x, y));
        if (hit.Kind == kind && hit.Control == view) return QPoint(x, y);
      }
    ADD_FAILURE() << "no such point";
    return {};
  }
  // The global point at fractions of view's client area.
  static QPoint At(TView* view, double fx, double fy) {
    return view->mapToGlobal(QPoint(static_cast<int>(view->width() * fx), static_cast<int>(view->height() * fy)));
  }
  TViewDragDock Over(TViewDockSite* site, TView* dragged, const QPoint& global) {
    TViewDragDock drag;
    drag.Control = dragged;
    drag.DragPos = global;
    site->DockOver(drag);
    return drag;
  }

  std::unique_ptr<QWidget> Window;
  TViewManager* Manager = nullptr;
  QPointer<TDragView> A, B;
};

TEST_F(ViewDragTest, DraggingTheCaptionToTheLeftFifthDocksBeside) {
  ASSERT_LT(A->geometry().left(), B->geometry().left());
  const QPoint press = GrabberPoint(B, TDockHitKind::Caption);
  QTest::mousePress(Manager, Qt::LeftButton, Qt::NoModifier, press);
  QTest::mouseMove(Manager, press + QPoint(4, 0));
  EXPECT_FALSE(TViewDragController::Instance().IsDragging());  // not past the threshold yet
  QTest::mouseMove(Manager, press + QPoint(12, 0));
  ASSERT_TRUE(TViewDragController::Instance().IsDragging());
  const QPoint target = Manager->mapFromGlobal(At(A, 0.1, 0.5));
  QTest::mouseMove(Manager, target);
  const TViewDragDock& drag = TViewDragController::Instance().Drag();
  EXPECT_TRUE(drag.Accept);
  EXPECT_EQ(drag.DropAlign, alLeft);
  // The preview: the left half of the target, on the screen.
  EXPECT_EQ(drag.DockRect, QRect(A->mapToGlobal(QPoint(0, 0)), QSize(A->width() / 2, A->height())));
  ASSERT_NE(TViewDragController::Instance().Preview(), nullptr);
  EXPECT_TRUE(TViewDragController::Instance().Preview()->isVisible());
  QTest::mouseRelease(Manager, Qt::LeftButton, Qt::NoModifier, target);
  EXPECT_FALSE(TViewDragController::Instance().IsDragging());
  ProcessPosted();

  TViewManagerDockTree* tree = Manager->DockTree();
  TDockZone* zoneB = tree->FindControlZone(B.data());
  TDockZone* zoneA = tree->FindControlZone(A.data());
  ASSERT_NE(zoneA, nullptr);
  ASSERT_NE(zoneB, nullptr);
  EXPECT_EQ(zoneB->NextSibling, zoneA);
  EXPECT_EQ(zoneB->ParentZone->Orientation, doVertical);
  EXPECT_LT(B->geometry().right(), A->geometry().left());
  EXPECT_EQ(B->geometry().top(), A->geometry().top());
  EXPECT_EQ(B->parentWidget(), Manager);
  EXPECT_EQ(Manager->Views().Count(), 2);  // moving was no close
}

TEST_F(ViewDragTest, DroppingOverNoWindowFloatsTheView) {
  TViewDragController& drag = TViewDragController::Instance();
  B->UndockWidth = 250;
  B->UndockHeight = 150;
  const QPoint origin = B->mapToGlobal(QPoint(0, 0));
  const QPoint press = origin + QPoint(30, -5);  // on the caption above the view
  ASSERT_TRUE(drag.Begin(B, press));
  drag.Move(QPoint(3000, 2000));
  EXPECT_EQ(drag.CurrentSite(), nullptr);
  drag.Drop(QPoint(3000, 2000));
  ASSERT_TRUE(B->IsFloating());
  EXPECT_EQ(B->mapToGlobal(QPoint(0, 0)), QPoint(3000 - 30, 2000));
  EXPECT_EQ(B->size(), QSize(250, 150));
  EXPECT_EQ(Manager->DockTree()->FindControlZone(B.data()), nullptr);
  EXPECT_EQ(Manager->DockClientViews(), std::vector<TView*>{A.data()});
  ProcessPosted();
  EXPECT_FALSE(B.isNull());
  EXPECT_FALSE(B->isHidden());
}

TEST_F(ViewDragTest, EscapeCancelsTheDrag) {
  const TRect before = B->GetBounds();
  const QPoint press = GrabberPoint(B, TDockHitKind::Caption);
  QTest::mousePress(Manager, Qt::LeftButton, Qt::NoModifier, press);
  QTest::mouseMove(Manager, press + QPoint(15, 0));
  QTest::mouseMove(Manager, Manager->mapFromGlobal(At(A, 0.1, 0.5)));
  ASSERT_TRUE(TViewDragController::Instance().IsDragging());
  QTest::keyClick(Manager, Qt::Key_Escape);
  EXPECT_FALSE(TViewDragController::Instance().IsDragging());
  EXPECT_FALSE(TViewDragController::Instance().Preview()->isVisible());
  QTest::mouseRelease(Manager, Qt::LeftButton, Qt::NoModifier, Manager->mapFromGlobal(At(A, 0.1, 0.5)));
  ProcessPosted();
  EXPECT_EQ(B->GetBounds(), before);
  EXPECT_EQ(B->parentWidget(), Manager);
}

TEST_F(ViewDragTest, WithoutDockingNothingDragsOrDrops) {
  Manager->SetAllowDocking(false);
  const QPoint press = GrabberPoint(B, TDockHitKind::Caption);
  QTest::mousePress(Manager, Qt::LeftButton, Qt::NoModifier, press);
  QTest::mouseMove(Manager, press + QPoint(40, 0));
  EXPECT_FALSE(TViewDragController::Instance().IsDragging());
  QTest::mouseRelease(Manager, Qt::LeftButton, Qt::NoModifier, press + QPoint(40, 0));
  EXPECT_FALSE(TViewDragController::Instance().Begin(B, press));
  // A view that may dock is still refused by the manager.
  B->StoreAllowDocking(true);
  const TViewDragDock drag = Over(Manager, B, At(A, 0.1, 0.5));
  EXPECT_FALSE(drag.Accept);
  EXPECT_TRUE(drag.DockRect.isEmpty());
}

TEST_F(ViewDragTest, TheManagerProposesTheZoneOfTheViewUnderTheMouse) {
  struct Case {
    const char* What;
    bool OverB;  // else over A
    double Fx, Fy;
    bool Accept;
    TAlign Side;
  } cases[] = {
      {"left fifth", false, 0.1, 0.5, true, alLeft},     {"top fifth", false, 0.5, 0.1, true, alTop},
      {"right fifth", false, 0.9, 0.5, true, alRight},   {"bottom fifth", false, 0.5, 0.9, true, alBottom},
      {"centre", false, 0.5, 0.5, true, alClient},       {"own centre", true, 0.5, 0.5, false, alNone},
      {"own left fifth", true, 0.1, 0.5, false, alNone},
  };
  for (const Case& c : cases) {
    TView* target = c.OverB ? B.data() : A.data();
    const TViewDragDock drag = Over(Manager, B, At(target, c.Fx, c.Fy));
    EXPECT_EQ(drag.Accept, c.Accept) << c.What;
    EXPECT_EQ(drag.DockRect.isEmpty(), !c.Accept) << c.What;
    if (c.Accept) {
      EXPECT_EQ(drag.DropAlign, c.Side) << c.What;
      EXPECT_EQ(drag.DropOnControl.data(), target) << c.What;
      EXPECT_TRUE(drag.DockRect.contains(At(target, c.Fx, c.Fy))) << c.What;
    }
  }
  // The manager's own hook has the last word.
  Manager->OnDockOver = [](TViewManager*, TViewDragDock& drag) { drag.Accept = false; };
  EXPECT_FALSE(Over(Manager, B, At(A, 0.1, 0.5)).Accept);
}

TEST_F(ViewDragTest, ATabIsNotDroppedOnTheCentreOfItsOwnHost) {
  TDragView* join = AddView("Join");
  auto* fake = new TFakeJoinView(Window.get());
  fake->setObjectName("Fake");
  Manager->Views().Add(fake);
  Manager->DockClient(fake, A, alBottom);
  ProcessPosted();
  fake->DockClient(join, nullptr, alClient);
  ASSERT_EQ(join->HostDockSite(), static_cast<TViewDockSite*>(fake));
  // The manager finds the join view itself under the mouse (one level).
  TViewDragDock drag = Over(Manager, join, At(fake, 0.5, 0.5));
  EXPECT_FALSE(drag.Accept);
  EXPECT_FALSE(Manager->UndockFromPageAllowed);
  drag = Over(Manager, join, At(fake, 0.5, 0.95));
  EXPECT_TRUE(drag.Accept);
  EXPECT_EQ(drag.DropAlign, alBottom);
  EXPECT_TRUE(Manager->UndockFromPageAllowed);
  // Another view may go to that centre.
  EXPECT_TRUE(Over(Manager, B, At(fake, 0.5, 0.5)).Accept);
}

TEST_F(ViewDragTest, AnEmptyManagerTakesAViewAnywhere) {
  B->ManualFloat(Rect(900, 100, 1100, 300));
  A->ManualFloat(Rect(900, 400, 1100, 600));
  ASSERT_TRUE(Manager->DockClientViews().empty());
  TViewDragController& controller = TViewDragController::Instance();
  const QPoint into = Manager->mapToGlobal(QPoint(400, 300));
  ASSERT_TRUE(controller.Begin(B, B->mapToGlobal(QPoint(5, 5))));
  controller.Move(into);
  EXPECT_TRUE(controller.Drag().Accept);
  EXPECT_EQ(controller.Drag().DockRect, QRect(Manager->mapToGlobal(QPoint(0, 0)), Manager->size()));
  controller.Drop(into);
  ProcessPosted();
  EXPECT_EQ(B->parentWidget(), Manager);
  EXPECT_EQ(Manager->DockClientViews(), std::vector<TView*>{B.data()});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Manager->Views().Count(), 2);
}

TEST_F(ViewDragTest, AFloatingViewTakesOnlyItsCentre) {
  ASSERT_TRUE(A->ManualFloat(Rect(1000, 100, 1500, 400)));
  TFloatingViewForm* form = A->FloatingForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->IsDockSite());
  struct Case {
    double Fx, Fy;
    bool Accept;
  } cases[] = {{0.5, 0.5, true}, {0.1, 0.5, false}, {0.5, 0.1, false}, {0.9, 0.5, false}, {0.5, 0.9, false}};
  for (const Case& c : cases) {
    const TViewDragDock drag = Over(form, B, At(A, c.Fx, c.Fy));
    EXPECT_EQ(drag.Accept, c.Accept) << c.Fx << "," << c.Fy;
    EXPECT_EQ(drag.DockRect.isEmpty(), !c.Accept);
  }
  // Its own view never drops onto itself, and with docking off nothing does.
  EXPECT_FALSE(Over(form, A, At(A, 0.5, 0.5)).Accept);
  A->StoreAllowDocking(false);
  EXPECT_FALSE(Over(form, B, At(A, 0.5, 0.5)).Accept);
  // The drag controller finds the form under the mouse, but not while the
  // form's own view is dragged.
  A->StoreAllowDocking(true);
  TViewDragController& controller = TViewDragController::Instance();
  ASSERT_TRUE(controller.Begin(B, B->mapToGlobal(QPoint(5, 5))));
  controller.Move(At(A, 0.5, 0.5));
  EXPECT_EQ(controller.CurrentSite(), static_cast<TViewDockSite*>(form));
  controller.Cancel();
  ASSERT_TRUE(controller.Begin(A, At(A, 0.5, 0.5)));
  controller.Move(At(A, 0.5, 0.5));
  EXPECT_NE(controller.CurrentSite(), static_cast<TViewDockSite*>(form));
  controller.Cancel();
}

TEST_F(ViewDragTest, DoubleClickOnTheCaptionFloatsTheViewWhereItIs) {
  const QPoint origin = B->mapToGlobal(QPoint(0, 0));
  const QSize size = B->size();
  QTest::mouseDClick(Manager, Qt::LeftButton, Qt::NoModifier, GrabberPoint(B, TDockHitKind::Caption));
  ASSERT_TRUE(B->IsFloating());
  EXPECT_EQ(B->mapToGlobal(QPoint(0, 0)), origin);
  EXPECT_EQ(B->size(), size);
  ProcessPosted();
  EXPECT_FALSE(B.isNull());
}

TEST_F(ViewDragTest, DroppingOnTheCentreGathersBothViewsAsTabs) {
  const int counter = InternalViewCounter();
  TViewDragController& controller = TViewDragController::Instance();
  ASSERT_TRUE(controller.Begin(B, B->mapToGlobal(QPoint(5, 5))));
  controller.Move(At(A, 0.5, 0.5));
  EXPECT_EQ(controller.Drag().DropAlign, alClient);
  controller.Drop(At(A, 0.5, 0.5));
  ProcessPosted();
  auto* join = dynamic_cast<TPageControlJoinView*>(
      Manager->FindView("TPageControlJoinView", "ViewManagerInternalView" + std::to_string(counter)));
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->ViewCount(), 2);
  EXPECT_EQ(join->GetView(0), A.data());
  EXPECT_EQ(join->GetView(1), B.data());
  // The join view took A's place in the tree: the only docked client left.
  EXPECT_EQ(Manager->DockClientViews(), std::vector<TView*>{join});
  EXPECT_NE(Manager->DockTree()->FindControlZone(join), nullptr);
  EXPECT_EQ(Manager->Views().Count(), 3);
  EXPECT_EQ(join->GetBounds(), Manager->DockTree()->ControlBoundsOf(Manager->DockTree()->FindControlZone(join)));
}

TEST_F(ViewDragTest, TheSplitterMovesOnceOnRelease) {
  const int widthA = A->width();
  // The splitter between A and B: just left of B's grabber room.
  QPoint splitter(-1, -1);
  TViewManagerDockTree* tree = Manager->DockTree();
  for (int x = A->geometry().right(); x < B->geometry().left() && splitter.x() < 0; ++x)
    if (tree->HitTest(Point(x, 300)).Kind == TDockHitKind::Splitter) splitter = QPoint(x, 300);
  ASSERT_GE(splitter.x(), 0);
  QTest::mouseMove(Manager, splitter);
  EXPECT_EQ(Manager->cursor().shape(), Qt::SizeHorCursor);
  QTest::mousePress(Manager, Qt::LeftButton, Qt::NoModifier, splitter);
  QTest::mouseMove(Manager, splitter + QPoint(60, 0));
  EXPECT_EQ(A->width(), widthA);  // only the line moves meanwhile
  TDockZone* zoneA = tree->FindControlZone(A.data());
  const int oldLimit = zoneA->ZoneLimit;
  QTest::mouseRelease(Manager, Qt::LeftButton, Qt::NoModifier, splitter + QPoint(60, 0));
  // The splitter's middle lies where the mouse let go.
  EXPECT_EQ(zoneA->ZoneLimit, splitter.x() + 60 + TViewManagerDockTree::BorderWidth / 2);
  EXPECT_EQ(A->width(), widthA + zoneA->ZoneLimit - oldLimit);
  EXPECT_FALSE(TViewDragController::Instance().IsDragging());
}

TEST_F(ViewDragTest, TheCaptionStripShowsHintAndMenu) {
  B->setWindowTitle("Hinweis");
  const QPoint caption = GrabberPoint(B, TDockHitKind::Caption);
  QHelpEvent help(QEvent::ToolTip, caption, Manager->mapToGlobal(caption));
  QApplication::sendEvent(Manager, &help);
  EXPECT_EQ(QToolTip::text().toStdString(), "Hinweis");
  QToolTip::hideText();

  B->StoreResizeFlags(ResizeHeightFlag);
  QTest::mouseClick(Manager, Qt::RightButton, Qt::NoModifier, caption);
  EXPECT_TRUE(B->ViewActionListPopupMenu->isVisible());
  EXPECT_FALSE(B->ResizeWidthAction->isChecked());
  EXPECT_TRUE(B->ResizeHeightAction->isChecked());
  B->ViewActionListPopupMenu->hide();
  EXPECT_FALSE(A->ViewActionListPopupMenu->isVisible());
}

}  // namespace
