// Keys pressed in a view other than the catalog belong to that view. Qt
// matches the window's shortcuts from every widget of the window, and from
// the floating views' windows too (they belong to this one): Ctrl+A typed
// into the file information would select every picture of the catalog, and
// the step after that command gave the catalog the keys for the Delete that
// followed.
#include "browser/mainwindow/MainUnit.h"

#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/ViewManager.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>

#include <utility>

namespace {

bool Carries(const QList<QKeySequence>& shortcuts, const QKeySequence& key) {
  for (const QKeySequence& shortcut : shortcuts)
    if (shortcut == key) return true;
  return false;
}

// A widget below outer answers the key itself, with a shortcut of its own.
bool HasOwnShortcut(const QWidget* outer, const QKeySequence& key) {
  for (const QAction* action : outer->findChildren<QAction*>())
    if (action->isEnabled() && Carries(action->shortcuts(), key)) return true;
  for (const QWidget* widget : outer->findChildren<QWidget*>())
    for (const QAction* action : widget->actions())
      if (action->isEnabled() && Carries(action->shortcuts(), key)) return true;
  for (const QShortcut* shortcut : outer->findChildren<QShortcut*>())
    if (shortcut->isEnabled() && Carries(shortcut->keys(), key)) return true;
  return false;
}

bool WidgetWithin(const QWidget* widget, const QWidget* outer) {
  return widget != nullptr && outer != nullptr && (widget == outer || outer->isAncestorOf(widget));
}

// The key opens a menu of the window's menu bar (Alt and a header's
// underlined letter).
bool OpensMenu(const TMainForm* form, const QKeySequence& key) {
  if (const QMenuBar* bar = form->GetMenuBar())
    for (const QAction* header : bar->actions())
      if (header->isVisible() && QKeySequence::mnemonic(header->text()) == key) return true;
  return false;
}

}  // namespace

// Installed on the application. A key's shortcut-override event travels from
// the widget with the keys up through its parents to its window; it reaches a
// view (or a floating view's window) only when none of the widgets below
// wanted the key for itself (an edit field takes Ctrl+A and Delete there).
// Accepted, the override makes the key a key press of the widget with the
// keys instead of the window's shortcut.
class TMainFormViewKeys final : public QObject {
public:
  explicit TMainFormViewKeys(TMainForm* form) : QObject(form), FForm(form) {
    connect(qApp, &QApplication::focusChanged, this, &TMainFormViewKeys::FocusChanged);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) Press(watched);
    if (event->type() == QEvent::KeyPress) return KeyPress(watched, static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::ShortcutOverride) return ShortcutOverride(watched, static_cast<QKeyEvent*>(event));
    return false;
  }

private:
  bool ShortcutOverride(QObject* watched, QKeyEvent* event) {
    const QKeySequence key(event->keyCombination());
    if (watched == FForm->GetMenuBar()) return MenuBarShortcutOverride(event, key);
    // A floating view is a window of its own: none of this window's
    // commands runs from its keys, and none of its menus opens, whichever of
    // its widgets has them (or none).
    if (auto* floating = dynamic_cast<TFloatingViewForm*>(watched)) {
      if (floating->parentWidget() == nullptr || floating->parentWidget()->window() != FForm ||
          (FForm->CommandOfKey(key) == nullptr && !OpensMenu(FForm, key)) || HasOwnShortcut(floating, key))
        return false;
      event->accept();
      return true;
    }
    // A docked view other than the catalog: the window's commands on the
    // catalog's selection or its files do not run from its keys; the
    // window's own commands (play, refresh, back and forward, help) do, and
    // the keys then stay where they were.
    auto* view = dynamic_cast<TView*>(watched);
    if (view == nullptr || view->window() != FForm || view != DockedViewWithTheKeys() ||
        dynamic_cast<TBrowserCatalogView*>(view) != nullptr)
      return false;
    QAction* command = FForm->CommandOfKey(key);
    if (command == nullptr || HasOwnShortcut(view, key)) return false;
    event->accept();
    if (FForm->IsWindowCommand(command)) FPending = {QApplication::focusWidget(), event->keyCombination(), command};
    return true;
  }

  // The menu bar takes the keys in its keyboard mode: after Alt alone, and
  // after Escape closed one of its menus (opened by its letter or a click).
  // Its own keys (arrows, its letters, Return, Escape) stay its own; a key of
  // a window's command counts as pressed where the keys return from it: in
  // a docked view it acts there or nowhere, as pressed there, and the menu
  // bar gives the keys back. Asked from the menu bar, the view's rule never
  // saw such a key: Ctrl+A and Delete took every picture of the catalog.
  bool MenuBarShortcutOverride(QKeyEvent* event, const QKeySequence& key) {
    QWidget* back = FKeysReturnTo;
    if (QApplication::focusWidget() != FForm->GetMenuBar() || back == nullptr || back->window() != FForm ||
        !back->isVisible() || FForm->CommandOfKey(key) == nullptr)
      return false;
    TView* view = DockedViewOf(back);
    if (view == nullptr || dynamic_cast<TBrowserCatalogView*>(view) != nullptr) return false;
    // The focus moved, the menu bar leaves its keyboard mode; the key's press
    // follows the focus to the view.
    back->setFocus(Qt::MenuBarFocusReason);
    QKeyEvent again(QEvent::ShortcutOverride, event->key(), event->modifiers(), event->nativeScanCode(),
                    event->nativeVirtualKey(), event->nativeModifiers(), event->text(), event->isAutoRepeat(),
                    event->count());
    again.ignore();
    QCoreApplication::sendEvent(back, &again);
    // Not taken there: the view's own shortcut of the key runs, as in the view.
    if (!again.isAccepted()) return false;
    event->accept();
    return true;
  }

  // Where the keys return when the menu bar gives them back: the widget
  // that had them when it took them.
  void FocusChanged(QWidget* old, QWidget* now) {
    QMenuBar* bar = FForm->GetMenuBar();
    if (bar == nullptr || !WidgetWithin(now, bar) || WidgetWithin(old, bar)) return;
    if (old != nullptr && old->window()->windowType() == Qt::Popup) return;
    FKeysReturnTo = old;
  }

  bool KeyPress(QObject* watched, QKeyEvent* event) {
    // The press comes to the widget's window first, then to the widget.
    if (!watched->isWidgetType() || (FPending.Widget.isNull() && FPending.Command.isNull())) return false;
    const TPending pending = std::exchange(FPending, TPending{});
    if (watched != pending.Widget || event->keyCombination() != pending.Key || pending.Command.isNull()) return false;
    // The window's key: its command runs when it can, else nothing does.
    if (pending.Command->isEnabled()) FForm->RunCommandFromViewKey(pending.Command, pending.Widget);
    return true;
  }

  // A press anywhere in a docked view gives it the keys, as a press on a
  // floating view's window does: a part that takes no keys (an information
  // view's empty room, the preview's picture) left them where they were,
  // the catalog's among them, and a Delete that followed took its pictures.
  // Qt has given a widget that takes the keys by a click its own already.
  void Press(QObject* watched) {
    if (!watched->isWidgetType()) return;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != FForm) return;
    if (TView* view = DockedViewOf(widget)) view->TakeKeys();
  }

  // The view of this window's manager that holds widget (views nest: a
  // view's own parts, a join view's tabs): the innermost one the manager
  // lists.
  TView* DockedViewOf(QWidget* widget) const {
    TViewManager* manager = FForm->GetViewManager();
    if (manager == nullptr) return nullptr;
    for (QWidget* up = widget; up != nullptr && up != FForm; up = up->parentWidget())
      if (auto* view = dynamic_cast<TView*>(up); view != nullptr && manager->Views().Contains(view)) return view;
    return nullptr;
  }

  // The view whose widget has the keys.
  TView* DockedViewWithTheKeys() const { return DockedViewOf(QApplication::focusWidget()); }

  struct TPending {
    QPointer<QWidget> Widget;
    QKeyCombination Key;
    QPointer<QAction> Command;
  };
  TMainForm* FForm;
  TPending FPending;
  QPointer<QWidget> FKeysReturnTo;
};

QAction* TMainForm::CommandOfKey(const QKeySequence& key) const {
  for (QAction* action : findChildren<QAction*>()) {
    if (!Carries(action->shortcuts(), key)) continue;
    // A view's own actions are the view's.
    bool inView = false;
    for (QObject* up = action->parent(); up != nullptr && !inView; up = up->parent())
      inView = dynamic_cast<TView*>(up) != nullptr;
    if (!inView) return action;
  }
  return nullptr;
}

bool TMainForm::IsWindowCommand(const QAction* action) const {
  return action == PlayAction || action == RefreshAction || action == BackAction || action == ForwardAction ||
         action == HelpContentAction;
}

void TMainForm::RunCommandFromViewKey(QAction* command, QWidget* keys) {
  const QPointer<QWidget> before = std::exchange(FKeysOfCommand, QPointer<QWidget>(keys));
  command->trigger();
  FKeysOfCommand = before;
}

void TMainForm::InstallViewKeys() { qApp->installEventFilter(new TMainFormViewKeys(this)); }
