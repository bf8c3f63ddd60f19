/*
 * Works off queued open requests in one thread, which the first Request starts and Stop ends. Run
 * takes the front request under FLock but opens the sound and calls back with the lock released,
 * so new requests can queue meanwhile.
 */
#include "playback/player/BackgroundSoundOpener.h"

#include "slideshow/SoundLists.h"
#include "slideshow/SoundSystem.h"

#include <pthread.h>

void TBackgroundSoundOpener::Request(TSoundSystem* system, const std::string& fileName, TOpened opened) {
  std::lock_guard<std::mutex> lock(FLock);
  FWaiting.push_back({system, fileName, std::move(opened)});
  if (!FThread.joinable()) {
    FStopping = false;
    FCancel = false;
    FThread = std::thread([this] { Run(); });
  }
  FWake.notify_all();
}

void TBackgroundSoundOpener::Stop() {
  // Moved out under the lock but joined after its release: Run needs FLock to wake and see
  // FStopping, so joining under it would deadlock.
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FStopping = true;
    FCancel = true;
    FWaiting.clear();
    thread.swap(FThread);
  }
  FWake.notify_all();
  if (thread.joinable()) thread.join();
}

void TBackgroundSoundOpener::Run() {
  pthread_setname_np(pthread_self(), "SoundOpener");
  std::unique_lock<std::mutex> lock(FLock);
  while (true) {
    FWake.wait(lock, [this] { return FStopping || !FWaiting.empty(); });
    if (FStopping) return;
    TRequest request = std::move(FWaiting.front());
    FWaiting.pop_front();
    lock.unlock();
    TOwnedObject<TSlideShowSound> sound;
    // Without a system or binding the callback still runs, with an empty sound.
    if (TFMOD* binding = request.System != nullptr ? request.System->GetFMOD() : nullptr) {
      sound.reset(NewObject<TSlideShowSound>());
      sound->FMOD = binding;
      sound->CancelOpen = &FCancel;
      bool opened = false;
      try {
        opened = sound->Open(request.FileName, true);
      } catch (const std::exception&) {
      }
      sound->CancelOpen = nullptr;
      if (!opened) sound.reset();
    }
    if (!FCancel) request.Opened(sound);
    // A sound nobody took closes here, outside every lock of the player.
    sound.reset();
    lock.lock();
  }
}
