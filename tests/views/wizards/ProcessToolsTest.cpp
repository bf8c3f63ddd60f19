/*
 * Checks RunProgramReadingLines against real shell commands: which lines reach the callback, how
 * they are split and cut, and which exit code comes back. Both tests go through one helper that
 * copies the lines into a vector. The commands need a POSIX shell and its usual tools on the path.
 */
#include "views/wizards/ProcessTools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
std::vector<std::string> ProcessToolsTestLines(const std::vector<std::string>& arguments, int& exitCode) {
  std::vector<std::string> lines;
  exitCode = RunProgramReadingLines(arguments, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}
}  // namespace

TEST(ProcessToolsTest, LinesOfBothOutputsArriveAsTheProgramWritesThemAndAreCut) {
  int exitCode = 0;
  // Arguments reach the program as they are, never through a shell; stdin is
  // empty, so "cat" ends at once.
  const std::vector<std::string> lines = ProcessToolsTestLines(
      {"sh", "-c",
       "cat; printf 'eins\\r\\nzwei\\rdrei\\n\\n'; printf 'fehler\\n' >&2; printf '%s\\n' \"$1\"; "
       "head -c 5000 /dev/zero | tr '\\0' x; printf '\\nletzte'; exit 3",
       "sh", "a b $(kein) 'c'"},
      exitCode);
  EXPECT_EQ(exitCode, 3);
  // No blank lines come from "\r\n" or "\n\n", and of the 5000 x characters the 904 beyond the
  // first 4096 are dropped, not sent as an eighth line.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ((std::vector<std::string>(lines.begin(), lines.begin() + 5)),
            (std::vector<std::string>{"eins", "zwei", "drei", "fehler", "a b $(kein) 'c'"}));
  EXPECT_EQ(lines[5], std::string(4096, 'x'));
  EXPECT_EQ(lines[6], "letzte");
}

TEST(ProcessToolsTest, WhatDidNotRunToItsEndAnswersMinusOne) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"no arguments", {}},
      {"a missing program", {"brisvue-no-such-program-here"}},
      {"exit code 127", {"sh", "-c", "exit 127"}},
      {"ended by a signal", {"sh", "-c", "kill -KILL $$"}},
  };
  for (const Case& c : cases) {
    // Starts at 0, so the -1 must come from the call; the success check below starts at -1 for the
    // same reason.
    int exitCode = 0;
    ProcessToolsTestLines(c.arguments, exitCode);
    EXPECT_EQ(exitCode, -1) << c.what;
  }
  int exitCode = -1;
  ProcessToolsTestLines({"true"}, exitCode);
  EXPECT_EQ(exitCode, 0);
}
