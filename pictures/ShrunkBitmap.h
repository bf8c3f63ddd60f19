#pragma once
// A picture shown smaller than it is, as the full-size preview shows it: a
// copy at the shown size made with the linear resampler, which averages the
// source pixels under each target pixel, so fine detail (a thin grid) turns
// into its average instead of aliasing into bands as the nearest pixel
// would. Made once for a size, drawn as often as needed.

class TBitmap32;

// Draws the whole of source into the whole of target (sized by the caller),
// colours and alpha copied, not blended. source's draw mode, master alpha and
// resampler are as they were afterwards.
void DrawShrunkCopy(TBitmap32* source, TBitmap32* target);
