/*
 * Keeps a list of strings with the newest first in a TStringList and carries it to and from a
 * registry value as one delimited string. Adding moves a known item to the front or inserts a new
 * one after trimming the oldest from the end. Loading and saving go through SetStoredText and
 * GetStoredText, so the delimiter and quote character have to agree on both ways. Loading does not
 * trim; a list that is too long shrinks when the next new item is added.
 */
#include "browser/services/BasicMRUList.h"

#include "framework/vcl/StringList.h"
#include "platform/Registry.h"

#include <algorithm>

namespace {
constexpr char MRUDelimiter = '|';
constexpr char MRUQuoteChar = '"';
}  // namespace

TBasicMRUList::TBasicMRUList() : FItems(std::make_unique<TStringList>()) {
  FItems->SetDelimiter(MRUDelimiter);
  FItems->SetQuoteChar(MRUQuoteChar);
}

TBasicMRUList::~TBasicMRUList() = default;

void TBasicMRUList::Add(const std::string& item) {
  const int count = FItems->GetCount();
  for (int i = 0; i < count; ++i) {
    // The comparison is exact, so two spellings that differ in letter case are two items.
    if (FItems->Get(i) != item) continue;
    FItems->Move(i, 0);
    FItems->Put(0, item);
    return;
  }
  // A maximum below 1 still leaves room for the new item.
  const int limit = std::max(1, FMaxCount);
  while (FItems->GetCount() > 0 && FItems->GetCount() >= limit) FItems->Delete(FItems->GetCount() - 1);
  // At most limit - 1 items are left here: with 9 of 9 items the last one goes and the new one
  // makes 9 again.
  FItems->Insert(0, item);
}

void TBasicMRUList::Clear() { FItems->Clear(); }

std::string TBasicMRUList::GetText() { return FItems->GetText(); }

std::string TBasicMRUList::GetTextSeparated(const std::string& separator) {
  const std::string text = GetText();
  std::string result;
  result.reserve(text.size());
  std::size_t pos = 0;
  // Every CR LF becomes one separator, also one at the end: "a", "b" and a closing line break with
  // ";" give "a;b;".
  for (;;) {
    const std::size_t found = text.find("\r\n", pos);
    if (found == std::string::npos) break;
    result.append(text, pos, found - pos);
    result += separator;
    pos = found + 2;
  }
  result.append(text, pos, std::string::npos);
  return result;
}

std::string TBasicMRUList::GetStoredText() { return FItems->GetDelimitedText(); }

void TBasicMRUList::SetStoredText(const std::string& text) {
  // Read into a spare list first, so a failure leaves the items as they were.
  TStringList read;
  read.SetDelimiter(MRUDelimiter);
  read.SetQuoteChar(MRUQuoteChar);
  read.SetDelimitedText(text);
  FItems->Assign(&read);
}

int TBasicMRUList::GetCount() { return FItems->GetCount(); }

std::string TBasicMRUList::GetItem(int index) { return FItems->Get(index); }

std::vector<std::string> TBasicMRUList::GetItems() {
  std::vector<std::string> items;
  const int count = FItems->GetCount();
  items.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) items.push_back(FItems->Get(i));
  return items;
}

// The root argument is ignored in favour of HKEY_CURRENT_USER. A missing key or value answers
// False with the items unchanged.
bool TBasicMRUList::LoadFromRegistry(HKEY /*root*/, const std::string& key, const std::string& valueName) {
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(key)) return false;
    if (!reg.ValueExists(valueName)) return false;
    SetStoredText(reg.ReadString(valueName));
    return true;
  } catch (...) {
    return false;
  }
}

bool TBasicMRUList::SaveToRegistry(HKEY /*root*/, const std::string& key, const std::string& valueName) {
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(key, true)) return false;
    reg.WriteString(valueName, GetStoredText());
    return true;
  } catch (...) {
    return false;
  }
}
