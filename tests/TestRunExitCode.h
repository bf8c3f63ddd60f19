#pragma once
// The exit code of a test binary's run. CTest counts a suite as skipped by
// exit code 77, which a run gives only when its tests all skipped
// themselves: a run with a failure keeps its failing code, so a suite whose
// tests all fail is never taken for one that skipped (gtest prints
// "[  PASSED  ] 0 tests" for both).

#include <gtest/gtest.h>

inline int TestRunExitCode(int result) {
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  if (result == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0) return 77;
  return result;
}
