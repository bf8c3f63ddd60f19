// The preparation steps that read aside, and the show clock that stands
// while an object whose time has come waits for what is read or drawn for it:
// no window of the player waits for a picture file or a metafile helper, and
// a late picture still gets its whole time. The music stands with that
// clock, so that pictures and music stay together as the show was made.
#include "playback/player/SlideShowPlayer.h"

#include "playback/player/PlayerObjectQueries.h"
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
  if (!ReadsAside) return;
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
    if (!Paused || Stepping) ResumeShowClock();
  }
  HoldMusicWithClock();
  // The music begins with the first picture, not under a black screen.
  if (MusicWaitsForStart && !ClockHeld) {
    MusicWaitsForStart = false;
    HighPriorityEvents.Add(NewObject<TBackgroundMusicHighPriorityEvent>(this));
  }
}

void TSlideShowPlayer::HoldMusicWithClock() {
  const bool hold = ClockHeld;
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
