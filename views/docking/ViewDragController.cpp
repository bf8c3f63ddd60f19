/*
 * Runs one view drag from the mouse press to a drop, a float or a cancel. Begin records the view
 * and installs an application-wide event filter, which turns mouse events into Move and Drop
 * calls. Each Move finds the site under the mouse and lets it fill FDrag, from which the preview
 * is shown. Drop copies that state, ends the drag, and only then docks or floats the view. FView
 * doubles as the running flag: once it is null, whether by Finish or because the view was
 * destroyed, IsDragging is false.
 */
#include "views/docking/ViewDragController.h"

#include "views/docking/FloatingViewForm.h"
#include "views/docking/ViewManager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWidget>

#include <algorithm>

TViewDragController& TViewDragController::Instance() {
  // Lives as long as the program; its preview window goes with the
  // application's windows.
  static auto* instance = new TViewDragController;
  return *instance;
}

TViewDragController::~TViewDragController() = default;

TViewDockSite* TViewDragController::CurrentSite() const {
  // A site is not a QObject, so its widget is tracked instead and cast back; a destroyed site
  // gives nullptr.
  return FSiteWidget ? dynamic_cast<TViewDockSite*>(FSiteWidget.data()) : nullptr;
}

bool TViewDragController::Begin(TView* view, const QPoint& globalPos) {
  if (IsDragging() || !view || !view->GetAllowDocking()) return false;
  FView = view;
  FDrag = TViewDragDock{};
  FDrag.Control = view;
  FDrag.DragPos = globalPos;
  const QPoint origin = view->mapToGlobal(QPoint(0, 0));
  // Keeps the grab point inside the view. For a view at (100, 100) sized 200 x 150, a press at
  // (350, 90) gives (199, 0). The inner max keeps the clamp range valid for a view of zero size.
  FGrabOffset = QPoint(std::clamp(globalPos.x() - origin.x(), 0, std::max(0, view->width() - 1)),
                       std::clamp(globalPos.y() - origin.y(), 0, std::max(0, view->height() - 1)));
  FSiteWidget = nullptr;
  qApp->installEventFilter(this);
  return true;
}

QWidget* TViewDragController::WidgetAt(const QPoint& globalPos) const {
  const QWidget* excluded = FView ? FView->FloatingForm() : nullptr;
  const auto usable = [&](const QWidget* window) {
    return window && window != FPreview && window != excluded && window->isVisible() &&
           !(window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip);
  };
  QWidget* widget = QApplication::widgetAt(globalPos);
  // The usual case: the topmost widget belongs to a window that may take the drop.
  if (widget && usable(widget->window())) return widget;
  // The preview or the dragged view's own window lies on top: look at the
  // other windows there, the active one first.
  std::vector<QWidget*> windows;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (usable(window) && window->frameGeometry().contains(globalPos)) windows.push_back(window);
  // topLevelWidgets is not sorted by stacking, so the active window is the best guess at the one
  // on top.
  std::stable_partition(windows.begin(), windows.end(),
                        [](const QWidget* window) { return window == QApplication::activeWindow(); });
  if (windows.empty()) return nullptr;
  QWidget* window = windows.front();
  QWidget* child = window->childAt(window->mapFromGlobal(globalPos));
  // childAt gives null over bare window area; the window itself then counts.
  return child ? child : window;
}

TViewDockSite* TViewDragController::FindDockSiteAt(const QPoint& globalPos) const {
  for (QWidget* widget = WidgetAt(globalPos); widget; widget = widget->parentWidget()) {
    // Nothing drops into itself.
    if (FView && (widget == FView || FView->isAncestorOf(widget))) continue;
    // A site that takes no drops now is passed over, and the walk goes on to its parents.
    if (auto* site = dynamic_cast<TViewDockSite*>(widget); site && site->IsDockSite()) return site;
  }
  return nullptr;
}

void TViewDragController::Move(const QPoint& globalPos) {
  if (!IsDragging()) return;
  FDrag.DragPos = globalPos;
  // Clears the last proposal, so a site that sets only some fields cannot leave stale ones from
  // another site.
  FDrag.Accept = false;
  FDrag.DockRect = QRect();
  FDrag.DropAlign = alNone;
  FDrag.DropOnControl = nullptr;
  TViewDockSite* site = FindDockSiteAt(globalPos);
  FSiteWidget = site ? site->DockSiteWidget() : nullptr;
  if (site) site->DockOver(FDrag);
  // Finish has already hidden the preview then; going on could show it again.
  if (!IsDragging()) return;  // the site ended the drag
  if (site && FDrag.Accept && !FDrag.DockRect.isEmpty()) {
    if (!FPreview) {
      FPreview = new QRubberBand(QRubberBand::Rectangle);
      // Lets mouse events pass through the preview, which lies right under the mouse.
      FPreview->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    FPreview->setGeometry(FDrag.DockRect);
    FPreview->show();
  } else if (FPreview) {
    FPreview->hide();
  }
}

void TViewDragController::Drop(const QPoint& globalPos) {
  if (!IsDragging()) return;
  // The release may come at a point no Move has seen, so site and proposal are worked out once
  // more.
  Move(globalPos);
  if (!IsDragging()) return;
  // The drag ends before the drop, which may start nested work.
  TViewDragDock drag = FDrag;
  QPointer<TView> view = FView;
  QPointer<QWidget> siteWidget = FSiteWidget;
  const QPoint grab = FGrabOffset;
  Finish();
  if (!view) return;
  QPointer<TViewManager> manager = view->GetManager();
  if (siteWidget) {
    // A site that refuses gets no drop, and the view does not float either; floating is only for
    // no site at all.
    if (drag.Accept)
      if (auto* site = dynamic_cast<TViewDockSite*>(siteWidget.data())) site->DockDrop(drag);
  } else {
    const int width = view->UndockWidth > 0 ? view->UndockWidth : view->width();
    const int height = view->UndockHeight > 0 ? view->UndockHeight : view->height();
    // Keeps the grabbed point under the mouse: a drop at (500, 400) with grab (40, 10) puts the
    // corner at (460, 390). The size is the remembered undock size, or the current one where that
    // is not above zero.
    const QPoint topLeft = globalPos - grab;
    view->ManualFloat(Rect(topLeft.x(), topLeft.y(), topLeft.x() + width, topLeft.y() + height));
  }
  // Posted even after a refused drop; the QPointer covers a manager destroyed during the drop.
  if (manager) manager->PostViewMessage(WM_VIEW_RELAYOUT, nullptr);
}

void TViewDragController::Cancel() {
  if (IsDragging()) Finish();
}

void TViewDragController::Finish() {
  qApp->removeEventFilter(this);
  // Hidden but kept, so the next drag reuses it.
  if (FPreview) FPreview->hide();
  FView = nullptr;
  FSiteWidget = nullptr;
  FDrag = TViewDragDock{};
}

bool TViewDragController::eventFilter(QObject*, QEvent* event) {
  // Returning false lets the event reach its widget; true swallows it, so widgets under the mouse
  // do not react during a drag.
  if (!IsDragging()) return false;
  switch (event->type()) {
    case QEvent::MouseMove:
      Move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      return true;
    case QEvent::MouseButtonRelease:
      // Releasing another button is swallowed but does not end the drag.
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return true;
      Drop(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      return true;
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Cancel();
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool ViewDragThresholdPassed(const QPoint& pressPos, const QPoint& pos) {
  const int threshold = std::max(TViewManager::DragThreshold, QApplication::startDragDistance());
  // Adds the horizontal and vertical distance: with a threshold of 10, a move by (6, 4) passes and
  // one by (5, 4) does not.
  return (pos - pressPos).manhattanLength() >= threshold;
}
