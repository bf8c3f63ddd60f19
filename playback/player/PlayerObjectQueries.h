#pragma once
// Small questions the player asks of a show's objects and of its object
// lists while it schedules, plays and seeks: shared by the player's parts.

#include "slideshow/PlayableSlideShowObject.h"
#include "slideshow/SlideShowObject.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Nil when the object does not play.
inline IPtr<IPlayable> PlayerPlayableOf(TSlideShowObject* obj) {
  return obj ? Query<IPlayable>(static_cast<ISlideShowObject*>(obj)) : nullptr;
}

template <class I>
inline bool PlayerOffers(TSlideShowObject* obj) {
  return obj != nullptr && Query<I>(static_cast<ISlideShowObject*>(obj)) != nullptr;
}

inline bool PlayerListHas(const std::vector<TSlideShowObject*>& list, TSlideShowObject* obj) {
  return std::find(list.begin(), list.end(), obj) != list.end();
}

inline void PlayerListRemove(std::vector<TSlideShowObject*>& list, TSlideShowObject* obj) {
  list.erase(std::remove(list.begin(), list.end(), obj), list.end());
}

// Where the object ends in show time.
inline std::int64_t PlayerEndOf(TSlideShowObject* obj, IPlayable* playable) {
  return std::int64_t(playable->GetStartTime()) + obj->GetDuration();
}
