#pragma once
// A cache of 32-bit bitmaps by name. Names ignore letter case: they are kept
// upper-cased. The newest image is at index 0.

#include "framework/Bitmap32Int.h"
#include "framework/vcl/Interface.h"

#include <cstdint>
#include <string>

struct IImageList : IInterface {
  BV_GUID(IImageList, "{5DF480F6-B1ED-4C5E-9A89-1716966CDB55}")
  // Deletes every image, the last first.
  virtual void Clear() = 0;
  // An index outside the list does nothing.
  virtual void Delete(std::int32_t Index) = 0;
  // True when there was an image of that name.
  virtual bool Remove(const std::string& Name) = 0;
  // -1 when absent.
  virtual std::int32_t IndexOf(const std::string& Name) = 0;
  // Keeps a reference of Bitmap under Name at index 0, replacing an image of
  // the same name; answers 0, or -1 for a nil bitmap (nothing changes then).
  virtual std::int32_t Add(IBitmap32* Bitmap, const std::string& Name) = 0;
  // Adds under the next number of the list's own counter, which Name
  // receives; the number is used up even when Bitmap is nil.
  virtual std::int32_t AddUnnamed(IBitmap32* Bitmap, std::string& Name) = 0;
  // The image itself (not a copy); nil outside the list.
  virtual void GetBitmap(std::int32_t Index, IPtr<IBitmap32>& Bitmap) = 0;
  // nil when the name is absent.
  virtual void GetBitmapByName(const std::string& Name, IPtr<IBitmap32>& Bitmap) = 0;
  // A new bitmap: the image drawn over BackColor; nil when the name is absent.
  // Raises when the interface factory can make no bitmap.
  virtual void GetFlattenedCopy(const std::string& Name, TColor32 BackColor, IPtr<IBitmap32>& Copy) = 0;
  // A new bitmap with the image stretched into Width x Height (see
  // StretchBitmap32Into of the picture library); nil when the name is absent.
  virtual void GetStretchedCopy(const std::string& Name, std::int32_t Width, std::int32_t Height, bool KeepAspect,
                                bool Centre, TColor32 BackColor, IPtr<IBitmap32>& Copy) = 0;
};

// The program's shared image cache, a singleton of the interface factory.
struct IBaseImageList : IImageList {
  BV_GUID(IBaseImageList, "{8BF9CAAB-67E8-43E5-ABF9-8DD44FE70AF6}")
};

struct IImageNames : IInterface {
  BV_GUID(IImageNames, "{554AAC6D-E5A7-44B7-874F-A239B94370B1}")
  virtual std::int32_t GetCount() = 0;
  // The stored, upper-cased name; raises EStringListError outside the list.
  virtual void GetName(std::int32_t Index, std::string& Name) = 0;
};
