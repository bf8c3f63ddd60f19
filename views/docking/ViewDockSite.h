#pragma once
// Docking of views: the sites a view can be docked into and the drag object
// that travels from the drag controller to them.
//
// A dock site is any widget that holds views and takes drops: the view
// manager, a join view, the tabbed page control of a join view and a
// floating view's form. The drag controller finds the site under the mouse by
// walking from the widget there up its parents to the first one that is a
// TViewDockSite answering IsDockSite().
//
// Main thread only.

#include "views/docking/ViewManagerDockTree.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <string>
#include <vector>

class TView;
class TViewManager;

// One drag of a view. Copied by value wherever it must outlive the drop.
struct TViewDragDock {
  QPointer<TView> Control;          // the dragged view
  QPoint DragPos;                   // mouse position, screen coordinates
  TAlign DropAlign = alNone;        // the side the site proposes / the drop's side
  QPointer<QWidget> DropOnControl;  // the control the drop names; nullptr for none
  QRect DockRect;                   // preview, screen coordinates; empty = no preview
  bool Accept = false;
};

class TViewDockSite {
public:
  virtual ~TViewDockSite() = default;

  virtual QWidget* DockSiteWidget() = 0;
  // Whether it takes drops now (a view's form only while it floats, ...).
  virtual bool IsDockSite() const = 0;
  // Decides whether the drag may drop here: sets Accept and DockRect (and
  // DropAlign / DropOnControl where the site proposes them).
  virtual void DockOver(TViewDragDock& drag) = 0;
  // The drop of an accepted drag.
  virtual void DockDrop(TViewDragDock& drag) = 0;
  // The plain docking: view becomes a docked client of this site, beside
  // dropOn on side (dropOn nullptr: the site's own default place). The view
  // has already left its old host.
  virtual void DockClient(TView* view, TView* dropOn, TAlign side) = 0;
  // view leaves this site (before it is reparented elsewhere or destroyed).
  virtual void RemoveDockClient(TView* view) = 0;
  // Whether view may leave this site for newTarget (nullptr: floating). A
  // site may act on the question (a page control schedules its dissolving).
  virtual bool CanUndock(TView* view, TViewDockSite* newTarget) = 0;
  // The views docked here, in docking order.
  virtual std::vector<TView*> DockClientViews() const = 0;

  // The join view whose flags count for views docked here (a tabbed page
  // control answers its join view); nullptr for other sites.
  virtual TView* OwnerJoinView() const { return nullptr; }
  // A docked view was shown or hidden by its own switch (not by a move
  // between sites).
  virtual void ClientVisibilityChanged(TView* view) { (void)view; }
  // A docked view's caption changed. Answers true when the site showed it
  // itself (a tab caption); false leaves it to the manager's caption strip.
  virtual bool ShowClientCaption(TView* view, const std::string& caption) {
    (void)view;
    (void)caption;
    return false;
  }
};

// The dock site that holds view: the first ancestor widget that is a
// TViewDockSite; nullptr when there is none.
TViewDockSite* FindHostDockSite(const QWidget* view);
