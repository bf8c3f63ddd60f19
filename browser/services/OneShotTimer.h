#pragma once
// A one-shot timer whose handler runs in the main thread: a timer of the
// program's timer manager, so that it follows the program's clock, or a Qt
// timer where there is no timer manager.
//
// Every start makes a timer of its own, so a firing already on its way from
// an earlier start, or one that arrives after Stop or after the owner has
// gone, does nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

class TOneShotTimer {
public:
  explicit TOneShotTimer(std::function<void()> handler);
  ~TOneShotTimer();
  TOneShotTimer(const TOneShotTimer&) = delete;
  TOneShotTimer& operator=(const TOneShotTimer&) = delete;

  // Starts afresh: the handler runs once, interval ms from now (0 counts as 1).
  void Start(std::uint32_t interval);
  void Stop();
  // True from Start until the handler runs or Stop.
  bool Active() const;

private:
  struct TState;
  std::shared_ptr<TState> FState;
  std::unique_ptr<QTimer> FFallbackTimer;
};
