#pragma once
// A sub-view: a view that holds other views, side by side (TJoinView) or as
// tabs (TPageControlJoinView). Its caption is the captions of the views it
// holds; freeing it frees them.

#include "views/docking/ViewManager.h"

#include <string>

class TViewManagerDockTree;

class TSubView : public TView {
  BV_CLASS(TSubView, TView)
public:
  explicit TSubView(QWidget* parent);
  ~TSubView() override;

  // True while FloatViews runs.
  virtual bool GetFloatingFlag() const { return FFloatingFlag; }
  virtual void SetFloatingFlag(bool value) { FFloatingFlag = value; }
  // The held view at index; nullptr when index is not below ViewCount.
  virtual TView* GetView(int index) const = 0;
  virtual int ViewCount() const = 0;
  // The dock tree that lays out the held views; nullptr for tabs.
  virtual TViewManagerDockTree* GetDockManager() const = 0;
  // The site that holds the views.
  virtual TViewDockSite* GetDockSite() const = 0;
  // Floats every held view, last to first, at its current place on the screen.
  virtual void FloatViews();

  // The held views' captions, in order, joined by ", ".
  std::string GetCaption() const override;

  bool IsSubView() const override { return true; }
  TViewDockSite* SubViewDockSite() override { return GetDockSite(); }

protected:
  // Frees every held view, last to first. A derived class calls it first in
  // its destructor, while GetView still answers.
  void FreeViews();

private:
  bool FFloatingFlag = false;
};
