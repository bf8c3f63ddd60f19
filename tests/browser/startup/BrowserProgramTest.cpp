// The browser program as a user starts it, a process of its own: a settings
// file that is a FIFO (left by a mistake or put there on purpose) neither
// holds the program up before any window for good nor keeps a termination
// signal from ending it; it is reported, and the program goes on.
#include "ProgramTestProcess.h"
#include "framework/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

const std::filesystem::path BrowserProgramFile = BRISVUE_BROWSER_FILE;

std::string ReadBrowserProgramErrors(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(BrowserProgram, ASettingsFileThatIsAFifoHoldsNothingUp) {
  TTempFolder folder;
  const std::string home = folder.MakeFolder("home");
  const std::string pictures = folder.MakeFolder("Bilder");
  std::vector<std::string> environment = ProgramChildEnvironment(home);
  const std::string settings = home + "/registry/user.reg";
  ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
  const std::string errors = folder / "errors.txt";
  TProgramTestProcess program({BrowserProgramFile.string(), pictures}, folder.Path(), environment, errors);
  ASSERT_TRUE(program.Started());

  const auto deadline = std::chrono::steady_clock::now() + 60s;
  const std::string report = settings + " is not a regular file";
  while (ReadBrowserProgramErrors(errors).find(report) == std::string::npos && program.Running() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_NE(ReadBrowserProgramErrors(errors).find(report), std::string::npos) << ReadBrowserProgramErrors(errors);

  program.Signal(SIGTERM);
  const int exitCode = program.Wait(60s);
  EXPECT_TRUE(program.EndingSignal() == SIGTERM || exitCode == 0)
      << "exit code " << exitCode << ", signal " << program.EndingSignal();
}

}  // namespace
