#pragma once
// Opening a file or an address with the program the desktop associates with
// it: xdg-open, started with the target as its one argument (never through a
// shell), its exit code reported later in the main thread. xdg-open may wait
// until the viewer it started closes, so nothing here ever blocks on it.
//
// Main thread only.

#include <functional>
#include <string>
#include <vector>

// The exit code of xdg-open: 0 success, 1 bad command line, 2 no such file,
// 3 a required tool is missing, 4 the action failed; -1 when it crashed.
using TXdgOpenFinished = std::function<void(int exitCode)>;

// Starts xdg-open with target as its only argument. False, and no report,
// when the target is empty or starts with "-" (xdg-open would read it as an
// option) or the program cannot be started; otherwise onFinished (when set)
// is called once, from the main thread's event loop, when xdg-open ends. An
// xdg-open still running when the application quits (or its object goes) is
// let go, neither stopped nor reported.
bool XdgOpen(const std::string& target, TXdgOpenFinished onFinished = {});

// Why opening failed, for the user: the reason an exit code of xdg-open
// stands for (NotStartedXdgOpenCode: xdg-open could not be started).
inline constexpr int NotStartedXdgOpenCode = -2;
std::string XdgOpenFailureReason(int exitCode);

// True for what must never be handed to the desktop to open: a program, a
// shared library, a script or a launcher by its content or by its name, a
// file starting with "#!", and anything that is neither a regular file nor a
// folder (reading a pipe would block). The permission bits do not decide:
// memory cards show every file as executable.
bool IsProgramOrLauncher(const std::string& path);

// Starts the program argv[0] (looked up in PATH) with the other entries as
// its arguments, never through a shell, reports its exit code as XdgOpen
// does (-1 when it crashed) and lets it go at the end as XdgOpen does. False,
// and no report, when argv is empty or the program cannot be started.
bool StartProgram(const std::vector<std::string>& argv, TXdgOpenFinished onFinished = {});

// Percent-encodes text for a URL query value: everything but the unreserved
// characters (letters, digits, "-", ".", "_", "~") as %XX of its bytes.
std::string UrlEncodeQueryValue(const std::string& text);
