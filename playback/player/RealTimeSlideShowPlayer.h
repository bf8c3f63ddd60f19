#pragma once
// The player on wall-clock time: a show clock and an own music clock, both
// stop watches on the program's clock (the test clock in tests), and a thread
// that runs the high-priority events every 50 ms, so that music starts and
// fades stay on time while frames are slow.
//
// The show time is read once per frame step and kept for the rest of it, in
// the window's thread; any other thread (the events: fades, the music) reads
// the clock itself, as the window's loop may rest for long between steps. The events thread runs
// from the start of a play to its end, except while the events are
// suspended; it is stopped before the lists it uses are cleared and never
// while the caller holds the sound-list or the play-list lock.

#include "platform/Clock.h"
#include "playback/player/SlideShowPlayer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class TRealTimeSlideShowPlayer;

class THighPriorityEventsThread {
public:
  explicit THighPriorityEventsThread(TRealTimeSlideShowPlayer* player);
  // Terminates and waits.
  ~THighPriorityEventsThread();
  THighPriorityEventsThread(const THighPriorityEventsThread&) = delete;
  THighPriorityEventsThread& operator=(const THighPriorityEventsThread&) = delete;

  void Start();
  // Asks the thread to end and waits for it.
  void TerminateAndWait();
  // How many passes it made, and the tick the last one began at (for tests
  // that wait for a pass that saw the clock where they set it).
  std::int64_t Passes() const { return FPasses.load(); }
  std::int64_t LastPassStartedAt() const { return FLastPassStartedAt.load(); }

private:
  void Execute();

  TRealTimeSlideShowPlayer* FPlayer;
  TClockSleeper FSleeper;
  std::atomic<bool> FTerminated{false};
  std::atomic<std::int64_t> FPasses{0};
  std::atomic<std::int64_t> FLastPassStartedAt{-1};
  std::thread FThread;
};

class TRealTimeSlideShowPlayer : public TSlideShowPlayer {
  BV_CLASS(TRealTimeSlideShowPlayer, TSlideShowPlayer)
public:
  TRealTimeSlideShowPlayer();
  ~TRealTimeSlideShowPlayer() override;
  // Stops the events thread while the whole object still exists.
  void BeforeDestruction() override;

  void StartShowClock(std::int64_t t) override;
  void PauseShowClock() override;
  void ResumeShowClock() override;
  void SetShowClock(std::int64_t t) override;
  // Fixed for the frame step at its first reading.
  std::int64_t GetShowTime() override;
  std::int64_t GetExactShowTime() override;
  void StartMusicClock(std::int64_t t) override;
  void PauseMusicClock() override;
  void ResumeMusicClock() override;
  void SetMusicClock(std::int64_t t) override;
  std::int64_t GetOwnMusicTime() override;
  void IdleStep() override;
  void SuspendHighPriorityEvents() override;
  void ResumeHighPriorityEvents() override;
  void Play(TSlideShow* show, bool copy) override;

  virtual void StartEventsThread();
  virtual void StopEventsThread();
  bool EventsThreadRunning() const { return EventsThread != nullptr; }
  THighPriorityEventsThread* GetEventsThread() const { return EventsThread.get(); }

  TStopWatch ShowWatch;
  TStopWatch MusicWatch;
  std::atomic<std::int64_t> CachedShowTime{-1};
  std::atomic<std::int64_t> CachedMusicTime{-1};

private:
  // The watches are read by the events thread too.
  mutable std::mutex FClockLock;
  std::unique_ptr<THighPriorityEventsThread> EventsThread;
};

void RegisterRealTimeSlideShowPlayerClasses();
void UnregisterRealTimeSlideShowPlayerClasses();
