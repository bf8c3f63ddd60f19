/*
 * Gives each thread its own slot for current readings, null at first.
 */
#include "slideshow/StepReadings.h"

EStepReadingPending::EStepReadingPending() : Exception("The step waits for a reading") {}

template <>
TStepReadings*& TThreadCurrent<TStepReadings>::Slot() {
  thread_local TStepReadings* current = nullptr;
  return current;
}
