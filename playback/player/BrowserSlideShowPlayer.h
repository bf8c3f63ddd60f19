#pragma once
// The browser's player: the real-time player in the browser's window, with
// the settings of the players with a navigation bar. Between frame steps it
// lets the event loop wait (never the thread) while the next frame is not
// near, so a still picture costs no processor time.

#include "playback/player/RealTimeSlideShowPlayer.h"

#include <cstdint>

class TBrowserSlideShowPlayer : public TRealTimeSlideShowPlayer {
  BV_CLASS(TBrowserSlideShowPlayer, TRealTimeSlideShowPlayer)
public:
  TBrowserSlideShowPlayer() = default;

  static TPlayerWindowFormClass GetWindowClass();
  static const TPropertiesClass* GetPropertiesClass();
  void IdleStep() override;
};

// How long the event loop waits before the next frame step, in ms: 100 while
// paused without stepping; otherwise, when the next frame is more than 10 ms
// away (next + before - after > 10, ticks read after drawing and after
// preparing), that time less 10 ms, at most 100; else 0. next is -1 when no
// frame is due.
std::int32_t BrowserPlayerStepWait(bool idlePaused, std::int32_t next, std::int64_t before, std::int64_t after);

void RegisterBrowserSlideShowPlayerClasses();
void UnregisterBrowserSlideShowPlayerClasses();
