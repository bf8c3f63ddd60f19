/*
 * Forwards bitmap flattening and stretching to two registered function pointers, and raises an
 * exception when the one needed is null.
 */
#include "framework/Bitmap32CopyRoutines.h"

#include "platform/Exception.h"

namespace {
TFlattenBitmap32Routine flattenRoutine = nullptr;
TStretchBitmap32IntoRoutine stretchIntoRoutine = nullptr;

[[noreturn]] void RaiseMissing() { throw Exception("Keine Bitmap-Routinen verfügbar"); }
}  // namespace

void SetBitmap32CopyRoutines(TFlattenBitmap32Routine Flatten, TStretchBitmap32IntoRoutine StretchInto) {
  // Both pointers are replaced on each call, so passing nullptr for one clears it even if it was
  // set before.
  flattenRoutine = Flatten;
  stretchIntoRoutine = StretchInto;
}

void FlattenBitmap32Through(IBitmap32* Source, IBitmap32* Target, TColor32 BackColor) {
  if (!flattenRoutine) RaiseMissing();
  flattenRoutine(Source, Target, BackColor);
}

void StretchBitmap32IntoThrough(IBitmap32* Source, IBitmap32* Target, TColor32 BackColor, std::int32_t Width,
                                std::int32_t Height, bool KeepAspect, bool Centre) {
  // Checked apart from flattenRoutine: with only Flatten set, flattening works and this call
  // raises.
  if (!stretchIntoRoutine) RaiseMissing();
  stretchIntoRoutine(Source, Target, BackColor, Width, Height, KeepAspect, Centre);
}
