#pragma once
// The small window a floating view lives in. Its caption names the views in
// it; a strip along its top drags the view back into the manager or onto
// other views; closing it frees its views.
//
// Main thread only.

#include "views/docking/ViewDockSite.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <string>
#include <vector>

class TView;
class TViewManager;

// Where a new floating view of the manager goes: wanted (its views' top-left
// on the screen), moved a cascade step down and right past every floating
// view of the manager that sits there already.
QPoint CascadedFloatPosition(const TViewManager* manager, QPoint wanted);

// The size a view opens at when it floats: its own, grown to the room its
// content asks (its size hint) and to its caption in the drag strip, no
// larger than fits into room (a screen's area) with the strip above.
QSize FloatingViewSize(const TView* view, const QSize& room);

// Where a view opened floating over owner's window at rect (its views' area
// on the screen) goes: its window, drag strip and the frame round it, fitted
// into the available area of the screen it meets, as every stored window is.
QRect FittedFloatingViewRect(const QRect& rect, const QWidget* owner);

class TFloatingViewForm : public QWidget, public TViewDockSite {
public:
  // Height of the drag strip above the views.
  static constexpr int StripHeight = 14;
  // How far down and right a new floating view goes from one already there.
  static constexpr int CascadeStep = 24;
  // Room left and right of the caption in the strip.
  static constexpr int CaptionMargin = 4;

  // owner: the window the form belongs to (it is freed with it); nullptr
  // for none.
  explicit TFloatingViewForm(QWidget* owner);
  ~TFloatingViewForm() override;

  // The docked views' GetCaption, joined by ", ".
  std::string FormCaption() const;
  void UpdateCaption();
  // Places the form so that its views cover rect (screen coordinates).
  void SetViewScreenRect(const QRect& rect);
  // The first docked view; nullptr when there is none.
  TView* FirstView() const;

  // TViewDockSite: a floating view takes drops on its centre.
  QWidget* DockSiteWidget() override { return this; }
  bool IsDockSite() const override;
  void DockOver(TViewDragDock& drag) override;
  void DockDrop(TViewDragDock& drag) override;
  void DockClient(TView* view, TView* dropOn, TAlign side) override;
  void RemoveDockClient(TView* view) override;
  bool CanUndock(TView* view, TViewDockSite* newTarget) override;
  std::vector<TView*> DockClientViews() const override;

  // Shown as a window that belongs to its owner's window (transient for it),
  // which the window manager keeps it above.
  void setVisible(bool visible) override;

protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
  void LayoutViews();
  void Prune();
  void DisposeIfEmpty();

  std::vector<QPointer<TView>> FViews;
  QPointer<TView> FPressedView;
  QPoint FPressPos;
  bool FDisposing = false;
};
