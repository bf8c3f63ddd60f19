#pragma once

#include "playback/player/SimpleSlideShowPlayerWindow.h"

class QLabel;

// The browser's player window: the simple window without logo, music, sound
// and info buttons (their keys still act as the settings allow), with a
// panel naming the program and its homepage.
class TBrowserSlideShowPlayerWindowForm : public TSimpleSlideShowPlayerWindowForm {
public:
  TBrowserSlideShowPlayerWindowForm();
  // Leaves the player running: a paused show is resumed first.
  ~TBrowserSlideShowPlayerWindowForm() override;
  static TPlayerWindowForm* CreateForm() { return new TBrowserSlideShowPlayerWindowForm(); }

  void Init(TSlideShowPlayer* player, TSlideShow* show, int height, int width,
            TSlideShowPlayerProperties* settings) override;

  // Product and maker, and the homepage as a link; hidden without a homepage.
  QWidget* AdvertisingPanel = nullptr;
  QLabel* ProductLabel = nullptr;
  QLabel* MakerLabel = nullptr;
  QLabel* LinkLabel = nullptr;
};
