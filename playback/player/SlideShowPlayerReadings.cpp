// The preparation steps that read aside, and the show clock that stands
// while an object whose time has come waits for what is read or drawn for it:
// no window of the player waits for a picture file or a metafile helper, and
// a late picture still gets its whole time. The music stands with that
// clock, so that pictures and music stay together as the show was made. A
// show that starts over by itself has its next pass's first pictures read
// before this pass ends.
#include "playback/player/SlideShowPlayer.h"

#include "playback/player/PlayerObjectQueries.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowPlayerProperties.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSystem.h"

#include <algorithm>
#include <limits>

bool TSlideShowPlayer::ExecuteStep(IPlayable* playable, TSlideShowObject* obj, TBitmap32* buffer, std::int32_t key,
                                   bool& waiting) {
  waiting = false;
  if (!ReadsAside) return playable->ExecuteInitializationStep(buffer, this, key);
  Readings.BeginStep(obj->GetSerial(), playable->GetStartTime(), GetShowTime());
  const TCurrentStepReadings current(&Readings);
  try {
    return playable->ExecuteInitializationStep(buffer, this, key);
  } catch (const EStepReadingPending&) {
    waiting = true;
    return true;
  }
}

void TSlideShowPlayer::HoldForReadings() {
  if (ReadsAside) HoldClockForReadings();
  KeepScreenHold();
  HoldMusicWithClock();
  // The music begins with the first picture, not under a black screen.
  if (MusicWaitsForStart && !ClockHeld && !ScreenHeld) {
    MusicWaitsForStart = false;
    HighPriorityEvents.Add(NewObject<TBackgroundMusicHighPriorityEvent>(this));
  }
}

void TSlideShowPlayer::HoldClockForReadings() {
  std::vector<TObjectSerial> unprepared;
  for (TSlideShowObject* obj : PendingObjects)
    if (IPtr<IPlayable> playable = PlayerPlayableOf(obj); playable && !playable->IsInitialized())
      unprepared.push_back(obj->GetSerial());
  // A dropped object's reading stops; a prepared one's is done with.
  Readings.KeepOnly(unprepared);
  constexpr std::int64_t none = std::numeric_limits<std::int64_t>::max();
  std::int64_t holdAt = none;
  for (TSlideShowObject* obj : PendingObjects) {
    IPtr<IPlayable> playable = PlayerPlayableOf(obj);
    if (!playable || playable->IsInitialized()) continue;
    std::int64_t askedAt = 0;
    if (Readings.Waits(obj->GetSerial(), askedAt)) {
      // One queued after its start (a seek into it) waits where it was queued.
      holdAt = std::min(holdAt, std::max<std::int64_t>(playable->GetStartTime(), askedAt));
    } else if (ClockHeld && playable->GetStartTime() <= HeldAt) {
      // Its reading came, the rest of its preparation goes on: the clock
      // stands until it is ready, so that it has its whole time on screen.
      holdAt = std::min(holdAt, HeldAt);
    }
  }
  if (holdAt != none && holdAt <= GetExactShowTime()) {
    // Again at every step: a resume in between set the clock going.
    ClockHeld = true;
    HeldAt = holdAt;
    PauseShowClock();
    SetShowClock(holdAt);
  } else if (ClockHeld) {
    ClockHeld = false;
    // Held for the screen as well: that hold lets it go.
    if (!ScreenHeld && (!Paused || Stepping)) ResumeShowClock();
  }
}

void TSlideShowPlayer::HoldMusicWithClock() {
  const bool hold = ClockHeld || ScreenHeld;
  if (!hold && !MusicHeld) return;
  if (hold && !MusicHeld) PauseMusicClock();
  if (!hold) ResumeMusicClock();
  MusicHeld = hold;
  // A show paused by the user keeps the music that follows it paused.
  if (!hold && Paused && !Stepping && MusicFollowsShow()) return;
  // Again at every step while held: a resume in between set it going.
  if (TSoundSystem* system = GetSoundSystem()) {
    IPtr<ISoundListLock> lock = system->LockSoundLists();
    lock->GetMusicList()->PauseAll(hold);
  }
}

// --- the next pass ---

std::int64_t TSlideShowPlayer::NextPassStartsAt() {
  if (!ReadsAside || Closing || SlideShow == nullptr) return -1;
  const TSlideShowProperties* settings = SlideShow->SlideShowProperties();
  if (settings == nullptr || settings->EndAction != 0 || settings->Shuffle) return -1;
  // The empty frame after the show's time (and after the music's closing
  // fade) starts it over.
  std::int64_t end = TotalDuration;
  if (IPtr<IPlayable> closing = PlayerPlayableOf(ClosingObject))
    end = std::max(end, PlayerEndOf(ClosingObject, closing.get()));
  return end + 1;
}

void TSlideShowPlayer::ForNextPassObjects(const std::function<void(TSlideShowObject*, IPlayable*)>& visit) {
  std::function<void(TSlideShowObjectList*, bool)> walk = [&](TSlideShowObjectList* list, bool closed) {
    for (int i = 0; list && i < list->GetCount(); ++i) {
      TSlideShowObject* obj = list->Items(i);
      if (!obj->GetActive()) continue;
      IPtr<IPlayable> playable = PlayerPlayableOf(obj);
      if (playable && !closed) visit(obj, playable.get());
      if (TSlideShowObjectList* children = obj->GetChildList())
        walk(children, closed || PlayerOffers<IUntimedCollection>(obj));
    }
  };
  if (SlideShow) walk(SlideShow->Objects(), false);
}

void TSlideShowPlayer::ReadNextPassAhead() {
  const std::int64_t next = NextPassStartsAt();
  std::vector<TObjectSerial> wanted;
  if (next >= 0) {
    // Objects of the next pass that start by then are within the look-ahead.
    const std::int64_t reach = GetShowTime() + Properties->LookAheadTime - next;
    if (reach >= 0)
      ForNextPassObjects([&](TSlideShowObject* obj, IPlayable* playable) {
        if (playable->GetStartTime() > reach) return;
        IPtr<IOutputReading> reads = Query<IOutputReading>(static_cast<ISlideShowObject*>(obj));
        if (!reads) return;
        wanted.push_back(obj->GetSerial());
        // Its preparation in this pass comes first (and holds its picture
        // meanwhile).
        if (PlayerListHas(PendingObjects, obj) && !playable->IsInitialized()) return;
        std::unique_ptr<TOutputReading> reading = reads->CreateOutputReading();
        if (reading)
          Readings.AskAhead(obj->GetSerial(), next + playable->GetStartTime(), playable->GetStartTime(),
                            std::shared_ptr<TOutputReading>(std::move(reading)));
      });
  }
  Readings.KeepAheadOnly(wanted);
}

std::int64_t TSlideShowPlayer::NextPassReadingDue(std::int64_t now) {
  constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
  const std::int64_t next = NextPassStartsAt();
  if (next < 0) return never;
  const std::int64_t reachFrom = next - Properties->LookAheadTime;
  // Far from the end: the next pass's start comes within reach first.
  if (reachFrom > now) return reachFrom;
  std::int64_t due = never;
  ForNextPassObjects([&](TSlideShowObject* obj, IPlayable* playable) {
    const std::int64_t at = reachFrom + playable->GetStartTime();
    if (at > now && at < due && Query<IOutputReading>(static_cast<ISlideShowObject*>(obj))) due = at;
  });
  return due;
}
