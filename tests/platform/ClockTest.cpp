/*
 * Checks a millisecond tick clock that can run on the steady clock, on a test clock moved by hand
 * or on a caller's function, and a sleeper that waits for a tick or a wake. The chosen source is
 * shared between threads, so the fixture clears it after each test.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class ClockTest : public ::testing::Test {
protected:
  void TearDown() override { ClearTestClock(); }
};

TEST_F(ClockTest, SteadyClockDoesNotGoBack) {
  EXPECT_FALSE(TestClockInstalled());
  const std::int64_t a = TickCountMs();
  const std::int64_t b = TickCountMs();
  EXPECT_LE(a, b);
}

TEST_F(ClockTest, TestClockMovesOnlyWhenAdvanced) {
  SetTestClock(500);
  EXPECT_TRUE(TestClockInstalled());
  EXPECT_EQ(TickCountMs(), 500);
  AdvanceTestClock(25);
  EXPECT_EQ(TickCountMs(), 525);
  ClearTestClock();
  EXPECT_FALSE(TestClockInstalled());
}

std::int64_t FixedSource() { return 42; }

TEST_F(ClockTest, ATickSourceReplacesTheClock) {
  SetTickSource(&FixedSource);
  EXPECT_EQ(TickCountMs(), 42);
  SetTickSource(nullptr);
  EXPECT_FALSE(TestClockInstalled());
}

TEST_F(ClockTest, AWakeBeforeTheSleepIsKept) {
  TClockSleeper sleeper;
  sleeper.Wake();
  EXPECT_TRUE(sleeper.SleepUntilWoken());
}

TEST_F(ClockTest, ASleeperWakesWhenTheTestClockReachesItsTick) {
  SetTestClock(0);
  TClockSleeper sleeper;
  std::atomic<bool> reached{false};
  std::thread sleeping([&] {
    while (TickCountMs() < 100) sleeper.SleepUntil(100);
    reached = true;
  });
  // The steps of 60 and 40 add up to exactly 100, the tick the thread waits for. A thread that
  // starts late reads 100 at once and never sleeps.
  AdvanceTestClock(60);
  AdvanceTestClock(40);
  sleeping.join();
  EXPECT_TRUE(reached);
}

TEST_F(ClockTest, ASleeperOnTheSteadyClockReturnsAtItsTick) {
  TClockSleeper sleeper;
  const std::int64_t due = TickCountMs() + 5;
  while (TickCountMs() < due) EXPECT_FALSE(sleeper.SleepUntil(due));
  EXPECT_GE(TickCountMs(), due);
}

}  // namespace
