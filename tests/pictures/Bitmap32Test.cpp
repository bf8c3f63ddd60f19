/*
 * Checks the bitmap's pixel operations and its font by running them on tiny pictures and comparing
 * the result with colours written out by hand or worked out by BlendReg and BlendRegEx. Fill loads
 * a known picture, and Pixels and RowOf copy the buffer back into vectors for comparison. Each
 * test builds its own objects and depends on no other test. Within a test the order matters,
 * because the combine mode, clip rectangle, stipple counter and similar settings stay on a bitmap
 * from one step to the next.
 */
#include "pictures/Bitmap32.h"

#include "pictures/Blend.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

constexpr TColor32 kBitmapRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBitmapBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// Takes the pixels row by row from the top. The vector must hold at least width × height values,
// as the loop reads that many.
void Fill(TBitmap32& bitmap, std::int32_t width, std::int32_t height, const std::vector<TColor32>& pixels) {
  bitmap.SetSize(width, height);
  for (std::int32_t i = 0; i < width * height; ++i) bitmap.Bits()[i] = pixels[static_cast<std::size_t>(i)];
}

// An empty bitmap has no buffer, so it gives an empty vector. Otherwise the rows follow each other
// without gaps and can be copied in one go.
std::vector<TColor32> Pixels(const TBitmap32& bitmap) {
  const TColor32* bits = bitmap.Bits();
  return bits ? std::vector<TColor32>(bits, bits + bitmap.Width() * bitmap.Height()) : std::vector<TColor32>();
}

// y must be a valid row, since ScanLine returns null for any other.
std::vector<TColor32> RowOf(const TBitmap32& bitmap, std::int32_t y) {
  const TColor32* line = bitmap.ScanLine(y);
  return std::vector<TColor32>(line, line + bitmap.Width());
}

TEST(Bitmap32, SizesFollowTheRulesOfSetSize) {
  TBitmap32 bitmap;
  EXPECT_TRUE(bitmap.Empty());
  EXPECT_EQ(bitmap.Bits(), nullptr);
  EXPECT_TRUE(bitmap.SetSize(3, 2));
  // The result tells whether the size changed, so asking for the same size again gives false.
  EXPECT_FALSE(bitmap.SetSize(3, 2));
  EXPECT_EQ(bitmap.BoundsRect(), Rect(0, 0, 3, 2));
  EXPECT_EQ(bitmap.ClipRect(), Rect(0, 0, 3, 2));
  // A negative width counts as 0 while the height is kept. The bitmap is then empty although its
  // height is 4.
  EXPECT_TRUE(bitmap.SetSize(-5, 4));
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 4);
  EXPECT_TRUE(bitmap.Empty());
  bitmap.SetWidth(2);
  EXPECT_EQ(bitmap.Height(), 4);
  bitmap.Delete();
  EXPECT_TRUE(bitmap.Empty());
  // Delete has already brought the size to 0 × 0, so this changes nothing.
  EXPECT_FALSE(bitmap.SetSize(0, 0));
}

TEST(Bitmap32, ClearFillsOpaqueBlack) {
  TBitmap32 bitmap;
  bitmap.SetSize(4, 3);
  bitmap.Clear();
  for (TColor32 p : Pixels(bitmap)) EXPECT_EQ(p, 0xFF000000u);
  bitmap.Clear(0x12345678);
  for (TColor32 p : Pixels(bitmap)) EXPECT_EQ(p, 0x12345678u);
  // Only the top byte is replaced: 0x12345678 becomes 0x80345678.
  bitmap.ResetAlpha(0x80);
  for (TColor32 p : Pixels(bitmap)) EXPECT_EQ(p, 0x80345678u);
}

TEST(Bitmap32, PixelAccessNeverLeavesTheBuffer) {
  TBitmap32 bitmap;
  bitmap.SetSize(3, 2);
  bitmap.Clear(kWhite);
  bitmap.SetOuterColor(0x01020304);
  // One step beyond each of the four edges, and then the extreme values, where calculating y *
  // width + x in 32 bits would overflow.
  for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT32_MIN, INT32_MAX}}) {
    EXPECT_EQ(bitmap.Pixel(x, y), 0x01020304u) << x << "," << y;
    EXPECT_EQ(bitmap.PixelS(x, y), 0x01020304u);
    EXPECT_EQ(bitmap.PixelPtr(x, y), nullptr);
    bitmap.SetPixel(x, y, kBitmapRed);
    bitmap.SetPixelS(x, y, kBitmapRed);
    bitmap.SetPixelT(x, y, kBitmapRed);
    bitmap.SetPixelTS(x, y, kBitmapRed);
  }
  EXPECT_EQ(bitmap.ScanLine(-1), nullptr);
  EXPECT_EQ(bitmap.ScanLine(2), nullptr);
  // Checks all the writes of the loop at once: none of them may have reached a pixel.
  for (TColor32 p : Pixels(bitmap)) EXPECT_EQ(p, kWhite);

  bitmap.SetPixel(2, 1, kBitmapRed);
  EXPECT_EQ(bitmap.Pixel(2, 1), kBitmapRed);
  // Row 1, column 2 at width 3 is offset 1 · 3 + 2 = 5.
  EXPECT_EQ(bitmap.PixelPtr(2, 1), bitmap.Bits() + 5);
  EXPECT_EQ(bitmap.ScanLine(1), bitmap.Bits() + 3);

  // A pixel pointer outside the buffer is left alone.
  PColor32 outside = bitmap.Bits() + 6;
  // 3 × 2 pixels end at offset 6, so this pointer is one past the last pixel. The call takes the
  // pointer by reference and moves it on only when it has written.
  bitmap.SetPixelT(outside, kBitmapRed);
  EXPECT_EQ(outside, bitmap.Bits() + 6);
  PColor32 inside = bitmap.Bits();
  bitmap.SetPixelT(inside, 0x80000000);
  EXPECT_EQ(inside, bitmap.Bits() + 1);
  // Black at alpha 128 over white leaves 255 · 127 / 255 = 127 = 0x7F in each colour, and the
  // alpha stays 255.
  EXPECT_EQ(bitmap.Pixel(0, 0), 0xFF7F7F7Fu);
}

TEST(Bitmap32, TheClipRectangleLimitsTheSOperations) {
  TBitmap32 bitmap;
  bitmap.SetSize(4, 4);
  bitmap.Clear(0);
  // The right side 10 is cut back to the bitmap's width of 4.
  bitmap.SetClipRect(Rect(1, 1, 10, 3));
  EXPECT_EQ(bitmap.ClipRect(), Rect(1, 1, 4, 3));
  EXPECT_TRUE(bitmap.Clipping());
  bitmap.SetOuterColor(kBitmapBlue);
  // The pixel exists, but it lies outside the clip rectangle, so the reading gives the outer
  // colour.
  EXPECT_EQ(bitmap.PixelS(0, 0), kBitmapBlue);
  bitmap.SetPixelS(0, 0, kBitmapRed);
  EXPECT_EQ(bitmap.Pixel(0, 0), 0u);
  // Of this oversized rectangle only rows 1 and 2, columns 1 to 3, remain after clipping.
  bitmap.FillRectS(-5, -5, 50, 50, kBitmapRed);
  bitmap.FillRect(0, 3, 2, 4, kGreen);  // ignores the clip rectangle
  const std::vector<TColor32> expected = {0, 0, 0, 0, 0, kBitmapRed, kBitmapRed, kBitmapRed, 0, kBitmapRed, kBitmapRed, kBitmapRed, kGreen, kGreen, 0, 0};
  EXPECT_EQ(Pixels(bitmap), expected);
  bitmap.ResetClipRect();
  EXPECT_FALSE(bitmap.Clipping());
  bitmap.SetSize(2, 2);
  EXPECT_EQ(bitmap.ClipRect(), Rect(0, 0, 2, 2));
}

TEST(Bitmap32, TOperationsBlendWithTheCombineMode) {
  TBitmap32 bitmap;
  bitmap.SetSize(2, 1);
  bitmap.Clear(0x800000FF);
  // The first pixel is painted before the mode is changed, so it is blended; the second one is
  // merged.
  bitmap.FillRectTS(0, 0, 1, 1, 0x80FF0000);
  bitmap.SetCombineMode(cmMerge);
  bitmap.FillRectTS(1, 0, 2, 1, 0x80FF0000);
  EXPECT_EQ(bitmap.Pixel(0, 0), BlendReg(0x80FF0000, 0x800000FF));
  // Two alphas of 128 merge to 128 + 128 − 128 · 128 / 255 ≈ 192 = 0xC0. Red has 128 parts of
  // that, giving 255 · 128 / 192 ≈ 170 = 0xAA, and blue keeps the remaining third, 0x55.
  EXPECT_EQ(bitmap.Pixel(1, 0), 0xC0AA0055u);
}

TEST(Bitmap32, FillAndFrameExcludeTheRightAndBottomEdges) {
  TBitmap32 bitmap;
  bitmap.SetSize(4, 4);
  bitmap.Clear(0);
  bitmap.FillRect(1, 1, 3, 3, kBitmapRed);
  EXPECT_EQ(RowOf(bitmap, 0), (std::vector<TColor32>{0, 0, 0, 0}));
  EXPECT_EQ(RowOf(bitmap, 1), (std::vector<TColor32>{0, kBitmapRed, kBitmapRed, 0}));
  EXPECT_EQ(RowOf(bitmap, 3), (std::vector<TColor32>{0, 0, 0, 0}));
  bitmap.FillRect(3, 0, 2, 2, kBitmapBlue);  // reversed: nothing
  EXPECT_EQ(RowOf(bitmap, 0), (std::vector<TColor32>{0, 0, 0, 0}));

  // A blended frame touches each pixel once, corners included.
  bitmap.Clear(0xFF000000);
  bitmap.FrameRectTS(0, 0, 4, 4, 0x80FFFFFF);
  // A corner painted by two sides would be blended twice and come out at about 0xC0 instead of
  // 0x80.
  const TColor32 once = BlendReg(0x80FFFFFF, 0xFF000000);
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 4; ++x) {
      const bool edge = x == 0 || y == 0 || x == 3 || y == 3;
      EXPECT_EQ(bitmap.Pixel(x, y), edge ? once : 0xFF000000u) << x << "," << y;
    }
}

TEST(Bitmap32, RaiseRectDrawsLightAndDarkEdgesOnce) {
  TBitmap32 bitmap;
  bitmap.SetSize(3, 3);
  bitmap.Clear(0xFF808080);
  bitmap.RaiseRectTS(0, 0, 3, 3, 100);
  const TColor32 light = BlendReg(0xFFFFFFFF, 0xFF808080), dark = BlendReg(0xFF000000, 0xFF808080);
  // The dark sides own the top right and bottom left corners, and the light sides stop before
  // them.
  const std::vector<TColor32> expected = {light, light, dark, light, 0xFF808080, dark, dark, dark, dark};
  EXPECT_EQ(Pixels(bitmap), expected);
}

TEST(Bitmap32, LinesIncludeTheLastPointOnlyWhenAsked) {
  TBitmap32 bitmap;
  bitmap.SetSize(4, 4);
  bitmap.Clear(0);
  bitmap.Line(0, 0, 3, 3, kBitmapRed, false);
  for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(bitmap.Pixel(i, i), kBitmapRed);
  EXPECT_EQ(bitmap.Pixel(3, 3), 0u);
  bitmap.Line(0, 0, 3, 3, kBitmapRed, true);
  EXPECT_EQ(bitmap.Pixel(3, 3), kBitmapRed);
  bitmap.Clear(0);
  // A line of no length consists only of its last point, so it draws nothing unless that point is
  // asked for.
  bitmap.Line(1, 1, 1, 1, kBitmapRed, false);
  EXPECT_EQ(bitmap.Pixel(1, 1), 0u);
  bitmap.Line(1, 1, 1, 1, kBitmapRed, true);
  EXPECT_EQ(bitmap.Pixel(1, 1), kBitmapRed);
  // Nearest pixels to a shallow line.
  bitmap.Clear(0);
  // y rises by a third per column: 0.33 at column 1 rounds to row 0, and 0.67 at column 2 to row
  // 1.
  bitmap.Line(0, 0, 3, 1, kBitmapBlue, true);
  EXPECT_EQ(RowOf(bitmap, 0), (std::vector<TColor32>{kBitmapBlue, kBitmapBlue, 0, 0}));
  EXPECT_EQ(RowOf(bitmap, 1), (std::vector<TColor32>{0, 0, kBitmapBlue, kBitmapBlue}));
  bitmap.Clear(0);
  // Unlike FillRect, the ends may come in reverse order and both are included: columns 1 to 3.
  bitmap.HorzLine(3, 2, 1, kGreen);
  EXPECT_EQ(RowOf(bitmap, 2), (std::vector<TColor32>{0, kGreen, kGreen, kGreen}));
}

TEST(Bitmap32, HugeLinesAreClippedWithoutWalkingTheirLength) {
  TBitmap32 bitmap;
  bitmap.SetSize(5, 5);
  bitmap.Clear(0);
  // The ends lie 4294967295 pixels apart, a distance that does not fit in a signed 32-bit number.
  bitmap.Line(INT32_MIN, 2, INT32_MAX, 2, kBitmapRed, true);
  EXPECT_EQ(RowOf(bitmap, 2), std::vector<TColor32>(5, kBitmapRed));
  bitmap.Clear(0);
  bitmap.SetClipRect(Rect(1, 1, 4, 4));
  // The clipped line must enter exactly at (1, 1) and keep to the diagonal, so cutting it may not
  // shift it by a pixel.
  bitmap.LineTS(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, kBitmapRed, true);
  for (std::int32_t i = 0; i < 5; ++i) EXPECT_EQ(bitmap.Pixel(i, i), i >= 1 && i <= 3 ? kBitmapRed : 0u) << i;
  bitmap.VertLineS(2, INT32_MIN, INT32_MAX, kGreen);
  EXPECT_EQ(bitmap.Pixel(2, 0), 0u);
  EXPECT_EQ(bitmap.Pixel(2, 1), kGreen);
  EXPECT_EQ(bitmap.Pixel(2, 4), 0u);
}

TEST(Bitmap32, ThePenDrawsFromItsPositionWithoutTheEndPoint) {
  TBitmap32 bitmap;
  bitmap.SetSize(4, 1);
  bitmap.Clear(0);
  bitmap.SetPenColor(kBitmapRed);
  bitmap.MoveTo(0, 0);
  // Draws columns 0 and 1 and leaves the pen at 2, where the next line starts. The joint is
  // therefore painted only once, which matters for translucent colours.
  bitmap.LineToS(2, 0);
  bitmap.LineToTS(3, 0);
  EXPECT_EQ(RowOf(bitmap, 0), (std::vector<TColor32>{kBitmapRed, kBitmapRed, kBitmapRed, 0}));
}

TEST(Bitmap32, TheStipplePatternInterpolatesAndWraps) {
  TBitmap32 bitmap;
  EXPECT_EQ(bitmap.GetStippleColor(), 0u);
  const TColor32 pattern[] = {0xFF000000, 0xFFFFFFFF};
  bitmap.SetStipple(pattern);
  // Each reading returns the colour at the counter and then moves the counter on by the step.
  // After two readings the pattern of two starts again.
  EXPECT_EQ(bitmap.GetStippleColor(), 0xFF000000u);
  EXPECT_EQ(bitmap.GetStippleColor(), 0xFFFFFFFFu);
  EXPECT_EQ(bitmap.GetStippleColor(), 0xFF000000u);
  bitmap.SetStippleStep(0.5f);
  bitmap.SetStippleCounter(0);
  EXPECT_EQ(bitmap.GetStippleColor(), 0xFF000000u);
  // Counter 0.5 lies halfway between black and white, which gives 0x7F.
  EXPECT_EQ(bitmap.GetStippleColor(), 0xFF7F7F7Fu);
  EXPECT_FLOAT_EQ(bitmap.StippleCounter(), 1.0f);
  bitmap.AdvanceStippleCounter(3);  // 1 + 3 · 0.5 = 2.5 → 0.5
  EXPECT_FLOAT_EQ(bitmap.StippleCounter(), 0.5f);
  bitmap.SetStippleCounter(-0.5f);
  // Negative values wrap as well: −0.5 + 2 = 1.5.
  EXPECT_FLOAT_EQ(bitmap.StippleCounter(), 1.5f);
}

TEST(Bitmap32, StippledLinesKeepThePatternAlignedWhenClipped) {
  TBitmap32 bitmap;
  bitmap.SetSize(6, 1);
  bitmap.Clear(0);
  const TColor32 pattern[] = {kBitmapRed, kBitmapRed, kBitmapBlue};
  bitmap.SetStipple(pattern);
  bitmap.SetClipRect(Rect(2, 0, 5, 1));
  bitmap.HorzLineTSP(0, 0, 5);
  // The line covers columns 0 to 5. Column 2 takes pattern entry 2, blue, and columns 3 and 4 take
  // entries 0 and 1, both red.
  EXPECT_EQ(RowOf(bitmap, 0), (std::vector<TColor32>{0, 0, kBitmapBlue, kBitmapRed, kBitmapRed, 0}));
  EXPECT_FLOAT_EQ(bitmap.StippleCounter(), 0.0f);  // six pixels used: back at the start
  bitmap.HorzLineTSP(INT32_MIN, 0, INT32_MAX);     // terminates
  bitmap.ResetClipRect();
  bitmap.Clear(0);
  // The long line above has moved the counter, so it is set back before the direction is tested.
  bitmap.SetStippleCounter(0);
  // Drawn from right to left, the pattern starts at column 5: red at 5 and 4, blue at 3, red at 2
  // and 1, blue at 0.
  bitmap.HorzLineTSP(5, 0, 0);
  EXPECT_EQ(RowOf(bitmap, 0), (std::vector<TColor32>{kBitmapBlue, kBitmapRed, kBitmapRed, kBitmapBlue, kBitmapRed, kBitmapRed}));
}

TEST(Bitmap32, StippledFramesRunClockwise) {
  TBitmap32 bitmap;
  bitmap.SetSize(3, 3);
  bitmap.Clear(0);
  const TColor32 pattern[] = {kBitmapRed, kGreen, kBitmapBlue, kWhite};
  bitmap.SetStipple(pattern);
  // The frame has eight pixels, so the four colours go round exactly twice, and each corner uses
  // up only one of them.
  bitmap.FrameRectTSP(0, 0, 3, 3);
  // Top left to right, right side down, bottom right to left, left side up.
  const std::vector<TColor32> expected = {kBitmapRed, kGreen, kBitmapBlue, kWhite, 0, kWhite, kBitmapBlue, kGreen, kBitmapRed};
  EXPECT_EQ(Pixels(bitmap), expected);
}

TEST(Bitmap32, BilinearReadingAndSpreadWriting) {
  TBitmap32 bitmap;
  Fill(bitmap, 2, 1, {0xFF000000, 0xFFC8C8C8});
  // 0xC8 is 200, so halfway gives 100 = 0x64, and a quarter of the way 50 = 0x32.
  EXPECT_EQ(bitmap.PixelF(0.5f, 0), 0xFF646464u);
  EXPECT_EQ(bitmap.PixelX(Fixed(0.25), 0), 0xFF323232u);
  EXPECT_EQ(bitmap.PixelF(-3, 0), 0xFF000000u);  // clamped
  bitmap.SetWrapMode(wmRepeat);
  // At width 2, repeating takes column 2 back to column 0, while mirroring runs 0, 1, 1, 0 and
  // gives column 1.
  EXPECT_EQ(bitmap.PixelF(2, 0), 0xFF000000u);
  bitmap.SetWrapMode(wmMirror);
  EXPECT_EQ(bitmap.PixelF(2, 0), 0xFFC8C8C8u);
  // Outside the clip rectangle the outer colour takes part.
  bitmap.SetOuterColor(0);
  // Halfway between the last pixel and the transparent outer colour, alpha and colours are each
  // halved on their own: 255 to 0x80 and 200 to 0x64.
  EXPECT_EQ(bitmap.PixelFS(1.5f, 0), 0x80646464u);
  EXPECT_EQ(bitmap.PixelFS(std::numeric_limits<float>::quiet_NaN(), 0), 0u);

  TBitmap32 target;
  target.SetSize(2, 2);
  target.Clear(0xFF000000);
  // The colour is shared out by distance: both pixels of row 0 get half the weight as alpha 0x80,
  // and row 1 gets none.
  target.SetPixelF(0.5f, 0, 0xFFFFFFFF);
  EXPECT_EQ(target.Pixel(0, 0), BlendReg(0x80FFFFFF, 0xFF000000));
  EXPECT_EQ(target.Pixel(1, 0), BlendReg(0x80FFFFFF, 0xFF000000));
  EXPECT_EQ(target.Pixel(0, 1), 0xFF000000u);
  // A whole coordinate puts the full weight on a single pixel.
  target.SetPixelXS(Fixed(1), Fixed(1), 0xFFFFFFFF);
  EXPECT_EQ(target.Pixel(1, 1), 0xFFFFFFFFu);
  target.SetPixelF(1e30f, -1e30f, 0xFFFFFFFF);  // far away: nothing
}

TEST(Bitmap32, DrawCombinesByTheSourcesModes) {
  TBitmap32 src;
  Fill(src, 2, 1, {0x80FF0000, 0xFF00FF00});
  TBitmap32 dst;
  dst.SetSize(3, 1);

  dst.Clear(0xFF0000FF);
  dst.Draw(1, 0, &src);  // opaque: copied, alpha included
  EXPECT_EQ(RowOf(dst, 0), (std::vector<TColor32>{0xFF0000FF, 0x80FF0000, 0xFF00FF00}));

  dst.Clear(0xFF0000FF);
  // Draw mode, combine mode and master alpha are read from the source, so the changes are made on
  // src and not on dst.
  src.SetDrawMode(dmBlend);
  src.SetMasterAlpha(128);
  dst.Draw(0, 0, &src);
  EXPECT_EQ(dst.Pixel(0, 0), BlendRegEx(0x80FF0000, 0xFF0000FF, 128));
  EXPECT_EQ(dst.Pixel(1, 0), BlendRegEx(0xFF00FF00, 0xFF0000FF, 128));

  dst.Clear(0x800000FF);
  src.SetCombineMode(cmMerge);
  // Master alpha goes back to 255, so that the merge works with the pixel's own alpha alone.
  src.SetMasterAlpha(255);
  dst.Draw(0, 0, &src);
  EXPECT_EQ(dst.Pixel(0, 0), 0xC0AA0055u);

  dst.Clear(0);
  src.SetDrawMode(dmCustom);
  src.OnPixelCombine = [](TColor32 F, TColor32& B, TColor32 M) { B = F ^ M; };
  dst.Draw(0, 0, &src);
  // The handler receives the master alpha as M, which is still 255 here.
  EXPECT_EQ(dst.Pixel(0, 0), 0x80FF0000u ^ 255u);
  src.OnPixelCombine = nullptr;
  dst.Clear(0);
  dst.Draw(0, 0, &src);  // custom without a handler draws nothing
  EXPECT_EQ(dst.Pixel(0, 0), 0u);
}

TEST(Bitmap32, DrawCutsToBothBitmaps) {
  TBitmap32 src;
  Fill(src, 3, 1, {kBitmapRed, kGreen, kBitmapBlue});
  TBitmap32 dst;
  dst.SetSize(3, 1);
  dst.Clear(0);
  // The first source pixel falls to the left of the target, so the drawing starts with the second
  // one at column 0.
  dst.Draw(-1, 0, &src);
  EXPECT_EQ(RowOf(dst, 0), (std::vector<TColor32>{kGreen, kBitmapBlue, 0}));
  dst.Clear(0);
  dst.Draw(0, 0, Rect(1, 0, 10, 5), &src);  // source rectangle beyond the source
  EXPECT_EQ(RowOf(dst, 0), (std::vector<TColor32>{kGreen, kBitmapBlue, 0}));
  dst.Clear(0);
  dst.Draw(0, 0, Rect(0, -1, 3, 1), &src);  // source row 0 lands on row 1, outside
  EXPECT_EQ(RowOf(dst, 0), (std::vector<TColor32>{0, 0, 0}));
  dst.Clear(0);
  // The target's clip rectangle also limits what another bitmap draws into it.
  dst.SetClipRect(Rect(1, 0, 2, 1));
  src.DrawTo(&dst);
  EXPECT_EQ(RowOf(dst, 0), (std::vector<TColor32>{0, kGreen, 0}));
  dst.Draw(INT32_MAX, INT32_MAX, &src);  // far away: nothing
  dst.Draw(0, 0, nullptr);
}

TEST(Bitmap32, DrawingOntoItselfReadsTheOldPixels) {
  TBitmap32 bitmap;
  Fill(bitmap, 4, 1, {kBitmapRed, kGreen, kBitmapBlue, kWhite});
  // Source and target overlap. Copying pixel by pixel from the left would read values already
  // overwritten and spread red over the whole row.
  bitmap.Draw(1, 0, Rect(0, 0, 3, 1), &bitmap);
  EXPECT_EQ(RowOf(bitmap, 0), (std::vector<TColor32>{kBitmapRed, kBitmapRed, kGreen, kBitmapBlue}));
}

TEST(Bitmap32, FlipsAndQuarterTurns) {
  // 3 × 2:  1 2 3
  //         4 5 6
  TBitmap32 bitmap;
  Fill(bitmap, 3, 2, {1, 2, 3, 4, 5, 6});
  TBitmap32 turned;
  // The target takes the swapped size 2 × 3. Its first row is the left column of the source read
  // upwards: 4, 1.
  bitmap.Rotate90(&turned);  // clockwise
  EXPECT_EQ(turned.Width(), 2);
  EXPECT_EQ(turned.Height(), 3);
  EXPECT_EQ(Pixels(turned), (std::vector<TColor32>{4, 1, 5, 2, 6, 3}));
  bitmap.Rotate270(&turned);
  EXPECT_EQ(Pixels(turned), (std::vector<TColor32>{3, 6, 2, 5, 1, 4}));
  bitmap.Rotate180(&turned);
  EXPECT_EQ(Pixels(turned), (std::vector<TColor32>{6, 5, 4, 3, 2, 1}));
  bitmap.FlipVert(&turned);
  EXPECT_EQ(Pixels(turned), (std::vector<TColor32>{4, 5, 6, 1, 2, 3}));
  bitmap.FlipHorz();  // in place
  EXPECT_EQ(Pixels(bitmap), (std::vector<TColor32>{3, 2, 1, 6, 5, 4}));
  // In place, the size changes to 2 × 3 and back, and the two turns must cancel out.
  bitmap.Rotate90();
  bitmap.Rotate270();
  EXPECT_EQ(Pixels(bitmap), (std::vector<TColor32>{3, 2, 1, 6, 5, 4}));
}

TEST(Bitmap32, RollMovesAndFillsWhatItUncovers) {
  TBitmap32 bitmap;
  Fill(bitmap, 3, 1, {1, 2, 3});
  bitmap.Roll(1, 0, true, 9);
  EXPECT_EQ(Pixels(bitmap), (std::vector<TColor32>{9, 1, 2}));
  // Only column 0 receives a moved pixel. Without filling, columns 1 and 2 keep their old values 1
  // and 2.
  bitmap.Roll(-2, 0, false, 9);
  EXPECT_EQ(Pixels(bitmap), (std::vector<TColor32>{2, 1, 2}));
  // A shift beyond the bitmap's size leaves nothing to move, so every pixel is filled.
  bitmap.Roll(INT32_MAX, INT32_MIN, true, 7);
  EXPECT_EQ(Pixels(bitmap), (std::vector<TColor32>{7, 7, 7}));
}

TEST(Bitmap32, RollInBothDirectionsMatchesMovingEveryPixel) {
  constexpr std::int32_t w = 7, h = 5;
  std::vector<TColor32> start(w * h);
  // Every pixel gets its own value, so a pixel that lands in the wrong place shows up.
  for (std::int32_t i = 0; i < w * h; ++i) start[i] = 0xFF000000u | static_cast<TColor32>(i + 1);
  // The shifts include the full width and height (7 and −5), one beyond the width (−8), and 6 and
  // 4, which leave a single column or row. Both signs are needed because an overlapping move in
  // place must copy in a different order for each direction.
  for (std::int32_t dx : {-8, -3, -1, 0, 1, 2, 6, 7})
    for (std::int32_t dy : {-5, -2, 0, 1, 4})
      for (bool fillBack : {false, true}) {
        TBitmap32 bitmap;
        Fill(bitmap, w, h, start);
        bitmap.Roll(dx, dy, fillBack, 0xFFABCDEF);
        std::vector<TColor32> expected = start;
        for (std::int32_t y = 0; y < h; ++y)
          for (std::int32_t x = 0; x < w; ++x) {
            // The expected picture is built the simple way: each pixel looks up where it came
            // from, and one without a source is filled or keeps its old value.
            const std::int32_t sx = x - dx, sy = y - dy;
            if (sx >= 0 && sx < w && sy >= 0 && sy < h)
              expected[y * w + x] = start[sy * w + sx];
            else if (fillBack)
              expected[y * w + x] = 0xFFABCDEF;
          }
        ASSERT_EQ(Pixels(bitmap), expected) << "dx " << dx << ", dy " << dy << ", fill " << fillBack;
      }
}

TEST(Bitmap32, AssignCopiesPixelsModesResamplerAndFont) {
  TBitmap32 src;
  Fill(src, 2, 1, {kBitmapRed, kBitmapBlue});
  src.SetDrawMode(dmBlend);
  src.SetCombineMode(cmMerge);
  src.SetWrapMode(wmMirror);
  src.SetMasterAlpha(99);
  src.SetOuterColor(0x11111111);
  src.SetResamplerClassName("TKernelResampler");
  // The cast relies on the class name set on the line before.
  static_cast<TKernelResampler*>(src.Resampler())->SetKernelClassName("TMitchellKernel");
  src.Font().Name = "DejaVu Serif";
  src.SetClipRect(Rect(0, 0, 1, 1));

  TBitmap32 dst;
  dst.Assign(&src);
  EXPECT_EQ(Pixels(dst), Pixels(src));
  EXPECT_EQ(dst.DrawMode(), dmBlend);
  EXPECT_EQ(dst.CombineMode(), cmMerge);
  EXPECT_EQ(dst.WrapMode(), wmMirror);
  EXPECT_EQ(dst.MasterAlpha(), 99u);
  EXPECT_EQ(dst.OuterColor(), 0x11111111u);
  // Stops the test on a wrong class, as the cast below would be invalid.
  ASSERT_EQ(dst.ResamplerClassName(), "TKernelResampler");
  // The copy has a resampler object of its own, set up alike, so changing one bitmap's resampler
  // does not affect the other.
  EXPECT_NE(dst.Resampler(), src.Resampler());
  EXPECT_EQ(static_cast<TKernelResampler*>(dst.Resampler())->KernelClassName(), "TMitchellKernel");
  EXPECT_EQ(dst.Font().Name, "DejaVu Serif");
  // The source was clipped to one pixel, but the clip rectangle is not taken over.
  EXPECT_FALSE(dst.Clipping());
  dst.Assign(nullptr);
  EXPECT_TRUE(dst.Empty());
  EXPECT_FALSE(dst.SetResamplerClassName("TNoSuchResampler"));
}

TEST(Bitmap32, ChangeAndResizeEventsFire) {
  TBitmap32 bitmap;
  int changes = 0, resizes = 0;
  bitmap.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &bitmap);
    ++changes;
  };
  bitmap.OnResize = [&](TObject*) { ++resizes; };
  bitmap.SetSize(2, 2);
  EXPECT_EQ(resizes, 1);
  // Only the resize count is exact; a change of size may report more than one change.
  EXPECT_GE(changes, 1);
  changes = 0;
  bitmap.BeginUpdate();
  bitmap.Clear(kBitmapRed);
  bitmap.FillRect(0, 0, 1, 1, kBitmapBlue);
  bitmap.EndUpdate();
  // Changes between BeginUpdate and EndUpdate are not reported, and EndUpdate does not make up for
  // them. Code that groups its changes this way gets no OnChange from them.
  EXPECT_EQ(changes, 0);
  bitmap.Clear(kBitmapRed);
  EXPECT_EQ(changes, 1);
}

TEST(Bitmap32Font, HeightAndSizeConvertAtTheResolution) {
  TBitmap32Font font;
  font.Size = 12;
  // A size of 12 points at 96 pixels per inch is 12 · 96 / 72 = 16 pixels, kept as a negative
  // height.
  EXPECT_EQ(font.Height(), -16);
  font.SetHeight(-14);  // 10.5 points: the size rounds, the height stays exact
  EXPECT_EQ(font.Size, 11);
  // The height has to be stored by itself: working it out from the rounded 11 points would give
  // about −15.
  EXPECT_EQ(font.Height(), -14);
  font.Size = 9;
  // Assigning Size replaces the exact height set before: 9 · 96 / 72 = 12.
  EXPECT_EQ(font.Height(), -12);
  // Another resolution keeps the height; the size follows.
  font.SetPixelsPerInch(72);
  EXPECT_EQ(font.PixelsPerInch(), 72);
  EXPECT_EQ(font.Height(), -12);
  // At 72 pixels per inch a point is one pixel, so 12 pixels are now 12 points.
  EXPECT_EQ(font.Size, 12);
  font.Size = 10;  // a size converts at the new resolution
  EXPECT_EQ(font.Height(), -10);
  font.SetHeight(-20);  // 12 points at 120 pixels per inch: exact both ways
  font.SetPixelsPerInch(120);
  EXPECT_EQ(font.Height(), -20);
  EXPECT_EQ(font.Size, 12);
}

}  // namespace
