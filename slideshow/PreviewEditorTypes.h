#pragma once
// The record the preview view hands an editor with every mouse event and
// drawing request, and the notification an editor sends about a change.

#include "framework/Bitmap32Int.h"
#include "framework/vcl/Types.h"

#include <cstdint>

class TBitmap32;
class TRaster;

// The shift-state bits of TPreviewEditorInfo::Shift.
inline constexpr std::uint32_t pesShift = 1;
inline constexpr std::uint32_t pesAlt = 2;
inline constexpr std::uint32_t pesCtrl = 4;
inline constexpr std::uint32_t pesLeft = 8;
inline constexpr std::uint32_t pesRight = 16;

struct TPreviewEditorInfo {
  // The mouse relative to the show area.
  std::int32_t X = 0;
  std::int32_t Y = 0;
  // The mouse in the paint box.
  std::int32_t PaintBoxX = 0;
  std::int32_t PaintBoxY = 0;
  std::uint32_t Shift = 0;
  // The off-screen picture of the show area; its size is the area's.
  TBitmap32* ShowBitmap = nullptr;
  TBitmap32* PaintBoxBitmap = nullptr;
  IPtr<IBitmap32> ShowTarget;
  IPtr<IBitmap32> PaintBoxTarget;
  // The show area inside the paint box, and the paint box's client rectangle.
  TRect ShowRect;
  TRect PaintBoxRect;
  TRaster* Raster = nullptr;
};

// Codes of the notifications.
inline constexpr std::uint16_t pencSelection = 0;
inline constexpr std::uint16_t pencTimesScaled = 2;
inline constexpr std::uint16_t pencPathChanged = 64;
inline constexpr std::uint16_t pencPathAssigned = 65;
inline constexpr std::uint16_t pencPathChangedDurationExtended = 66;
inline constexpr std::uint16_t pencPositionChanged = 2048;
inline constexpr std::uint16_t pencFrameChanged = 3072;

// Handed by address as the code of the change notifier, with the editor as
// sender. Extra other than 0 asks the preview to fire the edited object's
// change event (code 8).
struct TPreviewEditorNotification {
  TPreviewEditorInfo* Event = nullptr;
  std::uint16_t Code = 0;
  std::uint8_t Extra = 0;
};
