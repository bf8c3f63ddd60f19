/*
 * Bodies of two vector-backed number lists, one of 32-bit integers and one of long double.
 * Operations that take an index run it through one shared check before touching the vector, so a
 * bad index raises EListError and leaves the list as it was. Nothing here locks, so threads
 * sharing a list must synchronise themselves.
 */
#include "framework/Tools.h"

#include "framework/vcl/InterfaceList.h"

#include <algorithm>
#include <cmath>

namespace {

// count is the first index refused: with 3 items 0 to 2 pass, and with none every index raises.
void CheckIndex(std::int32_t index, std::size_t count) {
  if (index < 0 || static_cast<std::size_t>(index) >= count)
    throw EListError("Listenindex überschreitet das Maximum (" + std::to_string(index) + ")");
}

// A strict weak order also when NaN values are present (they go last).
bool LessWithNaNLast(long double a, long double b) {
  // This test must precede the next: for two NaN values it answers false, whereas the other would
  // rank NaN below itself and break the ordering std::sort requires.
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

}  // namespace

std::int32_t TIntegerList::Add(std::int32_t value) {
  FItems.push_back(value);
  return Count() - 1;
}

void TIntegerList::Insert(std::int32_t index, std::int32_t value) {
  // One more than the size, so an index equal to Count() appends: with 3 items, 3 is accepted and
  // 4 raises.
  CheckIndex(index, FItems.size() + 1);
  FItems.insert(FItems.begin() + index, value);
}

void TIntegerList::Delete(std::int32_t index) {
  CheckIndex(index, FItems.size());
  FItems.erase(FItems.begin() + index);
}

void TIntegerList::CopyFrom(const TIntegerList& source) {
  if (&source != this) FItems = source.FItems;
}

std::int32_t TIntegerList::GetItem(std::int32_t index) const {
  CheckIndex(index, FItems.size());
  return FItems[static_cast<std::size_t>(index)];
}

void TIntegerList::SetItem(std::int32_t index, std::int32_t value) {
  CheckIndex(index, FItems.size());
  FItems[static_cast<std::size_t>(index)] = value;
}

// Linear search, as the items need not be sorted; duplicates yield the lowest index.
std::int32_t TIntegerList::IndexOf(std::int32_t value) const {
  const auto found = std::find(FItems.begin(), FItems.end(), value);
  return found == FItems.end() ? -1 : static_cast<std::int32_t>(found - FItems.begin());
}

void TIntegerList::Sort() { std::sort(FItems.begin(), FItems.end()); }

std::int32_t TExtendedList::Add(long double value) {
  FItems.push_back(value);
  return Count() - 1;
}

void TExtendedList::AddList(const TExtendedList& source) {
  // A copy first: appending a list to itself must not read what it appends.
  const std::vector<long double> items = source.FItems;
  FItems.insert(FItems.end(), items.begin(), items.end());
}

void TExtendedList::Delete(std::int32_t index) {
  CheckIndex(index, FItems.size());
  FItems.erase(FItems.begin() + index);
}

long double TExtendedList::GetItem(std::int32_t index) const {
  CheckIndex(index, FItems.size());
  return FItems[static_cast<std::size_t>(index)];
}

void TExtendedList::Sort() { std::sort(FItems.begin(), FItems.end(), LessWithNaNLast); }

void TExtendedList::SortUnique() {
  // std::unique compares only adjacent items, so sorting comes first: 2, NaN, 1, 2 becomes 1, 2,
  // 2, NaN and ends as 1, 2, NaN.
  Sort();
  // Equal neighbours collapse to one; NaN values (never equal) all stay.
  FItems.erase(std::unique(FItems.begin(), FItems.end()), FItems.end());
}
