/*
 * Checks the timer manager on a test clock that moves only when a test moves it. A polling thread
 * finds due timers, a firing thread handles them, and handlers of synchronized timers are queued
 * for the main thread, which is the test's own thread and runs them while it drains. Advance moves
 * the clock and drains until the manager is idle at the new time. Tests that need a firing caught
 * halfway move the clock with AdvanceTestClock alone, then hold the handler at a TGate or watch
 * the count of pending fires.
 */
#include "framework/TimerManagerImp.h"

#include "platform/Clock.h"
#include "platform/MainThread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Generous: only a broken manager comes near it; the clock the timers see is the test clock.
constexpr auto kPatience = 30s;

// What the handlers saw; written by whichever thread runs them.
struct TFiringLog {
  // Guards the four lists while handlers may run. Tests read elapsed, onMainThread and threadNames
  // without it, which works only after Settle, when no firing is under way.
  std::mutex lock;
  std::vector<std::string> events;  // "timer 3", "disabled"
  std::vector<std::uint32_t> elapsed;
  std::vector<bool> onMainThread;
  std::vector<std::string> threadNames;

  void Timer(ITimerItem* sender, std::uint32_t elapsedMs) {
    // A Linux thread name has at most 15 bytes plus the closing zero.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::lock_guard guard(lock);
    // The event carries the timer's own count, not the number of calls, so skipped intervals show
    // as a gap such as "timer 1", "timer 5".
    events.push_back("timer " + std::to_string(sender->GetFireCount()));
    elapsed.push_back(elapsedMs);
    onMainThread.push_back(IsMainThread());
    threadNames.push_back(name);
  }
  void Disabled() {
    std::lock_guard guard(lock);
    events.push_back("disabled");
  }
  // Answers a copy made under the lock, so the caller can compare it while handlers go on writing.
  std::vector<std::string> Events() {
    std::lock_guard guard(lock);
    return events;
  }
};

// A door a handler waits at until the test opens it.
class TGate {
public:
  // Only for handlers of timers that are not synchronized. A synchronized handler would block the
  // main thread, the very one that has to call Open. Waking the main thread lets a waiting WaitFor
  // look at Reached again. Once opened the gate stays open, and later calls pass straight through.
  void WaitOpen() {
    std::unique_lock guard(FLock);
    FReached = true;
    FChanged.notify_all();
    WakeMainThread();
    FChanged.wait(guard, [&] { return FOpen; });
  }
  bool Reached() {
    std::lock_guard guard(FLock);
    return FReached;
  }
  void Open() {
    std::lock_guard guard(FLock);
    FOpen = true;
    FChanged.notify_all();
  }

private:
  std::mutex FLock;
  std::condition_variable FChanged;
  bool FReached = false;
  bool FOpen = false;
};

class TimerManagerTest : public ::testing::Test {
protected:
  // The clock starts at 100000, so start ticks can be compared with fixed numbers.
  void SetUp() override {
    InitMainThread();
    SetTestClock(100000);
    manager = MakeRef<TTimerManager>();
  }
  // The manager goes while the test clock still stands. Timers left enabled refer to logs of the
  // finished test body, and the real clock could make them due. InitMainThread then undoes an
  // EndLoop of the test, and Drain clears what is left in the queue.
  void TearDown() override {
    manager = nullptr;
    ClearTestClock();
    InitMainThread();
    Drain();
  }

  // Both handlers keep a reference to the log, so it must live as long as the timer can still
  // fire.
  IPtr<ITimerItem> NewTimer(std::uint32_t interval, bool repeating, TFiringLog& log) {
    IPtr<ITimerItem> timer = manager->CreateTimer();
    timer->SetInterval(interval);
    timer->SetRepeating(repeating);
    timer->SetOnTimer([&log](ITimerItem* sender, std::uint32_t elapsed, ITimerManager*) { log.Timer(sender, elapsed); });
    timer->SetOnDisabled([&log](ITimerItem*) { log.Disabled(); });
    return timer;
  }

  // Moves the test clock on and waits until the manager has acted on the new time.
  void Advance(std::int64_t ms) {
    AdvanceTestClock(ms);
    Settle();
  }
  // The time is read once, and the wait ends when the manager has nothing left to do for it.
  // Draining meanwhile is needed, as a synchronized firing ends only after the main thread has
  // dealt with its call. A failed ASSERT leaves just this helper; the test body runs on.
  void Settle() {
    const std::int64_t now = TickCountMs();
    ASSERT_TRUE(WaitDrainingFor([&] { return manager->IdleAt(now); }, kPatience));
  }
  static void WaitFor(const std::function<bool()>& condition) {
    ASSERT_TRUE(WaitDrainingFor(condition, kPatience));
  }
  // Reaches the implementing object for GetPendingFires and GetDeleted.
  static TTimerItem* Item(const IPtr<ITimerItem>& timer) { return Query<IGetTTimerItem>(timer)->GetTTimerItem(); }

  IPtr<TTimerManager> manager;
};

TEST_F(TimerManagerTest, NewTimerHasTheDefaults) {
  IPtr<ITimerItem> timer = manager->CreateTimer();
  EXPECT_FALSE(timer->GetEnabled());
  EXPECT_EQ(timer->GetInterval(), 2000u);
  EXPECT_FALSE(timer->GetRepeating());
  EXPECT_EQ(timer->GetFireCount(), 0);
  // With -1 here and a duration of 0 a repeating timer has no end, as later tests show.
  EXPECT_EQ(timer->GetMaxFireCount(), -1);
  EXPECT_EQ(timer->GetDuration(), 0u);
  EXPECT_TRUE(timer->GetSynchronized());
  EXPECT_FALSE(timer->GetOnTimer());
  EXPECT_FALSE(timer->GetOnDisabled());
  EXPECT_EQ(manager->TimerCount(), 1);
  // Creating a timer is enough to start the thread, even though the timer is still disabled.
  EXPECT_TRUE(manager->PollingThreadRunning());
}

TEST_F(TimerManagerTest, OneShotFiresOnceThenDisablesAndReportsIt) {
  TFiringLog log;
  IPtr<ITimerItem> timer = NewTimer(200, false, log);
  timer->SetEnabled(true);
  EXPECT_EQ(timer->GetStartTick(), 100000u);

  Advance(199);
  EXPECT_TRUE(log.Events().empty());
  EXPECT_TRUE(timer->GetEnabled());

  Advance(1);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"timer 1", "disabled"}));
  EXPECT_EQ(log.elapsed, (std::vector<std::uint32_t>{200}));
  EXPECT_EQ(timer->GetFireCount(), 1);
  EXPECT_EQ(timer->GetElapsed(), 200u);
  EXPECT_FALSE(timer->GetEnabled());

  Advance(5000);
  EXPECT_EQ(log.Events().size(), 2u);
}

TEST_F(TimerManagerTest, MaxFireCountStopsARepeatingTimer) {
  TFiringLog log;
  IPtr<ITimerItem> timer = NewTimer(100, true, log);
  timer->SetMaxFireCount(3);
  timer->SetEnabled(true);
  // Five intervals pass but the third firing reaches the limit, so the last two bring nothing and
  // "disabled" comes once.
  for (int i = 0; i < 5; ++i) Advance(100);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"timer 1", "timer 2", "timer 3", "disabled"}));
  EXPECT_FALSE(timer->GetEnabled());
}

TEST_F(TimerManagerTest, DurationStopsARepeatingTimerAndCountsItsShare) {
  TFiringLog log;
  IPtr<ITimerItem> timer = NewTimer(100, true, log);
  timer->SetDuration(250);
  EXPECT_EQ(timer->GetTotalFireCount(), 2u);
  timer->SetEnabled(true);
  // 250 / 100 gives a total of 2, yet three firings arrive: at 200 the duration is not over, and
  // the one at 300 is the first past 250. It is still delivered and then ends the timer.
  for (int i = 0; i < 4; ++i) Advance(100);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"timer 1", "timer 2", "timer 3", "disabled"}));
  EXPECT_EQ(timer->GetElapsed(), 300u);
  EXPECT_EQ(timer->GetDurationFireCount(), 2u);  // capped at the total
}

TEST_F(TimerManagerTest, ZeroIntervalAndZeroDurationNeverDivideByZero) {
  TFiringLog log;
  IPtr<ITimerItem> timer = NewTimer(0, true, log);
  // An interval of 0 is raised to 1, so one millisecond is enough for a firing below.
  EXPECT_EQ(timer->GetInterval(), 1u);
  EXPECT_EQ(timer->GetDurationFireCount(), 0u);
  EXPECT_EQ(timer->GetTotalFireCount(), 0u);
  timer->SetEnabled(true);
  Advance(1);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"timer 1"}));
  EXPECT_EQ(timer->GetDurationFireCount(), 0u);
}

TEST_F(TimerManagerTest, MissedIntervalsAreSkippedNotFiredInABurst) {
  TFiringLog log;
  TGate gate;
  std::atomic<int> calls{0};
  IPtr<ITimerItem> timer = NewTimer(100, true, log);
  // The handler must run in the firing thread. In the main thread it would wait at the gate for
  // the test that it is itself holding up.
  timer->SetSynchronized(false);
  timer->SetOnTimer([&](ITimerItem* sender, std::uint32_t elapsed, ITimerManager*) {
    log.Timer(sender, elapsed);
    if (++calls == 1) gate.WaitOpen();
  });
  timer->SetEnabled(true);
  AdvanceTestClock(100);
  WaitFor([&] { return gate.Reached(); });
  // The clock now stands 550 ms after the start, which is five whole intervals. The next firing
  // therefore reports count 5 and 550 ms, and the intervals 2 to 4 get no call of their own.
  AdvanceTestClock(450);  // four and a half intervals while the handler blocks
  gate.Open();
  Settle();
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"timer 1", "timer 5"}));
  EXPECT_EQ(log.elapsed, (std::vector<std::uint32_t>{100, 550}));
}

TEST_F(TimerManagerTest, LongRunsCountInSixtyFourBits) {
  // One firing for a long stretch, and a duration share whose 32-bit product would overflow.
  TFiringLog log;
  IPtr<ITimerItem> timer = NewTimer(1, true, log);
  timer->SetDuration(4000000000u);
  timer->SetEnabled(true);
  // 100000 intervals of 1 ms pass in one step and make one event. Multiplied by the duration of
  // 4000000000 they give 4 * 10^14, while 32 bits end near 4.3 * 10^9.
  Advance(100000);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"timer 100000"}));
  EXPECT_EQ(timer->GetDurationFireCount(), 100000u);
  EXPECT_TRUE(timer->GetEnabled());
}

TEST_F(TimerManagerTest, EventsRunInTheMainThreadOrInTheFiringThread) {
  for (bool synchronized : {true, false}) {
    SCOPED_TRACE(synchronized ? "synchronized" : "direct");
    TFiringLog log;
    IPtr<ITimerItem> timer = NewTimer(10, false, log);
    timer->SetSynchronized(synchronized);
    timer->SetEnabled(true);
    Advance(10);
    ASSERT_EQ(log.onMainThread.size(), 1u);
    EXPECT_EQ(log.onMainThread[0], synchronized);
    if (!synchronized) {
      EXPECT_EQ(log.threadNames[0], "TFireTimerThrea");  // 15 bytes at most
    }
    // Timer and firings must be done with before the log of this round goes out of scope.
    manager->DeleteTimer(timer.get());
    Settle();
  }
}

TEST_F(TimerManagerTest, AHandlerExceptionEndsOnlyThatFiring) {
  for (bool synchronized : {true, false}) {
    SCOPED_TRACE(synchronized ? "synchronized" : "direct");
    std::atomic<int> calls{0};
    IPtr<ITimerItem> timer = manager->CreateTimer();
    timer->SetInterval(10);
    timer->SetRepeating(true);
    timer->SetSynchronized(synchronized);
    timer->SetOnTimer([&](ITimerItem*, std::uint32_t, ITimerManager*) {
      ++calls;
      throw Exception("kaputt");
    });
    timer->SetEnabled(true);
    // The second firing proves that the exception stopped neither the timer nor the threads behind
    // it.
    Advance(10);
    Advance(10);
    EXPECT_EQ(calls, 2);
    manager->DeleteTimer(timer.get());
    Settle();
  }
}

TEST_F(TimerManagerTest, AHandlerMayDeleteItsOwnTimer) {
  std::atomic<int> calls{0};
  int countInHandler = -1;
  IPtr<ITimerItem> timer = manager->CreateTimer();
  timer->SetInterval(100);
  timer->SetRepeating(true);
  timer->SetOnTimer([&](ITimerItem* sender, std::uint32_t, ITimerManager* owner) {
    ++calls;
    // DeleteTimer only marks the timer here. Waiting for the running firing would mean that the
    // handler waits for itself.
    owner->DeleteTimer(sender);
    countInHandler = manager->TimerCount();
  });
  timer->SetEnabled(true);
  Advance(100);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(countInHandler, 1);  // still listed while its handler runs
  WaitFor([&] { return manager->TimerCount() == 0 && !manager->PollingThreadRunning(); });
  Advance(1000);
  EXPECT_EQ(calls, 1);
  // The test's own reference keeps the item alive after the manager has dropped it from the list.
  EXPECT_TRUE(Item(timer)->GetDeleted());
}

TEST_F(TimerManagerTest, DeletingATimerWhileItFiresWaitsForTheFiring) {
  TGate gate;
  std::atomic<int> calls{0};
  IPtr<ITimerItem> timer = manager->CreateTimer();
  timer->SetInterval(100);
  timer->SetRepeating(true);
  timer->SetSynchronized(false);
  timer->SetOnTimer([&](ITimerItem*, std::uint32_t, ITimerManager*) {
    ++calls;
    gate.WaitOpen();
  });
  timer->SetEnabled(true);
  AdvanceTestClock(100);
  WaitFor([&] { return gate.Reached(); });
  // If this waited, the test would hang, because the same thread opens the gate further down.
  manager->DeleteTimer(timer.get());  // does not wait for the handler
  AdvanceTestClock(1000);
  EXPECT_EQ(manager->TimerCount(), 1);
  // Ten more intervals have passed, but the deleted timer gets no second firing; the one pending
  // is the handler at the gate.
  EXPECT_EQ(Item(timer)->GetPendingFires(), 1);
  gate.Open();
  WaitFor([&] { return manager->TimerCount() == 0; });
  Advance(1000);
  EXPECT_EQ(calls, 1);
  timer = nullptr;  // the last reference: the manager let go of it
}

TEST_F(TimerManagerTest, AFiringQueuedBeforeDeleteDoesNotRunTheHandler) {
  TFiringLog log;
  IPtr<ITimerItem> timer = NewTimer(100, false, log);
  timer->SetEnabled(true);
  AdvanceTestClock(100);
  // Not draining: the firing waits in the main-thread queue.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // WaitFor would drain the queue and so run the handler. This loop only sleeps, and it measures
  // its patience on the real clock, since the test clock stands still.
  while (Item(timer)->GetPendingFires() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(Item(timer)->GetPendingFires(), 1);
  manager->DeleteTimer(timer.get());
  Settle();
  EXPECT_TRUE(log.Events().empty());  // neither OnTimer nor OnDisabled of a deleted timer
  WaitFor([&] { return manager->TimerCount() == 0; });
}

TEST_F(TimerManagerTest, ThePollingThreadLivesWhileTheListHoldsTimers) {
  EXPECT_FALSE(manager->PollingThreadRunning());
  IPtr<ITimerItem> first = manager->CreateTimer();
  EXPECT_TRUE(manager->PollingThreadRunning());
  manager->DeleteTimer(first.get());
  // The thread ends by itself some time after the list becomes empty, hence the wait. The next
  // CreateTimer has to start it anew.
  WaitFor([&] { return !manager->PollingThreadRunning(); });
  EXPECT_EQ(manager->TimerCount(), 0);

  TFiringLog log;
  IPtr<ITimerItem> second = NewTimer(50, false, log);
  EXPECT_TRUE(manager->PollingThreadRunning());
  second->SetEnabled(true);
  Advance(50);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"timer 1", "disabled"}));
}

TEST_F(TimerManagerTest, ReEnablingStartsTheCountAfresh) {
  TFiringLog log;
  IPtr<ITimerItem> timer = NewTimer(100, false, log);
  // Leaves only the "timer" events in the log.
  timer->SetOnDisabled(nullptr);
  timer->SetEnabled(true);
  Advance(100);
  Advance(40);
  // Starts anew at 100000 + 100 + 40 = 100140, so the next firing is due at 100240: 99 ms bring
  // nothing, one more brings it. The count begins at 0 again, which makes the second event "timer
  // 1" too.
  timer->SetEnabled(true);
  EXPECT_EQ(timer->GetFireCount(), 0);
  EXPECT_EQ(timer->GetStartTick(), 100140u);
  Advance(99);
  EXPECT_EQ(log.Events().size(), 1u);
  Advance(1);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"timer 1", "timer 1"}));
}

TEST_F(TimerManagerTest, NothingFiresOnceTheManagerIsGone) {
  TFiringLog log;
  IPtr<ITimerItem> timer = NewTimer(100, true, log);
  timer->SetEnabled(true);
  AdvanceTestClock(100);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (Item(timer)->GetPendingFires() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  manager = nullptr;  // its firing waits in the main-thread queue
  Drain();
  AdvanceTestClock(1000);
  // The item outlives its manager; switching it off and on must work without one and start
  // nothing.
  timer->SetEnabled(false);
  timer->SetEnabled(true);
  AdvanceTestClock(1000);
  Drain();
  EXPECT_TRUE(log.Events().empty());
}

TEST_F(TimerManagerTest, AFiringDroppedByTheEndedLoopIsNotWaitedFor) {
  TFiringLog log;
  IPtr<ITimerItem> timer = NewTimer(100, true, log);
  timer->SetEnabled(true);
  EndLoop();
  // Settle would run into its time limit if a dropped call left its firing pending. The count
  // still rises, so the first event after InitMainThread is "timer 3".
  Advance(100);  // the firing's call is dropped; the firing still ends
  Advance(100);
  EXPECT_TRUE(log.Events().empty());
  EXPECT_EQ(timer->GetFireCount(), 2);
  InitMainThread();
  Advance(100);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"timer 3"}));
}

TEST_F(TimerManagerTest, AHandlerMayReleaseTheLastReferenceToTheManager) {
  std::atomic<bool> done{false};
  IPtr<ITimerItem> timer = manager->CreateTimer();
  timer->SetInterval(10);
  timer->SetRepeating(true);
  timer->SetOnTimer([&](ITimerItem*, std::uint32_t, ITimerManager*) {
    // Runs inside the drain of WaitFor below, so the manager is released in the middle of its own
    // firing. Advance cannot be used in this test, as Settle would call the manager that is gone.
    manager = nullptr;
    done = true;
  });
  timer->SetEnabled(true);
  AdvanceTestClock(10);
  WaitFor([&] { return done.load(); });
  AdvanceTestClock(100);
  Drain();
  EXPECT_EQ(timer->GetFireCount(), 1);
}

TEST_F(TimerManagerTest, TheCreatorMakesManagers) {
  IPtr<IInterface> made = NewCreatorImplement(ClassOf<TTimerManager>())->CreateInterface();
  IPtr<ITimerManager> other = Query<ITimerManager>(made);
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->CreateTimer());
}

}  // namespace
