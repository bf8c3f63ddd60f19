#pragma once
// Drives a modal dialog from inside its exec(): while the driver lives, the
// event loop polls for an active modal dialog of type T and hands it to the
// action once, which closes it with OK or Cancel (a dialog it leaves open is
// cancelled).

#include <QApplication>
#include <QTimer>

#include <functional>

namespace {

template <class T>
class TModalDialogDriver {
public:
  explicit TModalDialogDriver(std::function<void(T&)> action) : FAction(std::move(action)) {
    FTimer.setInterval(0);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Poll(); });
    FTimer.start();
  }
  TModalDialogDriver(const TModalDialogDriver&) = delete;
  TModalDialogDriver& operator=(const TModalDialogDriver&) = delete;

  bool Shown() const { return FShown; }

private:
  void Poll() {
    auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    FTimer.stop();
    FShown = true;
    FAction(*dialog);
    // A failed expectation may leave the action early: never leave exec() running.
    if (dialog->isVisible()) dialog->reject();
  }

  std::function<void(T&)> FAction;
  QTimer FTimer;
  bool FShown = false;
};

// The first child of parent (direct or deeper) of type T, else nullptr.
template <class T>
T* FindChildOfType(const QObject* parent) {
  for (QObject* child : parent->findChildren<QObject*>())
    if (auto* found = dynamic_cast<T*>(child)) return found;
  return nullptr;
}

}  // namespace
