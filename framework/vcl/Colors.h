/*
 * Colour constants and the helpers that pack and split them, with red in the lowest byte, so clRed
 * is 0x0000FF and clBlue 0xFF0000.
 */
#pragma once
// The named colours of the class library (TColor values 0x00BBGGRR).

#include "framework/vcl/Types.h"

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;

// No colour at all, and "whatever the owner's default is".
inline constexpr TColor clNone = 0x1FFFFFFF;
// Like clNone this has bits above the low 24, so RGBToColor never yields it. The getters ignore
// those bits and would split clNone as white and clDefault as black; test for both first.
inline constexpr TColor clDefault = 0x20000000;

// Each byte is widened before its shift: 0x12, 0x34, 0x56 give 0x563412.
inline constexpr TColor RGBToColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}
inline constexpr std::uint8_t GetRValue(TColor c) { return static_cast<std::uint8_t>(c); }
inline constexpr std::uint8_t GetGValue(TColor c) { return static_cast<std::uint8_t>(c >> 8); }
inline constexpr std::uint8_t GetBValue(TColor c) { return static_cast<std::uint8_t>(c >> 16); }
