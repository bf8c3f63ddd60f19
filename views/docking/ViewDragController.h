#pragma once
// The drag of a view by its caption strip or tab: one drag at a time. While
// it runs, the mouse goes through an application event filter; the dock site
// under the mouse decides what a drop there would do and the preview shows
// it. Dropped over no site at all, the view floats; Escape cancels.
//
// Main thread only.

#include "views/docking/ViewDockSite.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <QRubberBand>
class TView;

// Whether the mouse, pressed at pressPos and now at pos (both on the screen),
// went far enough for a view drag: the view manager's threshold or the
// desktop's, whichever is larger.
bool ViewDragThresholdPassed(const QPoint& pressPos, const QPoint& pos);

class TViewDragController : public QObject {
public:
  static TViewDragController& Instance();

  bool IsDragging() const { return !FView.isNull(); }
  TView* DraggedView() const { return FView; }
  // The drag as the last Move left it.
  const TViewDragDock& Drag() const { return FDrag; }
  // The site under the mouse at the last Move; nullptr for none.
  TViewDockSite* CurrentSite() const;
  // The preview; visible while a site accepts.
  QRubberBand* Preview() const { return FPreview; }

  // Starts a drag of view pressed at globalPos (after the mouse went past the
  // threshold). False when a drag runs already or the view may not dock.
  bool Begin(TView* view, const QPoint& globalPos);
  void Move(const QPoint& globalPos);
  // Drops at globalPos: onto an accepting site, floats over no site, nothing
  // over a refusing one. Ends the drag.
  void Drop(const QPoint& globalPos);
  // Ends the drag without a drop.
  void Cancel();

  // The dock site under globalPos, leaving out the dragged view (and what it
  // holds) and its own floating window.
  TViewDockSite* FindDockSiteAt(const QPoint& globalPos) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TViewDragController() = default;
  ~TViewDragController() override;
  void Finish();
  QWidget* WidgetAt(const QPoint& globalPos) const;

  QPointer<TView> FView;
  TViewDragDock FDrag;
  QPointer<QWidget> FSiteWidget;
  QPoint FGrabOffset;
  QPointer<QRubberBand> FPreview;
};
