#include "views/docking/ViewDrop.h"

#include "views/docking/DockPageControl.h"
#include "views/docking/DropZone.h"
#include "views/docking/PageControlJoinViewUnit.h"
#include "views/docking/SubViewUnit.h"
#include "views/docking/ViewManager.h"

namespace {

// The sub-view whose site host is, nullptr when host belongs to none.
TSubView* SubViewOfSite(TViewDockSite* host) {
  if (!host) return nullptr;
  for (QWidget* w = host->DockSiteWidget(); w; w = w->parentWidget()) {
    if (auto* view = dynamic_cast<TView*>(w)) {
      auto* sub = dynamic_cast<TSubView*>(view);
      return sub && sub->GetDockSite() == host ? sub : nullptr;
    }
  }
  return nullptr;
}

TRect ScreenRectOf(const QWidget* widget) {
  const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
  return Rect(origin.x(), origin.y(), origin.x() + widget->width(), origin.y() + widget->height());
}

}  // namespace

bool DropOntoView(TView* target, TViewDragDock& drag) {
  TView* dragged = drag.Control;
  if (!target || !dragged) return false;
  TViewManager* manager = target->GetManager();

  if (drag.DropOnControl) {
    // Beside a control the site named: the plain docking into the target's
    // site.
    TViewDockSite* site = dynamic_cast<TViewDockSite*>(target);
    if (!site) site = target->HostDockSite();
    auto* dropOn = dynamic_cast<TView*>(drag.DropOnControl.data());
    if (!site || dropOn == dragged || dragged->isAncestorOf(site->DockSiteWidget())) return false;
    return dragged->ManualDock(site, dropOn, drag.DropAlign);
  }
  // A view never goes onto itself or into a view inside itself.
  if (dragged == target || dragged->isAncestorOf(target)) return false;
  if (manager) manager->PostViewMessage(WM_VIEW_RELAYOUT, nullptr);

  TAlign side = alNone;
  if (drag.DropAlign == alClient) {
    side = alClient;
  } else {
    const QPoint pos = target->mapFromGlobal(drag.DragPos);
    const TDropZoneResult zone = DropZone(target->width(), target->height(), TPoint{pos.x(), pos.y()});
    if (zone.Found) side = zone.Side;
  }
  if (side == alNone) return false;

  // Inside a sub-view: the dragged view joins that sub-view beside target.
  TViewDockSite* host = target->HostDockSite();
  if (SubViewOfSite(host)) return dragged->ManualDock(host, target, side);

  if (side != alClient) return false;

  // The centre of a sub-view that already holds the dragged view: nothing.
  if (target->IsSubView() && target->SubViewDockSite() && target->SubViewDockSite() == dragged->HostDockSite())
    return false;
  // The centre of a tabbed join view: one more tab, no join view around it.
  if (auto* tabbed = dynamic_cast<TPageControlJoinView*>(target)) {
    TViewDragDock onto = drag;
    onto.DropAlign = alClient;
    onto.DropOnControl = nullptr;
    tabbed->PageControl->DockDrop(onto);
    return true;
  }
  if (!manager) return false;

  // Both views become the tabs of a new join view in target's place.
  auto* join = NewObject<TPageControlJoinView>(manager);
  join->setObjectName(QString::fromStdString(NextInternalViewName()));
  manager->Views().Add(join);
  join->show();
  if (target->IsFloating()) {
    join->ManualFloat(ScreenRectOf(target));
  } else {
    const bool inManager = target->HostDockSite() == manager;
    if (inManager) manager->DockTree()->SetReplacementZone(target);
    join->ManualDock(manager, inManager ? nullptr : target, inManager ? alClient : alRight);
    if (inManager) manager->DockTree()->SetReplacementZone(nullptr);
  }
  target->ManualDock(join->PageControl, nullptr, alClient);
  dragged->ManualDock(join->PageControl, nullptr, alClient);
  return true;
}
