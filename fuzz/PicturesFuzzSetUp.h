#pragma once
// Start-up shared by the fuzz targets of the pictures library: the main
// thread, then the framework's and the pictures library's units, once per
// process (call it from LLVMFuzzerInitialize). Nothing these targets run
// draws text, so no QGuiApplication is needed.

#include "fuzz/FuzzFault.h"

#include "framework/FrameworkUnits.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"

#include <cstdint>

// Pictures larger than this are read up to their header only. Within the
// limits of PictureLimits.h a forged header of a few hundred bytes may ask
// for 2^28 pixels; decoding that takes seconds and up to gigabytes here
// (with the sanitizers), which would end every run on libFuzzer's time and
// memory limits instead of finding faults.
inline constexpr std::int64_t kFuzzPixelBudget = std::int64_t(16) << 20;

inline void SetUpPicturesForFuzzing() {
  InitMainThread();
  InitializeFramework();
  InitializePictures();
}
