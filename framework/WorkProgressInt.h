#pragma once
// Telling the user that work is going on: the modal busy window, shown while
// the main thread is blocked, and the busy indicator, which only switches the
// main window's spinner on and off and may be used from any thread.

#include "framework/vcl/Interface.h"

#include <string>

struct IWorkProgress : IInterface {
  BV_GUID(IWorkProgress, "{50B88009-1645-49F0-8A1F-377121F80876}")
  // Shows the busy window with the caption; nested calls only change the
  // caption, and each needs its own StopWorking.
  virtual void StartWorking(const std::string& caption) = 0;
  // A non-empty caption replaces the shown one; the window repaints at once.
  virtual void SetWorkingCaption(const std::string& caption) = 0;
  // Undoes one StartWorking; the last one closes the window. Without a window
  // it does nothing.
  virtual void StopWorking() = 0;
};

struct INonModalWorkProgress : IInterface {
  BV_GUID(INonModalWorkProgress, "{C0474B91-81E8-4E7E-97FA-A2E2D7CC0DB4}")
  // Nested like IWorkProgress: the first start switches the spinner on, the
  // matching last stop switches it off. Any thread.
  virtual void StartWorking() = 0;
  // Passes one step on to the spinner.
  virtual void PulseWorking() = 0;
  virtual void StopWorking() = 0;
};
