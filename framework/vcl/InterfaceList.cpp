/*
 * Keeps an ordered list of counted interface references, with each access to FItems made under
 * FLock. A reference that leaves the list is moved into a local that outlives the lock, so the
 * Release that may destroy the object runs after unlocking. A destructor can therefore take its
 * time or call back into the list without holding up other threads.
 */
#include "framework/vcl/InterfaceList.h"

#include <utility>

namespace {
// Entries are compared by object identity, as the same object may be handed
// in through different interfaces.
IPtr<IInterface> Identity(IInterface* item) { return Query<IInterface>(item); }
}  // namespace

// The caller must hold FLock, or the size passed as limit may be out of date by the time the index
// is used.
void TInterfaceList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit)
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
}

IPtr<IInterface> TInterfaceList::Get(int index) {
  std::lock_guard guard(FLock);
  CheckIndex(index, static_cast<int>(FItems.size()));
  // The returned reference is counted before the guard unlocks, so the object stays alive even if
  // another thread removes the entry right afterwards.
  return FItems[index];
}

void TInterfaceList::Put(int index, IInterface* item) {
  IPtr<IInterface> old;
  {
    std::lock_guard guard(FLock);
    CheckIndex(index, static_cast<int>(FItems.size()));
    old = std::exchange(FItems[index], IPtr<IInterface>(item));
  }
}

int TInterfaceList::GetCount() {
  std::lock_guard guard(FLock);
  return static_cast<int>(FItems.size());
}

void TInterfaceList::SetCount(int count) {
  if (count < 0) throw EListError("Ungültige Listenanzahl (" + std::to_string(count) + ")");
  std::vector<IPtr<IInterface>> dropped;
  {
    std::lock_guard guard(FLock);
    // Shrinking moves the tail out first, so resize destroys only empty references. Growing fills
    // the new places with empty references.
    if (static_cast<size_t>(count) < FItems.size())
      dropped.assign(std::make_move_iterator(FItems.begin() + count), std::make_move_iterator(FItems.end()));
    FItems.resize(count);
  }
}

void TInterfaceList::Clear() {
  std::vector<IPtr<IInterface>> dropped;
  {
    std::lock_guard guard(FLock);
    dropped.swap(FItems);
  }
}

void TInterfaceList::Delete(int index) {
  IPtr<IInterface> old;
  {
    std::lock_guard guard(FLock);
    CheckIndex(index, static_cast<int>(FItems.size()));
    // Moving leaves an empty reference behind, so the erase releases nothing under the lock.
    old = std::move(FItems[index]);
    FItems.erase(FItems.begin() + index);
  }
}

void TInterfaceList::Exchange(int index1, int index2) {
  std::lock_guard guard(FLock);
  CheckIndex(index1, static_cast<int>(FItems.size()));
  CheckIndex(index2, static_cast<int>(FItems.size()));
  std::swap(FItems[index1], FItems[index2]);
}

IPtr<IInterface> TInterfaceList::First() {
  std::lock_guard guard(FLock);
  return FItems.empty() ? nullptr : FItems.front();
}

IPtr<IInterface> TInterfaceList::Last() {
  std::lock_guard guard(FLock);
  return FItems.empty() ? nullptr : FItems.back();
}

int TInterfaceList::IndexOf(IInterface* item) {
  // A null item has an empty identity and so finds the first empty entry. The entries' own
  // QueryInterface calls below run with the lock held.
  IPtr<IInterface> wanted = Identity(item);
  std::lock_guard guard(FLock);
  for (size_t i = 0; i < FItems.size(); ++i)
    if (Identity(FItems[i].get()) == wanted) return static_cast<int>(i);
  return -1;
}

int TInterfaceList::Add(IInterface* item) {
  std::lock_guard guard(FLock);
  FItems.emplace_back(item);
  return static_cast<int>(FItems.size()) - 1;
}

void TInterfaceList::Insert(int index, IInterface* item) {
  std::lock_guard guard(FLock);
  // The limit is one more than the size, so that an index equal to the size appends: a list of 3
  // takes 0 to 3.
  CheckIndex(index, static_cast<int>(FItems.size()) + 1);
  FItems.emplace(FItems.begin() + index, item);
}

int TInterfaceList::Remove(IInterface* item) {
  // Declared before the guard, because locals are destroyed in reverse order: the lock goes first,
  // then the reference.
  IPtr<IInterface> old;
  std::lock_guard guard(FLock);
  // IndexOf locks FLock again while it is held here, which requires a recursive mutex. Holding it
  // throughout keeps the index valid until the erase.
  int index = IndexOf(item);
  if (index >= 0) {
    old = std::move(FItems[index]);
    FItems.erase(FItems.begin() + index);
  }
  return index;
}

IPtr<IInterfaceList> NewInterfaceList() { return IPtr<IInterfaceList>(NewObject<TInterfaceList>()); }
