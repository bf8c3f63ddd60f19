#include "browser/scan/ThumbnailThreads.h"

#include "framework/InterfaceFactoryTools.h"
#include "framework/WorkProgressInt.h"
#include "pictures/ThumbnailHelper.h"
#include "platform/MainThread.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowThumbnailInfo.h"

#include <algorithm>
#include <utility>

// --- the lock ---

bool TThumbnailLock::TryEnter() {
  std::lock_guard guard(FMutex);
  if (FHeld) return false;
  FHeld = true;
  return true;
}

bool TThumbnailLock::Enter(const std::function<bool()>& cancelled) {
  std::unique_lock guard(FMutex);
  while (FHeld) {
    if (cancelled && cancelled()) return false;
    FChanged.wait(guard);
  }
  FHeld = true;
  return true;
}

void TThumbnailLock::Leave() {
  {
    std::lock_guard guard(FMutex);
    FHeld = false;
  }
  FChanged.notify_all();
}

void TThumbnailLock::WakeWaiters() {
  // Taking the mutex orders the wake after a waiter's check of its cancel
  // condition, so the wake is not lost between the check and the wait.
  { std::lock_guard guard(FMutex); }
  FChanged.notify_all();
}

bool TThumbnailLock::Held() {
  std::lock_guard guard(FMutex);
  return FHeld;
}

TThumbnailLock& GetThumbnailLock() {
  // Deliberately never freed: a thread left running at exit may still
  // hold or wait for it.
  static TThumbnailLock* lock = new TThumbnailLock;
  return *lock;
}

namespace {
std::atomic<std::int32_t> ThreadCount{1};
}  // namespace

std::int32_t GetThumbnailThreadCount() { return ThreadCount.load(); }
void SetThumbnailThreadCount(std::int32_t count) { ThreadCount.store(count); }

std::int32_t ThumbnailLockBackOffMs(std::int32_t k) { return std::min<std::int32_t>(50 * (k + 1), 1000); }

// --- the thread ---

TThumbnailThread::TThumbnailThread() : TThread("TThumbnailThread") {}

TThumbnailThread::~TThumbnailThread() {
  Terminate();
  StopWork();
  WaitFor();
}

void TThumbnailThread::Start() {
  FCurrentSerial = NoObjectSerial;
  FDone = false;
  FNoMoreObjects = false;
  TThread::Start();
}

void TThumbnailThread::SetObject(TSlideShowObject* obj) {
  FWorkCopy.reset();
  FInfo.reset();
  FCurrentSerial = obj ? obj->GetSerial() : NoObjectSerial;
  if (!obj) return;
  FWorkCopy = obj->Clone();
  FInfo = std::make_unique<TSlideShowThumbnailInfo>(obj);
}

TSlideShowObject* TThumbnailThread::CurrentObject() const {
  if (FCurrentSerial == NoObjectSerial) return nullptr;
  return static_cast<TSlideShowObject*>(FindObjectBySerial(FCurrentSerial));
}

void TThumbnailThread::TerminatedSet() {
  FSleeper.Wake();
  GetThumbnailLock().WakeWaiters();
}

bool TThumbnailThread::SleepTerminated(std::int32_t ms) { return SleepUntilTerminated(TickCountMs() + ms); }

bool TThumbnailThread::SleepUntilTerminated(std::int64_t due) {
  // The sleeper may return early; only the clock or a terminate end it.
  while (!Terminated() && TickCountMs() < due) FSleeper.SleepUntil(due);
  return Terminated();
}

bool TThumbnailThread::TakeLock() {
  TThumbnailLock& lock = GetThumbnailLock();
  for (std::int32_t k = 1;; ++k) {
    if (lock.TryEnter()) return true;
    if (k > ThumbnailLockSleepCount) break;
    const std::int32_t ms = ThumbnailLockBackOffMs(k);
    // The end is fixed before anyone hears of the sleep.
    const std::int64_t due = TickCountMs() + ms;
    if (OnBackOff) OnBackOff(k, ms);
    if (SleepUntilTerminated(due)) return false;
  }
  // A terminate also ends the blocking wait: the thread would do nothing
  // with the lock but give it back.
  return lock.Enter([this] { return Terminated(); });
}

void TThumbnailThread::Execute() {
  const TCurrentWorkStop current(&FWorkStop);
  if (!TakeLock()) return;
  FTookLock.store(true);
  struct TLeave {
    ~TLeave() { GetThumbnailLock().Leave(); }
  } leave;

  IPtr<INonModalWorkProgress> progress;
  if (!Terminated()) {
    progress = TryCreateInterface<INonModalWorkProgress>();
    if (progress) progress->StartWorking();
  }
  try {
    while (!Terminated() && !FNoMoreObjects) {
      FDone = false;
      if (FWorkCopy) {
        MakeThumbnail();
        if (!(Terminated() && !FDone)) Synchronize([this] { HandOver(); });
      } else if (!Terminated()) {
        Synchronize([this] { HandOver(); });
        if (!FWorkCopy && !Terminated() && !FNoMoreObjects) SleepTerminated(100);
      }
      if (progress) progress->PulseWorking();
    }
  } catch (...) {
    // Also the end of the main thread's loop: the thread just ends.
  }
  if (progress) progress->StopWorking();
}

void TThumbnailThread::MakeThumbnail() {
  // The interface is dropped before the hand-over, which frees the copy.
  IPtr<IThumbnail> thumbnail = Query<IThumbnail>(static_cast<ISlideShowObject*>(FWorkCopy.get()));
  if (!thumbnail) return;
  bool made = false;
  try {
    if (thumbnail->IsThumbnailValid(FInfo.get())) return;
    if (thumbnail->CanMakeThumbnailInThread()) {
      made = thumbnail->MakeThumbnail(FInfo.get());
    } else {
      IThumbnail* mainThreadThumbnail = thumbnail.get();
      Synchronize([&] { made = mainThreadThumbnail->MakeThumbnail(FInfo.get()); });
    }
  } catch (const EMainThreadEnded&) {
    throw;
  } catch (...) {
    made = false;
  }
  // A picture that cannot be read is delivered as a failed thumbnail: its
  // cell shows the failure instead of "loading" for good. The next object
  // follows either way. One given up was not read at all.
  if (!made) {
    if (FWorkStop.Stopped()) return;
    try {
      if (!thumbnail->CanHaveThumbnail()) return;
      TThumbnailHelper* data = thumbnail->GetThumbnailData();
      if (data == nullptr) return;
      data->MarkFailed();
    } catch (...) {
      return;
    }
  }
  FDone = true;
}

void TThumbnailThread::HandOver() {
  try {
    TSlideShowObject* next = nullptr;
    // A copy: the handler may give the thread another one.
    TThumbnailNeedObjectEvent handler = OnNeedObject;
    if (handler) handler(this, FDone, next);
    FDone = false;
    if (Terminated()) {
      FNoMoreObjects = true;
    } else {
      SetObject(next);
      if (!next) FNoMoreObjects = true;
    }
  } catch (...) {
  }
}

// --- the pool ---

TThumbnailThreads::TThumbnailThreads() : FAlive(std::make_shared<TThumbnailThreads*>(this)) {}

TThumbnailThreads::~TThumbnailThreads() {
  StopThreads();
  // Nobody waits for their thumbnails any more: a drawing that takes the
  // metafile helper long would keep the program's end waiting as long.
  for (std::unique_ptr<TThumbnailThread>& thread : FStopped) thread->StopWork();
  // A late call from a thread's end must not reach us any more.
  FAlive.reset();
  const bool ended = WaitForStoppedThreads(ShutDownTimeout);
  if (!ended) {
    for (std::unique_ptr<TThumbnailThread>& thread : FStopped) {
      // The hand-over of a thread left behind only tells it to end.
      thread->OnNeedObject = nullptr;
      thread->Terminate();
      thread.release()->SetFreeOnTerminate(true);
    }
    FStopped.clear();
  }
}

void TThumbnailThreads::StartThreads() {
  StopThreads();
  const std::int32_t count = GetThumbnailThreadCount();
  for (std::int32_t i = 0; i < count; ++i) {
    auto thread = std::make_unique<TThumbnailThread>();
    InitThread(thread.get());
    std::weak_ptr<TThumbnailThreads*> alive = FAlive;
    thread->OnTerminate = [alive] {
      if (std::shared_ptr<TThumbnailThreads*> pool = alive.lock()) (*pool)->ReapThreads();
    };
    TThumbnailThread* started = thread.get();
    FThreads.push_back(std::move(thread));
    started->Start();
  }
}

void TThumbnailThreads::StopThreads() {
  while (!FThreads.empty()) {
    TThumbnailThread* thread = FThreads.back().get();
    InitStoppedThread(thread);
    Release(thread);
  }
  FLastObject = NoObjectSerial;
  FNoMoreObjects = false;
}

void TThumbnailThreads::Release(TThumbnailThread* thread) {
  auto it = std::find_if(FThreads.begin(), FThreads.end(), [thread](const auto& item) { return item.get() == thread; });
  if (it == FThreads.end()) return;
  thread->Terminate();
  FStopped.push_back(std::move(*it));
  FThreads.erase(it);
}

void TThumbnailThreads::NeedObject(TThumbnailThread* thread, bool done, TSlideShowObject*& next) {
  if (done && OnThumbnailReady) OnThumbnailReady(thread->CurrentObject(), thread->WorkCopy());
  if (!FNoMoreObjects && OnGetNextObject) {
    TSlideShowObject* last =
        FLastObject != NoObjectSerial ? static_cast<TSlideShowObject*>(FindObjectBySerial(FLastObject)) : nullptr;
    OnGetNextObject(last, next);
    if (next)
      FLastObject = next->GetSerial();
    else
      FNoMoreObjects = true;
  }
  if (!next) Release(thread);
}

void TThumbnailThreads::InitThread(TThumbnailThread* thread) {
  thread->OnNeedObject = [this](TThumbnailThread* sender, bool done, TSlideShowObject*& next) {
    NeedObject(sender, done, next);
  };
}

void TThumbnailThreads::InitStoppedThread(TThumbnailThread* thread) { thread->OnNeedObject = StoppedThreadHandler; }

bool TThumbnailThreads::IsObjectInWork(TSlideShowObject* obj) {
  if (!obj) return false;
  const TObjectSerial serial = obj->GetSerial();
  return std::any_of(FThreads.begin(), FThreads.end(),
                     [serial](const auto& thread) { return thread->CurrentSerial() == serial; });
}

bool TThumbnailThreads::Running() { return !FThreads.empty(); }

std::vector<TThumbnailThread*> TThumbnailThreads::Threads() const {
  std::vector<TThumbnailThread*> result;
  for (const auto& thread : FThreads) result.push_back(thread.get());
  return result;
}

void TThumbnailThreads::ReapThreads() {
  if (FReaping) return;
  FReaping = true;
  std::vector<std::unique_ptr<TThumbnailThread>> ended;
  auto collect = [&ended](std::vector<std::unique_ptr<TThumbnailThread>>& list) {
    for (auto it = list.begin(); it != list.end();) {
      if ((*it)->Finished()) {
        ended.push_back(std::move(*it));
        it = list.erase(it);
      } else {
        ++it;
      }
    }
  };
  collect(FStopped);
  // A running thread that ended on an error can work no more.
  collect(FThreads);
  FReaping = false;
  // Freed after the lists are consistent: freeing joins, which is quick for
  // a finished thread and drains nothing.
  ended.clear();
}

bool TThumbnailThreads::WaitForStoppedThreads(std::chrono::milliseconds timeout) {
  const bool ended = WaitDrainingFor(
      [this] {
        return std::all_of(FStopped.begin(), FStopped.end(), [](const auto& thread) { return thread->Finished(); });
      },
      timeout);
  ReapThreads();
  return ended;
}

// --- for the main application ---

bool ObjectLiesInSlideShow(TSlideShow* show, TSlideShowObject* obj) {
  if (!show || !obj) return false;
  return obj->GetSlideShow() == show;
}

bool CopyThumbnailFromWorkCopy(TSlideShowObject* obj, TSlideShowObject* workCopy) {
  if (!obj || !workCopy) return false;
  IPtr<IThumbnail> target = Query<IThumbnail>(static_cast<ISlideShowObject*>(obj));
  IPtr<IThumbnail> source = Query<IThumbnail>(static_cast<ISlideShowObject*>(workCopy));
  if (!target || !source) return false;
  target->GetThumbnailData()->Assign(source->GetThumbnailData());
  return true;
}

void TThumbnailThreadEventHandler::Detach() {
  GetSlideShow = nullptr;
  OnThumbnailThreadStopped = nullptr;
}

void TThumbnailThreadEventHandler::ThreadStopped(TThumbnailThread* thread, bool done, TSlideShowObject*& next) {
  TSlideShowObject* current = thread->CurrentObject();
  if (current && GetSlideShow && OnThumbnailThreadStopped && ObjectLiesInSlideShow(GetSlideShow(), current)) {
    OnThumbnailThreadStopped(thread, done, next);
    next = nullptr;
  }
  thread->Terminate();
}

TThumbnailNeedObjectEvent TThumbnailThreadEventHandler::MakeEvent(
    const std::shared_ptr<TThumbnailThreadEventHandler>& handler) {
  return [handler](TThumbnailThread* thread, bool done, TSlideShowObject*& next) {
    handler->ThreadStopped(thread, done, next);
  };
}
