#pragma once
// The plain change notifier, used on one thread, and the thread-safe one that
// delivers notifications raised in workers on the main thread.

#include "framework/ChangeNotifierInt.h"
#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"

#include <vector>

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
    std::intptr_t UserValue;
  };
  // Calls the handlers of a copy of the list, so a handler may (un)subscribe.
  void NotifyAll(std::intptr_t code, IInterface* sender);

private:
  std::vector<TChangeNotifierItem> FItems;
};

// Notify from a worker runs the handlers on the main thread (platform
// Synchronize) and returns once they have run, so handlers may touch what only
// the main thread may touch. The main thread waits for workers only through
// WaitDraining, which runs such notifications while it waits, so a notifying
// worker never deadlocks it. Once the main-thread loop has ended (shut-down),
// or when no main thread was ever named, a worker's notification is dropped.
// Subscribing and unsubscribing stay main-thread operations.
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
