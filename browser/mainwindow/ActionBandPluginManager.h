#pragma once
// Puts plug-in commands into the main window's menus without the plug-ins
// knowing its layout. The window carries invisible anchor actions in its
// menu bar, tool bars and popup menus; the manager finds an anchor by its
// caption (or object name) and inserts actions right after it, in every bar
// and menu it manages. Menu items of plug-in libraries (IMenuItem) become
// TIMenuItemActions that follow the item's caption, hint and states.
//
// In Qt a menu entry or tool button is the action itself, so the "item made
// for an action" that the insert operations answer is that action, placed in
// the widget that holds the anchor.
//
// Main thread only.

#include "framework/MenuItemInt.h"
#include "views/widgets/ActionListAnchoring.h"

#include <QAction>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <string>

class QMenu;
class QWidget;
struct IInterfaceList;

// The base of the actions the manager makes; runs Execute when triggered.
class TActionBandPluginManagerAction : public QAction {
public:
  explicit TActionBandPluginManagerAction(QObject* owner);

  // The group the action is listed under in the window's command lists.
  QString Category;

  // True when the action was handled.
  virtual bool Execute() { return false; }
};

// An action bound to a plug-in library's menu item.
class TIMenuItemAction : public TActionBandPluginManagerAction {
public:
  // ParentWindow is the manager's window when owner is a manager.
  explicit TIMenuItemAction(QObject* owner);
  ~TIMenuItemAction() override;

  // Unbinds the previous item (its change subscription and its picture in
  // the program's image list go), then binds item: subscribes to its
  // changes, takes its picture and copies its texts and states. nil only
  // unbinds.
  void SetMenuItem(IMenuItem* item);
  IMenuItem* GetMenuItem() const { return FMenuItem.get(); }
  // "MenuItem" and a number used once per binding in this run; empty
  // without an item. The item's picture is kept under this name in the
  // program's image list.
  const std::string& ImageName() const { return FImageName; }

  // Runs the item's command with ParentWindow; always true.
  bool Execute() override;
  // Copies caption, hint, enabled and visible from the item where they differ.
  void UpdateFromItem();

  QPointer<QWidget> ParentWindow;

private:
  void ItemChanged(IInterface* sender, std::intptr_t code, std::intptr_t userValue);

  IPtr<IMenuItem> FMenuItem;
  // The notifier subscribed to, so that unbinding reaches the same one.
  IPtr<IChangeNotifier> FNotifier;
  std::string FImageName;
};

// Where an anchor was found: the action and the bar or menu holding it.
struct TAnchorPlace {
  QWidget* Container = nullptr;
  QAction* Item = nullptr;
  explicit operator bool() const { return Item != nullptr; }
};

class TActionBandPluginManager : public QObject, public IActionListAnchoring {
public:
  // Without anchors, bars or menus.
  explicit TActionBandPluginManager(QObject* owner = nullptr);
  ~TActionBandPluginManager() override;

  // The anchor actions.
  QList<QAction*> Actions() const;
  void SetActions(const QList<QAction*>& actions);
  // The menu bars and tool bars to extend.
  QList<QWidget*> ActionBands() const;
  void AddActionBand(QWidget* bar);
  // The popup menus to extend.
  QList<QMenu*> PopupMenus() const;
  void AddPopupMenu(QMenu* menu);
  // A bar's caption (window title), a menu's object name.
  static QString DisplayName(QWidget* barOrMenu);

  // Hides every anchor action: anchors never show.
  void Loaded();

  // Depth first through the bar's or menu's actions and their sub-menus:
  // the first action whose caption or object name, without "&", equals
  // anchor ignoring case. Nothing for an empty anchor.
  virtual TAnchorPlace FindClientItem(const std::string& anchor, QWidget* actionBar);
  virtual TAnchorPlace FindMenuItem(const std::string& anchor, QMenu* menu);
  // At the anchor: the action placed after it (nil when the anchor is absent).
  // flag is passed along and changes nothing.
  virtual QAction* AddActionToBar(QWidget* actionBar, const std::string& anchor, int flag, QAction* action);
  virtual QAction* AddActionToMenu(QMenu* menu, const std::string& anchor, int flag, QAction* action);
  // The list after the anchor in its order; answers the last action placed.
  virtual QAction* AddActionListToBar(QWidget* actionBar, const std::string& anchor, int flag,
                                      const QList<QAction*>& actions);
  virtual QAction* AddActionListToMenu(QMenu* menu, const std::string& anchor, int flag,
                                       const QList<QAction*>& actions);
  // The same for every bar, then every popup menu.
  virtual void AddActionList(const std::string& anchor, const QList<QAction*>& actions, int flag);
  void AddActionList(const std::string& anchor, const QList<QAction*>& actions) override;
  virtual void AddAction(const std::string& anchor, QAction* action, int flag = 0);
  // Places action right after item in the widget that holds item.
  virtual QAction* InsertClientItemAfter(const TAnchorPlace& item, QAction* action);
  virtual QAction* InsertMenuItemAfter(const TAnchorPlace& item, QAction* action);

  // For each entry of items that is an IMenuItem: a TIMenuItemAction owned
  // by the manager, of category, appended to actionList (when given), bound
  // to the item and placed at the item's anchor. Answers the new actions.
  QList<TIMenuItemAction*> AddMenuItems(IInterfaceList* items, QList<QAction*>* actionList, const QString& category);
  // Unbinds every menu item: a plug-in library's items must be released
  // before the library is unloaded.
  void ReleaseMenuItems();

  // The nearest widget among the manager's owners; nil when none.
  QWidget* GetParentHandle() const;

private:
  TAnchorPlace FindIn(const QString& anchor, QWidget* container);
  QAction* AddListAt(TAnchorPlace place, const QList<QAction*>& actions);

  QList<QPointer<QAction>> FActions;
  QList<QPointer<QWidget>> FActionBands;
  QList<QPointer<QMenu>> FPopupMenus;
};
