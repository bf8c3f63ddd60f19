#pragma once
// Arithmetic on 32-bit colours: darkening, per-channel combines and integer
// HSV. The combines have the signature of a pixel-combine function: the
// result keeps the alpha of A.
//
// HSV components are integers: hue 0 to 359 degrees (360 is taken as 0),
// saturation and value 0 to 255.

#include "framework/Bitmap32Types.h"

#include <cstdint>

// Red, green and blue lowered by amount (0..255), each floored at 0; alpha kept.
TColor32 DarkenColor32(TColor32 color, std::int32_t amount);

// Per channel red, green and blue; the result has A's alpha.
// Sum capped at 255.
TColor32 ColorAdd(TColor32 A, TColor32 B);
// A − B floored at 0.
TColor32 ColorSubtract(TColor32 A, TColor32 B);
// A · B / 256.
TColor32 ColorMultiply(TColor32 A, TColor32 B);
// The larger of the two.
TColor32 ColorLighten(TColor32 A, TColor32 B);
// The smaller of the two.
TColor32 ColorDarken(TColor32 A, TColor32 B);

// Integer HSV with integer divisions. Grey (saturation 0) has hue 0; a
// chromatic colour has hue 1..360, so pure red answers 360.
void RGBToHSV(std::int32_t R, std::int32_t G, std::int32_t B, std::int32_t& H, std::int32_t& S, std::int32_t& V);
// Saturation or value 0 gives grey (R = G = B = V); every hue, 0 included,
// is a colour otherwise (0 and 360 are red). Components outside their range
// are brought into it (hue modulo 360, the others clamped).
void HSVToRGB(std::int32_t H, std::int32_t S, std::int32_t V, std::int32_t& R, std::int32_t& G, std::int32_t& B);

// The brightness of a colour (weights 0.299, 0.587, 0.114) as a grey with
// the colour's alpha.
TColor32 GrayOf(TColor32 color);
