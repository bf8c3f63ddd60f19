#pragma once
// The named image list behind IImageList and IBaseImageList.
//
// A subclass (the thumbnail cache) watches the list through the hooks:
// ItemAdded after an image entered at an index, ItemDeleting before the
// image at an index leaves, ItemChanged after the image at an index was
// handed out; CreateItem makes the entry object, so the subclass can keep
// more per image. ClassOf<TSubclass>()->Create() makes an instance by class
// reference.

#include "framework/ImageListInt.h"
#include "framework/InterfaceImp.h"
#include "framework/vcl/StringList.h"

#include <cstdint>
#include <string>

// One image of the list; releases its bitmap when freed.
class TImageItem : public TObject {
  BV_CLASS(TImageItem, TObject)
public:
  IPtr<IBitmap32> Bitmap;
};

class TImageListImp : public TInterfaceImp, public IBaseImageList, public IImageNames {
  BV_CLASS(TImageListImp, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IBaseImageList, Via<IImageList, IBaseImageList>, IImageNames)
public:
  TImageListImp();
  // Frees the images without calling the hooks: a subclass is gone by then.
  ~TImageListImp() override;

  void Clear() override;
  void Delete(std::int32_t Index) override;
  bool Remove(const std::string& Name) override;
  std::int32_t IndexOf(const std::string& Name) override;
  std::int32_t Add(IBitmap32* Bitmap, const std::string& Name) override;
  std::int32_t AddUnnamed(IBitmap32* Bitmap, std::string& Name) override;
  void GetBitmap(std::int32_t Index, IPtr<IBitmap32>& Bitmap) override;
  // Calls ItemChanged twice for a found image: once through GetBitmap, once
  // of its own (the thumbnail cache, which moves a fetched image to the
  // front, overrides it to move it once).
  void GetBitmapByName(const std::string& Name, IPtr<IBitmap32>& Bitmap) override;
  void GetFlattenedCopy(const std::string& Name, TColor32 BackColor, IPtr<IBitmap32>& Copy) override;
  // The copy takes the image's draw mode.
  void GetStretchedCopy(const std::string& Name, std::int32_t Width, std::int32_t Height, bool KeepAspect,
                        bool Centre, TColor32 BackColor, IPtr<IBitmap32>& Copy) override;

  std::int32_t GetCount() override;
  void GetName(std::int32_t Index, std::string& Name) override;

protected:
  virtual void ItemAdded(std::int32_t Index);
  virtual void ItemDeleting(std::int32_t Index);
  virtual void ItemChanged(std::int32_t Index);
  // A new entry object; the list owns it from then on.
  virtual TImageItem* CreateItem();

  // The entry at Index (no range check).
  TImageItem* ItemAt(std::int32_t Index);
  // Moves the entry at CurIndex, name and all, so that it ends up at NewIndex
  // (no range check, no hooks).
  void MoveItem(std::int32_t CurIndex, std::int32_t NewIndex);

private:
  // The image of that name; nil when absent.
  IPtr<IBitmap32> ImageOf(const std::string& Name);

  TStringList FItems;
  std::int32_t FUnnamedCounter = 0;
};
