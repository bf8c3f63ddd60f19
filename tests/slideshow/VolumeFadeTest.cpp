// The line of a volume fade: its ends, the rounding of levels between two
// steps (each fade keeps its own), the time held within the fade, and levels
// and durations at the ends of their range.
#include "slideshow/VolumeFade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

TEST(VolumeFadeTest, LevelsFollowTheLineWithEachRounding) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::int32_t From, To;
    std::int64_t Elapsed;
    std::int32_t Duration;
    std::int32_t AwayFromZero, ToEven;
  };
  const Case cases[] = {
      {255, 0, 0, 1000, 255, 255},       // the start
      {255, 0, 1000, 1000, 0, 0},        // the target
      {0, 255, 250, 1000, 64, 64},       // 63.75
      {255, 0, 500, 1000, 128, 128},     // 127.5
      {253, 0, 500, 1000, 127, 126},     // 126.5
      {-5, 0, 500, 1000, -3, -2},        // -2.5
      {40, 200, 1, 1, 200, 200},         // the shortest fade
      {kMax, 0, 1, kMax, kMax - 1, kMax - 1},
      {kMax, 0, kMax / 2 + 1, kMax, kMax / 2, kMax / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To << " at " << c.Elapsed << "/" << c.Duration);
    EXPECT_EQ(FadeVolumeAt(c.From, c.To, c.Elapsed, c.Duration, TFadeRounding::HalfAwayFromZero), c.AwayFromZero);
    EXPECT_EQ(FadeVolumeAt(c.From, c.To, c.Elapsed, c.Duration, TFadeRounding::HalfToEven), c.ToEven);
  }
}

TEST(VolumeFadeTest, TheElapsedTimeStaysWithinTheFade) {
  EXPECT_EQ(FadeElapsed(100, 100, 1000), 0);
  EXPECT_EQ(FadeElapsed(600, 100, 1000), 500);
  // A clock sought back before the start, or long past the end.
  EXPECT_EQ(FadeElapsed(50, 100, 1000), 0);
  EXPECT_EQ(FadeElapsed(std::numeric_limits<std::int64_t>::max() / 2, 100, 1000), 1000);
}

}  // namespace
