// The browser program's settings as a user meets them, a process of its own
// on a real X server under a window manager (openbox): whatever stands under
// the settings lock's name (a dangling link, a folder with entries), the
// settings are saved when the program ends, and nothing is said; a settings
// folder that cannot be made is said once, in a box, and the program still
// ends normally. The player program says it once too, before its show.
// Runs only on the xcb platform; CTest starts it through xvfb-run.
#include "browser/mainwindow/WindowManagerSession.h"

#include "ProgramTestProcess.h"
#include "browser/services/HostServices.h"
#include "framework/TempFolder.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <gtest/gtest.h>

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

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const fs::path SettingsBrowserFile = BRISVUE_BROWSER_FILE;
const fs::path SettingsPlayerFile = BRISVUE_PLAYER_FILE;
constexpr QRgb SettingsTestMagenta = 0xFFFF00FF;
// A warning box's title; the platform may add the program's name to it.
const char* const WarningTitle = "^Warnung";

std::string ReadSettingsTestFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a shell command line of the test's own to its end; its exit status.
int RunSettingsTestShell(const std::string& line) {
  TTempFolder scratch;
  TProgramTestProcess process({"/bin/sh", "-c", line}, fs::current_path(), OwnProcessEnvironment(),
                              scratch / "errors");
  return process.Started() ? process.Wait(60s) : -1;
}

// The visible windows whose title matches the pattern.
std::set<std::string> VisibleWindowIdsTitled(const std::string& pattern) {
  TTempFolder scratch;
  const std::string found = scratch / "found";
  RunSettingsTestShell("xdotool search --onlyvisible --name '" + pattern + "' > '" + found + "'");
  std::istringstream list(ReadSettingsTestFile(found));
  std::set<std::string> ids;
  for (std::string id; std::getline(list, id);)
    if (!id.empty()) ids.insert(id);
  return ids;
}

int VisibleWindowsTitled(const std::string& pattern) {
  return static_cast<int>(VisibleWindowIdsTitled(pattern).size());
}

// Many pixels of the magenta picture on the screen: the catalog shows it.
bool MagentaOnScreen() {
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  int count = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2)
      if (const QRgb pixel = shot.pixel(x, y); std::abs(qRed(pixel) - 255) <= 16 && qGreen(pixel) <= 16 &&
                                                 std::abs(qBlue(pixel) - 255) <= 16)
        ++count;
  return count >= 200;
}

bool WaitForSettingsBrowser(TProgramTestProcess& program, std::chrono::seconds limit,
                            const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline && program.Running()) {
    QCoreApplication::processEvents();
    if (condition()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

class BrowserProgramSettingsScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
      GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
    if (RunSettingsTestShell("command -v xdotool >/dev/null") != 0)
      GTEST_SKIP() << "xdotool is missing (tools/install-deps.sh)";
    if (!TOpenboxSession::Available()) GTEST_SKIP() << "openbox is missing (tools/install-deps.sh)";
    ASSERT_TRUE(fs::exists(SettingsBrowserFile)) << SettingsBrowserFile;
    ASSERT_TRUE(FServer.Connected());
    ASSERT_TRUE(FWindowManager.Start(FServer));
    Home = FFolder.MakeFolder("home");
    Pictures = FFolder.MakeFolder("Bilder");
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(SettingsTestMagenta);
    ASSERT_TRUE(image.save(QString::fromStdString((Pictures / "magenta.png").string()), "PNG"));
    // The catalog selects its first picture and draws it over the highlight:
    // the magenta one comes second, drawn as it is.
    image.fill(Qt::darkGray);
    ASSERT_TRUE(image.save(QString::fromStdString((Pictures / "a-grey.png").string()), "PNG"));
    Environment = ProgramChildEnvironment(Home);
    Registry = Home / "registry";
  }

  // Starts the browser on the pictures, answers the language question of a
  // first start (a settings folder that takes nothing asks at every start)
  // and, when asked, the one warning box, and waits for the catalog.
  // Answers how many warning boxes showed. A box is counted once, by its
  // window: on a busy machine it may still stand at the next look after
  // its answer.
  int StartUntilTheCatalogShows(TProgramTestProcess& program) {
    auto lastKey = std::chrono::steady_clock::now();
    // The limit only guards against a hang: a sanitized program on a busy
    // machine takes minutes to show its catalog.
    const bool shown = WaitForSettingsBrowser(program, 600s, [&] {
      if (std::chrono::steady_clock::now() - lastKey < 2s) return false;
      lastKey = std::chrono::steady_clock::now();
      if (AnswerWarningBoxes()) return false;
      if (VisibleWindowsTitled("^Vantora Brisvue$") > 0) {
        RunSettingsTestShell("xdotool key Return");
        return false;
      }
      return MagentaOnScreen();
    });
    EXPECT_TRUE(shown) << ReadSettingsTestFile(Errors());
    return static_cast<int>(WarningBoxes.size());
  }

  // Closes the main window as the user does; the program must end by itself.
  void CloseWithAltF4(TProgramTestProcess& program) {
    ASSERT_EQ(RunSettingsTestShell("xdotool key alt+F4"), 0);
    const int exitCode = program.Wait(120s);
    EXPECT_EQ(exitCode, 0) << "signal " << program.EndingSignal() << "\n" << ReadSettingsTestFile(Errors());
  }

  fs::path Errors() const { return fs::path(FFolder.Path()) / "errors.txt"; }

  // A file where the settings folder would be: nothing can be saved.
  void BlockTheSettingsFolder() {
    const fs::path blocked = Home / "blocked";
    std::ofstream(blocked) << "not a folder";
    for (std::string& entry : Environment)
      if (entry.rfind("BRISVUE_REGISTRY_DIR=", 0) == 0)
        entry = "BRISVUE_REGISTRY_DIR=" + (blocked / "registry").string();
  }

  // Answers the warning boxes that stand, each counted once by its window;
  // whether one stood.
  bool AnswerWarningBoxes() {
    const std::set<std::string> boxes = VisibleWindowIdsTitled(WarningTitle);
    if (boxes.empty()) return false;
    WarningBoxes.insert(boxes.begin(), boxes.end());
    RunSettingsTestShell("xdotool search --onlyvisible --name '^Warnung' windowactivate --sync key Return");
    return true;
  }

  // The warning boxes seen, by their windows.
  std::set<std::string> WarningBoxes;

  TWindowServerView FServer;
  TOpenboxSession FWindowManager;
  TTempFolder FFolder;
  fs::path Home;
  fs::path Pictures;
  fs::path Registry;
  std::vector<std::string> Environment;
};

TEST_F(BrowserProgramSettingsScreenTest, ALockInTheWayStillSavesTheSettingsAndSaysNothing) {
  // The lock of the user's settings a dangling link into a folder that is
  // gone, that of the classes a folder with the user's entries.
  fs::create_symlink(Home / "gone" / "user.reg.lock", Registry / "user.reg.lock");
  fs::create_directories(Registry / "classes.reg.lock");
  std::ofstream(Registry / "classes.reg.lock" / "mine.txt") << "the user's";
  TProgramTestProcess program({SettingsBrowserFile.string(), Pictures.string()}, FFolder.Path(), Environment,
                              Errors());
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(StartUntilTheCatalogShows(program), 0);
  CloseWithAltF4(program);
  const std::string hive = ReadSettingsTestFile(Registry / "user.reg");
  EXPECT_NE(hive.find("MainForm]"), std::string::npos) << hive;
  EXPECT_NE(hive.find("\"Geometry\"=hex:"), std::string::npos) << hive;
  EXPECT_EQ(fs::symlink_status(Registry / "user.reg.lock").type(), fs::file_type::regular);
  EXPECT_EQ(ReadSettingsTestFile(Registry / "classes.reg.lock" / "mine.txt"), "the user's");
  const std::string errors = ReadSettingsTestFile(Errors());
  EXPECT_EQ(errors.find("reg.lock: "), std::string::npos) << errors;  // no lock that cannot be opened or made
  EXPECT_EQ(errors.find("cannot save"), std::string::npos) << errors;
}

TEST_F(BrowserProgramSettingsScreenTest, SettingsThatCannotBeKeptAreSaidOnce) {
  BlockTheSettingsFolder();
  TProgramTestProcess program({SettingsBrowserFile.string(), Pictures.string()}, FFolder.Path(), Environment,
                              Errors());
  ASSERT_TRUE(program.Started());
  int warnings = StartUntilTheCatalogShows(program);
  const auto answerBox = [&] {
    if (!AnswerWarningBoxes()) return false;
    warnings = static_cast<int>(WarningBoxes.size());
    WaitForSettingsBrowser(program, 60s, [] { return VisibleWindowsTitled(WarningTitle) == 0; });
    return true;
  };
  // The box must come (the check at the window's first activation); on a
  // busy machine it may come just after the catalog.
  if (warnings == 0) WaitForSettingsBrowser(program, 300s, answerBox);
  EXPECT_EQ(warnings, 1);
  // The saves at the end fail again: a second box would hold the end up,
  // and is counted and answered.
  ASSERT_EQ(RunSettingsTestShell("xdotool key alt+F4"), 0);
  const auto deadline = std::chrono::steady_clock::now() + 300s;
  while (program.Running() && std::chrono::steady_clock::now() < deadline) {
    WaitForSettingsBrowser(program, 10s, [] { return false; });
    if (program.Running() && !answerBox() && VisibleWindowsTitled("^Vantora Brisvue$") == 0)
      RunSettingsTestShell("xdotool key alt+F4");  // the key went elsewhere, e.g. to a box just gone
  }
  EXPECT_EQ(program.Wait(10s), 0) << "signal " << program.EndingSignal() << "\n" << ReadSettingsTestFile(Errors());
  EXPECT_EQ(warnings, 1);
}

// The player program with settings it cannot keep: one box before the show,
// then the show on the screen, and Escape ends the program normally.
TEST_F(BrowserProgramSettingsScreenTest, ThePlayerProgramSaysSettingsThatCannotBeKeptOnceBeforeItsShow) {
  ASSERT_TRUE(fs::exists(SettingsPlayerFile)) << SettingsPlayerFile;
  const std::string show = (Pictures / "magenta.qelt").string();
  InitializeHostServices();
  {
    TOwnedObject<TSlideShow> slideShow(NewObject<TSlideShow>());
    slideShow->LogoProperties()->LogoKind = lkNone;
    slideShow->SlideShowProperties()->EndAction = 0;
    auto* picture = NewObject<TExtPicSlideShowObject>();
    picture->SetFileName((Pictures / "magenta.png").string());
    picture->SetDuration(60000);
    picture->SetTransition(nullptr);
    slideShow->Objects()->Add(picture);
    EXPECT_TRUE(slideShow->SaveSlideShowToFile(show));
  }
  FinalizeHostServices();
  BlockTheSettingsFolder();
  TProgramTestProcess program({SettingsPlayerFile.string(), "-lDEU", "-w", show}, FFolder.Path(), Environment,
                              Errors());
  ASSERT_TRUE(program.Started());
  // The limit only guards against a hang: a sanitized program on a busy
  // machine takes minutes to start.
  auto lastLook = std::chrono::steady_clock::now();
  const bool shown = WaitForSettingsBrowser(program, 600s, [&] {
    if (std::chrono::steady_clock::now() - lastLook < 2s) return false;
    lastLook = std::chrono::steady_clock::now();
    // The box stands before the show begins.
    return !AnswerWarningBoxes() && MagentaOnScreen();
  });
  EXPECT_TRUE(shown) << "the show did not come; the program said: " << ReadSettingsTestFile(Errors());
  EXPECT_EQ(WarningBoxes.size(), 1u) << "warning boxes before the show";
  // The end: Escape in the player's window; a box at the end is counted and
  // answered, as it would hold the end up.
  const auto deadline = std::chrono::steady_clock::now() + 300s;
  while (program.Running() && std::chrono::steady_clock::now() < deadline) {
    if (!AnswerWarningBoxes())
      RunSettingsTestShell("xdotool search --onlyvisible --name '^Montra-Player$' windowactivate --sync key Escape");
    WaitForSettingsBrowser(program, 5s, [] { return false; });
  }
  EXPECT_EQ(program.Wait(10s), 0) << "signal " << program.EndingSignal() << "\n" << ReadSettingsTestFile(Errors());
  EXPECT_EQ(WarningBoxes.size(), 1u) << "warning boxes in the whole run";
}

}  // namespace
