#pragma once
// What a player's preparation step would otherwise wait for on the window's
// thread (a picture file read, a metafile drawn by the helper program), done
// on a worker instead. While a player runs an object's preparation step it
// names its readings the thread's current ones; a step that would read or
// draw asks them for the reading's result instead (Await). Until the result
// is there the step ends early by EStepReadingPending, having changed
// nothing that running it again would not set anew, and the player runs it
// again once the reading is done. Without current readings (every other
// caller: previews, thumbnails, a player that prepares inline) the step
// reads and draws itself, as before.
//
// Main thread: the readings touch no object (TOutputReading), so they run on
// any thread; their results are handed over through the main-thread queue.

#include "framework/vcl/ThreadCurrent.h"
#include "platform/Exception.h"
#include "slideshow/SlideShowObjectInterfaces.h"

#include <memory>

// A step asked for a reading that is not done yet: it runs again later.
class EStepReadingPending : public Exception {
public:
  EStepReadingPending();
};

class TStepReadings {
public:
  virtual ~TStepReadings() = default;
  // The done reading like wanted (TOutputReading::SameAs) of the object whose
  // step runs, handed over; while there is none, raises EStepReadingPending,
  // after starting wanted unless one like it runs already.
  virtual std::shared_ptr<TOutputReading> Await(std::shared_ptr<TOutputReading> wanted) = 0;
};

// Names readings (nil: none) the current thread's for its lifetime, then the
// ones before.
using TCurrentStepReadings = TThreadCurrent<TStepReadings>;
template <>
TStepReadings*& TThreadCurrent<TStepReadings>::Slot();

// The readings of the step this thread runs now; nil for none.
inline TStepReadings* CurrentStepReadings() { return TCurrentStepReadings::Get(); }
