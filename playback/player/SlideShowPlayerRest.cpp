// The frame loop's rest: after a frame step, how long until the next one has
// anything to do, so that the window's event loop sleeps until then instead
// of stepping through a still picture or a paused show, and so that what
// moves is drawn once per frame of the screen. What changes the answer from
// outside the step (a resume, a seek, the music moving on in the
// events thread) wakes the window.
#include "playback/player/SlideShowPlayer.h"

#include "framework/vcl/ClassRegistry.h"
#include "platform/MainThread.h"
#include "playback/player/PlayerObjectQueries.h"
#include "playback/player/PlayerWindow.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowPlayerProperties.h"
#include "slideshow/SlideShowProperties.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TSlideShowPlayer::PrepareAndLookAhead(std::int32_t budget) {
  const std::int64_t preparedBefore = PreparedSteps;
  PrepareObjects(PendingObjects, budget);
  const std::vector<TSlideShowObject*> waiting = PendingObjects;
  LookAhead(false);
  ReadNextPassAhead();
  PreparingOn = PreparedSteps != preparedBefore ||
                std::any_of(PendingObjects.begin(), PendingObjects.end(),
                            [&](TSlideShowObject* obj) { return !PlayerListHas(waiting, obj); });
}

double TSlideShowPlayer::FrameInterval() { return 1000.0 / (Window ? Window->RefreshRate() : PlayerScreenRate(0)); }

namespace {
// Show times are whole milliseconds, the screen's frames fractions of them.
constexpr double FrameRounding = 1e-6;
}  // namespace

double TSlideShowPlayer::ScreenFrameStart(std::int64_t n) {
  return double(ScreenFramesFrom) + double(n) * FrameInterval();
}

void TSlideShowPlayer::NoteFrame(std::int64_t time, std::int32_t wish) {
  LastFrameWish = wish;
  LastFrameTime = time;
  // Each frame takes the frame of the screen it falls in. A rest of two of
  // them or more, or a jump back (a seek, a restart), starts them anew.
  const double start = ScreenFrameStart(ScreenFrame);
  if (ScreenFramesFrom < 0 || double(time) < start || double(time) >= start + 2 * FrameInterval()) {
    ScreenFramesFrom = time;
    ScreenFrame = 0;
  } else {
    ScreenFrame = std::int64_t(std::floor((double(time - ScreenFramesFrom)) / FrameInterval() + FrameRounding));
  }
}

bool TSlideShowPlayer::EndOfShowActs() {
  if (Closing) return false;
  TSlideShowProperties* settings = SlideShow ? SlideShow->SlideShowProperties() : nullptr;
  // 0 starts again, 1 closes, 2 and 3 ask; any other stays open.
  return settings == nullptr || settings->EndAction <= 3;
}

std::int32_t TSlideShowPlayer::TimeUntilNextWork() {
  // The clock stands for a reading: its delivery wakes the loop; preparing
  // the object it brought goes on at once.
  if (ClockHeld) return PreparingOn ? 0 : PlayerIdleUntilWoken;
  // The clocks stand for the first picture's paint, which wakes the loop.
  if (AwaitsScreenPaint()) return TimeUntilScreenHoldEnds();
  const bool running = !Paused || Stepping;
  const std::int64_t now = GetExactShowTime();
  constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
  std::int64_t due = never;
  for (TSlideShowObject* obj : PendingObjects) {
    IPtr<IPlayable> playable = PlayerPlayableOf(obj);
    if (!playable) continue;
    const std::int64_t start = playable->GetStartTime();
    // What is due is prepared also while paused; what is not yet due goes
    // on while the last step got on with it. Preparing that found no time
    // waits for the object's start.
    if (!playable->IsInitialized() && (start <= now || (running && PreparingOn))) return 0;
    due = std::min(due, start);
  }
  // The show clock stands: nothing else comes due by itself.
  if (!running) return PlayerIdleUntilWoken;
  for (TSlideShowObject* obj : PlayingObjects) {
    IPtr<IPlayable> playable = PlayerPlayableOf(obj);
    if (!playable) continue;
    // On screen since this step: its first frame and its start event.
    if (playable->GetPlayState() == psStarted) return 0;
    // Ended: its last frame.
    due = std::min(due, PlayerEndOf(obj, playable.get()) + 1);
    if (TSlideShowObjectEventList* events = playable->GetEvents())
      for (int e = 0; e < events->GetCount(); ++e) {
        TSlideShowObjectEvent* event = events->GetItem(e);
        if (!event->InheritsFrom(ClassOf<TSlideShowObjectEventTimer>())) continue;
        const auto* timer = static_cast<TSlideShowObjectEventTimer*>(event);
        if (!timer->Fired) due = std::min(due, std::int64_t(playable->GetStartTime()) + timer->Offset);
      }
  }
  // The next frame the objects ask for (-1: the very next one, while a
  // transition or a moving text runs), but no sooner than the screen shows
  // a new one.
  if (!PlayingObjects.empty() && LastFrameWish != -2) {
    const auto screenFrame = static_cast<std::int64_t>(std::ceil(ScreenFrameStart(ScreenFrame + 1) - FrameRounding));
    due = std::min(due, std::max<std::int64_t>(LastFrameTime + std::max(LastFrameWish, 0), screenFrame));
  }
  // The look-ahead queues each sequence's next object this long before it starts.
  for (TSlideShowObject* obj : Cursors)
    if (IPtr<IPlayable> playable = PlayerPlayableOf(obj))
      due = std::min(due, std::int64_t(playable->GetStartTime()) - Properties->LookAheadTime);
  // And the next pass's objects, where the show starts over.
  due = std::min(due, NextPassReadingDue(now));
  if (Stepping) due = std::min(due, PauseAt);
  // The empty frame after the show's time ends the show: at once when that
  // time has passed already (the frame that took the last object off).
  if (PlayingObjects.empty() && EndOfShowActs()) due = std::min(due, TotalDuration + 1);
  if (due == never) return PlayerIdleUntilWoken;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(due - now, 0, std::numeric_limits<std::int32_t>::max()));
}

void TSlideShowPlayer::WakeFrameStep() {
  if (IsMainThread()) {
    // Only the window that exists now (the one player window).
    if (TPlayerWindowForm* window = TPlayerWindowForm::Active(); window != nullptr && window == Window)
      window->WakeIdle();
    return;
  }
  // The window is the main thread's; the player may be gone when the call runs.
  Queue([] {
    if (TPlayerWindowForm* window = TPlayerWindowForm::Active()) window->WakeIdle();
  });
}
