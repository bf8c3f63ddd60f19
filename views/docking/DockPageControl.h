#pragma once
// The tabbed dock site of a tabbed join view: every docked view lies on a tab
// sheet of its own (so a view's own visibility is independent of which tab
// is active). When it is left with one view, it asks the view manager to
// dissolve its join view.
//
// Main thread only.

#include "views/docking/ViewDockSite.h"
#include "views/widgets/VantoPageControlUnit.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class TPageControlJoinView;
class TView;
class TViewManager;

class TDockPageControl : public TVantoPageControl, public TViewDockSite {
public:
  explicit TDockPageControl(QWidget* parent);
  ~TDockPageControl() override;

  // Set once a dissolve request is posted, and while the join view floats
  // its views out: no further request is posted.
  bool DissolvePending = false;
  // Set while the manager takes the last view out to dissolve the join view:
  // the docking switches do not hold the view back.
  bool ReleasingViews = false;
  // The sheet of the view being undocked, nullptr otherwise.
  QPointer<QWidget> UndockingSheet;

  // Replaces the page control's own dock-over rule when assigned (the join
  // view's PageControlDockOver).
  std::function<void(TDockPageControl* sender, TViewDragDock& drag)> OnDockOver;
  // The active tab changed (the join view's PageControlChange).
  std::function<void(TDockPageControl* sender)> OnChange;

  // Its parent, the tabbed join view; nullptr for another parent.
  virtual TPageControlJoinView* OwnerView() const;
  // The owner view's manager.
  virtual TViewManager* Manager() const;

  bool GetAllowDocking() const { return FAllowDocking; }
  // Tabs can be dragged out only while docking is allowed.
  void SetAllowDocking(bool value);

  // The sheet of tab index, the view it holds (nullptr for none), the tab of
  // a view (-1 for none).
  QWidget* Sheet(int index) const;
  TView* SheetView(int index) const;
  int IndexOfView(const TView* view) const;
  int ActiveIndex() const;
  void SetActiveIndex(int index);
  QWidget* ActiveSheet() const;
  // The background gradient of a tab's sheet.
  void SetSheetColors(int index, const QColor& from, const QColor& to);
  std::string TabCaption(int index) const;
  void SetTabCaption(int index, const std::string& caption);

  // Backgrounds of the tabs (fuchsia shows the parent); the tabs are the
  // inactive image's height minus 4.
  void SetTabImages(const QImage& inactive, const QImage& active);
  int TabHeight() const { return FTabHeight; }
  const QPixmap& InactiveTabPixmap() const { return FInactivePixmap; }
  const QPixmap& ActiveTabPixmap() const { return FActivePixmap; }

  // Whether the tab at index may be dragged out now; starts the drag of its
  // view pressed at pressPos with the mouse now at mousePos (screen).
  bool TabDragAllowed(int index) const;
  bool BeginTabDrag(int index, QPoint pressPos, QPoint mousePos);

  // The page control's own dock-over rule.
  void DefaultDockOver(TViewDragDock& drag);

  // TViewDockSite
  QWidget* DockSiteWidget() override { return this; }
  bool IsDockSite() const override { return true; }
  void DockOver(TViewDragDock& drag) override;
  void DockDrop(TViewDragDock& drag) override;
  void DockClient(TView* view, TView* dropOn, TAlign side) override;
  void RemoveDockClient(TView* view) override;
  bool CanUndock(TView* view, TViewDockSite* newTarget) override;
  std::vector<TView*> DockClientViews() const override;
  TView* OwnerJoinView() const override;
  bool ShowClientCaption(TView* view, const std::string& caption) override;

  // Where the last drag over the page control was, screen coordinates.
  QPoint LastDragPos;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  friend class TDockTabSheet;
  void FitSheets();
  void ActiveTabChanged(int index);
  void SheetLostView(QWidget* sheet);
  void RemoveSheet(int index);
  void LeftWithOneView();
  void PostDissolve();
  void ApplyDocking();
  void OwnerCaptionChanged();
  void HandOverSideDrop(TViewDragDock& drag, TAlign side);

  bool FAllowDocking = true;
  QPixmap FInactivePixmap, FActivePixmap;
  int FTabHeight = 16;
  // Above 0 while a view is added: the new first tab is no dissolving.
  int FAdding = 0;
  QMetaObject::Connection FChangeConnection;
};
