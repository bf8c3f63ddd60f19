/*
 * Answers ticks from a replaceable source and lets threads sleep against it. A sleeper stays in
 * one global list from construction to destruction; installing or advancing a clock walks that
 * list so that sleepers read the time again. Locks nest in one order: the list's lock, then a
 * sleeper's own.
 */
#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

std::atomic<TTickSource> tickSource{nullptr};
std::atomic<std::int64_t> testClockNow{0};

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t HandMovedClock() { return testClockNow.load(std::memory_order_acquire); }

// How often a sleeper re-checks a replaced clock that nobody announces moving.
constexpr std::chrono::milliseconds replacedClockPoll{5};

std::mutex sleepersLock;
std::vector<TClockSleeper*> sleepers;

}  // namespace

std::int64_t TickCountMs() {
  TTickSource source = tickSource.load(std::memory_order_acquire);
  return source ? source() : SteadyMs();
}

void SetTickSource(TTickSource source) {
  tickSource.store(source, std::memory_order_release);
  WakeClockSleepers();
}

void SetTestClock(std::int64_t startMs) {
  // The start time is stored before the source switches, so no reader gets the new clock with an
  // old time.
  testClockNow.store(startMs, std::memory_order_release);
  SetTickSource(&HandMovedClock);
}

void AdvanceTestClock(std::int64_t ms) {
  testClockNow.fetch_add(ms, std::memory_order_acq_rel);
  WakeClockSleepers();
}

void ClearTestClock() { SetTickSource(nullptr); }

bool TestClockInstalled() { return tickSource.load(std::memory_order_acquire) != nullptr; }

void WakeClockSleepers() {
  std::lock_guard<std::mutex> guard(sleepersLock);
  for (TClockSleeper* sleeper : sleepers) sleeper->ClockMoved();
}

struct TClockSleeper::State {
  std::mutex Lock;
  std::condition_variable Changed;
  bool Woken = false;
};

TClockSleeper::TClockSleeper() : FState(new State) {
  std::lock_guard<std::mutex> guard(sleepersLock);
  sleepers.push_back(this);
}

TClockSleeper::~TClockSleeper() {
  {
    std::lock_guard<std::mutex> guard(sleepersLock);
    // Once this is erased under the list's lock, no walk can still reach the sleeper, and its
    // state can be deleted.
    sleepers.erase(std::remove(sleepers.begin(), sleepers.end(), this), sleepers.end());
  }
  delete FState;
}

bool TClockSleeper::SleepUntil(std::int64_t dueTick) {
  std::unique_lock<std::mutex> lock(FState->Lock);
  for (;;) {
    // Tested before the clock, so a pending wake wins even over a tick already due.
    if (FState->Woken) {
      FState->Woken = false;
      return true;
    }
    std::int64_t now = TickCountMs();
    if (now >= dueTick) return false;
    // With tick 200 and due tick 500, waiting 300 real milliseconds would miss a replaced clock's
    // jump, so it polls instead.
    if (TestClockInstalled())
      FState->Changed.wait_for(lock, replacedClockPoll);
    else
      FState->Changed.wait_for(lock, std::chrono::milliseconds(dueTick - now));
  }
}

bool TClockSleeper::SleepUntilWoken() {
  std::unique_lock<std::mutex> lock(FState->Lock);
  // ClockMoved leaves Woken false, so its notification does not end this sleep.
  FState->Changed.wait(lock, [this] { return FState->Woken; });
  FState->Woken = false;
  return true;
}

void TClockSleeper::Wake() {
  {
    std::lock_guard<std::mutex> guard(FState->Lock);
    // Several wakes before the next sleep merge into one.
    FState->Woken = true;
  }
  FState->Changed.notify_all();
}

void TClockSleeper::ClockMoved() {
  // Taking the lock orders the notification after a sleeper's check of the clock.
  { std::lock_guard<std::mutex> guard(FState->Lock); }
  FState->Changed.notify_all();
}
