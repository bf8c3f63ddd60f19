#pragma once
// The main window's busy spinner, registered in the interface factory by the
// main window. The busy indicator (INonModalWorkProgress) calls it, always in
// the main thread.

#include "framework/vcl/Interface.h"

struct IWorkingIndicator : IInterface {
  BV_GUID(IWorkingIndicator, "{6D1629C9-02AD-46E5-8604-6D592126AFEA}")
  // Starts the spinner.
  virtual void StartWorking() = 0;
  // One step of the work; the spinner turns by its own timer and ignores it.
  virtual void PulseWorking() = 0;
  // Lets the spinner stop.
  virtual void StopWorking() = 0;
};
