/*
 * Lays views out side by side inside one view by leaving the client list, layout and painting to a
 * TDockTreeHost. During a drag, DockOver picks a target and writes it into the drag object, and
 * DockDrop later acts on the same object. The drop reaches DockClient through ManualDock, directly
 * or by way of DropOntoView. GetView, ViewCount and DockClientViews all read the host's list, so
 * the host must outlive the held views.
 */
#include "views/docking/JoinViewUnit.h"

#include "framework/vcl/ClassRegistry.h"
#include "views/docking/DockTreeHost.h"
#include "views/docking/DropZone.h"
#include "views/docking/ViewDrop.h"

#include <QPainter>

TJoinView::TJoinView(QWidget* parent) : TSubView(parent) {
  // The host gets a function instead of a pointer, so each call asks for the manager afresh.
  FHost = std::make_unique<TDockTreeHost>(this, [this] { return GetManager(); });
}

TJoinView::~TJoinView() {
  // Must run before the reset: FreeViews finds the views through FHost->Clients().
  FreeViews();
  FHost.reset();
}

TView* TJoinView::GetView(int index) const {
  const std::vector<TView*>& clients = FHost->Clients();
  if (index < 0 || index >= static_cast<int>(clients.size())) return nullptr;
  return clients[static_cast<std::size_t>(index)];
}

int TJoinView::ViewCount() const { return static_cast<int>(FHost->Clients().size()); }

TViewManagerDockTree* TJoinView::GetDockManager() const { return FHost->Tree(); }

TViewDockSite* TJoinView::GetDockSite() const { return const_cast<TJoinView*>(this); }

void TJoinView::DockOver(TViewDragDock& drag) {
  TView* dragged = drag.Control;
  TViewManager* manager = GetManager();
  drag.Accept = false;
  drag.DropOnControl = nullptr;
  // With no manager, only this view's own docking flag counts.
  if (!dragged || !GetAllowDocking() || (manager && !manager->GetAllowDocking()) || dragged == this ||
      dragged->isAncestorOf(this)) {
    drag.DockRect = QRect();
    return;
  }
  const QPoint local = mapFromGlobal(drag.DragPos);
  // Over one of its views: beside that view, on the side of the view's drop
  // zone (its centre counts as its right).
  TView* under = nullptr;
  // No early exit, so if two rectangles contain the point, the later client wins.
  for (TView* view : FHost->Clients())
    if (!view->isHidden() && view->geometry().contains(local)) under = view;
  if (under && under != dragged) {
    const QPoint p = under->mapFrom(this, local);
    const TDropZoneResult zone = DropZone(under->width(), under->height(), TPoint{p.x(), p.y()});
    if (!zone.Found) {
      drag.DockRect = QRect();
      return;
    }
    drag.Accept = true;
    drag.DropOnControl = under;
    drag.DropAlign = zone.Side == alClient ? alRight : zone.Side;
    const TRect r = FHost->Tree()->PositionDockRect(dragged, under, drag.DropAlign);
    drag.DockRect = QRect(mapToGlobal(QPoint(r.Left, r.Top)), QSize(r.Width(), r.Height()));
    return;
  }
  if (under == dragged) {
    drag.DockRect = QRect();
    return;
  }
  // Elsewhere (no view there yet): the join view's own area.
  drag.Accept = true;
  drag.DropAlign = alClient;
  // DropOnControl stays null here, so DockDrop docks at alRight whatever DropAlign says; the
  // preview asks for the same side.
  const TRect r = FHost->Tree()->PositionDockRect(dragged, nullptr, alRight);
  drag.DockRect = QRect(mapToGlobal(QPoint(r.Left, r.Top)), QSize(r.Width(), r.Height()));
}

void TJoinView::DockDrop(TViewDragDock& drag) {
  TView* dragged = drag.Control;
  if (!dragged) return;
  if (drag.DropOnControl) {
    // This view is itself a dock site, so DropOntoView docks into it, beside the named view.
    DropOntoView(this, drag);
  } else if (dragged != this && !dragged->isAncestorOf(this)) {
    dragged->ManualDock(this, nullptr, alRight);
  }
  if (TViewManager* manager = GetManager()) manager->PostViewMessage(WM_VIEW_RELAYOUT, nullptr);
}

void TJoinView::DockClient(TView* view, TView* dropOn, TAlign side) {
  // A view never goes into a site inside itself.
  if (!view || view == this || view->isAncestorOf(this)) return;
  FHost->DockView(view, dropOn, side);
}

void TJoinView::RemoveDockClient(TView* view) {
  // A view that is not a client is ignored, as is a call after the host is gone.
  if (FHost && FHost->HasClient(view)) FHost->UndockView(view);
}

bool TJoinView::CanUndock(TView* view, TViewDockSite* newTarget) {
  (void)view;
  (void)newTarget;
  return GetAllowDocking();
}

std::vector<TView*> TJoinView::DockClientViews() const { return FHost->Clients(); }

void TJoinView::paintEvent(QPaintEvent* event) {
  // The base paints first, so the host's drawing lies on top.
  TSubView::paintEvent(event);
  QPainter painter(this);
  FHost->Paint(painter);
}

void InitializeJoinViewUnit() { RegisterClass(ClassOf<TJoinView>()); }

void FinalizeJoinViewUnit() { UnRegisterClass(ClassOf<TJoinView>()); }
