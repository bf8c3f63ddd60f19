#include "platform/Random.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

namespace {

// The state after `steps` draws from `seed`, stepped here independently of
// the generator's code.
std::uint32_t StateAfter(std::uint32_t seed, int steps) {
  for (int i = 0; i < steps; ++i)
    seed = seed * 0x08088405u + 1u;
  return seed;
}

TEST(RandomTest, SeedZeroGivesTheKnownSequence) {
  // States 1, 134775814, 3698175007, 870078620, 1172187917, 2884733762,
  // 1368768587; each answer is state * n >> 32.
  SetRandSeed(0);
  const std::int32_t ranges[] = {100, 100, 100, 100, 1000, 7, std::numeric_limits<std::int32_t>::max()};
  const std::int32_t expected[] = {0, 3, 86, 20, 272, 4, 684384293};
  for (std::size_t i = 0; i < std::size(ranges); ++i)
    EXPECT_EQ(Random(ranges[i]), expected[i]) << "draw " << i;
  EXPECT_EQ(RandSeed(), 1368768587u);
}

TEST(RandomTest, NonPositiveRangeAnswersZeroAndStillDraws) {
  for (std::int32_t n : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
    SetRandSeed(12345);
    EXPECT_EQ(Random(n), 0) << n;
    EXPECT_EQ(RandSeed(), StateAfter(12345, 1)) << n;
  }
}

TEST(RandomTest, AnswersStayInRange) {
  SetRandSeed(0xDEADBEEF);
  for (std::int32_t n : {1, 2, 3, 10, 268435455, std::numeric_limits<std::int32_t>::max()}) {
    for (int i = 0; i < 2000; ++i) {
      const std::int32_t value = Random(n);
      ASSERT_GE(value, 0) << n;
      ASSERT_LT(value, n) << n;
    }
  }
  // A range of 2 yields both answers, not one stuck value.
  int ones = 0;
  for (int i = 0; i < 1000; ++i)
    ones += Random(2);
  EXPECT_GT(ones, 400);
  EXPECT_LT(ones, 600);
}

TEST(RandomTest, SameSeedSameSequence) {
  const auto draw = [](std::uint32_t seed) {
    SetRandSeed(seed);
    std::vector<std::int32_t> values;
    for (int i = 0; i < 50; ++i)
      values.push_back(Random(1000000));
    return values;
  };
  EXPECT_EQ(draw(42), draw(42));
  EXPECT_NE(draw(42), draw(43));
}

TEST(RandomTest, RandomizeMovesTheSeed) {
  SetRandSeed(7);
  Randomize();
  const std::uint32_t first = RandSeed();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  Randomize();
  EXPECT_NE(RandSeed(), first);
}

TEST(RandomTest, ConcurrentDrawsLoseNoStep) {
  // Whatever the interleaving, every draw moves the shared state exactly one
  // step: the final state is the one after all draws in a row.
  constexpr int threads = 4;
  constexpr int drawsPerThread = 20000;
  SetRandSeed(99);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([] {
      for (int i = 0; i < drawsPerThread; ++i)
        (void)Random(10);
    });
  for (auto& worker : workers)
    worker.join();
  EXPECT_EQ(RandSeed(), StateAfter(99, threads * drawsPerThread));
}

} // namespace
