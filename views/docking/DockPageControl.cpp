#include "views/docking/DockPageControl.h"

#include "views/docking/DropZone.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/PageControlJoinViewUnit.h"
#include "views/docking/ViewDragController.h"
#include "views/docking/ViewManager.h"

#include <QBitmap>
#include <QChildEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QTabBar>


// A tab's page: holds one view and keeps it filling the page. A view freed
// or moved away leaves the sheet empty; the page control then drops it.
class TDockTabSheet : public QWidget {
public:
  explicit TDockTabSheet(TDockPageControl* control) : QWidget(control), FControl(control) {}

  QPointer<TView> View;
  // Whether its tab may be dragged out (the page control's docking switch).
  bool DragAllowed = true;
  // Its background, a vertical gradient (where no view covers it).
  QColor ColorFrom, ColorTo;

protected:
  void paintEvent(QPaintEvent*) override {
    if (!ColorFrom.isValid()) return;
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, ColorFrom);
    gradient.setColorAt(1, ColorTo.isValid() ? ColorTo : ColorFrom);
    painter.fillRect(rect(), gradient);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (View && View->parentWidget() == this) View->setGeometry(rect());
  }
  void childEvent(QChildEvent* event) override {
    QWidget::childEvent(event);
    // A view moved away without leaving its site first still takes its tab
    // with it (a freed view leaves its site in its destructor).
    if (event->type() == QEvent::ChildRemoved && event->child() == static_cast<QObject*>(View.data()) && FControl)
      FControl->SheetLostView(this);
  }

private:
  QPointer<TDockPageControl> FControl;
};

namespace {

// The tab bar: tabs drawn on the join view's tab images, and a press on a tab
// that travels beyond the drag threshold drags that tab's view.
class TDockTabBar : public QTabBar {
public:
  explicit TDockTabBar(TDockPageControl* control) : QTabBar(control), FControl(control) {
    setDrawBase(false);
    setExpanding(false);
    setUsesScrollButtons(true);
  }

protected:
  QSize tabSizeHint(int index) const override {
    const QFont& font = index == currentIndex() ? FControl->ActiveTabFont() : this->font();
    const int textWidth = QFontMetrics(font).horizontalAdvance(tabText(index));
    // Text margins plus the right tab margin (6) and the overlap (6) of the
    // slanted edge.
    return {textWidth + 8 + 6 + 6, FControl->TabHeight()};
  }
  QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QPixmap& inactive = FControl->InactiveTabPixmap();
    const QPixmap& active = FControl->ActiveTabPixmap();
    // The active tab last, so its slanted edge lies over its neighbour.
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < count(); ++i) {
        const bool current = i == currentIndex();
        if (current != (pass == 1)) continue;
        const QRect r = tabRect(i);
        const QPixmap& image = current ? active : inactive;
        if (!image.isNull())
          painter.drawPixmap(r, image);
        else
          painter.fillRect(r, palette().color(current ? QPalette::Button : QPalette::Mid));
        painter.setFont(current ? FControl->ActiveTabFont() : font());
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(r.adjusted(4, 0, -12, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         tabText(i));
      }
    }
  }

  void mousePressEvent(QMouseEvent* event) override {
    QTabBar::mousePressEvent(event);
    FPressedTab = event->button() == Qt::LeftButton ? tabAt(event->position().toPoint()) : -1;
    FPressPos = event->globalPosition().toPoint();
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (FPressedTab >= 0 && (event->buttons() & Qt::LeftButton)) {
      const QPoint pos = event->globalPosition().toPoint();
      if (ViewDragThresholdPassed(FPressPos, pos)) {
        const int tab = FPressedTab;
        FPressedTab = -1;
        if (FControl->TabDragAllowed(tab)) {
          FControl->BeginTabDrag(tab, FPressPos, pos);
          return;
        }
      }
    }
    QTabBar::mouseMoveEvent(event);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    FPressedTab = -1;
    QTabBar::mouseReleaseEvent(event);
  }

private:
  TDockPageControl* FControl;
  int FPressedTab = -1;
  QPoint FPressPos;
};

}  // namespace

TDockPageControl::TDockPageControl(QWidget* parent) : TVantoPageControl(parent) {
  setObjectName("PageControl");
  setTabBar(new TDockTabBar(this));
  setDocumentMode(true);
  FChangeConnection = connect(this, &QTabWidget::currentChanged, this, [this](int index) { ActiveTabChanged(index); });
}

TDockPageControl::~TDockPageControl() {
  // Removing the pages fires no dissolving or tab-change work any more.
  DissolvePending = true;
  disconnect(FChangeConnection);
}

TPageControlJoinView* TDockPageControl::OwnerView() const {
  return dynamic_cast<TPageControlJoinView*>(parentWidget());
}

TViewManager* TDockPageControl::Manager() const {
  TPageControlJoinView* owner = OwnerView();
  return owner ? owner->GetManager() : nullptr;
}

void TDockPageControl::resizeEvent(QResizeEvent* event) {
  TVantoPageControl::resizeEvent(event);
  FitSheets();
}

void TDockPageControl::FitSheets() {
  // The tab widget sizes only the page in front; the views behind keep the
  // page's size too, since they float or are saved at their own.
  QWidget* current = currentWidget();
  if (!current || !current->parentWidget()) return;
  const QRect area = current->parentWidget()->rect();
  for (int i = 0; i < count(); ++i) {
    if (QWidget* sheet = widget(i)) sheet->setGeometry(area);
    // A hidden sheet hears of its new size only when shown: its view is
    // sized here.
    if (TView* view = SheetView(i); view && view->parentWidget() == widget(i))
      view->setGeometry(QRect(QPoint(0, 0), area.size()));
  }
}

void TDockPageControl::SetAllowDocking(bool value) {
  FAllowDocking = value;
  ApplyDocking();
}

void TDockPageControl::ApplyDocking() {
  for (int i = 0; i < count(); ++i)
    if (auto* sheet = dynamic_cast<TDockTabSheet*>(widget(i))) sheet->DragAllowed = FAllowDocking;
}

QWidget* TDockPageControl::Sheet(int index) const { return widget(index); }

TView* TDockPageControl::SheetView(int index) const {
  auto* sheet = dynamic_cast<TDockTabSheet*>(widget(index));
  return sheet ? sheet->View.data() : nullptr;
}

int TDockPageControl::IndexOfView(const TView* view) const {
  if (!view) return -1;
  for (int i = 0; i < count(); ++i)
    if (SheetView(i) == view) return i;
  return -1;
}

int TDockPageControl::ActiveIndex() const { return currentIndex(); }

void TDockPageControl::SetActiveIndex(int index) {
  if (index >= 0 && index < count()) setCurrentIndex(index);
}

QWidget* TDockPageControl::ActiveSheet() const { return currentWidget(); }

void TDockPageControl::SetSheetColors(int index, const QColor& from, const QColor& to) {
  if (auto* sheet = dynamic_cast<TDockTabSheet*>(widget(index))) {
    sheet->ColorFrom = from;
    sheet->ColorTo = to;
    sheet->update();
  }
}

std::string TDockPageControl::TabCaption(int index) const { return tabText(index).toStdString(); }

void TDockPageControl::SetTabCaption(int index, const std::string& caption) {
  if (index >= 0 && index < count()) setTabText(index, QString::fromStdString(caption));
}

void TDockPageControl::SetTabImages(const QImage& inactive, const QImage& active) {
  auto transparent = [](const QImage& image) {
    // Fuchsia is the tab images' transparent colour: the parent shows there.
    QPixmap pixmap = QPixmap::fromImage(image);
    if (!image.isNull()) pixmap.setMask(QBitmap::fromImage(image.createMaskFromColor(qRgb(255, 0, 255))));
    return pixmap;
  };
  FInactivePixmap = transparent(inactive);
  FActivePixmap = transparent(active);
  FTabHeight = inactive.isNull() ? FTabHeight : inactive.height() - 4;
  tabBar()->updateGeometry();
  tabBar()->update();
}

bool TDockPageControl::TabDragAllowed(int index) const {
  auto* sheet = dynamic_cast<TDockTabSheet*>(widget(index));
  return sheet && sheet->DragAllowed && FAllowDocking && sheet->View;
}

bool TDockPageControl::BeginTabDrag(int index, QPoint pressPos, QPoint mousePos) {
  TView* view = SheetView(index);
  if (!view || !TabDragAllowed(index)) return false;
  TViewDragController& drag = TViewDragController::Instance();
  if (!drag.Begin(view, pressPos)) return false;
  drag.Move(mousePos);
  return true;
}

std::vector<TView*> TDockPageControl::DockClientViews() const {
  std::vector<TView*> views;
  for (int i = 0; i < count(); ++i)
    if (TView* view = SheetView(i)) views.push_back(view);
  return views;
}

TView* TDockPageControl::OwnerJoinView() const { return OwnerView(); }

bool TDockPageControl::ShowClientCaption(TView* view, const std::string& caption) {
  const int index = IndexOfView(view);
  if (index < 0) return false;
  SetTabCaption(index, caption + " ");
  OwnerCaptionChanged();
  return true;
}

void TDockPageControl::DockOver(TViewDragDock& drag) {
  if (OnDockOver)
    OnDockOver(this, drag);
  else
    DefaultDockOver(drag);
}

void TDockPageControl::DefaultDockOver(TViewDragDock& drag) {
  LastDragPos = drag.DragPos;
  TView* view = drag.Control;
  TViewManager* manager = Manager();
  drag.Accept = FAllowDocking && (!manager || manager->GetAllowDocking()) && view && IndexOfView(view) < 0 &&
                !view->isAncestorOf(this);
  if (drag.Accept)
    drag.DockRect = QRect(mapToGlobal(QPoint(0, 0)), size());
  else
    drag.DockRect = QRect();
}

void TDockPageControl::DockDrop(TViewDragDock& drag) {
  TView* dragged = drag.Control;
  TPageControlJoinView* owner = OwnerView();
  if (!dragged) return;
  TAlign side = drag.DropAlign;
  if (side != alClient) {
    side = alNone;
    if (owner) {
      const QPoint pos = owner->mapFromGlobal(drag.DragPos);
      const TDropZoneResult zone = DropZone(owner->width(), owner->height(), TPoint{pos.x(), pos.y()});
      if (zone.Found) side = zone.Side;
    }
  }
  if (TViewManager* manager = Manager()) manager->PostViewMessage(WM_VIEW_RELAYOUT, nullptr);
  if (side != alNone && side != alClient) {
    if (owner) HandOverSideDrop(drag, side);
    return;
  }
  // A tab dropped on its own page control, or a join view onto itself or
  // into a site inside it: nothing moves.
  if (IndexOfView(dragged) >= 0 || dragged->isAncestorOf(this)) return;
  if (auto* other = dynamic_cast<TPageControlJoinView*>(dragged)) {
    // Its tabs move here in order; emptied, it goes.
    QPointer<TPageControlJoinView> guard(other);
    other->PageControl->DissolvePending = true;
    while (guard && other->ViewCount() > 0) {
      TView* first = other->GetView(0);
      if (!first || !first->ManualDock(this, nullptr, alClient)) break;
    }
    // A tab that refused to leave keeps its join view alive.
    if (guard && other->ViewCount() == 0) {
      if (TViewManager* manager = other->GetManager()) manager->Views().Remove(other);
      delete guard.data();
    }
    return;
  }
  dragged->ManualDock(this, nullptr, alClient);
}

void TDockPageControl::HandOverSideDrop(TViewDragDock& drag, TAlign side) {
  // The drag object ends with the drop: the join view gets copies of what it
  // needs once the drop has returned.
  QPointer<TPageControlJoinView> owner(OwnerView());
  QPointer<TView> dragged(drag.Control);
  const QPoint pos = drag.DragPos;
  QMetaObject::invokeMethod(
      owner.data(),
      [owner, dragged, pos, side] {
        if (owner && dragged) owner->DropOnJoinView(dragged, pos, side);
      },
      Qt::QueuedConnection);
}

void TDockPageControl::DockClient(TView* view, TView* dropOn, TAlign side) {
  (void)dropOn;
  (void)side;
  // A view never becomes a tab inside itself.
  if (!view || IndexOfView(view) >= 0 || view->isAncestorOf(this)) return;
  auto* sheet = new TDockTabSheet(this);
  sheet->View = view;
  ReparentView(view, sheet);
  view->setGeometry(sheet->rect());
  // The docked view's tab comes to the front.
  ++FAdding;
  setCurrentIndex(addTab(sheet, QString::fromStdString(view->Caption())));
  --FAdding;
  FitSheets();
  OwnerCaptionChanged();
  ApplyDocking();
}

void TDockPageControl::RemoveDockClient(TView* view) {
  const int index = IndexOfView(view);
  if (index < 0) return;
  RemoveSheet(index);
  UndockingSheet = nullptr;
  OwnerCaptionChanged();
}

void TDockPageControl::SheetLostView(QWidget* sheet) {
  const int index = indexOf(sheet);
  if (index >= 0) RemoveSheet(index);
  OwnerCaptionChanged();
}

void TDockPageControl::RemoveSheet(int index) {
  auto* sheet = dynamic_cast<TDockTabSheet*>(widget(index));
  if (sheet) sheet->View = nullptr;
  removeTab(index);
  // Left with one view, the join view goes (also when the active tab did not
  // change, e.g. a view behind the active tab was freed).
  LeftWithOneView();
  // The view may still lie in the sheet (it is reparented or destroyed after
  // leaving its site), so the sheet goes later.
  if (sheet) {
    sheet->hide();
    sheet->deleteLater();
  }
}

void TDockPageControl::LeftWithOneView() {
  if (DissolvePending || FAdding > 0 || DockClientViews().size() != 1) return;
  PostDissolve();
}

void TDockPageControl::PostDissolve() {
  DissolvePending = true;
  TPageControlJoinView* owner = OwnerView();
  TViewManager* manager = Manager();
  if (owner && manager) manager->PostViewMessage(WM_VIEW_DISSOLVE, owner);
}

bool TDockPageControl::CanUndock(TView* view, TViewDockSite* newTarget) {
  TViewManager* manager = Manager();
  const bool pageAllowed = !manager || manager->UndockFromPageAllowed;
  if (!ReleasingViews && (!FAllowDocking || !pageAllowed)) return false;
  if (!DissolvePending && DockClientViews().size() == 2 && newTarget != this) PostDissolve();
  const int index = IndexOfView(view);
  UndockingSheet = index >= 0 ? widget(index) : nullptr;
  return true;
}

void TDockPageControl::ActiveTabChanged(int index) {
  (void)index;
  if (FAdding == 0) LeftWithOneView();
  if (OnChange) OnChange(this);
}

void TDockPageControl::OwnerCaptionChanged() {
  // The join view's caption names its tabs: the caption strip that shows it
  // is painted anew too.
  if (TPageControlJoinView* owner = OwnerView(); owner && owner->parentWidget()) owner->parentWidget()->update();
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* form = dynamic_cast<TFloatingViewForm*>(w)) {
      form->UpdateCaption();
      return;
    }
  }
}
