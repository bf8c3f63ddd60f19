// main() of the slideshow tests: the framework's, the pictures library's and
// the slideshow library's units around the tests, and a QGuiApplication on
// the offscreen platform (for the clipboard and for drawing text).
#include "framework/FrameworkUnits.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/SlideshowUnits.h"

#include "TestMetafileHelper.h"
#include "SharedBuildFilesGuard.h"
#include "TestRunExitCode.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {
class SlideshowEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    InitializeFramework();
    InitializePictures();
    InitializeSlideshow();
  }
  void TearDown() override {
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
  QGuiApplication app(argc, argv);
  ::testing::AddGlobalTestEnvironment(new SlideshowEnvironment);
  return TestRunExitCode(RUN_ALL_TESTS());
}
