#pragma once
// The join view: a sub-view that holds its views side by side, laid out by a
// dock tree of its own with the same caption strips, splitters and close
// buttons as the view manager. Made only when a layout names one.

#include "views/docking/SubViewUnit.h"

#include <memory>

class TDockTreeHost;

class TJoinView : public TSubView, public TViewDockSite {
  BV_CLASS(TJoinView, TSubView)
public:
  explicit TJoinView(QWidget* parent);
  ~TJoinView() override;

  TView* GetView(int index) const override;
  int ViewCount() const override;
  TViewManagerDockTree* GetDockManager() const override;
  TViewDockSite* GetDockSite() const override;

  // TViewDockSite
  QWidget* DockSiteWidget() override { return this; }
  bool IsDockSite() const override { return true; }
  void DockOver(TViewDragDock& drag) override;
  void DockDrop(TViewDragDock& drag) override;
  void DockClient(TView* view, TView* dropOn, TAlign side) override;
  void RemoveDockClient(TView* view) override;
  bool CanUndock(TView* view, TViewDockSite* newTarget) override;
  std::vector<TView*> DockClientViews() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::unique_ptr<TDockTreeHost> FHost;
};

void InitializeJoinViewUnit();
void FinalizeJoinViewUnit();
