#include "pictures/PicturesUnits.h"

#include "pictures/SharedImageLists.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(PicturesUnits, RunHeadlessWithAGuiApplication) {
  ASSERT_NE(QGuiApplication::instance(), nullptr);
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}

// The test environment started the units before the tests; this test shuts
// them down and starts them again, leaving them as it found them.
TEST(PicturesUnits, FreeTheSharedImageListsAtTheEnd) {
  std::unique_ptr<TBitmap> icon(NewObject<TBitmap>());
  icon->SetPixelFormat(pf24bit);
  icon->SetSize(16, 16);
  ASSERT_EQ(AddBitmapToImageList(icon.get(), GetSmallImageList(), false, 0), 0);

  FinalizePictures();
  const int smallImagesLeft = GetSmallImageList()->Count();  // a new list when the old one was freed
  FinalizeSharedImageLists();
  InitializePictures();

  EXPECT_EQ(smallImagesLeft, 0);
}

}  // namespace
