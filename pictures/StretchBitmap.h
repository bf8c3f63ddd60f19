#pragma once
// Resizing a class-library bitmap in place with a separable resampling
// filter, for fitting logos and icons into fixed boxes.
//
// Filters by index, with their default radius: 0 box (0.5), 1 triangle (1),
// 2 Hermite (1), 3 bell (1.5), 4 cubic B-spline (2), 5 Lanczos 3 (3),
// 6 Mitchell with B = C = 1/3 (2).

#include "framework/vcl/Bitmap.h"

inline constexpr int kStretchFilterCount = 7;
inline constexpr int kMitchellFilter = 6;

// The filter's weight at distance x from the centre, and its default radius;
// an index outside 0 to 6 raises EInvalidGraphicOperation.
float StretchFilterWeight(int filter, float x);
float StretchFilterDefaultRadius(int filter);

// Resamples the bitmap to newWidth × newHeight with the filter; a radius of 0
// (or below, or not finite) takes the filter's default, a radius above 64 is
// taken as 64. Only 24- and 32-bit bitmaps are accepted (alpha is resampled
// like the colours); any other pixel format raises Exception "Bitmap must have
// 24 or 32 bpp!" and leaves the bitmap unchanged. The bitmap keeps its pixel
// format and transparency settings. An empty source gives a black picture of
// the new size. Several threads may stretch different bitmaps at once.
void StretchBitmap(int newWidth, int newHeight, int filter, float radius, TBitmap* bitmap);
