#pragma once
// The program's one clock for timers, time-outs and progress timing. Tests
// replace it with a clock they move by hand, so that nothing they check
// depends on the machine's speed.

#include <cstdint>

// Milliseconds on the steady clock (monotonic, not the time of day), or on the
// test clock while one is installed.
std::int64_t TickCountMs();

// A replacement clock: any function answering milliseconds. nullptr goes back
// to the steady clock. Sleepers (below) cannot know when such a clock moves:
// they re-check it every few milliseconds of real time, unless the installer
// calls WakeClockSleepers after each move.
using TTickSource = std::int64_t (*)();
void SetTickSource(TTickSource source);

// The hand-moved test clock: TickCountMs answers startMs until AdvanceTestClock
// moves it. ClearTestClock goes back to the steady clock.
void SetTestClock(std::int64_t startMs = 0);
void AdvanceTestClock(std::int64_t ms);
void ClearTestClock();
// True while TickCountMs answers anything but the steady clock.
bool TestClockInstalled();

// Lets every sleeper re-check the clock now (done by AdvanceTestClock).
void WakeClockSleepers();

// Sleeps until the clock reaches a tick or until woken, on whichever clock is
// installed. A Wake that comes while nobody sleeps is kept for the next sleep,
// so a thread that decides to sleep and is woken before it starts does not
// miss the wake.
class TClockSleeper {
public:
  TClockSleeper();
  ~TClockSleeper();
  TClockSleeper(const TClockSleeper&) = delete;
  TClockSleeper& operator=(const TClockSleeper&) = delete;

  // Returns when TickCountMs() >= dueTick, when Wake was called, or (rarely)
  // early for no reason: callers re-check what they wait for. Answers true
  // when it returned because of Wake.
  bool SleepUntil(std::int64_t dueTick);
  // The same without a due tick: only Wake ends the sleep.
  bool SleepUntilWoken();
  // Any thread.
  void Wake();

private:
  friend void WakeClockSleepers();
  void ClockMoved();

  struct State;
  State* FState;
};
