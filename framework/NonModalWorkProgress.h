#pragma once
// The busy indicator: a nesting counter around the main window's spinner
// (IWorkingIndicator). Start and stop may come from any thread; the spinner
// is only ever called in the main thread. The spinner is looked up in the
// interface factory at each switch, so it may come and go; without one the
// indicator only counts.

#include "framework/InterfaceImp.h"
#include "framework/WorkProgressInt.h"

#include <atomic>
#include <cstdint>

class TNonModalWorkProgress : public TInterfaceImp, public INonModalWorkProgress {
  BV_CLASS(TNonModalWorkProgress, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, INonModalWorkProgress)
public:
  // The first start and the last stop switch the spinner: directly in the
  // main thread; from another thread through a one-shot 1 ms timer of the
  // timer manager, whose handler runs in the main thread and switches only
  // when the count still calls for it (so a stop that overtakes its start's
  // timer leaves the spinner off).
  void StartWorking() override;
  void PulseWorking() override;
  void StopWorking() override;

  std::int32_t GetNestCount() const { return FNestCount.load(); }

private:
  // Switches the spinner on (start) while the count is above 0, or off while
  // it is 0; main thread only.
  void SwitchIndicator(bool start);
  void SwitchFromAnyThread(bool start);

  std::atomic<std::int32_t> FNestCount{0};
};
