#include "framework/NonModalWorkProgress.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/TimerManagerInt.h"
#include "framework/WorkingIndicatorInt.h"
#include "platform/MainThread.h"

void TNonModalWorkProgress::StartWorking() {
  if (++FNestCount == 1) SwitchFromAnyThread(true);
}

void TNonModalWorkProgress::StopWorking() {
  // A stop without a start is ignored: a count below 0 would keep the next
  // start from switching the spinner on.
  std::int32_t count = FNestCount.load();
  do {
    if (count <= 0) return;
  } while (!FNestCount.compare_exchange_weak(count, count - 1));
  if (count == 1) SwitchFromAnyThread(false);
}

void TNonModalWorkProgress::PulseWorking() {
  auto pulse = [] {
    if (IPtr<IWorkingIndicator> indicator = TryCreateInterface<IWorkingIndicator>()) indicator->PulseWorking();
  };
  if (IsMainThread())
    pulse();
  else
    Queue(pulse);
}

void TNonModalWorkProgress::SwitchIndicator(bool start) {
  // A switch that came late only applies while the count still calls for it.
  // Any count above 0 still means work: a second start that came before the
  // first one's timer ran must not keep the spinner off.
  const std::int32_t count = FNestCount.load();
  if (start ? count <= 0 : count != 0) return;
  IPtr<IWorkingIndicator> indicator = TryCreateInterface<IWorkingIndicator>();
  if (!indicator) return;
  if (start)
    indicator->StartWorking();
  else
    indicator->StopWorking();
}

void TNonModalWorkProgress::SwitchFromAnyThread(bool start) {
  if (IsMainThread()) {
    SwitchIndicator(start);
    return;
  }
  // The handler holds the indicator object, so a timer still pending when the
  // last other reference goes keeps it alive until it has run.
  IPtr<TNonModalWorkProgress> self(this);
  IPtr<ITimerManager> timers = TryCreateInterface<ITimerManager>();
  if (!timers) {
    // Without a timer manager the main-thread queue does the same hand-over.
    Queue([self, start] { self->SwitchIndicator(start); });
    return;
  }
  IPtr<ITimerItem> timer = timers->CreateTimer();
  timer->SetInterval(1);
  timer->SetSynchronized(true);
  timer->SetRepeating(false);
  timer->SetOnTimer([self, start](ITimerItem* sender, std::uint32_t, ITimerManager* manager) {
    if (manager != nullptr) manager->DeleteTimer(sender);
    self->SwitchIndicator(start);
  });
  timer->SetEnabled(true);
}
