#pragma once
// The main-thread queue: one per process, shared by the program and its
// plug-in libraries. Workers hand work to the main thread through it; the main
// thread runs that work when its event loop drains the queue, or while it waits
// for a worker through WaitDraining (so a worker's Synchronize never deadlocks
// a main thread that waits for that worker).
//
// The program's Qt loop is told about new work through the wake-up hook and
// drains through one posted event per burst; tests call Drain() themselves.

#include "platform/Exception.h"

#include <chrono>
#include <functional>

// Raised by Synchronize once the loop has ended (see EndLoop), also in workers
// that were blocked in Synchronize when it ended and whose call had not run.
class EMainThreadEnded : public Exception {
public:
  EMainThreadEnded();
  ~EMainThreadEnded() override;
};

// Names the calling thread the main thread. Calling it again re-targets the
// queue to the caller and starts a new loop after EndLoop (tests reuse it).
// Calls queued before are kept for the next Drain.
void InitMainThread();
bool IsMainThread();

// From a worker: blocks until the main thread has run call, and re-raises the
// call's exception in the worker. From the main thread: runs call at once.
// Raises EMainThreadEnded when no main thread has been named or the loop ended.
void Synchronize(std::function<void()> call);

// Queues call for the main thread without waiting, from any thread, the main
// thread included. Dropped after EndLoop.
void Queue(std::function<void()> call);

// Main thread only: runs the calls queued up to the moment Drain starts, in
// order. Calls queued while it runs wait for the next Drain (and wake the loop
// again), so a call that re-queues itself cannot keep Drain from returning.
// An exception of a Queue'd call leaves Drain; the calls behind it stay queued.
// Raises Exception when called from another thread.
void Drain();

// Main thread only: drains until predicate answers true. It wakes when a call
// is queued or WakeMainThread is called, and otherwise re-checks the predicate
// every few milliseconds, so a worker that does not signal is still noticed.
void WaitDraining(const std::function<bool()>& predicate);
// The same with an upper bound; answers the predicate's last result.
bool WaitDrainingFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

// Lets a waiting WaitDraining re-check its predicate now (a worker calls this
// after changing what the main thread waits for). Any thread.
void WakeMainThread();

// Ends the loop: calls still queued are dropped, blocked Synchronize calls
// raise EMainThreadEnded in their workers, and from now on Synchronize raises
// at once (from the main thread it still runs the call) and Queue drops.
void EndLoop();

// Called from whichever thread queues a call when the queue has work the main
// thread has not yet been told about: once per burst, until the next Drain
// starts. Pass an empty function to remove the hook. The hook must not block
// on the main thread.
void SetMainThreadWakeup(std::function<void()> wakeup);
