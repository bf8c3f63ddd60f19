/*
 * A string list behind a reference-counted interface, a variant with hashed lookups, and a routine
 * that saves a list as an ANSI text file. The hashed list builds its two indexes, whole lines and
 * names, on the first lookup that needs them. Edits and setting changes merely mark an index
 * stale, so a run of edits costs one rebuild, while alternating edits and lookups rebuilds each
 * time.
 */
#include "framework/StringListImp.h"

#include "framework/InterfaceImp.h"
#include "framework/vcl/FileErrors.h"
#include "framework/vcl/WholeFile.h"
#include "platform/StringConv.h"

#include <atomic>
#include <cerrno>

// --- TStringHash ---

TStringHash::TStringHash() { FBuckets.fill(-1); }

// Rotates by two bits and mixes in each byte, so order counts: "ab" gives 97, then 388 xor 98 =
// 486, whereas "ba" gives 489. Bytes are taken as unsigned so those above 127 do not spread a sign
// bit.
std::uint32_t TStringHash::HashOf(std::string_view key) {
  std::uint32_t hash = 0;
  for (unsigned char byte : key) hash = ((hash << 2) | (hash >> 30)) ^ byte;
  return hash;
}

void TStringHash::Add(const std::string& key, int value) {
  // The reference points into the bucket array, not into FItems, so it survives when push_back
  // reallocates. The new item links to the old head and becomes the head; -1 marks the end of a
  // chain.
  int& head = FBuckets[HashOf(key) % BucketCount];
  FItems.push_back(THashItem{key, value, head});
  head = static_cast<int>(FItems.size()) - 1;
}

void TStringHash::Clear() {
  FBuckets.fill(-1);
  FItems.clear();
}

int TStringHash::ValueOf(std::string_view key) const {
  // Different keys can share a bucket, so the key itself is compared too.
  for (int item = FBuckets[HashOf(key) % BucketCount]; item >= 0; item = FItems[item].Next)
    if (FItems[item].Key == key) return FItems[item].Value;
  return -1;
}

// --- TInterfacedStringList ---

HRESULT TInterfacedStringList::QueryInterface(const TGUID& iid, void** obj) {
  if (interface_table::Find<TInterfacedStringList, IStringList, Via<IInterface, IStringList>>(this, iid, obj))
    return S_OK;
  *obj = nullptr;
  return E_NOINTERFACE;
}

std::int32_t TInterfacedStringList::AddRef() { return AtomicIncrement(FRefCount); }

std::int32_t TInterfacedStringList::Release() {
  std::int32_t count = AtomicDecrement(FRefCount);
  if (count == 0) Free();
  return count;
}

std::int32_t TInterfacedStringList::GetRefCount() const {
  return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(FRefCount)).load(std::memory_order_acquire);
}

void TInterfacedStringList::AfterConstruction() {
  TStringList::AfterConstruction();
  AtomicDecrement(FRefCount);
}

void TInterfacedStringList::BeforeDestruction() {
  // Checked before the base class does its part, so a list that is still referenced is left whole
  // when this raises.
  std::int32_t count = GetRefCount();
  if (count != 0) throw Exception(StillReferencedMessage(count, ClassName()));
  TStringList::BeforeDestruction();
}

void TInterfacedStringList::AddStrings(IStringList* strings) {
  if (strings == nullptr) return;
  Updating([&] {
    // A list of 3 lines added to itself ends with 6; asking for the count on each pass would chase
    // its own growth forever.
    const int count = strings->GetCount();  // strings may be this list
    for (int i = 0; i < count; ++i) Add(strings->Get(i));
  });
}

void TInterfacedStringList::CustomSort(TIStringListSortCompare compare) {
  // Kept in a member because the adapter below reaches it through this. An empty function replaces
  // the stored one and leaves the order alone.
  FCompare = std::move(compare);
  if (!FCompare) return;
  TStringList::CustomSort([this](TStringList&, int index1, int index2) {
    return FCompare(static_cast<IStringList*>(this), index1, index2);
  });
}

// --- TInterfacedHashedStringList ---

std::string TInterfacedHashedStringList::HashKey(const std::string& text) {
  if (GetCaseSensitive()) return text;
  // Lower, then upper: the folding of AnsiCompareText, with which the plain
  // lookups compare, so ı, i, I and İ find each other as they do there.
  return AnsiUpperCase(AnsiLowerCase(text));
}

void TInterfacedHashedStringList::UpdateValueHash() {
  if (FValueHashValid) return;
  FValueHash.Clear();
  // From the first line on: a chain answers what was added last, so of equal
  // lines the highest index is found (the plain IndexOf finds the lowest).
  for (int i = 0; i < GetCount(); ++i) FValueHash.Add(HashKey(Get(i)), i);
  FValueHashValid = true;
}

void TInterfacedHashedStringList::UpdateNameHash() {
  if (FNameHashValid) return;
  FNameHash.Clear();
  const char separator = TStrings::GetNameValueSeparator();
  for (int i = 0; i < GetCount(); ++i) {
    std::string line = Get(i);
    std::size_t at = line.find(separator);
    // Only the first separator counts: with '=', "a=b=c" is filed under "a" and "=x" under the
    // empty name. Lines without one are left out, and of equal names the highest index is found.
    if (at != std::string::npos) FNameHash.Add(HashKey(line.substr(0, at)), i);
  }
  FNameHashValid = true;
}

int TInterfacedHashedStringList::IndexOf(const std::string& text) {
  UpdateValueHash();
  return FValueHash.ValueOf(HashKey(text));
}

int TInterfacedHashedStringList::IndexOfName(const std::string& name) {
  UpdateNameHash();
  return FNameHash.ValueOf(HashKey(name));
}

void TInterfacedHashedStringList::SetNameValueSeparator(char separator) {
  TStrings::SetNameValueSeparator(separator);
  // Whole-line keys do not depend on the separator, so the value index stays valid.
  FNameHashValid = false;
}

void TInterfacedHashedStringList::SetCaseSensitive(bool caseSensitive) {
  TInterfacedStringList::SetCaseSensitive(caseSensitive);
  // Both indexes hold keys folded under the old setting, so neither can serve the new one.
  FValueHashValid = false;
  FNameHashValid = false;
}

void TInterfacedHashedStringList::Changed() {
  // Marked stale before the base call, so a lookup made during the notification already sees the
  // new lines.
  FValueHashValid = false;
  FNameHashValid = false;
  TInterfacedStringList::Changed();
}

// --- SaveStringListToFile ---

void SaveStringListToFile(IStringList* list, const std::string& fileName) {
  std::string text;
  // A null list is saved as an empty file.
  const int count = list ? list->GetCount() : 0;
  for (int i = 0; i < count; ++i) {
    text += Utf8ToAnsi(list->Get(i));
    // The last line is terminated too: "a" and "b" become six bytes.
    text += "\r\n";
  }
  try {
    WriteFileAtomically(fileName, text);
  } catch (const EStreamError& error) {
    // Only stream errors are turned into EInOutError; other exceptions pass through unchanged.
    throw EInOutError(error.Message(), EIO);
  }
}
