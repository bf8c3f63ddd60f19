# Writes the CTest file of a GoogleTest binary: one test per test suite, run
# as `binary --gtest_filter=Suite.*`. Called after the binary is linked with
# TEST_EXECUTABLE, CTEST_FILE and METAFILE_HELPER (the metafile helper the
# tests name) set.
#
# A suite whose tests all skip themselves counts as skipped (the test
# binary's exit code 77, TestRunExitCode.h); a suite with some skipped tests
# passes, and its output names them; one with a failure fails. Every suite
# has a time limit (30 minutes, far above its run under a sanitizer on a
# busy machine), so that a hang fails it instead of stopping CI.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${result}):\n${errors}")
endif()
# Parameter values in the listing may hold list separators.
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column ("Suite." or "Prefix/Suite."); test
  # lines are indented.
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND content
      "add_test([=[${suite}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${suite}.*]=])\n"
      "set_tests_properties([=[${suite}]=] PROPERTIES"
      " ENVIRONMENT [=[QT_QPA_PLATFORM=offscreen;BRISVUE_METAFILE_HELPER=${METAFILE_HELPER}]=]"
      " SKIP_RETURN_CODE 77 TIMEOUT 1800)\n")
  endif()
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
