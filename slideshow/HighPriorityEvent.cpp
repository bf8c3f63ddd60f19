/*
 * Keeps the player's list of event pointers free of duplicates and of destroyed events, with each
 * list operation under the same re-entrant lock. Destroying an event goes through its own Remove
 * to the list's Remove.
 */
#include "slideshow/HighPriorityEvent.h"

#include "slideshow/SlideShowPlayerInterface.h"

#include <algorithm>

THighPriorityEvent::~THighPriorityEvent() { Remove(); }

void THighPriorityEvent::Remove() {
  // An event made without a player was never reachable through one, so there is nothing to take
  // out.
  if (Player == nullptr) return;
  if (THighPriorityEventList* list = Player->GetHighPriorityEvents()) list->Remove(this);
}

void THighPriorityEventList::Add(THighPriorityEvent* event) {
  if (event == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(FLock);
  if (std::find(FEvents.begin(), FEvents.end(), event) == FEvents.end()) FEvents.push_back(event);
}

bool THighPriorityEventList::Remove(THighPriorityEvent* event) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  const auto found = std::find(FEvents.begin(), FEvents.end(), event);
  // Removing twice is harmless: an explicit Remove may precede the one in the destructor.
  if (found == FEvents.end()) return false;
  FEvents.erase(found);
  return true;
}

bool THighPriorityEventList::Contains(THighPriorityEvent* event) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return std::find(FEvents.begin(), FEvents.end(), event) != FEvents.end();
}

std::size_t THighPriorityEventList::Count() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return FEvents.size();
}

std::vector<THighPriorityEvent*> THighPriorityEventList::Snapshot() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  return FEvents;
}
