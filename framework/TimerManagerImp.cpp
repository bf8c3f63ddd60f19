#include "framework/TimerManagerImp.h"

#include "platform/Clock.h"
#include "platform/MainThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Linux keeps at most 15 bytes of a thread's name.
void NameThisThread(const char* name) {
  char shortName[16];
  std::snprintf(shortName, sizeof shortName, "%s", name);
  pthread_setname_np(pthread_self(), shortName);
}

}  // namespace

// A firing or disabling thread. Its entry stays in the list until the thread
// has been joined, so the thread may use it up to its last instruction.
struct TTimerWorker {
  std::thread Thread;
  bool Finished = false;
  bool InHandler = false;  // its handler runs now, in its own thread or in the main thread
  bool CallDone = false;   // its main-thread call has run, was skipped or was dropped
};

namespace {
// The worker whose handler runs on this thread: the manager's destructor, run
// from inside that handler, cannot wait for it.
thread_local TTimerWorker* tRunningWorker = nullptr;
}  // namespace

// The timers and everything the threads share. The manager, the polling
// thread, every worker and every timer hold it, so it outlives all of them.
class TTimerList : public std::enable_shared_from_this<TTimerList> {
public:
  std::mutex Lock;                  // the timer-list lock: guards the list and every field of its timers
  std::condition_variable Changed;  // a worker finished, left its handler or its call is done
  TClockSleeper Sleeper;            // where the polling thread waits for the next due timer
  std::vector<IPtr<TTimerItem>> Items;
  ITimerManager* Manager = nullptr;  // passed to the handlers; cleared when the manager goes
  bool Terminated = false;           // the manager is being destroyed: nothing fires any more
  std::thread Thread;                // the polling thread, also after it has ended by itself
  bool ThreadRunning = false;
  std::list<TTimerWorker> Workers;
  // Bumped by every change the polling thread should look at; a pass records
  // the value it started with, so IdleAt knows whether a pass is owed.
  std::uint64_t ChangeSeq = 0;
  std::uint64_t PassSeq = 0;
  std::int64_t PolledTick = std::numeric_limits<std::int64_t>::min();

  void NotifyChangeLocked() {
    ++ChangeSeq;
    Sleeper.Wake();
  }

  // Starts the polling thread when the list has timers and none runs; a
  // running thread re-checks the timers and ends by itself once the list is empty.
  void UpdateThread();

  // Switches the timer off and starts its OnDisabled, as SetEnabled(False) does.
  void DisableLocked(TTimerItem& timer);
  // The due test and the firing of one timer, then its limits.
  void FireIfDueLocked(TTimerItem& timer, std::int64_t now);
  static std::int64_t DueTick(const TTimerItem& timer) {
    return timer.FStartTick + (std::int64_t(timer.FFireCount) + 1) * timer.FInterval;
  }

  // False when the thread could not be made (the caller undoes what it counted).
  bool StartWorkerLocked(const char* name, std::function<void(TTimerWorker&)> execute);
  void WorkerFinished(TTimerWorker& worker);

  // Runs a handler in the main thread (and waits for it) or in the calling
  // worker, unless the manager is going or the timer was deleted.
  void RunEvent(TTimerWorker& worker, TTimerItem& timer, bool synchronized, std::function<void()> handler);
  void RunHandler(TTimerWorker& worker, TTimerItem& timer, const std::function<void()>& handler, bool onMainThread);
  // The main-thread call of worker ran or will never run.
  void CallFinished(TTimerWorker& worker);
  void FiringFinished(TTimerItem& timer);
};

namespace {

// What a worker queues for the main thread. If the queue drops it (the loop
// has ended) its destruction tells the waiting worker so.
class TMainThreadCall {
public:
  TMainThreadCall(std::shared_ptr<TTimerList> list, TTimerWorker& worker, IPtr<TTimerItem> timer,
                  std::function<void()> handler)
      : FList(std::move(list)), FWorker(worker), FTimer(std::move(timer)), FHandler(std::move(handler)) {}
  TMainThreadCall(const TMainThreadCall&) = delete;
  TMainThreadCall& operator=(const TMainThreadCall&) = delete;
  ~TMainThreadCall() {
    if (!FRan) FList->CallFinished(FWorker);
  }

  void Run() {
    FRan = true;
    FList->RunHandler(FWorker, *FTimer, FHandler, true);
  }

private:
  std::shared_ptr<TTimerList> FList;
  TTimerWorker& FWorker;
  IPtr<TTimerItem> FTimer;
  std::function<void()> FHandler;
  bool FRan = false;
};

}  // namespace

// The polling thread: checks the timers whenever one may be due or something changed.
class TTimerThread {
public:
  explicit TTimerThread(std::shared_ptr<TTimerList> list) : FList(std::move(list)) {}
  void Execute();

private:
  std::shared_ptr<TTimerList> FList;
};

// One firing of a timer; with disableAfter it also runs OnDisabled, after
// OnTimer, for the firing that reached the timer's limit.
class TFireTimerThread {
public:
  TFireTimerThread(std::shared_ptr<TTimerList> list, IPtr<TTimerItem> timer, std::uint32_t elapsed,
                   TTimerItemEvent onTimer, ITimerManager* manager, bool synchronized, bool disableAfter)
      : FList(std::move(list)), FTimer(std::move(timer)), FElapsed(elapsed), FOnTimer(std::move(onTimer)),
        FManager(manager), FSynchronized(synchronized), FDisableAfter(disableAfter) {}
  void Execute(TTimerWorker& worker);

private:
  std::shared_ptr<TTimerList> FList;
  IPtr<TTimerItem> FTimer;
  std::uint32_t FElapsed;
  TTimerItemEvent FOnTimer;
  ITimerManager* FManager;
  bool FSynchronized;
  bool FDisableAfter;
};

// Runs a timer's OnDisabled.
class TDisableTimerThread {
public:
  TDisableTimerThread(std::shared_ptr<TTimerList> list, IPtr<TTimerItem> timer)
      : FList(std::move(list)), FTimer(std::move(timer)) {}
  void Execute(TTimerWorker& worker) { Run(*FList, worker, *FTimer); }
  static void Run(TTimerList& list, TTimerWorker& worker, TTimerItem& timer);

private:
  std::shared_ptr<TTimerList> FList;
  IPtr<TTimerItem> FTimer;
};

// ---- TTimerList

void TTimerList::UpdateThread() {
  std::thread ended;
  std::exception_ptr error;
  {
    std::lock_guard guard(Lock);
    if (Terminated) return;
    if (ThreadRunning) {
      NotifyChangeLocked();
      return;
    }
    if (Items.empty()) return;
    ended = std::move(Thread);
    try {
      Thread = std::thread([list = shared_from_this()] {
        try {
          TTimerThread(list).Execute();
        } catch (const std::exception& e) {
          // Out of memory or threads; the next update starts a new polling thread.
          std::fprintf(stderr, "Brisvue: TTimerThread failed: %s\n", e.what());
          std::lock_guard guard(list->Lock);
          list->ThreadRunning = false;
        }
      });
      ThreadRunning = true;
    } catch (...) {
      error = std::current_exception();
    }
  }
  // An earlier polling thread that ended by itself; it takes no lock any more.
  // It is this thread when a timer it released ran code that lands here.
  if (ended.joinable()) {
    if (ended.get_id() == std::this_thread::get_id())
      ended.detach();
    else
      ended.join();
  }
  if (error) std::rethrow_exception(error);
}

void TTimerList::DisableLocked(TTimerItem& timer) {
  timer.FEnabled = false;
  if (!timer.FOnDisabled || timer.FDeleted || Terminated) return;
  auto thread = std::make_shared<TDisableTimerThread>(shared_from_this(), IPtr<TTimerItem>(&timer));
  StartWorkerLocked("TDisableTimerThread", [thread](TTimerWorker& worker) { thread->Execute(worker); });
}

void TTimerList::FireIfDueLocked(TTimerItem& timer, std::int64_t now) {
  if (now < DueTick(timer)) return;
  // Intervals missed while a firing was pending are skipped, never fired late in a burst.
  const std::int64_t elapsed = std::max<std::int64_t>(now - timer.FStartTick, 0);
  timer.FElapsed = elapsed;
  timer.FFireCount = std::int32_t(std::min<std::int64_t>(elapsed / timer.FInterval, std::numeric_limits<std::int32_t>::max()));

  bool limitReached = !timer.FRepeating;
  if (timer.FMaxFireCount != -1 && timer.FFireCount >= timer.FMaxFireCount) limitReached = true;
  if (timer.FDuration != 0 && elapsed >= timer.FDuration) limitReached = true;

  if (!timer.FOnTimer) {
    if (limitReached) DisableLocked(timer);
    return;
  }
  const bool disableAfter = limitReached && bool(timer.FOnDisabled);
  if (limitReached) timer.FEnabled = false;
  auto thread = std::make_shared<TFireTimerThread>(shared_from_this(), IPtr<TTimerItem>(&timer), std::uint32_t(elapsed),
                                                   timer.FOnTimer, Manager, timer.FSynchronized, disableAfter);
  // Counted after the start: the firing cannot finish before, it needs the lock we hold.
  if (StartWorkerLocked("TFireTimerThread", [thread](TTimerWorker& worker) { thread->Execute(worker); }))
    ++timer.FPendingFires;
}

bool TTimerList::StartWorkerLocked(const char* name, std::function<void(TTimerWorker&)> execute) {
  TTimerWorker& worker = Workers.emplace_back();
  try {
    worker.Thread = std::thread([list = shared_from_this(), &worker, name, execute = std::move(execute)]() mutable {
      NameThisThread(name);
      try {
        execute(worker);
      } catch (...) {
        // Handler exceptions are swallowed where the handler runs; this is the thread's own trouble.
        std::fprintf(stderr, "Brisvue: %s failed\n", name);
      }
      execute = nullptr;  // the thread object and its timer go before the worker counts as finished
      list->WorkerFinished(worker);
    });
    return true;
  } catch (const std::system_error& e) {
    Workers.pop_back();
    std::fprintf(stderr, "Brisvue: cannot start %s: %s\n", name, e.what());
    return false;
  }
}

void TTimerList::WorkerFinished(TTimerWorker& worker) {
  {
    std::lock_guard guard(Lock);
    worker.Finished = true;
    NotifyChangeLocked();
    Changed.notify_all();
  }
  WakeMainThread();
}

void TTimerList::RunEvent(TTimerWorker& worker, TTimerItem& timer, bool synchronized, std::function<void()> handler) {
  if (!synchronized) {
    RunHandler(worker, timer, handler, false);
    return;
  }
  {
    std::lock_guard guard(Lock);
    if (Terminated) return;
    worker.CallDone = false;
  }
  auto call = std::make_shared<TMainThreadCall>(shared_from_this(), worker, IPtr<TTimerItem>(&timer), std::move(handler));
  Queue([call] { call->Run(); });
  call.reset();  // the queue's copy is the only one now: dropping it tells us
  std::unique_lock guard(Lock);
  Changed.wait(guard, [&] { return worker.CallDone || Terminated; });
}

void TTimerList::RunHandler(TTimerWorker& worker, TTimerItem& timer, const std::function<void()>& handler,
                            bool onMainThread) {
  {
    std::lock_guard guard(Lock);
    if (Terminated) return;  // the worker no longer waits and its entry may be gone
    if (timer.FDeleted) {
      if (onMainThread) {
        worker.CallDone = true;
        Changed.notify_all();
      }
      return;
    }
    worker.InHandler = true;
  }
  TTimerWorker* outer = std::exchange(tRunningWorker, &worker);
  try {
    handler();
  } catch (...) {
    // An exception of a handler ends only this firing.
  }
  tRunningWorker = outer;
  {
    // The entry still exists: a destructor that began meanwhile waited for this
    // handler, or (run from inside it) kept the entry.
    std::lock_guard guard(Lock);
    worker.InHandler = false;
    if (onMainThread && !Terminated) worker.CallDone = true;
    Changed.notify_all();
  }
  WakeMainThread();
}

void TTimerList::CallFinished(TTimerWorker& worker) {
  std::lock_guard guard(Lock);
  if (Terminated) return;
  worker.CallDone = true;
  Changed.notify_all();
}

void TTimerList::FiringFinished(TTimerItem& timer) {
  std::lock_guard guard(Lock);
  --timer.FPendingFires;
  NotifyChangeLocked();
}

// ---- threads

void TTimerThread::Execute() {
  NameThisThread("TTimerThread");
  // The lowest ordinary priority rather than SCHED_IDLE: this thread takes the
  // lock the main thread needs, and must not be starved while it holds it.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
  TTimerList& list = *FList;
  for (;;) {
    std::vector<IPtr<TTimerItem>> removed;
    std::list<TTimerWorker> ended;
    std::optional<std::int64_t> nextDue;
    bool stop = false;
    {
      std::lock_guard guard(list.Lock);
      if (list.Terminated) {
        stop = true;
      } else {
        list.PassSeq = list.ChangeSeq;
        const std::int64_t now = TickCountMs();
        for (std::size_t i = list.Items.size(); i-- > 0;) {
          TTimerItem& timer = *list.Items[i];
          if (timer.FDeleted) {
            if (timer.FPendingFires == 0) {
              removed.push_back(std::move(list.Items[i]));
              list.Items.erase(list.Items.begin() + std::ptrdiff_t(i));
            }
            continue;
          }
          if (!timer.FEnabled || timer.FPendingFires > 0) continue;
          list.FireIfDueLocked(timer, now);
          if (timer.FEnabled && timer.FPendingFires == 0) {
            const std::int64_t due = TTimerList::DueTick(timer);
            nextDue = nextDue ? std::min(*nextDue, due) : due;
          }
        }
        list.PolledTick = now;
        for (auto it = list.Workers.begin(); it != list.Workers.end();) {
          auto next = std::next(it);
          if (it->Finished) ended.splice(ended.end(), list.Workers, it);
          it = next;
        }
        if (list.Items.empty()) {
          list.ThreadRunning = false;
          stop = true;
        }
      }
    }
    // Outside the lock: joining and releasing timers may run anybody's destructors.
    for (auto& worker : ended) worker.Thread.join();
    removed.clear();
    if (stop) return;
    if (nextDue)
      list.Sleeper.SleepUntil(*nextDue);
    else
      list.Sleeper.SleepUntilWoken();
  }
}

void TFireTimerThread::Execute(TTimerWorker& worker) {
  FList->RunEvent(worker, *FTimer, FSynchronized,
                  [handler = FOnTimer, timer = static_cast<ITimerItem*>(FTimer.get()), elapsed = FElapsed,
                   manager = FManager] { handler(timer, elapsed, manager); });
  FList->FiringFinished(*FTimer);
  if (FDisableAfter) TDisableTimerThread::Run(*FList, worker, *FTimer);
}

void TDisableTimerThread::Run(TTimerList& list, TTimerWorker& worker, TTimerItem& timer) {
  TTimerItemNotify handler;
  bool synchronized;
  {
    std::lock_guard guard(list.Lock);
    handler = timer.FOnDisabled;
    synchronized = timer.FSynchronized;
  }
  if (!handler) return;
  list.RunEvent(worker, timer, synchronized,
                [handler, sender = static_cast<ITimerItem*>(&timer)] { handler(sender); });
}

// ---- TTimerItem

TTimerItem::TTimerItem(std::shared_ptr<TTimerList> list) : FList(std::move(list)) {}

TTimerItem::~TTimerItem() = default;

bool TTimerItem::GetEnabled() {
  std::lock_guard guard(FList->Lock);
  return FEnabled;
}

void TTimerItem::SetEnabled(bool value) {
  {
    std::lock_guard guard(FList->Lock);
    if (value) {
      FEnabled = true;
      FStartTick = TickCountMs();
      FFireCount = 0;
    } else {
      FList->DisableLocked(*this);
    }
  }
  FList->UpdateThread();
}

std::uint32_t TTimerItem::GetInterval() {
  std::lock_guard guard(FList->Lock);
  return FInterval;
}

void TTimerItem::SetInterval(std::uint32_t value) {
  std::lock_guard guard(FList->Lock);
  FInterval = std::max<std::uint32_t>(value, 1);
  FList->NotifyChangeLocked();
}

TTimerItemEvent TTimerItem::GetOnTimer() {
  std::lock_guard guard(FList->Lock);
  return FOnTimer;
}

void TTimerItem::SetOnTimer(TTimerItemEvent handler) {
  {
    std::lock_guard guard(FList->Lock);
    std::swap(FOnTimer, handler);
    FList->NotifyChangeLocked();
  }
  // The old handler (now in handler) goes outside the lock: its captures may do anything.
}

bool TTimerItem::GetRepeating() {
  std::lock_guard guard(FList->Lock);
  return FRepeating;
}

void TTimerItem::SetRepeating(bool value) {
  std::lock_guard guard(FList->Lock);
  FRepeating = value;
}

std::int32_t TTimerItem::GetFireCount() {
  std::lock_guard guard(FList->Lock);
  return FFireCount;
}

std::int32_t TTimerItem::GetMaxFireCount() {
  std::lock_guard guard(FList->Lock);
  return FMaxFireCount;
}

void TTimerItem::SetMaxFireCount(std::int32_t value) {
  std::lock_guard guard(FList->Lock);
  FMaxFireCount = value;
}

TTimerItemNotify TTimerItem::GetOnDisabled() {
  std::lock_guard guard(FList->Lock);
  return FOnDisabled;
}

void TTimerItem::SetOnDisabled(TTimerItemNotify handler) {
  std::lock_guard guard(FList->Lock);
  std::swap(FOnDisabled, handler);
}

std::uint32_t TTimerItem::GetStartTick() {
  std::lock_guard guard(FList->Lock);
  return std::uint32_t(FStartTick);
}

std::uint32_t TTimerItem::GetDuration() {
  std::lock_guard guard(FList->Lock);
  return FDuration;
}

void TTimerItem::SetDuration(std::uint32_t value) {
  std::lock_guard guard(FList->Lock);
  FDuration = value;
}

std::uint32_t TTimerItem::GetElapsed() {
  std::lock_guard guard(FList->Lock);
  return std::uint32_t(FElapsed);
}

bool TTimerItem::GetSynchronized() {
  std::lock_guard guard(FList->Lock);
  return FSynchronized;
}

void TTimerItem::SetSynchronized(bool value) {
  std::lock_guard guard(FList->Lock);
  FSynchronized = value;
}

std::uint32_t TTimerItem::GetDurationFireCount() {
  std::lock_guard guard(FList->Lock);
  if (FDuration == 0) return 0;
  // In 64 bits: Elapsed * Total overflows 32 bits for long durations.
  const std::uint64_t total = FDuration / FInterval;
  const std::uint64_t elapsed = std::uint32_t(FElapsed);
  return std::uint32_t(std::min(elapsed * total / FDuration, total));
}

std::uint32_t TTimerItem::GetTotalFireCount() {
  std::lock_guard guard(FList->Lock);
  return FDuration / FInterval;
}

std::int32_t TTimerItem::GetTag() {
  std::lock_guard guard(FList->Lock);
  return FTag;
}

void TTimerItem::SetTag(std::int32_t value) {
  std::lock_guard guard(FList->Lock);
  FTag = value;
}

bool TTimerItem::GetDeleted() {
  std::lock_guard guard(FList->Lock);
  return FDeleted;
}

std::int32_t TTimerItem::GetPendingFires() {
  std::lock_guard guard(FList->Lock);
  return FPendingFires;
}

// ---- TTimerManager

TTimerManager::TTimerManager() : FTimers(std::make_shared<TTimerList>()) {
  FTimers->Manager = this;
}

TTimerManager::~TTimerManager() {
  // A handler still running may take and drop a reference to the manager;
  // that must not destroy it a second time.
  AtomicIncrement(FRefCount);
  TTimerList& list = *FTimers;
  std::vector<IPtr<TTimerItem>> items;
  std::thread polling;
  {
    std::lock_guard guard(list.Lock);
    list.Terminated = true;
    list.Manager = nullptr;
    items.swap(list.Items);
    polling = std::move(list.Thread);
    list.ThreadRunning = false;
    list.NotifyChangeLocked();
    list.Changed.notify_all();  // workers waiting for the main thread stop waiting
  }
  const auto thisThread = std::this_thread::get_id();
  if (polling.joinable()) {
    // Only when the last reference went with a timer the polling thread released.
    if (polling.get_id() == thisThread)
      polling.detach();
    else
      polling.join();
  }
  items.clear();

  // A worker whose handler runs on this thread (this destructor was called
  // from inside it) cannot be waited for; every other handler is waited for.
  // Workers that only wait for the main thread stop waiting (Terminated).
  const auto insideIt = [&](const TTimerWorker& worker) {
    return &worker == tRunningWorker || worker.Thread.get_id() == thisThread;
  };
  const auto settled = [&] {
    for (const auto& worker : list.Workers)
      if (!insideIt(worker) && (!worker.Finished || worker.InHandler)) return false;
    return true;
  };
  if (IsMainThread()) {
    // A handler in a worker thread may be waiting for the main thread.
    WaitDraining([&] {
      std::lock_guard guard(list.Lock);
      return settled();
    });
  } else {
    std::unique_lock guard(list.Lock);
    list.Changed.wait(guard, settled);
  }

  // No thread adds workers any more (Terminated), so the entries can be
  // joined outside the lock. Entries this thread is inside of stay in the
  // list, which outlives them: their handler returns through them.
  std::vector<TTimerWorker*> workers;
  std::vector<const TTimerWorker*> kept;
  {
    std::lock_guard guard(list.Lock);
    for (auto& worker : list.Workers) {
      workers.push_back(&worker);
      if (insideIt(worker)) kept.push_back(&worker);
    }
  }
  for (TTimerWorker* worker : workers) {
    if (!worker->Thread.joinable()) continue;
    if (worker->Thread.get_id() == thisThread)
      worker->Thread.detach();
    else
      worker->Thread.join();  // finished, or released from its wait by Terminated
  }
  std::lock_guard guard(list.Lock);
  list.Workers.remove_if([&](const TTimerWorker& worker) {
    return std::find(kept.begin(), kept.end(), &worker) == kept.end();
  });
}

IPtr<ITimerItem> TTimerManager::CreateTimer() {
  IPtr<TTimerItem> timer = MakeRef<TTimerItem>(FTimers);
  {
    std::lock_guard guard(FTimers->Lock);
    FTimers->Items.push_back(timer);
  }
  FTimers->UpdateThread();
  return timer;
}

void TTimerManager::DeleteTimer(ITimerItem* timer) {
  IPtr<IGetTTimerItem> access = Query<IGetTTimerItem>(timer);
  if (!access) return;
  TTimerItem* item = access->GetTTimerItem();
  IPtr<TTimerItem> removed;  // released after the lock
  std::lock_guard guard(FTimers->Lock);
  auto& items = FTimers->Items;
  auto found = std::find_if(items.begin(), items.end(), [&](const IPtr<TTimerItem>& p) { return p.get() == item; });
  if (found == items.end()) return;
  item->FDeleted = true;
  if (FTimers->ThreadRunning) {
    // The polling thread drops it once its running firing has finished.
    FTimers->NotifyChangeLocked();
  } else {
    removed = std::move(*found);
    items.erase(found);
  }
}

int TTimerManager::TimerCount() {
  std::lock_guard guard(FTimers->Lock);
  return int(FTimers->Items.size());
}

bool TTimerManager::PollingThreadRunning() {
  std::lock_guard guard(FTimers->Lock);
  return FTimers->ThreadRunning;
}

bool TTimerManager::IdleAt(std::int64_t tick) {
  std::lock_guard guard(FTimers->Lock);
  for (const auto& worker : FTimers->Workers)
    if (!worker.Finished || worker.InHandler) return false;
  if (!FTimers->ThreadRunning) return FTimers->Items.empty();
  if (FTimers->PassSeq != FTimers->ChangeSeq) return false;
  if (FTimers->PolledTick >= tick) return true;
  // The last pass was earlier; it is enough when no timer has become due since.
  for (const auto& timer : FTimers->Items)
    if (!timer->FDeleted && timer->FEnabled && timer->FPendingFires == 0 && TTimerList::DueTick(*timer) <= tick)
      return false;
  return true;
}
