/*
 * Tests of the shared small and large image lists, the index lists that go with them, and
 * AddBitmapToImageList, which stores a bitmap as a new image with one colour made transparent.
 * Bitmaps are filled in memory, added, and read back through PixelOf, where the alpha value shows
 * what was masked. The shared lists outlive a single call, so the first test ends by finalizing
 * them and asking again; the other tests work on lists of their own.
 */
#include "pictures/SharedImageLists.h"

#include "pictures/SystemColors.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<TBitmap> FilledBitmap(int width, int height, TColor color, TPixelFormat format = pf24bit) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap->SetPixel(x, y, color);
  return bitmap;
}

// One pixel as the image list gives it back: alpha 0 is masked out, 255 is opaque.
struct TListPixel {
  TColor Color;
  std::uint8_t Alpha;
};

// Copies the image into a new bitmap and takes alpha from the fourth byte of each pixel, so it
// relies on GetBitmap delivering 32 bits per pixel. For x = 7 that is byte 7 × 4 + 3 = 31 of the
// row.
TListPixel PixelOf(TCustomImageList& list, int index, int x, int y) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  EXPECT_TRUE(list.GetBitmap(index, bitmap.get()));
  return {bitmap->GetPixel(x, y), bitmap->ScanLine(y)[x * 4 + 3]};
}

TEST(SharedImageLists, AreMadeOnceAndFreedAtShutDown) {
  TCustomImageList* small = GetSmallImageList();
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small, GetSmallImageList());
  EXPECT_EQ(small->GetWidth(), 16);
  EXPECT_EQ(small->GetHeight(), 16);
  TCustomImageList* large = GetLargeImageList();
  EXPECT_EQ(large, GetLargeImageList());
  EXPECT_EQ(large->GetWidth(), 100);
  EXPECT_EQ(large->GetHeight(), 100);
  TImageIndexList* smallIndexes = GetSmallImageIndexList();
  EXPECT_EQ(smallIndexes, GetSmallImageIndexList());
  EXPECT_NE(smallIndexes, GetLargeImageIndexList());
  EXPECT_EQ(GetLargeImageIndexList(), GetLargeImageIndexList());

  std::unique_ptr<TBitmap> icon = FilledBitmap(16, 16, clRed);
  // The address of this variable is the key, so the lookup after the shutdown has to pass the same
  // address.
  const int key = 0;
  smallIndexes->Add(&key, AddBitmapToImageList(icon.get(), small, true, clWhite));
  ASSERT_EQ(small->Count(), 1);

  FinalizeSharedImageLists();
  // The pointers fetched above must not be used after the lists are finalized. Asking again gives
  // lists that start empty, hence the count 0 and the unknown key.
  EXPECT_EQ(GetSmallImageList()->Count(), 0);
  EXPECT_EQ(GetSmallImageIndexList()->IndexOfKey(&key), -1);
}

TEST(SharedImageLists, NothingToAddGivesMinusOne) {
  std::unique_ptr<TCustomImageList> list(NewObject<TCustomImageList>(16, 16));
  std::unique_ptr<TBitmap> empty(NewObject<TBitmap>());
  std::unique_ptr<TBitmap> icon = FilledBitmap(16, 16, clRed);
  // A null bitmap, a bitmap without a size and a null list each give -1, and the list stays as it
  // was.
  EXPECT_EQ(AddBitmapToImageList(nullptr, list.get(), true, clWhite), -1);
  EXPECT_EQ(AddBitmapToImageList(empty.get(), list.get(), true, clWhite), -1);
  EXPECT_EQ(AddBitmapToImageList(icon.get(), nullptr, true, clWhite), -1);
  EXPECT_EQ(list->Count(), 0);
}

TEST(SharedImageLists, AFittedPictureHasTheColourAboveAndBelowMaskedOut) {
  std::unique_ptr<TCustomImageList> list(NewObject<TCustomImageList>(16, 16));
  // Index 0 is taken first, so the 1 expected below proves that the call returns the position of
  // the new image.
  list->Add(FilledBitmap(16, 16, clWhite).get(), nullptr);
  // 32 × 16 needs a 32 × 32 canvas: the picture fills its rows 8 to 23.
  std::unique_ptr<TBitmap> wide = FilledBitmap(32, 16, clBlue);
  // Fitting halves the 32 × 32 canvas to 16 × 16, so the picture's rows 8 to 23 become rows 4 to
  // 11. The rest of the canvas has the given red and is masked out.
  ASSERT_EQ(AddBitmapToImageList(wide.get(), list.get(), true, clRed), 1);
  ASSERT_EQ(list->Count(), 2);
  for (int x : {0, 7, 15}) {
    SCOPED_TRACE(x);
    // Rows 2 to 5 and 10 to 13 are left out, because scaling may mix blue and red near the borders
    // at 4 and 12.
    for (int y : {0, 1, 14, 15}) EXPECT_EQ(PixelOf(*list, 1, x, y).Alpha, 0) << y;
    for (int y : {6, 7, 8, 9}) {
      const TListPixel p = PixelOf(*list, 1, x, y);
      EXPECT_EQ(p.Alpha, 255) << y;
      EXPECT_EQ(p.Color, clBlue) << y;
    }
  }
  // The bitmap itself is not changed.
  EXPECT_EQ(wide->Width(), 32);
  EXPECT_FALSE(wide->Transparent());
}

TEST(SharedImageLists, TheMaskColourComesFromTheBitmapOrTheColour) {
  struct TCase {
    bool Transparent;
    TTransparentMode Mode;
    TColor Masked;  // the colour that becomes transparent
  };
  const TCase cases[] = {
      {false, tmAuto, clRed},    // not transparent: the colour given
      {true, tmFixed, clLime},   // the fixed transparent colour
      {true, tmAuto, clYellow},  // the bottom-left pixel's
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Masked);
    std::unique_ptr<TCustomImageList> list(NewObject<TCustomImageList>(4, 4));
    std::unique_ptr<TBitmap> bitmap = FilledBitmap(4, 4, clBlue);
    // Each candidate for the mask colour gets one pixel, with yellow at the bottom left. A case
    // must then clear exactly one of them and leave the others and the blue opaque.
    bitmap->SetPixel(1, 0, clRed);
    bitmap->SetPixel(2, 0, clLime);
    bitmap->SetPixel(0, 3, clYellow);
    if (c.Transparent) {
      bitmap->SetTransparent(true);
      // Choosing a colour is what makes the mode fixed; without it the bitmap stays in automatic
      // mode.
      if (c.Mode == tmFixed) bitmap->SetTransparentColor(clLime);
    }
    ASSERT_EQ(AddBitmapToImageList(bitmap.get(), list.get(), false, clRed), 0);
    for (auto [x, y, color] : {std::tuple{1, 0, clRed}, {2, 0, clLime}, {0, 3, clYellow}, {3, 3, clBlue}})
      EXPECT_EQ(PixelOf(*list, 0, x, y).Alpha, color == c.Masked ? 0 : 255) << x << "," << y;
  }
}

TEST(SharedImageLists, ASystemColourIsResolved) {
  const TColor window = 0xFF000005;  // the window background
  // The pixel holds the resolved colour while the call below gets the system colour, so the two
  // match only if the call resolves it too.
  const TColor rgb = ColorToRGB(window);
  std::unique_ptr<TCustomImageList> list(NewObject<TCustomImageList>(2, 1));
  std::unique_ptr<TBitmap> bitmap = FilledBitmap(2, 1, rgb);
  // Flipping all eight bits of one channel gives a colour that differs from the mask whatever the
  // window colour is: 0xFFFFFF becomes 0xFFFF00.
  bitmap->SetPixel(1, 0, rgb ^ 0x0000FF);
  ASSERT_EQ(AddBitmapToImageList(bitmap.get(), list.get(), false, window), 0);
  EXPECT_EQ(PixelOf(*list, 0, 0, 0).Alpha, 0);
  EXPECT_EQ(PixelOf(*list, 0, 1, 0).Alpha, 255);
}

TEST(SharedImageLists, AFittedTransparentBitmapLeavesItsTransparentPixelsToTheColour) {
  std::unique_ptr<TCustomImageList> list(NewObject<TCustomImageList>(8, 8));
  // 16 × 16: fitted only by scaling; its lime pixels show the colour.
  std::unique_ptr<TBitmap> bitmap = FilledBitmap(16, 16, clLime);
  // Columns 8 to 15 turn blue and become columns 4 to 7 of the 8 × 8 image. Columns 0 and 7 are
  // checked because they lie far from the seam.
  for (int y = 0; y < 16; ++y)
    for (int x = 8; x < 16; ++x) bitmap->SetPixel(x, y, clBlue);
  bitmap->SetTransparent(true);
  bitmap->SetTransparentColor(clLime);
  ASSERT_EQ(AddBitmapToImageList(bitmap.get(), list.get(), true, clRed), 0);
  EXPECT_EQ(PixelOf(*list, 0, 0, 4).Alpha, 0);
  EXPECT_EQ(PixelOf(*list, 0, 7, 4).Alpha, 255);
  EXPECT_EQ(PixelOf(*list, 0, 7, 4).Color, clBlue);
}

}  // namespace
