#include "browser/mainwindow/MainHeader.h"

#include "browser/mainwindow/BrowserXPStyleActnCtrls.h"
#include "browser/services/HostServices.h"
#include "framework/InterfaceFactoryTools.h"
#include "pictures/Bitmap32.h"

#include <QToolBar>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

namespace {

IPtr<IBitmap32> MakePicture(std::int32_t width, std::int32_t height, TColor32 color) {
  IPtr<IBitmap32> picture = CreateInterfaceAs<IBitmap32>();
  picture->SetSize(width, height);
  picture->Clear(color);
  return picture;
}

TBitmap32& Of(const IPtr<IBitmap32>& picture) { return *Bitmap32Of(picture.get()); }

std::unique_ptr<TBitmap32> MakeBuffer(std::int32_t width, std::int32_t height) {
  std::unique_ptr<TBitmap32> buffer(NewObject<TBitmap32>());
  buffer->SetSize(width, height);
  return buffer;
}

// A pixel that tells its own place: red = x, green = y.
TColor32 PlaceColor(std::int32_t x, std::int32_t y) { return Color32(std::uint8_t(x), std::uint8_t(y), 0x55); }

std::uint8_t Red(TColor32 c) { return RedComponent(c); }

// The program's services: bitmaps through the interface factory and the
// program's resources.
class MainHeaderTest : public ::testing::Test {
protected:
  void SetUp() override { InitializeHostServices(); }
  void TearDown() override { FinalizeHostServices(); }
};

}  // namespace

// The program's own header pictures are found by name among its resources.
TEST_F(MainHeaderTest, TheProgramsHeaderPicturesLoad) {
  const THeaderPictures pictures = LoadHeaderPictures(HInstance());

  ASSERT_TRUE(pictures.BGRepeat && pictures.BGLeft && pictures.InfoIcon && pictures.UpdateIcon);
  EXPECT_EQ(pictures.BGRepeat->GetHeight(), 73);
  // The round pictures are transparent in their corners, opaque in the middle.
  for (const IPtr<IBitmap32>& round : {pictures.InfoIcon, pictures.UpdateIcon}) {
    const TBitmap32& bitmap = Of(round);
    EXPECT_EQ(AlphaComponent(bitmap.Pixel(0, 0)), 0);
    EXPECT_EQ(AlphaComponent(bitmap.Pixel(bitmap.Width() / 2, bitmap.Height() / 2)), 255);
  }

  auto buffer = MakeBuffer(900, 73);
  const THeaderLayout layout = PaintMainHeader(*buffer, pictures, THeaderState{0, ComputeMenuWidth(96), true, 500});
  EXPECT_EQ(layout.LogoWidth, pictures.BGLeft->GetWidth());
  EXPECT_EQ(layout.InfoRect.Right, 900);
  EXPECT_EQ(layout.UpdateIconRect.Right, 898);
  EXPECT_EQ(layout.UpdateIconRect.Bottom, 73 - 12);
}

TEST_F(MainHeaderTest, MenuWidthScalesWithTheResolutionRoundedHalfToEven) {
  const struct {
    std::int32_t Dpi, Width;
  } cases[] = {{96, 470}, {120, 588}, {144, 705}, {192, 940}, {72, 352}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(ComputeMenuWidth(c.Dpi), c.Width) << c.Dpi;
}

TEST_F(MainHeaderTest, AStoppedSpinnerFinishesItsTurnAndEndsUpright) {
  std::int32_t angle = 180;
  int ticks = 0;
  while (SpinStep(angle, true) && ticks < 1000) ++ticks;
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(ticks + 1, 36);  // 180 more degrees in steps of 5

  // Stopped while upright: the picture still makes its full turn.
  angle = 0;
  ticks = 1;
  while (SpinStep(angle, true) && ticks < 1000) ++ticks;
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(ticks, 72);

  // Running on: wraps from 355 to 0 without stopping.
  angle = 355;
  EXPECT_TRUE(SpinStep(angle, false));
  EXPECT_EQ(angle, 0);
}

TEST_F(MainHeaderTest, BannerPlacement) {
  const struct {
    const char* Name;
    TBannerPlacementInput In;
    TBannerPlacement Out;
  } cases[] = {
      // Room enough: left = (1000 + 200) div 2, the animation's size taken.
      {"wide", {300, 1000, 200, 60, true, false, 234, 60}, {600, 234, 60, true}},
      // The box reaches further: left = its right + 10.
      {"box", {650, 1000, 200, 60, true, false, 234, 60}, {660, 234, 60, true}},
      // Too narrow: hidden rather than laid over the box; the size stays.
      {"narrow", {300, 600, 200, 60, true, true, 234, 60}, {400, 200, 60, false}},
      // Right edge + 10 exactly at the window's width still hides; one
      // pixel more shows.
      {"edge", {0, 560, 180, 60, true, true, 0, 0}, {370, 180, 60, false}},
      {"edge+1", {0, 561, 180, 60, true, false, 0, 0}, {370, 180, 60, true}},
      // No animation yet: the size stays.
      {"noAnimation", {300, 1000, 200, 60, true, false, 0, 0}, {600, 200, 60, true}},
      // Disabled: placed, but its visibility and size are its own.
      {"disabledShown", {300, 600, 200, 60, false, true, 234, 60}, {400, 200, 60, true}},
      {"disabledHidden", {300, 1000, 200, 60, false, false, 234, 60}, {600, 200, 60, false}},
  };
  for (const auto& c : cases) {
    const TBannerPlacement got = ComputeBannerPlacement(c.In);
    EXPECT_EQ(got.Left, c.Out.Left) << c.Name;
    EXPECT_EQ(got.Width, c.Out.Width) << c.Name;
    EXPECT_EQ(got.Height, c.Out.Height) << c.Name;
    EXPECT_EQ(got.Visible, c.Out.Visible) << c.Name;
  }
}

// On an opaque black tile every white overlay of alpha a leaves red = a, so
// the band, its fade and the bottom rows can be read off the pixels.
TEST_F(MainHeaderTest, BandFadeAndBottomRows) {
  THeaderPictures pictures;
  pictures.BGRepeat = MakePicture(3, 4, clBlack32);
  pictures.BGLeft = MakePicture(10, 5, clTransparent32);  // only sets LogoWidth
  auto buffer = MakeBuffer(400, 20);
  const THeaderLayout layout = PaintMainHeader(*buffer, pictures, THeaderState{0, 20, false, 0});
  EXPECT_EQ(layout.LogoWidth, 10);

  const struct {
    std::int32_t X;
    std::uint8_t Red;
  } columns[] = {{9, 0}, {10, 170}, {29, 170}, {30, 170}, {180, 85}, {329, 1}, {330, 0}, {399, 0}};
  for (const auto& c : columns) {
    EXPECT_EQ(Red(buffer->Pixel(c.X, 0)), c.Red) << c.X;
    EXPECT_EQ(Red(buffer->Pixel(c.X, 17)), c.Red) << c.X;
    EXPECT_EQ(AlphaComponent(buffer->Pixel(c.X, 0)), 255) << c.X;
  }
  EXPECT_EQ(Red(buffer->Pixel(350, 19)), 200);
  EXPECT_EQ(Red(buffer->Pixel(350, 18)), 100);
  // Over the band: 200 over 170 gives 170 + (255 - 170) * 200 / 255.
  EXPECT_EQ(Red(buffer->Pixel(15, 19)), 237);
  EXPECT_TRUE(layout.InfoRect == TRect{});
  EXPECT_TRUE(layout.UpdateIconRect == TRect{});
}

TEST_F(MainHeaderTest, TheTileRepeatsRowByRowFromTheTopLeft) {
  THeaderPictures pictures;
  pictures.BGRepeat = MakePicture(2, 2, 0);
  TBitmap32& tile = Of(pictures.BGRepeat);
  tile.SetPixel(0, 0, 0xFF102030);
  tile.SetPixel(1, 0, 0xFF405060);
  tile.SetPixel(0, 1, 0xFF708090);
  tile.SetPixel(1, 1, 0xFFA0B0C0);
  auto buffer = MakeBuffer(340, 9);
  PaintMainHeader(*buffer, pictures, THeaderState{});
  // Beyond the fade (0 + 0 + 301 columns) and above the two bottom rows.
  for (std::int32_t y = 0; y < 7; ++y)
    for (std::int32_t x = 301; x < 340; ++x) ASSERT_EQ(buffer->Pixel(x, y), tile.Pixel(x % 2, y % 2)) << x << "," << y;
}

TEST_F(MainHeaderTest, WithoutPicturesTheHeaderIsPlainAndEmptyBuffersAreLeftAlone) {
  auto buffer = MakeBuffer(500, 30);
  const THeaderLayout layout = PaintMainHeader(*buffer, THeaderPictures{}, THeaderState{0, 100, true, 0});
  EXPECT_EQ(layout.LogoWidth, 0);
  EXPECT_TRUE(layout.InfoRect == TRect{});
  EXPECT_TRUE(layout.UpdateIconRect == TRect{});
  EXPECT_EQ(AlphaComponent(buffer->Pixel(450, 0)), 255);
  EXPECT_EQ(buffer->Pixel(450, 0), buffer->Pixel(499, 10));

  THeaderPictures pictures;
  pictures.BGRepeat = MakePicture(2, 2, clBlack32);
  auto empty = MakeBuffer(0, 0);
  const THeaderLayout none = PaintMainHeader(*empty, pictures, THeaderState{});
  EXPECT_EQ(none.LogoWidth, 0);
  EXPECT_TRUE(empty->Empty());
}

// The information picture shows only while the banner (or the box) ends
// left of it; it is centred vertically at the right edge.
TEST_F(MainHeaderTest, InfoPictureNeedsRoomRightOfTheBanner) {
  THeaderPictures pictures;
  pictures.BGRepeat = MakePicture(1, 1, clBlack32);
  pictures.InfoIcon = MakePicture(8, 8, 0xFFFF0000);
  for (const auto& [bannerRight, shown] : {std::pair{391, true}, std::pair{392, false}, std::pair{-5, true}}) {
    auto buffer = MakeBuffer(400, 20);
    const THeaderLayout layout = PaintMainHeader(*buffer, pictures, THeaderState{0, 0, false, bannerRight});
    if (shown) {
      EXPECT_TRUE(layout.InfoRect == Rect(392, 6, 400, 14)) << bannerRight;
      EXPECT_EQ(buffer->Pixel(395, 9), 0xFFFF0000u) << bannerRight;
      EXPECT_EQ(HeaderHitTest(layout, Point(392, 6)), hhInfo);
      EXPECT_EQ(HeaderHitTest(layout, Point(391, 6)), hhNone);
      EXPECT_EQ(HeaderHitTest(layout, Point(392, 14)), hhNone);
    } else {
      EXPECT_TRUE(layout.InfoRect == TRect{}) << bannerRight;
      EXPECT_EQ(buffer->Pixel(395, 9), clBlack32) << bannerRight;
      EXPECT_EQ(HeaderHitTest(layout, Point(395, 9)), hhNone);
    }
  }
}

// A picture red above and green below, turned clockwise about its centre.
TEST_F(MainHeaderTest, InfoPictureTurnsAboutItsCentre) {
  THeaderPictures pictures;
  pictures.BGRepeat = MakePicture(1, 1, clBlack32);
  pictures.InfoIcon = MakePicture(8, 8, 0xFF00FF00);
  Of(pictures.InfoIcon).FillRect(0, 0, 8, 4, 0xFFFF0000);
  const struct {
    std::int32_t Angle;
    TPoint RedAt, GreenAt;
  } cases[] = {
      {0, {3, 1}, {3, 6}},
      {180, {3, 6}, {3, 1}},
      {90, {6, 3}, {1, 3}},
      {270, {1, 3}, {6, 3}},
      {360 + 90, {6, 3}, {1, 3}},
  };
  for (const auto& c : cases) {
    auto buffer = MakeBuffer(400, 20);
    const THeaderLayout layout = PaintMainHeader(*buffer, pictures, THeaderState{c.Angle, 0, false, 0});
    const std::int32_t left = layout.InfoRect.Left, top = layout.InfoRect.Top;
    EXPECT_EQ(buffer->Pixel(left + c.RedAt.X, top + c.RedAt.Y), 0xFFFF0000u) << c.Angle;
    EXPECT_EQ(buffer->Pixel(left + c.GreenAt.X, top + c.GreenAt.Y), 0xFF00FF00u) << c.Angle;
  }
  // Upright it is an exact copy, edges included.
  auto buffer = MakeBuffer(400, 20);
  const THeaderLayout layout = PaintMainHeader(*buffer, pictures, THeaderState{0, 0, false, 0});
  for (std::int32_t y = 0; y < 8; ++y)
    for (std::int32_t x = 0; x < 8; ++x)
      ASSERT_EQ(buffer->Pixel(layout.InfoRect.Left + x, layout.InfoRect.Top + y), Of(pictures.InfoIcon).Pixel(x, y));
  // Turned by 45 degrees the corners lie outside the picture's square,
  // which stays the remembered rectangle.
  auto turned = MakeBuffer(400, 20);
  const THeaderLayout turnedLayout = PaintMainHeader(*turned, pictures, THeaderState{45, 0, false, 0});
  EXPECT_TRUE(turnedLayout.InfoRect == layout.InfoRect);
  EXPECT_NE(turned->Pixel(391, 9), clBlack32);  // left of the square
}

TEST_F(MainHeaderTest, UpdateIconSitsTwoFromTheRightAndTwelveAboveTheBottom) {
  THeaderPictures pictures;
  pictures.BGRepeat = MakePicture(1, 1, clBlack32);
  pictures.InfoIcon = MakePicture(30, 30, 0xFF0000FF);
  pictures.UpdateIcon = MakePicture(6, 5, 0xFF00FF00);
  auto buffer = MakeBuffer(400, 40);
  THeaderLayout layout = PaintMainHeader(*buffer, pictures, THeaderState{0, 0, true, 0});
  EXPECT_TRUE(layout.UpdateIconRect == Rect(392, 23, 398, 28));
  EXPECT_EQ(buffer->Pixel(392, 23), 0xFF00FF00u);
  EXPECT_EQ(buffer->Pixel(397, 27), 0xFF00FF00u);
  EXPECT_EQ(buffer->Pixel(398, 27), 0xFF0000FFu);
  // Drawn over the information picture, it takes the hits there.
  EXPECT_EQ(HeaderHitTest(layout, Point(395, 25)), hhUpdate);
  EXPECT_EQ(HeaderHitTest(layout, Point(395, 20)), hhInfo);

  buffer = MakeBuffer(400, 40);
  layout = PaintMainHeader(*buffer, pictures, THeaderState{0, 0, false, 0});
  EXPECT_TRUE(layout.UpdateIconRect == TRect{});
  EXPECT_EQ(HeaderHitTest(layout, Point(395, 25)), hhInfo);
}

TEST_F(MainHeaderTest, CuttingABarsBackground) {
  auto header = MakeBuffer(10, 5);
  for (std::int32_t y = 0; y < 5; ++y)
    for (std::int32_t x = 0; x < 10; ++x) header->SetPixel(x, y, PlaceColor(x, y));

  auto inside = CutActionBarBackground(*header, Rect(3, 1, 7, 4));
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->Width(), 4);
  EXPECT_EQ(inside->Height(), 3);
  for (std::int32_t y = 0; y < 3; ++y)
    for (std::int32_t x = 0; x < 4; ++x) EXPECT_EQ(inside->Pixel(x, y), PlaceColor(3 + x, 1 + y));

  // Reaching beyond the header: the rest is transparent.
  auto beyond = CutActionBarBackground(*header, Rect(8, 3, 12, 7));
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->Pixel(1, 1), PlaceColor(9, 4));
  EXPECT_EQ(beyond->Pixel(2, 1), clTransparent32);
  EXPECT_EQ(beyond->Pixel(0, 2), clTransparent32);
  auto before = CutActionBarBackground(*header, Rect(-2, -1, 1, 1));
  ASSERT_TRUE(before);
  EXPECT_EQ(before->Pixel(2, 1), PlaceColor(0, 0));
  EXPECT_EQ(before->Pixel(1, 1), clTransparent32);
  auto outside = CutActionBarBackground(*header, Rect(20, 20, 24, 22));
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->Pixel(0, 0), clTransparent32);

  EXPECT_FALSE(CutActionBarBackground(*header, Rect(3, 3, 3, 5)));
  EXPECT_FALSE(CutActionBarBackground(*header, Rect(5, 3, 3, 5)));
}

TEST_F(MainHeaderTest, BarsTakeThePartOfTheHeaderTheyCover) {
  QWidget header;
  header.resize(200, 73);
  auto* bar = new QToolBar(&header);
  bar->setGeometry(20, 35, 100, 30);
  QWidget stranger;
  stranger.resize(50, 20);
  auto buffer = MakeBuffer(200, 73);
  for (std::int32_t y = 0; y < 73; ++y)
    for (std::int32_t x = 0; x < 200; ++x) buffer->SetPixel(x, y, PlaceColor(x, y));

  TakeActionBarBackgrounds(*buffer, &header, {bar, &stranger, nullptr});
  const TBitmap32* background = ActionBarBackground(bar);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->Width(), 100);
  EXPECT_EQ(background->Height(), 30);
  EXPECT_EQ(background->Pixel(5, 2), PlaceColor(25, 37));
  EXPECT_EQ(ActionBarBackground(&stranger), nullptr);

  // A new size: taken again.
  bar->setGeometry(0, 6, 40, 20);
  TakeActionBarBackgrounds(*buffer, &header, {bar});
  background = ActionBarBackground(bar);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->Width(), 40);
  EXPECT_EQ(background->Pixel(0, 0), PlaceColor(0, 6));
}
