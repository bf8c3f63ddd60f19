#pragma once
// Work of a playing show that must happen on time even when drawing is slow
// (sound and music fades, the music scheduler): the player keeps such events
// in a locked list and runs the due ones before each frame and, in the
// real-time player, every 50 ms from its events thread.
//
// Lock order of playback: the high-priority event list first, then the sound
// lists, then the play list. Freeing an event takes it out of its player's
// list under the list's lock, so free events only where that lock may be
// taken (holding it already, or holding no lock that ranks after it).

#include "framework/vcl/Object.h"

#include <cstddef>
#include <mutex>
#include <vector>

class TSlideShowPlayerInterface;

class THighPriorityEvent : public TObject {
  BV_CLASS(THighPriorityEvent, TObject)
public:
  explicit THighPriorityEvent(TSlideShowPlayerInterface* player) : Player(player) {}
  // Takes the event out of the player's list, so the list never keeps a
  // freed event.
  ~THighPriorityEvent() override;

  // Runs the event; True when it is finished. The base is finished at once.
  virtual bool Execute() { return true; }
  // Takes the event out of its player's list under the list's lock; nothing
  // when the player has no list.
  void Remove();

  TSlideShowPlayerInterface* Player;
  // The player frees the event once it finished.
  bool FreeWhenDone = false;
};

// The player's list of high-priority events. It owns none of them: an event
// is freed by whoever made it, or by the player when FreeWhenDone is set.
// Every operation takes the list's lock, which is re-entrant: an event that
// runs while its holder keeps the lock may add and remove events.
class THighPriorityEventList {
public:
  THighPriorityEventList() = default;
  THighPriorityEventList(const THighPriorityEventList&) = delete;
  THighPriorityEventList& operator=(const THighPriorityEventList&) = delete;

  // Appends the event (once: an event already listed stays where it is).
  void Add(THighPriorityEvent* event);
  // False when the event is not listed.
  bool Remove(THighPriorityEvent* event);
  bool Contains(THighPriorityEvent* event);
  std::size_t Count();
  // The events in order, copied under the lock: a pass over them is not
  // disturbed by events that add or remove others.
  std::vector<THighPriorityEvent*> Snapshot();
  // For a pass that holds the lock throughout (std::lock_guard on it).
  std::recursive_mutex& Lock() { return FLock; }

private:
  std::recursive_mutex FLock;
  std::vector<THighPriorityEvent*> FEvents;
};
