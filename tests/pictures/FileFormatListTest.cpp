#include "pictures/FileFormatList.h"

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/InterfaceList.h"
#include "framework/vcl/Picture.h"
#include "pictures/GraphicEx.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Stand-ins for reader classes; none of them is registered by the program.
class TFormatTestPng : public TBitmap {
  BV_CLASS(TFormatTestPng, TBitmap)
};
class TFormatTestJpeg : public TBitmap {
  BV_CLASS(TFormatTestJpeg, TBitmap)
};
class TFormatTestMetafile : public TBitmap {
  BV_CLASS(TFormatTestMetafile, TBitmap)
};
class TFormatTestGz : public TBitmap {
  BV_CLASS(TFormatTestGz, TBitmap)
};

// Gives the extensions in list order, so one comparison covers both which entries are left and
// their sequence.
std::vector<std::string> Extensions(const TFileFormatList& list) {
  std::vector<std::string> result;
  for (int i = 0; i < list.ExtensionCount(); ++i) result.push_back(list.ExtensionAt(i).Extension);
  return result;
}

// Reads TPicture's list, not the list under test. The loop runs on after a match, so with several
// entries for one extension the latest wins; with none the result is empty.
std::string PictureDescription(const std::string& extension) {
  std::string description;
  for (const TPictureFileFormat& format : TPicture::FileFormats())
    if (format.Extension == extension) description = format.Description;
  return description;
}

// GoogleTest builds a new fixture object for each test, so every list starts without entries from
// another test and the indexes checked below count from 0.
class FileFormatListTest : public ::testing::Test {
protected:
  std::unique_ptr<TFileFormatList> list{NewObject<TFileFormatList>()};
};

TEST(GraphicExTest, BitmapsAreRegisteredAtStartUp) {
  ASSERT_NE(PictureFormats, nullptr);
  for (const char* extension : {"bmp", "msk", "rle", "dib"}) {
    EXPECT_EQ(PictureFormats->GraphicClassFromExtension(extension), ClassOf<TBitmap>()) << extension;
    EXPECT_EQ(TPicture::FindGraphicClass(extension), ClassOf<TBitmap>()) << extension;
  }
  // The readers' classes follow the bitmap's.
  ASSERT_GE(PictureFormats->ClassCount(), 1);
  EXPECT_EQ(PictureFormats->ClassAt(0).GraphicClass, ClassOf<TBitmap>());
  EXPECT_EQ(PictureFormats->ClassAt(0).Description, "Windows bitmaps");
  EXPECT_EQ(PictureFormats->ClassAt(0).ExtensionCount, 4u);
  EXPECT_EQ(PictureFormats->ExtensionAt(0).FormatKinds, fkRaster);
  // The class library's list shows each extension's own description, else its class's.
  EXPECT_EQ(PictureDescription("bmp"), "Windows bitmaps");
  EXPECT_EQ(PictureDescription("msk"), "Windows bitmaps");
  EXPECT_EQ(PictureDescription("rle"), "Run length encoded Windows bitmaps");
  EXPECT_EQ(PictureDescription("dib"), "Geräteunabhängige Windows bitmaps");
  // The class library's own "bmp" entry gave way: the bitmap's "bmp" is listed
  // once, with our description (a lookup answers the latest entry, so it
  // cannot tell).
  std::vector<std::string> bitmapBmp;
  for (const TPictureFileFormat& format : TPicture::FileFormats())
    if (format.Extension == "bmp" && format.GraphicClass == ClassOf<TBitmap>()) bitmapBmp.push_back(format.Description);
  // Comparing the whole vector checks the number of entries and the text at once; a leftover
  // second "bmp" entry for the bitmap class would fail here.
  EXPECT_EQ(bitmapBmp, std::vector<std::string>{"Windows bitmaps"});

  const int registered = PictureFormats->ExtensionCount();
  InitializeGraphicEx();  // a second start changes nothing
  // This shut-down answers the second start only: the extension count stays as it was, so the
  // registrations made at program start are still there for other tests.
  FinalizeGraphicEx();
  EXPECT_EQ(PictureFormats->ExtensionCount(), registered);
}

// The text after the last dot is looked up, or the whole text when it has no dot, and case is
// ignored. So "archiv.tar.gz" is looked up as "gz" and a plain "jpg" counts as an extension, while
// a name ending in a dot finds nothing.
TEST_F(FileFormatListTest, ExtensionsAreFoundInNamesAndAsTheyStand) {
  list->AddFormat("png", "PNG", "", fkRaster, false, ClassOf<TFormatTestPng>());
  list->AddFormat("jpg", "JPG Bilder", "", fkRaster, false, ClassOf<TFormatTestJpeg>());
  list->AddFormat("gz", "gz", "", fkRaster, false, ClassOf<TFormatTestGz>());
  const struct {
    const char* Text;
    TGraphicClass Expected;
  } cases[] = {
      {"/Bilder/Foto.PNG", ClassOf<TFormatTestPng>()},
      {".png", ClassOf<TFormatTestPng>()},
      {"png", ClassOf<TFormatTestPng>()},
      {"foto.JPG", ClassOf<TFormatTestJpeg>()},
      {".Jpg", ClassOf<TFormatTestJpeg>()},
      {"jpg", ClassOf<TFormatTestJpeg>()},
      {"archiv.tar.gz", ClassOf<TFormatTestGz>()},
      {"", nullptr},
      {"tif", nullptr},
      {"/Bilder.png/Foto", nullptr},  // the only dot is in a folder name
      {"Foto.", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(list->GraphicClassFromExtension(c.Text), c.Expected) << c.Text;
  EXPECT_EQ(list->IndexOfExtension("PNG"), 0);
  EXPECT_EQ(list->IndexOfExtension(""), -1);
  // Classes are numbered in the order they were first added: png 0, jpg 1, gz 2. An unlisted class
  // gives -1.
  EXPECT_EQ(list->IndexOfClass(ClassOf<TFormatTestGz>()), 2);
  EXPECT_EQ(list->IndexOfClass(ClassOf<TBitmap>()), -1);
}

TEST_F(FileFormatListTest, ExtensionsOfOneClassShareItsEntry) {
  list->AddFormat("wmf", "Windows metafiles", "", fkVector, false, ClassOf<TFormatTestMetafile>());
  // The second text describes the class and the third this extension alone. The class entry
  // already exists from "wmf", so only its extension count grows.
  list->AddFormat("emf", "Windows metafiles", "Windows erweiterte metafiles", fkVector, false,
                  ClassOf<TFormatTestMetafile>());
  ASSERT_EQ(list->ClassCount(), 1);
  EXPECT_EQ(list->ClassAt(0).ExtensionCount, 2u);
  EXPECT_EQ(list->ClassAt(0).Description, "Windows metafiles");
  // Compares addresses: the extension entry points at the very class entry in the list, not at an
  // equal copy.
  EXPECT_EQ(list->ExtensionAt(1).ClassEntry, &list->ClassAt(0));
  EXPECT_EQ(PictureDescription("emf"), "Windows erweiterte metafiles");
  EXPECT_EQ(PictureDescription("wmf"), "Windows metafiles");

  // A listed extension again: refused, nothing changes.
  try {
    // "WMF" meets the listed "wmf" because case is ignored, and the fifth argument, false, forbids
    // replacing. The message repeats the extension as the caller spelled it.
    list->AddFormat("WMF", "", "", fkVector, false, ClassOf<TFormatTestPng>());
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), "Das Format WMF ist schon registriert.");
  }
  EXPECT_EQ(list->ClassCount(), 1);
  EXPECT_EQ(list->ClassAt(0).ExtensionCount, 2u);
  // An empty extension is passed over without an exception, unlike a duplicate or a class that
  // cannot serve as a picture, such as TPersistent below.
  list->AddFormat("", "ignored", "", fkRaster, false, ClassOf<TFormatTestPng>());
  EXPECT_EQ(list->ExtensionCount(), 2);
  EXPECT_THROW(list->AddFormat("x", "", "", fkRaster, false, ClassOf<TPersistent>()), EInvalidGraphic);
}

TEST_F(FileFormatListTest, ReplacingMovesTheExtensionToTheNewClass) {
  list->AddFormat("jpg", "JPG Bilder", "JPG eigen", fkRaster, false, ClassOf<TFormatTestJpeg>());
  // With the fifth argument true, the listed extension changes its class instead of being refused.
  // Its entry is otherwise kept: the call passes fkVector and an empty description, yet fkRaster
  // and "JPG eigen" remain.
  list->AddFormat("jpg", "PNG", "", fkVector, true, ClassOf<TFormatTestPng>());
  ASSERT_EQ(list->ClassCount(), 1);  // the old class had no extension left
  EXPECT_EQ(list->ClassAt(0).GraphicClass, ClassOf<TFormatTestPng>());
  EXPECT_EQ(list->ExtensionAt(0).Description, "JPG eigen");
  EXPECT_EQ(list->ExtensionAt(0).FormatKinds, fkRaster);
  EXPECT_EQ(TPicture::FindGraphicClass("jpg"), ClassOf<TFormatTestPng>());
}

// The class entry's count falls from 4 to 3 to 2 as extensions go, and the entry itself disappears
// with the last one. Until then the remaining extensions still lead to the class in TPicture.
TEST_F(FileFormatListTest, TheLastExtensionOfAClassTakesItOutOfThePictureList) {
  for (const char* extension : {"jfif", "jpg", "jpe", "jpeg"})
    list->AddFormat(extension, "JPG Bilder", "", fkRaster, false, ClassOf<TFormatTestJpeg>());
  list->RemoveFormat("jpg", ClassOf<TFormatTestJpeg>());
  EXPECT_EQ(list->ClassAt(0).ExtensionCount, 3u);
  EXPECT_EQ(TPicture::FindGraphicClass("jpeg"), ClassOf<TFormatTestJpeg>());

  // The extension alone decides, whatever class the caller names.
  list->RemoveFormat("JPE", ClassOf<TFormatTestPng>());
  EXPECT_EQ(list->IndexOfExtension("jpe"), -1);
  EXPECT_EQ(list->ClassAt(0).ExtensionCount, 2u);

  // A null class is accepted here because the extension is given and decides alone.
  for (const char* extension : {"jfif", "jpeg"}) list->RemoveFormat(extension, nullptr);
  EXPECT_EQ(list->ClassCount(), 0);
  EXPECT_EQ(list->ExtensionCount(), 0);
  // (the program's own JPEG class, registered at start, may answer now)
  EXPECT_NE(TPicture::FindGraphicClass("jpeg"), ClassOf<TFormatTestJpeg>());
  list->RemoveFormat("jpeg", ClassOf<TFormatTestJpeg>());  // no longer listed: nothing happens
}

TEST_F(FileFormatListTest, RemovingAWholeClassKeepsTheOthersInOrder) {
  list->AddFormat("png", "PNG", "", fkRaster, false, ClassOf<TFormatTestPng>());
  list->AddFormat("jpg", "JPG", "", fkRaster, false, ClassOf<TFormatTestJpeg>());
  list->AddFormat("gz", "gz", "", fkRaster, false, ClassOf<TFormatTestGz>());
  list->AddFormat("jpe", "", "", fkRaster, false, ClassOf<TFormatTestJpeg>());
  list->AddFormat("wmf", "WMF", "", fkVector, false, ClassOf<TFormatTestMetafile>());
  list->AddFormat("jpeg", "", "", fkRaster, false, ClassOf<TFormatTestJpeg>());

  // An empty extension means the whole class with all its extensions. The metafile class then
  // moves up from index 3 to 2.
  list->RemoveFormat("", ClassOf<TFormatTestJpeg>());
  EXPECT_EQ(Extensions(*list), (std::vector<std::string>{"png", "gz", "wmf"}));
  EXPECT_EQ(list->IndexOfClass(ClassOf<TFormatTestJpeg>()), -1);
  EXPECT_EQ(list->IndexOfClass(ClassOf<TFormatTestMetafile>()), 2);
  EXPECT_NE(TPicture::FindGraphicClass("jpg"), ClassOf<TFormatTestJpeg>());
  EXPECT_EQ(TPicture::FindGraphicClass("png"), ClassOf<TFormatTestPng>());

  // A class that is not listed (any more) is the caller's error; nothing changes.
  try {
    // Here the class does matter, as no extension is given. The -1 in the expected message is the
    // index that a search for an unlisted class yields.
    list->RemoveFormat("", ClassOf<TFormatTestJpeg>());
    ADD_FAILURE() << "no exception";
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "Listenindex überschreitet das Maximum (-1)");
  }
  EXPECT_EQ(Extensions(*list), (std::vector<std::string>{"png", "gz", "wmf"}));
  EXPECT_EQ(list->ClassCount(), 3);
  EXPECT_EQ(TPicture::FindGraphicClass("png"), ClassOf<TFormatTestPng>());

  // Clearing also withdraws this list's entries from TPicture, but only its own: "bmp" must still
  // lead to the bitmap class.
  list->ClearAll();
  EXPECT_EQ(list->ClassCount(), 0);
  EXPECT_NE(TPicture::FindGraphicClass("png"), ClassOf<TFormatTestPng>());
  EXPECT_EQ(TPicture::FindGraphicClass("bmp"), ClassOf<TBitmap>());  // the program's list is untouched
}

}  // namespace
