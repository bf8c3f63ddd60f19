/*
 * Tests timing with a stop watch and predicting costs from recorded benchmark values. The stop
 * watch tests move a settable clock by hand, so the times they expect are exact; SetUp gives that
 * clock its start and TearDown takes it away again. The benchmark tests build values with a key,
 * set their cost, hand them to Record under a list name and then ask for the cost at some key. An
 * estimate depends on what was recorded before it, so these tests make their own TBenchmark and
 * share no state.
 */
#include "slideshow/Benchmark.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

// --- stop watch -------------------------------------------------------------

class StopWatchTest : public ::testing::Test {
protected:
  // Starts the clock away from 0, so that a watch which returned the raw clock reading instead of
  // the time since its start would show 10000 where 0 is expected.
  void SetUp() override { SetTestClock(10000); }
  void TearDown() override { ClearTestClock(); }
};

TEST_F(StopWatchTest, RunsFromZeroWhenMade) {
  TStopWatch watch;
  EXPECT_EQ(watch.GetTime(), 0);
  EXPECT_FALSE(watch.GetPaused());
  AdvanceTestClock(250);
  EXPECT_EQ(watch.GetTime(), 250);
}

TEST_F(StopWatchTest, PauseResumeAndSet) {
  TStopWatch watch;
  // The argument is the time the watch starts from: 1000 plus the 500 that pass give 1500.
  watch.Start(1000);
  AdvanceTestClock(500);
  EXPECT_EQ(watch.GetTime(), 1500);

  EXPECT_EQ(watch.Pause(), 1500);
  EXPECT_TRUE(watch.GetPaused());
  AdvanceTestClock(300);
  EXPECT_EQ(watch.GetTime(), 1500);

  // The 300 that passed during the pause must be left out: 1500 + 200 = 1700, not 2000.
  watch.Resume();
  AdvanceTestClock(200);
  EXPECT_EQ(watch.GetTime(), 1700);

  // Set while paused: shows exactly the set value until resumed.
  watch.Pause();
  watch.SetTime(0);
  EXPECT_TRUE(watch.GetPaused());
  AdvanceTestClock(400);
  EXPECT_EQ(watch.GetTime(), 0);
  watch.Resume();
  AdvanceTestClock(100);
  EXPECT_EQ(watch.GetTime(), 100);

  // Set while running: runs on from the set value.
  watch.SetTime(5000);
  AdvanceTestClock(30);
  EXPECT_EQ(watch.GetTime(), 5030);
}

TEST_F(StopWatchTest, RepeatedPauseOrResumeKeepsTheTime) {
  TStopWatch watch;
  AdvanceTestClock(100);
  EXPECT_EQ(watch.Pause(), 100);
  AdvanceTestClock(300);
  EXPECT_EQ(watch.Pause(), 100);  // the pause does not count as run time
  watch.Resume();
  AdvanceTestClock(50);
  watch.Resume();  // running already: loses nothing
  AdvanceTestClock(50);
  // 100 before the pause, then 50 on either side of the second Resume; the 300 of the pause are
  // missing. A Resume that began a new interval on a running watch would lose the first 50 and
  // give 150.
  EXPECT_EQ(watch.GetTime(), 200);
}

TEST_F(StopWatchTest, TimesBeyondThirtyTwoBits) {
  // Clock, start value and advance all have zeros in their low 32 bits, so cutting them to 32 bits
  // would leave 0. The right sum is 3 * 2^32 + 2 * 2^32 = 5 * 2^32.
  SetTestClock(std::int64_t{1} << 40);
  TStopWatch watch;
  watch.Start(std::int64_t{3} << 32);
  AdvanceTestClock(std::int64_t{1} << 33);
  EXPECT_EQ(watch.GetTime(), (std::int64_t{3} << 32) + (std::int64_t{1} << 33));
}

// A watch on a clock of its own, as the player's watches are.
class TOwnClockWatch : public TStopWatch {
public:
  // Start is called in this body because the override of ReadClock takes effect only once the base
  // constructor has finished. By then FClock is bound too, so a reading made from Start comes from
  // the watch's own clock.
  explicit TOwnClockWatch(const std::int64_t& clock) : FClock(clock) { Start(0); }

protected:
  std::int64_t ReadClock() const override { return FClock; }

private:
  // A reference, so that the watch sees later changes of the caller's variable; that variable must
  // outlive the watch.
  const std::int64_t& FClock;
};

TEST_F(StopWatchTest, ASubclassReadsItsOwnClock) {
  std::int64_t clock = 70;
  TOwnClockWatch watch(clock);
  // Moving the test clock must not touch this watch. It advances only with its own variable, from
  // 70 to 115, which gives 45.
  AdvanceTestClock(1000);
  EXPECT_EQ(watch.GetTime(), 0);
  clock += 45;
  EXPECT_EQ(watch.GetTime(), 45);
}

// --- benchmark --------------------------------------------------------------

struct TEstimateCase {
  std::vector<std::pair<std::int64_t, std::int64_t>> points;  // key, cost
  std::int64_t key;
  std::int64_t expected;  // -1: the default
};

// With two or more points the cost lies on a straight line through two of them. From (20, 2) and
// (40, 10) the slope is 0.4, so key 30 gives 6 and key 60 gives 18. The results are kept in range:
// (100, 10) and (200, 5) would reach -35 at key 1000 and give 0, and a result too large for 64
// bits gives the largest value. A single point answers for its own key and for no other.
TEST(BenchmarkTest, EstimatesByInterAndExtrapolation) {
  // The default handed to EstimateCost. As estimates do not fall below 0, -1 shows clearly that no
  // estimate was made.
  constexpr std::int64_t none = -1;
  constexpr std::int64_t maxCost = std::numeric_limits<std::int64_t>::max();
  const std::vector<TEstimateCase> cases = {
      {{{100, 10}, {200, 20}}, 150, 15},    // between
      {{{100, 10}, {200, 20}}, 300, 30},    // above the last
      {{{100, 10}, {200, 20}}, 50, 5},      // below the first
      {{{100, 10}, {200, 20}}, 100, 10},    // exact
      {{{100, 10}, {200, 20}}, 200, 20},    // exact, last
      {{{100, 10}, {200, 5}}, 1000, 0},     // falling line: never below 0
      {{{100, 10}, {200, 30}}, 0, 0},       // below the first, would be -10
      {{{0, 0}, {2, 1}}, 1, 0},             // 0.5: halves to even
      {{{0, 0}, {2, 3}}, 1, 2},             // 1.5
      {{{0, 0}, {3, 1}}, 2, 1},             // 0.67: nearest
      {{{10, 1}, {20, 2}, {40, 10}}, 30, 6},   // between the two upper points
      {{{10, 1}, {20, 2}, {40, 10}}, 60, 18},  // from the last two
      {{{100, 7}}, 100, 7},                 // one point: its own key only
      {{{100, 7}}, 150, none},
      {{{100, 7}}, 50, none},
      {{}, 100, none},
      {{{0, 0}, {1, 1000000}}, maxCost, maxCost},  // beyond the 64-bit range
  };
  for (const auto& c : cases) {
    TBenchmark benchmark;
    for (const auto& [key, cost] : c.points) {
      auto value = CreateIntegerBenchmarkValue(key);
      // The cost has to be set before Record, since the value is moved away there.
      value->Cost = cost;
      benchmark.Record("Scale", std::move(value));
    }
    EXPECT_EQ(benchmark.EstimateCost("Scale", CreateIntegerBenchmarkValue(c.key), none), c.expected)
        << "key " << c.key << " over " << c.points.size() << " points";
  }
}

// A key recorded again replaces the earlier cost: 100 goes from 10 to 12 and 300 from 30 to 29, so
// five recordings leave three values. They come out by rising key whatever the order of recording,
// and the list name is held in upper case.
TEST(BenchmarkTest, RecordingKeepsOneValuePerKeyInOrder) {
  TBenchmark benchmark;
  const std::vector<std::pair<std::int64_t, std::int64_t>> recorded = {
      {300, 30}, {100, 10}, {200, 20}, {100, 12}, {300, 29}};
  for (const auto& [key, cost] : recorded) {
    auto value = CreateIntegerBenchmarkValue(key);
    value->Cost = cost;
    benchmark.Record("etxt", std::move(value));
  }
  ASSERT_EQ(benchmark.ListCount(), 1);
  const TBenchmarkValueList& list = benchmark.GetList(0);
  EXPECT_EQ(list.Name, "ETXT");
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0).GetKey(), 100);
  EXPECT_EQ(list.Get(0).Cost, 12);
  EXPECT_EQ(list.Get(1).GetKey(), 200);
  EXPECT_EQ(list.Get(2).GetKey(), 300);
  EXPECT_EQ(list.Get(2).Cost, 29);
}

TEST(BenchmarkTest, NamesMatchWithoutRegardToCase) {
  TBenchmark benchmark;
  auto value = CreatePicSizeBenchmarkValue(640, 480);
  value->Cost = 120;
  benchmark.Record("Scale", std::move(value));
  // The first value was moved into the benchmark, so a new one is needed before Cost is set again.
  value = CreatePicSizeBenchmarkValue(320, 240);
  value->Cost = 30;
  benchmark.Record("SCALE", std::move(value));

  EXPECT_EQ(benchmark.ListCount(), 1);
  ASSERT_NE(benchmark.FindList("scale"), nullptr);
  EXPECT_EQ(benchmark.FindList("scale")->Count(), 2);
  EXPECT_EQ(benchmark.FindList("OpenSound"), nullptr);
  EXPECT_EQ(benchmark.EstimateCost("OpenSound", CreateIntegerBenchmarkValue(0), 200), 200);
  // Without a value to ask about, the default comes back even though the list has two values.
  EXPECT_EQ(benchmark.EstimateCost("scale", nullptr, 500), 500);
}

TEST(BenchmarkTest, EstimateAnswersAValueOfTheAskedClassAndKey) {
  TBenchmark benchmark;
  // The key is the area: 100 x 100 is 10000 and 200 x 100 is 20000. The size asked for, 150 x 100,
  // is 15000 and lies halfway, hence the cost 15.
  for (const auto& [w, h, cost] : std::vector<std::tuple<int, int, int>>{{100, 100, 10}, {200, 100, 20}}) {
    auto value = CreatePicSizeBenchmarkValue(w, h);
    value->Cost = cost;
    benchmark.Record("Scale", std::move(value));
  }
  const TPicSizeBenchmarkValue asked(150, 100);
  const auto estimate = benchmark.Estimate("Scale", asked);
  ASSERT_NE(estimate, nullptr);
  EXPECT_EQ(estimate->ClassType(), ClassOf<TPicSizeBenchmarkValue>());
  EXPECT_EQ(estimate->GetKey(), 15000);
  EXPECT_EQ(estimate->Cost, 15);

  const auto exact = benchmark.Estimate("Scale", TPicSizeBenchmarkValue(100, 100));
  ASSERT_NE(exact, nullptr);
  EXPECT_EQ(exact->ClassType(), ClassOf<TPicSizeBenchmarkValue>());
  EXPECT_EQ(exact->GetKey(), 10000);
  EXPECT_EQ(exact->Cost, 10);
}

TEST(BenchmarkTest, FileSizeValuesTakeTheSizeWhenMade) {
  // The process id in the name keeps test runs that go on at the same time from using one file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("brisvue-benchmark-" + std::to_string(::getpid()) + ".bin");
  {
    // The stream has a block of its own so that it is closed, and its 1234 bytes written out,
    // before the size is taken.
    std::ofstream out(file, std::ios::binary);
    out << std::string(1234, 'x');
  }
  const auto value = CreateFileSizeBenchmarkValue(file.string());
  // Removed before the key is read: the 1234 below can then come only from the moment the value
  // was made.
  std::filesystem::remove(file);
  EXPECT_EQ(value->GetKey(), 1234);
  // A file that does not exist counts as size 0, and so does a folder.
  EXPECT_EQ(CreateFileSizeBenchmarkValue(file.string())->GetKey(), 0);
  EXPECT_EQ(CreateFileSizeBenchmarkValue(std::filesystem::temp_directory_path().string())->GetKey(), 0);
}

}  // namespace
