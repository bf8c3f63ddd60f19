#include "framework/ChangeNotifierImp.h"

#include "platform/MainThread.h"

void TChangeNotifier::Subscribe(TChangeHandler handler, std::intptr_t userValue) {
  for (auto& item : FItems) {
    if (item.Handler == handler) {
      item.UserValue = userValue;
      return;
    }
  }
  FItems.push_back({handler, userValue});
}

void TChangeNotifier::Unsubscribe(TChangeHandler handler) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it) {
    if (it->Handler == handler) {
      FItems.erase(it);
      return;
    }
  }
}

void TChangeNotifier::Clear() { FItems.clear(); }

void TChangeNotifier::Notify(std::intptr_t code, IInterface* sender) { NotifyAll(code, sender); }

void TChangeNotifier::NotifyAll(std::intptr_t code, IInterface* sender) {
  IPtr<IInterface> self(AsIInterface());  // the notifier outlives its own notification
  IInterface* effectiveSender = sender ? sender : self.get();
  std::vector<TChangeNotifierItem> items = FItems;
  for (const auto& item : items) {
    try {
      item.Handler(effectiveSender, code, item.UserValue);
    } catch (...) {
    }
  }
}

void TThreadSafeChangeNotifier::Notify(std::intptr_t code, IInterface* sender) {
  if (IsMainThread()) {
    NotifyAll(code, sender);
    return;
  }
  // The worker blocks until the call has run, so the sender and this notifier
  // stay alive through the caller's references while the main thread uses them.
  try {
    Synchronize([this, code, sender] { NotifyAll(code, sender); });
  } catch (const EMainThreadEnded&) {
  }
}

IPtr<IInterface> TIChangeNotifierCreator::CreateInterface() {
  return Query<IInterface>(NewObject<TChangeNotifier>());
}

IPtr<IChangeNotifier> NewChangeNotifier() { return IPtr<IChangeNotifier>(NewObject<TChangeNotifier>()); }

IPtr<IChangeNotifier> NewThreadSafeChangeNotifier() {
  return IPtr<IChangeNotifier>(NewObject<TThreadSafeChangeNotifier>());
}
