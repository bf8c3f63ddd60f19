#include "browser/BrowserUnits.h"
#include "browser/HostServices.h"
#include "framework/AfterInitializationInt.h"
#include "framework/ClipboardFormats.h"
#include "framework/FrameworkUnits.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "platform/Random.h"
#include "slideshow/FileKinds.h"
#include "slideshow/SlideshowUnits.h"
#include "views/ViewsUnits.h"

#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  // User-facing numbers take the separators of the user's locale; a
  // QApplication would do the same when it starts.
  std::setlocale(LC_ALL, "");
  InitMainThread();
  Randomize();
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
  InitializeViews();
  InitializeBrowser();
  InitializeHostServices();
  SetProgramClipboardFormatNames();
  // Everything registered: the after-initialization list runs once, and the
  // extension table is built from the object classes there are now.
  GetAfterInitialization()->Execute(true);
  BuildExtensionClassTable();
  std::puts("Brisvue: the framework started. The main window does not exist yet; nothing more to show.");
  FinalizeClipboardFormats();
  FinalizeHostServices();
  FinalizeBrowser();
  FinalizeViews();
  FinalizeSlideshow();
  FinalizePictures();
  FinalizeFramework();
  return 0;
}
