#include "framework/ChangeNotifierImp.h"

#include "platform/MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct Recorder {
  std::vector<std::intptr_t> Codes;
  std::vector<bool> OnMainThread;
  IInterface* LastSender = nullptr;
  void Changed(IInterface* sender, std::intptr_t code, std::intptr_t) {
    Codes.push_back(code);
    OnMainThread.push_back(IsMainThread());
    LastSender = sender;
  }
  void Throw(IInterface*, std::intptr_t, std::intptr_t) { throw std::runtime_error("handler failed"); }
};

class ThreadSafeChangeNotifierTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitMainThread();
    Drain();
  }
  void TearDown() override {
    InitMainThread();  // restarts the loop after a test that ended it
    Drain();
  }

  // Runs work in a worker while the main thread waits for it the only way it
  // may: through WaitDraining, which runs the worker's notifications.
  static void RunWorkerAndWait(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      work();
      done = true;
      WakeMainThread();
    });
    WaitDraining([&] { return done.load(); });
    worker.join();
  }

  IPtr<IChangeNotifier> notifier = NewThreadSafeChangeNotifier();
  Recorder recorder;
};

TEST_F(ThreadSafeChangeNotifierTest, WorkerNotificationRunsOnTheMainThreadBeforeNotifyReturns) {
  notifier->Subscribe(TChangeHandler::Of<&Recorder::Changed>(&recorder), 0);
  std::size_t seenByWorker = 0;
  RunWorkerAndWait([&] {
    notifier->Notify(41, nullptr);
    seenByWorker = recorder.Codes.size();  // Notify waited until the handler had run
    notifier->Notify(42, nullptr);
  });
  EXPECT_EQ(seenByWorker, 1u);
  EXPECT_EQ(recorder.Codes, (std::vector<std::intptr_t>{41, 42}));
  EXPECT_EQ(recorder.OnMainThread, (std::vector<bool>{true, true}));
  EXPECT_TRUE(SameObject(recorder.LastSender, notifier.get()));
}

TEST_F(ThreadSafeChangeNotifierTest, MainThreadNotificationRunsAtOnce) {
  notifier->Subscribe(TChangeHandler::Of<&Recorder::Changed>(&recorder), 0);
  notifier->Notify(7, nullptr);
  EXPECT_EQ(recorder.Codes, (std::vector<std::intptr_t>{7}));
}

TEST_F(ThreadSafeChangeNotifierTest, HandlerExceptionsFromAWorkerNotificationAreSwallowed) {
  notifier->Subscribe(TChangeHandler::Of<&Recorder::Throw>(&recorder), 0);
  notifier->Subscribe(TChangeHandler::Of<&Recorder::Changed>(&recorder), 0);
  bool workerSawException = false;
  RunWorkerAndWait([&] {
    try {
      notifier->Notify(5, nullptr);
    } catch (...) {
      workerSawException = true;
    }
  });
  EXPECT_FALSE(workerSawException);
  EXPECT_EQ(recorder.Codes, (std::vector<std::intptr_t>{5}));
}

TEST_F(ThreadSafeChangeNotifierTest, ManyWorkersNotifyingWhileTheMainThreadWaitsDoNotDeadlock) {
  notifier->Subscribe(TChangeHandler::Of<&Recorder::Changed>(&recorder), 0);
  constexpr int workerCount = 4, notificationsEach = 50;
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < workerCount; ++w)
    workers.emplace_back([&] {
      for (int i = 0; i < notificationsEach; ++i) notifier->Notify(i, nullptr);
      ++finished;
      WakeMainThread();
    });
  WaitDraining([&] { return finished.load() == workerCount; });
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(recorder.Codes.size(), std::size_t(workerCount * notificationsEach));
}

TEST_F(ThreadSafeChangeNotifierTest, WorkerNotificationAfterTheLoopEndedIsDropped) {
  notifier->Subscribe(TChangeHandler::Of<&Recorder::Changed>(&recorder), 0);
  EndLoop();
  bool workerSawException = false;
  std::thread worker([&] {
    try {
      notifier->Notify(1, nullptr);
    } catch (...) {
      workerSawException = true;
    }
  });
  worker.join();
  EXPECT_FALSE(workerSawException);
  EXPECT_TRUE(recorder.Codes.empty());
}

}  // namespace
