/*
 * Keeps untyped pointers in a vector and reports non-nil items that come or go through the virtual
 * Notify, after the vector has changed. Clear and SetCount shrink through Delete, one item at a
 * time, so that owned items are reported singly; Exchange, Move and Sort only reorder and report
 * nothing. Index arguments pass CheckIndex before the vector is touched, so a bad index leaves the
 * list as it was.
 */
#include "framework/vcl/List.h"

#include "framework/vcl/StableSortOrder.h"

#include <algorithm>
#include <string>

void TList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit)
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
}

int TList::Add(void* item) {
  FList.push_back(item);
  if (item) Notify(item, lnAdded);
  return GetCount() - 1;
}

void TList::Insert(int index, void* item) {
  // The limit is one more than the count because inserting at the end is allowed: with 3 items,
  // index 3 appends and index 4 raises.
  CheckIndex(index, GetCount() + 1);
  FList.insert(FList.begin() + index, item);
  if (item) Notify(item, lnAdded);
}

void TList::Delete(int index) {
  CheckIndex(index, GetCount());
  void* item = FList[index];
  FList.erase(FList.begin() + index);
  if (item) Notify(item, lnDeleted);
}

int TList::Remove(void* item) {
  int index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* item) {
  int index = IndexOf(item);
  if (index < 0) return nullptr;
  FList.erase(FList.begin() + index);
  if (item) Notify(item, lnExtracted);
  return item;
}

int TList::IndexOf(void* item) {
  auto found = std::find(FList.begin(), FList.end(), item);
  return found == FList.end() ? -1 : static_cast<int>(found - FList.begin());
}

void TList::Exchange(int index1, int index2) {
  CheckIndex(index1, GetCount());
  CheckIndex(index2, GetCount());
  std::swap(FList[index1], FList[index2]);
}

void TList::Move(int curIndex, int newIndex) {
  CheckIndex(curIndex, GetCount());
  CheckIndex(newIndex, GetCount());
  auto first = FList.begin();
  // The items between the two indexes shift by one place. In a b c d e, moving 1 to 3 gives a c d
  // b e, and 3 to 1 gives a d b c e.
  if (curIndex < newIndex)
    std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
  else if (newIndex < curIndex)
    std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
}

void TList::Sort(const TListSortCompare& compare) {
  if (!compare || GetCount() < 2) return;
  std::vector<void*> items = FList;
  std::vector<int> order =
      StableSortOrder(static_cast<int>(items.size()), [&](int a, int b) { return compare(items[a], items[b]); });
  // A comparer that changed the list leaves the order meaningless.
  if (FList.size() != items.size()) throw EListError("Die Liste wurde beim Sortieren verändert");
  // order[i] is the old index of the item that goes to place i: for c a b the order 1 2 0 gives a
  // b c.
  for (std::size_t i = 0; i < order.size(); ++i) FList[i] = items[order[i]];
}

void TList::Clear() {
  while (!FList.empty()) Delete(GetCount() - 1);
  FList.shrink_to_fit();
}

void TList::SetCount(int count) {
  if (count < 0) throw EListError("Ungültige Listenanzahl (" + std::to_string(count) + ")");
  while (GetCount() > count) Delete(GetCount() - 1);
  FList.resize(count, nullptr);
}

void* TList::Get(int index) {
  CheckIndex(index, GetCount());
  return FList[index];
}

void TList::Put(int index, void* item) {
  CheckIndex(index, GetCount());
  void* old = FList[index];
  FList[index] = item;
  if (old) Notify(old, lnDeleted);
  if (item) Notify(item, lnAdded);
}

void* TList::First() { return Get(0); }

// On an empty list this asks for index -1, which CheckIndex turns into EListError.
void* TList::Last() { return Get(GetCount() - 1); }

void TList::BeforeDestruction() { Clear(); }

void TList::Notify(void*, TListNotification) {}
