#pragma once
// System colours: colour values with the high byte 0xFF name an entry of the
// system's colour table by their low byte (0xFF00000F is the button face).

#include "framework/Bitmap32Types.h"
#include "framework/vcl/Types.h"

constexpr bool IsSystemColor(TColor color) { return (color & 0xFF000000) == 0xFF000000; }

// The entries of the system's colour table the program names.
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clHighlight = 0xFF00000D;
inline constexpr TColor clHighlightText = 0xFF00000E;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clBtnShadow = 0xFF000010;
inline constexpr TColor clGrayText = 0xFF000011;
inline constexpr TColor clBtnText = 0xFF000012;
inline constexpr TColor clBtnHighlight = 0xFF000014;

// The RGB value (0x00BBGGRR) of a colour. A system colour comes from the
// application palette in the main thread while a QGuiApplication runs (for
// the entries the palette has), otherwise from a fixed table of the classic
// defaults; an index beyond the table gives black. Other values are answered
// unchanged.
TColor ColorToRGB(TColor color);
// The same as an opaque 32-bit colour.
TColor32 ColorToColor32(TColor color);
