#pragma once
// Draws a sound's waveform, and optionally its volume line, into a rectangle
// of a bitmap: the sound object's thumbnail and the sound editors use it.
//
// The rectangle gets a background (window colour running down to the button
// face, or the highlight colour when selected) framed in the button shadow;
// the wave lies one pixel inside the frame, its centre line at half the
// height, a peak p (-128..127) drawn p × (height / 2) / 128 above it. The
// wave takes the text colour of its background (window text, or highlight
// text when selected), so that it shows on both.

#include "framework/vcl/Types.h"

#include <cstdint>

class TBitmap32;
class TSoundWaveData;
class TTimeToIntegerValue;

class TSoundWaveViewer {
public:
  // Draws on the bitmap's canvas painter; nothing for an empty bitmap or
  // rectangle. Colours of the system table come from pictures/SystemColors,
  // so the call belongs to the main thread when they should follow the
  // application palette.
  void Draw(TBitmap32* bitmap, const TRect& rect) const;

  // Not owned. Without wave data only the background and the centre line
  // are drawn.
  TSoundWaveData* WaveData = nullptr;
  // Not owned; nil draws no volume line. Key times are milliseconds of the
  // sound, values 0..255 of the height from the bottom.
  TTimeToIntegerValue* VolumeCurve = nullptr;
  bool Selected = false;
  // The part of the sound shown, in milliseconds; the whole sound unless
  // EndMs lies after StartMs.
  std::int32_t StartMs = 0;
  std::int32_t EndMs = -1;
};
