#include "platform/Random.h"

#include <chrono>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex randomLock;
std::uint32_t state = 0;

} // namespace

std::int32_t Random(std::int32_t n) {
  std::uint32_t drawn;
  {
    std::lock_guard<std::mutex> guard(randomLock);
    state = state * 0x08088405u + 1u;
    drawn = state;
  }
  if (n <= 0)
    return 0;
  return static_cast<std::int32_t>((static_cast<std::uint64_t>(drawn) * static_cast<std::uint64_t>(n)) >> 32);
}

void Randomize() {
  // The clock alone would give two programs started in the same tick the
  // same sequence; the process id tells them apart.
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count() ^
                     std::chrono::system_clock::now().time_since_epoch().count();
  const auto mixed = static_cast<std::uint64_t>(ticks) ^ (static_cast<std::uint64_t>(getpid()) << 20);
  SetRandSeed(static_cast<std::uint32_t>(mixed ^ (mixed >> 32)));
}

void SetRandSeed(std::uint32_t seed) {
  std::lock_guard<std::mutex> guard(randomLock);
  state = seed;
}

std::uint32_t RandSeed() {
  std::lock_guard<std::mutex> guard(randomLock);
  return state;
}
