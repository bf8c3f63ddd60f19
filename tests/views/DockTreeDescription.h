#pragma once
// The view manager's zone tree as text, for comparing arrangements: an inner
// zone as its orientation ("H" stacks its children, "V" sets them side by
// side) with its children in brackets, a view as its name and the place the
// tree gives it, a tab set (or any view holding views) with its views.

#include "views/docking/ViewManager.h"

#include <string>

namespace viewstest {

inline std::string DescribeDockZone(const TViewManagerDockTree* tree, const TDockZone* zone) {
  if (zone->ChildControl) {
    auto* view = dynamic_cast<TView*>(zone->ChildControl);
    std::string text = view ? view->GetName() : "?";
    if (view && view->IsSubView() && view->SubViewDockSite()) {
      text += "{";
      for (TView* held : view->SubViewDockSite()->DockClientViews()) text += held->GetName() + ";";
      text += "}";
    }
    const TRect r = tree->ControlBoundsOf(zone);
    return text + "@" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Width()) + "x" +
           std::to_string(r.Height());
  }
  std::string text = zone->Orientation == doHorizontal ? "H(" : zone->Orientation == doVertical ? "V(" : "(";
  for (const TDockZone* child = zone->ChildZones; child; child = child->NextSibling)
    text += DescribeDockZone(tree, child) + (child->NextSibling ? " " : "");
  return text + ")";
}

inline std::string DescribeDockTree(const TViewManager* manager) {
  const TViewManagerDockTree* tree = manager->DockTree();
  return tree && tree->TopZone() ? DescribeDockZone(tree, tree->TopZone()) : std::string();
}

}  // namespace viewstest
