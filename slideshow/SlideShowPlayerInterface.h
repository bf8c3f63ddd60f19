#pragma once
// The player as the objects it plays see it: what PlayFrame and the
// preparation steps read of it and draw into. The player itself (with its
// frame loop, windows and clocks) builds on the slideshow library and
// implements this.
//
// The player's frame step runs in the main thread; only the high-priority
// event list is shared with the player's events thread, under its own lock.

#include "framework/vcl/Types.h"

#include <cstdint>

class TBenchmark;
class TBitmap32;
class THighPriorityEventList;
class TSlideShow;
class TSoundSystem;

class TSlideShowPlayerInterface {
public:
  // The current show time in milliseconds.
  virtual std::int64_t GetShowTime() = 0;
  // Where the show lies in the back buffer.
  virtual TRect GetOutputRect() = 0;
  // The 32-bit frame bitmap the objects draw into.
  virtual TBitmap32* GetBackBuffer() = 0;
  // The layer of static content that objects also draw into when asked;
  // nil when the player keeps none.
  virtual TBitmap32* GetStaticLayer() = 0;
  // The measured preparation costs; nil when the player keeps none.
  virtual TBenchmark* GetBenchmark() = 0;
  // The document being played, with its slideshow settings.
  virtual TSlideShow* GetSlideShow() = 0;
  // The events run ahead of each frame (fades, music); nil when the player
  // has no such list.
  virtual THighPriorityEventList* GetHighPriorityEvents() = 0;
  // The shared sound system the show plays through; nil when none was
  // acquired.
  virtual TSoundSystem* GetSoundSystem() = 0;
  // Each replaces the player's previous fade of its kind (FadeAll both
  // others) by a fade towards volume over duration ms: the list of object
  // sounds, the music list, both.
  virtual void FadeSounds(std::int32_t volume, std::int32_t duration) = 0;
  virtual void FadeMusic(std::int32_t volume, std::int32_t duration) = 0;
  virtual void FadeAll(std::int32_t volume, std::int32_t duration) = 0;

protected:
  ~TSlideShowPlayerInterface() = default;
};
