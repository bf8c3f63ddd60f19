/*
 * Integer arithmetic on packed 32-bit colours, without tables or stored state. The darkening and
 * the combines share one per-channel loop and differ only in the operation handed to it; the HSV
 * and grey conversions stand alone.
 */
#include "pictures/Color32Tools.h"

#include <algorithm>

namespace {

using TChannelOp = std::int32_t (*)(std::int32_t a, std::int32_t b);

// op on red, green and blue; A's alpha.
TColor32 PerChannel(TColor32 A, TColor32 B, TChannelOp op) {
  TColor32 result = A & 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::int32_t a = static_cast<std::int32_t>((A >> shift) & 0xFF);
    const std::int32_t b = static_cast<std::int32_t>((B >> shift) & 0xFF);
    // The clamp must come before the shift: a sum above 255 or a negative difference would
    // otherwise spill into the neighbouring channels.
    result |= static_cast<TColor32>(std::clamp(op(a, b), 0, 255)) << shift;
  }
  return result;
}

}  // namespace

TColor32 DarkenColor32(TColor32 color, std::int32_t amount) {
  // A negative amount becomes 0 and leaves the colour as it is.
  const auto by = static_cast<TColor32>(std::clamp(amount, 0, 255));
  return PerChannel(color, by | by << 8 | by << 16, [](std::int32_t a, std::int32_t b) { return a - b; });
}

TColor32 ColorAdd(TColor32 A, TColor32 B) {
  return PerChannel(A, B, [](std::int32_t a, std::int32_t b) { return a + b; });
}

TColor32 ColorSubtract(TColor32 A, TColor32 B) {
  return PerChannel(A, B, [](std::int32_t a, std::int32_t b) { return a - b; });
}

TColor32 ColorMultiply(TColor32 A, TColor32 B) {
  // Dividing by 256 keeps white from being neutral: 255 × 255 / 256 gives 254.
  return PerChannel(A, B, [](std::int32_t a, std::int32_t b) { return a * b / 256; });
}

TColor32 ColorLighten(TColor32 A, TColor32 B) {
  return PerChannel(A, B, [](std::int32_t a, std::int32_t b) { return std::max(a, b); });
}

TColor32 ColorDarken(TColor32 A, TColor32 B) {
  return PerChannel(A, B, [](std::int32_t a, std::int32_t b) { return std::min(a, b); });
}

void RGBToHSV(std::int32_t R, std::int32_t G, std::int32_t B, std::int32_t& H, std::int32_t& S, std::int32_t& V) {
  R = std::clamp(R, 0, 255);
  G = std::clamp(G, 0, 255);
  B = std::clamp(B, 0, 255);
  const std::int32_t max = std::max({R, G, B}), min = std::min({R, G, B});
  V = max;
  S = max == 0 ? 0 : (max - min) * 255 / max;
  // S is 0 only when max equals min, so d below is never 0.
  if (S == 0) {
    H = 0;
    return;
  }
  const std::int32_t d = max - min;
  if (R == max)
    H = (G - B) * 60 / d;
  else if (G == max)
    H = (B - R) * 60 / d + 120;
  else
    H = (R - G) * 60 / d + 240;
  // With red largest and blue above green the hue is negative: magenta (255, 0, 255) gives −60,
  // which becomes 300.
  if (H <= 0) H += 360;
}

void HSVToRGB(std::int32_t H, std::int32_t S, std::int32_t V, std::int32_t& R, std::int32_t& G, std::int32_t& B) {
  S = std::clamp(S, 0, 255);
  V = std::clamp(V, 0, 255);
  if (S == 0 || V == 0) {
    R = G = B = V;
    return;
  }
  H %= 360;
  if (H < 0) H += 360;
  const std::int32_t f = H % 60;
  const std::int32_t p = V - S * V / 255;
  // 15300 is 255 × 60, the ranges of S and f. With V = S = 255 and f = 30, q is 255 − 127 = 128.
  const std::int32_t q = V - V * S * f / 15300;
  const std::int32_t t = V - V * S * (60 - f) / 15300;
  switch (H / 60) {
    case 0: R = V, G = t, B = p; break;
    case 1: R = q, G = V, B = p; break;
    case 2: R = p, G = V, B = t; break;
    case 3: R = p, G = q, B = V; break;
    case 4: R = t, G = p, B = V; break;
    default: R = V, G = p, B = q; break;
  }
}

TColor32 GrayOf(TColor32 color) {
  // The weights add up to 256 and the 128 rounds, so white gives exactly 255.
  const std::uint32_t y =
      (77u * RedComponent(color) + 150u * GreenComponent(color) + 29u * BlueComponent(color) + 128u) >> 8;
  const auto g = static_cast<std::uint8_t>(std::min(y, 255u));
  return Color32(g, g, g, AlphaComponent(color));
}
