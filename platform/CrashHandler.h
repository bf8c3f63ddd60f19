#pragma once
// The crash reporter, one per process. A fatal signal (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) or an exception that nobody
// catches ends in a report file: the header fields, what happened, the module
// and offset of the failing code, then a backtrace symbolised with GCC's
// libbacktrace. Afterwards the process dies the way it would have without the
// reporter (the signal's default action, SIGABRT for an exception), so a core
// dump and the exit status stay as they were.
//
// The signal handler runs on an alternate stack (so a stack overflow is
// reported too) and uses only async-signal-safe calls: everything it needs is
// prepared beforehand, the report settings included. That is why the
// settings handlers run when they are registered or refreshed, never while a
// crash is reported: the crashed thread may hold any lock.

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TCrashReportSettings {
  // The file the report is appended to. A bare name (without "/") goes into
  // the program's folder.
  std::string BugReportFile = "bugreport.txt";
  // Header lines "Name: value", in order.
  std::vector<std::pair<std::string, std::string>> Fields;
};

// Completes the settings; handlers run in the order they were registered.
using TCrashReportHandler = std::function<void(TCrashReportSettings& settings)>;

// Makes the backtrace state, gives the calling thread its alternate stack and
// takes over the fatal signals and std::terminate. Calling it again does
// nothing.
void InstallCrashHandler();
// Gives the signals and std::terminate back to the handlers they had before.
void UninstallCrashHandler();
bool IsCrashHandlerInstalled();

// Registers a handler and runs all handlers at once; answers a key for
// UnregisterCrashReportHandler.
int RegisterCrashReportHandler(TCrashReportHandler handler);
// Removes the handler and runs the remaining ones (an unknown key is ignored).
void UnregisterCrashReportHandler(int key);
// Runs the handlers again on fresh default settings, for settings that
// changed after their handler was registered.
void RefreshCrashReportSettings();
// The settings the next report uses, with a bare file name already placed in
// the program's folder.
TCrashReportSettings GetCrashReportSettings();

// Reports an exception that has to end the program (context says where it was
// caught, e.g. in an event handler) and ends it with SIGABRT, as an
// exception that leaves main does.
[[noreturn]] void ReportUnhandledException(std::exception_ptr exception, const std::string& context);

// Gives the calling thread an alternate signal stack of its own, so that a
// stack overflow in it is reported too; it is freed when the thread ends. The
// thread that installs the handler gets one at once.
void SetUpCrashStackForThread();
