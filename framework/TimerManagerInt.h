#pragma once
// Timers that need neither a window nor the message loop. Each timer fires on
// a short-lived thread of its own; by default its events run in the main thread.

#include "framework/vcl/Interface.h"

#include <cstdint>
#include <functional>

struct ITimerItem;
struct ITimerManager;

// Called each time the interval has passed while the timer is enabled; elapsed
// is the time in ms since the timer was enabled, at the moment it became due.
using TTimerItemEvent = std::function<void(ITimerItem* sender, std::uint32_t elapsed, ITimerManager* manager)>;
// Called after the timer was switched off.
using TTimerItemNotify = std::function<void(ITimerItem* sender)>;

struct ITimerItem : IInterface {
  BV_GUID(ITimerItem, "{2045DE5B-4132-4685-85B4-BF99D52A2F0F}")
  virtual bool GetEnabled() = 0;
  // True starts the timer afresh: the next interval counts from now.
  virtual void SetEnabled(bool value) = 0;
  virtual std::uint32_t GetInterval() = 0;
  // Milliseconds; 0 is stored as 1.
  virtual void SetInterval(std::uint32_t value) = 0;
  virtual TTimerItemEvent GetOnTimer() = 0;
  virtual void SetOnTimer(TTimerItemEvent handler) = 0;
  // False: the timer switches itself off after its first firing.
  virtual bool GetRepeating() = 0;
  virtual void SetRepeating(bool value) = 0;
  // Whole intervals elapsed at the last firing; 0 after enabling.
  virtual std::int32_t GetFireCount() = 0;
  // With Repeating: switch off once FireCount reaches it; -1 = no limit.
  virtual std::int32_t GetMaxFireCount() = 0;
  virtual void SetMaxFireCount(std::int32_t value) = 0;
  virtual TTimerItemNotify GetOnDisabled() = 0;
  virtual void SetOnDisabled(TTimerItemNotify handler) = 0;
  // The ms tick count when the timer was last enabled.
  virtual std::uint32_t GetStartTick() = 0;
  // With Repeating: switch off once the elapsed time reaches it; 0 = no limit.
  virtual std::uint32_t GetDuration() = 0;
  virtual void SetDuration(std::uint32_t value) = 0;
  // Time since enabling at the last firing, ms.
  virtual std::uint32_t GetElapsed() = 0;
  // True (the default): both events run in the main thread.
  virtual bool GetSynchronized() = 0;
  virtual void SetSynchronized(bool value) = 0;
  // How many of GetTotalFireCount's firings the elapsed time amounts to
  // (Elapsed * Total / Duration, at most Total); 0 without a Duration.
  virtual std::uint32_t GetDurationFireCount() = 0;
  // Duration div Interval.
  virtual std::uint32_t GetTotalFireCount() = 0;
  virtual std::int32_t GetTag() = 0;
  virtual void SetTag(std::int32_t value) = 0;
};

struct ITimerManager : IInterface {
  BV_GUID(ITimerManager, "{C0B7EFAB-0DFE-4F84-B4A5-1175842D3641}")
  // A new, disabled timer with an interval of 2000 ms, synchronized.
  virtual IPtr<ITimerItem> CreateTimer() = 0;
  // Never blocks, so a handler may delete its own timer: the timer stops firing
  // at once and leaves the manager when its running firing has finished.
  virtual void DeleteTimer(ITimerItem* timer) = 0;
};
