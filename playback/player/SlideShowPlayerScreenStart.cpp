// The start of a show on the screen: the clocks stand at the start time
// until the first picture is painted in the player's window. A frame drawn
// into the buffer reaches the screen only when the event loop paints the
// window: once the window system has shown it, and after the rest of the
// frame step (on a busy machine the next objects' preparation alone took up
// to a second). A clock that ran meanwhile took that time from the first
// picture and let the music begin before it. The step that draws the first
// picture therefore prepares nothing else (IdleStep).
#include "playback/player/SlideShowPlayer.h"

#include "platform/Clock.h"
#include "playback/player/PlayerObjectQueries.h"
#include "playback/player/PlayerWindow.h"

#include <algorithm>

void TSlideShowPlayer::HoldForScreen(std::int64_t t) {
  ScreenHeld = false;
  ScreenFramePaints = -1;
  // A hidden window gets no paint to wait for.
  if (!StartsOnScreen || Window == nullptr || !Window->isVisible()) return;
  ScreenHeld = true;
  ScreenHeldAt = t;
  PauseShowClock();
  SetShowClock(t);
  HoldMusicWithClock();
}

bool TSlideShowPlayer::SomethingToShowAt(std::int64_t t) {
  if (!PlayingObjects.empty()) return true;
  return std::any_of(PendingObjects.begin(), PendingObjects.end(), [&](TSlideShowObject* obj) {
    if (PlayerListHas(MusicObjects, obj)) return false;
    IPtr<IPlayable> playable = PlayerPlayableOf(obj);
    return playable && playable->GetStartTime() <= t;
  });
}

void TSlideShowPlayer::KeepScreenHold() {
  if (!ScreenHeld) return;
  const bool handed = ScreenFramePaints >= 0;
  const bool shown = handed && Window != nullptr && Window->ScreenPaints() > ScreenFramePaints;
  const bool keptFromScreen = handed && TickCountMs() - ScreenFrameHandedAt >= ScreenHoldLimitMs;
  const bool hidden = Window == nullptr || !Window->isVisible();
  if (shown || keptFromScreen || hidden || (!handed && !SomethingToShowAt(ScreenHeldAt))) {
    EndScreenHold();
    return;
  }
  // Again at every step: a resume in between set the clock going.
  PauseShowClock();
  SetShowClock(ScreenHeldAt);
}

void TSlideShowPlayer::NoteScreenFrame(bool drew) {
  if (!ScreenHeld || ScreenFramePaints >= 0) return;
  if (!drew) {
    // What plays at the start draws nothing: no picture to wait for.
    EndScreenHold();
    return;
  }
  ScreenFramePaints = Window ? Window->ScreenPaints() : 0;
  ScreenFrameHandedAt = TickCountMs();
}

void TSlideShowPlayer::EndScreenHold() {
  if (!ScreenHeld) return;
  ScreenHeld = false;
  ScreenFramePaints = -1;
  if (!ClockHeld && (!Paused || Stepping)) ResumeShowClock();
}

std::int32_t TSlideShowPlayer::TimeUntilScreenHoldEnds() {
  const std::int64_t left = ScreenFrameHandedAt + ScreenHoldLimitMs - TickCountMs();
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, ScreenHoldLimitMs));
}
