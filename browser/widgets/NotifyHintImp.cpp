/*
 * Opens a separate arrow window for each Show and holds it and the shared owner through guarded
 * pointers, which turn null when Qt destroys the widget.
 */
#include "browser/widgets/NotifyHintImp.h"

#include "browser/widgets/SimpleHintWindow.h"
#include "framework/ChangeNotifierImp.h"

#include <QPointer>
#include <QWidget>

namespace {
QPointer<QWidget>& Owner() {
  static QPointer<QWidget> owner;
  return owner;
}
}  // namespace

TBaseNotifyHint::TBaseNotifyHint() : FChangeNotifier(NewChangeNotifier()) {}

void TNotifyHint::Show() {
  auto* window = new TSimpleHintArrowWindow(GetNotifyHintOwner());
  // Closing deletes the window, which also clears FWindow; otherwise closed hints would pile up
  // until their owner is destroyed.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->move(FPosition.X, FPosition.Y);
  window->ActivateHintTimed(FPosition.X, FPosition.Y, FText, FDisplayTime);
  FWindow = window;
}

TSimpleHintArrowWindow* TNotifyHint::GetHintWindow() const { return FWindow.data(); }

IPtr<IInterface> TINotifyHintCreator::CreateInterface() {
  IPtr<INotifyHint> hint(NewObject<TNotifyHint>());
  return Query<IInterface>(hint);
}

void SetNotifyHintOwner(QWidget* owner) { Owner() = owner; }

QWidget* GetNotifyHintOwner() { return Owner().data(); }
