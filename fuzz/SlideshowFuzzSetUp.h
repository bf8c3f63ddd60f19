#pragma once
// Start-up shared by the fuzz targets that reach the slideshow library: the
// main thread, an offscreen QGuiApplication (text is laid out and drawn with
// Qt's fonts), then the framework's, the pictures' and the slideshow's units,
// once per process (call it from LLVMFuzzerInitialize).

#include "framework/FrameworkUnits.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/SlideshowUnits.h"

#include <QGuiApplication>

inline void SetUpSlideshowForFuzzing(const char* programName) {
  InitMainThread();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char* argv[] = {const_cast<char*>(programName), nullptr};
  new QGuiApplication(argc, argv);
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
}
