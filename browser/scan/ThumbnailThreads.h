#pragma once
// Thumbnails of the current slideshow's objects, made in the background.
//
// A pool of worker threads asks the main thread for one object at a time,
// makes its thumbnail on a private copy and hands the copy back. Every
// thumbnail thread of the program, also one that was stopped and is still
// finishing its object, works only while it holds the one program-wide
// thumbnail lock, so at most one thumbnail is made at any moment (the picture
// and metadata code relies on that lock to keep the threads apart).
//
// Everything that touches the slideshow, the views or the pool runs in the
// main thread through the main-thread queue. Objects are remembered by their
// serial, never by address: an object deleted while its thumbnail is being
// made is simply not found again.
//
// A thread's work runs under a stop of its own (framework/vcl/WorkStop.h),
// which the end of the thread or of the pool sets: a thumbnail that takes
// long (a metafile the helper program draws for seconds) is given up then,
// and its helper killed, so that the program's end does not wait for it. A
// restart only releases the threads: they finish their objects.

#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Thread.h"
#include "framework/vcl/WorkStop.h"
#include "platform/Clock.h"
#include "slideshow/ObjectSerials.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TSlideShow;
class TSlideShowObject;
class TSlideShowThumbnailInfo;
class TThumbnailThread;

// --- the program-wide thumbnail lock ---

// A lock whose blocking wait can be given up: a thread told to terminate
// while it waits leaves without the lock.
class TThumbnailLock {
public:
  bool TryEnter();
  // Waits until the lock is taken (True) or cancelled answers True when
  // checked after a WakeWaiters (False, lock not taken).
  bool Enter(const std::function<bool()>& cancelled);
  void Leave();
  // Lets every waiter check its cancel condition now.
  void WakeWaiters();
  bool Held();

private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FHeld = false;
};

// The one lock of the program. It is never destroyed, so it outlives every
// thread that might still hold it at exit.
TThumbnailLock& GetThumbnailLock();

// How many threads StartThreads starts; 1 from the start. No user setting.
std::int32_t GetThumbnailThreadCount();
void SetThumbnailThreadCount(std::int32_t count);

// The back-off before the blocking wait: the k-th sleep (k from 1) lasts
// 50 × (k + 1) ms, at most 1000 ms; after ThumbnailLockSleepCount sleeps the
// thread waits without a limit.
inline constexpr std::int32_t ThumbnailLockSleepCount = 30;
std::int32_t ThumbnailLockBackOffMs(std::int32_t k);

// --- one thread ---

// Called in the main thread: Done tells that the work copy carries a new
// thumbnail for the thread's current object (a failed one when the picture
// could not be read); Next receives the next object, or nil for none.
using TThumbnailNeedObjectEvent =
    std::function<void(TThumbnailThread* sender, bool done, TSlideShowObject*& next)>;

class TThumbnailThread : public TThread {
public:
  // Suspended; Start runs it.
  TThumbnailThread();
  // Main thread: terminates, stops the work, waits for the thread (draining
  // the main-thread queue) and frees the work copy.
  ~TThumbnailThread() override;

  // Main thread: forgets the object, then starts the thread.
  void Start();
  // Main thread: frees the work copy and info; a new copy (in no list) and
  // info when obj is set.
  void SetObject(TSlideShowObject* obj);

  // Main thread: the object being worked on while it lives, else nil.
  TSlideShowObject* CurrentObject() const;
  TObjectSerial CurrentSerial() const { return FCurrentSerial; }
  // Main thread (or the worker while it runs): the copy the thumbnail is
  // made on.
  TSlideShowObject* WorkCopy() const { return FWorkCopy.get(); }
  TSlideShowThumbnailInfo* Info() const { return FInfo.get(); }
  // No further object is to be expected.
  bool NoMoreObjects() const { return FNoMoreObjects; }
  // True once the thread held the thumbnail lock.
  bool TookLock() const { return FTookLock.load(); }
  // Any thread: the thumbnail being made, and any the thread would make
  // after it, is given up: a metafile helper drawing it is killed at once,
  // and nothing is delivered for it (not even a failure).
  void StopWork() { FWorkStop.Stop(); }

  // Main thread only: asked at every hand-over.
  TThumbnailNeedObjectEvent OnNeedObject;
  // Called in the worker before each back-off sleep with k and its length
  // (for the tests, which move the clock). Set before Start.
  std::function<void(std::int32_t k, std::int32_t ms)> OnBackOff;

protected:
  void Execute() override;
  void TerminatedSet() override;

private:
  // Waits for the lock as described above; False when told to terminate
  // first.
  bool TakeLock();
  // Sleeps ms on the program clock; True when told to terminate.
  bool SleepTerminated(std::int32_t ms);
  bool SleepUntilTerminated(std::int64_t dueTick);
  void MakeThumbnail();
  // In the main thread: reports the object and takes the next one.
  void HandOver();

  TClockSleeper FSleeper;
  TObjectSerial FCurrentSerial = NoObjectSerial;
  TOwnedObject<TSlideShowObject> FWorkCopy;
  std::unique_ptr<TSlideShowThumbnailInfo> FInfo;
  bool FNoMoreObjects = false;
  bool FDone = false;
  std::atomic<bool> FTookLock{false};
  // The current stop of the worker (CurrentWorkStop) while it runs.
  TWorkStop FWorkStop;
};

// --- the pool ---

class TThumbnailThreads {
public:
  // With all events unset.
  TThumbnailThreads();
  // Main thread: stops every thread and its work, then waits a bounded time
  // (draining the main-thread queue) for them and joins them. A thread that
  // does not end in time is left to free itself.
  virtual ~TThumbnailThreads();
  TThumbnailThreads(const TThumbnailThreads&) = delete;
  TThumbnailThreads& operator=(const TThumbnailThreads&) = delete;

  // The main application's ThumbnailReady: the object (nil when it is gone)
  // and the work copy holding its new thumbnail.
  std::function<void(TSlideShowObject* object, TSlideShowObject* workCopy)> OnThumbnailReady;
  // Given to threads that StopThreads released.
  TThumbnailNeedObjectEvent StoppedThreadHandler;
  // The main application's GetNextThumbnailObject.
  std::function<void(TSlideShowObject* last, TSlideShowObject*& next)> OnGetNextObject;

  // StopThreads, then the configured number of new threads.
  void StartThreads();
  // Releases every running thread (it finishes its current object and ends)
  // and forgets the last object. Does not wait.
  void StopThreads();

  virtual void NeedObject(TThumbnailThread* thread, bool done, TSlideShowObject*& next);
  virtual void InitThread(TThumbnailThread* thread);
  virtual void InitStoppedThread(TThumbnailThread* thread);
  virtual bool IsObjectInWork(TSlideShowObject* obj);
  virtual bool Running();

  // The running threads, in start order.
  std::vector<TThumbnailThread*> Threads() const;
  // Threads released or finished that have not ended yet.
  std::size_t StoppedCount() const { return FStopped.size(); }
  // Main thread: joins and frees the released threads that have ended.
  void ReapThreads();
  // Main thread: drains the main-thread queue until every released thread
  // has ended (True) or the timeout passed, then reaps.
  bool WaitForStoppedThreads(std::chrono::milliseconds timeout);

  // How long the destructor waits for released threads.
  static constexpr std::chrono::milliseconds ShutDownTimeout{10000};

private:
  void Release(TThumbnailThread* thread);

  bool FReaping = false;

  std::vector<std::unique_ptr<TThumbnailThread>> FThreads;
  std::vector<std::unique_ptr<TThumbnailThread>> FStopped;
  TObjectSerial FLastObject = NoObjectSerial;
  bool FNoMoreObjects = false;
  // Lets a late call from a thread's end find out whether the pool lives.
  std::shared_ptr<TThumbnailThreads*> FAlive;
};

// --- what a main application needs ---

// True when obj lies anywhere in show's object tree.
bool ObjectLiesInSlideShow(TSlideShow* show, TSlideShowObject* obj);
// Copies the work copy's thumbnail onto obj; False when either has none.
bool CopyThumbnailFromWorkCopy(TSlideShowObject* obj, TSlideShowObject* workCopy);

// The handler of threads released by StopThreads: while the main application
// lives and the thread's object still lies in its slideshow, the thread's
// result goes to the main application's ThumbnailThreadStopped; in every case
// the thread is then told to end.
class TThumbnailThreadEventHandler {
public:
  // The main application's current slideshow.
  std::function<TSlideShow*()> GetSlideShow;
  // The main application's ThumbnailThreadStopped.
  TThumbnailNeedObjectEvent OnThumbnailThreadStopped;

  // The main application is gone: nothing is delivered any more.
  void Detach();
  virtual ~TThumbnailThreadEventHandler() = default;
  virtual void ThreadStopped(TThumbnailThread* thread, bool done, TSlideShowObject*& next);

  // An event for TThumbnailThreads::StoppedThreadHandler that keeps the
  // handler alive as long as a released thread may call it.
  static TThumbnailNeedObjectEvent MakeEvent(const std::shared_ptr<TThumbnailThreadEventHandler>& handler);
};
