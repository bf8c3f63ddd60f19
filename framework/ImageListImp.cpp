/*
 * Keeps bitmaps under upper-cased names in a string list whose objects are the TImageItem entries.
 * Adding first takes out an entry of the same name, then inserts at index 0, so the indexes of
 * other entries can shift. Removal by name and Clear both go through Delete, which gives the
 * ItemDeleting hook each entry while it is still listed. Fetches hand out the stored bitmap and
 * report ItemChanged; the flattened and stretched copies go through ImageOf and call no hook.
 */
#include "framework/ImageListImp.h"

#include "framework/Bitmap32CopyRoutines.h"
#include "framework/InterfaceFactoryTools.h"
#include "platform/StringConv.h"

#include <memory>

namespace {
// Stored names are upper-cased, so names compare by their bytes from then on.
std::string StoredName(const std::string& name) { return AnsiUpperCase(name); }
}  // namespace

TImageListImp::TImageListImp() { FItems.SetCaseSensitive(true); }

TImageListImp::~TImageListImp() {
  for (int i = FItems.GetCount() - 1; i >= 0; --i) FItems.GetObject(i)->Free();
}

TImageItem* TImageListImp::ItemAt(std::int32_t Index) { return static_cast<TImageItem*>(FItems.GetObject(Index)); }

void TImageListImp::MoveItem(std::int32_t CurIndex, std::int32_t NewIndex) { FItems.Move(CurIndex, NewIndex); }

void TImageListImp::Clear() {
  // Going down from the end keeps the indexes still to be visited valid.
  for (std::int32_t i = FItems.GetCount() - 1; i >= 0; --i) Delete(i);
}

void TImageListImp::Delete(std::int32_t Index) {
  if (Index < 0 || Index >= FItems.GetCount()) return;
  ItemDeleting(Index);
  // Fetched before the list entry goes, because the index then no longer leads to the object; it
  // is freed once the list has let go of it.
  TImageItem* item = ItemAt(Index);
  FItems.Delete(Index);
  item->Free();
}

bool TImageListImp::Remove(const std::string& Name) {
  std::int32_t index = IndexOf(Name);
  if (index < 0) return false;
  Delete(index);
  return true;
}

std::int32_t TImageListImp::IndexOf(const std::string& Name) { return FItems.IndexOf(StoredName(Name)); }

std::int32_t TImageListImp::Add(IBitmap32* Bitmap, const std::string& Name) {
  if (!Bitmap) return -1;
  // Held before the old entry goes: it may hold the only other reference.
  IPtr<IBitmap32> keep(Bitmap);
  // Goes through Delete, so a subclass sees the replaced entry leave before the new one is added.
  Remove(Name);
  std::unique_ptr<TImageItem> item(CreateItem());
  item->Bitmap = std::move(keep);
  FItems.InsertObject(0, StoredName(Name), item.get());
  // The unique_ptr owns the entry until InsertObject has succeeded; from here the list's
  // destructor or Delete frees it.
  item.release();
  ItemAdded(0);
  return 0;
}

std::int32_t TImageListImp::AddUnnamed(IBitmap32* Bitmap, std::string& Name) {
  // The counter starts at 0 and is not reset by Clear, so the names run "0", "1", "2" over the
  // life of the list.
  Name = std::to_string(FUnnamedCounter++);
  return Add(Bitmap, Name);
}

void TImageListImp::GetBitmap(std::int32_t Index, IPtr<IBitmap32>& Bitmap) {
  Bitmap = nullptr;
  if (Index < 0 || Index >= FItems.GetCount()) return;
  Bitmap = ItemAt(Index)->Bitmap;
  // Comes after the bitmap is taken, since a hook may move the entry and Index would then mean
  // another image.
  ItemChanged(Index);
}

void TImageListImp::GetBitmapByName(const std::string& Name, IPtr<IBitmap32>& Bitmap) {
  Bitmap = nullptr;
  std::int32_t index = IndexOf(Name);
  if (index < 0) return;
  GetBitmap(index, Bitmap);
  if (Bitmap) ItemChanged(index);
}

IPtr<IBitmap32> TImageListImp::ImageOf(const std::string& Name) {
  std::int32_t index = IndexOf(Name);
  return index < 0 ? nullptr : ItemAt(index)->Bitmap;
}

void TImageListImp::GetFlattenedCopy(const std::string& Name, TColor32 BackColor, IPtr<IBitmap32>& Copy) {
  Copy = nullptr;
  IPtr<IBitmap32> image = ImageOf(Name);
  if (!image) return;
  // Built in a local and handed over at the end, so Copy stays nil if making or drawing the bitmap
  // raises.
  IPtr<IBitmap32> result = CreateInterfaceAs<IBitmap32>();
  FlattenBitmap32Through(image.get(), result.get(), BackColor);
  Copy = std::move(result);
}

void TImageListImp::GetStretchedCopy(const std::string& Name, std::int32_t Width, std::int32_t Height,
                                     bool KeepAspect, bool Centre, TColor32 BackColor, IPtr<IBitmap32>& Copy) {
  Copy = nullptr;
  IPtr<IBitmap32> image = ImageOf(Name);
  if (!image) return;
  IPtr<IBitmap32> result = CreateInterfaceAs<IBitmap32>();
  result->SetDrawMode(image->GetDrawMode());
  StretchBitmap32IntoThrough(image.get(), result.get(), BackColor, Width, Height, KeepAspect, Centre);
  Copy = std::move(result);
}

std::int32_t TImageListImp::GetCount() { return FItems.GetCount(); }

void TImageListImp::GetName(std::int32_t Index, std::string& Name) { Name = FItems.Get(Index); }

void TImageListImp::ItemAdded(std::int32_t) {}
void TImageListImp::ItemDeleting(std::int32_t) {}
void TImageListImp::ItemChanged(std::int32_t) {}

TImageItem* TImageListImp::CreateItem() { return NewObject<TImageItem>(); }
