/*
 * Pops up a context menu at the mouse and remembers it while it is open. ShowForObjects closes the
 * previous menu, fetches the application's objects menu and goes through Show and Popup to
 * PopupMenuAtMouse, which drops menus without visible actions. The menus are tracked by QPointer,
 * so one destroyed elsewhere reads as null.
 */
#include "browser/mainwindow/SlideShowContextMenuManager.h"

#include "browser/application/MainApplicationLink.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include <algorithm>

TSlideShowContextMenuManager::TSlideShowContextMenuManager(IOldSlideShowMainApplication* mainApplication)
    : FMainApplication(mainApplication), FOwnMenu(std::make_unique<QMenu>()), FPopupMenu(FOwnMenu.get()) {}

TSlideShowContextMenuManager::~TSlideShowContextMenuManager() = default;

void TSlideShowContextMenuManager::Show() {
  if (Enabled) Popup();
}

void TSlideShowContextMenuManager::Popup() { PopupMenuAtMouse(FPopupMenu); }

void TSlideShowContextMenuManager::ShowForObjects() {
  // A new right click replaces the menu still open from the one before,
  // also when this one shows nothing.
  if (QMenu* open = GetShownMenu()) open->close();
  FShownMenu = nullptr;
  IPtr<IOldSlideShowMainApplication> application = MainApplicationLinkGlobal();
  if (application) SetPopupMenu(application->GetObjectsPopupMenu());
  Show();
}

QMenu* TSlideShowContextMenuManager::GetPopupMenu() const { return FPopupMenu; }

// Null switches back to our own menu; as long as that has no visible action, nothing pops up.
void TSlideShowContextMenuManager::SetPopupMenu(QMenu* menu) { FPopupMenu = menu ? menu : FOwnMenu.get(); }

QMenu* TSlideShowContextMenuManager::GetShownMenu() const {
  return FShownMenu && FShownMenu->isVisible() ? FShownMenu.data() : nullptr;
}

void TSlideShowContextMenuManager::PopupMenuAtMouse(QMenu* menu) {
  if (menu == nullptr) return;
  const QList<QAction*> actions = menu->actions();
  if (std::none_of(actions.begin(), actions.end(), [](QAction* action) { return action->isVisible(); })) return;
  FShownMenu = menu;
  // Unlike exec, popup returns at once, so the menu is still open when this function ends.
  menu->popup(QCursor::pos());
}
