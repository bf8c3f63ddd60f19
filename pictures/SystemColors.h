#pragma once
// System colours: colour values with the high byte 0xFF name an entry of the
// system's colour table by their low byte (0xFF00000F is the button face).

#include "framework/vcl/Types.h"

constexpr bool IsSystemColor(TColor color) { return (color & 0xFF000000) == 0xFF000000; }

// The RGB value (0x00BBGGRR) of a colour. A system colour comes from the
// application palette in the main thread while a QGuiApplication runs (for
// the entries the palette has), otherwise from a fixed table of the classic
// defaults; an index beyond the table gives black. Other values are answered
// unchanged.
TColor ColorToRGB(TColor color);
