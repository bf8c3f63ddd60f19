/*
 * Checks the progress bar from the arithmetic up to the painted widget. ProgressBarSplit decides
 * where the two parts meet, while DarkenColor and ProgressGradient supply the colours; these are
 * tested against numbers worked out by hand. The painting tests then set up a small bar and read
 * single pixels of RenderImage, some of them against pictures made by the same ProgressGradient.
 * The last test compares what the widget paints with RenderImage, so the findings about the
 * rendered picture hold for the screen too.
 */
#include "framework/ui/VantoPrgrBr.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// QImage gives its pixels as QRgb with an alpha part. Rebuilding the value through RGBToColor
// drops the alpha and gives the same form as the expected colours.
TColor PixelColor(const QImage& image, int x, int y) {
  const QRgb rgb = image.pixel(x, y);
  return RGBToColor(static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                    static_cast<std::uint8_t>(qBlue(rgb)));
}

TEST(VantoProgressBar, SplitsRoundedHalfToEven) {
  struct TCase {
    std::int32_t Position, Max;
    int Length, Border;
    TProgressBarDirection Direction;
    int Split;
  };
  // The values follow position / Max * (Length - 2 * Border + 1), with position and Max brought
  // into range first. For 50 of 100 in 102 with a border of 1 that is 0.5 * 101 = 50.5. An upright
  // bar uses Max - position instead, because its split is counted from the top. In the last two
  // rows the factor is 2147483648, one more than fits, so the result stays at the largest 32-bit
  // value.
  const TCase cases[] = {
      {50, 100, 102, 1, pbdHorizontal, 50},   // 50.5: to the even 50
      {1, 2, 4, 1, pbdHorizontal, 2},         // 1.5: to the even 2
      {1, 2, 6, 1, pbdHorizontal, 2},         // 2.5: to the even 2
      {1, 2, 8, 1, pbdHorizontal, 4},         // 3.5: to the even 4
      {1, 3, 12, 1, pbdHorizontal, 4},        // 11/3 = 3.67
      {0, 100, 102, 1, pbdHorizontal, 0},
      {100, 100, 102, 1, pbdHorizontal, 101},  // one past the far border
      {150, 100, 102, 1, pbdHorizontal, 101},  // clamped to Max
      {-10, 100, 102, 1, pbdHorizontal, 0},    // clamped to 0
      {0, 0, 11, 0, pbdHorizontal, 0},         // Max 0 is Max 1
      {1, 0, 11, 0, pbdHorizontal, 12},
      {7, -5, 11, 0, pbdHorizontal, 12},       // negative Max is Max 1, position clamped to it
      {25, 100, 102, 1, pbdVertical, 76},      // the rest: 75 * 101 / 100 = 75.75
      {50, 100, 102, 1, pbdVertical, 50},      // 50.5: to the even 50
      {0, 0, 11, 0, pbdVertical, 12},
      {1, 2, 1, 1, pbdHorizontal, 0},          // no room inside the border
      {2147483647, 2147483647, 2147483647, 0, pbdHorizontal, 2147483647},  // kept in range
      {-2147483647 - 1, 2147483647, 2147483647, 0, pbdVertical, 2147483647},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Position << "/" << c.Max << " length " << c.Length << " border " << c.Border
                                    << (c.Direction == pbdVertical ? " upright" : " across"));
    EXPECT_EQ(ProgressBarSplit(c.Position, c.Max, c.Length, c.Border, c.Direction), c.Split);
  }
}

TEST(VantoProgressBar, KeepsMaxPositiveAndPositionInRange) {
  TVantoProgressBar bar;
  EXPECT_EQ(bar.GetMax(), 100);
  EXPECT_EQ(bar.GetPosition(), 0);
  EXPECT_EQ(bar.GetBorder(), 1);
  EXPECT_TRUE(bar.GetFromLeftTop());

  bar.SetPosition(150);
  EXPECT_EQ(bar.GetPosition(), 100);
  bar.SetPosition(-1);
  EXPECT_EQ(bar.GetPosition(), 0);
  // Lowering Max pulls the position along: 60 becomes 40, and then 1 when Max 0 is taken as 1.
  bar.SetPosition(60);
  bar.SetMax(40);
  EXPECT_EQ(bar.GetPosition(), 40);
  bar.SetMax(0);
  EXPECT_EQ(bar.GetMax(), 1);
  EXPECT_EQ(bar.GetPosition(), 1);
  bar.SetMax(-7);
  EXPECT_EQ(bar.GetMax(), 1);
  bar.SetMin(-20);
  EXPECT_EQ(bar.GetMin(), -20);
  bar.SetPosition(-5);
  EXPECT_EQ(bar.GetPosition(), 0);  // the bar runs from 0 whatever Min says
}

// The amount is taken from each channel separately, and a channel stops at 0: 200, 120, 20 less
// 100 gives 100, 20, 0.
TEST(VantoProgressBar, DarkeningStopsAtBlack) {
  EXPECT_EQ(DarkenColor(RGBToColor(200, 120, 20), 100), RGBToColor(100, 20, 0));
  EXPECT_EQ(DarkenColor(RGBToColor(255, 255, 255), 150), RGBToColor(105, 105, 105));
  EXPECT_EQ(DarkenColor(clBlack, 150), clBlack);
}

// 12 x 4 with a border of 1: ten columns inside, half of them from the start
// to the middle colour, the rest on to the end colour.
const TColor kStart = RGBToColor(0, 0, 200);
const TColor kMiddle = RGBToColor(200, 200, 200);
// Channels differ by 200 or not at all between neighbouring colours, so the steps come out whole:
// five of 40 from column 1 to 6, then four of 50 from column 6 to 10.
const TColor kEnd = RGBToColor(0, 200, 0);
// Occurs nowhere in the gradient, so a pixel left unpainted cannot pass for a painted one.
const TColor kBackground = RGBToColor(1, 2, 3);

TEST(VantoProgressBar, GradientRunsOverTheMiddleColourAndDarkensEveryThirdLine) {
  const QImage gradient = ProgressGradient(12, 4, 1, pbdHorizontal, kStart, kMiddle, kEnd, kBackground);
  ASSERT_EQ(gradient.size(), QSize(12, 4));
  struct TCase {
    int X;
    TColor Color;
  };
  // Lines are counted from the first one inside the border, so columns 3, 6 and 9 are the darkened
  // ones. They lose 100 per channel after the blend: column 3 is two steps on at (80, 80, 200) and
  // ends as (0, 0, 100).
  const TCase cases[] = {
      {0, kBackground},                 // border
      {1, kStart},                      // first line
      {2, RGBToColor(40, 40, 200)},     // 1/5 of the way
      {3, RGBToColor(0, 0, 100)},       // third line: (80, 80, 200) darkened
      {6, RGBToColor(100, 100, 100)},   // sixth line: the middle colour darkened
      {7, RGBToColor(150, 200, 150)},   // 1/4 on to the end
      {8, RGBToColor(100, 200, 100)},
      {9, RGBToColor(0, 100, 0)},       // ninth line: (50, 200, 50) darkened
      {10, kEnd},                       // last line
      {11, kBackground},                // border
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.X);
    // Rows 1 and 2 lie inside the border and must be alike, as the colour changes only along the
    // bar. Rows 0 and 3 are border over the whole width.
    EXPECT_EQ(PixelColor(gradient, c.X, 1), c.Color);
    EXPECT_EQ(PixelColor(gradient, c.X, 2), c.Color);
    EXPECT_EQ(PixelColor(gradient, c.X, 0), kBackground);
    EXPECT_EQ(PixelColor(gradient, c.X, 3), kBackground);
  }
}

TEST(VantoProgressBar, UprightGradientRunsDownTheRows) {
  // Width and height change places, so the numbers of the horizontal case return along y: row 3 is
  // the first darkened line and row 10 the end colour.
  const QImage gradient = ProgressGradient(4, 12, 1, pbdVertical, kStart, kMiddle, kEnd, kBackground);
  EXPECT_EQ(PixelColor(gradient, 1, 1), kStart);
  EXPECT_EQ(PixelColor(gradient, 2, 2), RGBToColor(40, 40, 200));
  EXPECT_EQ(PixelColor(gradient, 1, 3), RGBToColor(0, 0, 100));
  EXPECT_EQ(PixelColor(gradient, 2, 10), kEnd);
  EXPECT_EQ(PixelColor(gradient, 0, 5), kBackground);
  EXPECT_EQ(PixelColor(gradient, 2, 11), kBackground);
}

TEST(VantoProgressBar, TinyGradientsStayBackground) {
  // A border of 1 on both sides leaves nothing inside when either side is 2 or less. For 0 x 0
  // only the size is compared, since the pixel loops do not run.
  for (QSize size : {QSize(2, 4), QSize(12, 2), QSize(0, 0), QSize(1, 1)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    const QImage gradient =
        ProgressGradient(size.width(), size.height(), 1, pbdHorizontal, kStart, kMiddle, kEnd, kBackground);
    EXPECT_EQ(gradient.size(), size);
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) EXPECT_EQ(PixelColor(gradient, x, y), kBackground);
  }
}

// 12 x 6, border 1, position 5 of 10: 5.5 of 11 rounds to 6, so the first
// part covers columns 1..6 and the rest 7..10.
class VantoProgressBarPainting : public ::testing::Test {
protected:
  // Border, direction and FromLeftTop keep their defaults, and the tests count on the border of 1
  // and on filling from the left.
  void SetUp() override {
    Bar.resize(12, 6);
    Bar.SetMax(10);
    Bar.SetPosition(5);
    Bar.SetColorFirst(RGBToColor(10, 20, 30));
    Bar.SetColorSecond(RGBToColor(40, 50, 60));
    Bar.SetColorBackground(kBackground);
  }
  TVantoProgressBar Bar;
};

TEST_F(VantoProgressBarPainting, FillsTheTwoPartsWithTheirColours) {
  // Turning the direction of filling round swaps the two colours but leaves the split where it is,
  // after column 6.
  for (bool fromLeftTop : {true, false}) {
    SCOPED_TRACE(fromLeftTop);
    Bar.SetFromLeftTop(fromLeftTop);
    const QImage image = Bar.RenderImage();
    ASSERT_EQ(image.size(), QSize(12, 6));
    const TColor left = fromLeftTop ? Bar.GetColorFirst() : Bar.GetColorSecond();
    const TColor right = fromLeftTop ? Bar.GetColorSecond() : Bar.GetColorFirst();
    // Both loops stay inside the border and meet between columns 6 and 7, so a split that is off
    // by one fails in one of them.
    for (int x = 1; x <= 6; ++x) EXPECT_EQ(PixelColor(image, x, 2), left) << x;
    for (int x = 7; x <= 10; ++x) EXPECT_EQ(PixelColor(image, x, 3), right) << x;
    for (int x = 0; x < 12; ++x) {
      EXPECT_EQ(PixelColor(image, x, 0), kBackground) << x;
      EXPECT_EQ(PixelColor(image, x, 5), kBackground) << x;
    }
    EXPECT_EQ(PixelColor(image, 0, 2), kBackground);
    EXPECT_EQ(PixelColor(image, 11, 2), kBackground);
  }
}

TEST_F(VantoProgressBarPainting, FullBarStopsAtTheFarBorder) {
  Bar.SetPosition(10);  // 11 of 11: one past the inner width
  const QImage image = Bar.RenderImage();
  EXPECT_EQ(PixelColor(image, 10, 2), Bar.GetColorFirst());
  // A first part of 11 columns starting at column 1 would reach column 11, so it has to be cut off
  // before the border.
  EXPECT_EQ(PixelColor(image, 11, 2), kBackground);
}

TEST_F(VantoProgressBarPainting, UprightBarShowsTheRestOnTop) {
  Bar.resize(6, 12);
  Bar.SetDirection(pbdVertical);
  Bar.SetPosition(3);  // the rest 7/10 of 11 = 7.7: rows 1..8 on top
  const QImage image = Bar.RenderImage();
  // The first colour goes to the upper part. In an upright bar it therefore marks what is left,
  // and the second colour, in rows 9 and 10, what is done.
  EXPECT_EQ(PixelColor(image, 2, 1), Bar.GetColorFirst());
  EXPECT_EQ(PixelColor(image, 2, 8), Bar.GetColorFirst());
  EXPECT_EQ(PixelColor(image, 2, 9), Bar.GetColorSecond());
  EXPECT_EQ(PixelColor(image, 2, 10), Bar.GetColorSecond());
  EXPECT_EQ(PixelColor(image, 2, 11), kBackground);
  EXPECT_EQ(PixelColor(image, 0, 5), kBackground);
}

TEST_F(VantoProgressBarPainting, VUMeterCopiesTheBrightAndTheDarkGradient) {
  Bar.SetBitmapstyle(pbsVUMeter);
  Bar.SetColorFirst(kStart);
  // The third colour is the middle of the gradient, between the first and the second.
  Bar.SetColorThird(kMiddle);
  Bar.SetColorSecond(kEnd);
  const QImage bright = ProgressGradient(12, 6, 1, pbdHorizontal, kStart, kMiddle, kEnd, kBackground);
  // The colours are darkened before the gradient is made, and the background is not. No channel is
  // then above 50, so every third line, which loses another 100, turns black.
  const QImage dark = ProgressGradient(12, 6, 1, pbdHorizontal, DarkenColor(kStart, 150), DarkenColor(kMiddle, 150),
                                       DarkenColor(kEnd, 150), kBackground);
  const QImage image = Bar.RenderImage();
  for (int x = 0; x < 12; ++x)
    for (int y = 0; y < 6; ++y) {
      // Both pictures are as large as the bar and are read at the same place, so the gradient does
      // not start anew at the split. Column 6 is the last of the bright part; the border columns
      // are background in either picture.
      const QImage& from = x <= 6 ? bright : dark;
      ASSERT_EQ(PixelColor(image, x, y), PixelColor(from, x, y)) << x << "," << y;
    }
  // The dark picture's start: (0, 0, 200) less 150.
  EXPECT_EQ(PixelColor(dark, 1, 1), RGBToColor(0, 0, 50));
}

TEST_F(VantoProgressBarPainting, VUMeterFromTheRightSwapsTheColours) {
  Bar.SetBitmapstyle(pbsVUMeter);
  Bar.SetColorFirst(kStart);
  Bar.SetColorThird(kMiddle);
  Bar.SetColorSecond(kEnd);
  Bar.SetFromLeftTop(false);
  // A full bar makes the left part cover the whole inside, so both ends of the dark picture can be
  // read.
  Bar.SetPosition(10);
  // The left part now comes from the dark picture, which starts at the
  // second colour.
  const QImage image = Bar.RenderImage();
  EXPECT_EQ(PixelColor(image, 1, 1), DarkenColor(kEnd, 150));
  EXPECT_EQ(PixelColor(image, 10, 1), DarkenColor(kStart, 150));
}

TEST_F(VantoProgressBarPainting, VUMeterFollowsColourAndSizeChanges) {
  Bar.SetBitmapstyle(pbsVUMeter);
  Bar.SetPosition(10);
  Bar.SetColorFirst(kStart);
  // Rendering between the changes matters: a gradient kept from an earlier call would show up in
  // the next picture.
  EXPECT_EQ(PixelColor(Bar.RenderImage(), 1, 1), kStart);
  Bar.SetColorFirst(RGBToColor(9, 9, 9));
  EXPECT_EQ(PixelColor(Bar.RenderImage(), 1, 1), RGBToColor(9, 9, 9));

  Bar.resize(20, 6);
  const QImage wider = Bar.RenderImage();
  ASSERT_EQ(wider.size(), QSize(20, 6));
  // At position 10 of 10 the bright picture fills the whole inside, so one gradient is enough to
  // compare with.
  const QImage expected = ProgressGradient(20, 6, 1, pbdHorizontal, RGBToColor(9, 9, 9), Bar.GetColorThird(),
                                           Bar.GetColorSecond(), kBackground);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(PixelColor(wider, x, 2), PixelColor(expected, x, 2)) << x;
  Bar.SetBorder(2);
  const QImage thicker = Bar.RenderImage();
  // With a border of 2, column and row 1 now belong to the border and the gradient begins at 2.
  // Its first line is not darkened, so it shows the first colour unchanged.
  EXPECT_EQ(PixelColor(thicker, 1, 1), kBackground);
  EXPECT_EQ(PixelColor(thicker, 2, 2), RGBToColor(9, 9, 9));
}

TEST_F(VantoProgressBarPainting, PicturesAreCopiedAtTheSamePlaces) {
  TBitmap first;
  first.SetSize(12, 6);
  TBitmap second;
  second.SetSize(8, 6);  // smaller than the bar: the rest stays background
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) {
      // Each pixel carries its own place in red and green and its picture in blue, 100 or 200, so
      // a shifted or swapped copy shows in the value read.
      first.SetPixel(x, y, RGBToColor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 100));
      second.SetPixel(x, y, RGBToColor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 200));
    }
  Bar.SetBitmapFirst(first);
  // Setting a picture is enough to switch the style; SetBitmapstyle is not called here.
  EXPECT_EQ(Bar.GetBitmapstyle(), pbsBitmap);
  Bar.SetBitmapSecond(second);
  first.SetPixel(3, 3, clWhite);  // the bar keeps its own copy

  const QImage image = Bar.RenderImage();
  EXPECT_EQ(PixelColor(image, 3, 3), RGBToColor(3, 3, 100));
  // Column 6 is the last one from the first picture. The second continues with its own column 7,
  // not with its column 0, and ends after that column because it is only 8 wide.
  EXPECT_EQ(PixelColor(image, 6, 1), RGBToColor(6, 1, 100));
  EXPECT_EQ(PixelColor(image, 7, 4), RGBToColor(7, 4, 200));
  EXPECT_EQ(PixelColor(image, 9, 2), kBackground);
  // The first picture has a pixel here too, but the border is kept free of it.
  EXPECT_EQ(PixelColor(image, 0, 0), kBackground);
}

}  // namespace

namespace {

// What the widget paints is the rendered picture.
TEST(VantoProgressBar, PaintsItsRenderedPicture) {
  TVantoProgressBar bar;
  bar.resize(30, 8);
  bar.SetBitmapstyle(pbsVUMeter);
  // 40 of the default 100 gives 0.4 * 29 = 11.6, rounded to 12, so the bright and the dark part
  // both appear in the comparison.
  bar.SetPosition(40);
  // Grabbing paints the widget into a pixmap without showing it. The conversion puts the result
  // into a plain RGB format before its pixels are read.
  const QImage painted = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage rendered = bar.RenderImage();
  ASSERT_EQ(painted.size(), rendered.size());
  for (int y = 0; y < rendered.height(); ++y)
    for (int x = 0; x < rendered.width(); ++x)
      ASSERT_EQ(PixelColor(painted, x, y), PixelColor(rendered, x, y)) << x << "," << y;
}

}  // namespace
