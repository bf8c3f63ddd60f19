/*
 * Runs a handler once after a delay, on a timer manager timer or a fallback QTimer. Start first
 * calls Stop, then arms a new run; the callback checks the shared state before it calls the
 * handler.
 */
#include "browser/services/OneShotTimer.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/TimerManagerInt.h"

#include <QTimer>

#include <algorithm>
#include <climits>

// Held by shared pointer so that a callback can tell whether the owner still exists.
struct TOneShotTimer::TState {
  std::function<void()> Handler;
  // Counts the starts; a firing of an older one finds another number here.
  std::uint64_t Generation = 0;
  bool Active = false;
  IPtr<ITimerManager> Manager;
  IPtr<ITimerItem> Timer;
};

TOneShotTimer::TOneShotTimer(std::function<void()> handler) : FState(std::make_shared<TState>()) {
  FState->Handler = std::move(handler);
}

TOneShotTimer::~TOneShotTimer() { Stop(); }

void TOneShotTimer::Start(std::uint32_t interval) {
  Stop();
  interval = std::max<std::uint32_t>(interval, 1);
  TState& state = *FState;
  const std::uint64_t generation = ++state.Generation;
  state.Active = true;
  state.Manager = TryCreateInterface<ITimerManager>();
  if (!state.Manager) {
    if (!FFallbackTimer) {
      FFallbackTimer = std::make_unique<QTimer>();
      FFallbackTimer->setSingleShot(true);
      QObject::connect(FFallbackTimer.get(), &QTimer::timeout, [this] {
        FState->Active = false;
        FState->Handler();
      });
    }
    // QTimer takes an int, so 3000000000 ms is capped at 2147483647.
    FFallbackTimer->start(static_cast<int>(std::min<std::uint32_t>(interval, INT_MAX)));
    return;
  }
  state.Timer = state.Manager->CreateTimer();
  state.Timer->SetInterval(interval);
  state.Timer->SetRepeating(false);
  state.Timer->SetSynchronized(true);
  // The handler runs in the main thread, maybe after the owner has gone: it
  // holds the state only weakly.
  std::weak_ptr<TState> weak = FState;
  state.Timer->SetOnTimer([weak, generation](ITimerItem* sender, std::uint32_t, ITimerManager* manager) {
    // Deletes the timer even when the firing turns out to be stale.
    if (manager != nullptr) manager->DeleteTimer(sender);
    const std::shared_ptr<TState> fired = weak.lock();
    if (!fired || !fired->Active || fired->Generation != generation) return;
    // The state is reset before the handler runs, so the handler may call Start again without its
    // new run being wiped out. The local shared pointer keeps the state alive meanwhile.
    fired->Active = false;
    fired->Timer = nullptr;
    fired->Manager = nullptr;
    fired->Handler();
  });
  state.Timer->SetEnabled(true);
}

void TOneShotTimer::Stop() {
  TState& state = *FState;
  // Start raises the number twice, here and itself: the first run gets 2, and a later Stop makes
  // it 3, so a late firing carrying 2 is ignored.
  ++state.Generation;
  state.Active = false;
  if (FFallbackTimer) FFallbackTimer->stop();
  if (state.Timer) {
    state.Timer->SetOnTimer(nullptr);
    state.Timer->SetEnabled(false);
    if (state.Manager) state.Manager->DeleteTimer(state.Timer.get());
  }
  state.Timer = nullptr;
  state.Manager = nullptr;
}

bool TOneShotTimer::Active() const { return FState->Active; }
