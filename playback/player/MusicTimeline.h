#pragma once
// The music timeline of a play: where each play-list item starts and ends
// in the current cycle, as far as the ends are known, read from the run-time
// data the player gives each item; and the play list's own lock, which guards
// that data.

#include <cstdint>

class TBackgroundMusicRuntimeData;
class TMusicPlayList;
class TMusicPlayListItem;
class TSlideShowObject;

// Holds a play list's own lock.
class TPlayListLock {
public:
  explicit TPlayListLock(TMusicPlayList* list);
  ~TPlayListLock();
  TPlayListLock(const TPlayListLock&) = delete;
  TPlayListLock& operator=(const TPlayListLock&) = delete;

private:
  TMusicPlayList* FList;
};

// The player's data of the item; nil when it has none (no show playing).
TBackgroundMusicRuntimeData* MusicRuntimeOf(TMusicPlayListItem* item);

// The item's end in the timeline: its start plus its play length, or, for an
// item of unknown length, the end measured in this cycle; -1 while unknown.
std::int64_t TimelineEndOf(TMusicPlayListItem* item);

// Places the items one after another, each after the end and the gap of the
// one before and its own delay, as far as the ends are known: the items after
// one whose end is not known yet (a file not opened yet, or a sound of unknown
// length still playing) keep the start -1 until it is.
void LayOutMusicTimeline(TMusicPlayList* list);

// The end of the last item, once every end of the cycle is known; else -1.
std::int64_t MusicCycleEnd(TMusicPlayList* list);

// Whether the file of a music object's item (a TBackgroundMusicSlideShowObject)
// did not open.
bool MusicOpenFailed(TSlideShowObject* obj);
