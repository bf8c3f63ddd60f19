#include "views/docking/FloatingViewForm.h"

#include "framework/ui/WindowPlacement.h"
#include "views/docking/DropZone.h"
#include "views/docking/ViewDragController.h"
#include "views/docking/ViewDrop.h"
#include "views/docking/ViewManager.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <vector>

QPoint CascadedFloatPosition(const TViewManager* manager, QPoint wanted) {
  if (manager == nullptr) return wanted;
  std::vector<QPoint> taken;
  for (const TView* view : manager->Views().ToVector())
    if (view->IsFloating()) taken.push_back(view->mapToGlobal(QPoint(0, 0)));
  // Each step can meet only another view, so the walk ends.
  for (std::size_t steps = 0; steps <= taken.size(); ++steps) {
    const bool occupied = std::any_of(taken.begin(), taken.end(), [&](const QPoint& at) {
      return std::abs(at.x() - wanted.x()) < TFloatingViewForm::CascadeStep / 2 &&
             std::abs(at.y() - wanted.y()) < TFloatingViewForm::CascadeStep / 2;
    });
    if (!occupied) break;
    wanted += QPoint(TFloatingViewForm::CascadeStep, TFloatingViewForm::CascadeStep);
  }
  return wanted;
}

QSize FloatingViewSize(const TView* view, const QSize& room) {
  QSize size = view->size().expandedTo(view->sizeHint());
  const int caption = view->fontMetrics().horizontalAdvance(QString::fromStdString(view->GetCaption()));
  size.setWidth(std::max(size.width(), caption + 2 * TFloatingViewForm::CaptionMargin));
  return size.boundedTo(QSize(room.width(), room.height() - TFloatingViewForm::StripHeight)).expandedTo(QSize(1, 1));
}

QRect FittedFloatingViewRect(const QRect& rect, const QWidget* owner) {
  // Framed as the owner's window is: the window manager frames both alike.
  const QMargins frame = AssumedFrameMargins(owner != nullptr ? owner->window() : nullptr);
  const QRect window = rect.adjusted(0, -TFloatingViewForm::StripHeight, 0, 0);
  const QScreen* screen = ScreenForPlacement(window.marginsAdded(frame));
  if (screen == nullptr || !window.isValid()) return rect;
  return FitPlacementIntoArea(window, frame, screen->availableGeometry()).adjusted(0, TFloatingViewForm::StripHeight, 0, 0);
}

TFloatingViewForm::TFloatingViewForm(QWidget* owner) : QWidget(owner, Qt::Tool) {
  setAttribute(Qt::WA_DeleteOnClose, false);
}

TFloatingViewForm::~TFloatingViewForm() {
  // Views still here go with the form; they leave their manager whole.
  FDisposing = true;
  Prune();
  const std::vector<QPointer<TView>> views = FViews;
  for (auto it = views.rbegin(); it != views.rend(); ++it)
    if (TView* view = *it) delete view;
}

void TFloatingViewForm::setVisible(bool visible) {
  // Qt names the owner to the window manager only if the owner's window
  // exists when this one is made: a form made while its owner was not yet
  // shown (a layout read at the start) would belong to no window of ours and
  // could go under the owner. The owner is named before the form is mapped.
  if (visible && parentWidget() != nullptr) {
    QWidget* owner = parentWidget()->window();
    owner->winId();
    create();
    if (windowHandle() != nullptr && owner->windowHandle() != nullptr)
      windowHandle()->setTransientParent(owner->windowHandle());
  }
  QWidget::setVisible(visible);
}

std::string TFloatingViewForm::FormCaption() const {
  std::string caption;
  for (const QPointer<TView>& view : FViews) {
    if (!view) continue;
    if (!caption.empty()) caption += ", ";
    caption += view->GetCaption();
  }
  return caption;
}

void TFloatingViewForm::UpdateCaption() { setWindowTitle(QString::fromStdString(FormCaption())); }

void TFloatingViewForm::SetViewScreenRect(const QRect& rect) {
  // The form's client area: the strip above the views.
  setGeometry(rect.x(), rect.y() - StripHeight, rect.width(), rect.height() + StripHeight);
  LayoutViews();
}

TView* TFloatingViewForm::FirstView() const {
  for (const QPointer<TView>& view : FViews)
    if (view) return view;
  return nullptr;
}

bool TFloatingViewForm::IsDockSite() const { return FirstView() != nullptr && !FDisposing; }

void TFloatingViewForm::DockOver(TViewDragDock& drag) {
  drag.Accept = false;
  TView* view = FirstView();
  TView* dragged = drag.Control;
  // The dragged control is always a view here (only views are dragged).
  if (view && dragged && dragged != view && view->GetAllowDocking()) {
    const QPoint p = view->mapFromGlobal(drag.DragPos);
    const TDropZoneResult zone = DropZone(view->width(), view->height(), Point(p.x(), p.y()));
    // A floating view takes drops on its centre only.
    if (zone.Found && zone.Side == alClient) {
      drag.Accept = true;
      drag.DropAlign = alClient;
      drag.DockRect = QRect(view->mapToGlobal(QPoint(zone.PreviewRect.Left, zone.PreviewRect.Top)),
                            QSize(zone.PreviewRect.Width(), zone.PreviewRect.Height()));
    }
  }
  if (!drag.Accept) drag.DockRect = QRect();
}

void TFloatingViewForm::DockDrop(TViewDragDock& drag) {
  TView* view = FirstView();
  if (!view) return;
  TViewDragDock onto = drag;
  onto.DropAlign = alClient;
  onto.DropOnControl = nullptr;
  DropOntoView(view, onto);
}

void TFloatingViewForm::DockClient(TView* view, TView*, TAlign) {
  if (!view) return;
  TViewMoveGuard moving(view);
  ReparentView(view, this);
  view->show();
  if (std::find(FViews.begin(), FViews.end(), view) == FViews.end()) FViews.emplace_back(view);
  LayoutViews();
  UpdateCaption();
}

void TFloatingViewForm::RemoveDockClient(TView* view) {
  FViews.erase(std::remove(FViews.begin(), FViews.end(), view), FViews.end());
  Prune();
  UpdateCaption();
  DisposeIfEmpty();
}

bool TFloatingViewForm::CanUndock(TView*, TViewDockSite*) { return true; }

std::vector<TView*> TFloatingViewForm::DockClientViews() const {
  std::vector<TView*> views;
  for (const QPointer<TView>& view : FViews)
    if (view) views.push_back(view);
  return views;
}

void TFloatingViewForm::Prune() {
  FViews.erase(std::remove_if(FViews.begin(), FViews.end(),
                              [this](const QPointer<TView>& view) { return !view || view->parentWidget() != this; }),
               FViews.end());
}

void TFloatingViewForm::DisposeIfEmpty() {
  if (FDisposing || !FViews.empty()) return;
  // Emptied: the form has done its work. Never a view goes this way.
  FDisposing = true;
  hide();
  deleteLater();
}

bool TFloatingViewForm::event(QEvent* event) {
  if (event->type() == QEvent::ChildRemoved && !FDisposing) {
    // A view freed (or moved) elsewhere leaves the form.
    const std::size_t before = FViews.size();
    Prune();
    if (FViews.size() != before) {
      UpdateCaption();
      DisposeIfEmpty();
    }
  }
  return QWidget::event(event);
}

void TFloatingViewForm::closeEvent(QCloseEvent* event) {
  // The views go first, last to first, each leaving its manager.
  FDisposing = true;
  Prune();
  std::vector<QPointer<TView>> views = FViews;
  FViews.clear();
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    TView* view = *it;
    if (!view) continue;
    TViewManager* manager = view->GetManager();
    if (manager && manager->Views().Contains(view)) manager->Views().Remove(view);
    delete view;
  }
  event->accept();
  QWidget::closeEvent(event);
  deleteLater();
}

void TFloatingViewForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutViews();
}

void TFloatingViewForm::LayoutViews() {
  const QRect area(0, StripHeight, width(), std::max(0, height() - StripHeight));
  for (const QPointer<TView>& view : FViews) {
    if (!view) continue;
    view->setGeometry(area);
    // The size it comes back to when floated again.
    view->UndockWidth = area.width();
    view->UndockHeight = area.height();
  }
}

void TFloatingViewForm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect strip(0, 0, width(), StripHeight);
  painter.fillRect(strip, palette().color(QPalette::Button));
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.drawText(strip.adjusted(CaptionMargin, 0, -CaptionMargin, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   painter.fontMetrics().elidedText(windowTitle(), Qt::ElideRight,
                                                    std::max(0, strip.width() - 2 * CaptionMargin)));
}

void TFloatingViewForm::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && event->position().y() < StripHeight) {
    FPressedView = FirstView();
    FPressPos = event->globalPosition().toPoint();
    return;
  }
  QWidget::mousePressEvent(event);
}

void TFloatingViewForm::mouseMoveEvent(QMouseEvent* event) {
  if (FPressedView && (event->buttons() & Qt::LeftButton)) {
    const QPoint global = event->globalPosition().toPoint();
    if (ViewDragThresholdPassed(FPressPos, global)) {
      TView* view = FPressedView;
      FPressedView = nullptr;
      TViewDragController& drag = TViewDragController::Instance();
      if (drag.Begin(view, FPressPos)) drag.Move(global);
    }
    return;
  }
  QWidget::mouseMoveEvent(event);
}

void TFloatingViewForm::mouseReleaseEvent(QMouseEvent* event) {
  FPressedView = nullptr;
  QWidget::mouseReleaseEvent(event);
}

void TFloatingViewForm::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click on the strip docks the view back into its manager.
  if (event->button() == Qt::LeftButton && event->position().y() < StripHeight) {
    FPressedView = nullptr;
    TView* view = FirstView();
    if (view && view->GetAllowDocking())
      if (TViewManager* manager = view->GetManager()) view->ManualDock(manager, nullptr, alNone);
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}
