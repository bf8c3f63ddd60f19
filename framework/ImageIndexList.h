#pragma once
// Which image of an image list belongs to a key (in practice a class
// reference, so each class gets one icon). The list owns its entries: every
// item is a TImageIndexEntry made by Add and freed when it leaves the list.

#include "framework/vcl/List.h"

#include <cstdint>

struct TImageIndexEntry {
  const void* Key = nullptr;
  std::int32_t ImageIndex = -1;
};

class TImageIndexList : public TList {
  BV_CLASS(TImageIndexList, TList)
public:
  TImageIndexList() = default;
  ~TImageIndexList() override;

  // Appends an entry; answers its position in the list.
  int Add(const void* Key, std::int32_t ImageIndex);
  // The image index of the first entry with this very key; -1 when none.
  std::int32_t IndexOfKey(const void* Key);
  const TImageIndexEntry* GetEntry(int Index) { return static_cast<const TImageIndexEntry*>(Get(Index)); }

protected:
  void Notify(void* item, TListNotification action) override;
};
