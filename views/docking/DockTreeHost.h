#pragma once
// A widget that lays its docked views out with a TViewManagerDockTree: the
// tree's site, its grabber painting and the mouse handling over grabbers,
// close buttons and splitters.
//
// The host widget calls Paint from its paintEvent (after its background);
// mouse, resize and tool-tip events reach the host through an event filter
// it installs on the widget.
//
// Main thread only.

#include "views/docking/ViewManagerDockTree.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QHelpEvent;
class QMouseEvent;
class QPainter;
class QRubberBand;
class QWidget;
class TView;
class TViewManager;

class TDockTreeHost : public QObject, public TDockTreeSite {
public:
  // manager answers the manager whose views a layout may name (it may change
  // over the host's life, e.g. for a join view).
  TDockTreeHost(QWidget* host, std::function<TViewManager*()> manager);
  ~TDockTreeHost() override;

  QWidget* HostWidget() const { return FHostWidget; }
  TViewManagerDockTree* Tree() const { return FTree.get(); }
  TViewManager* Manager() const { return FManager ? FManager() : nullptr; }

  // The views docked here, in docking order.
  const std::vector<TView*>& Clients() const { return FClients; }
  bool HasClient(const TView* view) const;
  // Reparents view into the host and inserts it into the tree beside dropOn.
  void DockView(TView* view, TView* dropOn, TAlign side);
  // Takes view out of the tree and the client list (no reparenting).
  void UndockView(TView* view);

  // Grabbers, close buttons, and the splitter line while it is dragged.
  void Paint(QPainter& painter);

  // TDockTreeSite
  TRect GetAdjustedClientRect() const override;
  std::vector<TDockTreeClient*> GetDockClients() const override;
  bool IsAutoSize() const override { return false; }
  bool GrabbersOnLeft() const override { return false; }
  void RequestRepaint() override;
  bool IsLoading() const override;
  TDockTreeClient* FindClient(const std::string& name) const override;
  void AdoptClient(TDockTreeClient* client) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool MousePress(QMouseEvent* event);
  bool MouseMove(QMouseEvent* event);
  bool MouseRelease(QMouseEvent* event);
  bool MouseDoubleClick(QMouseEvent* event);
  bool ToolTip(QHelpEvent* event);
  void UpdateCursor(const QPoint& pos);
  void ShowSplitterLine();

  QWidget* FHostWidget;
  std::function<TViewManager*()> FManager;
  std::vector<TView*> FClients;
  std::unique_ptr<TViewManagerDockTree> FTree;
  // A press on a caption, waiting for the mouse to travel the threshold.
  QPointer<TView> FPressedView;
  QPoint FPressPos;  // screen
  // A press on a close button: the view hides when released over it.
  QPointer<TView> FClosingView;
  bool FSplitterDrag = false;
  QRubberBand* FSplitterLine = nullptr;
};
