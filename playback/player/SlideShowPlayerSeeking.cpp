// The player's seeking: the objects running at a time, jumping to a time or
// to an object, and the steps to the next and the previous slide.
#include "playback/player/SlideShowPlayer.h"

#include "playback/player/MusicTimeline.h"
#include "playback/player/PlayerObjectQueries.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowPlayerProperties.h"
#include "slideshow/SoundLists.h"
#include "slideshow/SoundSystem.h"

#include <functional>
#include <limits>

namespace {

// The parent links are followed up to the object without a parent. An object already at the top
// comes back itself, and null gives null.
TSlideShowObject* PlayerTopLevelAncestor(TSlideShowObject* obj) {
  while (obj && obj->GetParentObject()) obj = obj->GetParentObject();
  return obj;
}

}  // namespace

// --- seeking ---

void TSlideShowPlayer::CollectRunningObjects(std::int64_t t, std::vector<TSlideShowObject*>& cursors) {
  if (SlideShow == nullptr) return;
  // Walks down from a list to the objects that get a cursor. A timed sequence with children is
  // entered, while a parallel or untimed collection becomes a cursor as a whole, as does an object
  // without children.
  std::function<void(TSlideShowObjectList*)> collect = [&](TSlideShowObjectList* list) {
    const bool parallel = PlayerOffers<IParallelCollection>(list->GetOwnerSlideShowObject());
    for (int i = 0; i < list->GetCount(); ++i) {
      TSlideShowObject* obj = list->Items(i);
      IPtr<IPlayable> playable = PlayerPlayableOf(obj);
      if (!obj->GetActive() || !playable) continue;
      // In a sequence an object must have started, but in a parallel list a later start is taken
      // too, since each of its members runs on its own time.
      if (!parallel && playable->GetStartTime() > t) continue;
      // The end itself no longer counts: with an end of 5000, t = 4999 still takes the object and
      // t = 5000 passes over it.
      if (PlayerEndOf(obj, playable.get()) - 1 < t) continue;
      TSlideShowObjectList* children = obj->GetChildList();
      if (children && children->GetCount() > 0 && !PlayerOffers<IParallelCollection>(obj) &&
          !PlayerOffers<IUntimedCollection>(obj))
        collect(children);
      else
        cursors.push_back(obj);
      // A sequence runs one object at a time, so the first match ends its list.
      if (!parallel) return;
    }
  };
  collect(SlideShow->Objects());
  // The cursor's list points at the cursor itself, the lists above at the entry after its
  // ancestor. For a picture at index 2 in a chapter at index 0, the inner position becomes 2 and
  // the outer one 1.
  for (TSlideShowObject* obj : cursors) {
    TSlideShowObjectList* list = obj->GetOwnerList();
    if (list) list->PlayPosition = list->IndexOf(obj);
    for (TSlideShowObject* owner = obj->GetParentObject(); owner; owner = owner->GetParentObject())
      if (TSlideShowObjectList* ownerList = owner->GetOwnerList())
        ownerList->PlayPosition = ownerList->IndexOf(owner) + 1;
  }
}

// Reads the show clock, so the clock must already be set to the time wanted.
void TSlideShowPlayer::SyncObjectTimes() {
  const std::int64_t now = GetShowTime();
  for (TSlideShowObject* obj : PlayingObjects)
    if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) playable->SeekTo(now);
}

// Fits pending, playing and music to the show clock, which the caller sets beforehand. Both loops
// go over copies, because stopping one object can take others off the live lists.
void TSlideShowPlayer::ResetSounds() {
  const std::int64_t now = GetShowTime();
  // With now at 10000 and a look-ahead of 3000, pending objects starting from 10000 to 13000 are
  // spared. Those at 9999 or 13001 are stopped.
  const std::int64_t horizon = now + (Properties ? Properties->LookAheadTime : 0);
  for (TSlideShowObject* obj : std::vector<TSlideShowObject*>(PendingObjects)) {
    // A part is gone when its composite was stopped before it.
    if (!PlayerListHas(PendingObjects, obj)) continue;
    // Every pending object leaves the list here, also one that is spared below. That one is merely
    // not stopped, and the look-ahead GoToTime runs next can queue it again.
    PlayerListRemove(PendingObjects, obj);
    if (PlayerListHas(MusicObjects, obj)) {
      DropMusicObject(obj);
      continue;
    }
    IPtr<IPlayable> playable = PlayerPlayableOf(obj);
    if (playable && (playable->GetStartTime() < now || playable->GetStartTime() > horizon)) {
      // Our reference goes first, so that none is held here while the object is released.
      playable.reset();
      StopAndRelease(obj);
    }
  }
  for (TSlideShowObject* obj : std::vector<TSlideShowObject*>(PlayingObjects)) {
    if (!PlayerListHas(PlayingObjects, obj)) continue;
    IPtr<IPlayable> playable = PlayerPlayableOf(obj);
    // The end still counts as playing here: an object ending at 5000 is sought at 5000 and
    // released at 5001.
    if (playable && playable->GetStartTime() <= now && now - 1 < PlayerEndOf(obj, playable.get())) {
      playable->SeekTo(now);
    } else {
      PlayerListRemove(PlayingObjects, obj);
      playable.reset();
      StopAndRelease(obj);
    }
  }
  if (MusicFollowsShow()) {
    TSoundSystem* system = GetSoundSystem();
    // The sound lists are locked before the play list, and both stay locked until the current
    // entry is reset. Keep this order, as two threads taking the locks in opposite orders could
    // block each other.
    IPtr<ISoundListLock> lock = system ? system->LockSoundLists() : nullptr;
    TPlayListLock listLock(Music()->PlayList.get());
    if (lock) lock->GetMusicList()->StopAll();
    Music()->PlayList->ResetCurrent();
  }
}

void TSlideShowPlayer::GoToObject(TSlideShowObject* obj, bool wait) {
  if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) GoToTime(playable->GetStartTime(), wait);
}

// Rebuilds the playing state for time t while the clock stands. The clock must be set before
// ResetSounds and SyncObjectTimes, which both read it.
void TSlideShowPlayer::GoToTime(std::int64_t t, bool wait) {
  // The clock held at the start for the first picture goes from the time
  // sought, as after any seek.
  ScreenHeld = false;
  // EndScreenHold resets the same two fields but may also resume the clock, which has to stand
  // until the objects are in place.
  ScreenFramePaints = -1;
  PauseShowClock();
  ClearCursors(true);
  for (TSlideShowObject* obj : std::vector<TSlideShowObject*>(PlayingObjects))
    if (PlayerListHas(PlayingObjects, obj)) StopAndRelease(obj);
  PlayingObjects.clear();
  CollectRunningObjects(t, Cursors);
  SetShowClock(t);
  ResetSounds();
  // ResetSounds has emptied the pending list, so the look-ahead must run before there is anything
  // to prepare.
  LookAhead(false);
  PrepareObjects(PendingObjects, wait ? -1 : 0);
  LookAhead(false);
  SyncObjectTimes();
  // A show paused by the user stays at the time sought; a step resumes it.
  if (!Paused || Stepping) ResumeShowClock();
  WakeFrameStep();
}

// --- slides ---

bool TSlideShowPlayer::FindSlide(bool forward, std::int64_t r, bool withEntry, TSlideShowObject*& found) {
  found = nullptr;
  // The search starts from what is playing, or from what is waiting when nothing plays.
  std::vector<TSlideShowObject*>& entries = PlayingObjects.empty() ? PendingObjects : PlayingObjects;
  // Forward looks for the earliest start after r, backward for the latest before it. With starts
  // at 0, 4000 and 9000 and r = 4000, that gives 9000 and 0.
  std::int64_t bestStart = 0;
  std::int32_t bestLevel = 0;
  // Looks at obj and (outside closed collections) its descendants.
  std::function<void(TSlideShowObject*, TSlideShowObject*)> consider = [&](TSlideShowObject* obj,
                                                                           TSlideShowObject* entry) {
    if (!obj->GetActive()) return;
    if (IPtr<IPlayable> playable = PlayerPlayableOf(obj)) {
      const std::int64_t start = playable->GetStartTime();
      // Without withEntry the entry itself is no target, but its descendants still are.
      const bool self = obj == entry && !withEntry;
      if (!self) {
        if (forward && start > r && (found == nullptr || start < bestStart)) {
          found = obj;
          bestStart = start;
        }
        if (!forward && start < r && !PlayerOffers<IParallelCollection>(obj)) {
          const std::int32_t level = obj->GetLevel();
          // Of two objects starting together, backward takes the one with the lower level; forward
          // keeps the one found first.
          if (found == nullptr || start > bestStart || (start == bestStart && level < bestLevel)) {
            found = obj;
            bestStart = start;
            bestLevel = level;
          }
        }
      }
    }
    // Such a collection can be found itself, but nothing inside it.
    if (PlayerOffers<IUntimedCollection>(obj)) return;
    if (TSlideShowObjectList* children = obj->GetChildList())
      for (int i = 0; i < children->GetCount(); ++i) consider(children->Items(i), entry);
  };
  for (TSlideShowObject* entry : std::vector<TSlideShowObject*>(entries)) {
    if (entry->InheritsFrom(ClassOf<TBackgroundMusicSlideShowObject>()) || IsPart(entry)) continue;
    TSlideShowObject* top = PlayerTopLevelAncestor(entry);
    TSlideShowObject* before = found;
    consider(top, entry);
    // The neighbour is tried unless this entry's own tree has just given a better match.
    if (found != before && found != nullptr) continue;
    // Failing that, the neighbour at the top level.
    TSlideShowObjectList* topList = top->GetOwnerList();
    if (topList == nullptr) continue;
    const int index = topList->IndexOf(top);
    for (int i = forward ? index + 1 : index - 1; i >= 0 && i < topList->GetCount(); i += forward ? 1 : -1) {
      TSlideShowObject* sibling = topList->Items(i);
      if (sibling->GetActive() && PlayerPlayableOf(sibling)) {
        consider(sibling, entry);
        break;
      }
    }
  }
  return found != nullptr;
}

// Keeps the picture last drawn as the background. It must run before a jump, which releases the
// objects that made that picture.
void TSlideShowPlayer::FreezeFrame() {
  TBitmap32* buffer = GetBackBuffer();
  TBitmap32* background = GetBackground();
  if (buffer && background) background->Draw(0, 0, buffer);
}

// A playing show simply jumps to the slide. A paused one plays a single step, up to PauseAt. With
// fromStart there is no jump, and an object starting exactly now counts as well.
void TSlideShowPlayer::NextSlide(bool fromStart) {
  const std::int64_t now = GetShowTime();
  TSlideShowObject* slide = nullptr;
  if (!FindSlide(true, fromStart ? now - 1 : now, fromStart, slide)) return;
  // FindSlide takes only playable objects, so this is used below without a null check.
  IPtr<IPlayable> playable = PlayerPlayableOf(slide);
  std::int64_t following = -1;
  if (Paused) {
    // The slide after the found one, from its start.
    std::vector<TSlideShowObject*> saved = PlayingObjects;
    TSlideShowObject* after = nullptr;
    const std::int64_t start = playable->GetStartTime();
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    // Finds the earliest start after the slide's own, first within its top-level tree and then in
    // the next active, playable sibling.
    std::function<void(TSlideShowObject*)> scan = [&](TSlideShowObject* obj) {
      if (!obj->GetActive()) return;
      if (IPtr<IPlayable> p = PlayerPlayableOf(obj))
        if (obj != slide && p->GetStartTime() > start && p->GetStartTime() < best) {
          best = p->GetStartTime();
          after = obj;
        }
      if (PlayerOffers<IUntimedCollection>(obj)) return;
      if (TSlideShowObjectList* children = obj->GetChildList())
        for (int i = 0; i < children->GetCount(); ++i) scan(children->Items(i));
    };
    TSlideShowObject* top = PlayerTopLevelAncestor(slide);
    scan(top);
    if (after == nullptr && top->GetOwnerList()) {
      TSlideShowObjectList* topList = top->GetOwnerList();
      for (int i = topList->IndexOf(top) + 1; i < topList->GetCount(); ++i) {
        TSlideShowObject* sibling = topList->Items(i);
        if (sibling->GetActive() && PlayerPlayableOf(sibling)) {
          scan(sibling);
          break;
        }
      }
    }
    if (after) following = best;
  }
  FreezeFrame();
  if (!fromStart) GoToObject(slide, false);
  if (Paused) {
    // The step stops a millisecond before the next slide: a following start of 9000 gives 8999.
    // With none found, a slide ending at 12000 gives 11999.
    PauseAt = following >= 0 ? following - 1 : PlayerEndOf(slide, playable.get()) - 1;
    // Stepping alone makes the frame loop count as running, and lets EndScreenHold start the clock
    // although Paused is set.
    if (fromStart)
      Stepping = true;
    else
      Resume(true);
    WakeFrameStep();
  }
}

void TSlideShowPlayer::PreviousSlide() {
  const std::int64_t now = GetShowTime();
  TSlideShowObject* slide = nullptr;
  // While paused, a slide that began a millisecond ago is passed over too: at 4001 the limit is
  // 4000, so a start at 4000 does not match.
  if (!FindSlide(false, Paused ? now - 1 : now, false, slide)) return;
  IPtr<IPlayable> playable = PlayerPlayableOf(slide);
  FreezeFrame();
  GoToObject(slide, false);
  if (Paused) {
    PauseAt = PlayerEndOf(slide, playable.get()) - 1;
    Resume(true);
  }
}
