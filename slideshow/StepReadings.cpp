#include "slideshow/StepReadings.h"

namespace {
thread_local TStepReadings* ThisThreadsStepReadings = nullptr;
}  // namespace

EStepReadingPending::EStepReadingPending() : Exception("The step waits for a reading") {}

TStepReadings* CurrentStepReadings() { return ThisThreadsStepReadings; }

TCurrentStepReadings::TCurrentStepReadings(TStepReadings* readings) : FPrevious(ThisThreadsStepReadings) {
  ThisThreadsStepReadings = readings;
}

TCurrentStepReadings::~TCurrentStepReadings() { ThisThreadsStepReadings = FPrevious; }
