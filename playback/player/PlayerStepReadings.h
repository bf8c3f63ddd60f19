#pragma once
// The player's side of the readings its preparation steps wait for
// (slideshow/StepReadings.h): a reading runs on a worker (TPreviewLoader) and
// comes back through the main-thread queue, where it waits, noted as done,
// until the step that asked for it runs again and takes it. One reading runs
// at a time, the one for the object that starts first: picture loads take
// turns program-wide anyway, and so a drawing for a later picture never
// keeps the next one waiting behind it.
//
// The readings belong to the object whose step asked (by its serial, never
// its address), and a taken one stays noted until the player forgets the
// object (it is prepared, or dropped): so the player knows which objects are
// still on their way. An object dropped takes its readings along: a reading
// still running is stopped, which kills a metafile helper at once, and what
// it brings is discarded.
//
// A show that starts again by itself has the readings of its next pass's
// first objects asked ahead (AskAhead): they run after every reading of this
// pass, no step of this pass takes them, and a restart keeps them as the new
// pass's own (BeginNextPass), so that the first picture is read by the time
// the show starts over.
//
// Main thread only.

#include "slideshow/ObjectSerials.h"
#include "slideshow/StepReadings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TPreviewLoader;

class TPlayerStepReadings : public TStepReadings {
public:
  TPlayerStepReadings();
  ~TPlayerStepReadings() override;
  TPlayerStepReadings(const TPlayerStepReadings&) = delete;
  TPlayerStepReadings& operator=(const TPlayerStepReadings&) = delete;

  // Called in the main thread when a reading is done (the player wakes).
  std::function<void()> OnDone;

  // The object whose step runs now, when it starts, and the show time the
  // step sees.
  void BeginStep(TObjectSerial serial, std::int64_t startsAt, std::int64_t showTime);
  std::shared_ptr<TOutputReading> Await(std::shared_ptr<TOutputReading> wanted) override;

  // A reading of the object is still to be done: its steps need not run yet.
  bool Running(TObjectSerial serial) const;
  // The object has readings (to be done, done or taken); askedAt, the
  // earliest show time at which one of them was asked for.
  bool Waits(TObjectSerial serial, std::int64_t& askedAt) const;
  // Forgets this pass's readings of every object but these.
  void KeepOnly(const std::vector<TObjectSerial>& serials);
  // The reading for the object's step in the show's next pass, which starts
  // there at startsAt (in that pass's time; passStartsAt in this one's),
  // unless one like it is asked ahead already.
  void AskAhead(TObjectSerial serial, std::int64_t passStartsAt, std::int64_t startsAt,
                std::shared_ptr<TOutputReading> reading);
  // A reading of the object is asked ahead for the next pass; and read.
  bool AskedAhead(TObjectSerial serial) const;
  bool ReadAhead(TObjectSerial serial) const;
  // Forgets the readings asked ahead of every object but these.
  void KeepAheadOnly(const std::vector<TObjectSerial>& serials);
  // The show starts over: this pass's readings are forgotten, those asked
  // ahead are the new pass's.
  void BeginNextPass();
  void Clear();

private:
  struct TEntry {
    TObjectSerial Serial = NoObjectSerial;
    std::int64_t StartsAt = 0;
    std::int64_t AskedAt = 0;
    // Asked ahead for the next pass; where the object starts in that pass.
    bool Ahead = false;
    std::int64_t AheadStartsAt = 0;
    // Nil once taken.
    std::shared_ptr<TOutputReading> Reading;
    // Nil until it starts.
    std::unique_ptr<TPreviewLoader> Loader;
    bool Done = false;
  };
  // Starts the waiting reading whose object starts first, unless one runs.
  void StartNext();
  // Forgets the entries the predicate names, and starts the next reading.
  template <class P>
  void Forget(P forgotten);

  // In the order asked.
  std::vector<std::unique_ptr<TEntry>> FReadings;
  TObjectSerial FStepSerial = NoObjectSerial;
  std::int64_t FStepStartsAt = 0;
  std::int64_t FStepTime = 0;
};
