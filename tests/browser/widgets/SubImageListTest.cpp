/*
 * Tests an image list that holds names and renders the picture of each name from a shared list.
 * The fixture starts the host services, fills the shared list and then creates the list under
 * test, and takes them down in the opposite order. Results are read in two ways: StoredColours
 * samples the images the list keeps for itself, while GetImage, Draw and GetIcon give what gets
 * painted. The tests cover edits of the names, fitting, disabled looks, transparency, and a change
 * of size or of the shared list.
 */
#include "browser/services/HostServices.h"
#include "browser/widgets/SubImageList.h"

#include "framework/Bitmap32Types.h"
#include "framework/ImageListImp.h"
#include "framework/ImageListInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/Graphic.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Strings.h"

#include <QColor>
#include <QPainter>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Fills every pixel with one colour, alpha included. Under the default dmOpaque that alpha has no
// effect on drawing, so a picture meant to be see-through needs dmBlend.
IPtr<IBitmap32> SolidSubBitmap(int width, int height, TColor32 color, TDrawMode mode = dmOpaque) {
  IPtr<IBitmap32> bitmap = CreateInterfaceAs<IBitmap32>();
  bitmap->SetSize(width, height);
  bitmap->Clear(color);
  bitmap->SetDrawMode(mode);
  return bitmap;
}

// Keeps the alpha, and QColor's comparison includes it: a match with QColor(255, 0, 0) also means
// the pixel is fully opaque.
QColor At(const QImage& image, int x, int y) { return QColor::fromRgba(image.pixel(x, y)); }

// A pixel counts as painted as soon as its alpha is above 0, whatever its colour; each comparison
// adds 0 or 1.
int PaintedPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) != 0;
  return count;
}

// The host services give the list its shared pictures: red, green, blue and
// a wide yellow one, each 16 × 16 but the last.
class SubImageListTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitializeHostServices();
    Shared = CreateInterfaceAs<IBaseImageList>();
    Shared->Add(SolidSubBitmap(16, 16, Color32(255, 0, 0)).get(), "Red");
    Shared->Add(SolidSubBitmap(16, 16, Color32(0, 255, 0)).get(), "Green");
    Shared->Add(SolidSubBitmap(16, 16, Color32(0, 0, 255)).get(), "Blue");
    Shared->Add(SolidSubBitmap(16, 8, Color32(255, 255, 0)).get(), "Wide");
    List.reset(NewObject<TSubImageList>());
  }
  void TearDown() override {
    // The list goes first, while the shared pictures and the services still exist. Resetting
    // Shared only gives up the fixture's reference, so Clear empties the list before that.
    List.reset();
    Shared->Clear();
    Shared.reset();
    FinalizeHostServices();
  }

  // The colour at the centre of each of the list's own images.
  std::vector<std::string> StoredColours() {
    std::vector<std::string> colours;
    for (int i = 0; i < List->Count(); ++i) {
      TOwnedObject<TBitmap> image(NewObject<TBitmap>());
      // The qualified call reads the image stored in the base list. TSubImageList has a GetBitmap
      // of its own, which hands out the shared picture instead.
      EXPECT_TRUE(List->TCustomImageList::GetBitmap(i, image.get()));
      const std::uint8_t* p = image->ScanLine(8) + 8 * 4;  // B, G, R, A
      // Alpha comes first, since a transparent pixel with empty channels would otherwise end up as
      // "blue". Any channel above 0 counts as set, which is enough for the pure colours used here.
      colours.push_back(p[3] == 0 ? "none" : p[2] ? (p[1] ? "yellow" : "red") : p[1] ? "green" : "blue");
    }
    return colours;
  }

  IPtr<IBaseImageList> Shared;
  TOwnedObject<TSubImageList> List;
};

TEST_F(SubImageListTest, TheListsOwnImagesFollowTheNames) {
  // One edit with the names and stored colours expected after it. The steps share one list, so
  // each starts from the result of the step before and their order matters.
  struct TStep {
    const char* What;
    std::function<void(TSubImageList&)> Do;
    std::vector<std::string> Names;
    std::vector<std::string> Colours;
  };
  // "blue" finds the shared "Blue" but stays in the list as it was written. "Missing" has no
  // shared picture and still takes up a place with an empty image, so names and images keep the
  // same indexes.
  const std::vector<TStep> steps = {
      {"add", [](TSubImageList& l) { EXPECT_EQ(l.Add("Red"), 0); EXPECT_EQ(l.Add("blue"), 1); },
       {"Red", "blue"}, {"red", "blue"}},
      {"insert in front", [](TSubImageList& l) { l.Insert(0, "Green"); }, {"Green", "Red", "blue"},
       {"green", "red", "blue"}},
      {"insert at the end", [](TSubImageList& l) { l.Insert(3, "Missing"); }, {"Green", "Red", "blue", "Missing"},
       {"green", "red", "blue", "none"}},
      {"move the first last", [](TSubImageList& l) { l.Move(0, 3); }, {"Red", "blue", "Missing", "Green"},
       {"red", "blue", "none", "green"}},
      {"replace", [](TSubImageList& l) { l.Replace(2, "Wide"); }, {"Red", "blue", "Wide", "Green"},
       {"red", "blue", "yellow", "green"}},
      {"delete", [](TSubImageList& l) { l.Delete(1); }, {"Red", "Wide", "Green"}, {"red", "yellow", "green"}},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    step.Do(*List);
    EXPECT_EQ(List->ImageNames(), step.Names);
    EXPECT_EQ(List->GetCount(), static_cast<std::int32_t>(step.Names.size()));
    EXPECT_EQ(StoredColours(), step.Colours);
  }
  // The steps leave Red, Wide, Green. The search ignores case, and "Blue" gives -1 because the
  // delete step took it out.
  EXPECT_EQ(List->IndexOf("GREEN"), 2);
  EXPECT_EQ(List->IndexOf("wide"), 1);
  EXPECT_EQ(List->IndexOf("Blue"), -1);
}

TEST_F(SubImageListTest, IndexesOutsideTheNamesRaiseAndChangeNothing) {
  List->Add("Red");
  // With one name, Insert accepts 0 and 1, the latter appending, so 2 is the first index too high.
  // Delete, Replace and both ends of Move need an existing name, which leaves only 0.
  EXPECT_THROW(List->Insert(2, "Blue"), EStringListError);
  EXPECT_THROW(List->Insert(-1, "Blue"), EStringListError);
  EXPECT_THROW(List->Delete(1), EStringListError);
  EXPECT_THROW(List->Replace(-1, "Blue"), EStringListError);
  EXPECT_THROW(List->Move(0, 1), EStringListError);
  EXPECT_EQ(List->ImageNames(), std::vector<std::string>{"Red"});
  EXPECT_EQ(StoredColours(), std::vector<std::string>{"red"});
}

TEST_F(SubImageListTest, DrawsTheSharedPictureFittedAndCentred) {
  List->Add("Wide");
  const QImage cell = List->GetImage(0);
  ASSERT_EQ(cell.size(), QSize(16, 16));
  // 16 × 8 in a 16 × 16 cell: four empty rows above and below.
  for (int y : {0, 3, 12, 15}) EXPECT_EQ(qAlpha(cell.pixel(8, y)), 0) << y;
  // Rows 4 and 11 are the first and last of the picture: (16 - 8) / 2 = 4, and 4 + 8 - 1 = 11.
  for (int y : {4, 11}) EXPECT_EQ(At(cell, 8, y), QColor(255, 255, 0)) << y;

  // The picture is asked for afresh: a changed shared picture shows at once.
  Shared->Add(SolidSubBitmap(16, 16, Color32(0, 0, 255)).get(), "Wide");
  // Row 1 was empty while the picture was 8 rows high, so blue there shows that both the new
  // colour and the new height are in use.
  EXPECT_EQ(At(List->GetImage(0), 8, 1), QColor(0, 0, 255));

  // Drawn at an offset on a larger canvas.
  QImage canvas(40, 40, QImage::Format_ARGB32);
  // A new QImage has undefined pixels; without the fill the checks for alpha 0 would mean nothing.
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  List->Draw(painter, 20, 10, 0);
  painter.end();
  // The cell covers columns 20 to 35 and rows 10 to 25. The four samples are its two opposite
  // corners, a pixel just left of it and one diagonally past its end.
  EXPECT_EQ(qAlpha(canvas.pixel(19, 15)), 0);
  EXPECT_EQ(At(canvas, 20, 10), QColor(0, 0, 255));
  EXPECT_EQ(At(canvas, 35, 25), QColor(0, 0, 255));
  EXPECT_EQ(qAlpha(canvas.pixel(36, 26)), 0);
}

TEST_F(SubImageListTest, AnIndexBeyondTheNamesIsWrittenAsItsNumber) {
  List->Add("Red");
  // Only index 0 has a name here. The test asks that something is painted for 1 and -1, not which
  // shape the digits take.
  EXPECT_GT(PaintedPixels(List->GetImage(1)), 0);
  EXPECT_GT(PaintedPixels(List->GetImage(-1)), 0);
  // A name the shared list lacks draws nothing.
  List->Add("Missing");
  // Index 1 was painted as a number above; now that it has a name, the missing picture leaves it
  // empty.
  EXPECT_EQ(PaintedPixels(List->GetImage(1)), 0);
}

TEST_F(SubImageListTest, WithoutASharedListNothingIsDrawn) {
  // The services end before the second list is created, so that it finds no shared list to start
  // with.
  FinalizeHostServices();
  TOwnedObject<TSubImageList> alone(NewObject<TSubImageList>());
  EXPECT_FALSE(alone->GetImageList());
  alone->Add("Red");
  EXPECT_EQ(PaintedPixels(alone->GetImage(0)), 0);
  // Without a shared list even an index outside the names stays blank, unlike in the test above.
  EXPECT_EQ(PaintedPixels(alone->GetImage(5)), 0);
  IPtr<IBitmap32> none;
  alone->GetBitmap(0, none);
  EXPECT_FALSE(none);
  InitializeHostServices();  // for TearDown
}

TEST_F(SubImageListTest, ADisabledPictureIsDesaturatedAndHalfTransparent) {
  List->Add("Red");
  const QColor enabled = At(List->GetImage(0, true), 8, 8);
  EXPECT_EQ(enabled, QColor(255, 0, 0));
  const QColor disabled = At(List->GetImage(0, false), 8, 8);
  // Red has HSL saturation 255 and lightness 128: 205 of 255 left.
  EXPECT_NEAR(disabled.alpha(), 128, 1);
  // Saturation 205 spreads the channels about 102 to each side of the lightness: 128 + 102 = 230
  // and 128 - 102 = 26, within the tolerance of 2.
  EXPECT_NEAR(disabled.red(), 230, 2);
  EXPECT_NEAR(disabled.green(), 25, 2);
  EXPECT_NEAR(disabled.blue(), 25, 2);

  // Without AutoDisable a disabled picture is drawn as it is.
  List->SetAutoDisable(false);
  EXPECT_EQ(At(List->GetImage(0, false), 8, 8), QColor(255, 0, 0));
  // The disabled look of the icon below depends on this setting, so it has to be on again before
  // GetIcon.
  List->SetAutoDisable(true);

  // The icon carries both looks.
  const QIcon icon = List->GetIcon(0);
  const QImage normal = icon.pixmap(QSize(16, 16), QIcon::Normal).toImage();
  const QImage grey = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
  EXPECT_EQ(qAlpha(normal.pixel(8, 8)), 255);
  EXPECT_NEAR(qAlpha(grey.pixel(8, 8)), 128, 1);
}

TEST(SubImageListDisabling, LowersSaturationBy50NeverBelowGrey) {
  InitializeHostServices();
  struct TCase {
    TColor32 In;
    TColor32 Out;  // before the master alpha
  };
  const TCase cases[] = {
      {Color32(255, 0, 0), Color32(230, 25, 25)},       // saturation 255 -> 205
      {Color32(128, 128, 128), Color32(128, 128, 128)},  // grey stays grey
      {Color32(120, 100, 100), Color32(110, 110, 110)},  // saturation 23 -> 0: grey of the same lightness
      {Color32(0, 0, 0), Color32(0, 0, 0)},
      {Color32(255, 255, 255), Color32(255, 255, 255)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.In));
    // Two pixels of one colour: the first is opaque, the second gets alpha 60 to show that the
    // conversion leaves a pixel's own alpha alone.
    IPtr<IBitmap32> bitmap = SolidSubBitmap(2, 1, c.In, dmBlend);
    bitmap->SetPixel(1, 0, SetAlpha(c.In, 60));
    MakeDisabledBitmap32(bitmap.get());
    const TColor32 out = bitmap->GetPixel(0, 0);
    EXPECT_NEAR(RedComponent(out), RedComponent(c.Out), 1);
    EXPECT_NEAR(GreenComponent(out), GreenComponent(c.Out), 1);
    EXPECT_NEAR(BlueComponent(out), BlueComponent(c.Out), 1);
    EXPECT_EQ(AlphaComponent(out), 255);
    EXPECT_EQ(AlphaComponent(bitmap->GetPixel(1, 0)), 60);  // the pixel's own alpha stays
    // The half transparency sits in the master alpha of the whole bitmap, not in its pixels, and
    // takes effect when the bitmap is drawn.
    EXPECT_EQ(bitmap->GetMasterAlpha(), 128u);
  }
  EXPECT_NO_THROW(MakeDisabledBitmap32(nullptr));
  FinalizeHostServices();
}

TEST_F(SubImageListTest, ABlendedPictureKeepsItsTransparencyAndAnOpaqueOneIgnoresIt) {
  Shared->Add(SolidSubBitmap(16, 16, Color32(0, 0, 255, 100), dmBlend).get(), "Glass");
  Shared->Add(SolidSubBitmap(16, 16, Color32(0, 0, 255, 100), dmOpaque).get(), "Solid");
  List->Add("Glass");
  List->Add("Solid");
  EXPECT_NEAR(qAlpha(List->GetImage(0).pixel(8, 8)), 100, 1);
  EXPECT_EQ(qAlpha(List->GetImage(1).pixel(8, 8)), 255);
  // Disabled: half of what each shows enabled.
  EXPECT_NEAR(qAlpha(List->GetImage(0, false).pixel(8, 8)), 50, 1);
  // The master alpha scales what is visible when enabled: 100 × 128 / 255 is about 50, and 255
  // becomes 128. The opaque picture's own alpha of 100 is still ignored.
  EXPECT_NEAR(qAlpha(List->GetImage(1, false).pixel(8, 8)), 128, 1);
}

TEST_F(SubImageListTest, GivesTheSharedPictureOfAnIndex) {
  List->Add("Green");
  IPtr<IBitmap32> expected;
  Shared->GetBitmapByName("Green", expected);
  IPtr<IBitmap32> got;
  IPtr<ISubImageListBitmaps> bitmaps = Query<ISubImageListBitmaps>(static_cast<ISubImageList*>(List.get()));
  ASSERT_TRUE(bitmaps);
  bitmaps->GetBitmap(0, got);
  // Comparing the pointers shows that the very object of the shared list is handed out, not a
  // copy.
  EXPECT_EQ(got.get(), expected.get());
  for (std::int32_t outside : {-1, 1}) {
    // On the first pass got still holds the green picture, so an index outside the names must
    // clear it rather than leave it untouched.
    bitmaps->GetBitmap(outside, got);
    EXPECT_FALSE(got) << outside;
  }
}

TEST_F(SubImageListTest, ANewSizeOrSharedListRendersTheImagesAgain) {
  List->Add("Red");
  List->Add("Blue");
  List->SetSize(32, 24);
  EXPECT_EQ(List->Count(), 2);
  EXPECT_EQ(List->GetImage(0).size(), QSize(32, 24));
  // The sample point stays at column 8, row 8, which in a 32 × 24 image lies above and left of the
  // centre but still inside the picture.
  EXPECT_EQ(StoredColours(), (std::vector<std::string>{"red", "blue"}));

  // Another named list, with the colours of the two names swapped round.
  IPtr<IImageList> other = Query<IImageList>(NewObject<TImageListImp>());
  other->Add(SolidSubBitmap(16, 16, Color32(0, 0, 255)).get(), "Red");
  other->Add(SolidSubBitmap(16, 16, Color32(255, 0, 0)).get(), "Blue");
  List->SetImageList(other.get());
  EXPECT_EQ(List->GetImageList().get(), other.get());
  // The names were not touched; only the source changed, so the stored images must have been
  // rendered again from it.
  EXPECT_EQ(StoredColours(), (std::vector<std::string>{"blue", "red"}));
  List->SetImageList(nullptr);
  // Without a shared list both entries stay, each with an empty image.
  EXPECT_EQ(StoredColours(), (std::vector<std::string>{"none", "none"}));
}

}  // namespace
