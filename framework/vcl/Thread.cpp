#include "framework/vcl/Thread.h"

#include "platform/CrashHandler.h"
#include "platform/MainThread.h"

#include <pthread.h>

#include <exception>
#include <utility>

TThread::TThread(std::string name) : FName(std::move(name)) {}

TThread::~TThread() {
  // A derived class whose Execute sleeps wakes it in its own destructor;
  // here only the flag can still be set.
  if (!FThread.joinable()) return;
  FTerminated.store(true);
  if (IsMainThread() && !Finished())
    WaitDraining([this] { return Finished(); });
  FThread.join();
}

void TThread::Start() {
  std::lock_guard guard(FLock);
  if (FStarted) return;
  FStarted = true;
  FThread = std::thread([this] { Run(); });
}

bool TThread::Started() const {
  std::lock_guard guard(FLock);
  return FStarted;
}

void TThread::Terminate() {
  FTerminated.store(true);
  TerminatedSet();
}

void TThread::WaitFor() {
  if (!Started()) return;
  if (IsMainThread() && !Finished()) WaitDraining([this] { return Finished(); });
  if (FThread.joinable()) FThread.join();
}

bool TThread::WaitForFor(std::chrono::milliseconds timeout) {
  if (!Started()) return true;
  if (Finished()) {
  } else if (IsMainThread()) {
    if (!WaitDrainingFor([this] { return Finished(); }, timeout)) return false;
  } else if (!Finished()) {
    return false;
  }
  if (FThread.joinable()) FThread.join();
  return true;
}

void TThread::SetFreeOnTerminate(bool value) {
  FFreeOnTerminate.store(value);
  // The thread may have ended before the flag was set; then nobody else
  // will schedule the free.
  if (value && Finished()) ScheduleFree();
}

std::string TThread::FatalError() const {
  std::lock_guard guard(FLock);
  return FFatalError;
}

void TThread::Synchronize(std::function<void()> call) { ::Synchronize(std::move(call)); }

void TThread::Run() {
  // The kernel keeps 15 bytes of a thread's name.
  const std::string shortName = FName.substr(0, 15);
  pthread_setname_np(pthread_self(), shortName.c_str());
  // A crash in the worker, a stack overflow included, is reported too.
  SetUpCrashStackForThread();
  try {
    Execute();
  } catch (const std::exception& error) {
    std::lock_guard guard(FLock);
    FFatalError = error.what();
    if (FFatalError.empty()) FFatalError = "exception";
  } catch (...) {
    std::lock_guard guard(FLock);
    FFatalError = "exception";
  }
  // Whoever frees this object joins the thread first, so the object lives
  // until Run returns, also after Finished is set. OnTerminate is queued
  // after it: the call finds the thread finished.
  std::function<void()> onTerminate = OnTerminate;
  FFinished.store(true);
  if (onTerminate) Queue(std::move(onTerminate));
  if (FFreeOnTerminate.load()) ScheduleFree();
  WakeMainThread();
}

void TThread::ScheduleFree() {
  if (FFreeQueued.exchange(true)) return;
  Queue([this] {
    if (FThread.joinable()) FThread.join();
    delete this;
  });
}
