/*
 * Checks that a one-shot timer counts afresh after a restart, stays silent after Stop or its
 * destruction, can be started again from its own handler, and still fires when no timer manager is
 * registered. The fixture registers a manager of its own and moves a test clock by hand, while
 * handlers run as the waits drain the main thread. A handler's effect can therefore be checked
 * only after an Advance.
 */
#include "browser/services/OneShotTimer.h"

#include "framework/ScratchFactories.h"
#include "framework/TimerManagerImp.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// Only a broken hand-over comes near it; the timers run on the test clock.
constexpr auto kTimerPatience = 30s;

// The timer manager of a factory of its own, on the test clock.
class OneShotTimerTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetTestClock(5000);
    Factories.Factory->RegisterSingleton(IIDOf<ITimerManager>(), static_cast<ITimerManager*>(Timers.get()),
                                         HInstance());
  }
  // The factory gives up the manager before the fixture drops its own reference, and Drain comes
  // last to run what is still queued.
  void TearDown() override {
    Factories.Factory->UnregisterInterface(IIDOf<ITimerManager>());
    Timers = nullptr;
    ClearTestClock();
    Drain();
  }

  // Lets the timers due within ms fire and their handlers run.
  void Advance(std::int64_t ms) {
    AdvanceTestClock(ms);
    // Read after the advance, so the wait ends only when the manager is idle at the new time.
    const std::int64_t now = TickCountMs();
    ASSERT_TRUE(WaitDrainingFor([&] { return Timers->IdleAt(now); }, kTimerPatience));
  }

  TScratchFactories Factories;
  IPtr<TTimerManager> Timers = MakeRef<TTimerManager>();
};

TEST_F(OneShotTimerTest, ARestartCountsFromItsOwnStartAndFiresOnce) {
  int fired = 0;
  TOneShotTimer timer([&] { ++fired; });
  timer.Start(1000);
  Advance(600);
  timer.Start(1000);
  // The first start's timer leaves the manager; only the new one is left.
  EXPECT_TRUE(WaitDrainingFor([&] { return Timers->TimerCount() == 1; }, kTimerPatience));
  // The restart came at 5600 and is due at 6600. This step reaches 6200, past the 6000 of the
  // first start, and the next reaches 6600.
  Advance(600);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(timer.Active());
  Advance(400);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer.Active());
  Advance(2000);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(WaitDrainingFor([&] { return Timers->TimerCount() == 0; }, kTimerPatience));
}

TEST_F(OneShotTimerTest, NothingFiresAfterStopOrAfterTheOwnerHasGone) {
  int fired = 0;
  TOneShotTimer stopped([&] { ++fired; });
  stopped.Start(100);
  stopped.Stop();
  EXPECT_FALSE(stopped.Active());
  {
    TOneShotTimer gone([&] { ++fired; });
    gone.Start(100);
  }
  Advance(500);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(WaitDrainingFor([&] { return Timers->TimerCount() == 0; }, kTimerPatience));
}

TEST_F(OneShotTimerTest, TheHandlerMayStartTheTimerAgain) {
  int fired = 0;
  std::unique_ptr<TOneShotTimer> timer;
  timer = std::make_unique<TOneShotTimer>([&] {
    // Runs 1 and 2 start the timer again and run 3 does not, so the last two of the five advances
    // find nothing due.
    if (++fired < 3) timer->Start(100);
  });
  timer->Start(100);
  for (int i = 0; i < 5; ++i) Advance(100);
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(timer->Active());
}

TEST(OneShotTimerWithoutManager, AQtTimerStandsIn) {
  int fired = 0;
  TOneShotTimer timer([&] { ++fired; });
  timer.Start(0);
  EXPECT_TRUE(timer.Active());
  // No test clock is set here, so real time bounds the loop and a timer that never fires ends in a
  // failed expectation.
  const auto until = std::chrono::steady_clock::now() + kTimerPatience;
  while (fired == 0 && std::chrono::steady_clock::now() < until) QCoreApplication::processEvents();
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer.Active());
}

}  // namespace
