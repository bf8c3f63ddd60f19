#pragma once
// The player's high-priority events of the background music: the linear
// volume fade on the music time, the run-time data the player keeps for each
// play-list item, and the scheduler that starts, fades and ends the items at
// their places in the music timeline. They run on the player's events thread
// under the sound-list lock (see SlideShowPlayer.h for the lock order).

#include "slideshow/HighPriorityEvent.h"
#include "slideshow/SoundSlideShowObject.h"

#include <cstdint>
#include <vector>

class TMusicPlayListItem;
class TMusicProperties;
class TSlideShowPlayer;
class TSlideShowSound;

// A linear volume fade on the player's music time: of one sound (a music
// item's), of the sound list, of the music list or of both lists.
class TFadeBackgroundMusicHighPriorityEvent : public THighPriorityEvent {
  BV_CLASS(TFadeBackgroundMusicHighPriorityEvent, THighPriorityEvent)
public:
  explicit TFadeBackgroundMusicHighPriorityEvent(TSlideShowPlayer* player);
  // Under the sound-list lock. True once Duration has passed; at once
  // without a sound system or, for target 0, without a sound.
  bool Execute() override;

  std::int32_t Duration = 0;
  std::uint8_t StartVolume = 0;
  std::uint8_t StartMusicVolume = 0;
  std::uint8_t TargetVolume = 0;
  std::int64_t FadeStart = -1;
  // The music time at which the fade was asked for while the events run
  // (-1: none): it counts from there, not from the events pass after it, so
  // that a fade as long as the show's last object is done with it.
  std::int64_t AskedAt = -1;
  TSlideShowSound* Sound = nullptr;
  std::uint8_t Target = fkObjectSound;

private:
  TSlideShowPlayer* FOwner;
};

// How far opening a play-list item's file has come (its sound, once open,
// is the item's Sound).
enum TMusicItemOpenState : std::uint8_t {
  mosNone = 0,     // not asked for, or open
  mosOpening = 1,  // a web address opening in the background
  mosFailed = 2    // it did not open; it is not tried again in this play
};

// What the player keeps for one play-list item while a show plays (the
// item's run-time data slot). Everything but the fade fields is read and
// written under the play-list lock.
class TBackgroundMusicRuntimeData : public TObject {
  BV_CLASS(TBackgroundMusicRuntimeData, TObject)
public:
  TBackgroundMusicRuntimeData() = default;
  // Frees the fade (it leaves the event list under the list's lock).
  ~TBackgroundMusicRuntimeData() override;
  void FreeFade();

  // In the timeline of the current cycle; -1 while an end before it is
  // unknown.
  std::int32_t TimelineStart = -1;
  TFadeBackgroundMusicHighPriorityEvent* FadeEvent = nullptr;
  bool FadeInActive = false;
  bool FadeOutActive = false;
  std::uint8_t OpenState = mosNone;
  // Its sound was started in this cycle.
  bool Sounding = false;
  // It ended in this cycle.
  bool Ended = false;
  // The end of an item of unknown length in this cycle: where its sound
  // ended by itself, or its start when it did not open; -1 before.
  std::int64_t MeasuredEnd = -1;
};

// The background-music scheduler: starts, fades and ends the play-list items
// at their places in the music timeline; freed by the player when done.
class TBackgroundMusicHighPriorityEvent : public THighPriorityEvent {
  BV_CLASS(TBackgroundMusicHighPriorityEvent, THighPriorityEvent)
public:
  explicit TBackgroundMusicHighPriorityEvent(TSlideShowPlayer* player);
  bool Execute() override;

  std::vector<TMusicPlayListItem*> ActiveItems;
  // The length of the current cycle: the end of the last item, once every
  // end in the cycle is known; -1 before, -2 until first computed.
  std::int64_t CycleLength = -2;
  std::int64_t Cycle = 0;
  // The music time at which the current cycle began.
  std::int64_t CycleStart = 0;

private:
  void StartDueItems(std::int64_t t);
  // Plays the item's open sound from position.
  void StartItem(TMusicPlayListItem* item, std::int64_t position);
  void FadesAndEnds(std::int64_t t);
  void StopAllItems();
  // Forgets what the last cycle learnt: ends measured, items ended.
  void BeginCycle();

  TSlideShowPlayer* FOwner;
  TMusicProperties* FMusic = nullptr;
};
