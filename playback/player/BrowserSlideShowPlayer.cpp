#include "playback/player/BrowserSlideShowPlayer.h"

#include "framework/vcl/ClassRegistry.h"
#include "platform/Clock.h"
#include "playback/player/BrowserSlideShowPlayerWindow.h"
#include "slideshow/StandardSlideShowPlayerProperties.h"

#include <algorithm>

namespace {
constexpr std::int32_t PausedStepWaitMs = 100;
constexpr std::int64_t FrameMarginMs = 10;
}  // namespace

TPlayerWindowFormClass TBrowserSlideShowPlayer::GetWindowClass() { return &TBrowserSlideShowPlayerWindowForm::CreateForm; }

const TPropertiesClass* TBrowserSlideShowPlayer::GetPropertiesClass() {
  return ClassOf<TStandardSlideShowPlayerProperties>();
}

std::int32_t BrowserPlayerStepWait(bool idlePaused, std::int32_t next, std::int64_t before, std::int64_t after) {
  if (idlePaused) return PausedStepWaitMs;
  if (next < 0) return 0;
  const std::int64_t left = next + before - after;
  if (left <= FrameMarginMs) return 0;
  return static_cast<std::int32_t>(std::min<std::int64_t>(PausedStepWaitMs, left - FrameMarginMs));
}

void TBrowserSlideShowPlayer::IdleStep() {
  CachedShowTime = -1;
  CachedMusicTime = -1;
  HoldForReadings();
  // While the clock stands for a reading the frame does not change: the
  // loop rests as when paused (a delivered reading wakes it).
  const bool idlePaused = (Paused && !Stepping) || ClockHeld;
  const std::int32_t next = idlePaused ? 0 : FrameStep();
  const std::int64_t before = TickCountMs();
  PrepareAndLookAhead(next);
  const std::int64_t after = TickCountMs();
  std::int32_t wait = BrowserPlayerStepWait(idlePaused, next, before, after);
  // Preparing what a reading brought goes on at once.
  if (ClockHeld && PreparingOn) wait = 0;
  if (wait > 0 && Window) Window->DelayNextIdle(wait);
}

void RegisterBrowserSlideShowPlayerClasses() { RegisterClass(ClassOf<TBrowserSlideShowPlayer>()); }

void UnregisterBrowserSlideShowPlayerClasses() { UnRegisterClass(ClassOf<TBrowserSlideShowPlayer>()); }
