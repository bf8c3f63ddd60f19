/*
 * Keeps the image list in order of use: creation and use stamp an item's tick, a used item moves
 * to index 0, and trimming deletes from the far end.
 */
#include "browser/scan/ThumbnailCache.h"

#include "platform/Clock.h"

TThumbnailCache::TThumbnailCache() = default;

void TThumbnailCache::GetBitmapByName(const std::string& Name, IPtr<IBitmap32>& Bitmap) {
  Bitmap = nullptr;
  std::int32_t index = IndexOf(Name);
  if (index < 0) return;
  GetBitmap(index, Bitmap);
}

std::int64_t TThumbnailCache::GetItemTick(std::int32_t Index) {
  if (Index < 0 || Index >= GetCount()) return 0;
  return static_cast<TCachedImageItem*>(ItemAt(Index))->Tick;
}

// With a maximum of 3 and 4 images, index 3 is deleted; a maximum lowered further is caught up
// with in one call.
void TThumbnailCache::ItemAdded(std::int32_t) {
  if (FMaxCount == -1) return;
  // A negative maximum other than -1 empties the cache, as no count is below it.
  while (GetCount() > 0 && GetCount() > FMaxCount) Delete(GetCount() - 1);
}

void TThumbnailCache::ItemChanged(std::int32_t Index) {
  if (Index < 0 || Index >= GetCount()) return;
  // Stamped before the move, since Index names another image afterwards.
  static_cast<TCachedImageItem*>(ItemAt(Index))->Tick = TickCountMs();
  if (Index > 0) MoveItem(Index, 0);
}

TImageItem* TThumbnailCache::CreateItem() {
  TCachedImageItem* item = NewObject<TCachedImageItem>();
  item->Tick = TickCountMs();
  return item;
}

IPtr<IThumbnailCache> NewThumbnailCache() { return IPtr<IThumbnailCache>(NewObject<TThumbnailCache>()); }
