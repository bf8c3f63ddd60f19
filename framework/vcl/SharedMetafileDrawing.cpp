#include "framework/vcl/SharedMetafileDrawing.h"

#include "framework/vcl/Metafile.h"
#include "framework/vcl/MetafileAnswer.h"
#include "framework/vcl/WorkStop.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// How long a wait for a drawing lasts at most between two looks at the
// waiter's own stop.
constexpr std::chrono::milliseconds kStopLook{20};

struct TDrawing {
  TDrawing(std::shared_ptr<const TMetafileSource> source, int width, int height, bool exact)
      : Source(std::move(source)), Width(width), Height(height), Exact(exact), Answer(width, height, exact) {}

  const std::shared_ptr<const TMetafileSource> Source;
  const int Width, Height;
  const bool Exact;
  // Set when nobody waits for it any more: kills its helper.
  TWorkStop Stop;
  // The drawing's thread alone writes these until Done.
  TMetafileAnswer Answer;
  TMetafileHelperOutcome Outcome = TMetafileHelperOutcome::Failed;
  // Guarded by the drawings' lock:
  bool Done = false;
  // Those who asked for it and did not stop.
  int Waiting = 0;
  std::thread Thread;
};

struct TDrawings {
  std::mutex Lock;
  std::condition_variable Changed;
  // The drawings whose helper runs.
  std::vector<std::shared_ptr<TDrawing>> Running;
};

// Those in DrawMetafileShared now.
std::atomic<int> Asking{0};

struct TAsking {
  TAsking() { ++Asking; }
  ~TAsking() { --Asking; }
};

// Never destroyed: a drawing's thread may still end while the process does.
TDrawings& Drawings() {
  static TDrawings* drawings = new TDrawings;
  return *drawings;
}

bool SameMetafile(const TMetafileSource& a, const TMetafileSource& b) {
  return &a == &b || (a.Enhanced == b.Enhanced && a.Bytes == b.Bytes);
}

bool WorkStopped(const TWorkStop* stop) { return stop != nullptr && stop->Stopped(); }

void Wait(std::unique_lock<std::mutex>& lock, const TWorkStop* stop) {
  TDrawings& drawings = Drawings();
  if (stop == nullptr)
    drawings.Changed.wait(lock);
  else
    drawings.Changed.wait_for(lock, kStopLook);
}

TMetafileHelperOutcome RunHelper(const TMetafileSource& source, int width, int height, bool exact,
                                 TMetafileAnswer& answer) {
  return RunMetafileHelper(
      {source.Enhanced ? "emf" : "wmf", std::to_string(width), std::to_string(height), exact ? "exact" : "fit"},
      source.Bytes, [&](const char* data, std::size_t size) { return answer.Take(data, size); });
}

void RunDrawing(const std::shared_ptr<TDrawing>& drawing) {
  pthread_setname_np(pthread_self(), "MetafileDrawing");
  TMetafileHelperOutcome outcome;
  {
    const TCurrentWorkStop current(&drawing->Stop);
    outcome = RunHelper(*drawing->Source, drawing->Width, drawing->Height, drawing->Exact, drawing->Answer);
  }
  TDrawings& drawings = Drawings();
  const std::lock_guard<std::mutex> lock(drawings.Lock);
  drawing->Outcome = outcome;
  drawing->Done = true;
  drawings.Running.erase(std::find(drawings.Running.begin(), drawings.Running.end(), drawing));
  drawings.Changed.notify_all();
}

// The running drawing of these bytes, else a new one (none when no thread
// can be had); a waiter of it either way. Waits while the bytes are drawn at
// another size. nil when the stop came first.
std::shared_ptr<TDrawing> WaitFor(std::unique_lock<std::mutex>& lock,
                                  const std::shared_ptr<const TMetafileSource>& source, int width, int height,
                                  bool exact, const TWorkStop* stop) {
  TDrawings& drawings = Drawings();
  while (!WorkStopped(stop)) {
    const auto same = std::find_if(drawings.Running.begin(), drawings.Running.end(),
                                   [&](const std::shared_ptr<TDrawing>& d) { return SameMetafile(*d->Source, *source); });
    if (same == drawings.Running.end()) {
      auto drawing = std::make_shared<TDrawing>(source, width, height, exact);
      try {
        drawing->Thread = std::thread([drawing] { RunDrawing(drawing); });
      } catch (const std::system_error&) {
        return nullptr;
      }
      drawing->Waiting = 1;
      drawings.Running.push_back(drawing);
      return drawing;
    }
    const std::shared_ptr<TDrawing>& running = *same;
    // One given up by all who asked for it is on its way out.
    if (running->Width == width && running->Height == height && running->Exact == exact && !running->Stop.Stopped()) {
      ++running->Waiting;
      return running;
    }
    Wait(lock, stop);
  }
  return nullptr;
}

}  // namespace

TMetafileDrawingResult DrawMetafileShared(const std::shared_ptr<const TMetafileSource>& source, int width, int height,
                                          bool exact) {
  const TAsking asking;
  TMetafileDrawingResult result;
  const TWorkStop* stop = CurrentWorkStop();
  TDrawings& drawings = Drawings();
  std::unique_lock<std::mutex> lock(drawings.Lock);
  const std::shared_ptr<TDrawing> drawing = WaitFor(lock, source, width, height, exact, stop);
  if (drawing == nullptr) {
    if (WorkStopped(stop)) {
      result.Outcome = TMetafileHelperOutcome::Stopped;
      return result;
    }
    // No thread for the drawing: drawn here, on its own.
    lock.unlock();
    TMetafileAnswer answer(width, height, exact);
    result.Outcome = RunHelper(*source, width, height, exact, answer);
    result.Complete = answer.Complete();
    if (result.Complete) result.Image = answer.TakeImage();
    return result;
  }
  while (!drawing->Done && !WorkStopped(stop)) Wait(lock, stop);
  const bool last = --drawing->Waiting == 0;
  if (!drawing->Done) {
    result.Outcome = TMetafileHelperOutcome::Stopped;
    if (!last) return result;
    // Nobody waits for it any more: its helper is killed, and gone before
    // this returns.
    drawing->Stop.Stop();
    drawings.Changed.wait(lock, [&] { return drawing->Done; });
  } else {
    result.Outcome = drawing->Outcome;
    result.Complete = drawing->Answer.Complete();
    // The last one takes the drawing, the others a copy.
    if (result.Complete) result.Image = last ? drawing->Answer.TakeImage() : drawing->Answer.Image();
    if (!last) return result;
  }
  lock.unlock();
  drawing->Thread.join();
  return result;
}

int MetafileDrawingsAskedFor() { return Asking.load(); }
