#pragma once
// Menu commands chosen as the user chooses them: clicks through the X server
// on a menu bar's header and on the items of the menus that open.

#include "browser/StartFixture.h"

#include "XTestInput.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include <initializer_list>

namespace menu_input {

// The menu on the screen that holds the item; nil while there is none.
inline QMenu* ShownMenuOf(QAction* item) {
  for (QObject* user : item->associatedObjects())
    if (auto* menu = qobject_cast<QMenu*>(user);
        menu != nullptr && menu->isVisible() && menu->windowHandle() != nullptr && menu->windowHandle()->isExposed() &&
        !menu->actionGeometry(item).isEmpty())
      return menu;
  return nullptr;
}

// Clicks the item once a menu that holds it is on the screen (an item with
// a sub-menu opens it); false when none came up.
inline bool ClickMenuItem(TXTestInput& input, QAction* item) {
  QMenu* menu = nullptr;
  if (!start_fixture::WaitFor([&] { return (menu = ShownMenuOf(item)) != nullptr; })) return false;
  input.Click(menu->mapToGlobal(menu->actionGeometry(item).center()));
  return true;
}

// The header on the menu bar, then each item in turn in the menu the click
// before opened.
inline bool ChooseFromMenuBar(TXTestInput& input, QMenuBar* bar, QAction* header,
                              std::initializer_list<QAction*> items) {
  if (bar->actionGeometry(header).isEmpty()) return false;
  input.Click(bar->mapToGlobal(bar->actionGeometry(header).center()));
  for (QAction* item : items)
    if (!ClickMenuItem(input, item)) return false;
  return true;
}

}  // namespace menu_input
