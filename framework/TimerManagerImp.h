#pragma once
// The timer manager: one polling thread watches every enabled timer; each due
// timer fires on a short-lived thread of its own, which hands the call to the
// main thread unless the timer says otherwise.
//
// Lifetime: the manager, its polling thread and its firing threads share the
// timer list; a firing or disabling thread holds a counted reference to its
// timer, so a timer deleted meanwhile stays valid for it. No handler runs once
// the manager's destruction has begun, and the destructor waits for handlers
// that are running and joins every thread it can.

#include "framework/CreateableObject.h"
#include "framework/TimerManagerInt.h"

#include <cstdint>
#include <memory>

class TTimerItem;
class TTimerList;

struct IGetTTimerItem : IInterface {
  BV_GUID(IGetTTimerItem, "{F6582F07-5794-4DD6-BECF-2A140C16E3A5}")
  virtual TTimerItem* GetTTimerItem() = 0;
};

class TTimerItem : public TInterfaceImp, public ITimerItem, public IGetTTimerItem {
  BV_CLASS(TTimerItem, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ITimerItem, IGetTTimerItem)
public:
  explicit TTimerItem(std::shared_ptr<TTimerList> list);
  ~TTimerItem() override;

  bool GetEnabled() override;
  void SetEnabled(bool value) override;
  std::uint32_t GetInterval() override;
  void SetInterval(std::uint32_t value) override;
  TTimerItemEvent GetOnTimer() override;
  void SetOnTimer(TTimerItemEvent handler) override;
  bool GetRepeating() override;
  void SetRepeating(bool value) override;
  std::int32_t GetFireCount() override;
  std::int32_t GetMaxFireCount() override;
  void SetMaxFireCount(std::int32_t value) override;
  TTimerItemNotify GetOnDisabled() override;
  void SetOnDisabled(TTimerItemNotify handler) override;
  std::uint32_t GetStartTick() override;
  std::uint32_t GetDuration() override;
  void SetDuration(std::uint32_t value) override;
  std::uint32_t GetElapsed() override;
  bool GetSynchronized() override;
  void SetSynchronized(bool value) override;
  std::uint32_t GetDurationFireCount() override;
  std::uint32_t GetTotalFireCount() override;
  std::int32_t GetTag() override;
  void SetTag(std::int32_t value) override;

  TTimerItem* GetTTimerItem() override { return this; }

  bool GetDeleted();
  std::int32_t GetPendingFires();

private:
  friend class TTimerList;
  friend class TTimerThread;
  friend class TFireTimerThread;
  friend class TDisableTimerThread;
  friend class TTimerManager;

  // Every field is guarded by the list's lock. Times are kept in 64 bits, so a
  // timer that runs for longer than the 32-bit tick count's 49.7 days goes on
  // firing; the interface answers their low 32 bits.
  const std::shared_ptr<TTimerList> FList;
  bool FDeleted = false;
  TTimerItemEvent FOnTimer;
  bool FEnabled = false;
  std::int64_t FStartTick = 0;
  std::uint32_t FInterval = 2000;
  bool FRepeating = false;
  std::int32_t FFireCount = 0;
  std::int32_t FMaxFireCount = -1;
  TTimerItemNotify FOnDisabled;
  std::uint32_t FDuration = 0;
  std::int64_t FElapsed = 0;
  std::int32_t FPendingFires = 0;
  bool FSynchronized = true;
  std::int32_t FTag = 0;
};

class TTimerManager : public TCreateableObject, public ITimerManager {
  BV_CLASS(TTimerManager, TCreateableObject)
  BV_INTERFACES(TCreateableObject, ITimerManager)
public:
  TTimerManager();
  ~TTimerManager() override;

  IPtr<ITimerItem> CreateTimer() override;
  void DeleteTimer(ITimerItem* timer) override;

  // The timers in the list, deleted ones whose firing has not finished included.
  int TimerCount();
  bool PollingThreadRunning();
  // True when the polling thread has nothing left to do for the time tick (it
  // has looked at the timers since the last change, and at tick or later or no
  // timer is due by tick) and no firing or disabling is running: after moving a
  // test clock, a test waits for this before it checks what fired.
  bool IdleAt(std::int64_t tick);

private:
  std::shared_ptr<TTimerList> FTimers;
};
