/*
 * Keeps named values in one sorted string list, where each entry's object is a holder whose class
 * marks the type of the value. The setters wrap a value in a holder and pass it to Store, which
 * swaps it in for the key's old one; the getters go through Holder, which finds the key and checks
 * the class. DeleteAt and Store both take an entry out of the list before freeing it, so an object
 * that raises leaves no dangling entry.
 */
#include "browser/services/TemporaryClipboardImp.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/vcl/CastErrors.h"
#include "framework/vcl/StringList.h"

namespace {
// Frees a holder; an owned object goes after its holder is gone, so an object
// that refuses to be freed raises with the store already consistent.
void FreeHolder(TObject* holder) {
  // Read before the holder goes. ReleaseObj clears only the flag, so the holder's destructor
  // leaves the object to the Free below.
  TObject* owned = nullptr;
  if (auto* data = dynamic_cast<TTemporaryClipboardObjectData*>(holder)) {
    if (data->GetOwnsObj()) owned = data->GetObj();
    data->ReleaseObj();
  }
  if (holder != nullptr) holder->Free();
  if (owned != nullptr) owned->Free();
}
}  // namespace

// An exception leaving a destructor would end the program, so it stops here; FreeHolder releases
// first, so there it does reach the caller.
TTemporaryClipboardObjectData::~TTemporaryClipboardObjectData() {
  if (!FOwnsObj || FObj == nullptr) return;
  try {
    FObj->Free();
  } catch (...) {
    // An object that refuses to be freed stays alive.
  }
}

TTemporaryClipboard::TTemporaryClipboard() : FItems(std::make_unique<TStringList>()) {
  FItems->SetCaseSensitive(false);
  FItems->SetSorted(true);
  // Adding a key that is already there raises, which is why Store deletes the old entry before it
  // adds.
  FItems->SetDuplicates(dupError);
}

TTemporaryClipboard::~TTemporaryClipboard() {
  // DeleteAt removes the entry before freeing, so the count drops even when Free raises, and the
  // loop ends.
  while (FItems->GetCount() > 0) {
    try {
      DeleteAt(FItems->GetCount() - 1);
    } catch (...) {
      // An owned object that refuses to go is left to its other holders.
    }
  }
}

void TTemporaryClipboard::DeleteAt(int index) {
  TObject* holder = FItems->GetObject(index);
  FItems->Delete(index);
  FreeHolder(holder);
}

void TTemporaryClipboard::DeleteAtChecked(int index) {
  if (index >= 0 && index < FItems->GetCount()) DeleteAt(index);
}

void TTemporaryClipboard::Store(const std::string& key, TObject* holder) {
  const int index = IndexOfKey(key);
  TObject* old = index >= 0 ? FItems->GetObject(index) : nullptr;
  if (index >= 0) FItems->Delete(index);
  try {
    FItems->AddObject(key, holder);
  } catch (...) {
    // The list has not taken the new holder and the old one is already out of it, so nothing else
    // would free them.
    FreeHolder(holder);
    FreeHolder(old);
    throw;
  }
  // Last, so an old object that refuses to be freed leaves the new value stored.
  FreeHolder(old);
}

void TTemporaryClipboard::SetObject(const std::string& key, TObject* obj, bool ownsObj) {
  // Storing the object the key holds already must not free it on the way.
  const int index = IndexOfKey(key);
  // For example, storing X again under a key that owns X: the old holder gives up X, Store frees
  // that holder alone, and the new ownsObj decides who frees X from then on.
  if (index >= 0)
    if (auto* old = dynamic_cast<TTemporaryClipboardObjectData*>(FItems->GetObject(index)))
      if (old->GetObj() == obj) old->ReleaseObj();
  Store(key, NewObject<TTemporaryClipboardObjectData>(obj, ownsObj));
}

void TTemporaryClipboard::SetString(const std::string& key, const std::string& value) {
  Store(key, NewObject<TTemporaryClipboardStringData>(value));
}

void TTemporaryClipboard::SetDouble(const std::string& key, double value) {
  Store(key, NewObject<TTemporaryClipboardDoubleData>(value));
}

void TTemporaryClipboard::SetInteger(const std::string& key, std::int32_t value) {
  Store(key, NewObject<TTemporaryClipboardIntegerData>(value));
}

void TTemporaryClipboard::SetBoolean(const std::string& key, bool value) {
  Store(key, NewObject<TTemporaryClipboardBooleanData>(value));
}

void TTemporaryClipboard::Remove(const std::string& key) { DeleteAtChecked(IndexOfKey(key)); }

int TTemporaryClipboard::IndexOfKey(const std::string& key) { return FItems->IndexOf(key); }

int TTemporaryClipboard::GetCount() { return FItems->GetCount(); }

template <class THolder>
THolder* TTemporaryClipboard::Holder(const std::string& key) {
  const int index = IndexOfKey(key);
  if (index < 0) return nullptr;
  auto* holder = dynamic_cast<THolder*>(FItems->GetObject(index));
  if (holder == nullptr) throw EInvalidCast();
  return holder;
}

// A stored null object comes back as null; def stands in only for an absent key. The holder keeps
// its ownership.
TObject* TTemporaryClipboard::GetObject(const std::string& key, TObject* def) {
  auto* holder = Holder<TTemporaryClipboardObjectData>(key);
  return holder ? holder->GetObj() : def;
}

std::string TTemporaryClipboard::GetString(const std::string& key, const std::string& def) {
  auto* holder = Holder<TTemporaryClipboardStringData>(key);
  return holder ? holder->Value : def;
}

double TTemporaryClipboard::GetDouble(const std::string& key, double def) {
  auto* holder = Holder<TTemporaryClipboardDoubleData>(key);
  return holder ? holder->Value : def;
}

std::int32_t TTemporaryClipboard::GetInteger(const std::string& key, std::int32_t def) {
  auto* holder = Holder<TTemporaryClipboardIntegerData>(key);
  return holder ? holder->Value : def;
}

bool TTemporaryClipboard::GetBoolean(const std::string& key, bool def) {
  auto* holder = Holder<TTemporaryClipboardBooleanData>(key);
  return holder ? holder->Value : def;
}

IPtr<ITemporaryClipboard> GetTemporaryClipboard() { return CreateInterfaceAs<ITemporaryClipboard>(); }
