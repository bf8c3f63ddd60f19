#pragma once
// Keeping the items of the window's menu bar, tool bars and menus in step
// with their actions.
//
// In Qt a menu entry or tool button shows the action itself, so it always
// carries the action's caption. An item that stands for another action is a
// menu heading: its menu's own action (QMenu::menuAction) linked to the
// window's heading action with SetItemAction. Triggering a linked item runs
// the linked action; the heading's caption is copied from it by
// SyncActionCaptions. Main thread only.

#include <QList>

class QAction;
class QWidget;

// Links item to action (nil unlinks): from now on triggering item triggers
// action. A link ends by itself when the action goes.
void SetItemAction(QAction* item, QAction* action);
// nil when item stands for no other action.
QAction* ItemAction(const QAction* item);

// For every bar, its items depth first (into sub-menus): an item linked to
// an action whose caption differs (exact comparison) takes the action's
// caption, so the headings show the current, translated captions.
void SyncActionCaptions(const QList<QWidget*>& actionBars);
// Walks the bar's or menu's items depth first: every item that has both a
// linked action and a sub-menu loses the link, so a heading only opens its
// menu.
void DetachSubmenuActions(QWidget* items);
