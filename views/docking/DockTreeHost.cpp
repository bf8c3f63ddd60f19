/*
 * Makes a plain widget a docking site: an event filter catches the host widget's mouse, tooltip
 * and resize events and answers them by asking the dock tree what lies under the mouse. The host
 * keeps the list of docked views, which they enter through DockView or AdoptClient and leave
 * through UndockView. A left press only notes the splitter, close button or caption it hit. The
 * moves and the release that follow decide whether a zone is resized, a view is dragged out or
 * closed, or nothing happens.
 */
#include "views/docking/DockTreeHost.h"

#include "views/docking/ViewDragController.h"
#include "views/docking/ViewManager.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace {

TPoint ToTPoint(const QPoint& p) { return Point(p.x(), p.y()); }

// Null for a null client and for one that is no TView, so callers test the result before using it.
TView* AsView(TDockTreeClient* client) { return dynamic_cast<TView*>(client); }

}  // namespace

TDockTreeHost::TDockTreeHost(QWidget* host, std::function<TViewManager*()> manager)
    : FHostWidget(host), FManager(std::move(manager)) {
  FTree = std::make_unique<TViewManagerDockTree>(this);
  // Without tracking, moves arrive only while a button is held, and the cursor would not change
  // over a splitter.
  FHostWidget->setMouseTracking(true);
  FHostWidget->installEventFilter(this);
}

TDockTreeHost::~TDockTreeHost() {
  // The filter goes before the tree, since its handlers use FTree unchecked. The host widget must
  // still be alive here.
  FHostWidget->removeEventFilter(this);
  FTree.reset();
}

bool TDockTreeHost::HasClient(const TView* view) const {
  return std::find(FClients.begin(), FClients.end(), view) != FClients.end();
}

void TDockTreeHost::DockView(TView* view, TView* dropOn, TAlign side) {
  if (!view) return;
  TViewMoveGuard moving(view);
  ReparentView(view, FHostWidget);
  if (!HasClient(view)) FClients.push_back(view);
  // Only a shown view gets a zone.
  view->show();
  // By now the view is listed and reparented, so GetDockClients already reports it. A view dropped
  // on itself counts as having no drop target.
  FTree->InsertControl(view, side, dropOn != view ? dropOn : nullptr);
  FHostWidget->update();
}

void TDockTreeHost::UndockView(TView* view) {
  FTree->RemoveControl(view);
  FClients.erase(std::remove(FClients.begin(), FClients.end(), view), FClients.end());
  FHostWidget->update();
}

void TDockTreeHost::Paint(QPainter& painter) {
  FTree->PaintSite(painter, FHostWidget->font(), FHostWidget->palette());
}

TRect TDockTreeHost::GetAdjustedClientRect() const {
  return Rect(0, 0, FHostWidget->width(), FHostWidget->height());
}

// The entries are dereferenced unchecked, so a view has to leave through UndockView before it is
// freed.
std::vector<TDockTreeClient*> TDockTreeHost::GetDockClients() const {
  std::vector<TDockTreeClient*> clients;
  clients.reserve(FClients.size());
  // A view moved away by other code is no client here any more.
  for (TView* view : FClients)
    if (view->parentWidget() == FHostWidget) clients.push_back(view);
  return clients;
}

void TDockTreeHost::RequestRepaint() { FHostWidget->update(); }

bool TDockTreeHost::IsLoading() const {
  TViewManager* manager = Manager();
  return manager && manager->IsLoading();
}

// Searches all of the manager's views, not just those docked here. The first match wins, and an
// empty name finds nothing rather than some unnamed view.
TDockTreeClient* TDockTreeHost::FindClient(const std::string& name) const {
  TViewManager* manager = Manager();
  if (!manager || name.empty()) return nullptr;
  for (TView* view : manager->Views().ToVector())
    if (view->GetName() == name) return view;
  return nullptr;
}

// Unlike DockView, this neither shows the view nor inserts a zone for it.
void TDockTreeHost::AdoptClient(TDockTreeClient* client) {
  TView* view = AsView(client);
  // A view cannot hold the site it is docked in: that would make the widget
  // tree a cycle.
  if (!view || view == FHostWidget || view->isAncestorOf(FHostWidget)) return;
  TViewMoveGuard moving(view);
  if (view->parentWidget() != FHostWidget) {
    // The old site lets go before the reparenting. A page control, for example, empties the sheet
    // and removes its tab here, so the sheet no longer takes the later child removal for a lost
    // view.
    if (TViewDockSite* old = view->HostDockSite()) old->RemoveDockClient(view);
    ReparentView(view, FHostWidget);
  }
  if (!HasClient(view)) FClients.push_back(view);
}

// True keeps the event from the host widget; Resize and Leave are passed on after their work is
// done.
bool TDockTreeHost::eventFilter(QObject* watched, QEvent* event) {
  if (watched != FHostWidget) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      return MousePress(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
      return MouseMove(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
      return MouseRelease(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
      return MouseDoubleClick(static_cast<QMouseEvent*>(event));
    case QEvent::ToolTip:
      return ToolTip(static_cast<QHelpEvent*>(event));
    case QEvent::Resize:
      FTree->ResetBounds(false);
      return false;
    case QEvent::Leave:
      // During a splitter drag the mouse may leave the host, and the resize cursor stays.
      if (!FSplitterDrag) FHostWidget->unsetCursor();
      return false;
    default:
      return false;
  }
}

bool TDockTreeHost::MousePress(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const TDockHit hit = FTree->HitTest(ToTPoint(pos));
  TView* view = AsView(hit.Control);
  // The caption strip is the view's: a press there gives it the keys.
  if (hit.Kind == TDockHitKind::Caption && view) view->TakeKeys();
  if (event->button() == Qt::RightButton) {
    if (hit.Kind == TDockHitKind::Caption && view) {
      view->ShowPopupMenu(event->globalPosition().toPoint());
      return true;
    }
    return false;
  }
  if (event->button() != Qt::LeftButton) return false;
  switch (hit.Kind) {
    case TDockHitKind::Splitter:
      if (!FTree->BeginSplitterDrag(ToTPoint(pos))) return false;
      FSplitterDrag = true;
      ShowSplitterLine();
      return true;
    case TDockHitKind::CloseButton:
      FClosingView = view;
      return true;
    case TDockHitKind::Caption:
      FPressedView = view;
      FPressPos = event->globalPosition().toPoint();
      return true;
    default:
      return false;
  }
}

bool TDockTreeHost::MouseMove(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (FSplitterDrag) {
    FTree->MoveSplitter(ToTPoint(pos));
    ShowSplitterLine();
    return true;
  }
  if (FPressedView && (event->buttons() & Qt::LeftButton)) {
    const QPoint global = event->globalPosition().toPoint();
    if (ViewDragThresholdPassed(FPressPos, global)) {
      TView* view = FPressedView;
      // Cleared before the drag starts, so one press makes at most one attempt, even when docking
      // is not allowed or Begin refuses.
      FPressedView = nullptr;
      if (view->GetAllowDocking()) {
        TViewDragController& drag = TViewDragController::Instance();
        // The drag begins where the button went down and then catches up with the mouse, so the
        // distance travelled up to the threshold is not lost.
        if (drag.Begin(view, FPressPos)) drag.Move(global);
      }
    }
    return true;
  }
  UpdateCursor(pos);
  return false;
}

bool TDockTreeHost::MouseRelease(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  const QPoint pos = event->position().toPoint();
  if (FSplitterDrag) {
    FSplitterDrag = false;
    FTree->EndSplitterDrag();
    if (FSplitterLine) FSplitterLine->hide();
    FHostWidget->update();
    return true;
  }
  if (FClosingView) {
    QPointer<TView> view = FClosingView;
    FClosingView = nullptr;
    // Releasing elsewhere or over another view's button closes nothing, yet the release is
    // consumed. The separate test of view matters when both sides are null, which would compare as
    // equal.
    const TDockHit hit = FTree->HitTest(ToTPoint(pos));
    // Closed only when released over the same button: its own visibility
    // goes off and the manager frees it.
    if (hit.Kind == TDockHitKind::CloseButton && AsView(hit.Control) == view && view && FTree->GetAllowDocking())
      view->hide();
    return true;
  }
  // A caption released before the threshold was passed is a plain click.
  if (FPressedView) {
    FPressedView = nullptr;
    return true;
  }
  return false;
}

bool TDockTreeHost::MouseDoubleClick(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return false;
  const TDockHit hit = FTree->HitTest(ToTPoint(event->position().toPoint()));
  TView* view = AsView(hit.Control);
  if (hit.Kind != TDockHitKind::Caption || !view) return false;
  // With no pressed view, moves after the double-click cannot start a drag as well.
  FPressedView = nullptr;
  if (!view->GetAllowDocking()) return true;
  // Floats where it is on the screen.
  const QPoint origin = view->mapToGlobal(QPoint(0, 0));
  // Rect takes edges, not a size: a view of 300 by 200 at screen position (100, 50) floats at
  // Rect(100, 50, 400, 250).
  view->ManualFloat(Rect(origin.x(), origin.y(), origin.x() + view->width(), origin.y() + view->height()));
  return true;
}

bool TDockTreeHost::ToolTip(QHelpEvent* event) {
  const TDockHit hit = FTree->HitTest(ToTPoint(event->pos()));
  if ((hit.Kind == TDockHitKind::Caption || hit.Kind == TDockHitKind::CloseButton) && hit.Control) {
    const std::string text = hit.Control->GetWindowText();
    if (!text.empty()) {
      QToolTip::showText(event->globalPos(), QString::fromStdString(text), FHostWidget);
      return true;
    }
  }
  // Nothing with a text lies under the mouse, so a tip still showing is taken down. Ignoring the
  // event lets Qt offer it to the parent widget.
  QToolTip::hideText();
  event->ignore();
  return true;
}

void TDockTreeHost::UpdateCursor(const QPoint& pos) {
  const TDockHit hit = FTree->HitTest(ToTPoint(pos));
  // The direction comes from the parent zone, which arranges this zone among its siblings; a zone
  // without a parent gets the normal cursor.
  if (hit.Kind == TDockHitKind::Splitter && hit.Zone && hit.Zone->ParentZone) {
    // Zones stacked top to bottom are parted by a horizontal line.
    FHostWidget->setCursor(hit.Zone->ParentZone->Orientation == doHorizontal ? Qt::SizeVerCursor
                                                                               : Qt::SizeHorCursor);
  } else {
    FHostWidget->unsetCursor();
  }
}

void TDockTreeHost::ShowSplitterLine() {
  // Made on the first drag and reused: a release only hides it, and the host widget owns it as its
  // parent.
  if (!FSplitterLine) FSplitterLine = new QRubberBand(QRubberBand::Line, FHostWidget);
  const TRect r = FTree->SplitterDragRect();
  FSplitterLine->setGeometry(QRect(r.Left, r.Top, r.Width(), r.Height()));
  FSplitterLine->show();
  // Docked views are children of the same widget and would otherwise cover the line.
  FSplitterLine->raise();
}
