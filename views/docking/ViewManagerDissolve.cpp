// The view manager's dissolving of a sub-view left with one view.

#include "views/docking/DockPageControl.h"
#include "views/docking/SubViewUnit.h"
#include "views/docking/ViewManager.h"

#include <QPointer>

namespace {

// The dock tree that lays out the views of host, nullptr for other sites.
TViewManagerDockTree* TreeOfSite(TViewManager* manager, TViewDockSite* host) {
  if (host == manager) return manager->DockTree();
  for (QWidget* w = host ? host->DockSiteWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* view = dynamic_cast<TView*>(w)) {
      auto* sub = dynamic_cast<TSubView*>(view);
      return sub && sub->GetDockSite() == host ? sub->GetDockManager() : nullptr;
    }
  }
  return nullptr;
}

}  // namespace

void TViewManager::DissolveSubView(TView* subView) {
  if (!subView || !Views().Contains(subView) || !subView->IsSubView()) return;
  auto* sub = dynamic_cast<TSubView*>(subView);
  if (!sub || sub->ViewCount() != 1) return;
  TView* view = sub->GetView(0);
  if (!view) return;

  // The last view leaves even when docking is switched off: otherwise it
  // would go with the sub-view.
  auto* pages = dynamic_cast<TDockPageControl*>(sub->GetDockSite());
  if (pages) pages->ReleasingViews = true;

  QPointer<TSubView> guard(sub);
  bool moved;
  if (sub->IsFloating()) {
    const QPoint origin = sub->mapToGlobal(QPoint(0, 0));
    moved = view->ManualFloat(Rect(origin.x(), origin.y(), origin.x() + sub->width(), origin.y() + sub->height()));
  } else {
    // The view takes the sub-view's zone; the sub-view is left without one,
    // so freeing it changes no other zone.
    TViewDockSite* host = sub->HostDockSite();
    TViewManagerDockTree* tree = TreeOfSite(this, host);
    if (tree) tree->SetReplacementZone(sub);
    moved = host ? view->ManualDock(host, tree ? nullptr : sub, alClient) : view->ManualDock(this, nullptr, alRight);
    if (tree) tree->SetReplacementZone(nullptr);
  }
  if (!guard) return;
  if (pages) pages->ReleasingViews = false;
  // A view that could not leave stays in its sub-view rather than be freed.
  if (!moved || sub->ViewCount() != 0) return;
  // Out of the list while it is whole, so the delete events see the real
  // sub-view.
  Views().Remove(sub);
  delete guard.data();
}
