#include "views/preview/PreviewLoader.h"

#include "framework/vcl/Thread.h"
#include "framework/vcl/WorkStop.h"
#include "platform/MainThread.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace {

std::atomic<int> RunningLoads{0};

// The stops of the loads whose workers run, for the program's end.
std::mutex RunningStopsLock;
std::vector<std::shared_ptr<TWorkStop>> RunningStops;

void ForgetRunningStop(const std::shared_ptr<TWorkStop>& stop) {
  const std::lock_guard<std::mutex> lock(RunningStopsLock);
  const auto found = std::find(RunningStops.begin(), RunningStops.end(), stop);
  if (found != RunningStops.end()) RunningStops.erase(found);
}

// One load: runs the work under its stop, then queues its delivery to the
// main thread; the thread frees itself.
class TPreviewLoadThread : public TThread {
public:
  TPreviewLoadThread(std::function<void()> work, std::function<void()> deliver, std::shared_ptr<TWorkStop> stop)
      : TThread("PreviewLoad"), FWork(std::move(work)), FDeliver(std::move(deliver)), FStop(std::move(stop)) {}

protected:
  void Execute() override {
    {
      const TCurrentWorkStop current(FStop.get());
      FWork();
    }
    // The load's own objects go here, not with the thread object.
    FWork = nullptr;
    ForgetRunningStop(FStop);
    Queue(std::move(FDeliver));
    // Counted out once the delivery is queued: a wait for the count to
    // drop, then a drain, sees every delivery.
    --RunningLoads;
  }

private:
  std::function<void()> FWork;
  std::function<void()> FDeliver;
  std::shared_ptr<TWorkStop> FStop;
};

}  // namespace

TPreviewLoader::TPreviewLoader() : FState(std::make_shared<TState>()) {}

TPreviewLoader::~TPreviewLoader() { Drop(); }

void TPreviewLoader::Drop() {
  FState->Wanted = 0;
  if (FState->Stop) FState->Stop->Stop();
  FState->Stop = nullptr;
}

bool TPreviewLoader::Loading() const { return FState->Wanted != 0; }

void TPreviewLoader::Launch(std::function<void()> work, std::function<void()> apply) {
  Drop();
  const std::uint64_t ticket = ++FState->LastTicket;
  FState->Wanted = ticket;
  FState->Stop = std::make_shared<TWorkStop>();
  std::function<void()> deliver = [state = FState, ticket, apply = std::move(apply)] {
    if (state->Wanted != ticket) return;
    state->Wanted = 0;
    state->Stop = nullptr;
    apply();
  };
  ++RunningLoads;
  {
    const std::lock_guard<std::mutex> lock(RunningStopsLock);
    RunningStops.push_back(FState->Stop);
  }
  auto* thread = new TPreviewLoadThread(std::move(work), deliver, FState->Stop);
  thread->SetFreeOnTerminate(true);
  try {
    thread->Start();
  } catch (const std::system_error&) {
    // No thread to be had: the load fails, as a load that raised does.
    delete thread;
    ForgetRunningStop(FState->Stop);
    --RunningLoads;
    Queue(std::move(deliver));
  }
}

int RunningPreviewLoads() { return RunningLoads.load(); }

void StopPreviewLoads() {
  const std::lock_guard<std::mutex> lock(RunningStopsLock);
  for (const std::shared_ptr<TWorkStop>& stop : RunningStops) stop->Stop();
}

void WaitForPreviewLoads(std::chrono::milliseconds bound) {
  WaitDrainingFor([] { return RunningLoads.load() == 0; }, bound);
  Drain();
}
