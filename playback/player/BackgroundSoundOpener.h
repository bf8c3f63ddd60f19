#pragma once
// Opens sounds in a thread of its own, one after another: a web address may
// keep its opener waiting for a server for many seconds, which neither the
// frame loop nor the player's events thread may do. The opener holds no lock
// of the player while it opens; what it opened goes to a callback that runs
// in its thread and takes the locks it needs there.

#include "framework/vcl/OwnedObject.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class TSlideShowSound;
class TSoundSystem;

class TBackgroundSoundOpener {
public:
  // In the opener's thread; sound is nil when the file did not open. A sound
  // the callback leaves in place is freed after it returns.
  using TOpened = std::function<void(TOwnedObject<TSlideShowSound>& sound)>;

  TBackgroundSoundOpener() = default;
  ~TBackgroundSoundOpener() { Stop(); }
  TBackgroundSoundOpener(const TBackgroundSoundOpener&) = delete;
  TBackgroundSoundOpener& operator=(const TBackgroundSoundOpener&) = delete;

  // Opens fileName (accurately) on the system's binding, then calls opened.
  void Request(TSoundSystem* system, const std::string& fileName, TOpened opened);
  // Drops the waiting requests, makes an open under way give up (a server
  // still being waited for is left at once) and waits for the thread; no
  // callback runs after it returns. Requests may follow again. Never called
  // while holding a lock a callback takes.
  void Stop();

private:
  struct TRequest {
    TSoundSystem* System;
    std::string FileName;
    TOpened Opened;
  };
  void Run();

  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<TRequest> FWaiting;
  bool FStopping = false;
  std::atomic<bool> FCancel{false};
  std::thread FThread;
};
