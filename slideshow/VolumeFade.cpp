/*
 * Holds the elapsed time within the fade, then weights both levels by it, so the ends are met
 * exactly.
 */
#include "slideshow/VolumeFade.h"

#include <algorithm>
#include <cmath>

std::int64_t FadeElapsed(std::int64_t now, std::int64_t start, std::int32_t duration) {
  return std::clamp<std::int64_t>(now - start, 0, duration);
}

std::int32_t FadeVolumeAt(std::int32_t from, std::int32_t to, std::int64_t elapsed, std::int32_t duration,
                          TFadeRounding rounding) {
  // Both products stay within 64 bits for any int32 levels and durations.
  const double exact = double((duration - elapsed) * from + elapsed * to) / double(duration);
  // Follows the current rounding mode, by default to even: 100 to 153 at half way is 126.5, giving
  // 126.
  if (rounding == TFadeRounding::HalfToEven) return static_cast<std::int32_t>(std::nearbyint(exact));
  return static_cast<std::int32_t>(std::lround(exact));
}
