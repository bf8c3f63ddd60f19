#pragma once
// The settings of the player windows with a navigation bar (the browser's
// player and the standard player).

#include "slideshow/SlideShowPlayerProperties.h"

#include <cstdint>

class TStandardSlideShowPlayerProperties : public TSlideShowPlayerProperties {
  BV_CLASS(TStandardSlideShowPlayerProperties, TSlideShowPlayerProperties)
public:
  TStandardSlideShowPlayerProperties() = default;

  // Bits of `Buttons`.
  static constexpr std::uint8_t PrevNextButtons = 1;
  static constexpr std::uint8_t PausePlayButtons = 2;
  static constexpr std::uint8_t SoundButton = 4;
  static constexpr std::uint8_t MusicButton = 8;
  static constexpr std::uint8_t StoryboardButton = 16;
  static constexpr std::uint8_t InfoButton = 32;

  // After the base's data one sub-chunk: the fields below in declaration
  // order, then `InitialDueOnly` again; on reading that copy wins. False
  // after any error.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // 1 bar always shown, 2 shown while the mouse moves, 3 toggled by a left
  // click.
  std::uint8_t NavigationMode = 2;
  // The bar may lie over the picture; else the picture leaves its height free.
  bool BarOverPicture = true;
  // In mode 3 the bar is shown from the start.
  bool ShowBarInMode3 = false;
  std::uint8_t Buttons = 63;
  // Left click shows the next object, right click the previous (not in mode 3).
  bool ClickNavigation = false;
  bool StartPaused = false;
};
