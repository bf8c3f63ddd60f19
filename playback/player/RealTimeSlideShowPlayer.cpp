/*
 * Runs a show on two stop watches and keeps the high-priority events going on a second thread.
 * Play starts that thread, runs the inherited play and joins the thread again, even when the play
 * throws. The window's thread works in frame steps: IdleStep forgets the cached times, the first
 * reading fixes them for the step, and the window is then told how long it may rest. FClockLock
 * guards both watches, because the two threads read them.
 */
#include "playback/player/RealTimeSlideShowPlayer.h"

#include "framework/vcl/ClassRegistry.h"
#include "playback/player/PlayerWindow.h"
#include "slideshow/SoundSystem.h"

#include <pthread.h>

namespace {
constexpr std::int64_t EventsThreadInterval = 50;
}  // namespace

// --- the events thread ---

THighPriorityEventsThread::THighPriorityEventsThread(TRealTimeSlideShowPlayer* player) : FPlayer(player) {}

THighPriorityEventsThread::~THighPriorityEventsThread() { TerminateAndWait(); }

// A second call is ignored: assigning to a std::thread that is still joinable would end the
// program.
void THighPriorityEventsThread::Start() {
  if (FThread.joinable()) return;
  FThread = std::thread([this] { Execute(); });
}

void THighPriorityEventsThread::TerminateAndWait() {
  // The flag is set before the wake: a thread woken first could find it unset and sleep another
  // interval. Once joined, the thread is no longer joinable, so a second call does no harm.
  FTerminated = true;
  FSleeper.Wake();
  if (FThread.joinable()) FThread.join();
}

void THighPriorityEventsThread::Execute() {
  pthread_setname_np(pthread_self(), "PlayerEvents");
  while (!FTerminated) {
    const std::int64_t started = TickCountMs();
    FPlayer->ProcessHighPriorityEvents();
    if (TSoundSystem* system = FPlayer->GetSoundSystem()) system->Update();
    // Stored before the count, so whoever sees the new count also finds the start of that pass.
    FLastPassStartedAt = started;
    ++FPasses;
    if (FTerminated) break;
    // The interval counts from the end of the pass: one that starts at 1000 and takes 20 ms is
    // followed by the next at 1070.
    FSleeper.SleepUntil(TickCountMs() + EventsThreadInterval);
  }
}

// --- the player ---

TRealTimeSlideShowPlayer::TRealTimeSlideShowPlayer() = default;

TRealTimeSlideShowPlayer::~TRealTimeSlideShowPlayer() = default;

void TRealTimeSlideShowPlayer::BeforeDestruction() {
  Inherited::BeforeDestruction();
  StopEventsThread();
}

void TRealTimeSlideShowPlayer::StartShowClock(std::int64_t t) {
  std::lock_guard<std::mutex> hold(FClockLock);
  ShowWatch.Start(t);
  CachedShowTime = t;
}

void TRealTimeSlideShowPlayer::PauseShowClock() {
  std::lock_guard<std::mutex> hold(FClockLock);
  ShowWatch.Pause();
}

void TRealTimeSlideShowPlayer::ResumeShowClock() {
  std::lock_guard<std::mutex> hold(FClockLock);
  ShowWatch.Resume();
  // -1 means no reading yet: the next GetShowTime asks the watch again, even within the same step.
  CachedShowTime = -1;
}

void TRealTimeSlideShowPlayer::SetShowClock(std::int64_t t) {
  std::lock_guard<std::mutex> hold(FClockLock);
  ShowWatch.SetTime(t);
  CachedShowTime = -1;
}

std::int64_t TRealTimeSlideShowPlayer::GetShowTime() {
  // The cache holds for one frame step of the window's thread; another
  // thread (the events) runs between steps, which may rest for long.
  if (std::this_thread::get_id() != CreatorThread) return GetExactShowTime();
  // If a step first reads 1200 and then draws for 80 ms, it still gets 1200 here, while
  // GetExactShowTime answers 1280.
  std::int64_t cached = CachedShowTime.load();
  if (cached != -1) return cached;
  const std::int64_t now = GetExactShowTime();
  // The first reading of the step wins, whichever thread made it.
  CachedShowTime.compare_exchange_strong(cached, now);
  return CachedShowTime.load();
}

std::int64_t TRealTimeSlideShowPlayer::GetExactShowTime() {
  std::lock_guard<std::mutex> hold(FClockLock);
  return ShowWatch.GetTime();
}

void TRealTimeSlideShowPlayer::StartMusicClock(std::int64_t t) {
  std::lock_guard<std::mutex> hold(FClockLock);
  MusicWatch.Start(t);
  CachedMusicTime = t;
}

void TRealTimeSlideShowPlayer::PauseMusicClock() {
  std::lock_guard<std::mutex> hold(FClockLock);
  MusicWatch.Pause();
}

void TRealTimeSlideShowPlayer::ResumeMusicClock() {
  std::lock_guard<std::mutex> hold(FClockLock);
  MusicWatch.Resume();
}

void TRealTimeSlideShowPlayer::SetMusicClock(std::int64_t t) {
  std::lock_guard<std::mutex> hold(FClockLock);
  MusicWatch.SetTime(t);
  CachedMusicTime = -1;
}

// Follows the rule of GetShowTime: only the creator's thread uses or fills the cache, and the
// events thread gets a fresh reading.
std::int64_t TRealTimeSlideShowPlayer::GetOwnMusicTime() {
  const bool stepThread = std::this_thread::get_id() == CreatorThread;
  std::int64_t cached = CachedMusicTime.load();
  if (stepThread && cached != -1) return cached;
  std::int64_t now;
  {
    std::lock_guard<std::mutex> hold(FClockLock);
    now = MusicWatch.GetTime();
  }
  if (!stepThread) return now;
  CachedMusicTime.compare_exchange_strong(cached, now);
  return CachedMusicTime.load();
}

void TRealTimeSlideShowPlayer::IdleStep() {
  CachedShowTime = -1;
  CachedMusicTime = -1;
  Inherited::IdleStep();
  // The window's loop sleeps until the next step has work.
  if (Window) Window->DelayNextIdle(TimeUntilNextWork());
}

void TRealTimeSlideShowPlayer::SuspendHighPriorityEvents() {
  Inherited::SuspendHighPriorityEvents();
  StopEventsThread();
}

void TRealTimeSlideShowPlayer::ResumeHighPriorityEvents() {
  Inherited::ResumeHighPriorityEvents();
  StartEventsThread();
}

void TRealTimeSlideShowPlayer::Play(TSlideShow* show, bool copy) {
  StartEventsThread();
  try {
    Inherited::Play(show, copy);
  } catch (...) {
    StopEventsThread();
    throw;
  }
  StopEventsThread();
}

void TRealTimeSlideShowPlayer::StartEventsThread() {
  if (EventsThread) return;
  EventsThread = std::make_unique<THighPriorityEventsThread>(this);
  EventsThread->Start();
}

// Joins the thread, so no pass is running on return. The object is dropped because its FTerminated
// stays true; StartEventsThread makes a new one.
void TRealTimeSlideShowPlayer::StopEventsThread() {
  if (!EventsThread) return;
  EventsThread->TerminateAndWait();
  EventsThread.reset();
}

void RegisterRealTimeSlideShowPlayerClasses() { RegisterClass(ClassOf<TRealTimeSlideShowPlayer>()); }

void UnregisterRealTimeSlideShowPlayerClasses() { UnRegisterClass(ClassOf<TRealTimeSlideShowPlayer>()); }
