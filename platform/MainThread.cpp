#include "platform/MainThread.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

// How long WaitDraining sleeps before it re-checks its predicate unasked.
constexpr std::chrono::milliseconds kWaitSlice{5};

// The state a worker blocked in Synchronize waits on.
struct SyncWaiter {
  bool done = false;
  bool cancelled = false;
  std::exception_ptr error;
};

struct PendingCall {
  std::function<void()> call;
  std::shared_ptr<SyncWaiter> waiter;  // empty for Queue'd calls
};

struct MainThreadQueue {
  std::mutex lock;
  std::condition_variable workerDone;   // a Synchronize call ran or was cancelled
  std::condition_variable mainWake;     // something was queued or WakeMainThread was called
  std::deque<PendingCall> calls;
  std::thread::id mainThread;           // default id: no main thread named yet
  bool ended = false;
  bool wakeupPending = false;           // the hook was called since the last Drain started
  std::uint64_t signals = 0;            // counts WakeMainThread calls
  std::function<void()> wakeup;
};

MainThreadQueue& TheQueue() {
  static MainThreadQueue queue;
  return queue;
}

// Adds a call under the lock; answers the hook to call (outside the lock) when
// the main thread has not been told about pending work yet.
std::function<void()> PushLocked(MainThreadQueue& q, PendingCall call) {
  q.calls.push_back(std::move(call));
  q.mainWake.notify_all();
  if (q.wakeupPending || !q.wakeup) return {};
  q.wakeupPending = true;
  return q.wakeup;
}

// Marks the waiters among calls that will not run; the calls themselves are
// released by the caller, outside the lock.
void CancelLocked(MainThreadQueue& q, std::deque<PendingCall>& calls) {
  for (auto& pending : calls)
    if (pending.waiter) pending.waiter->cancelled = true;
  q.workerDone.notify_all();
}

// A failing hook must not leave a worker unwinding while its call stays queued.
void CallWakeup(const std::function<void()>& wakeup) {
  if (!wakeup) return;
  try {
    wakeup();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Brisvue: main-thread wake-up failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Brisvue: main-thread wake-up failed\n");
  }
}

void RequireMainThread(const char* operation) {
  if (!IsMainThread()) throw Exception(std::string(operation) + ": nur im Hauptthread erlaubt");
}

void RunSynchronized(PendingCall& pending) {
  std::exception_ptr error;
  try {
    pending.call();
  } catch (...) {
    error = std::current_exception();
  }
  // Drop the call's captures before the worker continues: they may refer to its stack.
  pending.call = nullptr;
  auto& q = TheQueue();
  std::lock_guard guard(q.lock);
  pending.waiter->error = std::move(error);
  pending.waiter->done = true;
  q.workerDone.notify_all();
}

}  // namespace

EMainThreadEnded::EMainThreadEnded() : Exception("Die Hauptschleife des Programms ist beendet") {}
EMainThreadEnded::~EMainThreadEnded() = default;

void InitMainThread() {
  auto& q = TheQueue();
  std::lock_guard guard(q.lock);
  q.mainThread = std::this_thread::get_id();
  q.ended = false;
}

bool IsMainThread() {
  auto& q = TheQueue();
  std::lock_guard guard(q.lock);
  return q.mainThread == std::this_thread::get_id();
}

void Synchronize(std::function<void()> call) {
  if (IsMainThread()) {
    call();
    return;
  }
  auto& q = TheQueue();
  auto waiter = std::make_shared<SyncWaiter>();
  std::function<void()> wakeup;
  {
    std::lock_guard guard(q.lock);
    if (q.ended || q.mainThread == std::thread::id()) throw EMainThreadEnded();
    wakeup = PushLocked(q, PendingCall{std::move(call), waiter});
  }
  CallWakeup(wakeup);
  std::unique_lock guard(q.lock);
  q.workerDone.wait(guard, [&] { return waiter->done || waiter->cancelled; });
  if (!waiter->done) throw EMainThreadEnded();
  // Taken out under the lock, so this worker alone owns and frees the exception.
  std::exception_ptr error = std::move(waiter->error);
  guard.unlock();
  if (error) std::rethrow_exception(error);
}

void Queue(std::function<void()> call) {
  auto& q = TheQueue();
  std::function<void()> wakeup;
  {
    std::lock_guard guard(q.lock);
    if (q.ended) return;  // the call's captures are released outside the lock, with call
    wakeup = PushLocked(q, PendingCall{std::move(call), nullptr});
  }
  CallWakeup(wakeup);
}

void Drain() {
  RequireMainThread("Drain");
  auto& q = TheQueue();
  std::deque<PendingCall> batch;
  {
    std::lock_guard guard(q.lock);
    batch.swap(q.calls);
    q.wakeupPending = false;
  }
  while (!batch.empty()) {
    {
      // A call of this batch may have ended the loop: the rest is then dropped like the queue.
      std::lock_guard guard(q.lock);
      if (q.ended) {
        CancelLocked(q, batch);
        break;
      }
    }
    PendingCall pending = std::move(batch.front());
    batch.pop_front();
    if (pending.waiter) {
      RunSynchronized(pending);
      continue;
    }
    try {
      pending.call();
    } catch (...) {
      // The rest goes back in front of what was queued meanwhile, the loop is
      // told about it, and the exception goes on to the loop's handler.
      std::function<void()> wakeup;
      {
        std::lock_guard guard(q.lock);
        if (q.ended) {
          CancelLocked(q, batch);
        } else {
          q.calls.insert(q.calls.begin(), std::make_move_iterator(batch.begin()),
                         std::make_move_iterator(batch.end()));
          batch.clear();
          if (!q.calls.empty() && !q.wakeupPending && q.wakeup) {
            q.wakeupPending = true;
            wakeup = q.wakeup;
          }
        }
      }
      CallWakeup(wakeup);
      throw;
    }
  }
}

namespace {
bool WaitDrainingUntil(const std::function<bool()>& predicate,
                       std::optional<std::chrono::steady_clock::time_point> deadline) {
  RequireMainThread("WaitDraining");
  auto& q = TheQueue();
  for (;;) {
    std::uint64_t signalsSeen;
    {
      std::lock_guard guard(q.lock);
      signalsSeen = q.signals;
    }
    Drain();
    if (predicate()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (deadline && now >= *deadline) return false;
    auto sliceEnd = now + kWaitSlice;
    if (deadline && *deadline < sliceEnd) sliceEnd = *deadline;
    std::unique_lock guard(q.lock);
    q.mainWake.wait_until(guard, sliceEnd, [&] { return !q.calls.empty() || q.signals != signalsSeen; });
  }
}
}  // namespace

void WaitDraining(const std::function<bool()>& predicate) { WaitDrainingUntil(predicate, std::nullopt); }

bool WaitDrainingFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  return WaitDrainingUntil(predicate, std::chrono::steady_clock::now() + timeout);
}

void WakeMainThread() {
  auto& q = TheQueue();
  std::lock_guard guard(q.lock);
  ++q.signals;
  q.mainWake.notify_all();
}

void EndLoop() {
  auto& q = TheQueue();
  std::deque<PendingCall> dropped;
  {
    std::lock_guard guard(q.lock);
    q.ended = true;
    dropped.swap(q.calls);
    CancelLocked(q, dropped);
    q.mainWake.notify_all();
  }
  // The dropped calls' captures are released here, outside the lock.
}

void SetMainThreadWakeup(std::function<void()> wakeup) {
  auto& q = TheQueue();
  std::function<void()> previous;
  std::lock_guard guard(q.lock);
  previous.swap(q.wakeup);
  q.wakeup = std::move(wakeup);
  q.wakeupPending = false;
  // previous is destroyed after the lock is released (declared before the guard).
}
