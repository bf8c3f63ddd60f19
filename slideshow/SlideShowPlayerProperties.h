#pragma once
// The player settings a show stores: how far ahead the player prepares, the
// window it plays in and the screen mode it asks for. Players of other kinds
// derive their settings from this class; documents make it by class name,
// the old-format import sets it.

#include "framework/Properties.h"

#include <cstdint>

class TSlideShowPlayerProperties : public TProperties {
  BV_CLASS(TSlideShowPlayerProperties, TProperties)
public:
  TSlideShowPlayerProperties() = default;

  // After the base's data one sub-chunk with the nine fields in declaration
  // order, integers as int32, switches as one byte. False after any error.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // Objects starting within this time are taken into preparation (ms); also
  // how far ahead the background music is opened.
  std::int32_t LookAheadTime = 10000;
  // The first look-ahead of a start takes only objects already due.
  bool InitialDueOnly = false;
  // The screen mode asked for while playing full screen.
  std::int32_t DisplayWidth = 800;
  std::int32_t DisplayHeight = 600;
  // The client size of the windowed player.
  std::int32_t WindowWidth = 800;
  std::int32_t WindowHeight = 600;
  bool FullScreen = true;
  bool ChangeDisplayMode = false;
  // Stored and copied only.
  bool ReservedFlag = true;
};
