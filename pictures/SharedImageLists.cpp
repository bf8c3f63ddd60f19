/*
 * Keeps four process-wide lists in file-level owners, creates a list when its getter first asks
 * for it, and turns bitmaps into entries of an image list. The getters hand out plain pointers
 * that remain owned here, so a pointer obtained earlier dangles after FinalizeSharedImageLists. A
 * getter called after that builds a new, empty list.
 */
#include "pictures/SharedImageLists.h"

#include "framework/RectTools.h"
#include "framework/vcl/PixelRows.h"
#include "pictures/StretchBitmap.h"
#include "pictures/SystemColors.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kSmallImageSize = 16;
constexpr int kLargeImageSize = 100;

std::unique_ptr<TCustomImageList> smallImageList;
std::unique_ptr<TImageIndexList> smallImageIndexList;
std::unique_ptr<TCustomImageList> largeImageList;
std::unique_ptr<TImageIndexList> largeImageIndexList;

TCustomImageList* ImageListOfSize(std::unique_ptr<TCustomImageList>& list, int size) {
  if (!list) list.reset(NewObject<TCustomImageList>(size, size));
  return list.get();
}

TImageIndexList* IndexList(std::unique_ptr<TImageIndexList>& list) {
  if (!list) list.reset(NewObject<TImageIndexList>());
  return list.get();
}

// A 24-bit bitmap of the size filled with color.
std::unique_ptr<TBitmap> FilledBitmap(int width, int height, TColor color) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      // A 24-bit row stores blue, green, red, so pixel x starts at byte x * 3: pixel 2 takes bytes
      // 6 to 8.
      row[x * 3 + 0] = GetBValue(color);
      row[x * 3 + 1] = GetGValue(color);
      row[x * 3 + 2] = GetRValue(color);
    }
  }
  return bitmap;
}

// Draws source onto the 24-bit target with its top left at (left, top),
// clipped to the target; the pixels of a transparent source's transparent
// colour are left out.
void DrawOnto(TBitmap& target, int left, int top, const TBitmap& source) {
  const bool transparent = source.Transparent();
  // Resolved to a plain RGB value, because it is compared below with colours that RGBToColor
  // builds from pixel bytes; a system colour would not match them.
  const TColor key = ColorToRGB(source.GetTransparentColor());
  std::vector<std::uint8_t> bgra(std::size_t(source.Width()) * 4);
  for (int y = 0; y < source.Height(); ++y) {
    const int ty = top + y;
    if (ty < 0 || ty >= target.Height()) continue;
    // Converting the row first gives the pixel loop one layout, four bytes per pixel, whatever the
    // source's depth.
    RowToBgra32(source.ScanLine(y), source.Width(), source.BitsPerPixel(), source.GetPalette().data(), bgra.data());
    std::uint8_t* row = target.ScanLine(ty);
    for (int x = 0; x < source.Width(); ++x) {
      const int tx = left + x;
      if (tx < 0 || tx >= target.Width()) continue;
      const std::uint8_t* p = &bgra[std::size_t(x) * 4];
      if (transparent && RGBToColor(p[2], p[1], p[0]) == key) continue;
      // Takes blue, green and red and drops the fourth byte, for which the target has no room.
      std::copy_n(p, 3, &row[tx * 3]);
    }
  }
}

}  // namespace

TCustomImageList* GetSmallImageList() { return ImageListOfSize(smallImageList, kSmallImageSize); }

TImageIndexList* GetSmallImageIndexList() { return IndexList(smallImageIndexList); }

TCustomImageList* GetLargeImageList() { return ImageListOfSize(largeImageList, kLargeImageSize); }

TImageIndexList* GetLargeImageIndexList() { return IndexList(largeImageIndexList); }

std::int32_t AddBitmapToImageList(TBitmap* Bitmap, TCustomImageList* ImageList, bool Fit, TColor Color) {
  if (Bitmap == nullptr || ImageList == nullptr || Bitmap->Empty()) return -1;
  const TColor color = ColorToRGB(Color);
  TBitmap* image = Bitmap;
  std::unique_ptr<TBitmap> fitted;
  const int listWidth = ImageList->GetWidth();
  const int listHeight = ImageList->GetHeight();
  if (Fit && (Bitmap->Width() != listWidth || Bitmap->Height() != listHeight)) {
    TRect r;
    // For a 16 × 16 list and a 32 × 20 bitmap the canvas is 32 × 32, and the bitmap is drawn at
    // (0, 6), which leaves 6 rows of the fill colour above and below it.
    FitRectAround(Rect(0, 0, listWidth, listHeight), Rect(0, 0, Bitmap->Width(), Bitmap->Height()), false, r);
    fitted = FilledBitmap(r.Width(), r.Height(), color);
    fitted->SetTransparent(true);
    // Read before the drawing, while the canvas holds nothing but the fill colour; afterwards this
    // corner could belong to the picture, and the mask further down is taken from this value.
    fitted->SetTransparentColor(fitted->GetPixel(0, fitted->Height() - 1));
    DrawOnto(*fitted, (r.Width() - Bitmap->Width()) / 2, (r.Height() - Bitmap->Height()) / 2, *Bitmap);
    StretchBitmap(listWidth, listHeight, kMitchellFilter, 0, fitted.get());
    // Only borrowed: fitted owns the canvas until the function returns, which is after AddMasked
    // has used it. The caller's Bitmap keeps its size.
    image = fitted.get();
  }
  // In automatic mode the transparent colour is the bottom-left pixel's.
  const TColor mask = image->Transparent() ? ColorToRGB(image->GetTransparentColor()) : color;
  return ImageList->AddMasked(image, mask);
}

void FinalizeSharedImageLists() {
  // A reset also leaves its owner null, so a second call does nothing.
  largeImageIndexList.reset();
  largeImageList.reset();
  smallImageIndexList.reset();
  smallImageList.reset();
}
