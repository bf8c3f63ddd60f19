#include "views/preview/PreviewLoader.h"

#include "framework/vcl/WorkStop.h"
#include "platform/MainThread.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Loads that wait until the test lets each go, by its name.
class TLoadGates {
public:
  ~TLoadGates() { OpenAll(); }
  std::function<std::string()> Load(const std::string& name) {
    auto& gate = FGates.emplace_back(name, std::promise<void>());
    std::shared_future<void> opened = gate.second.get_future().share();
    return [name, opened] {
      if (opened.wait_for(60s) != std::future_status::ready) return std::string("never opened");
      return name;
    };
  }
  void Open(const std::string& name) {
    for (auto& [gateName, gate] : FGates)
      if (gateName == name) gate.set_value();
  }
  void OpenAll() {
    for (auto& gate : FGates) try {
        gate.second.set_value();
      } catch (const std::future_error&) {
      }
  }

private:
  std::vector<std::pair<std::string, std::promise<void>>> FGates;
};

// Every load worker but those still held ended, and their deliveries were
// applied or discarded.
void SettleLoads(int held = 0) {
  ASSERT_TRUE(WaitDrainingFor([held] { return RunningPreviewLoads() == held; }, 60s));
  Drain();
}

// What waits for loads: a frame that can be freed while its load runs.
struct TLoadingFrame {
  TPreviewLoader Loader;
  std::vector<std::string> Shown;
  void Load(std::function<std::string()> load) {
    Loader.Start<std::string>(std::move(load), [this](std::string& result) { Shown.push_back(result); });
  }
};

}  // namespace

// Only the latest load of a loader that still exists is applied: a newer
// load, a drop and the loader's end each discard what an older load brings
// when it comes, whichever finishes first.
TEST(PreviewLoaderTest, OnlyTheLatestWantedLoadIsApplied) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Started;
    bool DropAfterwards;
    std::vector<std::string> OpenOrder;
    std::vector<std::string> Shown;
  };
  const std::vector<TCase> cases{
      {"the newer load finishes first", {"first", "second"}, false, {"second", "first"}, {"second"}},
      {"the older load finishes first", {"first", "second"}, false, {"first", "second"}, {"second"}},
      {"dropped while it runs", {"first"}, true, {"first"}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLoadGates gates;
    TLoadingFrame frame;
    for (const std::string& name : c.Started) frame.Load(gates.Load(name));
    EXPECT_TRUE(frame.Loader.Loading());
    if (c.DropAfterwards) frame.Loader.Drop();
    EXPECT_EQ(frame.Loader.Loading(), !c.DropAfterwards);
    int held = static_cast<int>(c.Started.size());
    for (const std::string& name : c.OpenOrder) {
      gates.Open(name);
      ASSERT_NO_FATAL_FAILURE(SettleLoads(--held));
    }
    EXPECT_EQ(frame.Shown, c.Shown);
    EXPECT_FALSE(frame.Loader.Loading());
  }
  // After a drop the loader takes new loads.
  TLoadGates gates;
  TLoadingFrame frame;
  frame.Load(gates.Load("dropped"));
  frame.Loader.Drop();
  frame.Load(gates.Load("wanted"));
  gates.OpenAll();
  ASSERT_NO_FATAL_FAILURE(SettleLoads());
  EXPECT_EQ(frame.Shown, std::vector<std::string>{"wanted"});
}

// A frame freed while its load runs is never touched by the load's result
// (AddressSanitizer sees a write into the freed frame), and nothing waits
// for the load: the frame goes at once, the worker finishes on its own.
TEST(PreviewLoaderTest, AFrameFreedWhileItsLoadRunsIsNeverTouched) {
  TLoadGates gates;
  int applied = 0;
  auto frame = std::make_unique<TLoadingFrame>();
  frame->Loader.Start<std::string>(gates.Load("late"), [&applied, target = frame.get()](std::string& result) {
    ++applied;
    target->Shown.push_back(result);
  });
  const auto freeing = std::chrono::steady_clock::now();
  frame.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - freeing, 5s) << "the frame's end waited for its load";
  EXPECT_EQ(RunningPreviewLoads(), 1);
  gates.OpenAll();
  ASSERT_NO_FATAL_FAILURE(SettleLoads());
  EXPECT_EQ(applied, 0);
}

// A load that raises gives the default result, so the frame learns that it
// failed instead of waiting for good.
TEST(PreviewLoaderTest, ALoadThatRaisesDeliversTheDefault) {
  TPreviewLoader loader;
  std::vector<int> results;
  loader.Start<int>([]() -> int { throw std::runtime_error("broken file"); },
                    [&](int& result) { results.push_back(result); });
  ASSERT_NO_FATAL_FAILURE(SettleLoads());
  EXPECT_EQ(results, std::vector<int>{0});
}

// A load's work runs under a stop (CurrentWorkStop) that dropping the load
// sets, however it is dropped, and that the program's end sets for every
// load still running: a long wait inside the work, as the metafile
// helper's, wakes and ends early. The load that replaces a dropped one runs
// unstopped; a load stopped while still wanted delivers what it made.
TEST(PreviewLoaderTest, DroppingALoadStopsItsWork) {
  struct TCase {
    const char* Name;
    std::function<void(std::unique_ptr<TLoadingFrame>& frame)> Drop;
    std::vector<std::string> Shown;
  };
  const std::vector<TCase> cases{
      {"a newer load",
       [](std::unique_ptr<TLoadingFrame>& frame) {
         frame->Load([] {
           const TWorkStop* stop = CurrentWorkStop();
           return std::string(stop != nullptr && !stop->Stopped() ? "newer, running" : "newer, stopped");
         });
       },
       {"newer, running"}},
      {"a drop", [](std::unique_ptr<TLoadingFrame>& frame) { frame->Loader.Drop(); }, {}},
      {"the loader's end", [](std::unique_ptr<TLoadingFrame>& frame) { frame.reset(); }, {}},
      {"the program's end", [](std::unique_ptr<TLoadingFrame>&) { StopPreviewLoads(); }, {"stopped"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // What the first load's work saw; written by its worker before it is
    // counted out.
    auto seen = std::make_shared<std::string>();
    auto frame = std::make_unique<TLoadingFrame>();
    frame->Load([seen] {
      TWorkStop* stop = CurrentWorkStop();
      if (stop == nullptr) return *seen = "no stop";
      pollfd woken{stop->WaitDescriptor(), POLLIN, 0};
      ::poll(&woken, 1, 60000);
      return *seen = stop->Stopped() ? "stopped" : "never stopped";
    });
    c.Drop(frame);
    ASSERT_NO_FATAL_FAILURE(SettleLoads());
    EXPECT_EQ(*seen, "stopped");
    if (frame) {
      EXPECT_EQ(frame->Shown, c.Shown);
    }
  }
  EXPECT_EQ(CurrentWorkStop(), nullptr) << "the test's own thread has a stop";
}
