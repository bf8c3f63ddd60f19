/*
 * Lets a preparation step wait for a slow reading without blocking the main thread. BeginStep
 * notes whose step is running; Await then either hands over a finished reading or files a request
 * and throws EStepReadingPending, so the step has to run again later. StartNext gives one request
 * at a time to a worker, and its completion marks the entry done, starts the next and calls
 * OnDone. Readings asked ahead share the same list but stay out of Await's reach until
 * BeginNextPass turns them into ordinary ones.
 */
#include "playback/player/PlayerStepReadings.h"

#include "views/preview/PreviewLoader.h"

#include <algorithm>
#include <utility>

TPlayerStepReadings::TPlayerStepReadings() = default;

// The loaders go while the object is still whole, because their deliveries use it.
TPlayerStepReadings::~TPlayerStepReadings() { FReadings.clear(); }

void TPlayerStepReadings::BeginStep(TObjectSerial serial, std::int64_t startsAt, std::int64_t showTime) {
  FStepSerial = serial;
  FStepStartsAt = startsAt;
  FStepTime = showTime;
}

std::shared_ptr<TOutputReading> TPlayerStepReadings::Await(std::shared_ptr<TOutputReading> wanted) {
  for (const std::unique_ptr<TEntry>& entry : FReadings) {
    if (entry->Ahead || entry->Serial != FStepSerial || !entry->Reading || !entry->Reading->SameAs(*wanted)) continue;
    // The same reading asked for again while it is queued or running adds no second entry.
    if (!entry->Done) throw EStepReadingPending();
    entry->Loader.reset();
    // Only the reading leaves; the entry stays with a null one, so Waits still reports the object
    // while Running no longer counts it.
    return std::move(entry->Reading);
  }
  auto entry = std::make_unique<TEntry>();
  entry->Serial = FStepSerial;
  entry->StartsAt = FStepStartsAt;
  entry->AskedAt = FStepTime;
  entry->Reading = std::move(wanted);
  FReadings.push_back(std::move(entry));
  StartNext();
  throw EStepReadingPending();
}

void TPlayerStepReadings::StartNext() {
  TEntry* next = nullptr;
  for (const std::unique_ptr<TEntry>& entry : FReadings) {
    // Checked before the loader, because a finished entry keeps its loader until it is taken and
    // would otherwise look like a running one.
    if (entry->Done || !entry->Reading) continue;
    if (entry->Loader) return;
    // The first asked among those that start first.
    if (next == nullptr || entry->StartsAt < next->StartsAt) next = entry.get();
  }
  if (next == nullptr) return;
  next->Loader = std::make_unique<TPreviewLoader>();
  // The worker holds its own share of the reading, so erasing the entry does not free it during
  // Read.
  const std::shared_ptr<TOutputReading> reading = next->Reading;
  // The delivery comes only while the loader, and so its entry, exists.
  next->Loader->Start<bool>(
      [reading] {
        reading->Read();
        return true;
      },
      [this, next](bool&) {
        // Done is set first, or StartNext would take this entry for a running one and start
        // nothing. The raw pointer survives growth of the list, which moves the owning pointers
        // and not the entries.
        next->Done = true;
        StartNext();
        if (OnDone) OnDone();
      });
}

bool TPlayerStepReadings::Running(TObjectSerial serial) const {
  return std::any_of(FReadings.begin(), FReadings.end(), [serial](const std::unique_ptr<TEntry>& entry) {
    return !entry->Ahead && entry->Serial == serial && entry->Reading && !entry->Done;
  });
}

bool TPlayerStepReadings::Waits(TObjectSerial serial, std::int64_t& askedAt) const {
  bool found = false;
  for (const std::unique_ptr<TEntry>& entry : FReadings) {
    if (entry->Ahead || entry->Serial != serial) continue;
    // The first match overwrites the caller's value and later ones can only lower it; without a
    // match askedAt is left untouched.
    askedAt = found ? std::min(askedAt, entry->AskedAt) : entry->AskedAt;
    found = true;
  }
  return found;
}

template <class P>
void TPlayerStepReadings::Forget(P forgotten) {
  const auto before = FReadings.size();
  FReadings.erase(std::remove_if(FReadings.begin(), FReadings.end(),
                                 [&](const std::unique_ptr<TEntry>& entry) { return forgotten(*entry); }),
                  FReadings.end());
  // Erasing an entry destroys its loader, which may have been the running one, so the free turn is
  // passed on.
  if (FReadings.size() != before) StartNext();
}

void TPlayerStepReadings::KeepOnly(const std::vector<TObjectSerial>& serials) {
  Forget([&](const TEntry& entry) {
    return !entry.Ahead && std::find(serials.begin(), serials.end(), entry.Serial) == serials.end();
  });
}

void TPlayerStepReadings::AskAhead(TObjectSerial serial, std::int64_t passStartsAt, std::int64_t startsAt,
                                   std::shared_ptr<TOutputReading> reading) {
  if (!reading) return;
  for (const std::unique_ptr<TEntry>& entry : FReadings)
    if (entry->Ahead && entry->Serial == serial && entry->Reading && entry->Reading->SameAs(*reading)) return;
  auto entry = std::make_unique<TEntry>();
  entry->Serial = serial;
  // After every reading of this pass.
  entry->StartsAt = passStartsAt;
  entry->Ahead = true;
  // The real start is set aside until the pass changes: an object due at 2000 in a pass beginning
  // at 60000 queues as 60000 now, behind one due at 45000, and as 2000 afterwards.
  entry->AheadStartsAt = startsAt;
  entry->Reading = std::move(reading);
  FReadings.push_back(std::move(entry));
  StartNext();
}

bool TPlayerStepReadings::AskedAhead(TObjectSerial serial) const {
  return std::any_of(FReadings.begin(), FReadings.end(), [serial](const std::unique_ptr<TEntry>& entry) {
    return entry->Ahead && entry->Serial == serial;
  });
}

bool TPlayerStepReadings::ReadAhead(TObjectSerial serial) const {
  return std::any_of(FReadings.begin(), FReadings.end(), [serial](const std::unique_ptr<TEntry>& entry) {
    // One finished reading is enough, even if another for the same object is still waiting.
    return entry->Ahead && entry->Serial == serial && entry->Done;
  });
}

void TPlayerStepReadings::KeepAheadOnly(const std::vector<TObjectSerial>& serials) {
  Forget([&](const TEntry& entry) {
    return entry.Ahead && std::find(serials.begin(), serials.end(), entry.Serial) == serials.end();
  });
}

void TPlayerStepReadings::BeginNextPass() {
  // Must come before the flags are cleared below, since afterwards old and new entries could not
  // be told apart.
  Forget([](const TEntry& entry) { return !entry.Ahead; });
  for (const std::unique_ptr<TEntry>& entry : FReadings) {
    entry->Ahead = false;
    entry->StartsAt = entry->AheadStartsAt;
    // Asked before the pass began: an object waits for it from its start.
    entry->AskedAt = 0;
  }
  StartNext();
}

void TPlayerStepReadings::Clear() { FReadings.clear(); }
