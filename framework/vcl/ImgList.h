#pragma once
// The class library's image list without its widget side: images of one
// size, each kept as a 32-bit bitmap whose alpha byte says which pixels show
// (255) and which are transparent (0). The widget-side lists make icons and
// pixmaps from these bitmaps.
//
// An added bitmap wider than the list gives as many images as whole image
// widths fit into it (at least one); images are cut or filled with
// transparent pixels to the list's size.

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/NotifyEvent.h"

#include <memory>
#include <vector>

class TCustomImageList : public TObject {
  BV_CLASS(TCustomImageList, TObject)
public:
  // 16 × 16, as the class library's lists start.
  TCustomImageList() = default;
  TCustomImageList(int width, int height);
  ~TCustomImageList() override;

  int GetWidth() const { return FWidth; }
  int GetHeight() const { return FHeight; }
  // A new size empties the list. Sizes below 1 raise EInvalidGraphicOperation.
  void SetWidth(int width) { SetSize(width, FHeight); }
  void SetHeight(int height) { SetSize(FWidth, height); }
  void SetSize(int width, int height);

  int Count() const { return static_cast<int>(FImages.size()); }

  // Adds the image; where the mask bitmap (same place, any format) is not
  // black the image is transparent. Without a mask a 32-bit image keeps its
  // alpha bytes unless all of them are 0 (then it is opaque), other images
  // are opaque. Answers the index of the first image added, -1 for no image.
  int Add(TBitmap* image, TBitmap* mask);
  // Adds the image with the pixels of maskColor transparent.
  int AddMasked(TBitmap* image, TColor maskColor);

  // Copies image index into bitmap as a 32-bit bitmap of the list's size with
  // its alpha; false (bitmap untouched) for an index outside the list.
  bool GetBitmap(int index, TBitmap* bitmap) const;

  // An index outside the list raises EInvalidGraphicOperation.
  void Delete(int index);
  void Clear();

  TNotifyEvent OnChange;

private:
  int AddImages(TBitmap* image, TBitmap* mask, const TColor* maskColor);
  void Change();

  int FWidth = 16;
  int FHeight = 16;
  std::vector<std::unique_ptr<TBitmap>> FImages;
};
