// main() of every test binary: starts the framework's units around the tests,
// as the program does around its run.
#include "framework/FrameworkUnits.h"
#include "platform/MainThread.h"

#include "TestMetafileHelper.h"
#include "SharedBuildFilesGuard.h"
#include "TestRunExitCode.h"

#include <gtest/gtest.h>

namespace {
class FrameworkEnvironment : public ::testing::Environment {
public:
  void SetUp() override { InitializeFramework(); }
  void TearDown() override { FinalizeFramework(); }
};
}  // namespace

int main(int argc, char** argv) {
  InitMainThread();
  NameMetafileHelperForTests();
  ::testing::InitGoogleTest(&argc, argv);
  GuardSharedBuildFiles();
  ::testing::AddGlobalTestEnvironment(new FrameworkEnvironment);
  return TestRunExitCode(RUN_ALL_TESTS());
}
