/*
 * Checks how a TRaster lays grid lines over an area and snaps values, pixel positions and groups
 * of points to them. Lines are held as fractions of the width and height, so a pixel position is
 * divided by its size before it is compared and the snapped fraction is scaled back. Tests either
 * let BuildLines fill XLines, YLines and SnapRange, or hand over lists of their own to try the
 * snapping rule alone. The results depend on the settings made beforehand, such as SnapFactor,
 * MaxDistance and SnapEnabled. A refused snap hands the input back through the result argument and
 * answers false.
 */
#include "slideshow/Raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Copies the lines out so that two rasters can be compared exactly, without the tolerance of
// ExpectFractions.
std::vector<long double> Items(const TExtendedList& list) {
  std::vector<long double> items;
  for (std::int32_t i = 0; i < list.Count(); ++i) items.push_back(list.GetItem(i));
  return items;
}

TExtendedList MakeLines(std::initializer_list<long double> values) {
  TExtendedList list;
  for (long double v : values) list.Add(v);
  return list;
}

// Lines t / n for t = 1 .. n - 1, compared with a tolerance.
void ExpectFractions(const TExtendedList& list, int n) {
  // The assertion leaves this helper before the loop can index past the end of a shorter list; the
  // calling test carries on.
  ASSERT_EQ(list.Count(), n - 1);
  for (int t = 1; t < n; ++t) EXPECT_NEAR(static_cast<double>(list.GetItem(t - 1)), t / double(n), 1e-12) << t;
}

void ExpectAscendingOnce(const TExtendedList& list) {
  // A strict comparison alone would accept a line held twice with a rounding difference in the
  // last bit, so the gap must exceed 1e-6.
  for (std::int32_t i = 1; i < list.Count(); ++i)
    EXPECT_GT(list.GetItem(i) - list.GetItem(i - 1), 1e-6L) << "line " << i;
}

TEST(RasterTest, ANewRasterSnapsNothing) {
  TRaster raster;
  EXPECT_EQ(raster.Divisions, 24);
  EXPECT_TRUE(raster.SnapEnabled);
  EXPECT_EQ(raster.XLines.Count(), 0);
  long double result = 0;
  EXPECT_FALSE(raster.SnapXValue(0.5L, result));
  EXPECT_EQ(result, 0.5L);
  EXPECT_EQ(raster.SnapX(0.3L), 0.3L);
  TPoint r;
  EXPECT_FALSE(raster.SnapPoint(Point(10, 20), 800, 600, r));
  EXPECT_EQ(r, Point(10, 20));
  const std::vector<TPoint> points = {Point(1, 2), Point(3, 4)};
  // Starts at a value other than zero to show that a call that snaps nothing still clears the
  // offset.
  TPoint offset{7, 7};
  EXPECT_FALSE(raster.SnapPoints(points, 800, 600, offset));
  EXPECT_EQ(offset, Point(0, 0));
}

TEST(RasterTest, BuildsSquareCellsOverWideAndTallAreas) {
  TRaster raster;
  raster.BuildLines(800, 600, false);
  // 800 / 24 gives cells of 33.33 pixels, and 600 / 33.33 = 18 rows, hence 17 inner lines in y.
  EXPECT_EQ(raster.UsedDivisions, 24);
  ExpectFractions(raster.XLines, 24);
  ExpectFractions(raster.YLines, 18);
  // The range reaches half a cell beyond the area: half of 1/24 in x, half of 1/18 in y.
  EXPECT_DOUBLE_EQ(raster.SnapRange.Left, -1.0 / 48);
  EXPECT_DOUBLE_EQ(raster.SnapRange.Top, -1.0 / 36);
  EXPECT_DOUBLE_EQ(raster.SnapRange.Right, 1 + 1.0 / 48);
  EXPECT_DOUBLE_EQ(raster.SnapRange.Bottom, 1 + 1.0 / 36);

  // The divisions count along the width: 600 / 24 = 25 pixels, and 800 / 25 = 32 rows.
  raster.BuildLines(600, 800, false);
  ExpectFractions(raster.XLines, 24);
  ExpectFractions(raster.YLines, 32);
}

TEST(RasterTest, HalvesAreAddedAndEachLineIsHeldOnce) {
  TRaster raster;
  // 300 x 625: x = 12/50 × 625/300 misses 0.5 in the last bit.
  for (auto [w, h] : std::vector<std::pair<int, int>>{{800, 600}, {600, 800}, {1000, 1000}, {300, 625}}) {
    raster.BuildLines(w, h, true);
    for (const TExtendedList* lines : {&raster.XLines, &raster.YLines}) {
      const auto items = Items(*lines);
      EXPECT_EQ(items.front(), 0.0L) << w << "x" << h;
      EXPECT_EQ(items.back(), 1.0L) << w << "x" << h;
      ExpectAscendingOnce(*lines);
    }
  }
  raster.BuildLines(800, 600, true);
  EXPECT_EQ(raster.XLines.Count(), 25);  // 1/24 .. 23/24 with 12/24 = 0.5, and 0, 1
  EXPECT_EQ(raster.YLines.Count(), 19);  // 1/18 .. 17/18 with 9/18 = 0.5, and 0, 1

  // Just above the centre line snaps like just below it.
  std::int32_t r = 0;
  // A second line at 0.5 would form an empty cell just above the centre, and 402 would then stay
  // where it is.
  EXPECT_TRUE(raster.SnapXInt(402, 800, r));
  EXPECT_EQ(r, 400);
  EXPECT_TRUE(raster.SnapXInt(398, 800, r));
  EXPECT_EQ(r, 400);
}

// One position a on a width of 800 and the expected answer. maxDistance is a fraction of the
// width; 0 sets no limit.
struct TSnapIntCase {
  std::int32_t a;
  long double factor;
  long double maxDistance;
  bool snaps;
  std::int32_t r;
};

TEST(RasterTest, SnapsPixelPositionsOnTheGrid) {
  const std::vector<TSnapIntCase> cases = {
      {205, 0.5L, 0, true, 200},              // 0.25625, r = 0.3
      {215, 0.5L, 0, false, 215},             // r = 0.9
      {195, 0.5L, 0, true, 200},              // from below
      {216, 1.0L, 0, true, 200},              // r = 0.96
      {216, 1.0L, 15.0L / 800, false, 216},   // 16 pixels away
      {214, 1.0L, 15.0L / 800, true, 200},    // 14 pixels away
      {-20, 0.5L, 0, false, -20},             // outside the snap range
      {820, 0.5L, 0, false, 820},
  };
  // The r in the case notes is the distance divided by half a cell, 16.67 pixels: 205 lies 5 away,
  // 5 / 16.67 = 0.3, within the factor 0.5; 215 gives 0.9 and stays. For -20 the fraction is
  // -0.025, below the range's start at -1/48 = -0.0208.
  for (const auto& c : cases) {
    TRaster raster;
    raster.SnapFactor = c.factor;
    raster.BuildLines(800, 600, false);
    raster.MaxDistance = c.maxDistance;
    std::int32_t r = 0;
    EXPECT_EQ(raster.SnapXInt(c.a, 800, r), c.snaps) << c.a << " factor " << static_cast<double>(c.factor);
    EXPECT_EQ(r, c.r) << c.a;
  }
}

TEST(RasterTest, SnappingRuleOnListsOfItsOwn) {
  TRaster raster;
  long double result = 0;
  // Exactly between two lines: the lower one is the nearest, reached only
  // with a factor of 1.
  const TExtendedList lines = MakeLines({0.25L, 0.5L, 0.75L});
  // The distance 0.125 is the whole half cell, a ratio of 1, which the factor 0.5 refuses.
  EXPECT_FALSE(raster.SnapValue(lines, 0.375L, result));
  EXPECT_EQ(result, 0.375L);
  raster.SnapFactor = 1;
  EXPECT_TRUE(raster.SnapValue(lines, 0.375L, result));
  EXPECT_EQ(result, 0.25L);
  raster.SnapFactor = 0.5L;

  // A single line makes cells of 0.1 on either side.
  const TExtendedList single = MakeLines({0.5L});
  // Half a cell is 0.05, so 0.02 / 0.05 = 0.4 snaps, while 0.535 gives 0.7 and does not.
  EXPECT_TRUE(raster.SnapValue(single, 0.52L, result));
  EXPECT_EQ(result, 0.5L);
  EXPECT_TRUE(raster.SnapValue(single, 0.48L, result));
  EXPECT_FALSE(raster.SnapValue(single, 0.535L, result));

  // Beyond the extrapolated neighbour of an end line: snaps to that line,
  // but SnapXValue leaves values outside SnapRange alone.
  raster.XLines = MakeLines({0.25L, 0.5L});
  // The neighbours extrapolated from the spacing of 0.25 lie at 0 and 0.75, so -0.1 and 0.9 are
  // both beyond them.
  EXPECT_EQ(raster.SnapX(-0.1L), 0.25L);
  EXPECT_EQ(raster.SnapX(0.9L), 0.5L);
  EXPECT_FALSE(raster.SnapXValue(-0.1L, result));
  EXPECT_EQ(result, -0.1L);

  // A line held twice forms an empty cell.
  EXPECT_FALSE(raster.SnapValue(MakeLines({0.25L, 0.5L, 0.5L}), 0.52L, result));
}

TEST(RasterTest, SnappingOffLeavesPointsAlone) {
  TRaster raster;
  raster.BuildLines(800, 600, false);
  raster.SnapEnabled = false;
  TPoint r;
  // With snapping on, this point would move to (200, 100).
  EXPECT_FALSE(raster.SnapPoint(Point(205, 98), 800, 600, r));
  EXPECT_EQ(r, Point(205, 98));
  long double result = 0;
  EXPECT_FALSE(raster.SnapYValue(0.16L, result));
  // SnapX does not look at SnapEnabled, unlike SnapPoint and SnapYValue.
  EXPECT_NEAR(static_cast<double>(raster.SnapX(0.25625L)), 0.25, 1e-12);
}

TEST(RasterTest, SnapPointsTakesTheMostNegativeMovePerAxis) {
  TRaster raster;
  raster.BuildLines(800, 600, false);
  TPoint r;
  // Each axis alone: x 205 snaps, y 50 lies half-way between two lines.
  EXPECT_TRUE(raster.SnapPoint(Point(205, 50), 800, 600, r));
  EXPECT_EQ(r, Point(200, 50));

  const std::vector<TPoint> points = {
      Point(197, 50),   // (+3, 0)
      Point(216, 50),   // snaps in neither axis: no part in the offset
      Point(402, 96),   // (-2, +4)
  };
  TPoint offset;
  EXPECT_TRUE(raster.SnapPoints(points, 800, 600, offset));
  // In x the smaller of +3 and -2 wins. In y the first point counts with 0, because it snapped in
  // x, and 0 is smaller than the +4 of the third.
  EXPECT_EQ(offset, Point(-2, 0));

  const std::vector<TPoint> one = {Point(197, 50)};
  EXPECT_TRUE(raster.SnapPoints(one, 800, 600, offset));
  EXPECT_EQ(offset, Point(3, 0));

  const std::vector<TPoint> none = {Point(216, 50), Point(250, 50)};
  // 250 is 7.5 cells, half-way between two lines. The offset still holds (3, 0) from the call
  // before and must be cleared.
  EXPECT_FALSE(raster.SnapPoints(none, 800, 600, offset));
  EXPECT_EQ(offset, Point(0, 0));
}

TEST(RasterTest, SizesBelowOneCountAsOne) {
  TRaster one;
  one.BuildLines(1, 1, false);
  for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 0}, {-5, 0}, {0, -7}}) {
    TRaster raster;
    raster.BuildLines(w, h, false);
    EXPECT_EQ(Items(raster.XLines), Items(one.XLines)) << w << "x" << h;
    EXPECT_EQ(Items(raster.YLines), Items(one.YLines)) << w << "x" << h;
    EXPECT_EQ(raster.SnapRange, one.SnapRange);
  }
  EXPECT_EQ(one.XLines.Count(), 23);

  TRaster raster;
  raster.XLines = MakeLines({0.25L, 0.5L, 0.75L});
  raster.YLines = MakeLines({0.25L, 0.5L, 0.75L});
  for (std::int32_t size : {0, -3}) {
    std::int32_t r = 5;
    EXPECT_TRUE(raster.SnapXInt(0, size, r)) << size;  // 0 / 1 is the first line's outer neighbour
    EXPECT_EQ(r, 0);
    // 1 / 1 = 1 is the outer neighbour of the last line, 0.75 + 0.25.
    EXPECT_TRUE(raster.SnapYInt(1, size, r)) << size;
    EXPECT_EQ(r, 1);
  }

  raster.Divisions = 0;
  raster.BuildLines(100, 100, false);
  // Divisions of 0 count as 1, and a single cell has no inner line.
  EXPECT_EQ(raster.UsedDivisions, 1);
  EXPECT_EQ(raster.XLines.Count(), 0);
}

TEST(RasterTest, BuildLinesForAspectCompletesAMissingSize) {
  TRaster expected;
  expected.BuildLines(800, 600, false);
  const std::vector<std::tuple<int, int, long double, long double>> cases = {
      {0, 600, 4, 3}, {800, 0, 4, 3}, {800, 600, 16, 9}};
  // The missing size follows from the other, 600 × 4 / 3 = 800 or 800 × 3 / 4 = 600. With both
  // sizes given, the aspect 16 : 9 has no influence.
  for (const auto& [w, h, aw, ah] : cases) {
    TRaster raster;
    raster.BuildLinesForAspect(w, h, aw, ah, false);
    EXPECT_EQ(Items(raster.XLines), Items(expected.XLines)) << w << "x" << h;
    EXPECT_EQ(Items(raster.YLines), Items(expected.YLines)) << w << "x" << h;
  }

  // An aspect of 0: the missing size copies the other.
  TRaster square;
  square.BuildLines(600, 600, false);
  for (const auto& [w, h, aw, ah] : std::vector<std::tuple<int, int, long double, long double>>{
           {0, 600, 0, 3}, {600, 0, 4, 0}}) {
    TRaster raster;
    raster.BuildLinesForAspect(w, h, aw, ah, false);
    EXPECT_EQ(Items(raster.YLines), Items(square.YLines)) << w << "x" << h;
  }
}

}  // namespace
