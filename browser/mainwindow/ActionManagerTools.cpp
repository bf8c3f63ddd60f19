/*
 * Links menu headings to actions of the window, so that triggering the one triggers the other and
 * captions can be copied across. The link is a child object of the item and is recorded nowhere
 * else: ItemAction, SyncActionCaptions and DetachSubmenuActions find it by searching the item's
 * children.
 */
#include "browser/mainwindow/ActionManagerTools.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

namespace {

// Kept as a child of the item, so the link goes with it.
class TItemActionLink : public QObject {
public:
  TItemActionLink(QAction* item, QAction* action) : QObject(item), Action(action) {
    Connection = QObject::connect(item, &QAction::triggered, this, [this] {
      if (!Action.isNull()) Action->trigger();
    });
  }
  ~TItemActionLink() override { QObject::disconnect(Connection); }

  QPointer<QAction> Action;
  QMetaObject::Connection Connection;
};

TItemActionLink* LinkOf(const QAction* item) {
  if (item == nullptr) return nullptr;
  for (QObject* child : item->children())
    if (auto* link = dynamic_cast<TItemActionLink*>(child)) return link;
  return nullptr;
}

// Every item of the widget and of the menus below it, depth first; a menu
// hooked into more than one place is walked once.
void WalkItems(QWidget* widget, QSet<QWidget*>& visited, const std::function<void(QAction*)>& visit) {
  if (widget == nullptr || visited.contains(widget)) return;
  visited.insert(widget);
  for (QAction* item : widget->actions()) {
    visit(item);
    if (QMenu* menu = item->menu()) WalkItems(menu, visited, visit);
  }
}

}  // namespace

void SetItemAction(QAction* item, QAction* action) {
  if (item == nullptr) return;
  // The old link goes first, so an item has at most one and LinkOf finds the current one.
  delete LinkOf(item);
  // An item linked to itself would trigger itself without end.
  if (action != nullptr && action != item) new TItemActionLink(item, action);
}

QAction* ItemAction(const QAction* item) {
  const TItemActionLink* link = LinkOf(item);
  return link != nullptr ? link->Action.data() : nullptr;
}

void SyncActionCaptions(const QList<QWidget*>& actionBars) {
  // Shared by all the bars, so a menu hooked into two of them is walked once.
  QSet<QWidget*> visited;
  for (QWidget* bar : actionBars)
    WalkItems(bar, visited, [](QAction* item) {
      if (QAction* action = ItemAction(item); action != nullptr && item->text() != action->text())
        item->setText(action->text());
    });
}

void DetachSubmenuActions(QWidget* items) {
  QSet<QWidget*> visited;
  WalkItems(items, visited, [](QAction* item) {
    if (item->menu() != nullptr && ItemAction(item) != nullptr) SetItemAction(item, nullptr);
  });
}
