/*
 * Checks how pictures choose a graphic class by file extension, build dialog filters from the
 * registered formats, and hold their graphic. The format list is shared by all pictures, so the
 * tests that touch it run in a fixture that saves and rebuilds it. Loading looks up the extension,
 * creates a graphic of the class found and reads the file into it; changes of that graphic are
 * then passed on to the picture's OnChange.
 */
#include "framework/vcl/Picture.h"

#include "framework/TempFolder.h"
#include "framework/vcl/FileErrors.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Two sibling descendants of TBitmap let a test tell which registration answered, since they
// differ in class but not in behaviour.
class TPictureTestBitmap : public TBitmap {
  BV_CLASS(TPictureTestBitmap, TBitmap)
};

class TPictureTestOther : public TBitmap {
  BV_CLASS(TPictureTestOther, TBitmap)
};

// Restores the module's list of picture formats after a test changed it.
class PictureFormatsTest : public ::testing::Test {
protected:
  void SetUp() override { FSaved = TPicture::FileFormats(); }
  void TearDown() override {
    for (const TPictureFileFormat& format : TPicture::FileFormats())
      TPicture::UnregisterGraphicClass(format.GraphicClass);
    // Order counts when the list is rebuilt, because a later registration of an extension takes
    // precedence over an earlier one.
    for (const TPictureFileFormat& format : FSaved)
      TPicture::RegisterFileFormat(format.Extension, format.Description, format.GraphicClass);
  }

private:
  std::vector<TPictureFileFormat> FSaved;
};

TEST_F(PictureFormatsTest, BitmapsAreKnownFromTheStart) {
  EXPECT_EQ(TPicture::FindGraphicClass("bmp"), ClassOf<TBitmap>());
  // The leading dot and the case are ignored, so an extension cut straight from a file name can be
  // passed in.
  EXPECT_EQ(TPicture::FindGraphicClass(".BMP"), ClassOf<TBitmap>());
  EXPECT_EQ(TPicture::FindGraphicClass(""), nullptr);
  EXPECT_EQ(TPicture::FindGraphicClass("png"), nullptr);
}

TEST_F(PictureFormatsTest, TheLatestRegistrationWinsAndUnregisteringTakesDescendants) {
  TPicture::RegisterFileFormat("tst", "Test", ClassOf<TPictureTestBitmap>());
  TPicture::RegisterFileFormat("BMP", "Other bitmaps", ClassOf<TPictureTestOther>());
  EXPECT_EQ(TPicture::FindGraphicClass("bmp"), ClassOf<TPictureTestOther>());
  EXPECT_EQ(TPicture::FindGraphicClass("TST"), ClassOf<TPictureTestBitmap>());

  // The earlier entry for bmp was hidden, not overwritten: once the newer class is gone, lookup
  // falls back to TBitmap.
  TPicture::UnregisterGraphicClass(ClassOf<TPictureTestOther>());
  EXPECT_EQ(TPicture::FindGraphicClass("bmp"), ClassOf<TBitmap>());
  // This takes the tst entry as well, since TPictureTestBitmap descends from TBitmap, and so
  // leaves the list empty.
  TPicture::UnregisterGraphicClass(ClassOf<TBitmap>());
  EXPECT_EQ(TPicture::FindGraphicClass("bmp"), nullptr);
  EXPECT_EQ(TPicture::FindGraphicClass("tst"), nullptr);
  EXPECT_TRUE(TPicture::FileFormats().empty());

  EXPECT_THROW(TPicture::RegisterFileFormat("x", "no picture", ClassOf<TPersistent>()), EInvalidGraphic);
}

TEST_F(PictureFormatsTest, DialogFiltersListEachExtensionOnce) {
  TPicture::RegisterFileFormat("rle", "RLE bitmaps", ClassOf<TPictureTestBitmap>());
  TPicture::RegisterFileFormat("bmp", "Windows bitmaps", ClassOf<TBitmap>());
  // The list now holds bmp twice, from the start and from this test. The newest entry comes first
  // and supplies the description, so bmp appears once as "Windows bitmaps", followed by rle. The
  // first filter line joins the masks of both.
  EXPECT_EQ(GraphicFilter(ClassOf<TBitmap>()),
            "Alle (*.bmp;*.rle)|*.bmp;*.rle|Windows bitmaps (*.bmp)|*.bmp|RLE bitmaps (*.rle)|*.rle");
  EXPECT_EQ(GraphicFileMask(ClassOf<TPictureTestBitmap>()), "*.rle");
  EXPECT_EQ(GraphicExtension(ClassOf<TBitmap>()), "bmp");
  // A class for which neither itself nor a descendant is registered gives an empty filter, even
  // though its parent has formats.
  EXPECT_EQ(GraphicFilter(ClassOf<TPictureTestOther>()), "");
}

TEST_F(PictureFormatsTest, LoadingAFileGoesThroughTheClassOfItsExtension) {
  TTempFolder folder;
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(3, 2);
  bitmap->SetPixel(2, 1, clRed);
  bitmap->SaveToFile(folder.Path() + "a.tst");
  // Both files get the same bitmap data, so the refusal below can come only from the extension.
  bitmap->SaveToFile(folder.Path() + "a.unknown");

  std::unique_ptr<TPicture> picture(NewObject<TPicture>());
  int changes = 0;
  picture->OnChange = [&](TObject*) { ++changes; };
  EXPECT_THROW(picture->LoadFromFile(folder.Path() + "a.unknown"), EInvalidGraphic);
  EXPECT_EQ(picture->GetGraphic(), nullptr);

  TPicture::RegisterFileFormat("tst", "Test", ClassOf<TPictureTestBitmap>());
  picture->LoadFromFile(folder.Path() + "a.tst");
  ASSERT_NE(picture->GetGraphic(), nullptr);
  EXPECT_STREQ(picture->GetGraphic()->ClassName(), "TPictureTestBitmap");
  EXPECT_EQ(picture->GetWidth(), 3);
  // Coordinates start at zero, so (2, 1) is the last pixel of the 3 by 2 bitmap.
  EXPECT_EQ(picture->GetBitmap()->GetPixel(2, 1), clRed);
  EXPECT_GT(changes, 0);

  // A failed load keeps what the picture held.
  TGraphic* held = picture->GetGraphic();
  // The tst format is registered by now, so the failure comes from opening the file and not from
  // the class lookup.
  EXPECT_THROW(picture->LoadFromFile(folder.Path() + "missing.tst"), EFOpenError);
  EXPECT_EQ(picture->GetGraphic(), held);

  // Changes of the graphic reach the picture's listeners.
  changes = 0;
  picture->GetBitmap()->SetSize(1, 1);
  EXPECT_EQ(changes, 1);
}

TEST(PictureTest, GraphicsAreCopiedIntoThePicture) {
  std::unique_ptr<TPictureTestBitmap> bitmap(NewObject<TPictureTestBitmap>());
  bitmap->SetSize(2, 2);
  std::unique_ptr<TPicture> picture(NewObject<TPicture>());
  // The picture makes its own copy of the same class, and the caller's unique_ptr goes on owning
  // the original.
  picture->SetGraphic(bitmap.get());
  ASSERT_NE(picture->GetGraphic(), bitmap.get());
  EXPECT_STREQ(picture->GetGraphic()->ClassName(), "TPictureTestBitmap");
  EXPECT_EQ(picture->GetHeight(), 2);

  std::unique_ptr<TPicture> other(NewObject<TPicture>());
  other->Assign(picture.get());
  EXPECT_EQ(other->GetWidth(), 2);
  std::unique_ptr<TBitmap> target(NewObject<TBitmap>());
  target->Assign(other.get());  // a picture copies its graphic into a graphic of a related class
  EXPECT_EQ(target->Width(), 2);

  other->Assign(nullptr);
  EXPECT_EQ(other->GetGraphic(), nullptr);
  EXPECT_EQ(other->GetBitmap()->Width(), 0);  // an empty bitmap takes the place of nothing
}

}  // namespace
