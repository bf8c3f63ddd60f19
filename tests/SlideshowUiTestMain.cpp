// main() of the slideshow widget tests: a QApplication (offscreen) and the
// units of every library below the widgets around the tests.
#include "framework/FrameworkUnits.h"
#include "framework/ui/FrameworkUiUnits.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/ui/SlideshowUiUnits.h"

#include "TestMetafileHelper.h"
#include "SharedBuildFilesGuard.h"
#include "TestRunExitCode.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {
class SlideshowUiEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    InitializeFramework();
    InitializePictures();
    InitializeSlideshow();
    InitializeFrameworkUi();
    InitializeSlideshowUi();
  }
  void TearDown() override {
    FinalizeSlideshowUi();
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
  ::testing::AddGlobalTestEnvironment(new SlideshowUiEnvironment);
  return TestRunExitCode(RUN_ALL_TESTS());
}
