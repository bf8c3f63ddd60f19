#include "playback/player/BrowserSlideShowPlayer.h"

#include "framework/vcl/ClassRegistry.h"
#include "playback/player/BrowserSlideShowPlayerWindow.h"
#include "slideshow/StandardSlideShowPlayerProperties.h"

#include <algorithm>

namespace {
constexpr std::int32_t PausedStepWaitMs = 100;
}  // namespace

TBrowserSlideShowPlayer::TBrowserSlideShowPlayer() {
  ReadsAside = true;
  StartsOnScreen = true;
}

TPlayerWindowFormClass TBrowserSlideShowPlayer::GetWindowClass() { return &TBrowserSlideShowPlayerWindowForm::CreateForm; }

const TPropertiesClass* TBrowserSlideShowPlayer::GetPropertiesClass() {
  return ClassOf<TStandardSlideShowPlayerProperties>();
}

std::int32_t BrowserPlayerStepWait(bool idlePaused, std::int32_t untilNextWork) {
  if (idlePaused || untilNextWork < 0) return PausedStepWaitMs;
  return std::min(PausedStepWaitMs, untilNextWork);
}

void TBrowserSlideShowPlayer::IdleStep() {
  CachedShowTime = -1;
  CachedMusicTime = -1;
  HoldForReadings();
  // While the clock stands for a reading the frame does not change (a
  // delivered reading wakes the loop).
  const bool idlePaused = Paused && !Stepping;
  const std::int32_t budget = idlePaused || ClockHeld ? 0 : FrameStep();
  // The first picture goes to the screen before the next objects prepare.
  PrepareAndLookAhead(AwaitsScreenPaint() ? 0 : budget);
  // The same rest as the real-time player's: the next frame of what moves
  // at the screen's next frame, the end of the show once its time passed,
  // at once while a reading's object is prepared.
  if (Window) Window->DelayNextIdle(BrowserPlayerStepWait(idlePaused, TimeUntilNextWork()));
}

void RegisterBrowserSlideShowPlayerClasses() { RegisterClass(ClassOf<TBrowserSlideShowPlayer>()); }

void UnregisterBrowserSlideShowPlayerClasses() { UnRegisterClass(ClassOf<TBrowserSlideShowPlayer>()); }
