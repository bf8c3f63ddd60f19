/*
 * Checks how other threads hand calls to the main thread: Synchronize blocks until the call has
 * run there, Queue only leaves it for later. Queued calls run when the main thread drains, either
 * directly or while it waits for a condition. The queue, the wakeup hook and the choice of main
 * thread are shared state, so the fixture resets them around each test.
 */
#include "platform/MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

class MainThreadTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitMainThread();
    SetMainThreadWakeup(nullptr);
    Drain();
  }
  void TearDown() override {
    // The hook goes first, since it may refer to locals of the test that no longer exist.
    // InitMainThread must come before Drain: a test may have ended the loop or made another thread
    // the main one, and Drain throws on any other thread.
    SetMainThreadWakeup(nullptr);
    InitMainThread();
    Drain();
  }
};

TEST_F(MainThreadTest, WorkerSynchronizeRunsOnTheMainThread) {
  const auto mainId = std::this_thread::get_id();
  std::thread::id ranOn;
  bool sawMain = false;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    EXPECT_FALSE(IsMainThread());
    Synchronize([&] {
      ranOn = std::this_thread::get_id();
      sawMain = IsMainThread();
    });
    done = true;
    // done is set after Synchronize has returned, so the wait needs this wake to look at its
    // condition again promptly.
    WakeMainThread();
  });
  WaitDraining([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(ranOn, mainId);
  EXPECT_TRUE(sawMain);
}

TEST_F(MainThreadTest, SynchronizeFromTheMainThreadRunsAtOnce) {
  int runs = 0;
  Synchronize([&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

TEST_F(MainThreadTest, ExceptionIsRaisedAgainInTheWorker) {
  std::string message;
  bool runtimeError = false;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      // Thrown on the main thread, caught in the worker with its type kept, as the second case
      // shows for a standard exception.
      Synchronize([] { throw Exception("kaputt"); });
    } catch (const Exception& e) {
      message = e.Message();
    }
    try {
      Synchronize([] { throw std::runtime_error("other"); });
    } catch (const std::runtime_error&) {
      runtimeError = true;
    }
    done = true;
  });
  WaitDraining([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(message, "kaputt");
  EXPECT_TRUE(runtimeError);
}

TEST_F(MainThreadTest, WaitingForAWorkerThatSynchronizesDoesNotDeadlock) {
  // The worker needs the main thread 50 times before it can finish; the main
  // thread waits for it to finish. Without draining while waiting this hangs.
  std::atomic<int> finished{0};
  // A plain int is enough: the increments all run on the main thread, one after another, and 4
  // workers times 50 calls give 200.
  int counter = 0;
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&] {
      for (int i = 0; i < 50; ++i) Synchronize([&] { ++counter; });
      ++finished;  // deliberately no WakeMainThread: the bounded slices must notice
    });
  WaitDraining([&] { return finished.load() == 4; });
  for (auto& t : workers) t.join();
  EXPECT_EQ(counter, 200);
}

TEST_F(MainThreadTest, WaitDrainingForGivesUpAtTheDeadline) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WaitDrainingFor([] { return false; }, std::chrono::milliseconds(30)));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  // Even with no time at all the condition is tested, so one that already holds counts as success.
  EXPECT_TRUE(WaitDrainingFor([] { return true; }, std::chrono::milliseconds(0)));
}

TEST_F(MainThreadTest, EndLoopReleasesBlockedWorkers) {
  std::atomic<int> queued{0};
  // The hook runs on the thread that queues, here the worker, so the counter has to be atomic.
  SetMainThreadWakeup([&] { ++queued; });
  std::atomic<bool> ran{false};
  std::atomic<bool> released{false};
  std::thread worker([&] {
    try {
      Synchronize([&] { ran = true; });
    } catch (const EMainThreadEnded&) {
      released = true;
    }
  });
  while (queued.load() == 0) std::this_thread::yield();  // the worker's call is queued and it blocks
  EndLoop();
  worker.join();
  EXPECT_TRUE(released);
  // The worker has already left Synchronize with an exception, so its abandoned call must not run
  // any more.
  Drain();
  EXPECT_FALSE(ran);

  // From now on workers fail at once and queued calls are dropped.
  bool failedAtOnce = false;
  std::thread late([&] {
    try {
      Synchronize([] {});
    } catch (const EMainThreadEnded&) {
      failedAtOnce = true;
    }
  });
  late.join();
  EXPECT_TRUE(failedAtOnce);
  int runs = 0;
  Queue([&] { ++runs; });
  Drain();
  EXPECT_EQ(runs, 0);

  // A new InitMainThread starts a new loop.
  InitMainThread();
  Queue([&] { ++runs; });
  Drain();
  EXPECT_EQ(runs, 1);
}

TEST_F(MainThreadTest, QueueKeepsOrderAndDefersCallsQueuedWhileDraining) {
  std::vector<int> order;
  Queue([&] { order.push_back(1); });
  std::thread worker([&] { Queue([&] { order.push_back(2); }); });
  worker.join();
  Queue([&] {
    order.push_back(3);
    Queue([&] { order.push_back(5); });  // runs in the next Drain
  });
  Queue([&] { order.push_back(4); });
  EXPECT_TRUE(order.empty());  // Queue never runs the call at once, even on the main thread
  // Takes the calls queued so far, 1 to 4. Number 5 is added while 3 runs and waits for the second
  // Drain, so a call that queues itself again cannot keep one Drain going forever.
  Drain();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  Drain();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(MainThreadTest, WakeupHookIsCalledOncePerBurst) {
  int wakeups = 0;
  SetMainThreadWakeup([&] { ++wakeups; });
  Queue([] {});
  Queue([] {});
  // Only the first call of a burst wakes the loop; after a Drain the next call does so again.
  EXPECT_EQ(wakeups, 1);
  Drain();
  Queue([] {});
  EXPECT_EQ(wakeups, 2);
  Drain();
}

TEST_F(MainThreadTest, ExceptionOfAQueuedCallLeavesDrainAndKeepsTheRest) {
  int wakeups = 0;
  SetMainThreadWakeup([&] { ++wakeups; });
  std::vector<int> order;
  Queue([&] { order.push_back(1); });
  Queue([] { throw Exception("queued call failed"); });
  Queue([&] { order.push_back(3); });
  EXPECT_THROW(Drain(), Exception);
  // The failing call has left the queue too: the second Drain goes straight on to 3 without
  // throwing again.
  EXPECT_EQ(order, (std::vector<int>{1}));
  EXPECT_EQ(wakeups, 2);  // the loop hears about the rest again
  Drain();
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

TEST_F(MainThreadTest, DrainAndWaitBelongToTheMainThread) {
  bool drainRefused = false;
  bool waitRefused = false;
  std::thread worker([&] {
    try {
      Drain();
    } catch (const Exception&) {
      drainRefused = true;
    }
    try {
      // The condition already holds, so the exception can only come from the thread check. It is
      // caught inside the worker because one that leaves a thread's function ends the program.
      WaitDraining([] { return true; });
    } catch (const Exception&) {
      waitRefused = true;
    }
  });
  worker.join();
  EXPECT_TRUE(drainRefused);
  EXPECT_TRUE(waitRefused);
}

TEST_F(MainThreadTest, InitMainThreadRetargets) {
  std::atomic<bool> isMainThere{false};
  std::thread other([&] {
    InitMainThread();
    isMainThere = IsMainThread();
  });
  other.join();
  EXPECT_TRUE(isMainThere);
  EXPECT_FALSE(IsMainThread());
  // Takes the role back from the thread that has ended.
  InitMainThread();
  EXPECT_TRUE(IsMainThread());
}

}  // namespace
