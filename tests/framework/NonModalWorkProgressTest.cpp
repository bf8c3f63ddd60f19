#include "framework/NonModalWorkProgress.h"

#include "framework/TimerManagerImp.h"
#include "framework/WorkingIndicatorInt.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "ScratchFactories.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Only a broken hand-over comes near it; the timers run on the test clock.
constexpr auto kPatience = 30s;

// The main window's spinner as the indicator sees it: every call, and
// whether it came in the main thread.
class TFakeWorkingIndicator : public TInterfaceImp, public IWorkingIndicator {
  BV_CLASS(TFakeWorkingIndicator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IWorkingIndicator)
public:
  void StartWorking() override { Record("start", true); }
  void PulseWorking() override { Record("pulse", Spinning); }
  void StopWorking() override { Record("stop", false); }

  std::vector<std::string> Calls() {
    std::lock_guard guard(FLock);
    return FCalls;
  }
  int CallsOutsideMainThread() {
    std::lock_guard guard(FLock);
    return FOutside;
  }
  bool IsSpinning() {
    std::lock_guard guard(FLock);
    return Spinning;
  }

private:
  void Record(const std::string& call, bool spinning) {
    std::lock_guard guard(FLock);
    FCalls.push_back(call);
    if (!IsMainThread()) ++FOutside;
    Spinning = spinning;
  }

  std::mutex FLock;
  std::vector<std::string> FCalls;
  int FOutside = 0;
  bool Spinning = false;
};

class NonModalWorkProgressTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetTestClock(5000);
    Factories.Factory->RegisterSingleton(IIDOf<ITimerManager>(), static_cast<ITimerManager*>(Timers.get()),
                                         HInstance());
    RegisterIndicator();
  }
  void TearDown() override {
    Progress = nullptr;
    Indicator = nullptr;
    Factories.Factory->UnregisterInterface(IIDOf<ITimerManager>());
    Timers = nullptr;
    ClearTestClock();
    Drain();
  }

  void RegisterIndicator() {
    Factories.Factory->RegisterSingleton(IIDOf<IWorkingIndicator>(), static_cast<IWorkingIndicator*>(Indicator.get()),
                                         HInstance());
  }

  // Runs call in a worker thread and waits for it to end.
  static void InWorker(const std::function<void()>& call) { std::thread(call).join(); }

  // Lets the timers that are due within ms fire and their handlers run.
  void Advance(std::int64_t ms) {
    AdvanceTestClock(ms);
    const std::int64_t now = TickCountMs();
    ASSERT_TRUE(WaitDrainingFor([&] { return Timers->IdleAt(now); }, kPatience));
  }

  TScratchFactories Factories;
  IPtr<TTimerManager> Timers = MakeRef<TTimerManager>();
  IPtr<TFakeWorkingIndicator> Indicator = MakeRef<TFakeWorkingIndicator>();
  IPtr<TNonModalWorkProgress> Progress = MakeRef<TNonModalWorkProgress>();
};

// In the main thread the spinner is switched at once: only the outermost
// start and stop reach it; a stop without a start is ignored, so it cannot
// keep the next start from switching the spinner on.
TEST_F(NonModalWorkProgressTest, MainThreadSwitchesOnlyAtTheOutermostStartAndStop) {
  enum TStep { Start, Pulse, Stop };
  const struct {
    const char* name;
    std::vector<TStep> steps;
    std::vector<std::string> calls;
    std::int32_t nestCount;
  } cases[] = {
      {"nested", {Start, Start, Pulse, Stop, Stop}, {"start", "pulse", "stop"}, 0},
      {"still nested", {Start, Start, Stop}, {"start"}, 1},
      {"stop first", {Stop, Start, Stop}, {"start", "stop"}, 0},
      {"stops in excess", {Start, Stop, Stop, Stop, Start}, {"start", "stop", "start"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IPtr<TFakeWorkingIndicator> indicator = MakeRef<TFakeWorkingIndicator>();
    Factories.Factory->UnregisterInterface(IIDOf<IWorkingIndicator>());
    Factories.Factory->RegisterSingleton(IIDOf<IWorkingIndicator>(), static_cast<IWorkingIndicator*>(indicator.get()),
                                         HInstance());
    IPtr<TNonModalWorkProgress> progress = MakeRef<TNonModalWorkProgress>();
    for (TStep step : c.steps) {
      if (step == Start) progress->StartWorking();
      if (step == Pulse) progress->PulseWorking();
      if (step == Stop) progress->StopWorking();
    }
    EXPECT_EQ(indicator->Calls(), c.calls);
    EXPECT_EQ(progress->GetNestCount(), c.nestCount);
    EXPECT_EQ(Timers->TimerCount(), 0);  // no timer in the main thread
  }
}

// The spinner is looked up at each switch: without one the indicator only
// counts, and one registered meanwhile is found by the next switch.
TEST_F(NonModalWorkProgressTest, WithoutASpinnerItOnlyCountsAndFindsALaterOne) {
  Factories.Factory->UnregisterInterface(IIDOf<IWorkingIndicator>());
  Progress->StartWorking();
  Progress->PulseWorking();
  EXPECT_EQ(Progress->GetNestCount(), 1);
  RegisterIndicator();
  Progress->StopWorking();
  EXPECT_EQ(Indicator->Calls(), (std::vector<std::string>{"stop"}));
}

TEST_F(NonModalWorkProgressTest, WorkerSwitchesTheSpinnerOnceEachInTheMainThread) {
  InWorker([&] { Progress->StartWorking(); });
  InWorker([&] { Progress->StartWorking(); });  // nested: no second switch
  EXPECT_TRUE(Indicator->Calls().empty());     // waits for its timer
  Advance(1);
  EXPECT_EQ(Indicator->Calls(), (std::vector<std::string>{"start"}));
  EXPECT_TRUE(Indicator->IsSpinning());

  InWorker([&] { Progress->StopWorking(); });
  InWorker([&] { Progress->PulseWorking(); });
  InWorker([&] { Progress->StopWorking(); });
  Advance(1);
  EXPECT_EQ(Indicator->Calls(), (std::vector<std::string>{"start", "pulse", "stop"}));
  EXPECT_FALSE(Indicator->IsSpinning());
  EXPECT_EQ(Indicator->CallsOutsideMainThread(), 0);
  // Each timer deleted itself.
  EXPECT_TRUE(WaitDrainingFor([&] { return Timers->TimerCount() == 0; }, kPatience));
}

// Several switches from a worker before any of their timers ran: the spinner
// ends as the count says, never started when the count is back at 0.
TEST_F(NonModalWorkProgressTest, SwitchesThatOvertakeTheirTimersEndAsTheCountSays) {
  const struct {
    const char* name;
    int calls;  // alternating start, stop, start, ...
    bool spinning;
  } cases[] = {
      {"stop before the start's timer", 2, false},
      {"start, stop, start", 3, true},
      {"start, stop, start, stop", 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IPtr<TFakeWorkingIndicator> indicator = MakeRef<TFakeWorkingIndicator>();
    Factories.Factory->UnregisterInterface(IIDOf<IWorkingIndicator>());
    Factories.Factory->RegisterSingleton(IIDOf<IWorkingIndicator>(), static_cast<IWorkingIndicator*>(indicator.get()),
                                         HInstance());
    IPtr<TNonModalWorkProgress> progress = MakeRef<TNonModalWorkProgress>();
    InWorker([&] {
      for (int i = 0; i < c.calls; ++i) i % 2 == 0 ? progress->StartWorking() : progress->StopWorking();
    });
    Advance(1);
    Advance(1);
    const std::vector<std::string> calls = indicator->Calls();
    EXPECT_EQ(indicator->IsSpinning(), c.spinning);
    if (!c.spinning) {
      EXPECT_EQ(std::count(calls.begin(), calls.end(), "start"), 0);
    }
    EXPECT_EQ(indicator->CallsOutsideMainThread(), 0);
  }
}

// Without a timer manager the main-thread queue carries the switch.
TEST_F(NonModalWorkProgressTest, WithoutATimerManagerTheQueueCarriesTheSwitch) {
  Factories.Factory->UnregisterInterface(IIDOf<ITimerManager>());
  InWorker([&] { Progress->StartWorking(); });
  EXPECT_TRUE(Indicator->Calls().empty());
  Drain();
  EXPECT_EQ(Indicator->Calls(), (std::vector<std::string>{"start"}));
  EXPECT_EQ(Indicator->CallsOutsideMainThread(), 0);
}

// A pending switch keeps the indicator alive after its last other reference.
TEST_F(NonModalWorkProgressTest, PendingSwitchOutlivesTheLastReference) {
  InWorker([&] { Progress->StartWorking(); });
  Progress = nullptr;
  Advance(1);
  EXPECT_EQ(Indicator->Calls(), (std::vector<std::string>{"start"}));
}

}  // namespace
