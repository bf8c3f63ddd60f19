/*
 * Puts the actions of plug-in menu items behind anchor actions in the registered bars and popup
 * menus, and keeps each action in step with its item. AddMenuItems starts the path: it makes and
 * binds an action per item, AddAction looks for the anchor in each container, and
 * InsertClientItemAfter does the placing. Placing happens once, so bars and menus have to be
 * registered before the items are added. The registered widgets are held by QPointer and drop out
 * of the results once deleted. ReleaseMenuItems cuts the actions loose from their items without
 * deleting them.
 */
#include "browser/mainwindow/ActionBandPluginManager.h"

#include "framework/ImageListInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/vcl/InterfaceList.h"
#include "views/update/TranslateableShortcuts.h"

#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSet>
#include <QWidget>

#include <cstring>
#include <utility>

namespace {

// Numbers the image names of bound items; a number is never given twice in
// a run, so a later item cannot take over (or remove) an earlier picture.
std::uint64_t& ImageNameCounter() {
  static std::uint64_t counter = 0;
  return counter;
}

bool MatchesAnchor(const QAction* action, const QString& anchor) {
  // text comes in by value, so the ampersand is stripped from a copy: "&File" matches the anchor
  // "file". The anchor itself is compared as given and has to be written without one.
  const auto matches = [&anchor](QString text) {
    text.remove(QLatin1Char('&'));
    return text.compare(anchor, Qt::CaseInsensitive) == 0;
  };
  // The object name too: a caption may be translated, the name is not.
  return matches(action->text()) || matches(action->objectName());
}

QIcon IconFromPicture(IBitmap32* picture) {
  if (picture == nullptr || picture->Empty()) return {};
  const std::int32_t width = picture->GetWidth();
  const std::int32_t height = picture->GetHeight();
  if (width <= 0 || height <= 0) return {};
  // Our pixels are non-premultiplied ARGB words, as QImage's ARGB32.
  QImage image(width, height, QImage::Format_ARGB32);
  if (image.isNull()) return {};
  for (std::int32_t y = 0; y < height; ++y) {
    PColor32 row = picture->PixelPtr(0, y);
    if (row == nullptr) return {};
    std::memcpy(image.scanLine(y), row, static_cast<std::size_t>(width) * sizeof(TColor32));
  }
  return QIcon(QPixmap::fromImage(image));
}

}  // namespace

// --- TActionBandPluginManagerAction ---

TActionBandPluginManagerAction::TActionBandPluginManagerAction(QObject* owner) : QAction(owner) {
  connect(this, &QAction::triggered, this, [this] { Execute(); });
}

// --- TIMenuItemAction ---

TIMenuItemAction::TIMenuItemAction(QObject* owner) : TActionBandPluginManagerAction(owner) {
  if (auto* manager = dynamic_cast<TActionBandPluginManager*>(owner)) ParentWindow = manager->GetParentHandle();
}

// Unbinding here ends the subscription, so the notifier does not call into a destroyed action, and
// takes the picture out of the image list.
TIMenuItemAction::~TIMenuItemAction() { SetMenuItem(nullptr); }

void TIMenuItemAction::SetMenuItem(IMenuItem* item) {
  // Held: rebinding the bound item must not free it on the way.
  IPtr<IMenuItem> keep(item);
  // The old binding is undone completely before the new one starts, because removing the picture
  // needs the old name and unsubscribing needs the old notifier.
  if (FMenuItem) {
    if (FNotifier) FNotifier->Unsubscribe(TChangeHandler::Of<&TIMenuItemAction::ItemChanged>(this));
    FNotifier = nullptr;
    if (IPtr<IBaseImageList> images = TryCreateInterface<IBaseImageList>()) images->Remove(FImageName);
    setIcon(QIcon());
    FImageName.clear();
  }
  FMenuItem = keep;
  if (!FMenuItem) return;
  FImageName = "MenuItem" + std::to_string(++ImageNameCounter());
  FNotifier = FMenuItem->GetChangeNotifier();
  if (FNotifier) FNotifier->Subscribe(TChangeHandler::Of<&TIMenuItemAction::ItemChanged>(this), 0);
  // The picture is taken only while binding. ItemChanged copies texts and states, so a new picture
  // shows after the item is bound again.
  if (IPtr<IBitmap32> picture = FMenuItem->GetPicture()) {
    if (IPtr<IBaseImageList> images = TryCreateInterface<IBaseImageList>()) images->Add(picture.get(), FImageName);
    setIcon(IconFromPicture(picture.get()));
  }
  UpdateFromItem();
}

bool TIMenuItemAction::Execute() {
  // Held for the call: the command may rebind or free this action.
  if (IPtr<IMenuItem> item = FMenuItem) item->Execute(ParentWindow.data());
  return true;
}

void TIMenuItemAction::UpdateFromItem() {
  if (!FMenuItem) return;
  const QString caption = QString::fromStdString(FMenuItem->GetCaption());
  if (text() != caption) setText(caption);
  const QString hint = QString::fromStdString(FMenuItem->GetHint());
  // QAction answers its caption as tool tip while none is set. With the caption Crop and an empty
  // hint the test is therefore true on every call, and the setters run again with the same value.
  if (toolTip() != hint || statusTip() != hint) {
    setToolTip(hint);
    setStatusTip(hint);
  }
  const bool enabled = FMenuItem->GetEnabled();
  if (isEnabled() != enabled) setEnabled(enabled);
  const bool visible = FMenuItem->GetVisible();
  if (isVisible() != visible) setVisible(visible);
}

void TIMenuItemAction::ItemChanged(IInterface*, std::intptr_t, std::intptr_t) { UpdateFromItem(); }

// --- TActionBandPluginManager ---

TActionBandPluginManager::TActionBandPluginManager(QObject* owner) : QObject(owner) {}

TActionBandPluginManager::~TActionBandPluginManager() {
  // The owned actions go with the QObject children, after this body; their
  // items are let go here while the manager is whole.
  ReleaseMenuItems();
}

QList<QAction*> TActionBandPluginManager::Actions() const {
  QList<QAction*> result;
  for (const QPointer<QAction>& action : FActions)
    if (action) result.append(action.data());
  return result;
}

void TActionBandPluginManager::SetActions(const QList<QAction*>& actions) {
  FActions.clear();
  for (QAction* action : actions)
    if (action != nullptr) FActions.append(action);
}

QList<QWidget*> TActionBandPluginManager::ActionBands() const {
  QList<QWidget*> result;
  for (const QPointer<QWidget>& bar : FActionBands)
    if (bar) result.append(bar.data());
  return result;
}

void TActionBandPluginManager::AddActionBand(QWidget* bar) {
  // Nothing stops a bar from being registered twice. Its second turn takes each action out and
  // puts it back, which ends in the same order.
  if (bar != nullptr) FActionBands.append(bar);
}

QList<QMenu*> TActionBandPluginManager::PopupMenus() const {
  QList<QMenu*> result;
  for (const QPointer<QMenu>& menu : FPopupMenus)
    if (menu) result.append(menu.data());
  return result;
}

void TActionBandPluginManager::AddPopupMenu(QMenu* menu) {
  if (menu != nullptr) FPopupMenus.append(menu);
}

QString TActionBandPluginManager::DisplayName(QWidget* barOrMenu) {
  if (barOrMenu == nullptr) return {};
  if (qobject_cast<QMenu*>(barOrMenu) != nullptr) return barOrMenu->objectName();
  return barOrMenu->windowTitle();
}

void TActionBandPluginManager::Loaded() {
  // A hidden action stays in its widget's actions(), so FindIn still finds the anchors afterwards.
  for (QAction* action : Actions()) action->setVisible(false);
}

TAnchorPlace TActionBandPluginManager::FindIn(const QString& anchor, QWidget* container) {
  if (container == nullptr || anchor.isEmpty()) return {};
  // A menu may be hooked into more than one place, even into itself: each
  // is walked once.
  QSet<QWidget*> visited;
  // The lambda gets itself as a parameter because it cannot name itself inside its own body. An
  // action is compared before its sub-menu is entered, so a heading wins over an entry of the same
  // name below it. The place returned names the sub-menu that directly holds the action, not the
  // bar.
  const auto walk = [&](const auto& self, QWidget* widget) -> TAnchorPlace {
    if (visited.contains(widget)) return {};
    visited.insert(widget);
    for (QAction* action : widget->actions()) {
      if (MatchesAnchor(action, anchor)) return {widget, action};
      if (QMenu* sub = action->menu())
        if (TAnchorPlace place = self(self, sub)) return place;
    }
    return {};
  };
  return walk(walk, container);
}

TAnchorPlace TActionBandPluginManager::FindClientItem(const std::string& anchor, QWidget* actionBar) {
  return FindIn(QString::fromStdString(anchor), actionBar);
}

TAnchorPlace TActionBandPluginManager::FindMenuItem(const std::string& anchor, QMenu* menu) {
  return FindIn(QString::fromStdString(anchor), menu);
}

QAction* TActionBandPluginManager::InsertClientItemAfter(const TAnchorPlace& item, QAction* action) {
  // The anchor cannot follow itself: taking it out below would leave nothing to place it after.
  if (!item || item.Container == nullptr || action == nullptr || action == item.Item) return nullptr;
  QWidget* container = item.Container;
  // Taken out first: Qt would otherwise append an action that is asked to
  // go before itself.
  if (container->actions().contains(action)) container->removeAction(action);
  // Read after the removal, so the index counts without the moved action. With N, X, P and N to go
  // after X, the list is now X, P: X is at 0 and N goes before P, giving X, N, P.
  const QList<QAction*> actions = container->actions();
  const qsizetype at = actions.indexOf(item.Item);
  if (at < 0) return nullptr;
  // Qt only inserts before an action, so the successor of the anchor is the reference; an anchor
  // at the end has none and the action is appended.
  if (at + 1 < actions.size())
    container->insertAction(actions[at + 1], action);
  else
    container->addAction(action);
  return action;
}

QAction* TActionBandPluginManager::InsertMenuItemAfter(const TAnchorPlace& item, QAction* action) {
  return InsertClientItemAfter(item, action);
}

// place is a copy that moves along. For the anchor X and the actions a and b, first a goes after X
// and becomes the place, then b goes after a, giving X, a, b. Placing each one after X would turn
// the order round.
QAction* TActionBandPluginManager::AddListAt(TAnchorPlace place, const QList<QAction*>& actions) {
  if (!place) return nullptr;
  QAction* last = nullptr;
  for (QAction* action : actions) {
    if (action == nullptr) continue;
    if (QAction* placed = InsertClientItemAfter(place, action)) {
      place.Item = placed;
      last = placed;
    }
  }
  return last;
}

QAction* TActionBandPluginManager::AddActionToBar(QWidget* actionBar, const std::string& anchor, int,
                                                  QAction* action) {
  TAnchorPlace place = FindClientItem(anchor, actionBar);
  return place ? InsertClientItemAfter(place, action) : nullptr;
}

QAction* TActionBandPluginManager::AddActionToMenu(QMenu* menu, const std::string& anchor, int, QAction* action) {
  TAnchorPlace place = FindMenuItem(anchor, menu);
  return place ? InsertMenuItemAfter(place, action) : nullptr;
}

QAction* TActionBandPluginManager::AddActionListToBar(QWidget* actionBar, const std::string& anchor, int,
                                                      const QList<QAction*>& actions) {
  return AddListAt(FindClientItem(anchor, actionBar), actions);
}

QAction* TActionBandPluginManager::AddActionListToMenu(QMenu* menu, const std::string& anchor, int,
                                                       const QList<QAction*>& actions) {
  return AddListAt(FindMenuItem(anchor, menu), actions);
}

void TActionBandPluginManager::AddActionList(const std::string& anchor, const QList<QAction*>& actions, int flag) {
  ApplyShortCutTexts(actions);
  for (QWidget* bar : ActionBands()) AddActionListToBar(bar, anchor, flag, actions);
  for (QMenu* menu : PopupMenus()) AddActionListToMenu(menu, anchor, flag, actions);
}

void TActionBandPluginManager::AddActionList(const std::string& anchor, const QList<QAction*>& actions) {
  AddActionList(anchor, actions, 0);
}

void TActionBandPluginManager::AddAction(const std::string& anchor, QAction* action, int flag) {
  ApplyShortCutText(action);
  for (QWidget* bar : ActionBands()) AddActionToBar(bar, anchor, flag, action);
  for (QMenu* menu : PopupMenus()) AddActionToMenu(menu, anchor, flag, action);
}

QList<TIMenuItemAction*> TActionBandPluginManager::AddMenuItems(IInterfaceList* items, QList<QAction*>* actionList,
                                                                const QString& category) {
  QList<TIMenuItemAction*> made;
  if (items == nullptr) return made;
  const int count = items->GetCount();
  for (int i = 0; i < count; ++i) {
    IPtr<IMenuItem> item;
    if (!Supports(items->Get(i).get(), item)) continue;
    auto* action = new TIMenuItemAction(this);
    action->Category = category;
    if (actionList != nullptr) actionList->append(action);
    action->SetMenuItem(item.get());
    // An item whose anchor is found nowhere still gets its action, which is then owned and
    // returned but sits in no bar or menu.
    AddAction(item->GetAnchorName(), action, 0);
    made.append(action);
  }
  return made;
}

void TActionBandPluginManager::ReleaseMenuItems() {
  // dynamic_cast, as the action classes carry no Q_OBJECT macro for qobject_cast. The actions stay
  // where they were placed, with their last caption but no icon, and triggering one does nothing.
  for (QObject* child : children())
    if (auto* action = dynamic_cast<TIMenuItemAction*>(child)) action->SetMenuItem(nullptr);
}

QWidget* TActionBandPluginManager::GetParentHandle() const {
  for (QObject* owner = parent(); owner != nullptr; owner = owner->parent())
    if (auto* widget = qobject_cast<QWidget*>(owner)) return widget;
  return nullptr;
}
