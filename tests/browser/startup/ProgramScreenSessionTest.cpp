// The screen tests' window search, on a real X server, while other windows
// come and go as tooltips and boxes do: a window that stands is found by
// every search. xdotool's own search, walking the window tree, ended with an
// X error and no answer when a window went during the walk (a fifth of the
// searches here), and a quit table took the browser's window for gone.
//
// Runs only on the xcb platform; CTest starts it through xvfb-run (see
// tests/CMakeLists.txt) and skips it where xvfb-run is missing.
#include "ProgramScreenSession.h"
#include "XdotoolAgain.h"

#include <QGuiApplication>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

using namespace program_screen;

// A mapped top-level window of its own connection, titled.
xcb_window_t MapTitledWindow(xcb_connection_t* connection, const xcb_screen_t* screen, const std::string& title) {
  const xcb_window_t window = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 120, 40, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(title.size()), title.data());
  xcb_map_window(connection, window);
  return window;
}

TEST(ProgramScreenSessionTest, AStandingWindowIsFoundWhileOthersComeAndGo) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  if (RunTestShell("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is missing (tools/install-deps.sh)";

  xcb_connection_t* standing = xcb_connect(nullptr, nullptr);
  ASSERT_EQ(xcb_connection_has_error(standing), 0);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(standing)).data;
  MapTitledWindow(standing, screen, "Standing window 1");
  free(xcb_get_input_focus_reply(standing, xcb_get_input_focus(standing), nullptr));
  ASSERT_EQ(VisibleWindowsTitled("^Standing window [0-9]"), 1) << "the standing window did not come";

  // Windows that come and go, each with its children, from a connection
  // of their own.
  std::atomic<bool> stop{false};
  std::atomic<int> churned{0};
  std::thread churn([&] {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) return;
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    while (!stop) {
      const xcb_window_t window = MapTitledWindow(connection, root, "Passing window");
      for (int child = 0; child < 8; ++child) {
        const xcb_window_t inner = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, inner, window, child * 10, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, root->root_visual, 0, nullptr);
        xcb_map_window(connection, inner);
      }
      free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
      xcb_destroy_window(connection, window);
      free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
      ++churned;
    }
    xcb_disconnect(connection);
  });

  constexpr int Searches = 60;
  int found = 0;
  for (int search = 0; search < Searches; ++search) found += VisibleWindowsTitled("^Standing window [0-9]") == 1;
  constexpr int Lists = 10;
  int listed = 0;
  for (int list = 0; list < Lists; ++list) listed += VisibleWindowTitles().find("Standing window 1") != std::string::npos;
  stop = true;
  churn.join();
  xcb_disconnect(standing);

  EXPECT_GT(churned.load(), Searches) << "too few windows came and went to test anything";
  EXPECT_EQ(found, Searches) << "searches that found the standing window";
  EXPECT_EQ(listed, Lists) << "lists of the windows' titles that named the standing window";
}

// The processes whose command line holds text.
std::vector<pid_t> ProcessesRunning(const std::string& text) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end while it is read (a read error then, not an end).
    const int fd = ::open((entry.path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::string line;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) line.append(buffer, std::size_t(got));
    ::close(fd);
    if (line.find(text) != std::string::npos) found.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return found;
}

// A test's guard kills the search script with SIGKILL, which it cannot
// trap: the xdotool it runs (here one waiting for a window that never
// comes) ends with it, and it leaves no file in the temporary folder.
TEST(ProgramScreenSessionTest, AKilledSearchEndsItsXdotoolAndLeavesNoFile) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  if (RunTestShell("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is missing (tools/install-deps.sh)";

  TTempFolder temp;
  std::vector<std::string> environment = OwnProcessEnvironment();
  std::erase_if(environment, [](const std::string& entry) { return entry.rfind("TMPDIR=", 0) == 0; });
  environment.push_back("TMPDIR=" + temp.Path());
  const std::string never = "Never shown " + std::to_string(::getpid()) + "-" +
                            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  TTempFolder scratch;
  TProgramTestProcess script({"/bin/sh", XdotoolAgain, "search", "--sync", "--name", never}, scratch.Path(),
                             environment, scratch / "errors");
  ASSERT_TRUE(script.Started());
  const auto searching = [&] {
    for (const pid_t pid : ProcessesRunning(never))
      if (pid != script.Pid()) return true;
    return false;
  };
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!searching() && script.Running() && std::chrono::steady_clock::now() < guard)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(searching()) << "xdotool did not start: " << ReadTestFile(scratch / "errors");

  script.Signal(SIGKILL);
  EXPECT_EQ(script.Wait(std::chrono::seconds(60)), -1);
  EXPECT_EQ(script.EndingSignal(), SIGKILL);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ProcessesRunning(never).empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::vector<pid_t> left = ProcessesRunning(never);
  EXPECT_TRUE(left.empty()) << "xdotool ran on 30 s after its script was killed";
  for (const pid_t pid : left) ::kill(pid, SIGKILL);
  std::vector<std::string> files;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(temp.Path()))
    files.push_back(entry.path().filename().string());
  EXPECT_TRUE(files.empty()) << "the script left " << files.size() << " files in the temporary folder, the first "
                             << (files.empty() ? "" : files.front());
}

}  // namespace
