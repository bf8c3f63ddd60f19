#pragma once
// A way to stop work a thread does for someone who may stop wanting it (a
// preview's picture load the user moved away from). Whoever owns the work
// calls Stop from any thread; the thread names the stop as its current one
// while the work runs, so that a long wait deep inside the work (the
// metafile helper's answer) finds it without every layer in between handing
// it down, and ends early. A thread that names none is never stopped.

#include "framework/vcl/ThreadCurrent.h"

#include <atomic>

class TWorkStop {
public:
  TWorkStop();
  ~TWorkStop();
  TWorkStop(const TWorkStop&) = delete;
  TWorkStop& operator=(const TWorkStop&) = delete;

  // Any thread, any number of times.
  void Stop();
  bool Stopped() const { return FStopped.load(); }
  // A descriptor that polls readable once Stop was called, for a wait on
  // descriptors; -1 when none could be had (Stopped still answers).
  int WaitDescriptor() const { return FDescriptor; }

private:
  std::atomic<bool> FStopped{false};
  int FDescriptor = -1;
};

// Names a stop the current thread's for its lifetime, then the one before.
using TCurrentWorkStop = TThreadCurrent<TWorkStop>;
template <>
TWorkStop*& TThreadCurrent<TWorkStop>::Slot();

// The stop of the work this thread does now; nil for none.
inline TWorkStop* CurrentWorkStop() { return TCurrentWorkStop::Get(); }
