#include "views/preview/PreviewLoader.h"

#include "framework/vcl/Thread.h"
#include "platform/MainThread.h"

#include <atomic>
#include <system_error>
#include <utility>

namespace {

std::atomic<int> RunningLoads{0};

// One load: runs the work, then queues its delivery to the main thread; the
// thread frees itself.
class TPreviewLoadThread : public TThread {
public:
  TPreviewLoadThread(std::function<void()> work, std::function<void()> deliver)
      : TThread("PreviewLoad"), FWork(std::move(work)), FDeliver(std::move(deliver)) {}

protected:
  void Execute() override {
    FWork();
    // The load's own objects go here, not with the thread object.
    FWork = nullptr;
    Queue(std::move(FDeliver));
    // Counted out once the delivery is queued: a wait for the count to
    // drop, then a drain, sees every delivery.
    --RunningLoads;
  }

private:
  std::function<void()> FWork;
  std::function<void()> FDeliver;
};

}  // namespace

TPreviewLoader::TPreviewLoader() : FState(std::make_shared<TState>()) {}

TPreviewLoader::~TPreviewLoader() { Drop(); }

void TPreviewLoader::Drop() { FState->Wanted = 0; }

bool TPreviewLoader::Loading() const { return FState->Wanted != 0; }

void TPreviewLoader::Launch(std::function<void()> work, std::function<void()> apply) {
  const std::uint64_t ticket = ++FState->LastTicket;
  FState->Wanted = ticket;
  std::function<void()> deliver = [state = FState, ticket, apply = std::move(apply)] {
    if (state->Wanted != ticket) return;
    state->Wanted = 0;
    apply();
  };
  ++RunningLoads;
  auto* thread = new TPreviewLoadThread(std::move(work), deliver);
  thread->SetFreeOnTerminate(true);
  try {
    thread->Start();
  } catch (const std::system_error&) {
    // No thread to be had: the load fails, as a load that raised does.
    delete thread;
    --RunningLoads;
    Queue(std::move(deliver));
  }
}

int RunningPreviewLoads() { return RunningLoads.load(); }

void WaitForPreviewLoads(std::chrono::milliseconds bound) {
  WaitDrainingFor([] { return RunningLoads.load() == 0; }, bound);
  Drain();
}
