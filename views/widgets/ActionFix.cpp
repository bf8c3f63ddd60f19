#include "views/widgets/ActionFix.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QHoverEvent>

TActionToolBar::TActionToolBar(QWidget* parent) : QToolBar(parent) {}

TActionToolBar::TActionToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {}

void TActionToolBar::ClearHighlight() {
  for (QAction* action : actions()) {
    QWidget* button = widgetForAction(action);
    if (button == nullptr) continue;
    button->setAttribute(Qt::WA_UnderMouse, false);
    // A tool button keeps the part under the mouse (button or menu arrow)
    // from its hover events; a hover leave far outside clears it.
    if (qobject_cast<QAbstractButton*>(button) != nullptr) {
      const QPointF outside(-1, -1);
      QHoverEvent leave(QEvent::HoverLeave, outside, outside, outside);
      QCoreApplication::sendEvent(button, &leave);
    }
    button->update();
  }
}

void TActionToolBar::leaveEvent(QEvent* event) {
  // The bar's own leave handling (in its event(), for floating and
  // dragging) runs as before: it highlights nothing.
  ClearHighlight();
  QToolBar::leaveEvent(event);
}
