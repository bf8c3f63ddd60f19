#pragma once
// The arithmetic of a linear volume fade: how far a fade has come at a given
// time, and the volume on the line from its start level to its target level
// there. The fade events of the sound objects and of the player both move
// their volumes with it.

#include <cstdint>

// How a volume that falls between two steps is rounded.
enum class TFadeRounding : std::uint8_t {
  HalfAwayFromZero,  // 127.5 → 128
  HalfToEven         // 127.5 → 128, 126.5 → 126
};

// The time of a fade begun at start that has passed at now, held within
// [0, duration].
std::int64_t FadeElapsed(std::int64_t now, std::int64_t start, std::int32_t duration);

// The volume elapsed ms into a fade from `from` to `to` over duration ms
// (duration at least 1, elapsed within [0, duration]).
std::int32_t FadeVolumeAt(std::int32_t from, std::int32_t to, std::int64_t elapsed, std::int32_t duration,
                          TFadeRounding rounding);
