/*
 * Keeps key-to-image pairs in a pointer list, where the first match in list order wins.
 */
#include "framework/ImageIndexList.h"

#include <memory>

// Clears here, while Notify still reaches this class; in the base destructor the override that
// frees the entries is gone.
TImageIndexList::~TImageIndexList() { Clear(); }

int TImageIndexList::Add(const void* Key, std::int32_t ImageIndex) {
  auto entry = std::make_unique<TImageIndexEntry>(TImageIndexEntry{Key, ImageIndex});
  int index = TList::Add(entry.get());
  // Given up only after the list holds the pointer, so an Add that throws leaks nothing.
  entry.release();
  return index;
}

std::int32_t TImageIndexList::IndexOfKey(const void* Key) {
  for (int i = 0; i < GetCount(); ++i)
    if (const TImageIndexEntry* entry = GetEntry(i); entry && entry->Key == Key) return entry->ImageIndex;
  return -1;
}

void TImageIndexList::Notify(void* item, TListNotification action) {
  if (action == lnDeleted) delete static_cast<TImageIndexEntry*>(item);
  TList::Notify(item, action);
}
