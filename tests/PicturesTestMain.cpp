// main() of the pictures tests: the framework's and the pictures library's
// units around the tests, and a QGuiApplication (offscreen) for drawing text.
#include "framework/FrameworkUnits.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"

#include "TestMetafileHelper.h"
#include "SharedBuildFilesGuard.h"
#include "TestRunExitCode.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {
class PicturesEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    InitializeFramework();
    InitializePictures();
  }
  void TearDown() override {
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
  QGuiApplication app(argc, argv);
  ::testing::AddGlobalTestEnvironment(new PicturesEnvironment);
  return TestRunExitCode(RUN_ALL_TESTS());
}
