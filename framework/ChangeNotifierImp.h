#pragma once
// The plain change notifier, used on one thread.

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

class TIChangeNotifierCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TIChangeNotifierCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  IPtr<IInterface> CreateInterface() override;
};

IPtr<IChangeNotifier> NewChangeNotifier();
