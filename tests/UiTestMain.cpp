// main() of the widget tests: a QApplication (offscreen) and the framework's,
// the pictures library's and the widget units around the tests.
#include "framework/FrameworkUnits.h"
#include "framework/ui/FrameworkUiUnits.h"
#include "pictures/PicturesUnits.h"
#include "pictures/ui/PicturesUiUnits.h"
#include "platform/MainThread.h"

#include "TestMetafileHelper.h"
#include "SharedBuildFilesGuard.h"
#include "TestRunExitCode.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {
class UiEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    InitializeFramework();
    InitializePictures();
    InitializeFrameworkUi();
    InitializePicturesUi();
  }
  void TearDown() override {
    FinalizePicturesUi();
    FinalizeFrameworkUi();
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
  QApplication app(argc, argv);
  ::testing::AddGlobalTestEnvironment(new UiEnvironment);
  return TestRunExitCode(RUN_ALL_TESTS());
}
