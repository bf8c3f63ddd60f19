/*
 * Follows a thread object from its suspended creation to its end: start, calls into the main
 * thread, kept exceptions, termination and freeing itself. The test body is the main thread, and
 * the work is a function passed in and run as Execute. Work handed to the main thread runs only
 * when that thread drains, so tests wait with WaitFor or WaitDrainingFor.
 */
#include "framework/vcl/Thread.h"

#include "platform/MainThread.h"

#include <pthread.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Runs the given work as Execute; records its own end.
class TWorkThread : public TThread {
public:
  TWorkThread(std::function<void(TWorkThread&)> work, std::string name = "TWorkThread",
              std::atomic<int>* destroyed = nullptr)
      : TThread(std::move(name)), Work(std::move(work)), Destroyed(destroyed) {}
  // Waiting has to happen here and not only in a base destructor: Execute uses Work, which is
  // destroyed as soon as this body ends.
  ~TWorkThread() override {
    WaitFor();
    if (Destroyed) {
      ++*Destroyed;
      DestroyedInMainThread = IsMainThread();
    }
  }
  using TThread::Synchronize;
  // Static, because the object is gone when a test asks.
  static inline std::atomic<bool> DestroyedInMainThread{false};

protected:
  void Execute() override { Work(*this); }

private:
  std::function<void(TWorkThread&)> Work;
  std::atomic<int>* Destroyed;
};

std::string CurrentThreadName() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(Thread, SuspendedUntilStartAndNamedForTheKernel) {
  std::atomic<bool> ran{false};
  // No atomic is needed: the thread writes it, and the test reads it only after WaitFor.
  std::string name;
  TWorkThread thread([&](TWorkThread&) {
    name = CurrentThreadName();
    ran = true;
  }, "TThumbnailThreadWithALongName");
  EXPECT_FALSE(thread.Started());
  thread.Start();
  thread.Start();  // a second start is nothing
  thread.WaitFor();
  EXPECT_TRUE(ran.load());
  EXPECT_TRUE(thread.Finished());
  // The kernel keeps 15 bytes.
  EXPECT_EQ(name, "TThumbnailThrea");
}

TEST(Thread, SynchronizeRunsInTheMainThreadAndRaisesThere) {
  std::atomic<bool> inMainThread{false};
  std::string caught;
  TWorkThread thread([&](TWorkThread& self) {
    self.Synchronize([&] { inMainThread = IsMainThread(); });
    try {
      // The exception is thrown in the main thread but reaches the caller of Synchronize. Caught
      // there, it does not count as the end of Execute, so FatalError stays empty.
      self.Synchronize([] { throw std::runtime_error("im Hauptthread"); });
    } catch (const std::exception& error) {
      caught = error.what();
    }
  });
  thread.Start();
  // WaitFor drains, so the blocked calls run here.
  thread.WaitFor();
  EXPECT_TRUE(inMainThread.load());
  EXPECT_EQ(caught, "im Hauptthread");
  EXPECT_TRUE(thread.FatalError().empty());
}

TEST(Thread, AnExceptionEndsExecuteAndIsKept) {
  TWorkThread thread([](TWorkThread&) { throw std::runtime_error("Fehler im Thread"); });
  thread.Start();
  thread.WaitFor();
  EXPECT_TRUE(thread.Finished());
  EXPECT_EQ(thread.FatalError(), "Fehler im Thread");
}

TEST(Thread, TerminateIsSeenByExecute) {
  std::atomic<bool> started{false};
  TWorkThread thread([&](TWorkThread& self) {
    started = true;
    while (!self.Terminated()) std::this_thread::yield();
  });
  thread.Start();
  // Makes sure that Execute is in its loop, so that Terminate meets a running thread.
  ASSERT_TRUE(WaitDrainingFor([&] { return started.load(); }, 20s));
  EXPECT_FALSE(thread.Finished());
  thread.Terminate();
  EXPECT_TRUE(thread.WaitForFor(20s));
  EXPECT_TRUE(thread.Terminated());
}

TEST(Thread, FreeOnTerminateFreesInTheMainThreadAfterOnTerminate) {
  // Set before the start, and after the thread already ended.
  for (bool setLate : {false, true}) {
    SCOPED_TRACE(setLate);
    std::atomic<int> destroyed{0};
    std::atomic<int> terminated{0};
    // Created with new because it frees itself once FreeOnTerminate is set. From then on the test
    // must not use the pointer after the thread may have ended.
    auto* thread = new TWorkThread([](TWorkThread&) {}, "TWorkThread", &destroyed);
    thread->OnTerminate = [&] {
      // Still alive when its end is reported.
      EXPECT_EQ(destroyed.load(), 0);
      ++terminated;
    };
    if (!setLate) thread->SetFreeOnTerminate(true);
    thread->Start();
    if (setLate) {
      ASSERT_TRUE(WaitDrainingFor([&] { return terminated.load() == 1; }, 20s));
      EXPECT_EQ(destroyed.load(), 0);
      thread->SetFreeOnTerminate(true);
    }
    ASSERT_TRUE(WaitDrainingFor([&] { return destroyed.load() == 1; }, 20s));
    EXPECT_EQ(terminated.load(), 1);
    EXPECT_TRUE(TWorkThread::DestroyedInMainThread.load());
    // A second freeing still waiting in the queue would run here and raise the count to 2.
    Drain();
    EXPECT_EQ(destroyed.load(), 1);
  }
}

}  // namespace
