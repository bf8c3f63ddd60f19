#pragma once
// The size a Windows metafile is drawn at. A metafile is a vector drawing:
// it is drawn at the size it is shown rather than drawn once and resampled,
// but its header can claim the largest picture there may be in a few bytes,
// so no drawing has more than kMaxMetafilePixels. The program and the helper
// program that draws (brisvue-metafile) both size by these.

#include <cstdint>

// The most pixels one metafile is drawn into: an A4 page at 400 pixels per
// inch; its drawing then takes 64 MB on its way from the helper.
inline constexpr std::int64_t kMaxMetafilePixels = std::int64_t(1) << 24;

// The longest side of a drawing: cairo, which draws an EMF, makes no
// larger image.
inline constexpr std::int64_t kMaxMetafileSide = 32767;

// The largest side a metafile's own size may have, in pixels. Its own size
// is only a number (a frame of 16,500 × 16,500 pixels, 4.4 m at 96 pixels
// per inch, is drawn smaller like any other); this keeps it and the sums
// made with it within an int. An EMF's frame at 96 pixels per inch stays
// below it whatever its header holds.
inline constexpr std::int64_t kMaxMetafileOwnSide = std::int64_t(1) << 28;

// A metafile's own size lies within 1 × 1 and kMaxMetafileOwnSide a side.
inline bool MetafileOwnSizeAllowed(std::int64_t width, std::int64_t height) {
  return width >= 1 && height >= 1 && width <= kMaxMetafileOwnSide && height <= kMaxMetafileOwnSide;
}

// The size a metafile of width × height is drawn at when the box
// boxWidth × boxHeight (0 or less for none) is asked for: fitted into the box
// keeping its aspect ratio, never larger than its own size, then reduced as
// MetafileExactSize reduces it.
void MetafileDrawingSize(int width, int height, int boxWidth, int boxHeight, int& drawnWidth, int& drawnHeight);

// The size a metafile is drawn at when exactly width × height is asked for
// (a picture stretched into a rectangle of another aspect ratio): that size,
// reduced keeping its aspect ratio to at most kMaxMetafileSide a side and
// kMaxMetafilePixels in all; at least 1 × 1.
void MetafileExactSize(int width, int height, int& drawnWidth, int& drawnHeight);
