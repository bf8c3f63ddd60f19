#pragma once
// The programs as a user meets them on the test's X server (Xvfb under
// CTest), each a process of its own (ProgramTestProcess.h): shell lines of
// the test's own, the windows the server shows by their titles, the
// warning boxes answered as the user answers them and counted once each,
// and the browser's start up to its catalog.

#include "ProgramTestProcess.h"
#include "XdotoolAgain.h"
#include "framework/TempFolder.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace program_screen {

// A warning box's title; the platform may add the program's name to it.
inline const char* const WarningTitle = "^Warnung";
// The language question of a first start has the product's name alone as
// its title; the browser's main window has the version too.
inline const char* const ProductTitle = "^Vantora Brisvue$";
inline const char* const BrowserWindowTitle = "^Vantora Brisvue [0-9]";

inline std::string ReadTestFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a shell command line of the test's own to its end; its exit status.
inline int RunTestShell(const std::string& line) {
  TTempFolder scratch;
  TProgramTestProcess process({"/bin/sh", "-c", line}, std::filesystem::current_path(), OwnProcessEnvironment(),
                              scratch / "errors");
  return process.Started() ? process.Wait(std::chrono::seconds(60)) : -1;
}

// The windows an xdotool search finds, in its order (none when it failed).
inline std::vector<std::string> XdotoolSearch(const std::string& arguments) {
  TTempFolder scratch;
  const std::string found = scratch / "found";
  const int status = RunTestShell(std::string("'") + XdotoolAgain + "' search " + arguments + " > '" + found + "'");
  std::vector<std::string> ids;
  if (status != 0) return ids;
  std::istringstream list(ReadTestFile(found));
  for (std::string id; std::getline(list, id);)
    if (!id.empty()) ids.push_back(id);
  return ids;
}

// The visible windows whose title matches the pattern.
inline std::set<std::string> VisibleWindowIdsTitled(const std::string& pattern) {
  const std::vector<std::string> ids = XdotoolSearch("--onlyvisible --name '" + pattern + "'");
  return {ids.begin(), ids.end()};
}

// The visible windows of the process, menus included (which xdotool does
// not find by their titles: they set only the name of the newer standard).
inline std::set<std::string> VisibleWindowIdsOf(pid_t pid) {
  const std::vector<std::string> ids = XdotoolSearch("--onlyvisible --pid " + std::to_string(pid));
  return {ids.begin(), ids.end()};
}

// The titles of the visible windows, one a line: what a failure names.
inline std::string VisibleWindowTitles() {
  std::string titles;
  for (const std::string& id : XdotoolSearch("--onlyvisible --name '.*'")) {
    TTempFolder scratch;
    const std::string name = scratch / "name";
    RunTestShell("xdotool getwindowname " + id + " > '" + name + "' 2>/dev/null");
    titles += ReadTestFile(name);
  }
  return titles;
}

inline int VisibleWindowsTitled(const std::string& pattern) {
  return static_cast<int>(VisibleWindowIdsTitled(pattern).size());
}

// Gives the window whose title matches the keyboard focus, then types the
// keys on the keyboard, as the user does; whether the window was there and
// took them. (Typed at the window by the same xdotool command, the keys
// would be let go by messages to the window: a press that closes it leaves
// its key held down on the server, repeating into the next window.)
inline bool TypeIntoWindowTitled(const std::string& pattern, const std::string& keys) {
  const std::vector<std::string> windows = XdotoolSearch("--onlyvisible --name '" + pattern + "'");
  if (windows.empty() || RunTestShell("xdotool windowactivate --sync " + windows.front()) != 0) return false;
  return RunTestShell("xdotool key " + keys) == 0;
}

// Opens a menu of the window whose title matches by its keys, and chooses an
// item by its letter once the menu is on the screen; whether it came.
inline bool ChooseFromMenuByKeys(TProgramTestProcess& program, const std::string& pattern, const std::string& menuKey,
                                 const std::string& itemKey) {
  const std::set<std::string> before = VisibleWindowIdsOf(program.Pid());
  if (!TypeIntoWindowTitled(pattern, menuKey)) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline && program.Running()) {
    for (const std::string& id : VisibleWindowIdsOf(program.Pid()))
      if (before.count(id) == 0) return RunTestShell("xdotool key " + itemKey) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Many pixels of the colour on the screen.
inline bool ColourOnScreen(QRgb colour) {
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  int count = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2)
      if (const QRgb pixel = shot.pixel(x, y); std::abs(qRed(pixel) - qRed(colour)) <= 16 &&
                                                 std::abs(qGreen(pixel) - qGreen(colour)) <= 16 &&
                                                 std::abs(qBlue(pixel) - qBlue(colour)) <= 16)
        ++count;
  return count >= 200;
}

// Waits until the condition holds, the program ended or the time ran out;
// whether the condition holds.
inline bool WaitWhileRunning(TProgramTestProcess& program, std::chrono::seconds limit,
                             const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline && program.Running()) {
    QCoreApplication::processEvents();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return condition();
}

// How the program stands, for a failure's message: still running, or how
// it ended (a program killed by a signal says nothing on its way out).
inline std::string ProgramState(TProgramTestProcess& program) {
  if (program.Running()) return "still running";
  const int status = program.Wait(std::chrono::milliseconds(0));
  const int signal = program.EndingSignal();
  return signal != 0 ? "killed by signal " + std::to_string(signal) : "exited with " + std::to_string(status);
}

// The warning boxes of one run, each counted once by its window: on a busy
// machine a box answered may still stand at the next look.
class TWarningBoxes {
public:
  // Answers the boxes that stand (Return, as the user does); whether one stood.
  bool AnswerStanding() {
    const std::set<std::string> boxes = VisibleWindowIdsTitled(WarningTitle);
    if (boxes.empty()) return false;
    FSeen.insert(boxes.begin(), boxes.end());
    TypeIntoWindowTitled(WarningTitle, "Return");
    return true;
  }
  // Counts the boxes that stand without answering them; whether one stood.
  bool NoteStanding() {
    const std::set<std::string> boxes = VisibleWindowIdsTitled(WarningTitle);
    FSeen.insert(boxes.begin(), boxes.end());
    return !boxes.empty();
  }
  int Count() const { return static_cast<int>(FSeen.size()); }

private:
  std::set<std::string> FSeen;
};

// Waits for the browser's catalog to show the colour, answering the
// language question of a first start (the settings that do not keep the
// answer ask at every start) and the warning boxes; whether it came. The
// limit only guards against a hang: a sanitized program on a busy machine
// takes minutes to show its catalog.
inline bool WaitForTheCatalog(TProgramTestProcess& program, TWarningBoxes& boxes, QRgb colour) {
  auto lastKey = std::chrono::steady_clock::now();
  return WaitWhileRunning(program, std::chrono::seconds(600), [&] {
    if (std::chrono::steady_clock::now() - lastKey < std::chrono::seconds(2)) return false;
    lastKey = std::chrono::steady_clock::now();
    if (boxes.AnswerStanding()) return false;
    if (VisibleWindowsTitled(ProductTitle) > 0) {
      TypeIntoWindowTitled(ProductTitle, "Return");
      return false;
    }
    return ColourOnScreen(colour);
  });
}

}  // namespace program_screen
