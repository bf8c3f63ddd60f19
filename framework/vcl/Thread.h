#pragma once
// A worker thread in the manner of the VCL's: made suspended and started, told
// to terminate by a flag its Execute checks, optionally freed when it ends,
// and reaching the main thread through the platform's main-thread queue.
//
// Joining and freeing happen in the main thread only: a thread set to free
// itself queues its own join and deletion to the main thread when Execute
// returns, so no thread ever destroys the std::thread it runs on.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class TThread {
public:
  // Made suspended: Start runs it. (Starting in the constructor would run
  // Execute on an object whose derived part is not yet built.)
  explicit TThread(std::string name = "TThread");
  // Main thread. Terminates and joins a thread still running.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Starts a suspended thread; nothing when it runs or ran already.
  void Start();
  // Sets the flag Execute checks, then TerminatedSet (which wakes whatever
  // the thread sleeps on). Any thread, any number of times.
  void Terminate();
  bool Terminated() const { return FTerminated.load(); }
  // True once Execute has returned (also when it raised).
  bool Finished() const { return FFinished.load(); }
  bool Started() const;
  // Main thread: waits until the thread ended, draining the main-thread
  // queue meanwhile so a Synchronize of the thread cannot deadlock; then
  // joins. Nothing for a thread never started.
  void WaitFor();
  // The same with a bound; answers whether the thread ended (and was joined).
  bool WaitForFor(std::chrono::milliseconds timeout);

  // When set, the thread frees itself after Execute: its join and delete
  // are queued to the main thread. A thread that already finished is freed
  // by the next Drain. Without a main-thread loop (after EndLoop) the thread
  // is detached and its object is left alive.
  void SetFreeOnTerminate(bool value);
  bool GetFreeOnTerminate() const { return FFreeOnTerminate.load(); }

  // Queued to the main thread when Execute has returned, before a thread set
  // to free itself is freed. Set before Start.
  std::function<void()> OnTerminate;

  const std::string& Name() const { return FName; }
  // The exception text Execute ended with; empty when it returned normally.
  std::string FatalError() const;

protected:
  // The thread's work; runs in the new thread.
  virtual void Execute() = 0;
  // Called by Terminate after the flag is set, in the caller's thread.
  virtual void TerminatedSet() {}
  // Runs call in the main thread and waits for it; its exception is raised
  // here. EMainThreadEnded when the loop has ended.
  void Synchronize(std::function<void()> call);

private:
  void Run();
  void ScheduleFree();

  std::string FName;
  std::thread FThread;
  mutable std::mutex FLock;
  std::string FFatalError;
  bool FStarted = false;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FFreeOnTerminate{false};
  // Set once the free was queued, so it happens once.
  std::atomic<bool> FFreeQueued{false};
};
