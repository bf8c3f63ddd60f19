/*
 * Checks the crash reporter at two levels. The first tests call ConfigureBugReport inside the test
 * process and compare the settings it fills in. The others go through RunChild, which starts a
 * helper program in a mode that crashes it or lets it end, waits for it, and hands back its wait
 * status, report file and output for checking. The two levels share the process environment and
 * the registered application information, so a test that changes either puts it back; RunChild
 * takes the report's folder and the inherited variables from them.
 */
#include "browser/startup/BugReport.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/SetApplication.h"
#include "framework/TempFolder.h"
#include "platform/CrashHandler.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// A file that is missing or cannot be opened reads as an empty string, which the tests use as the
// sign that no report was written.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts without overlap, as each search starts behind the last hit: "aa" is found once in "aaa".
// The part must not be empty, or the search would never move on.
std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Sets an environment variable for the length of a scope. A variable that was not set before is
// removed at the end instead of being left empty, which is why the old value is optional.
class TScopedVariable {
public:
  TScopedVariable(const char* name, const std::string& value) : FName(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv(name)) FOld = old;
    setenv(name, value.c_str(), 1);
  }
  ~TScopedVariable() {
    if (FOld)
      setenv(FName, FOld->c_str(), 1);
    else
      unsetenv(FName);
  }
  // A copy would restore the variable a second time, and too early.
  TScopedVariable(const TScopedVariable&) = delete;
  TScopedVariable& operator=(const TScopedVariable&) = delete;

private:
  // Only the pointer is kept, so the name must outlive the object, as a string literal does.
  const char* FName;
  std::optional<std::string> FOld;
};

// Follows the kernel's link to the running executable, so the name does not depend on how the test
// was started.
std::string ProgramName() {
  return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

TEST(ConfigureBugReport, PutsABareReportFileIntoTheDataFolderAndAddsTheProgramsFields) {
  TTempFolder data;
  TScopedVariable home("XDG_DATA_HOME", data.Path());
  IPtr<IApplicationInfo> info = GetApplicationInfoFromFactory();
  const std::string expectedFile = data.Path() + info->GetDataSubPath() + "bugreport_" + ProgramName() + ".txt";
  struct Case {
    const char* Given;
    std::string Expected;
  };
  const Case cases[] = {
      {"bugreport.txt", expectedFile},
      {"", expectedFile},
      {"/var/tmp/reports/own.txt", "/var/tmp/reports/own.txt"},  // names a folder: kept
      {"reports/own.txt", "reports/own.txt"},
  };
  for (const Case& c : cases) {
    // Fresh settings for each case, since ConfigureBugReport appends its fields and they would
    // pile up over the loop.
    TCrashReportSettings settings;
    settings.BugReportFile = c.Given;
    settings.Fields.emplace_back("Earlier", "kept");
    ConfigureBugReport(settings);
    EXPECT_EQ(settings.BugReportFile, c.Expected) << c.Given;
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // Comparing whole vectors also fixes the order: the field that was there stays first, and
    // nothing else is added.
    EXPECT_EQ(settings.Fields, (Fields{{"Earlier", "kept"},
                                       {"AppVersion", info->GetVersion()},
                                       {"AppName", info->GetCompanyName() + " " + info->GetProductName()}}))
        << c.Given;
  }
}

TEST(ConfigureBugReport, DoesNothingWithoutTheApplicationInformation) {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  ASSERT_TRUE(factory);
  factory->UnregisterInterface(IIDOf<IApplicationInfo>());
  TCrashReportSettings settings;
  ConfigureBugReport(settings);
  // Registered again before the checks, because later tests in this process need the information;
  // the last line makes sure it is back.
  RegisterApplicationInfo();
  EXPECT_EQ(settings.BugReportFile, "bugreport.txt");
  EXPECT_TRUE(settings.Fields.empty());
  ASSERT_TRUE(FindApplicationInfo());
}

// ---------------------------------------------------------------------------
// A child program that starts the framework and the crash reporter and then
// fails on purpose.

struct TChildResult {
  // The raw status from waitpid, to be read with WIFSIGNALED, WIFEXITED and their companions, not
  // as an exit code.
  int Status = 0;
  std::string Report;
  std::string Output;
};

// The child's data folder is folder + dataHome; its report is read from there.
TChildResult RunChild(const TTempFolder& folder, const std::string& mode, const std::string& earlierReport,
                      const std::string& dataHome = "data") {
  // The folder comes from the parent's application information, so the child must use the same
  // data subfolder for its report to be found.
  IPtr<IApplicationInfo> info = GetApplicationInfoFromFactory();
  const std::string reportName = dataHome + "/" + info->GetDataSubPath() + "bugreport_crash_report_child.txt";
  const std::string reportFile = folder.Path() + reportName;
  if (!earlierReport.empty()) folder.Write(reportName, earlierReport);

  // The parent's environment without what the child gets its own value of.
  const std::vector<std::string> replaced = {"XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=",
                                             "BRISVUE_REGISTRY_DIR=", "ASAN_OPTIONS=", "UBSAN_OPTIONS=",
                                             "QT_QPA_PLATFORM="};
  // Inherited entries are dropped before the new ones are added, as a name that appears twice has
  // no certain value. The "=" in each prefix keeps longer names that merely begin alike.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool keep = true;
    for (const std::string& name : replaced)
      if (text.rfind(name, 0) == 0) keep = false;
    if (keep) environment.push_back(text);
  }
  environment.push_back("XDG_DATA_HOME=" + folder.Path() + dataHome);
  environment.push_back("XDG_CONFIG_HOME=" + folder.Path() + "config");
  environment.push_back("XDG_CACHE_HOME=" + folder.Path() + "cache");
  environment.push_back("BRISVUE_REGISTRY_DIR=" + folder.Path() + "registry");
  // The sanitizers leave the fatal signals to the program's own handler.
  environment.push_back(
      "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:detect_leaks=0");
  environment.push_back("UBSAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0");
  environment.push_back("QT_QPA_PLATFORM=offscreen");
  // These pointers lead into the strings of environment, which must not change or grow from here
  // until execve.
  std::vector<char*> envp;
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string program = BRISVUE_CRASH_CHILD;
  std::string argument = mode;
  char* argv[] = {program.data(), argument.data(), nullptr};
  const std::string outputFile = folder.Path() + "output.txt";

  // All strings and arrays are ready before the fork, so the child only makes system calls.
  // Allocating there could hang on a lock that another thread held at the fork.
  const pid_t child = fork();
  if (child == 0) {
    // No core files from crashes made on purpose.
    const rlimit noCore{0, 0};
    // The limit survives execve and so holds for the crashing program.
    setrlimit(RLIMIT_CORE, &noCore);
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      // Both streams share one open file and its position, so neither overwrites the other's text.
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    execve(program.c_str(), argv, envp.data());
    // Reached only when execve failed. _exit skips the parent's exit handlers and buffered output,
    // and the tests see a normal exit with 127 instead of the expected end.
    _exit(127);
  }
  TChildResult result;
  EXPECT_GT(child, 0);
  // After a failed fork, waitpid(-1) would wait for any child, so the function leaves first.
  if (child <= 0) return result;
  // The files are read only after the child has ended, when they are complete.
  EXPECT_EQ(waitpid(child, &result.Status, 0), child);
  result.Report = ReadFile(reportFile);
  result.Output = ReadFile(outputFile);
  return result;
}

struct TCrashCase {
  const char* Mode;
  int Signal;
  const char* Function;  // the failing function, as the backtrace names it
  const char* Detail;    // what the report says about the failure
};

// GoogleTest finds this by the argument's type and prints the mode instead of the raw bytes.
void PrintTo(const TCrashCase& c, std::ostream* out) { *out << c.Mode; }

class CrashReport : public ::testing::TestWithParam<TCrashCase> {};

TEST_P(CrashReport, NamesTheProgramAndTheFailingFunctionAndDiesOfTheSignal) {
  const TCrashCase& c = GetParam();
#if defined(__SANITIZE_THREAD__)
  // Under ThreadSanitizer the report of a garbage stack comes without its
  // backtrace section: the sanitizer's runtime walks that stack too.
  if (std::string(c.Mode) == "smashed") GTEST_SKIP() << "a garbage stack under ThreadSanitizer";
#endif
  TTempFolder folder;
  const std::string earlier = "an earlier report\n";
  const TChildResult result = RunChild(folder, c.Mode, earlier);
  // WTERMSIG means something only for a process ended by a signal, so the test stops here
  // otherwise.
  ASSERT_TRUE(WIFSIGNALED(result.Status)) << "status " << result.Status << "\n" << result.Output;
  EXPECT_EQ(WTERMSIG(result.Status), c.Signal) << result.Output;

  const std::string& report = result.Report;
  IPtr<IApplicationInfo> info = GetApplicationInfoFromFactory();
  // Appended to what was there, once: the abort that ends an exception's
  // report is not reported again.
  EXPECT_EQ(report.rfind(earlier, 0), 0u) << report;
  EXPECT_EQ(CountOf(report, "======== Crash report ========"), 1u) << report;
  EXPECT_NE(report.find("\nAppVersion: " + info->GetVersion() + "\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nAppName: " + info->GetCompanyName() + " " + info->GetProductName() + "\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(c.Detail), std::string::npos) << report;
  // Module and offset first, then the backtrace with the failing function.
  const std::size_t location = report.find("\nLocation: ");
  const std::size_t backtrace = report.find("\nBacktrace:\n");
  ASSERT_NE(location, std::string::npos) << report;
  ASSERT_NE(backtrace, std::string::npos) << report;
  EXPECT_LT(location, backtrace);
  EXPECT_NE(report.find(" + 0x", location), std::string::npos) << report;
  // Searched from the backtrace on, so that the name appearing earlier in the report does not
  // count.
  const std::size_t function = report.find(c.Function, backtrace);
  EXPECT_NE(function, std::string::npos) << report;
#ifndef NDEBUG
  // Debug builds carry line information.
  EXPECT_NE(report.find("CrashReportChild.cpp:", backtrace), std::string::npos) << report;
#endif
  EXPECT_NE(result.Output.find("The crash report was written to "), std::string::npos) << result.Output;
}

const TCrashCase crashCases[] = {
    {"segv", SIGSEGV, "CrashByNullWrite", "Exception: signal 11 (SIGSEGV"},
    {"abort", SIGABRT, "CrashByAbort", "Exception: signal 6 (SIGABRT"},
    // Only an alternate stack leaves room to report this one.
    {"overflow", SIGSEGV, "OverflowTheStack", "Exception: signal 11 (SIGSEGV"},
    {"thread", SIGSEGV, "CrashInWorker", "\"crash-worker\""},
#if defined(__x86_64__)
    // The unwinder faults on the garbage stack; the report goes on without it.
    {"smashed", SIGSEGV, "CrashWithSmashedStack", "Exception: signal 11 (SIGSEGV"},
#endif
    {"throw", SIGABRT, "ThrowUnhandled", "Exception: Exception: Kaputt beim Lesen der Datei\nContext: unhandled exception"},
    {"event", SIGABRT, "notify",
     "Exception: Exception: Kaputt im Ereignis\nContext: event handler of QObject \"thrower\", event type 1000"},
};

// The mode becomes the last part of the test's name, so modes must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(ChildProcess, CrashReport, ::testing::ValuesIn(crashCases),
                         [](const ::testing::TestParamInfo<TCrashCase>& info) { return std::string(info.param.Mode); });

// A regular file stands where a parent folder is needed, so the data folder cannot be made
// whatever rights the user has. The report's text is then expected in the captured output.
TEST(CrashReport, GoesToTheErrorOutputWhenTheFileCannotBeWritten) {
  TTempFolder folder;
  folder.Write("blocked", "a file where the data folder would be");
  const TChildResult result = RunChild(folder, "segv", "", "blocked/data");
  ASSERT_TRUE(WIFSIGNALED(result.Status)) << result.Output;
  EXPECT_EQ(WTERMSIG(result.Status), SIGSEGV);
  EXPECT_TRUE(result.Report.empty());
  EXPECT_NE(result.Output.find("AppName: Vantora Brisvue\n"), std::string::npos) << result.Output;
  EXPECT_NE(result.Output.find("CrashByNullWrite"), std::string::npos) << result.Output;
  EXPECT_NE(result.Output.find("The crash report could not be written to " + folder.Path() + "blocked/data/"),
            std::string::npos)
      << result.Output;
}

TEST(CrashReport, ANormalEndWritesNoReport) {
  TTempFolder folder;
  const TChildResult result = RunChild(folder, "nothing", "");
  ASSERT_TRUE(WIFEXITED(result.Status)) << result.Output;
  EXPECT_EQ(WEXITSTATUS(result.Status), 0) << result.Output;
  EXPECT_TRUE(result.Report.empty()) << result.Report;
}

}  // namespace
