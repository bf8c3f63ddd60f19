/*
 * Stores 32-bit integers directly in the pointer slots of a TList, with no allocation per value.
 * ToItem and FromItem convert at the boundary, and the other methods mostly forward to the list.
 * Clone builds on Assign, which reads its source through IIntegerList and so accepts other
 * implementations.
 */
#include "browser/services/IntegerListImp.h"

#include <cstdint>

namespace {
// Widening through intptr_t keeps the sign, so -1 comes back as -1. Equal values give equal
// pointers, which IndexOf and Remove depend on.
void* ToItem(std::int32_t value) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(value)); }
std::int32_t FromItem(void* item) { return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(item)); }
}  // namespace

TInterfacedIntegerList::TInterfacedIntegerList() : FList(NewObject<TList>()) {}

int TInterfacedIntegerList::Add(std::int32_t value) { return FList->Add(ToItem(value)); }

void TInterfacedIntegerList::Insert(int index, std::int32_t value) { FList->Insert(index, ToItem(value)); }

int TInterfacedIntegerList::IndexOf(std::int32_t value) { return FList->IndexOf(ToItem(value)); }

std::int32_t TInterfacedIntegerList::GetItem(int index) { return FromItem(FList->Get(index)); }

void TInterfacedIntegerList::SetItem(int index, std::int32_t value) { FList->Put(index, ToItem(value)); }

void TInterfacedIntegerList::AddRange(std::int32_t from, std::int32_t to, std::int32_t step) {
  if (step == 0) throw EListError("Schrittweite 0 ist nicht erlaubt");
  // 64 bits, so a run ending near the top of the range does not wrap around.
  const std::int64_t magnitude = step < 0 ? -static_cast<std::int64_t>(step) : step;
  // From 1 to 10 with step 3 or -3 adds 1, 4, 7 and 10. The cast back is exact because value never
  // exceeds to.
  for (std::int64_t value = from; value <= to; value += magnitude) FList->Add(ToItem(static_cast<std::int32_t>(value)));
}

int TInterfacedIntegerList::GetCount() { return FList->GetCount(); }

void TInterfacedIntegerList::Clear() { FList->Clear(); }

void TInterfacedIntegerList::Delete(int index) { FList->Delete(index); }

int TInterfacedIntegerList::Remove(std::int32_t value) { return FList->Remove(ToItem(value)); }

void TInterfacedIntegerList::Clone(IPtr<IIntegerList>& list) {
  // The class's own virtual constructor, so a descendant clones into its own kind.
  TObject* copy = ClassType()->Create();
  IPtr<IIntegerList> result = Query<IIntegerList>(dynamic_cast<TInterfacedIntegerList*>(copy));
  result->Assign(this);
  list = result;
}

void TInterfacedIntegerList::Assign(IIntegerList* source) {
  // Must precede Clear, or assigning a list to itself would empty it.
  if (source == this) return;
  FList->Clear();
  if (source == nullptr) return;
  const int count = source->GetCount();
  for (int i = 0; i < count; ++i) FList->Add(ToItem(source->GetItem(i)));
}

void TInterfacedIntegerList::Sort() {
  FList->Sort([](void* a, void* b) {
    const std::int32_t x = FromItem(a);
    const std::int32_t y = FromItem(b);
    // Compares instead of subtracting, since x - y could overflow for values far apart.
    return x < y ? -1 : (x > y ? 1 : 0);
  });
}

// For -3 and -4 the sum is -7, and -7 / 2 gives -3.
std::int32_t TInterfacedIntegerList::GetAverage() {
  const int count = FList->GetCount();
  if (count == 0) return 0;
  std::int64_t sum = 0;
  for (int i = 0; i < count; ++i) sum += FromItem(FList->Get(i));
  return static_cast<std::int32_t>(sum / count);  // C++ division truncates toward zero
}
