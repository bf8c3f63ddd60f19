/*
 * Adds bitmaps of various sizes and formats to an image list and reads them back as 32-bit images.
 * What is checked is how a bitmap is cut into images, where transparency comes from, and how
 * indexes, count and change notifications follow each edit. Filled supplies the one-coloured
 * bitmaps, and single pixels are changed to make positions recognisable.
 */
#include "framework/vcl/ImgList.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<TBitmap> Filled(TPixelFormat format, int width, int height, TColor color) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap->SetPixel(x, y, color);
  return bitmap;
}

int AlphaAt(const TBitmap& bitmap, int x, int y) { return bitmap.ScanLine(y)[x * 4 + 3]; }

TEST(ImgListTest, AWideBitmapGivesSeveralImagesCutToTheListSize) {
  std::unique_ptr<TCustomImageList> list(NewObject<TCustomImageList>(4, 4));
  // Nine columns give 9 / 4 = 2 images; the ninth column and the two lowest rows are dropped.
  auto strip = Filled(pf24bit, 9, 6, clBlue);
  // Column 4 is the first column of image 1.
  strip->SetPixel(4, 0, clRed);
  EXPECT_EQ(list->Add(strip.get(), nullptr), 0);
  EXPECT_EQ(list->Count(), 2);
  // Add answers the index of the first image it added, here 2.
  EXPECT_EQ(list->Add(Filled(pf8bit, 2, 2, clRed).get(), nullptr), 2);

  std::unique_ptr<TBitmap> image(NewObject<TBitmap>());
  ASSERT_TRUE(list->GetBitmap(1, image.get()));
  EXPECT_EQ(image->PixelFormat(), pf32bit);
  EXPECT_EQ(image->Width(), 4);
  EXPECT_EQ(image->GetPixel(0, 0), clRed);
  EXPECT_EQ(AlphaAt(*image, 3, 3), 255);

  ASSERT_TRUE(list->GetBitmap(2, image.get()));
  EXPECT_EQ(AlphaAt(*image, 1, 1), 255);
  EXPECT_EQ(AlphaAt(*image, 2, 2), 0);  // filled up with transparent pixels
  EXPECT_FALSE(list->GetBitmap(3, image.get()));
  EXPECT_EQ(list->Add(nullptr, nullptr), -1);
}

TEST(ImgListTest, MasksMakePixelsTransparent) {
  std::unique_ptr<TCustomImageList> list(NewObject<TCustomImageList>(2, 1));
  auto image = Filled(pf24bit, 2, 1, clLime);
  image->SetPixel(1, 0, clFuchsia);
  list->AddMasked(image.get(), clFuchsia);

  auto mask = Filled(pf1bit, 2, 1, clBlack);
  // White in the mask means transparent, black means opaque.
  mask->SetPixel(0, 0, clWhite);
  list->Add(image.get(), mask.get());

  // 32 bits: alpha kept, unless no pixel has any (then the bitmap never had alpha).
  auto withAlpha = Filled(pf32bit, 2, 1, clLime);
  withAlpha->ScanLine(0)[3] = 0;
  list->Add(withAlpha.get(), nullptr);
  auto withoutAlpha = Filled(pf32bit, 2, 1, clLime);
  // Bytes 3 and 7 are the alpha values of the two pixels.
  withoutAlpha->ScanLine(0)[3] = withoutAlpha->ScanLine(0)[7] = 0;
  list->Add(withoutAlpha.get(), nullptr);

  // One row per image, in the order added: colour key, mask, own alpha, no alpha at all.
  const int expected[4][2] = {{255, 0}, {0, 255}, {0, 255}, {255, 255}};
  std::unique_ptr<TBitmap> out(NewObject<TBitmap>());
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(list->GetBitmap(i, out.get()));
    EXPECT_EQ(AlphaAt(*out, 0, 0), expected[i][0]) << i;
    EXPECT_EQ(AlphaAt(*out, 1, 0), expected[i][1]) << i;
  }
}

TEST(ImgListTest, DeletingClearingAndResizing) {
  std::unique_ptr<TCustomImageList> list(NewObject<TCustomImageList>());
  EXPECT_EQ(list->GetWidth(), 16);
  int changes = 0;
  list->OnChange = [&](TObject*) { ++changes; };
  // Each bitmap is destroyed at the end of its Add statement, so the list must keep its own
  // pixels.
  for (TColor color : {clRed, clLime, clBlue}) list->Add(Filled(pf24bit, 16, 16, color).get(), nullptr);
  list->Delete(1);
  ASSERT_EQ(list->Count(), 2);
  std::unique_ptr<TBitmap> out(NewObject<TBitmap>());
  list->GetBitmap(1, out.get());
  // Blue moved from index 2 to 1 when green was deleted.
  EXPECT_EQ(out->GetPixel(0, 0), clBlue);
  EXPECT_THROW(list->Delete(2), EInvalidGraphicOperation);
  // Three additions and one deletion; the refused deletion reports no change.
  EXPECT_EQ(changes, 4);

  // Changing the image size empties the list.
  list->SetSize(8, 8);
  EXPECT_EQ(list->Count(), 0);
  list->Add(Filled(pf24bit, 8, 8, clRed).get(), nullptr);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_THROW(list->SetWidth(0), EInvalidGraphicOperation);
}

}  // namespace
