/*
 * Keeps lines and objects in one vector and brackets each change with Changing and Changed, whose
 * events stay silent while an update is open. While FSorted is set the vector is in CompareStrings
 * order: Find needs that for its binary search, AddObject takes its insertion place from Find, and
 * the methods that set or move a line at a chosen index raise. Sorting first works out an order of
 * indexes and only then moves the items.
 */
#include "framework/vcl/StringList.h"

#include "framework/vcl/StableSortOrder.h"
#include "platform/StringConv.h"

#include <algorithm>

void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) IndexError(index);
}

void TStringList::CheckNotSorted() const {
  if (FSorted) throw EStringListError("Operation bei sortierten Listen nicht erlaubt");
}

std::string TStringList::Get(int index) {
  CheckIndex(index, GetCount());
  return FList[index].String;
}

void TStringList::Put(int index, const std::string& text) {
  CheckNotSorted();
  CheckIndex(index, GetCount());
  Changing();
  FList[index].String = text;
  Changed();
}

TObject* TStringList::GetObject(int index) {
  CheckIndex(index, GetCount());
  return FList[index].Object;
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index, GetCount());
  Changing();
  FList[index].Object = object;
  Changed();
}

int TStringList::GetCount() { return static_cast<int>(FList.size()); }

int TStringList::Add(const std::string& text) { return AddObject(text, nullptr); }

int TStringList::AddObject(const std::string& text, TObject* object) {
  int index = GetCount();
  // Find runs only on a sorted list, and sets index to the line's place even when it answers
  // false. Otherwise index stays at the count, and the line is appended.
  if (FSorted && Find(text, index)) {
    switch (FDuplicates) {
      case dupIgnore:
        return index;
      case dupError:
        throw EStringListError("Stringliste erlaubt keine Duplikate");
      // Find gives the first equal line, so stepping past the run puts the new one last: adding
      // "b" to a, b, b, c starts at 1 and inserts at 3.
      default:
        while (index < GetCount() && CompareStrings(FList[index].String, text) == 0) ++index;
        break;
    }
  }
  InsertItem(index, text, object);
  return index;
}

void TStringList::Insert(int index, const std::string& text) { InsertObject(index, text, nullptr); }

void TStringList::InsertObject(int index, const std::string& text, TObject* object) {
  CheckNotSorted();
  // The limit is one more than the count so that an index equal to the count appends.
  CheckIndex(index, GetCount() + 1);
  InsertItem(index, text, object);
}

void TStringList::InsertItem(int index, const std::string& text, TObject* object) {
  Changing();
  FList.insert(FList.begin() + index, TStringItem{text, object});
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index, GetCount());
  Changing();
  FList.erase(FList.begin() + index);
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  FList.clear();
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  CheckNotSorted();
  CheckIndex(index1, GetCount());
  CheckIndex(index2, GetCount());
  Changing();
  std::swap(FList[index1], FList[index2]);
  Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
  CheckNotSorted();
  CheckIndex(curIndex, GetCount());
  CheckIndex(newIndex, GetCount());
  if (curIndex == newIndex) return;
  Changing();
  // Rotating touches only the lines between the two places: moving 1 to 3 in a, b, c, d gives a,
  // c, d, b.
  auto first = FList.begin();
  if (curIndex < newIndex)
    std::rotate(first + curIndex, first + curIndex + 1, first + newIndex + 1);
  else
    std::rotate(first + newIndex, first + curIndex, first + curIndex + 1);
  Changed();
}

int TStringList::IndexOf(const std::string& text) {
  if (!FSorted) {
    // Case-sensitive lines are equal exactly when their bytes are.
    if (FCaseSensitive) {
      for (std::size_t i = 0; i < FList.size(); ++i)
        if (FList[i].String == text) return static_cast<int>(i);
      return -1;
    }
    return TStrings::IndexOf(text);
  }
  int index = 0;
  return Find(text, index) ? index : -1;
}

bool TStringList::Find(const std::string& text, int& index) {
  int low = 0;
  int high = GetCount();
  // Lines before low sort below text, lines from high on do not. Equality lowers high, which leads
  // to the first equal line: for "b" in a, b, b, c, middle is 2, 1, then 0, and low ends at 1.
  while (low < high) {
    int middle = low + (high - low) / 2;
    if (CompareStrings(FList[middle].String, text) < 0)
      low = middle + 1;
    else
      high = middle;
  }
  index = low;
  return low < GetCount() && CompareStrings(FList[low].String, text) == 0;
}

void TStringList::SortBy(const std::function<int(int, int)>& compare) {
  const int count = GetCount();
  if (count < 2) return;
  // The comparer reads FList by original index, so no item may move until the whole order is
  // known.
  std::vector<int> order = StableSortOrder(count, compare);
  // A comparer that changed the list leaves the order meaningless.
  if (GetCount() != count) throw EStringListError("Die Liste wurde beim Sortieren verändert");
  Changing();
  std::vector<TStringItem> sorted;
  sorted.reserve(count);
  for (int index : order) sorted.push_back(std::move(FList[index]));
  FList.swap(sorted);
  Changed();
}

void TStringList::Sort() {
  if (FSorted) return;
  SortBy([this](int a, int b) { return CompareStrings(FList[a].String, FList[b].String); });
}

void TStringList::CustomSort(TStringListSortCompare compare) {
  if (FSorted || !compare) return;
  SortBy([&](int a, int b) { return compare(*this, a, b); });
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == FSorted) return;
  // The flag is set after sorting, so that Find never searches a list not yet in order.
  if (sorted) SortBy([this](int a, int b) { return CompareStrings(FList[a].String, FList[b].String); });
  FSorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == FCaseSensitive) return;
  FCaseSensitive = caseSensitive;
  // Calls SortBy because Sort returns at once on a sorted list. Switching on turns a, A into A, a:
  // equal folded text is then ordered by bytes.
  if (FSorted) SortBy([this](int a, int b) { return CompareStrings(FList[a].String, FList[b].String); });
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

// Runs while UpdateCount() is 0, at both ends of an update, so Changing and Changed do fire their
// events here.
void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) {
  int folded = AnsiCompareText(a, b);
  if (folded != 0 || !FCaseSensitive) return folded;
  int bytes = a.compare(b);
  return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}
