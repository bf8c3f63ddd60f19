#pragma once
// The plain change notifier, used on one thread, and the thread-safe one that
// delivers notifications raised in workers on the main thread.

#include "framework/ChangeNotifierInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Every notifier (the tree's, the localizer's, the after-initialization list's)
// goes through NotifyAll, which holds these rules:
// - A round calls the handlers subscribed when it starts, in order; one added
//   during the round waits for the next, and one removed before its turn
//   (by an earlier handler or by another thread) is not called.
// - No lock is held while a handler runs, so a handler may (un)subscribe,
//   notify again, or free another subscriber it has just unsubscribed.
// - Unsubscribe and Clear may be called from any thread. Called while the
//   handler runs in another thread, they wait until that call has returned,
//   so afterwards the subscriber may go. A call further up the caller's own
//   stack is not waited for (it cannot return first); a handler must
//   therefore not wait for a thread that may be unsubscribing it.
class TChangeNotifier : public TInterfaceImp, public IChangeNotifier {
  BV_CLASS(TChangeNotifier, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IChangeNotifier)
public:
  void Subscribe(TChangeHandler handler, std::intptr_t userValue) override;
  void Unsubscribe(TChangeHandler handler) override;
  void Clear() override;
  // Exceptions of a handler are swallowed, so one failing subscriber does not
  // keep the others from hearing of the change.
  void Notify(std::intptr_t code, IInterface* sender) override;

protected:
  struct TChangeNotifierItem {
    TChangeHandler Handler;
    std::intptr_t UserValue = 0;
    bool Subscribed = true;
    std::vector<std::thread::id> RunningIn;  // one entry per call under way
  };
  using TItemPtr = std::shared_ptr<TChangeNotifierItem>;
  void NotifyAll(std::intptr_t code, IInterface* sender);

private:
  // Under FLock: waits until no call of these items runs in another thread.
  void WaitForCallsElsewhere(std::unique_lock<std::mutex>& lock, const std::vector<TItemPtr>& items);

  std::mutex FLock;
  std::condition_variable FCallEnded;
  std::vector<TItemPtr> FItems;
};

// Notify from a worker runs the handlers on the main thread (platform
// Synchronize) and returns once they have run, so handlers may touch what only
// the main thread may touch. The main thread waits for workers only through
// WaitDraining, which runs such notifications while it waits, so a notifying
// worker never deadlocks it. Once the main-thread loop has ended (shut-down),
// or when no main thread was ever named, a worker's notification is dropped.
class TThreadSafeChangeNotifier : public TChangeNotifier {
  BV_CLASS(TThreadSafeChangeNotifier, TChangeNotifier)
public:
  void Notify(std::intptr_t code, IInterface* sender) override;
};

class TIChangeNotifierCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TIChangeNotifierCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  IPtr<IInterface> CreateInterface() override;
};

IPtr<IChangeNotifier> NewChangeNotifier();
IPtr<IChangeNotifier> NewThreadSafeChangeNotifier();
