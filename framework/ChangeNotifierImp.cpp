/*
 * Keeps a list of handlers and calls them in subscription order. One mutex guards the list and its
 * items' fields. A round walks a copy of shared pointers, so a removed item stays valid until the
 * round has passed it. Removal clears Subscribed, then waits on the condition variable that ending
 * calls signal.
 */
#include "framework/ChangeNotifierImp.h"

#include "platform/MainThread.h"

#include <algorithm>

void TChangeNotifier::Subscribe(TChangeHandler handler, std::intptr_t userValue) {
  std::lock_guard guard(FLock);
  for (const TItemPtr& item : FItems) {
    // A handler is listed once: subscribing it with 1 and then 2 leaves one item, in its old
    // place, with 2.
    if (item->Handler == handler) {
      item->UserValue = userValue;
      return;
    }
  }
  auto item = std::make_shared<TChangeNotifierItem>();
  item->Handler = handler;
  item->UserValue = userValue;
  FItems.push_back(std::move(item));
}

void TChangeNotifier::Unsubscribe(TChangeHandler handler) {
  std::unique_lock lock(FLock);
  for (auto it = FItems.begin(); it != FItems.end(); ++it) {
    if ((*it)->Handler == handler) {
      std::vector<TItemPtr> removed{*it};
      // Rounds already under way hold this item in their copy, so the flag, not the erasure, makes
      // them skip it.
      removed.front()->Subscribed = false;
      FItems.erase(it);
      WaitForCallsElsewhere(lock, removed);
      return;
    }
  }
}

void TChangeNotifier::Clear() {
  std::unique_lock lock(FLock);
  std::vector<TItemPtr> removed;
  // The list is emptied before the wait releases the lock, so handlers subscribed meanwhile are
  // kept.
  removed.swap(FItems);
  for (const TItemPtr& item : removed) item->Subscribed = false;
  WaitForCallsElsewhere(lock, removed);
}

void TChangeNotifier::WaitForCallsElsewhere(std::unique_lock<std::mutex>& lock, const std::vector<TItemPtr>& items) {
  const std::thread::id self = std::this_thread::get_id();
  FCallEnded.wait(lock, [&] {
    for (const TItemPtr& item : items)
      for (std::thread::id thread : item->RunningIn)
        if (thread != self) return false;
    return true;
  });
}

void TChangeNotifier::Notify(std::intptr_t code, IInterface* sender) { NotifyAll(code, sender); }

void TChangeNotifier::NotifyAll(std::intptr_t code, IInterface* sender) {
  IPtr<IInterface> self(AsIInterface());  // the notifier outlives its own notification
  IInterface* effectiveSender = sender ? sender : self.get();
  const std::thread::id thread = std::this_thread::get_id();
  std::vector<TItemPtr> round;
  {
    std::lock_guard guard(FLock);
    round = FItems;
  }
  for (const TItemPtr& item : round) {
    TChangeHandler handler;
    std::intptr_t userValue;
    {
      // The check and the RunningIn entry share one lock: a removal either comes first and
      // prevents the call, or finds the entry and waits.
      std::lock_guard guard(FLock);
      if (!item->Subscribed) continue;
      handler = item->Handler;
      userValue = item->UserValue;
      item->RunningIn.push_back(thread);
    }
    try {
      handler(effectiveSender, code, userValue);
    } catch (...) {
    }
    std::lock_guard guard(FLock);
    // Removes one entry only: after a nested call, {T, T} becomes {T} and the outer call still
    // counts.
    item->RunningIn.erase(std::find(item->RunningIn.begin(), item->RunningIn.end(), thread));
    // Removal clears the flag before waiting, so an item still subscribed has no waiter to wake.
    if (!item->Subscribed) FCallEnded.notify_all();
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
