#pragma once
// An image list whose pictures come by name from the program-wide named
// image list (IBaseImageList). Tool bars and menus hold one per set of
// buttons: the list keeps the names, draws each picture on demand from the
// shared list, and hands out pixmaps and icons for widgets. A disabled
// picture is drawn desaturated and half transparent (AutoDisable).
//
// The list's own images (those of TCustomImageList) are the pictures as
// they were rendered when a name was added or the list rebuilt, one per
// name in the same order; drawing always asks the shared list afresh.

#include "framework/Bitmap32Int.h"
#include "framework/ImageListInt.h"
#include "framework/vcl/ImgList.h"
#include "framework/vcl/Interface.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdint>
#include <string>
#include <vector>

class QPainter;

struct ISubImageList : IInterface {
  BV_GUID(ISubImageList, "{587EB525-02CA-498E-BEC9-50BCA5F669B1}")
  // Appends the name and its picture; answers the new index.
  virtual std::int32_t Add(const std::string& Name) = 0;
  // Index may be the count (appends); outside 0..count raises.
  virtual void Insert(std::int32_t Index, const std::string& Name) = 0;
  // Outside the list raises.
  virtual void Delete(std::int32_t Index) = 0;
  virtual void Move(std::int32_t CurIndex, std::int32_t NewIndex) = 0;
  // Ignores letter case; -1 when absent.
  virtual std::int32_t IndexOf(const std::string& Name) = 0;
  virtual void Replace(std::int32_t Index, const std::string& Name) = 0;
  // Renders every name again.
  virtual void Rebuild() = 0;
  virtual std::int32_t GetCount() = 0;
  virtual IPtr<IImageList> GetImageList() = 0;
  // Takes the pictures from another named list from now on.
  virtual void SetImageList(IImageList* Value) = 0;
};

struct ISubImageListBitmaps : IInterface {
  BV_GUID(ISubImageListBitmaps, "{15A9EA03-58FB-4217-876D-A35999054113}")
  // The shared list's picture (not a copy) of the name at Index; nil outside
  // the names, without a shared list, or when it has no such picture.
  virtual void GetBitmap(std::int32_t Index, IPtr<IBitmap32>& Bitmap) = 0;
};

// Not reference counted: whoever makes the list frees it.
class TSubImageList : public TCustomImageList, public ISubImageList, public ISubImageListBitmaps {
  BV_CLASS(TSubImageList, TCustomImageList)
public:
  // Takes the shared list from the interface factory when it has one.
  TSubImageList();
  TSubImageList(int width, int height);
  ~TSubImageList() override;

  HRESULT QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }

  std::int32_t Add(const std::string& Name) override;
  void Insert(std::int32_t Index, const std::string& Name) override;
  void Delete(std::int32_t Index) override;
  void Move(std::int32_t CurIndex, std::int32_t NewIndex) override;
  std::int32_t IndexOf(const std::string& Name) override;
  void Replace(std::int32_t Index, const std::string& Name) override;
  void Rebuild() override;
  std::int32_t GetCount() override { return static_cast<std::int32_t>(FImageNames.size()); }
  IPtr<IImageList> GetImageList() override { return FImageList; }
  void SetImageList(IImageList* Value) override;

  void GetBitmap(std::int32_t Index, IPtr<IBitmap32>& Bitmap) override;

  const std::vector<std::string>& ImageNames() const { return FImageNames; }
  // Replaces all names and rebuilds, as after loading the list.
  void SetImageNames(const std::vector<std::string>& names);

  bool AutoDisable() const { return FAutoDisable; }
  void SetAutoDisable(bool value) { FAutoDisable = value; }

  // A new size rebuilds the images (the base class would only empty them).
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, GetHeight()); }
  void SetHeight(int height) { SetSize(GetWidth(), height); }

  // Draws picture Index with its top-left corner at X, Y: the shared list's
  // picture of the name fitted into the cell and centred in it; an index
  // beyond the names as its number in text; nothing without a shared list.
  void Draw(QPainter& painter, int X, int Y, std::int32_t Index, bool Enabled = true);
  // The cell of picture Index drawn on transparency.
  QImage GetImage(std::int32_t Index, bool Enabled = true);
  QPixmap GetPixmap(std::int32_t Index, bool Enabled = true) { return QPixmap::fromImage(GetImage(Index, Enabled)); }
  // Normal and, with AutoDisable, disabled pictures; Qt's own disabled look
  // otherwise.
  QIcon GetIcon(std::int32_t Index);

private:
  // The cell of the name at Index, drawn enabled, as a 32-bit bitmap with
  // alpha; a picture that fails to render leaves the cell transparent so
  // the images stay in step with the names.
  void RenderInto(std::int32_t Index, TBitmap* target);
  void AppendRendered(std::int32_t Index);
  void CheckIndex(std::int32_t Index, std::int32_t Limit) const;

  IPtr<IImageList> FImageList;
  std::vector<std::string> FImageNames;
  bool FAutoDisable = true;
};

// The copy a disabled picture is drawn from: saturation (HSL, 0..255)
// lowered by 50, never below 0, and master alpha 128. Public for the tests.
void MakeDisabledBitmap32(IBitmap32* Bitmap);
