/*
 * Holds procedures back until start-up is done, then runs them in the order added. A registration
 * runs at once if the interface factory is assigned; otherwise it joins the one list in holder,
 * which is made on first request.
 */
#include "framework/AfterInitializationImp.h"

#include "framework/ChangeNotifierImp.h"
#include "framework/InterfaceFactoryTools.h"

#include <mutex>

TAfterInitialization::TAfterInitialization() : FChangeNotifier(NewChangeNotifier()) {}

void TAfterInitialization::Clear() { FList.reset(); }

void TAfterInitialization::EnsureList() {
  if (!FList) FList = std::make_unique<std::vector<TAfterInitializationProc>>();
}

void TAfterInitialization::Add(TAfterInitializationProc proc) {
  EnsureList();
  FList->push_back(std::move(proc));
}

void TAfterInitialization::Execute(bool clear) {
  if (!FList) return;
  // Index walk: an entry may add further entries, which then run too.
  for (size_t i = 0; FList && i < FList->size(); ++i) {
    // Works on a copy, since an entry that calls Add can make the vector reallocate, and one that
    // calls Clear destroys it.
    TAfterInitializationProc proc = (*FList)[i];
    proc();
  }
  // Subscribers hear of the run with the list itself as sender.
  FChangeNotifier->Notify(0, AsIInterface());
  if (clear) Clear();
}

namespace {
std::mutex holderLock;
IPtr<IAfterInitialization> holder;
}  // namespace

IPtr<IAfterInitialization> GetAfterInitialization() {
  std::lock_guard guard(holderLock);
  if (!holder) holder = IPtr<IAfterInitialization>(NewObject<TAfterInitialization>());
  return holder;
}

void RegisterNowOrAfterInitialization(const TAfterInitializationProc& registration) {
  if (IsInterfaceFactoryAssigned())
    registration();
  else
    GetAfterInitialization()->Add(registration);
}

void FinalizeAfterInitialization() {
  // Declared before the guard, so it is destroyed after the unlock and the list's release runs
  // outside holderLock.
  IPtr<IAfterInitialization> old;
  std::lock_guard guard(holderLock);
  old.swap(holder);
}
