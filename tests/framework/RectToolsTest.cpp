/*
 * Checks lists of rectangles, conversion between absolute and relative positions, moving and
 * fitting, and the merging of rectangles into rows of spans. Rectangles are written as left, top,
 * right, bottom, and the right and bottom edges lie just outside the area. Most expectations are
 * small cases worked out by hand, while the last test compares the merger with a pixel grid for
 * random input. Lists are turned into vectors first, so one comparison covers count, order and
 * coordinates.
 */
#include "framework/RectTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

// Readable failure messages.
static std::ostream& operator<<(std::ostream& os, const TRect& r) {
  return os << "(" << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom << ")";
}

namespace {

std::vector<TRect> Items(const TRectList& list) {
  std::vector<TRect> out;
  TRect r;
  for (int i = 0; i < list.Count(); ++i) {
    // GetRect fills the caller's variable, so one r serves the whole loop and push_back stores a
    // copy of it.
    list.GetRect(i, r);
    out.push_back(r);
  }
  return out;
}

// With covered true the result holds the merged areas, with false the gaps between them, in both
// cases from the top row down and from left to right.
std::vector<TRect> MergerRects(const TRectMerger& merger, bool covered) {
  TRectList list;
  merger.GetRects(list, covered);
  return Items(list);
}

// --- TRectList ---

TEST(RectListTest, AddGetSetAndIndexChecks) {
  TRectList list;
  // Add returns the index of the new entry, so the first call gives 0 and the second 1.
  EXPECT_EQ(list.Add({1, 2, 3, 4}), 0);
  EXPECT_EQ(list.Add({5, 6, 7, 8}), 1);
  list.SetRect(0, {9, 9, 10, 10});
  EXPECT_EQ(Items(list), (std::vector<TRect>{{9, 9, 10, 10}, {5, 6, 7, 8}}));

  TRect r;
  // Two entries allow the indexes 0 and 1; 2 equals the count and is the first one too high.
  EXPECT_THROW(list.GetRect(2, r), EListError);
  EXPECT_THROW(list.GetRect(-1, r), EListError);
  EXPECT_THROW(list.SetRect(2, r), EListError);
}

TEST(RectListTest, AddListCopiesInOrderAndFreesOnlyWhenAsked) {
  TRectList list;
  list.Add({0, 0, 1, 1});
  TRectList kept;
  kept.Add({1, 1, 2, 2});
  kept.Add({2, 2, 3, 3});
  // False leaves the list with the caller, which is required here because kept is a local
  // variable. A null list is accepted and adds nothing, even with true.
  list.AddList(&kept, false);
  list.AddList(nullptr, true);
  // Freed by AddList: the leak checker reports it otherwise.
  TRectList* handedOver = NewObject<TRectList>();
  handedOver->Add({3, 3, 4, 4});
  // With true the list is freed once its entries are copied, so handedOver must not be used after
  // this call.
  list.AddList(handedOver, true);

  EXPECT_EQ(Items(list), (std::vector<TRect>{{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}, {3, 3, 4, 4}}));
  EXPECT_EQ(kept.Count(), 2);
}

TEST(RectListTest, GetBounds) {
  TRectList list;
  // Starting from ones shows that an empty list sets the result to zeros and does not leave it
  // alone.
  TRect bounds{1, 1, 1, 1};
  list.GetBounds(bounds);
  EXPECT_EQ(bounds, (TRect{0, 0, 0, 0}));

  list.Add({10, 20, 30, 40});
  list.Add({-5, 25, 15, 50});
  // The bounds take each edge from whichever rectangle reaches furthest: left -5 and bottom 50
  // from the second, top 20 and right 30 from the first.
  list.GetBounds(bounds);
  EXPECT_EQ(bounds, (TRect{-5, 20, 30, 50}));
}

// --- Rectangles of doubles and relative positions ---

TEST(DoubleRectTest, SizesOffsetAndEmptiness) {
  // Left 3 lies to the right of right 1. The width is still 2, as sizes are absolute differences,
  // and moving the rectangle keeps the edges swapped.
  TDoubleRect r = DoubleRect(3, 4, 1, 10);
  EXPECT_EQ(DoubleRectWidth(r), 2);
  EXPECT_EQ(DoubleRectHeight(r), 6);
  OffsetDoubleRect(r, 1, -1);
  EXPECT_EQ(r, DoubleRect(4, 3, 2, 9));
  EXPECT_TRUE(IsEmptyDoubleRect(DoubleRect(1, 1, 1, 1)));
  // Empty only when both extents are zero.
  EXPECT_FALSE(IsEmptyDoubleRect(DoubleRect(1, 1, 1, 5)));
}

TEST(DoubleRectTest, RelativeAndAbsoluteConvert) {
  const TRect reference{100, 200, 300, 600};
  TDoubleRect rel;
  // The reference is 200 wide and 400 high: (150 - 100) / 200 = 0.25 and (700 - 200) / 400 = 1.25.
  // Values above 1 are kept for parts outside the reference. These fractions are exact in binary,
  // so comparing doubles for equality works.
  AbsoluteToRelativeRect({150, 300, 250, 700}, reference, rel);
  EXPECT_EQ(rel, DoubleRect(0.25, 0.25, 0.75, 1.25));

  TRect back;
  RelativeToAbsoluteRect(rel, reference, back);
  EXPECT_EQ(back, (TRect{150, 300, 250, 700}));

  // Truncation toward zero on both sides of the reference's origin.
  RelativeToAbsoluteRect(DoubleRect(-0.009, 0.009, 0.999, -0.999), {0, 0, 100, 100}, back);
  // The products are -0.9, 0.9, 99.9 and -99.9. Rounding down would give -1 and -100 for the
  // negative ones instead of 0 and -99.
  EXPECT_EQ(back, (TRect{0, 0, 99, -99}));
}

TEST(DoubleRectTest, NonFiniteAndHugeValuesStayDefined) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TRect reference{10, 20, 110, 220};

  // A zero-width reference gives non-finite relative values ...
  TDoubleRect rel;
  // The reference has no width, so Left is 5 / 0, which is infinite, while Top is 10 / 200 and
  // stays finite.
  AbsoluteToRelativeRect({15, 30, 20, 40}, TRect{10, 20, 10, 220}, rel);
  EXPECT_TRUE(std::isinf(rel.Left));
  EXPECT_TRUE(std::isfinite(rel.Top));

  // ... and those map to the empty rectangle at the reference's top-left.
  TRect r;
  for (const TDoubleRect& bad : {rel, DoubleRect(nan, 0, 1, 1), DoubleRect(0, 0, 1, -inf)}) {
    // One non-finite edge is enough to discard the whole rectangle; the finite edges are not used
    // either.
    RelativeToAbsoluteRect(bad, reference, r);
    EXPECT_EQ(r, (TRect{10, 20, 10, 20}));
  }

  // These values are finite but far outside 32 bits, so each edge is limited on its own. Top and
  // Bottom still come out normally as 20 and 20 + 200 = 220.
  RelativeToAbsoluteRect(DoubleRect(-1e300, 0, 1e300, 1), reference, r);
  EXPECT_EQ(r, (TRect{INT32_MIN, 20, INT32_MAX, 220}));
}

// --- Integer rectangles ---

TEST(RectToolsTest, MoveAndCenterKeepTheSize) {
  TRect r{10, 10, 15, 17};
  // The arguments are the new left and top edge. The size 5 x 7 stays, so right is -3 + 5 = 2 and
  // bottom is 4 + 7 = 11.
  MoveRectTo(-3, 4, r);
  EXPECT_EQ(r, (TRect{-3, 4, 2, 11}));

  CenterRectAt(r, 0, 0);  // 5 x 7: halves 2 and 3
  EXPECT_EQ(r, (TRect{-2, -3, 3, 4}));

  TRect inverted{10, 10, 5, 5};  // -5 x -5: halves -2 toward zero
  // Left is 0 - (-2) = 2 and right is 2 - 5 = -3, so the rectangle stays inverted at its old size.
  CenterRectAt(inverted, 0, 0);
  EXPECT_EQ(inverted, (TRect{2, 2, -3, -3}));

  TRect dest;
  CopyRectTo(r, dest);
  EXPECT_EQ(dest, r);
}

// One row of the tables for FitRectInto and FitRectAround. Without Center the result starts at the
// target's top-left corner; with it the spare or excess space is split between both sides.
struct FitCase {
  TRect Source;
  TRect Target;
  bool Center;
  TRect Expected;
};

TEST(RectToolsTest, FitRectInto) {
  // The first row halves 200 x 100 to 100 x 50 and splits the spare height of 50, giving 25 to 75.
  // In the zero-width row the 1 x 1 result has -1 spare across and 9 down, and halves toward zero
  // are 0 and 4, hence left 7 and top 4. In the last row the target's width, INT32_MAX -
  // INT32_MIN, does not fit in 32 bits, so sizes need a wider type.
  const FitCase cases[] = {
      {{0, 0, 200, 100}, {0, 0, 100, 100}, true, {0, 25, 100, 75}},
      {{0, 0, 200, 100}, {0, 0, 100, 100}, false, {0, 0, 100, 50}},
      {{0, 0, 100, 200}, {10, 10, 110, 110}, true, {35, 10, 85, 110}},
      // height 1/4 * 10 = 2.5 and 3/4 * 10 = 7.5: ties to even
      {{0, 0, 4, 1}, {0, 0, 10, 100}, false, {0, 0, 10, 2}},
      {{0, 0, 4, 3}, {0, 0, 10, 100}, false, {0, 0, 10, 8}},
      // a sliver stays at least one unit high
      {{0, 0, 1000, 1}, {0, 0, 10, 10}, false, {0, 0, 10, 1}},
      // empty source: the target itself
      {{5, 5, 5, 50}, {1, 2, 3, 4}, true, {1, 2, 3, 4}},
      {{0, 0, 10, 0}, {1, 2, 3, 4}, true, {1, 2, 3, 4}},
      // zero-width target: 1 x 1, centring rounds toward zero
      {{0, 0, 10, 10}, {7, 0, 7, 10}, true, {7, 4, 8, 5}},
      // extreme sizes neither overflow nor wrap
      {{0, 0, 1, INT32_MAX}, {INT32_MIN, 0, INT32_MAX, 1}, false, {INT32_MIN, 0, INT32_MIN + 1, 1}},
  };
  for (const FitCase& c : cases) {
    TRect result;
    FitRectInto(c.Source, c.Target, c.Center, result);
    EXPECT_EQ(result, c.Expected) << "source " << c.Source << " target " << c.Target;
  }
}

TEST(RectToolsTest, FitRectAround) {
  // Here the result covers the target, so the larger scale wins: 200 x 100 around 100 x 100 keeps
  // its size, and the excess width of 100 puts 50 on each side when centred.
  const FitCase cases[] = {
      {{0, 0, 200, 100}, {0, 0, 100, 100}, true, {-50, 0, 150, 100}},
      {{0, 0, 200, 100}, {0, 0, 100, 100}, false, {0, 0, 200, 100}},
      {{0, 0, 100, 200}, {0, 0, 100, 100}, true, {0, -50, 100, 150}},
      // a source without width or height has no aspect to keep
      {{3, 3, 3, 10}, {0, 0, 100, 100}, true, {0, 0, 100, 100}},
      {{0, 0, 0, 0}, {0, 0, 100, 100}, true, {0, 0, 100, 100}},
      // an empty target still gives at least 1 x 1
      {{0, 0, 10, 10}, {5, 5, 5, 5}, false, {5, 5, 6, 6}},
  };
  for (const FitCase& c : cases) {
    TRect result;
    FitRectAround(c.Source, c.Target, c.Center, result);
    EXPECT_EQ(result, c.Expected) << "source " << c.Source << " target " << c.Target;
  }
}

// --- TRectMerger ---

TEST(RectMergerTest, OverlappingRectanglesBecomeBands) {
  TRectMerger merger;
  merger.Reset({0, 0, 20, 20});
  merger.AddRect({0, 0, 10, 10});
  merger.AddRect({5, 5, 15, 15});
  merger.Optimize();
  // The edges at 5, 10 and 15 cut the area into bands. From 0 to 5 only the first rectangle
  // counts, from 5 to 10 both join to 0..15, and from 10 to 15 only the second is left.
  EXPECT_EQ(MergerRects(merger, true), (std::vector<TRect>{{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}));
  // The row below the rectangles stays, without spans.
  ASSERT_EQ(merger.Rows().size(), 4u);
  EXPECT_EQ(merger.Rows().back().Top, 15);
  EXPECT_TRUE(merger.Rows().back().Spans.empty());
}

TEST(RectMergerTest, SpansJoinWhenTheyTouchOnly) {
  TRectMerger merger;
  merger.Reset({0, 0, 20, 20});
  merger.AddRect({0, 0, 5, 5});
  merger.AddRect({5, 0, 10, 5});
  // The first two rectangles share the edge at 5 and become one span. This one starts at 11, one
  // unit after 10, and must stay separate.
  merger.AddRect({11, 0, 15, 5});
  EXPECT_EQ(MergerRects(merger, true), (std::vector<TRect>{{0, 0, 10, 5}, {11, 0, 15, 5}}));

  // One span bridging three absorbs them all.
  merger.Reset({0, 0, 20, 1});
  merger.AddRect({0, 0, 2, 1});
  merger.AddRect({4, 0, 6, 1});
  merger.AddRect({8, 0, 10, 1});
  merger.AddRect({12, 0, 14, 1});
  // The span 1..9 meets 0..2, 4..6 and 8..10, so the result runs from 0 to 10, the outermost edges
  // of all of them. The span at 12 is out of reach.
  merger.AddRect({1, 0, 9, 1});
  EXPECT_EQ(MergerRects(merger, true), (std::vector<TRect>{{0, 0, 10, 1}, {12, 0, 14, 1}}));
}

TEST(RectMergerTest, ClipsIgnoresOutsideAndEmptyRectangles) {
  TRectMerger merger;
  merger.Reset({0, 0, 20, 20});
  merger.AddRect({30, 0, 40, 10});   // right of the bounds
  merger.AddRect({0, -10, 10, -1});  // above
  merger.AddRect({-5, 0, 0, 10});    // touches the left edge from outside: empty after clipping
  merger.AddRect({4, 4, 4, 8});      // empty
  merger.AddRect({8, 9, 12, 3});     // inverted
  EXPECT_TRUE(MergerRects(merger, true).empty());
  // Ignored rectangles must not split rows either, so the single row made by Reset is still whole.
  EXPECT_EQ(merger.Rows().size(), 1u);

  // Only the part inside the bounds counts: left -5 becomes 0 and bottom 25 becomes 20.
  merger.AddRect({-5, 15, 5, 25});
  EXPECT_EQ(MergerRects(merger, true), (std::vector<TRect>{{0, 15, 5, 20}}));
}

TEST(RectMergerTest, EmptyStatesAndUncoveredGaps) {
  TRectMerger merger;
  EXPECT_TRUE(merger.IsEmpty());
  EXPECT_TRUE(MergerRects(merger, true).empty());

  const TRect bounds{0, 0, 20, 10};
  merger.Reset(bounds);
  // IsEmpty does not mean that nothing is covered: after Reset it is False although no rectangle
  // has been added.
  EXPECT_FALSE(merger.IsEmpty());
  EXPECT_TRUE(MergerRects(merger, true).empty());
  EXPECT_EQ(MergerRects(merger, false), (std::vector<TRect>{bounds}));

  // Gaps include the zero-width ones at the edges.
  merger.AddRect({0, 0, 5, 10});
  merger.AddRect({10, 0, 20, 10});
  // A row has one more gap than it has spans, so two spans give three gaps, and those at the edges
  // have no width. Callers must cope with such empty rectangles.
  EXPECT_EQ(MergerRects(merger, false), (std::vector<TRect>{{0, 0, 0, 10}, {5, 0, 10, 10}, {20, 0, 20, 10}}));

  merger.Clear();
  EXPECT_TRUE(merger.IsEmpty());
  // Clear keeps the bounds of the last Reset, so the uncovered area is again the full rectangle.
  EXPECT_EQ(MergerRects(merger, false), (std::vector<TRect>{bounds}));
}

TEST(RectMergerTest, AddRectListAndCreateRectList) {
  TRectList dirty;
  dirty.Add({0, 0, 4, 4});
  dirty.Add({2, 2, 6, 6});
  TRectMerger merger;
  merger.Reset({0, 0, 8, 8});
  merger.AddRectList(&dirty);
  merger.AddRectList(nullptr);
  merger.Optimize();
  // The new list belongs to the caller, hence the Free at the end. The list passed to AddRectList
  // stays with its owner.
  TRectList* covered = merger.CreateRectList(true);
  EXPECT_EQ(Items(*covered), (std::vector<TRect>{{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}));
  covered->Free();
}

// Random rectangles against a pixel grid: the covered rectangles must cover
// exactly the union, without overlapping; the uncovered ones the rest; the
// rows must tile the bounds; and after Optimize no two neighbouring rows
// may have the same spans.
TEST(RectMergerTest, RandomRectanglesMatchAPixelGrid) {
  constexpr int kW = 24;
  constexpr int kH = 18;
  // The bounds do not start at zero, so mixing up coordinates and sizes would show in the grid.
  const TRect bounds{2, 3, 2 + kW, 3 + kH};
  // The fixed seed gives the same rectangles on each run with the same standard library, so the
  // round number in a message is enough to find a failure again.
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> x(-4, kW + 8);
  std::uniform_int_distribution<int> y(-4, kH + 8);
  std::uniform_int_distribution<int> count(0, 12);

  for (int round = 0; round < 300; ++round) {
    TRectMerger merger;
    merger.Reset(bounds);
    std::vector<int> truth(kW * kH, 0);
    const int n = count(rng);
    for (int k = 0; k < n; ++k) {
      // The corners are drawn independently and reach beyond the bounds, so inverted, empty,
      // clipped and fully outside rectangles all can occur. For an inverted or empty one the loops
      // below mark nothing, which is what AddRect has to match.
      const TRect r{x(rng), y(rng), x(rng), y(rng)};
      merger.AddRect(r);
      for (int py = std::max(r.Top, bounds.Top); py < std::min(r.Bottom, bounds.Bottom); ++py)
        for (int px = std::max(r.Left, bounds.Left); px < std::min(r.Right, bounds.Right); ++px)
          truth[(py - bounds.Top) * kW + (px - bounds.Left)] = 1;
    }
    // Odd rounds skip Optimize, so the coverage checks hold for the raw rows as well as for the
    // joined ones.
    const bool optimize = round % 2 == 0;
    if (optimize) merger.Optimize();

    std::vector<int> covered(kW * kH, 0);
    std::vector<int> uncovered(kW * kH, 0);
    // Cells are counted up rather than set, so two overlapping rectangles leave a 2 and fail the
    // comparison with truth. A failed ASSERT in here leaves only the lambda, not the test.
    auto paint = [&](const std::vector<TRect>& rects, std::vector<int>& grid) {
      for (const TRect& r : rects) {
        ASSERT_GE(r.Left, bounds.Left);
        ASSERT_LE(r.Right, bounds.Right);
        // Equal edges are allowed because uncovered gaps may have no width; they paint nothing.
        ASSERT_LE(r.Left, r.Right);
        for (int py = r.Top; py < r.Bottom; ++py)
          for (int px = r.Left; px < r.Right; ++px) ++grid[(py - bounds.Top) * kW + (px - bounds.Left)];
      }
    };
    paint(MergerRects(merger, true), covered);
    paint(MergerRects(merger, false), uncovered);
    ASSERT_EQ(covered, truth) << "round " << round;
    // A sum of 1 means that each cell is in exactly one of the two results: 0 would be a hole, 2
    // an overlap.
    for (int i = 0; i < kW * kH; ++i) ASSERT_EQ(covered[i] + uncovered[i], 1) << "round " << round;

    const auto& rows = merger.Rows();
    // Stops the test here if there are no rows, since front and back must not be called on an
    // empty vector.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front().Top, bounds.Top);
    EXPECT_EQ(rows.back().Bottom, bounds.Bottom);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_LT(rows[i].Top, rows[i].Bottom);
      if (i > 0) {
        EXPECT_EQ(rows[i].Top, rows[i - 1].Bottom);
        if (optimize) {
          EXPECT_FALSE(rows[i].Spans == rows[i - 1].Spans);
        }
      }
      // Spans of a row are sorted, and strictly greater is required: equal edges would mean two
      // touching spans that should have been joined.
      for (std::size_t s = 1; s < rows[i].Spans.size(); ++s)
        EXPECT_GT(rows[i].Spans[s].Left, rows[i].Spans[s - 1].Right);
    }
  }
}

}  // namespace
