// main() of the application tests: a QApplication (offscreen) and the
// units of every library below the application around the tests.
#include "browser/startup/BrowserUnits.h"
#include "framework/FrameworkUnits.h"
#include "framework/ui/FrameworkUiUnits.h"
#include "pictures/PicturesUnits.h"
#include "pictures/ui/PicturesUiUnits.h"
#include "platform/MainThread.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/ui/SlideshowUiUnits.h"
#include "views/ViewsUnits.h"
#include "views/preview/MoviePreviewFrameUnit.h"
#include "views/update/SetRegistrationUpdate.h"

#include "TestMetafileHelper.h"
#include "SharedBuildFilesGuard.h"
#include "TestRunExitCode.h"

#include <QApplication>
#include <gtest/gtest.h>

// The movie player's libraries keep memory until the process ends: GLib's
// and GStreamer's registries and PulseAudio's context, and what hangs off
// them. Only the player's own test loads them.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libglib-2.0.so\nleak:libgstreamer-1.0.so\nleak:libpulse.so\n";
}

namespace {
class AppEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    InitializeFramework();
    InitializePictures();
    InitializeSlideshow();
    InitializeFrameworkUi();
    InitializePicturesUi();
    InitializeSlideshowUi();
    InitializeViews();
    InitializeBrowser();
    // No test asks the maker's server: a test of the update check makes its
    // own service and points it at a server of its own.
    AssignRegistrationUpdate(nullptr);
    // Movie frames stay empty: only the player's own test plays movies.
    SetMoviePlayerCreator({});
  }
  void TearDown() override {
    FinalizeBrowser();
    FinalizeViews();
    FinalizeSlideshowUi();
    FinalizePicturesUi();
    FinalizeFrameworkUi();
    FinalizeSlideshow();
    FinalizePictures();
    FinalizeFramework();
  }
};
}  // namespace

int main(int argc, char** argv) {
  InitMainThread();
  NameMetafileHelperForTests();
  ::testing::InitGoogleTest(&argc, argv);
  GuardSharedBuildFiles();
  // CTest sets the platform; a run by hand gets the same without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::AddGlobalTestEnvironment(new AppEnvironment);
  return TestRunExitCode(RUN_ALL_TESTS());
}
