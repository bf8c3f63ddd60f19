#pragma once
// The catalog's store of thumbnails already scaled to its cell size.
//
// A named image list kept in recency order: index 0 is the image added or
// fetched last, the last index the one unused longest. When an addition takes
// the list above its maximum, images leave from the unused end, so a cell that
// is painted on every repaint keeps its bitmap. The images themselves are
// reached through IBaseImageList (Add / GetBitmapByName / ...).

#include "framework/ImageListImp.h"

#include <cstdint>

struct IThumbnailCache : IInterface {
  BV_GUID(IThumbnailCache, "{539FEC77-93DB-413B-A24D-A78AF79C9190}")
  // A setting kept for the owner; the cache does not act on it (59000 at
  // creation).
  virtual std::int32_t GetSpareSetting() = 0;
  virtual void SetSpareSetting(std::int32_t Value) = 0;
  // -1 = no limit (the value at creation). A new maximum does not trim at
  // once; the next addition does.
  virtual std::int32_t GetMaxCount() = 0;
  virtual void SetMaxCount(std::int32_t Value) = 0;
};

// One cached image and the tick (TickCountMs) of its creation or last use.
class TCachedImageItem : public TImageItem {
  BV_CLASS(TCachedImageItem, TImageItem)
public:
  std::int64_t Tick = 0;
};

class TThumbnailCache : public TImageListImp, public IThumbnailCache {
  BV_CLASS(TThumbnailCache, TImageListImp)
  BV_INTERFACES(TImageListImp, IThumbnailCache)
public:
  TThumbnailCache();

  std::int32_t GetSpareSetting() override { return FSpareSetting; }
  void SetSpareSetting(std::int32_t Value) override { FSpareSetting = Value; }
  std::int32_t GetMaxCount() override { return FMaxCount; }
  void SetMaxCount(std::int32_t Value) override { FMaxCount = Value; }

  // One fetch makes the image the most recent exactly once (the base list
  // reports a fetch by name twice, the second time by an index that the first
  // move has already given to another image).
  void GetBitmapByName(const std::string& Name, IPtr<IBitmap32>& Bitmap) override;

  // The tick of the image at Index; 0 outside the list.
  std::int64_t GetItemTick(std::int32_t Index);

protected:
  void ItemAdded(std::int32_t Index) override;
  void ItemChanged(std::int32_t Index) override;
  TImageItem* CreateItem() override;

private:
  std::int32_t FMaxCount = -1;
  std::int32_t FSpareSetting = 59000;
};

// A new, empty cache without a limit.
IPtr<IThumbnailCache> NewThumbnailCache();
