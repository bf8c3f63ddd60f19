// Antialiased lines, text, polygons and the canvas, painted headless.

#include "pictures/Bitmap32.h"
#include "pictures/Blend.h"
#include "pictures/Polygon32.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr TColor32 kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// Copies one row so it can be compared as a whole. ScanLine gives no row for a y outside the
// bitmap, so y must be in range.
std::vector<TColor32> Row(const TBitmap32& bitmap, std::int32_t y) {
  const TColor32* line = bitmap.ScanLine(y);
  return std::vector<TColor32>(line, line + bitmap.Width());
}

// The smallest rectangle around the pixels that differ from background.
TRect ChangedArea(const TBitmap32& bitmap, TColor32 background) {
  // Starts inside out, so the first differing pixel sets all four sides. If nothing differs, Left
  // stays greater than Right, and callers can detect that.
  TRect area{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (std::int32_t y = 0; y < bitmap.Height(); ++y)
    for (std::int32_t x = 0; x < bitmap.Width(); ++x)
      if (bitmap.Pixel(x, y) != background) {
        area.Left = std::min(area.Left, x);
        area.Top = std::min(area.Top, y);
        // Right and Bottom are exclusive: a single changed pixel at (3, 2) gives the rectangle 3,
        // 2, 4, 3.
        area.Right = std::max(area.Right, x + 1);
        area.Bottom = std::max(area.Bottom, y + 1);
      }
  return area;
}

void UseTestFont(TBitmap32& bitmap) {
  bitmap.Font().Name = "DejaVu Sans";
  bitmap.Font().Size = 12;
}

TEST(Bitmap32Painting, TheCanvasPaintsIntoTheBitmapsOwnPixels) {
  TBitmap32 bitmap;
  EXPECT_EQ(bitmap.Canvas(), nullptr);  // empty
  bitmap.SetSize(4, 3);
  bitmap.Clear(0);
  // Counting starts after SetSize, so only the creation of the canvas and its end are counted.
  int handleChanges = 0;
  bitmap.OnHandleChanged = [&](TObject*) { ++handleChanges; };
  QPainter* painter = bitmap.Canvas();
  ASSERT_NE(painter, nullptr);
  EXPECT_EQ(bitmap.Canvas(), painter);
  EXPECT_TRUE(bitmap.CanvasAllocated());
  // The cast below is unchecked, so the device type has to be established first.
  ASSERT_EQ(painter->device()->devType(), QInternal::Image);
  const auto* image = static_cast<const QImage*>(painter->device());
  // constBits is used because reading must not make the QImage detach and copy its pixels, which
  // would spoil the comparison.
  EXPECT_EQ(image->constBits(), reinterpret_cast<const uchar*>(bitmap.Bits()));
  painter->fillRect(QRect(1, 1, 2, 1), QColor(255, 0, 0));
  // Half-transparent blue over an empty pixel has to come back as 0x800000FF. The colour stays at
  // full 255 beside alpha 128, so the buffer holds colours that are not multiplied by their alpha.
  painter->fillRect(QRect(0, 0, 1, 1), QColor(0, 0, 255, 128));
  EXPECT_EQ(image->constBits(), reinterpret_cast<const uchar*>(bitmap.Bits()));  // not detached
  EXPECT_EQ(Row(bitmap, 1), (std::vector<TColor32>{0, kRed, kRed, 0}));
  EXPECT_EQ(bitmap.Pixel(0, 0), 0x800000FFu);
  EXPECT_EQ(handleChanges, 1);
  bitmap.SetSize(5, 5);  // a new buffer ends the canvas
  EXPECT_FALSE(bitmap.CanvasAllocated());
  EXPECT_EQ(handleChanges, 2);
}

TEST(Bitmap32Painting, AntialiasedLinesCoverWholePixelsBetweenCentres) {
  TBitmap32 bitmap;
  bitmap.SetSize(6, 3);
  bitmap.Clear(0xFF000000);
  // Whole coordinates are pixel centres here. With the last argument false the end pixel 4 is left
  // out, so columns 0 to 3 turn red and the rows above and below get nothing.
  bitmap.LineF(0, 1, 4, 1, kRed, false);
  EXPECT_EQ(Row(bitmap, 1), (std::vector<TColor32>{kRed, kRed, kRed, kRed, 0xFF000000, 0xFF000000}));
  EXPECT_EQ(Row(bitmap, 0), std::vector<TColor32>(6, 0xFF000000));
  EXPECT_EQ(Row(bitmap, 2), std::vector<TColor32>(6, 0xFF000000));
  bitmap.LineA(0, 1, 4, 1, kBlue, true);
  EXPECT_EQ(bitmap.Pixel(4, 1), kBlue);
  EXPECT_EQ(bitmap.Pixel(5, 1), 0xFF000000u);

  // Half-way between rows both get half the colour.
  bitmap.Clear(0xFF000000);
  // y = 0.5 lies midway between the centres of rows 0 and 1, so each gets about 255 / 2 = 128.
  // Column 2 is read because it is away from both ends of the line.
  bitmap.LineF(0, 0.5f, 5, 0.5f, 0xFFFFFFFF, true);
  for (std::int32_t y : {0, 1}) {
    const TColor32 p = bitmap.Pixel(2, y);
    EXPECT_NEAR(RedComponent(p), 128, 2) << y;
    EXPECT_EQ(AlphaComponent(p), 255);
  }
  // Far-away and broken coordinates draw nothing and end.
  bitmap.Clear(0);
  bitmap.LineFS(-1e30f, -1e30f, 1e30f, 1e30f, kRed, true);
  bitmap.LineF(std::numeric_limits<float>::quiet_NaN(), 0, 3, 3, kRed, true);
  // The distance between these ends does not fit in 32 bits. The three calls only have to return,
  // as no pixel is compared afterwards.
  bitmap.LineXS(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, kRed, true);
}

TEST(Bitmap32Painting, StippledLinesChangeColourEveryPixel) {
  TBitmap32 bitmap;
  bitmap.SetSize(6, 1);
  bitmap.Clear(0xFF000000);
  const TColor32 pattern[] = {kRed, kBlue};
  bitmap.SetStipple(pattern);
  bitmap.LineFP(0, 0, 5, 0, true);
  EXPECT_EQ(Row(bitmap, 0), (std::vector<TColor32>{kRed, kBlue, kRed, kBlue, kRed, kBlue}));
  // Clipped pieces still use up the pattern.
  bitmap.Clear(0xFF000000);
  // The first line has moved the counter on, so it is set back to give the clipped line a known
  // start.
  bitmap.SetStippleCounter(0);
  bitmap.SetClipRect(Rect(3, 0, 6, 1));
  bitmap.LineFSP(0, 0, 5, 0, true);
  // Columns 0 to 2 are clipped but still counted, so column 3 takes pattern entry 3 mod 2 = 1,
  // which is blue.
  EXPECT_EQ(Row(bitmap, 0), (std::vector<TColor32>{0xFF000000, 0xFF000000, 0xFF000000, kBlue, kRed, kBlue}));
  bitmap.LineXSP(INT32_MIN, 0, INT32_MAX, 0, true);  // ends
}

TEST(Bitmap32Painting, TextIsDrawnHeadlessInsideItsExtent) {
  TBitmap32 bitmap;
  bitmap.SetSize(120, 40);
  bitmap.Clear(0xFFFFFFFF);
  UseTestFont(bitmap);
  // Font colours keep red in the lowest byte, the reverse of pixel colours, where the same red is
  // 0xFFFF0000.
  bitmap.Font().Color = 0x0000FF;  // red
  const TSize extent = bitmap.TextExtent(u"Hallo");
  EXPECT_GT(extent.cx, 20);
  EXPECT_GT(extent.cy, 10);
  bitmap.Textout(10, 5, u"Hallo");
  const TRect area = ChangedArea(bitmap, 0xFFFFFFFF);
  // An untouched bitmap gives the inside-out rectangle of ChangedArea. The loops below would then
  // run over nothing, so the test stops here.
  ASSERT_LT(area.Left, area.Right) << "no pixel changed";
  EXPECT_GE(area.Left, 10);
  EXPECT_GE(area.Top, 5);
  // Ink may pass the measured width by two columns, but it may not go below the measured height.
  EXPECT_LE(area.Right, 10 + extent.cx + 2);
  EXPECT_LE(area.Bottom, 5 + extent.cy);
  // At least one pixel must be fully covered, otherwise faint text would pass as well.
  bool fullRed = false;
  for (std::int32_t y = area.Top; y < area.Bottom; ++y)
    for (std::int32_t x = area.Left; x < area.Right; ++x) {
      const TColor32 p = bitmap.Pixel(x, y);
      EXPECT_EQ(AlphaComponent(p), 255);
      EXPECT_EQ(RedComponent(p), 255);  // red over white only lowers green and blue
      fullRed = fullRed || p == kRed;
    }
  EXPECT_TRUE(fullRed);

  // The clip rectangle holds.
  bitmap.Clear(0xFFFFFFFF);
  bitmap.SetClipRect(Rect(0, 0, 20, 40));
  bitmap.Textout(10, 5, u"Hallo");
  // Right is exclusive, so 20 means that column 19 is the last one painted. The text starts at 10
  // and is more than 20 wide, so the clip rectangle really cuts it.
  EXPECT_LE(ChangedArea(bitmap, 0xFFFFFFFF).Right, 20);
}

TEST(Bitmap32Painting, TextOnTransparentPixelsKeepsItsCoverageInTheColour) {
  // White text on transparent black: the colour channels hold the coverage,
  // which is what turning text into an alpha mask relies on.
  TBitmap32 bitmap;
  bitmap.SetSize(60, 30);
  bitmap.Clear(0);
  UseTestFont(bitmap);
  bitmap.Font().Color = 0xFFFFFF;
  bitmap.Textout(2, 2, u"Wo");
  bool partial = false, full = false;
  for (TColor32 p : std::vector<TColor32>(bitmap.Bits(), bitmap.Bits() + 60 * 30)) {
    if (p == 0) continue;
    EXPECT_EQ(BlueComponent(p), RedComponent(p));
    // Coverage 128 must give 0x80808080 and not 0x80FFFFFF, as the colour channels have to equal
    // the alpha.
    EXPECT_EQ(BlueComponent(p), AlphaComponent(p));
    partial = partial || BlueComponent(p) < 255;
    full = full || BlueComponent(p) == 255;
  }
  // Partly covered pixels show that the text is antialiased, and full ones that the inside of a
  // stroke reaches 255.
  EXPECT_TRUE(partial);
  EXPECT_TRUE(full);
}

TEST(Bitmap32Painting, RenderTextUsesTheColoursAlphaAndTheCombineMode) {
  TBitmap32 bitmap;
  bitmap.SetSize(60, 30);
  bitmap.Clear(0);
  // Merging onto a fully transparent pixel leaves the colour as it is, so the result can be
  // compared exactly.
  bitmap.SetCombineMode(cmMerge);
  UseTestFont(bitmap);
  bitmap.RenderText(2, 2, u"Wo", 0, 0x80FF0000);  // no antialiasing
  // Without this flag the loop would also pass if no text were drawn at all.
  bool any = false;
  for (TColor32 p : std::vector<TColor32>(bitmap.Bits(), bitmap.Bits() + 60 * 30)) {
    if (p == 0) continue;
    any = true;
    EXPECT_EQ(p, 0x80FF0000u);
  }
  EXPECT_TRUE(any);
}

TEST(Bitmap32Painting, FormattedTextMeasuresAndAligns) {
  TBitmap32 bitmap;
  bitmap.SetSize(200, 60);
  bitmap.Clear(0xFFFFFFFF);
  UseTestFont(bitmap);
  // Begins as a 1 × 1 box, so the sizes checked below can only come from the measuring call, which
  // writes its result back into the rectangle.
  TRect measured = Rect(5, 5, 6, 6);
  bitmap.Textout(measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX, u"Mitte");
  EXPECT_EQ(measured.Left, 5);
  EXPECT_EQ(measured.Width(), bitmap.TextWidth(u"Mitte"));
  EXPECT_EQ(measured.Height(), bitmap.TextHeight(u"Mitte"));
  for (TColor32 p : Row(bitmap, 10)) EXPECT_EQ(p, 0xFFFFFFFFu);  // measuring draws nothing

  TRect box = Rect(0, 0, 200, 60);
  bitmap.Textout(box, DT_CENTER | DT_VCENTER | DT_SINGLELINE, u"Mitte");
  const TRect area = ChangedArea(bitmap, 0xFFFFFFFF);
  // This is the centre of the ink and not of the line box. "Mitte" has no descenders, so its ink
  // sits off the middle of the line, hence the wider tolerance for the height.
  const int centreX = (area.Left + area.Right) / 2, centreY = (area.Top + area.Bottom) / 2;
  EXPECT_NEAR(centreX, 100, 4);
  EXPECT_NEAR(centreY, 30, 6);

  TRect wrapped = Rect(0, 0, 40, 0);
  bitmap.Textout(wrapped, DT_CALCRECT | DT_WORDBREAK, u"eins zwei drei vier");
  // More than twice the height of one line means that the text was broken into at least three
  // lines.
  EXPECT_GT(wrapped.Height(), 2 * bitmap.TextHeight(u"eins"));
}

TEST(Bitmap32Painting, PolygonsFillPixelSquares) {
  TBitmap32 bitmap;
  bitmap.SetSize(6, 6);
  bitmap.Clear(0);
  // Corners of filled polygons lie on pixel edges, not on centres: from 1 to 4 covers columns 1 to
  // 3, and from 1 to 3 covers rows 1 and 2.
  PolygonTS(bitmap, {{Fixed(1), Fixed(1)}, {Fixed(4), Fixed(1)}, {Fixed(4), Fixed(3)}, {Fixed(1), Fixed(3)}}, kRed);
  for (std::int32_t y = 0; y < 6; ++y)
    for (std::int32_t x = 0; x < 6; ++x)
      EXPECT_EQ(bitmap.Pixel(x, y), x >= 1 && x < 4 && y >= 1 && y < 3 ? kRed : 0u) << x << "," << y;

  // Alternate leaves the overlap of two contours empty, winding fills it.
  const TArrayOfArrayOfFixedPoint two = {
      {{Fixed(0), Fixed(0)}, {Fixed(4), Fixed(0)}, {Fixed(4), Fixed(4)}, {Fixed(0), Fixed(4)}},
      {{Fixed(2), Fixed(2)}, {Fixed(6), Fixed(2)}, {Fixed(6), Fixed(6)}, {Fixed(2), Fixed(6)}}};
  bitmap.Clear(0);
  PolyPolygonTS(bitmap, two, kRed, pfAlternate);
  // (3, 3) lies in both squares and (1, 1) only in the first.
  EXPECT_EQ(bitmap.Pixel(3, 3), 0u);
  EXPECT_EQ(bitmap.Pixel(1, 1), kRed);
  bitmap.Clear(0);
  // Both contours run the same way round, so the overlap has winding number 2. Opposite directions
  // would cancel to 0 and leave it empty here too.
  PolyPolygonTS(bitmap, two, kRed, pfWinding);
  EXPECT_EQ(bitmap.Pixel(3, 3), kRed);

  // Antialiased edges blend partly.
  bitmap.Clear(0xFF000000);
  // The left edge at 0.5 covers half of column 0, which gives about 128 over black. Column 3 is
  // wholly inside and becomes pure white.
  PolygonFS(bitmap, {{0.5f, 0}, {6, 0}, {6, 6}, {0.5f, 6}}, 0xFFFFFFFF, pfAlternate, true);
  EXPECT_NEAR(RedComponent(bitmap.Pixel(0, 3)), 128, 2);
  EXPECT_EQ(bitmap.Pixel(3, 3), 0xFFFFFFFFu);

  // Huge and broken coordinates end without harm.
  PolygonFS(bitmap, {{-1e30f, -1e30f}, {1e30f, 0}, {0, 1e30f}}, kRed, pfAlternate, true);
  PolygonFS(bitmap, {{0, 0}, {std::numeric_limits<float>::infinity(), 0}, {0, 5}}, kRed);
}

TEST(Bitmap32Painting, MergeModePaintsTranslucentColoursCorrectly) {
  TBitmap32 bitmap;
  bitmap.SetSize(4, 4);
  bitmap.Clear(0);
  bitmap.SetCombineMode(cmMerge);
  PolygonTS(bitmap, {{0, 0}, {Fixed(2), 0}, {Fixed(2), Fixed(4)}, {0, Fixed(4)}}, 0x80FF0000);
  // The line runs exactly through the centres of column 3, so its coverage is full and the alpha
  // of 0x80 is not reduced.
  bitmap.LineF(3, 0, 3, 3, 0x80FF0000, true);
  EXPECT_EQ(bitmap.Pixel(1, 1), 0x80FF0000u);
  EXPECT_EQ(bitmap.Pixel(3, 1), 0x80FF0000u);
  // In blend mode the same colour darkens over transparent pixels.
  bitmap.Clear(0);
  bitmap.SetCombineMode(cmBlend);
  PolygonTS(bitmap, {{0, 0}, {Fixed(2), 0}, {Fixed(2), Fixed(4)}, {0, Fixed(4)}}, 0x80FF0000);
  EXPECT_EQ(bitmap.Pixel(1, 1), BlendReg(0x80FF0000, 0));
}

TEST(Bitmap32Painting, OutlinesRunThroughPixelCentres) {
  TBitmap32 bitmap;
  bitmap.SetSize(5, 5);
  bitmap.Clear(0);
  // The last argument closes the outline. Pixel (1, 2) is reached only by that closing edge from
  // (1, 3) back to (1, 1).
  PolylineTS(bitmap, {{Fixed(1), Fixed(1)}, {Fixed(3), Fixed(1)}, {Fixed(3), Fixed(3)}, {Fixed(1), Fixed(3)}}, kRed,
             true);
  for (std::int32_t y = 0; y < 5; ++y)
    for (std::int32_t x = 0; x < 5; ++x) {
      const bool onFrame = x >= 1 && x <= 3 && y >= 1 && y <= 3 && !(x == 2 && y == 2);
      EXPECT_EQ(bitmap.Pixel(x, y), onFrame ? kRed : 0u) << x << "," << y;
    }
}

TEST(Bitmap32Painting, PolygonObjectsBuildOutwardNormals) {
  TPolygon32 polygon;
  for (auto [x, y] : {std::pair{0, 0}, {4, 0}, {4, 2}, {0, 2}}) polygon.Add({Fixed(x), Fixed(y)});
  polygon.NewLine();
  polygon.NewLine();  // an empty contour is not doubled
  // The filled contour and one empty one, which must disturb neither the normals nor the bounding
  // rectangle below.
  EXPECT_EQ(polygon.Points().size(), 2u);
  polygon.BuildNormals();
  ASSERT_EQ(polygon.Normals().size(), 2u);
  const TArrayOfFixedPoint& normals = polygon.Normals()[0];
  ASSERT_EQ(normals.size(), 4u);
  // There is one normal for each edge, starting with the edge from point 0 to point 1; the last
  // belongs to the closing edge. y grows downwards, so up is negative.
  EXPECT_EQ(normals[0], (TFixedPoint{0, -FixedOne}));  // top edge: up
  EXPECT_EQ(normals[1], (TFixedPoint{FixedOne, 0}));   // right edge: right
  EXPECT_EQ(normals[2], (TFixedPoint{0, FixedOne}));
  EXPECT_EQ(normals[3], (TFixedPoint{-FixedOne, 0}));
  EXPECT_EQ(polygon.GetBoundingRect(), Rect(0, 0, 4, 2));
  polygon.Offset(Fixed(1), Fixed(1));
  EXPECT_EQ(polygon.GetBoundingRect(), Rect(1, 1, 5, 3));

  TBitmap32 bitmap;
  bitmap.SetSize(6, 4);
  bitmap.Clear(0);
  // The outline colour comes first, then the fill: the corner (1, 1) is blue and the inner pixel
  // (2, 2) red.
  polygon.Draw(bitmap, kBlue, kRed);
  EXPECT_EQ(bitmap.Pixel(2, 2), kRed);
  EXPECT_EQ(bitmap.Pixel(1, 1), kBlue);
}

TEST(Bitmap32Painting, DrawingToAndFromPainters) {
  TBitmap32 bitmap;
  bitmap.SetSize(2, 1);
  bitmap.Bits()[0] = 0x00FF0000;  // transparent red
  bitmap.Bits()[1] = 0x800000FF;

  QImage target(4, 2, QImage::Format_ARGB32);
  target.fill(QColor(0, 255, 0));
  {
    // The scope ends this painter before the pixels are read and before another painter opens on
    // the same image.
    QPainter painter(&target);
    bitmap.DrawToPainter(painter, 1, 0);  // opaque: alpha is not looked at
    // Stretches the two pixels over the four columns of row 1, this time with blending.
    bitmap.DrawToPainter(painter, Rect(0, 1, 4, 2), bitmap.BoundsRect(), true);
  }
  EXPECT_EQ(target.pixel(1, 0), 0xFFFF0000u);
  EXPECT_EQ(target.pixel(2, 0), 0xFF0000FFu);
  EXPECT_EQ(target.pixel(0, 1), 0xFF00FF00u);  // transparent red leaves the green
  EXPECT_NE(target.pixel(3, 1), 0xFF00FF00u);

  // An opaque bitmap is drawn as it stands, a part of it too.
  TBitmap32 opaque;
  opaque.SetSize(3, 1);
  opaque.Bits()[0] = 0xFF112233;
  opaque.Bits()[1] = 0xFF445566;
  opaque.Bits()[2] = 0xFF778899;
  {
    QPainter painter(&target);
    // Source columns 1 and 2 go to target columns 2 and 3. Column 0 keeps its green.
    opaque.DrawToPainter(painter, Rect(2, 1, 4, 2), Rect(1, 0, 3, 1), false);
  }
  EXPECT_EQ(target.pixel(2, 1), 0xFF445566u);
  EXPECT_EQ(target.pixel(3, 1), 0xFF778899u);
  EXPECT_EQ(target.pixel(0, 1), 0xFF00FF00u);

  TBitmap32 copy;
  copy.SetSize(3, 1);
  copy.Clear(0);
  {
    QPainter painter(&target);
    copy.DrawFromPainter(Rect(0, 0, 3, 1), Rect(1, 0, 4, 1), painter);
  }
  // Row 0 still holds the red and blue of the first opaque drawing, followed by the green of the
  // initial fill.
  EXPECT_EQ(Row(copy, 0), (std::vector<TColor32>{0xFFFF0000, 0xFF0000FF, 0xFF00FF00}));
}

}  // namespace
