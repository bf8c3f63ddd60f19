#pragma once
// The picture library's routines that fill one bitmap from another, for the
// framework code that works on IBitmap32 but cannot link the picture library
// (it sits below it). The picture library's start-up sets them; each module
// sets its own, as each links its own picture library.

#include "framework/Bitmap32Int.h"

#include <cstdint>

// Target becomes Source drawn over BackColor.
using TFlattenBitmap32Routine = void (*)(IBitmap32* Source, IBitmap32* Target, TColor32 BackColor);
// Source stretched into Target, which gets the size asked for.
using TStretchBitmap32IntoRoutine = void (*)(IBitmap32* Source, IBitmap32* Target, TColor32 BackColor,
                                             std::int32_t Width, std::int32_t Height, bool KeepAspect, bool Centre);

// nil clears a routine.
void SetBitmap32CopyRoutines(TFlattenBitmap32Routine Flatten, TStretchBitmap32IntoRoutine StretchInto);

// Call the routines set; raise when none is set (no picture library started).
void FlattenBitmap32Through(IBitmap32* Source, IBitmap32* Target, TColor32 BackColor);
void StretchBitmap32IntoThrough(IBitmap32* Source, IBitmap32* Target, TColor32 BackColor, std::int32_t Width,
                                std::int32_t Height, bool KeepAspect, bool Centre);
