/*
 * Checks what happens when subscriptions change while a notification is running, and how
 * notifications raised in worker threads reach the main thread. The round tests run against both
 * the plain and the ThreadSafe notifier and compare the order in which Subscriber objects log
 * their names. The threaded tests use Recorder to see which codes arrived and on which thread. A
 * worker's Notify blocks until the main thread has run the handlers, so the main thread has to
 * drain its queue before it joins a worker that notifies.
 */
#include "framework/ChangeNotifierImp.h"

#include "platform/MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The fields have no lock. A worker may touch them only after its own Notify or Unsubscribe has
// returned, because by then the handler is no longer running.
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

// A subscriber that writes its name into a shared log and, once, runs an
// action on the notifier while the notification is under way.
struct Subscriber {
  Subscriber(std::string name, std::vector<std::string>* log) : Name(std::move(name)), Log(log) {}
  std::string Name;
  // Borrowed and shared by several subscribers, so the log shows the order of calls across them.
  std::vector<std::string>* Log;
  std::function<void()> Once;
  void Changed(IInterface*, std::intptr_t, std::intptr_t) {
    // Logging comes before the action, so a name stands ahead of whatever the action causes.
    Log->push_back(Name);
    // Once is emptied before the action runs. If the action notifies again, the nested call finds
    // nothing to do and the recursion ends after one level.
    if (auto action = std::exchange(Once, nullptr)) action();
  }
  // Handlers built from the same method and object are equal, so a fresh one given to Unsubscribe
  // matches the one subscribed earlier.
  TChangeHandler Handler() { return TChangeHandler::Of<&Subscriber::Changed>(this); }
};

// Returns false when the flag is still unset after ten seconds, so a broken notifier leads to a
// failed test and not to a hang.
bool WaitFor(const std::atomic<bool>& flag) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!flag && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  // Read once more, so a flag set just as the time ran out still counts.
  return flag;
}

// Both notifiers share one notification path; on the main thread they behave alike.
class ChangeNotifierRoundTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override { InitMainThread(); }
  // Created while the fixture is constructed, thus before SetUp; GoogleTest has the parameter
  // ready by then.
  IPtr<IChangeNotifier> notifier = GetParam() ? NewThreadSafeChangeNotifier() : NewChangeNotifier();
};

INSTANTIATE_TEST_SUITE_P(PlainAndThreadSafe, ChangeNotifierRoundTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ThreadSafe" : "Plain"; });

// What an earlier handler changes in the subscriptions takes effect for the
// rest of the round as far as removals go; additions wait for the next round.
TEST_P(ChangeNotifierRoundTest, ChangesDuringANotificationTakeEffectAsTheRoundGoes) {
  // actionOfA runs inside A's handler in the first round only. The expected lists hold the names
  // called in that round and in the one after it.
  struct Case {
    const char* what;
    std::function<void(IChangeNotifier*, Subscriber& a, Subscriber& b, Subscriber& c)> actionOfA;
    std::vector<std::string> firstRound, secondRound;
  };
  const std::vector<Case> cases = {
      {"A removes B", [](auto* n, auto&, auto& b, auto&) { n->Unsubscribe(b.Handler()); }, {"A", "C"}, {"A", "C"}},
      {"A removes itself", [](auto* n, auto& a, auto&, auto&) { n->Unsubscribe(a.Handler()); }, {"A", "B", "C"},
       {"B", "C"}},
      {"A removes and re-adds B",
       [](auto* n, auto&, auto& b, auto&) {
         // Re-adding makes a new subscription at the end of the list. B therefore misses the
         // running round, A C, and comes last in the next, A C B. Subscribing without removing
         // first, as in the case below, keeps B's place.
         n->Unsubscribe(b.Handler());
         n->Subscribe(b.Handler(), 0);
       },
       {"A", "C"}, {"A", "C", "B"}},
      {"A subscribes B again", [](auto* n, auto&, auto& b, auto&) { n->Subscribe(b.Handler(), 9); },
       {"A", "B", "C"}, {"A", "B", "C"}},
      {"A clears", [](auto* n, auto&, auto&, auto&) { n->Clear(); }, {"A"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The notifier is shared by the cases, and the subscribers of the previous one no longer
    // exist. Their handlers must go before the next Notify.
    notifier->Clear();
    std::vector<std::string> log;
    // The third subscriber is called d because c is already the case; it logs as "C".
    Subscriber a{"A", &log}, b{"B", &log}, d{"C", &log};
    a.Once = [&] { c.actionOfA(notifier.get(), a, b, d); };
    for (Subscriber* s : {&a, &b, &d}) notifier->Subscribe(s->Handler(), 0);
    notifier->Notify(1, nullptr);
    EXPECT_EQ(log, c.firstRound);
    // The second round is compared on its own. A's action is used up by now, so this round shows
    // only the lasting effect of the change.
    log.clear();
    notifier->Notify(2, nullptr);
    EXPECT_EQ(log, c.secondRound);
  }
}

TEST_P(ChangeNotifierRoundTest, AHandlerAddedDuringANotificationWaitsForTheNextOne) {
  std::vector<std::string> log;
  Subscriber a{"A", &log}, added{"D", &log};
  a.Once = [&] { notifier->Subscribe(added.Handler(), 0); };
  notifier->Subscribe(a.Handler(), 0);
  notifier->Notify(1, nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"A"});
  notifier->Notify(2, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "A", "D"}));
}

// The subscriber that unsubscribes another may free it at once.
TEST_P(ChangeNotifierRoundTest, ASubscriberRemovedAndFreedByAnEarlierOneIsNotCalled) {
  std::vector<std::string> log;
  Subscriber first{"first", &log};
  auto doomed = std::make_unique<Subscriber>("doomed", &log);
  first.Once = [&] {
    // Unsubscribing has to come first, since the handler is built from the object that reset
    // destroys.
    notifier->Unsubscribe(doomed->Handler());
    doomed.reset();
  };
  notifier->Subscribe(first.Handler(), 0);
  notifier->Subscribe(doomed->Handler(), 0);
  notifier->Notify(1, nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"first"});
}

TEST_P(ChangeNotifierRoundTest, ANestedNotificationSeesTheRemovalsOfTheOuterOne) {
  std::vector<std::string> log;
  Subscriber a{"A", &log}, b{"B", &log};
  // The outer round logs A, the nested round logs A and B, and then B is removed. The outer round
  // has not reached B yet and must skip it, which leaves A, A, B.
  a.Once = [&] {
    notifier->Notify(2, nullptr);  // A (no action now), B
    notifier->Unsubscribe(b.Handler());
  };
  notifier->Subscribe(a.Handler(), 0);
  notifier->Subscribe(b.Handler(), 0);
  notifier->Notify(1, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "A", "B"}));
}

class ThreadSafeChangeNotifierTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitMainThread();
    // Empties the main thread's queue, so that work left over from one test does not run in the
    // next.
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
      // Set before the wake-up: the main thread may be asleep with nothing queued, and when it
      // wakes it must find the condition already true.
      done = true;
      WakeMainThread();
    });
    // Joining first would deadlock, with the worker's Notify waiting for the main thread and the
    // main thread waiting for the worker.
    WaitDraining([&] { return done.load(); });
    worker.join();
  }

  IPtr<IChangeNotifier> notifier = NewThreadSafeChangeNotifier();
  Recorder recorder;
};

TEST_F(ThreadSafeChangeNotifierTest, WorkerNotificationRunsOnTheMainThreadBeforeNotifyReturns) {
  notifier->Subscribe(TChangeHandler::Of<&Recorder::Changed>(&recorder), 0);
  // Needs no atomic: the worker is joined before the value is read below.
  std::size_t seenByWorker = 0;
  RunWorkerAndWait([&] {
    notifier->Notify(41, nullptr);
    seenByWorker = recorder.Codes.size();  // Notify waited until the handler had run
    notifier->Notify(42, nullptr);
  });
  // Had Notify merely queued the call and returned, the worker could have seen 0 here.
  EXPECT_EQ(seenByWorker, 1u);
  EXPECT_EQ(recorder.Codes, (std::vector<std::intptr_t>{41, 42}));
  EXPECT_EQ(recorder.OnMainThread, (std::vector<bool>{true, true}));
  EXPECT_TRUE(SameObject(recorder.LastSender, notifier.get()));
}

// There is no draining in this test, so the handler must have run directly inside Notify.
TEST_F(ThreadSafeChangeNotifierTest, MainThreadNotificationRunsAtOnce) {
  notifier->Subscribe(TChangeHandler::Of<&Recorder::Changed>(&recorder), 0);
  notifier->Notify(7, nullptr);
  EXPECT_EQ(recorder.Codes, (std::vector<std::intptr_t>{7}));
}

TEST_F(ThreadSafeChangeNotifierTest, HandlerExceptionsFromAWorkerNotificationAreSwallowed) {
  // Two methods of one object are two separate subscriptions. The throwing one comes first, to
  // show that the second is still reached.
  notifier->Subscribe(TChangeHandler::Of<&Recorder::Throw>(&recorder), 0);
  notifier->Subscribe(TChangeHandler::Of<&Recorder::Changed>(&recorder), 0);
  bool workerSawException = false;
  RunWorkerAndWait([&] {
    // An exception that leaves a thread's function ends the whole process, so it is caught here
    // and turned into a failed expectation.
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
  // Each worker wakes the main thread when it is done, but the wait ends only when all four have
  // counted up. By then 4 times 50 notifications have been handled. They share one unlocked
  // vector, which works because the handlers run on the main thread alone.
  WaitDraining([&] { return finished.load() == workerCount; });
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(recorder.Codes.size(), std::size_t(workerCount * notificationsEach));
}

TEST_F(ThreadSafeChangeNotifierTest, AHandlerRemovedFromAnotherThreadBeforeItIsReachedIsNotCalled) {
  std::vector<std::string> log;
  Subscriber first{"first", &log}, second{"second", &log};
  first.Once = [&] {
    // The main thread joins this thread from within first's handler. Unsubscribe may therefore
    // wait only for a running call of second, not for the whole round, or neither thread could go
    // on.
    std::thread other([&] { notifier->Unsubscribe(second.Handler()); });
    other.join();
  };
  notifier->Subscribe(first.Handler(), 0);
  notifier->Subscribe(second.Handler(), 0);
  notifier->Notify(1, nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"first"});
}

// Once Unsubscribe returns in another thread, the subscriber may be freed
// there: a call that is under way must have returned by then.
TEST_F(ThreadSafeChangeNotifierTest, RemovalFromAnotherThreadWaitsForTheRunningCall) {
  // The flags fix the sequence: entered lets the other thread begin, removing tells the handler
  // that Unsubscribe is about to be called, and finished marks the end of the handler.
  std::atomic<bool> entered{false}, removing{false}, finished{false}, finishedWhenRemoved{false};
  std::vector<std::string> log;
  Subscriber slow{"slow", &log};
  slow.Once = [&] {
    entered = true;
    WaitFor(removing);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // Unsubscribe is under way by now
    finished = true;
  };
  notifier->Subscribe(slow.Handler(), 0);
  std::thread other([&] {
    if (!WaitFor(entered)) return;
    removing = true;
    notifier->Unsubscribe(slow.Handler());
    // Read straight after Unsubscribe returns. If Unsubscribe did not wait, this would fall into
    // the handler's 100 ms sleep and read false.
    finishedWhenRemoved = finished.load();
  });
  // Blocks this thread until the slow handler ends, so the other thread has to be started
  // beforehand.
  notifier->Notify(1, nullptr);
  other.join();
  EXPECT_TRUE(entered);
  EXPECT_TRUE(finishedWhenRemoved);
}

TEST_F(ThreadSafeChangeNotifierTest, SubscribersComingAndGoingInWorkersDuringNotifications) {
  constexpr int workerCount = 3;
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  std::vector<std::unique_ptr<Recorder>> recorders;
  for (int w = 0; w < workerCount; ++w) recorders.push_back(std::make_unique<Recorder>());
  Recorder steady;
  notifier->Subscribe(TChangeHandler::Of<&Recorder::Changed>(&steady), 0);
  // Each lambda takes its own copy of w, since the loop goes on changing the variable while the
  // workers run.
  for (int w = 0; w < workerCount; ++w)
    workers.emplace_back([&, w] {
      // Each worker's own recorder is only read by the main thread's handler
      // between its Subscribe and Unsubscribe, never after.
      for (int i = 0; i < 200; ++i) {
        notifier->Subscribe(TChangeHandler::Of<&Recorder::Changed>(recorders[w].get()), i);
        notifier->Unsubscribe(TChangeHandler::Of<&Recorder::Changed>(recorders[w].get()));
        // Needs no lock, because Unsubscribe has waited for a call that was still running on the
        // main thread.
        recorders[w]->Codes.clear();
      }
      ++finished;
    });
  int rounds = 0;
  while (finished.load() < workerCount) notifier->Notify(rounds++, nullptr);
  for (auto& worker : workers) worker.join();
  // steady stays subscribed throughout, so it must be called exactly once per round however the
  // list changes around it.
  EXPECT_EQ(steady.Codes.size(), std::size_t(rounds));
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
  // Joined without draining: with the loop ended, Notify has to return by itself instead of
  // waiting for the main thread. TearDown starts the loop again.
  worker.join();
  EXPECT_FALSE(workerSawException);
  EXPECT_TRUE(recorder.Codes.empty());
}

}  // namespace
