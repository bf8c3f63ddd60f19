#pragma once
// Where each thread of a running process stands, as gdb's backtraces show
// it: for the message of a test that found a program waiting for something
// that never came. A line that says so when gdb is missing or cannot attach.

#include "ProgramScreenSession.h"
#include "framework/TempFolder.h"

#include <sys/types.h>

#include <sstream>
#include <string>

inline std::string ThreadStacksOf(pid_t pid) {
  if (program_screen::RunTestShell("command -v gdb >/dev/null") != 0) return "(no gdb to show the threads)";
  TTempFolder scratch;
  const std::string stacks = scratch / "stacks";
  program_screen::RunTestShell("gdb -p " + std::to_string(pid) +
                               " -batch -nx -q -ex 'set pagination off' -ex 'thread apply all bt 25' > '" + stacks +
                               "' 2>&1");
  // gdb's chatter about libraries without their symbols says nothing here.
  std::string text;
  std::istringstream lines(program_screen::ReadTestFile(stacks));
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("Thread", 0) == 0 || line.rfind("#", 0) == 0) text += line + "\n";
  return text.empty() ? "(gdb could not attach)" : text;
}
