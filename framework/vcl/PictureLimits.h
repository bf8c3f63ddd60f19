#pragma once
// The largest picture a reader accepts from outside input (files, resources,
// the clipboard). Sizes are checked before anything is allocated, so a forged
// header cannot make us reserve gigabytes. Pictures the program makes itself
// are not limited here.

#include <cstdint>

inline constexpr std::int64_t kMaxPictureDimension = 65535;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t(1) << 28;

inline bool PictureSizeAllowed(std::int64_t width, std::int64_t height) {
  return width >= 0 && height >= 0 && width <= kMaxPictureDimension && height <= kMaxPictureDimension &&
         width * height <= kMaxPicturePixels;
}
