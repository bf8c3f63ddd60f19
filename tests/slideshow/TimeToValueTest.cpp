// Time curves: finding segments, evaluating linear and smooth segments,
// clamping, inherited rectangle sizes, size extremes, edges, rectangles of
// keys, and the stored form read from outside.
#include "TimeCurveTestTools.h"

#include "framework/vcl/ClassRegistry.h"
#include "slideshow/TimeToValue.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

using namespace curve_test;

namespace {

class TimeCurveTest : public ::testing::Test {
protected:
  // The key classes are registered by name at start-up; a test binary that
  // does not start this unit gets them here (registering twice is harmless).
  static void SetUpTestSuite() { InitializeTimeToValue(); }
};

// Keys (0 ms, 0, hard) and (1000 ms, 255, hard).
TOwnedObject<TTimeToIntegerValue> HardRamp() {
  TOwnedObject<TTimeToIntegerValue> curve(NewObject<TTimeToIntegerValue>());
  curve->AddKey(IntKey(0, 0, etHard));
  curve->AddKey(IntKey(1000, 255, etHard));
  return curve;
}

// Each triple is time, value and edge type. AddKey sorts by time, so the triples may come in
// another order than the finished curve has.
TOwnedObject<TTimeToIntegerValue> IntegerCurve(std::initializer_list<std::array<std::int32_t, 3>> keys) {
  TOwnedObject<TTimeToIntegerValue> curve(NewObject<TTimeToIntegerValue>());
  for (const auto& key : keys) curve->AddKey(IntKey(key[0], key[1], static_cast<std::uint8_t>(key[2])));
  return curve;
}

TEST_F(TimeCurveTest, HardKeysInterpolateLinearlyAndHoldOutsideTheirRange) {
  TOwnedObject<TTimeToIntegerValue> curve = HardRamp();
  // The ramp rises 0.255 per millisecond and results are truncated: 500 gives 127.5 and so 127,
  // 999 gives 254.745 and so 254. Outside the keys the first or last value holds.
  const struct {
    std::int32_t time;
    std::int32_t value;
  } cases[] = {{-500, 0}, {0, 0}, {500, 127}, {999, 254}, {1000, 255}, {1001, 255}, {100000, 255}};
  for (const auto& c : cases) EXPECT_EQ(curve->GetValueAt(c.time), c.value) << "at " << c.time;
}

TEST_F(TimeCurveTest, EvaluateGivesANewKeyAtTheTimeAskedFor) {
  TOwnedObject<TTimeToIntegerValue> curve = HardRamp();
  TOwnedObject<TTimeValue> key = curve->Evaluate(500);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ClassType(), ClassOf<TTimeIntegerValue>());
  EXPECT_EQ(key->Time, 500);
  EXPECT_EQ(curve->LastTime, 500.0f);
  // Even when the time hits a key exactly, the result is a new object. The caller owns and frees
  // it, so the curve's own key must not be given out.
  TOwnedObject<TTimeValue> atKey = curve->Evaluate(1000);
  EXPECT_NE(atKey.get(), curve->GetKey(1));

  TOwnedObject<TTimeToIntegerValue> empty(NewObject<TTimeToIntegerValue>());
  // Evaluate has no key to build from and gives null, which callers must check; GetValueAt turns
  // the same case into 0.
  EXPECT_EQ(empty->Evaluate(10), nullptr);
  EXPECT_EQ(empty->GetValueAt(10), 0);
}

TEST_F(TimeCurveTest, AKeyExactlyAtTheTimeWinsOverALaterKeyOfTheSameTime) {
  // Two keys share the time 1000. Keys of equal time stay in the order they were added, so the one
  // with 100 is at index 1 and the one with 200 at index 2.
  auto curve = IntegerCurve({{0, 0, etHard}, {1000, 100, etHard}, {1000, 200, etHard}, {2000, 0, etHard}});
  EXPECT_EQ(curve->GetValueAt(1000), 100);
  int position = -1;
  // The search must settle on the first of the equal keys, index 1, or the value above would be
  // 200.
  EXPECT_EQ(curve->FindSegment(1000, position), 1);
  EXPECT_EQ(position, spInside);
}

TEST_F(TimeCurveTest, ASingleKeyGivesItsValueAtEveryTime) {
  auto curve = IntegerCurve({{700, 42, etSmooth}});
  // The extreme times are here for the arithmetic: the smallest 32-bit time minus 700 would
  // overflow if the distance to the key were taken in 32 bits.
  for (std::int32_t t : {std::numeric_limits<std::int32_t>::min(), -1, 0, 699, 700, 701, 5000,
                         std::numeric_limits<std::int32_t>::max()})
    EXPECT_EQ(curve->GetValueAt(t), 42) << "at " << t;
}

TEST_F(TimeCurveTest, FindSegmentTellsTheSegmentAndWhereTheTimeLies) {
  auto curve = IntegerCurve({{0, 1, etHard}, {1000, 2, etHard}, {2000, 3, etHard}});
  // A segment includes its start key's time, so 1000 belongs to segment 1. The last key's own time
  // still counts as inside, with index 2, although no key follows it. Outside the keys the index
  // is -1 and only the position tells the two sides apart.
  const struct {
    std::int32_t time;
    int index;
    int position;
  } cases[] = {{-5, -1, spBefore}, {0, 0, spInside}, {500, 0, spInside}, {1000, 1, spInside},
               {1999, 1, spInside}, {2000, 2, spInside}, {2500, -1, spAfter}};
  for (const auto& c : cases) {
    int position = -1;
    EXPECT_EQ(curve->FindSegment(c.time, position), c.index) << "at " << c.time;
    EXPECT_EQ(position, c.position) << "at " << c.time;
  }
  TOwnedObject<TTimeToIntegerValue> empty(NewObject<TTimeToIntegerValue>());
  int position = -1;
  EXPECT_EQ(empty->FindSegment(0, position), -1);
  // An empty curve answers as if the time lay before the first key.
  EXPECT_EQ(position, spBefore);
}

TEST_F(TimeCurveTest, SmoothCurvesPassThroughTheirKeysWithTensionsFromTheSegmentLengths) {
  // Evenly spaced: both tensions 0.5. Between 1000 (100) and 2000 (50) with
  // neighbours 0 and 200 the Bézier gives 70.3125 at the middle.
  auto even = IntegerCurve({{0, 0, etSmooth}, {1000, 100, etSmooth}, {2000, 50, etSmooth}, {3000, 200, etSmooth}});
  // A smooth curve must meet its keys exactly, including the first and the last, which lack a
  // neighbour on one side.
  for (int i = 0; i < 4; ++i) {
    const auto* key = static_cast<TTimeIntegerValue*>(even->GetKey(i));
    EXPECT_EQ(even->GetValueAt(key->Time), key->Value);
  }
  // The inner Bézier points lie a quarter of the neighbours' difference away from the keys: 100 +
  // (50 - 0) / 4 is 112.5 and 50 - (200 - 100) / 4 is 25. The middle is (100 + 3 × 112.5 + 3 × 25
  // + 50) / 8, which is 70.3125, cut to 70.
  EXPECT_EQ(even->GetValueAt(1500), 70);

  // From 4000 (100) to 5000 (0): a previous segment twice as long still
  // gives tension 0.5 (59.375), four times as long gives 0.25 (54.6875).
  auto twice = IntegerCurve({{2000, 0, etSmooth}, {4000, 100, etSmooth}, {5000, 0, etSmooth}, {6000, 0, etSmooth}});
  EXPECT_EQ(twice->GetValueAt(4500), 59);
  auto fourTimes = IntegerCurve({{0, 0, etSmooth}, {4000, 100, etSmooth}, {5000, 0, etSmooth}, {6000, 0, etSmooth}});
  // The neighbours of the key at 4000 are both 0, so its inner point stays at 100 in both curves.
  // The tension shows at the key at 5000: its inner point is 25 with tension 0.5 and 12.5 with
  // 0.25. This gives (100 + 300 + 37.5 + 0) / 8, which is 54.6875.
  EXPECT_EQ(fourTimes->GetValueAt(4500), 54);
}

TEST_F(TimeCurveTest, AHardKeyBeforeASmoothOneLeavesWithTheSegmentsOwnSlope) {
  // Prev is the hard key itself: 50 at the middle; the smooth neighbour
  // (0 at 0 ms) would have given 59.
  auto curve = IntegerCurve({{0, 0, etSmooth}, {1000, 100, etHard}, {2000, 0, etSmooth}, {3000, 0, etSmooth}});
  // With the hard key as its own predecessor the inner points are 75 and 25, so the middle is (100
  // + 225 + 75 + 0) / 8, exactly 50.
  EXPECT_EQ(curve->GetValueAt(1500), 50);
}

TEST_F(TimeCurveTest, KeysOfForeignEdgeTypesEvaluateAsSmooth) {
  auto smooth = IntegerCurve({{0, 0, etSmooth}, {1000, 100, etSmooth}, {2000, 50, etSmooth}, {3000, 200, etSmooth}});
  // Edge types are stored as a byte and can hold more than the two known values. Here 2, 7 and
  // 255, the largest a byte can hold, stand in for etSmooth.
  auto foreign = IntegerCurve({{0, 0, 2}, {1000, 100, 7}, {2000, 50, 2}, {3000, 200, 255}});
  // The steps start before the first key and end at 3025, behind the last one, so holding the end
  // values is compared as well.
  for (std::int32_t t = -100; t <= 3100; t += 125) EXPECT_EQ(foreign->GetValueAt(t), smooth->GetValueAt(t)) << t;
}

TEST_F(TimeCurveTest, IntegerCurvesClampOnlyWithDistinctBounds) {
  auto curve = IntegerCurve({{0, -40, etHard}, {1000, 300, etHard}});
  // A new integer curve has equal bounds, which means no clamping: -40 and 300 come through as
  // they are.
  EXPECT_EQ(curve->GetValueAt(0), -40);
  EXPECT_EQ(curve->GetValueAt(1000), 300);
  curve->MinValue = 0;
  curve->MaxValue = 255;
  EXPECT_EQ(curve->GetValueAt(0), 0);
  EXPECT_EQ(curve->GetValueAt(1000), 255);
  // The switch overrides the bounds: they are still 0 and 255, yet 300 comes through again.
  curve->ClampEnabled = false;
  EXPECT_EQ(curve->GetValueAt(1000), 300);
}

TEST_F(TimeCurveTest, PointCurvesClampToThePathSpaceAndUseTheirOwnTension) {
  TOwnedObject<TTimeToVector2DValue> curve(NewObject<TTimeToVector2DValue>());
  // Unlike an integer curve, a point curve starts with distinct bounds, 0 to 1000000 on both axes,
  // so this key is clamped without any setup.
  curve->AddKey(PointKey(0, -500, 2000000, etHard));
  TPoint point;
  curve->GetPointAt(0, point);
  EXPECT_EQ(point, (TPoint{0, 1000000}));
  // Equal bounds switch clamping off; they do not pin the point to 7.
  curve->MinX = curve->MaxX = curve->MinY = curve->MaxY = 7;
  curve->GetPointAt(0, point);
  EXPECT_EQ(point, (TPoint{-500, 2000000}));

  // Y from 0 to 0 with 1000 after: the tension 0.375 dips to -70.3 at the
  // middle (0.5 would give -93.75).
  TOwnedObject<TTimeToVector2DValue> smooth(NewObject<TTimeToVector2DValue>());
  // With clamping on, the dip below zero would come out as 0 and hide the tension.
  smooth->ClampEnabled = false;
  smooth->AddKey(PointKey(0, 0, 0, etSmooth));
  smooth->AddKey(PointKey(1000, 1000, 0, etSmooth));
  smooth->AddKey(PointKey(2000, 1000, 1000, etSmooth));
  smooth->AddKey(PointKey(3000, 0, 1000, etSmooth));
  // The inner Y point next to the key at 1000 lies at 0 - 1000 × 0.375 / 2, which is -187.5. The
  // middle is 3 × -187.5 / 8, about -70.3, cut towards zero to -70.
  smooth->GetPointAt(500, point);
  EXPECT_EQ(point, (TPoint{500, -70}));
}

TEST_F(TimeCurveTest, PixelPointsAreTruncatedAndTheOutputSizeKept) {
  TOwnedObject<TTimeToVector2DValue> curve(NewObject<TTimeToVector2DValue>());
  curve->AddKey(PointKey(0, 333333, 666667, etHard));
  TPoint point;
  // 333333 millionths of 800 pixels is 266.67 and gives 266; 666667 millionths of 600 is just over
  // 400. Rounding would give 267 for the first.
  curve->GetPixelPointAt(0, 800, 600, point);
  EXPECT_EQ(point, (TPoint{266, 400}));
  EXPECT_EQ(curve->OutputWidth, 800);
  EXPECT_EQ(curve->OutputHeight, 600);
  // On a 3 × 3 output the X position is 0.999999 and still gives pixel 0, while Y is just over 2
  // and gives 2.
  curve->GetKeyPixelPoint(0, 3, 3, point);
  EXPECT_EQ(point, (TPoint{0, 2}));
}

TEST_F(TimeCurveTest, TransformRotatesEveryKeyPoint) {
  TOwnedObject<TTimeToVector2DValue> curve(NewObject<TTimeToVector2DValue>());
  curve->AddKey(PointKey(0, 1000000, 500000, etHard));
  curve->AddKey(PointKey(1000, 500000, 500000, etHard));
  TMatrix4x4 rotation;
  // A quarter turn about the centre of the path space. The first key lies 500000 to the right of
  // that centre and ends up 500000 along Y instead; the second key is the centre itself and must
  // not move.
  MakeEulerRotationMatrix(TVector3f{500000, 500000, 0}, rotation, 0, 0, std::numbers::pi_v<float> / 2);
  curve->Transform(rotation);
  const auto* moved = static_cast<TTimeVector2DValue*>(curve->GetKey(0));
  EXPECT_EQ(moved->X, 500000);
  EXPECT_EQ(moved->Y, 1000000);
  const auto* centre = static_cast<TTimeVector2DValue*>(curve->GetKey(1));
  EXPECT_EQ(centre->X, 500000);
  EXPECT_EQ(centre->Y, 500000);
}

TEST_F(TimeCurveTest, ConstantUntilAndNearestKeyDistance) {
  auto curve = IntegerCurve({{500, 5, etHard}, {1500, 5, etHard}, {2500, 9, etHard}});
  // Before the first key the value holds until that key, so 0 gives 500. At 600 both surrounding
  // keys are 5, so it holds until 1500. The answer is 0 when the value is changing and also at the
  // last key itself, and -1 once the last key is past.
  const struct {
    std::int32_t time;
    std::int32_t constantUntil;
  } cases[] = {{0, 500}, {600, 1500}, {1500, 0}, {1600, 0}, {2500, 0}, {3000, -1}};
  for (const auto& c : cases) EXPECT_EQ(curve->GetConstantUntil(c.time), c.constantUntil) << "at " << c.time;
  TOwnedObject<TTimeToIntegerValue> empty(NewObject<TTimeToIntegerValue>());
  EXPECT_EQ(empty->GetConstantUntil(0), -1);

  auto keys = IntegerCurve({{0, 0, etHard}, {1000, 0, etHard}, {3000, 0, etHard}});
  EXPECT_EQ(keys->GetNearestKeyDistance(1200), 1200);  // after the key before the segment's
  EXPECT_EQ(keys->GetNearestKeyDistance(500), 500);    // only a key after
  // Outside the range of the keys the answer is -1 and not a distance, so a caller must test for
  // it before comparing distances.
  EXPECT_EQ(keys->GetNearestKeyDistance(-5), -1);
  EXPECT_EQ(keys->GetNearestKeyDistance(3500), -1);
}

TEST_F(TimeCurveTest, SegmentFractionScaleTimesAndEndTime) {
  auto curve = IntegerCurve({{1, 0, etHard}, {3, 0, etHard}, {3, 0, etHard}, {5, 0, etHard}});
  // Time 2 is halfway from 1 to 3. The next check has a segment of length zero, where the same
  // division would be by zero, so 0 is the answer there.
  EXPECT_FLOAT_EQ(curve->GetSegmentFraction(0, 2), 0.5f);
  EXPECT_EQ(curve->GetSegmentFraction(1, 3), 0.0f);  // two keys at one time
  EXPECT_EQ(curve->GetSegmentFraction(3, 5), 0.0f);  // the last key
  EXPECT_EQ(curve->GetEndTime(), 5);
  // Scaling can bring keys together: the times 3 and 5 both end at 2. The order of the keys
  // survives, but their times need not stay distinct.
  curve->ScaleTimes(0.5);  // 0.5, 1.5, 1.5, 2.5: halves to even
  EXPECT_EQ(curve->GetKey(0)->Time, 0);
  EXPECT_EQ(curve->GetKey(1)->Time, 2);
  EXPECT_EQ(curve->GetKey(3)->Time, 2);
  TOwnedObject<TTimeToIntegerValue> empty(NewObject<TTimeToIntegerValue>());
  EXPECT_EQ(empty->GetEndTime(), 0);
}

TEST_F(TimeCurveTest, SegmentsWalkEveryKeyOnceAndTellHardSegments) {
  auto curve = IntegerCurve({{0, 0, etHard}, {1000, 0, etHard}, {2000, 0, etSmooth}});
  // Kind is 1 only for the first segment, whose two end keys are both hard. At the ends of the
  // curve a missing neighbour is replaced by the end key itself, so the pointers can be followed
  // without a null check. Prev is the plain neighbour even before a hard key: segment 1 keeps key
  // 0.
  std::vector<std::array<int, 6>> walked;  // index, kind, prev, cur, next, next-next as key indexes
  TSegmentCursor cursor;
  for (bool more = curve->FirstSegment(cursor); more; more = curve->NextSegment(cursor))
    walked.push_back({cursor.Index, cursor.Kind, curve->IndexOfKey(cursor.Prev), curve->IndexOfKey(cursor.Cur),
                      curve->IndexOfKey(cursor.Next), curve->IndexOfKey(cursor.NextNext)});
  const std::vector<std::array<int, 6>> expected = {{0, 1, 0, 0, 1, 2}, {1, 0, 0, 1, 2, 2}, {2, 0, 1, 2, 2, 2}};
  EXPECT_EQ(walked, expected);

  TOwnedObject<TTimeToIntegerValue> empty(NewObject<TTimeToIntegerValue>());
  // The walk ends before it begins, and the cursor is still set to fixed values, index -1 and kind
  // 1, in place of what the walk above left in it.
  EXPECT_FALSE(empty->FirstSegment(cursor));
  EXPECT_EQ(cursor.Index, -1);
  EXPECT_EQ(cursor.Kind, 1);
}

TEST_F(TimeCurveTest, AddKeyKeepsTimeOrderAndRefusesKeysOfAnotherKind) {
  auto curve = IntegerCurve({{2000, 2, etHard}, {0, 0, etHard}});
  // The return value is the place where the key was inserted, between the two keys that were added
  // in reverse order.
  EXPECT_EQ(curve->AddKeyIndex(IntKey(1000, 1, etHard)), 1);
  EXPECT_EQ(curve->GetKey(0)->Time, 0);
  EXPECT_EQ(curve->GetKey(2)->Time, 2000);
  // The class is checked before the key goes in, so the refused key leaves the count at 3.
  EXPECT_THROW(curve->AddKey(PointKey(500, 1, 1, etHard)), EClassError);
  EXPECT_EQ(curve->GetCount(), 3);
}

TEST_F(TimeCurveTest, CloneAndAssignCopyKeysAndBounds) {
  auto curve = IntegerCurve({{0, 10, etSmooth}, {1000, 20, etHard}});
  curve->MinValue = 5;
  curve->MaxValue = 50;
  // Clone gives the same curve class with keys of its own. The pointers must differ, since both
  // curves are destroyed separately.
  TOwnedObject<TTimeToValue> copy = curve->Clone();
  ASSERT_EQ(copy->ClassType(), ClassOf<TTimeToIntegerValue>());
  EXPECT_EQ(Describe(*copy), Describe(*curve));
  EXPECT_NE(copy->GetKey(0), curve->GetKey(0));
  EXPECT_EQ(static_cast<TTimeToIntegerValue*>(copy.get())->MaxValue, 50);

  // Point keys become rectangle keys in a rectangle curve.
  TOwnedObject<TTimeToVector2DValue> points(NewObject<TTimeToVector2DValue>());
  points->MaxX = 1000;
  points->AddKey(PointKey(0, 10, 20, etHard));
  TOwnedObject<TTimeToRectValue> rects(NewObject<TTimeToRectValue>());
  // Assign makes keys of the target's class and copies the fields both kinds have. The bounds come
  // along too, here MaxX.
  rects->Assign(points.get());
  ASSERT_EQ(rects->GetCount(), 1);
  EXPECT_EQ(rects->GetKey(0)->ClassType(), ClassOf<TTimeRectValue>());
  EXPECT_EQ(RectAt(*rects, 0)->X, 10);
  EXPECT_EQ(rects->MaxX, 1000);
}

// --- rectangles ---

TOwnedObject<TTimeToRectValue> RectCurve(std::initializer_list<TTimeRectValue*> keys) {
  TOwnedObject<TTimeToRectValue> curve(NewObject<TTimeToRectValue>());
  for (TTimeRectValue* key : keys) curve->AddKey(key);
  return curve;
}

TEST_F(TimeCurveTest, InheritedSizesResolveToEarlierKeys) {
  // A negative width is a marker that decides for the height as well, so the 9 of the last key
  // does not matter. That key passes the question on to key 2. With -2 there, key 1 and its 5000
  // are skipped in favour of the first key; with 0 there, key 2 answers by itself with 0 × 7.
  const struct {
    const char* name;
    std::int32_t firstWidth;
    std::int32_t laterWidth;
    std::int32_t expectedWidth;
    std::int32_t expectedHeight;
  } cases[] = {
      {"-1 after a sized key", 3000, rsInheritPrevious, 3000, 2000},
      {"-2 takes the first key's size", 3000, rsInheritFirst, 3000, 2000},
      {"-1 with nothing before", rsInheritPrevious, rsInheritPrevious, 0, 0},
      {"-2 with an unsized first key", 0, rsInheritFirst, 0, 0},
      {"0 is a size of its own", 3000, 0, 0, 7},
  };
  for (const auto& c : cases) {
    auto curve = RectCurve({RectKey(0, 0, 0, c.firstWidth, 2000), RectKey(1000, 0, 0, 5000, 5000),
                            RectKey(2000, 0, 0, c.laterWidth, 7), RectKey(3000, 0, 0, rsInheritPrevious, 9)});
    // Key 1 stands between: -1 goes back to it, -2 to the first key.
    if (c.laterWidth == rsInheritPrevious) RectAt(*curve, 1)->Width = rsInheritPrevious;
    // Values that no case expects, so an output left unwritten fails the test.
    std::int32_t width = -9, height = -9;
    curve->GetKeySize(curve->GetKey(3), width, height);
    EXPECT_EQ(width, c.expectedWidth) << c.name;
    EXPECT_EQ(height, c.expectedHeight) << c.name;
  }

  auto chain = RectCurve({RectKey(0, 0, 0, 3000, 2000), RectKey(1, 0, 0, rsInheritPrevious, 0),
                          RectKey(2, 0, 0, rsInheritPrevious, 0)});
  std::int32_t width, height;
  chain->GetKeySize(chain->GetKey(2), width, height);
  EXPECT_EQ(width, 3000);
  EXPECT_EQ(height, 2000);
  // Effective sizes are compared, not stored ones: the markers and the zero heights of the later
  // keys all resolve to 3000 × 2000.
  EXPECT_FALSE(chain->SizeChanges());
  RectAt(*chain, 2)->Width = 3001;
  EXPECT_TRUE(chain->SizeChanges());
}

TEST_F(TimeCurveTest, EvaluatedRectanglesCarryTheEffectiveSizeAndInterpolateTheAngle) {
  auto curve = RectCurve({RectKey(0, 200000, 200000, 400000, 200000, etHard, 0),
                          RectKey(1000, 600000, 400000, rsInheritPrevious, rsInheritPrevious, etHard, 90),
                          RectKey(2000, 600000, 400000, 100000, 100000, etHard, 90)});
  // The stored key holds only markers. The result carries the resolved 400000 × 200000, so whoever
  // gets it needs no access to the curve to know the size.
  TOwnedObject<TTimeValue> atKey = curve->Evaluate(1000);
  const auto* copy = static_cast<TTimeRectValue*>(atKey.get());
  EXPECT_EQ(copy->Width, 400000);
  EXPECT_EQ(copy->Height, 200000);
  TOwnedObject<TTimeValue> between = curve->Evaluate(1500);
  const auto* half = static_cast<TTimeRectValue*>(between.get());
  // Interpolation starts from the resolved size: halfway from 400000 to 100000 is 250000. Working
  // with the raw marker would give about 50000.
  EXPECT_EQ(half->Width, 250000);
  EXPECT_EQ(half->X, 600000);
  TOwnedObject<TTimeValue> quarter = curve->Evaluate(250);
  EXPECT_FLOAT_EQ(static_cast<TTimeRectValue*>(quarter.get())->Angle, 22.5f);
  EXPECT_TRUE(curve->HasAngles());
  // Same place and size, but a turn between: not constant.
  RectAt(*curve, 2)->Width = RectAt(*curve, 2)->Height = rsInheritPrevious;
  RectAt(*curve, 2)->Angle = 45;
  EXPECT_FALSE(curve->KeysEqual(1, 2));
  // From 1000 to 2000 only the angle differs, and that is enough to count as changing. Anything
  // that skips redrawing on this answer would otherwise miss the turn.
  EXPECT_EQ(curve->GetConstantUntil(1000), 0);
  RectAt(*curve, 2)->Angle = 90;
  EXPECT_TRUE(curve->KeysEqual(1, 2));
  EXPECT_EQ(curve->GetConstantUntil(1000), 2000);
}

TEST_F(TimeCurveTest, SizeExtremesOfHardAndSmoothSegments) {
  auto hard = RectCurve({RectKey(0, 0, 0, 1000, 500), RectKey(1000, 0, 0, 3000, 200),
                         RectKey(2000, 0, 0, 3000, 800)});
  std::int32_t w, tw, h, th;
  hard->GetMaxSizes(w, tw, h, th);
  // Each size is followed by the time it is reached, and width and height are searched separately,
  // so the two times can belong to different keys: 3000 at 1000 and 800 at 2000.
  EXPECT_EQ((std::array{w, tw, h, th}), (std::array{3000, 1000, 800, 2000}));  // the earliest of equal widths
  hard->GetMinSizes(w, tw, h, th);
  EXPECT_EQ((std::array{w, tw, h, th}), (std::array{1000, 0, 200, 1000}));

  // Widths 1000, 3000, 3000, 1000 on a smooth path bulge to 3281.25 midway
  // between the two keys of 3000.
  auto smooth = RectCurve({RectKey(0, 0, 0, 1000, 500, etSmooth), RectKey(1000, 0, 0, 3000, 500, etSmooth),
                           RectKey(2000, 0, 0, 3000, 500, etSmooth), RectKey(3000, 0, 0, 1000, 500, etHard)});
  smooth->GetMaxSizes(w, tw, h, th);
  // The inner points lie at 3000 + 2000 × 0.375 / 2, which is 3375. The middle is (6000 + 6 ×
  // 3375) / 8, which is 3281.25, so looking at the keys alone would miss this maximum.
  EXPECT_EQ((std::array{w, tw, h, th}), (std::array{3281, 1500, 500, 1000}));
  smooth->GetMinSizes(w, tw, h, th);
  EXPECT_EQ((std::array{w, tw}), (std::array{1000, 0}));

  TOwnedObject<TTimeToRectValue> empty(NewObject<TTimeToRectValue>());
  // Set to 5 first, so the zeros below prove that the call writes all four outputs even without
  // keys.
  w = tw = h = th = 5;
  empty->GetMaxSizes(w, tw, h, th);
  EXPECT_EQ((std::array{w, tw, h, th}), (std::array{0, 0, 0, 0}));
}

TEST_F(TimeCurveTest, EdgeSettersKeepTheOppositeEdgeAndAFloorOfThousand) {
  // X and Y are the centre, so moving one edge shifts the centre as well. Left to 2000 with right
  // fixed at 6500 gives width 4500 and centre 4250. Left to 6000 would leave only 500, so the
  // width becomes 1000 and the left edge stops at 5500, with centre 6000.
  const struct {
    const char* name;
    void (TTimeRectValue::*set)(std::int32_t);
    std::int32_t value;
    std::int32_t x, y, width, height;
  } cases[] = {
      // X 5000, Y 4000, 3000 × 2000: left 3500, right 6500, top 3000, bottom 5000.
      {"left outward", &TTimeRectValue::SetLeft, 2000, 4250, 4000, 4500, 2000},
      {"left past the floor", &TTimeRectValue::SetLeft, 6000, 6000, 4000, 1000, 2000},
      {"right inward", &TTimeRectValue::SetRight, 6000, 4750, 4000, 2500, 2000},
      {"right past the floor", &TTimeRectValue::SetRight, 0, 4000, 4000, 1000, 2000},
      {"top outward", &TTimeRectValue::SetTop, 1000, 5000, 3000, 3000, 4000},
      {"bottom past the floor", &TTimeRectValue::SetBottom, 2000, 5000, 3500, 3000, 1000},
  };
  for (const auto& c : cases) {
    TOwnedObject<TTimeRectValue> key(RectKey(0, 5000, 4000, 3000, 2000));
    const TRect before{key->GetLeft(), key->GetTop(), key->GetRight(), key->GetBottom()};
    ((*key).*c.set)(c.value);
    EXPECT_EQ((std::array{key->X, key->Y, key->Width, key->Height}), (std::array{c.x, c.y, c.width, c.height}))
        << c.name;
    // The opposite edge stays where it was.
    const TRect after{key->GetLeft(), key->GetTop(), key->GetRight(), key->GetBottom()};
    // Only the edge opposite to the one set is compared; the edge that was set may stop short of
    // its value because of the floor.
    if (c.set == &TTimeRectValue::SetLeft) {
      EXPECT_EQ(after.Right, before.Right) << c.name;
    }
    if (c.set == &TTimeRectValue::SetRight) {
      EXPECT_EQ(after.Left, before.Left) << c.name;
    }
    if (c.set == &TTimeRectValue::SetTop) {
      EXPECT_EQ(after.Bottom, before.Bottom) << c.name;
    }
    if (c.set == &TTimeRectValue::SetBottom) {
      EXPECT_EQ(after.Top, before.Top) << c.name;
    }
  }
  TOwnedObject<TTimeRectValue> inheriting(RectKey(0, 5000, 4000, rsInheritPrevious, rsInheritPrevious));
  // A key that inherits its size has no edges of its own to hold, so the setters move its centre
  // to the given value and leave the markers alone.
  inheriting->SetLeft(100);
  inheriting->SetBottom(200);
  EXPECT_EQ((std::array{inheriting->X, inheriting->Y, inheriting->Width, inheriting->Height}),
            (std::array{100, 200, rsInheritPrevious, rsInheritPrevious}));
}

TEST_F(TimeCurveTest, RectanglesOfKeysInPathUnitsPixelsAndRelativeToThePath) {
  auto curve = RectCurve({RectKey(0, 500000, 500000, 200000, 100000), RectKey(1000, 250000, 750000, -1, -1)});
  TTimeRectValue* own = RectAt(*curve, 0);
  TTimeRectValue* inheriting = RectAt(*curve, 1);
  TRect rect;
  // The key gives its centre, so half the size goes to each side: 500000 ± 100000 across and
  // 500000 ± 50000 down.
  GetTimeRectBounds(own, false, nullptr, rect);
  EXPECT_EQ(rect, (TRect{400000, 450000, 600000, 550000}));
  // With the flag set, the size comes from the key before it in the curve: 250000 ± 100000 and
  // 750000 ± 50000.
  GetTimeRectBounds(inheriting, true, curve.get(), rect);
  EXPECT_EQ(rect, (TRect{150000, 700000, 350000, 800000}));
  // Without the flag, the marker counts as no size at all and the rectangle shrinks to the key's
  // point, even though the curve is passed.
  GetTimeRectBounds(inheriting, false, curve.get(), rect);
  EXPECT_EQ(rect, (TRect{250000, 750000, 250000, 750000}));

  // Path units are millionths of the output: 400000 of 800 is 320 and 450000 of 600 is 270. Mind
  // the order of arguments, as the flag comes after the result here.
  GetTimeRectPixelRect(own, 800, 600, rect, false, curve.get());
  EXPECT_EQ(rect, (TRect{320, 270, 480, 330}));
  GetTimeRectPixelRect(inheriting, 800, 600, rect, true, curve.get());
  EXPECT_EQ(rect, (TRect{120, 420, 280, 480}));
  GetTimeRectPixelRect(inheriting, 800, 600, rect, false, curve.get());
  EXPECT_EQ(rect, (TRect{200, 450, 200, 450}));

  TDoubleRect relative;
  // The same rectangle as fractions of the path space, so 400000 becomes 0.4.
  curve->GetKeyRelativeRect(0, true, relative);
  EXPECT_EQ(relative, (TDoubleRect{0.4, 0.45, 0.6, 0.55}));
  curve->GetKeyRelativeRect(1, true, relative);
  EXPECT_DOUBLE_EQ(relative.Left, 0.15);
  EXPECT_DOUBLE_EQ(relative.Bottom, 0.8);
  RectAt(*curve, 0)->Width = rsInheritPrevious;  // the first key inherits nothing: its point
  curve->GetKeyRelativeRect(1, true, relative);
  EXPECT_EQ(relative, (TDoubleRect{0.25, 0.75, 0.25, 0.75}));
}

// --- stored form ---

// The stored form of a curve given key by key, for data no writer of ours makes.
TCurveBytes StoredCurve(std::int32_t count, const std::string& keyClass,
                   const std::function<void(TOrvStreamWinTypes*)>& records) {
  return CurveWritten([&](TOrvStreamWinTypes* stream) {
    stream->WriteInteger(count);
    // The class name is stored once for all keys, and only if there are any. With a count of zero
    // or less the records follow at once.
    if (count > 0) stream->WriteString(keyClass);
    records(stream);
  });
}

void OldRectRecord(TOrvStreamWinTypes* stream, std::int32_t time, std::int32_t width, std::uint8_t flag) {
  stream->WriteInteger(time);
  stream->WriteByte(etHard);
  stream->WriteInteger(100);
  stream->WriteInteger(200);
  // The size sits in a sub-chunk with its own length, which lets a reader see that the block ends
  // after the flag and has no angle.
  stream->BeginWriteSubChunk();
  stream->WriteInteger(width);
  stream->WriteInteger(width);
  stream->WriteByte(flag);
  stream->EndWriteSubChunk();
}

TEST_F(TimeCurveTest, StoredCurvesReadBackTheSameKeysInTheirStoredOrder) {
  // Two keys at the same time and an edge type of 2 are included, since a reader that sorted,
  // merged or corrected keys would change them.
  auto integers = IntegerCurve({{0, -3, etHard}, {1000, 255, etSmooth}, {1000, 7, 2}});
  TOwnedObject<TTimeToVector2DValue> points(NewObject<TTimeToVector2DValue>());
  points->AddKey(PointKey(5, -1, 2000000, etSmooth));
  points->AddKey(PointKey(9, 3, 4, etHard));
  auto rects = RectCurve({RectKey(0, 1, 2, 3000, 2000, etSmooth, 12.5f), RectKey(10, 3, 4, rsInheritPrevious, 0),
                          RectKey(20, 5, 6, rsInheritFirst, rsInheritFirst, etHard, -1e30f)});
  RectAt(*rects, 1)->KeyFlag = 0;
  std::vector<TTimeToValue*> curves = {integers.get(), points.get(), rects.get()};
  for (TTimeToValue* curve : curves) {
    // The new curve is created from the class of the saved one, so a single loop covers all three
    // kinds.
    TOwnedObject<TTimeToValue> again(CreateAs<TTimeToValue>(curve->ClassType()));
    EXPECT_TRUE(LoadCurve(*again, CurveBytes(*curve))) << curve->ClassName();
    EXPECT_EQ(Describe(*again), Describe(*curve)) << curve->ClassName();
  }

  // CurveWritten out of order by some other program: read as stored.
  TCurveBytes unsorted = StoredCurve(2, "TTimeIntegerValue", [](TOrvStreamWinTypes* stream) {
    // Loading does not sort as AddKey does: the key at 900 stays in front of the one at 100. Code
    // that works on loaded curves cannot rely on rising times.
    for (std::int32_t time : {900, 100}) {
      stream->WriteInteger(time);
      stream->WriteByte(etHard);
      stream->WriteInteger(time / 100);
    }
  });
  TOwnedObject<TTimeToIntegerValue> read(NewObject<TTimeToIntegerValue>());
  EXPECT_TRUE(LoadCurve(*read, unsorted));
  EXPECT_EQ(Describe(*read), "TTimeIntegerValue(900,1,9) TTimeIntegerValue(100,1,1) ");
}

TEST_F(TimeCurveTest, RectangleKeysOfOlderDataReadWithoutAngleAndLeaveTheStreamBehindTheirBlock) {
  TCurveBytes bytes = StoredCurve(2, "TTimeRectValue", [](TOrvStreamWinTypes* stream) {
    OldRectRecord(stream, 0, 4000, 0);
    OldRectRecord(stream, 500, -1, 1);
    // If the reader went on for the missing angle or left part of a block unread, the owner's next
    // value would come out wrong.
    stream->WriteInteger(4711);  // what the owner stores after the curve
  });
  TOwnedObject<TTimeToRectValue> curve(NewObject<TTimeToRectValue>());
  std::int32_t after = 0;
  EXPECT_TRUE(ReadCurveBytes(
      bytes, [&](TOrvStreamWinTypes* stream) { return curve->LoadFromStream(stream); },
      [&](TOrvStreamWinTypes* stream) { after = stream->GetInteger(); }));
  EXPECT_EQ(Describe(*curve), "TTimeRectValue(0,1,100,200,4000,4000,0,0.000000) "
                              "TTimeRectValue(500,1,100,200,-1,-1,1,0.000000) ");
  EXPECT_EQ(after, 4711);
}

TEST_F(TimeCurveTest, StoredCurvesFromOutsideAreCheckedBeforeAnyKeyIsMade) {
  auto intRecord = [](TOrvStreamWinTypes* stream) {
    stream->WriteInteger(0);
    stream->WriteByte(etHard);
    stream->WriteInteger(1);
  };
  // The result and the key count are checked separately, as a failed load may leave keys behind. A
  // count of zero or below is an empty curve and no error. In the key cut short, the first whole
  // key stays and only the broken one is dropped. Rectangle keys are accepted by a point curve
  // because their class derives from the point key.
  const struct {
    const char* name;
    TCurveBytes bytes;
    bool integerCurve;  // else a point curve
    bool result;
    int keys;
  } cases[] = {
      {"no keys", StoredCurve(0, "", [](auto*) {}), true, true, 0},
      {"a negative count", StoredCurve(-5, "", [](auto*) {}), true, true, 0},
      {"an unregistered key class", StoredCurve(1, "TTimeBogusValue", intRecord), true, false, 0},
      {"a registered class that is no key", StoredCurve(1, "TTimeToIntegerValue", intRecord), true, false, 0},
      {"keys of another kind", StoredCurve(1, "TTimeRectValue", intRecord), true, false, 0},
      {"the base key class", StoredCurve(1, "TTimeValue", intRecord), true, false, 0},
      {"more keys than bytes", StoredCurve(1000000000, "TTimeIntegerValue", intRecord), true, false, 0},
      {"a key cut short", StoredCurve(2, "TTimeIntegerValue", [&](TOrvStreamWinTypes* s) {
         intRecord(s);
         s->WriteInteger(5);
         s->WriteByte(0);
       }),
       true, false, 1},
      {"rectangle keys in a point curve", StoredCurve(1, "TTimeRectValue", [](TOrvStreamWinTypes* s) {
         OldRectRecord(s, 0, 10, 1);
       }),
       false, true, 1},
      {"a rectangle block too short", StoredCurve(1, "TTimeRectValue", [](TOrvStreamWinTypes* s) {
         s->WriteInteger(0);
         s->WriteByte(0);
         s->WriteInteger(1);
         s->WriteInteger(2);
         s->BeginWriteSubChunk();
         s->WriteInteger(3);
         s->EndWriteSubChunk();
       }),
       false, false, 0},
  };
  // Registered classes that are no keys of an integer curve.
  RegisterClass(ClassOf<TTimeToIntegerValue>());
  // Registered for this test, so that the lookup by name succeeds and the refusal comes from the
  // check of the class itself.
  RegisterClass(ClassOf<TTimeValue>());
  for (const auto& c : cases) {
    TOwnedObject<TTimeToValue> curve(c.integerCurve ? static_cast<TTimeToValue*>(NewObject<TTimeToIntegerValue>())
                                                    : NewObject<TTimeToVector2DValue>());
    EXPECT_EQ(LoadCurve(*curve, c.bytes), c.result) << c.name;
    EXPECT_EQ(curve->GetCount(), c.keys) << c.name;
  }
  // The registry is shared by the whole test binary, so both classes are taken out again.
  UnRegisterClass(ClassOf<TTimeValue>());
  UnRegisterClass(ClassOf<TTimeToIntegerValue>());
}

TEST_F(TimeCurveTest, ALongRunOfInheritingKeysResolvesWithoutRecursion) {
  // Long enough that a recursion with one call per inheriting key could exhaust the stack.
  constexpr int kKeys = 200000;
  TCurveBytes bytes = StoredCurve(kKeys, "TTimeRectValue", [](TOrvStreamWinTypes* stream) {
    for (int i = 0; i < kKeys; ++i) {
      stream->WriteInteger(i);
      stream->WriteByte(etHard);
      stream->WriteInteger(500000);
      stream->WriteInteger(500000);
      stream->BeginWriteSubChunk();
      // Only the first key has a size, so the last one depends on the whole run before it.
      stream->WriteInteger(i == 0 ? 200000 : rsInheritPrevious);
      stream->WriteInteger(i == 0 ? 100000 : rsInheritPrevious);
      stream->WriteByte(1);
      stream->WriteSingle(0);
      stream->EndWriteSubChunk();
    }
  });
  TOwnedObject<TTimeToRectValue> curve(NewObject<TTimeToRectValue>());
  // An assertion and not an expectation, as the lines below index the last key.
  ASSERT_TRUE(LoadCurve(*curve, bytes));
  ASSERT_EQ(curve->GetCount(), kKeys);
  std::int32_t width, height;
  curve->GetKeySize(curve->GetKey(kKeys - 1), width, height);
  EXPECT_EQ(width, 200000);
  EXPECT_EQ(height, 100000);
  TDoubleRect relative;
  curve->GetKeyRelativeRect(kKeys - 1, true, relative);
  // Half of 200000 on each side of 500000 gives 400000 and 600000, that is 0.4 and 0.6; the height
  // gives 0.45 and 0.55 in the same way.
  EXPECT_DOUBLE_EQ(relative.Left, 0.4);
  EXPECT_DOUBLE_EQ(relative.Top, 0.45);
  EXPECT_DOUBLE_EQ(relative.Right, 0.6);
  EXPECT_DOUBLE_EQ(relative.Bottom, 0.55);
  // The time of a key equals its index here, so this hits the last key but one exactly, and the
  // copy must carry the size from key 0.
  TOwnedObject<TTimeValue> late = curve->Evaluate(kKeys - 2);
  EXPECT_EQ(static_cast<TTimeRectValue*>(late.get())->Width, 200000);
  // All keys are compared here. A separate walk back from each of them would add up to about 20
  // billion steps, so a change to the size lookup can make this line very slow.
  EXPECT_FALSE(curve->SizeChanges());
}

}  // namespace
