#pragma once
// The browser's player: the real-time player in the browser's window, with
// the settings of the players with a navigation bar. Between frame steps it
// lets the event loop wait (never the thread) until the next step has work,
// at most 100 ms, so a still picture costs no processor time and what moves
// is drawn once per frame of the screen.

#include "playback/player/RealTimeSlideShowPlayer.h"

#include <cstdint>

class TBrowserSlideShowPlayer : public TRealTimeSlideShowPlayer {
  BV_CLASS(TBrowserSlideShowPlayer, TRealTimeSlideShowPlayer)
public:
  // Reads aside: the browser's window never waits for a file or a drawing.
  TBrowserSlideShowPlayer();

  static TPlayerWindowFormClass GetWindowClass();
  static const TPropertiesClass* GetPropertiesClass();
  void IdleStep() override;
};

// How long the event loop waits before the next frame step, in ms: 100 while
// paused without stepping or while nothing comes due by itself
// (untilNextWork < 0); else the time until the next step has work
// (TSlideShowPlayer::TimeUntilNextWork), at most 100.
std::int32_t BrowserPlayerStepWait(bool idlePaused, std::int32_t untilNextWork);

void RegisterBrowserSlideShowPlayerClasses();
void UnregisterBrowserSlideShowPlayerClasses();
