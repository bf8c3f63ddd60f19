#pragma once
// Loads what a preview shows away from the window's thread, so that a
// picture that takes seconds (a metafile the helper program draws, a huge
// file) never keeps the window from answering. Each load runs on a worker
// thread of its own; its result comes back through the main-thread queue
// and is applied there. Only the latest load of a loader that still exists
// is applied: a newer Start, Drop or the loader's end discards what an older
// load brings. Loads are told apart by a ticket number, never by the address
// of whoever waits for them. A dropped load's worker is not waited for: its
// work's stop (framework/vcl/WorkStop.h) is set, which kills a metafile
// helper the load runs at once, and it finishes on its own, its result
// freed.
//
// Main thread only, except for the load functions, which run on the workers
// and touch nothing of the documents, views or controls.

#include "platform/Exception.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TWorkStop;

class TPreviewLoader {
public:
  TPreviewLoader();
  // Drops the running load.
  ~TPreviewLoader();
  TPreviewLoader(const TPreviewLoader&) = delete;
  TPreviewLoader& operator=(const TPreviewLoader&) = delete;

  // Runs load on a worker thread and hands its result to apply in the main
  // thread, unless the load was dropped or replaced by then. A load that
  // raises gives a default-made result.
  template <class TResult>
  void Start(std::function<TResult()> load, std::function<void(TResult&)> apply) {
    Start<TResult>(std::move(load), [apply = std::move(apply)](TResult& result, const std::string&) { apply(result); });
  }
  // The same, with the reason a load that raised gives: the message of the
  // program's exception ("" for none, or for one of another kind), for the
  // view to show why it shows no picture.
  template <class TResult>
  void Start(std::function<TResult()> load, std::function<void(TResult&, const std::string& failure)> apply) {
    auto result = std::make_shared<TResult>();
    auto failure = std::make_shared<std::string>();
    Launch(
        [result, failure, load = std::move(load)] {
          try {
            *result = load();
          } catch (const Exception& error) {
            *result = TResult();
            *failure = error.Message();
          } catch (...) {
            *result = TResult();
          }
        },
        [result, failure, apply = std::move(apply)] { apply(*result, *failure); });
  }

  // The running load is stopped, and its result, when it comes, discarded.
  void Drop();
  // A load was started and its result was neither applied nor discarded.
  bool Loading() const;

private:
  struct TState {
    std::uint64_t LastTicket = 0;
    // The ticket whose result is still wanted; 0 for none.
    std::uint64_t Wanted = 0;
    // The wanted load's stop.
    std::shared_ptr<TWorkStop> Stop;
  };
  void Launch(std::function<void()> work, std::function<void()> apply);

  // Shared with the workers' deliveries, which outlive the loader.
  std::shared_ptr<TState> FState;
};

// Load workers still running, dropped ones included.
int RunningPreviewLoads();
// Stops the work of every load still running, so that none keeps the
// program's end waiting: at shut-down, before WaitForPreviewLoads.
void StopPreviewLoads();
// Waits, bounded, until no load worker runs, draining the main-thread queue
// meanwhile and once more at the end, so every delivery of the loads that
// ended is applied or discarded: at shut-down, before the libraries the
// loads use finalize. Main thread.
void WaitForPreviewLoads(std::chrono::milliseconds bound);
