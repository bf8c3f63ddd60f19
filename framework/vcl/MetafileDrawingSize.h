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

// The size a metafile of width × height is drawn at when the box
// boxWidth × boxHeight (0 or less for none) is asked for: fitted into the box
// keeping its aspect ratio, never larger than its own size, then reduced to
// at most kMaxMetafilePixels keeping its aspect ratio; at least 1 × 1.
void MetafileDrawingSize(int width, int height, int boxWidth, int boxHeight, int& drawnWidth, int& drawnHeight);

// The size a metafile is drawn at when exactly width × height is asked for
// (a picture stretched into a rectangle of another aspect ratio): that size,
// reduced to at most kMaxMetafilePixels keeping its aspect ratio; at least
// 1 × 1.
void MetafileExactSize(int width, int height, int& drawnWidth, int& drawnHeight);
