// The step after every command of the main window and the catalog: the
// catalog has the keys again and something selected.
#include "browser/mainwindow/MainUnit.h"

#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/mainwindow/BrowserMainWindowHooks.h"
#include "views/docking/ViewManager.h"
#include "views/info/SlideShowControlInterfaces.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

// The user's own press of a key or a mouse button, on any window of ours.
bool IsUserPress(const QEvent* event) {
  const QEvent::Type type = event->type();
  return (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress) &&
         event->spontaneous();
}

class TUserPressWatch final : public QObject {
 public:
  TUserPressWatch(QObject* owner, std::function<void()> onPress) : QObject(owner), FOnPress(std::move(onPress)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (IsUserPress(event)) FOnPress();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> FOnPress;
};

// After a command that a key pressed in a docked view ran, the keys stay in
// that view until the user's next press. What the command set going may take
// them later: a rescan empties the selection for a moment, the information
// views hide their fields with nothing to show, and the focus fell on to the
// next widget of the window, the catalog among them, where a Delete would
// take the selected files. Meanwhile the view itself holds them, and its
// widget gets them back once it shows again.
class TKeysHomeGuard final : public QObject {
 public:
  TKeysHomeGuard(QWidget* form, QWidget* home) : QObject(form), FForm(form), FHome(home) {
    qApp->installEventFilter(this);
    QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
      const bool inForm = now != nullptr ? now->window() == FForm : QApplication::activeWindow() == FForm;
      if (inForm && !Holds(now)) ComeBackSoon();
    });
    // The command may have moved them already.
    ComeBackSoon();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The user's own press decides where the keys go from now on.
    if (IsUserPress(event)) {
      FEnded = true;
      deleteLater();
    } else if (watched == FHome && (event->type() == QEvent::Show || event->type() == QEvent::EnabledChange)) {
      ComeBackSoon();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  // The widget with the keys, or the view that holds them while it is hidden.
  QWidget* Keeper() const {
    if (!FHome) return nullptr;
    if (FHome->isVisible() && FHome->isEnabled()) return FHome;
    for (QWidget* up = FHome->parentWidget(); up != nullptr && up != FForm; up = up->parentWidget())
      if (up->isVisible() && up->isEnabled()) return up;
    return nullptr;
  }

  bool Holds(const QWidget* widget) const {
    return widget != nullptr && FHome && (widget == FHome || FHome->isAncestorOf(widget) || widget == Keeper());
  }

  void ComeBackSoon() {
    // After the change that moved them is through.
    QTimer::singleShot(0, this, [this] {
      if (FEnded || !FForm || QApplication::activeModalWidget() != nullptr) return;
      QWidget* focus = QApplication::focusWidget();
      // Keys in another window (a box the command showed) are left there.
      if (focus != nullptr ? focus->window() != FForm : QApplication::activeWindow() != FForm) return;
      QWidget* keeper = Keeper();
      if (keeper != nullptr && focus != keeper && !(keeper == FHome && FHome->isAncestorOf(focus)))
        keeper->setFocus(Qt::OtherFocusReason);
    });
  }

  QPointer<QWidget> FForm;
  QPointer<QWidget> FHome;
  bool FEnded = false;
};

}  // namespace

void TMainForm::FollowCommand(QAction* action) {
  if (action == nullptr || action->property(CommandStepProperty).toBool()) return;
  action->setProperty(CommandStepProperty, true);
  // Connected after the command's own slot: it runs when the command,
  // its dialogs included, is through.
  QObject::connect(action, &QAction::triggered, this, [this] { CommandDone(); });
}

QWidget* TMainForm::CatalogWidget() const {
  if (BrowserApplication) {
    if (IPtr<ISlideShowTreeControl> tree = BrowserApplication->GetActiveTreeControl())
      if (auto* view = dynamic_cast<QWidget*>(tree->ViewObject()); view != nullptr && view->window() == this)
        return view;
  }
  if (ViewManager == nullptr) return nullptr;
  // The catalog shown: while a new layout comes in, the old one may still
  // be listed, hidden, until it goes.
  TBrowserCatalogView* found = nullptr;
  for (TView* view : ViewManager->Views().ToVector())
    if (auto* catalog = dynamic_cast<TBrowserCatalogView*>(view); catalog != nullptr && (found == nullptr || catalog->isVisible()))
      found = catalog;
  return found;
}

void TMainForm::CommandDone() {
  SetActionsEnabled();
  // A key pressed in a docked view ran the command: the keys go back there,
  // and stay there until the user's next press.
  FKeysHome = FKeysOfCommand;
  const QObjectList children = this->children();
  for (QObject* child : children)
    if (auto* guard = dynamic_cast<TKeysHomeGuard*>(child)) delete guard;
  if (FKeysHome) new TKeysHomeGuard(this, FKeysHome);
  // Still inside a dialog (the command ran from one), or the window goes.
  if (FClosing || FormCreated || !isVisible() || isMinimized() || QApplication::activeModalWidget() != nullptr ||
      !BrowserApplication)
    return;
  // A dialog the command showed may leave no window active (or the desktop
  // hands the activation to another window of ours): the command came from
  // this window, so it comes back here. Asked even when this window seems
  // active: a window the command opened and closed may have had the keys
  // from the X server before its events were read (a loaded machine), and
  // they then fell to no window at all. The request follows the closing, so
  // it is the last word; a window that has the keys is unchanged by it.
  activateWindow();
  TakeTheKeys();
  WatchComeback();
  // What the command left queued (a new layout's views following the
  // others, a dialog's focus going back) runs before the catalog is looked
  // at once more.
  QTimer::singleShot(0, this, [this] {
    if (FClosing || !isVisible() || QApplication::activeModalWidget() != nullptr) return;
    if (QApplication::activeWindow() == nullptr && !isMinimized()) activateWindow();
    TakeTheKeys();
  });
}

void TMainForm::WatchComeback() {
  // The window the command closed (a player, a dialog) may hand the focus
  // back only after this step: then the first change decides.
  FComebackUntil = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  if (FComebackWatched) return;
  FComebackWatched = true;
  // What the focus does after the user's next press is the user's doing: a
  // click into another window of ours reads as a loss and a gain, and on a
  // loaded machine the program may read the loss alone, after the X server
  // has handed the keys on; bringing this window back then took them from
  // the window the user chose.
  qApp->installEventFilter(new TUserPressWatch(this, [this] { FComebackUntil = {}; }));
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
    if (std::chrono::steady_clock::now() >= FComebackUntil) return;
    FComebackUntil = {};
    if (now != nullptr || FClosing || !isVisible() || isMinimized() || QApplication::activeModalWidget() != nullptr)
      return;
    activateWindow();
    TakeTheKeys();
  });
}

void TMainForm::TakeTheKeys() {
  if (FKeysHome && FKeysHome->window() == this) {
    // Hidden for a moment (its view shows nothing while a rescan runs), it
    // gets them back from its guard when it shows again.
    if (FKeysHome->isVisible() && FKeysHome->isEnabled()) FKeysHome->setFocus(Qt::OtherFocusReason);
    return;
  }
  QWidget* catalog = CatalogWidget();
  if (catalog == nullptr || !BrowserApplication) return;
  // Focused first: the tree view the focus enters becomes the active one.
  catalog->setFocus(Qt::OtherFocusReason);
  IPtr<ISlideShowTreeControl> tree = BrowserApplication->GetActiveTreeControl();
  if (!tree)
    if (auto* view = dynamic_cast<TBrowserCatalogView*>(catalog)) tree = Query<ISlideShowTreeControl>(view->AsIInterface());
  BrowserApplication->EnsureSelection(tree.get());
}
