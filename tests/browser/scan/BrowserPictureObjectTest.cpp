#include "browser/scan/RegisterBrowserSlideShowObjects.h"
#include "framework/Plugins.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/Bitmap32.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr TColor32 kGreen = 0xFF00C000;
constexpr TColor32 kBlack = 0xFF000000;

// A 32 × 32 picture whose alpha rises from 0 in the left column to 255 in
// the right one; its colours are red-ish at the top row.
std::string AlphaPicture() { return std::string(BRISVUE_CORPORA_DIR) + "/pngsuite/png/basn6a08.png"; }

bool HasCorpora() { return fs::exists(AlphaPicture()); }

// Draws the object's picture into a 64 × 32 target filled with green: the
// picture fits the height and leaves strips left and right.
void DrawOverGreen(TPicSlideShowObject* obj, TBitmap32& target) {
  target.SetSize(64, 32);
  target.Clear(kGreen);
  obj->SetFileName(AlphaPicture());
  ASSERT_TRUE(obj->PrepareOutput(&target));
  ASSERT_FALSE(obj->GetLoadFailed());
  obj->DrawTo(&target, false, false);
}

std::uint32_t Red(TColor32 c) { return (c >> 16) & 0xFF; }
std::uint32_t GreenOf(TColor32 c) { return (c >> 8) & 0xFF; }

}  // namespace

TEST(BrowserPictureObject, BlendsOverWhatLiesBeneathAndPaintsNoBackground) {
  TOwnedObject<TBPSSO> browser(NewObject<TBPSSO>());
  EXPECT_EQ(browser->GetDrawMode(), bdmBlend);
  EXPECT_FALSE(browser->GetFillBackground());
  if (!HasCorpora()) GTEST_SKIP() << "the test corpora are missing: " << AlphaPicture();

  TBitmap32 withBrowser;
  DrawOverGreen(browser.get(), withBrowser);
  TOwnedObject<TPicSlideShowObject> plain(NewObject<TPicSlideShowObject>());
  TBitmap32 withPlain;
  DrawOverGreen(plain.get(), withPlain);

  // The strips beside the picture: the plain object paints its black
  // background there, the browser object leaves the green.
  for (int x : {1, 62}) {
    EXPECT_EQ(withBrowser.Pixel(x, 16), kGreen) << x;
    EXPECT_EQ(withPlain.Pixel(x, 16), kBlack) << x;
  }
  // The picture's transparent left column lets the green show through the
  // browser object; the plain one covers it. The opaque right column is the
  // picture's red in both.
  int transparentColumn = -1;
  for (int x = 0; x < 64 && transparentColumn < 0; ++x) {
    if (withPlain.Pixel(x, 0) != kBlack) transparentColumn = x;
  }
  ASSERT_GE(transparentColumn, 0);
  EXPECT_EQ(withBrowser.Pixel(transparentColumn, 0), kGreen);
  EXPECT_NE(withPlain.Pixel(transparentColumn, 0), kGreen);
  const int opaqueColumn = transparentColumn + 31;
  EXPECT_GT(Red(withBrowser.Pixel(opaqueColumn, 0)), 0xF0u);
  EXPECT_LT(GreenOf(withBrowser.Pixel(opaqueColumn, 0)), 0x10u);
  EXPECT_EQ(withBrowser.Pixel(opaqueColumn, 0), withPlain.Pixel(opaqueColumn, 0));
  // Half way the colours mix.
  const TColor32 middle = withBrowser.Pixel(transparentColumn + 16, 0);
  EXPECT_GT(Red(middle), 0x40u);
  EXPECT_GT(GreenOf(middle), 0x30u);
}

TEST(BrowserPictureObject, IsRegisteredByNameAndStoredAsItself) {
  ASSERT_EQ(GetClass("TBPSSO"), ClassOf<TBPSSO>());
  ASSERT_NE(PluginRegistry, nullptr);
  EXPECT_TRUE(PluginRegistry->ContainsPlugin(ClassOf<TBPSSO>()));
  // A second initialization is counted, not registered twice, and the
  // matching finalization keeps the registration.
  const int count = PluginRegistry->GetCount();
  InitializeRegisterBrowserSlideShowObjects();
  EXPECT_EQ(PluginRegistry->GetCount(), count);
  FinalizeRegisterBrowserSlideShowObjects();
  EXPECT_EQ(GetClass("TBPSSO"), ClassOf<TBPSSO>());

  // A document keeps the class and the two settings.
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  auto* obj = NewObject<TBPSSO>();
  obj->SetFileName("/bilder/a.png");
  show->Objects()->Add(obj);
  TMemoryStream memory;
  ASSERT_TRUE(show->SaveToStream(&memory));
  memory.SetPosition(0);
  TOwnedObject<TSlideShow> read(NewObject<TSlideShow>());
  ASSERT_NE(read->LoadFromStream(&memory) & rsComplete, 0);
  ASSERT_EQ(read->Objects()->GetCount(), 1);
  TSlideShowObject* back = read->Objects()->Items(0);
  ASSERT_EQ(back->ClassType(), ClassOf<TBPSSO>());
  auto* picture = static_cast<TBPSSO*>(back);
  EXPECT_EQ(picture->GetDrawMode(), bdmBlend);
  EXPECT_FALSE(picture->GetFillBackground());
  EXPECT_EQ(picture->GetStoredName(), "/bilder/a.png");
}
