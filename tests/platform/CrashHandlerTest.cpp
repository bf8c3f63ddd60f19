/*
 * Checks that the crash handler takes over the signal actions and the terminate handler and later
 * restores them, and that registered callbacks fill in the crash report settings. Handlers and
 * registrations belong to the whole process, so each test that changes them undoes its changes
 * before it ends.
 */
#include "platform/CrashHandler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// A null new action makes sigaction only report the current one. SA_SIGINFO tells which of the two
// handler members is in use; both come back as void* so that they can be compared.
void* HandlerOf(int signal) {
  struct sigaction action {};
  sigaction(signal, nullptr, &action);
  return (action.sa_flags & SA_SIGINFO) != 0 ? reinterpret_cast<void*>(action.sa_sigaction)
                                              : reinterpret_cast<void*>(action.sa_handler);
}

[[noreturn]] void SomeoneElsesTerminate() { std::abort(); }

TEST(CrashHandler, TakesTheFatalSignalsAndTerminateAndGivesThemBack) {
  ASSERT_FALSE(IsCrashHandlerInstalled());
  const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
  void* before[std::size(signals)];
  for (std::size_t i = 0; i < std::size(signals); ++i) before[i] = HandlerOf(signals[i]);
  // A known terminate handler goes in first, so that the check after uninstalling proves that
  // exactly this one came back.
  const std::terminate_handler previous = std::set_terminate(SomeoneElsesTerminate);

  InstallCrashHandler();
  InstallCrashHandler();  // a second call changes nothing
  EXPECT_TRUE(IsCrashHandlerInstalled());
  void* ours = HandlerOf(SIGSEGV);
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    EXPECT_NE(HandlerOf(signals[i]), before[i]) << signals[i];
    EXPECT_EQ(HandlerOf(signals[i]), ours) << signals[i];
  }
  EXPECT_NE(std::get_terminate(), &SomeoneElsesTerminate);
  // The installing thread runs its handler on a stack of its own.
  stack_t alternate{};
  ASSERT_EQ(sigaltstack(nullptr, &alternate), 0);
  EXPECT_EQ(alternate.ss_flags & SS_DISABLE, 0);
  EXPECT_GE(alternate.ss_size, 64u * 1024u);

  UninstallCrashHandler();
  EXPECT_FALSE(IsCrashHandlerInstalled());
  for (std::size_t i = 0; i < std::size(signals); ++i) EXPECT_EQ(HandlerOf(signals[i]), before[i]) << signals[i];
  EXPECT_EQ(std::get_terminate(), &SomeoneElsesTerminate);
  std::set_terminate(previous);
}

TEST(CrashHandler, GivesAThreadThatAsksAnAlternateStack) {
  std::size_t size = 0;
  bool enabled = false;
  std::thread worker([&] {
    // An alternate signal stack belongs to a single thread, so the worker must query it itself;
    // the results are read only after the join.
    SetUpCrashStackForThread();
    stack_t alternate{};
    if (sigaltstack(nullptr, &alternate) == 0) {
      size = alternate.ss_size;
      enabled = (alternate.ss_flags & SS_DISABLE) == 0;
    }
  });
  worker.join();
  EXPECT_TRUE(enabled);
  EXPECT_GE(size, 64u * 1024u);
}

TEST(CrashReportSettings, HandlersCompleteTheSettingsInOrderAndLeaveWhenUnregistered) {
  const int first = RegisterCrashReportHandler([](TCrashReportSettings& s) {
    s.Fields.emplace_back("First", "1");
    s.BugReportFile = "first.txt";
  });
  const int failing = RegisterCrashReportHandler([](TCrashReportSettings&) { throw std::runtime_error("broken"); });
  const int second = RegisterCrashReportHandler([](TCrashReportSettings& s) { s.Fields.emplace_back("Second", "2"); });
  TCrashReportSettings settings = GetCrashReportSettings();
  // parent_path() drops the trailing slash, so it is added again before the file names are
  // appended.
  const std::string programFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
  // A bare name goes into the program's folder; a failing handler does not
  // keep the later ones from running.
  EXPECT_EQ(settings.BugReportFile, programFolder + "first.txt");
  ASSERT_EQ(settings.Fields.size(), 2u);
  EXPECT_EQ(settings.Fields[0].first, "First");
  EXPECT_EQ(settings.Fields[1].first, "Second");

  UnregisterCrashReportHandler(first);
  // The settings are built anew on each call: without the first handler both its field and its
  // file name are gone, and the default name bugreport.txt shows again.
  settings = GetCrashReportSettings();
  EXPECT_EQ(settings.BugReportFile, programFolder + "bugreport.txt");
  ASSERT_EQ(settings.Fields.size(), 1u);
  EXPECT_EQ(settings.Fields[0].first, "Second");
  UnregisterCrashReportHandler(second);
  UnregisterCrashReportHandler(failing);
  UnregisterCrashReportHandler(first);  // unknown by now: ignored
  EXPECT_TRUE(GetCrashReportSettings().Fields.empty());
}

}  // namespace
