#pragma once
// The desktop launcher replaced for a test: every program run or started
// and every session-bus call is recorded; runs answer RunAnswer, started
// programs wait until the test finishes them with an exit code, bus calls
// answer BusAnswer. The launcher before comes back at the end of the scope.

#include "views/desktop/DesktopLauncher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TFakeDesktopLauncher {
public:
  using TArgv = std::vector<std::string>;

  TFakeDesktopLauncher() {
    TDesktopLauncher fake;
    fake.Run = [this](const TArgv& argv) {
      Runs.push_back(argv);
      return RunAnswer(argv);
    };
    fake.Start = [this](const TArgv& argv, std::function<void(int)> onFinished) {
      if (!StartSucceeds) return false;
      Starts.push_back(argv);
      Running.push_back(std::move(onFinished));
      return true;
    };
    fake.CallSessionBus = [this](const TSessionBusCall& call) {
      BusCalls.push_back(call);
      return BusAnswer;
    };
    FBefore = SetDesktopLauncher(std::move(fake));
  }
  ~TFakeDesktopLauncher() { SetDesktopLauncher(std::move(FBefore)); }
  TFakeDesktopLauncher(const TFakeDesktopLauncher&) = delete;
  TFakeDesktopLauncher& operator=(const TFakeDesktopLauncher&) = delete;

  // Ends the started program number index with the exit code.
  void Finish(std::size_t index, int exitCode) {
    ASSERT_LT(index, Running.size());
    if (Running[index]) std::exchange(Running[index], {})(exitCode);
  }

  std::vector<TArgv> Runs;
  std::vector<TArgv> Starts;
  std::vector<TSessionBusCall> BusCalls;
  std::function<TProgramResult(const TArgv&)> RunAnswer = [](const TArgv&) { return TProgramResult{0, {}}; };
  bool StartSucceeds = true;
  bool BusAnswer = true;

private:
  std::vector<std::function<void(int)>> Running;
  TDesktopLauncher FBefore;
};
