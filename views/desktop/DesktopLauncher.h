#pragma once
// The desktop's tools as the file actions reach them: programs started with
// an argument vector (never through a shell) and method calls on the session
// bus. They go through one replaceable set of functions, so tests see every
// call and answer it without a desktop, a mail client or a bus.
//
// Main thread only.

#include <functional>
#include <string>
#include <vector>

struct TProgramResult {
  // -1 when the program could not be started, crashed or did not end in time.
  int ExitCode = -1;
  // What it wrote to its standard output.
  std::string Output;
};

struct TSessionBusCall {
  std::string Service;
  std::string Path;
  std::string Interface;
  std::string Method;
  // Each goes as a string argument.
  std::vector<std::string> Arguments;
};

struct TDesktopLauncher {
  // Runs argv[0] (looked up in PATH) with the other entries as arguments and
  // waits for it, at most ten seconds.
  std::function<TProgramResult(const std::vector<std::string>& argv)> Run;
  // Starts argv without waiting; onFinished gets the exit code (-1 when it
  // crashed) later, from the event loop. False, and no report, when it could
  // not be started.
  std::function<bool(const std::vector<std::string>& argv, std::function<void(int exitCode)> onFinished)> Start;
  // Calls the method and waits for the answer, at most ten seconds. False
  // when there is no session bus or the call failed.
  std::function<bool(const TSessionBusCall& call)> CallSessionBus;
};

// The launcher in use; at first the one of DefaultDesktopLauncher.
TDesktopLauncher& DesktopLauncher();
// The real programs and the real session bus.
TDesktopLauncher DefaultDesktopLauncher();
// Puts launcher in place and answers the one before.
TDesktopLauncher SetDesktopLauncher(TDesktopLauncher launcher);
