#pragma once
// Draws a section of a picture, given in fractional pixels, into a
// rectangle of another picture, also in fractional pixels: a scale and a
// translation in floating point. The section is sampled with linear
// weights (its edge pixels continue beyond it), and the target's pixels on
// the rectangle's edges take the part they are covered by. The source's
// draw mode, combine mode and master alpha apply; the target's clip
// rectangle limits the drawing.

#include "framework/RectTools.h"
#include "pictures/Bitmap32.h"

void DrawSectionLinear(TBitmap32* target, const TDoubleRect& dest, TBitmap32* bitmap, const TDoubleRect& section);
