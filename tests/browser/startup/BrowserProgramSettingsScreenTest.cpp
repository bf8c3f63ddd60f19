// The browser program's settings as a user meets them, a process of its own
// on a real X server under a window manager (openbox): whatever stands under
// the settings lock's name (a dangling link, a folder with entries), the
// settings are saved when the program ends, and nothing is said; a settings
// folder that cannot be made is said once, in a box, and the program still
// ends normally. The player program says it once too, before its show.
// Runs only on the xcb platform; CTest starts it through xvfb-run.
#include "browser/mainwindow/WindowManagerSession.h"

#include "ProgramScreenSession.h"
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
using namespace program_screen;
namespace fs = std::filesystem;

namespace {

const fs::path SettingsBrowserFile = BRISVUE_BROWSER_FILE;
const fs::path SettingsPlayerFile = BRISVUE_PLAYER_FILE;
constexpr QRgb SettingsTestMagenta = 0xFFFF00FF;

class BrowserProgramSettingsScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
      GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
    if (RunTestShell("command -v xdotool >/dev/null") != 0)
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

  // Waits for the catalog (see WaitForTheCatalog); answers how many warning
  // boxes showed.
  int StartUntilTheCatalogShows(TProgramTestProcess& program) {
    EXPECT_TRUE(WaitForTheCatalog(program, WarningBoxes, SettingsTestMagenta)) << ReadTestFile(Errors());
    return WarningBoxes.Count();
  }

  // Closes the main window as the user does; the program must end by itself.
  void CloseWithAltF4(TProgramTestProcess& program) {
    ASSERT_EQ(RunTestShell("xdotool key alt+F4"), 0);
    const int exitCode = program.Wait(120s);
    EXPECT_EQ(exitCode, 0) << "signal " << program.EndingSignal() << "\n" << ReadTestFile(Errors());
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

  bool AnswerWarningBoxes() { return WarningBoxes.AnswerStanding(); }

  TWarningBoxes WarningBoxes;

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
  const std::string hive = ReadTestFile(Registry / "user.reg");
  EXPECT_NE(hive.find("MainForm]"), std::string::npos) << hive;
  EXPECT_NE(hive.find("\"Geometry\"=hex:"), std::string::npos) << hive;
  EXPECT_EQ(fs::symlink_status(Registry / "user.reg.lock").type(), fs::file_type::regular);
  EXPECT_EQ(ReadTestFile(Registry / "classes.reg.lock" / "mine.txt"), "the user's");
  const std::string errors = ReadTestFile(Errors());
  EXPECT_EQ(errors.find("reg.lock: "), std::string::npos) << errors;  // no lock that cannot be opened or made
  EXPECT_EQ(errors.find("cannot save"), std::string::npos) << errors;
}

// What a killed save left beside the settings goes (at the start's trial or
// a save), and only that: a user's files named like it stay as they are.
TEST_F(BrowserProgramSettingsScreenTest, TheStartRemovesAKilledSavesFileButNotAUsersLookAlikes) {
  fs::create_directories(Registry);
  std::ofstream(Registry / "user.reg.tmpk1ll3d") << "a killed save's";
  const std::vector<std::string> lookAlikes = {"user.reg.tmpMYCOPY", "user.reg.tmpAbC123", "user.reg.tmpk1ll3dx",
                                               "user.reg.tmp", "user.reg.tmpk1-l3d"};
  for (const std::string& name : lookAlikes) std::ofstream(Registry / name) << "the user's";
  TProgramTestProcess program({SettingsBrowserFile.string(), Pictures.string()}, FFolder.Path(), Environment,
                              Errors());
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(StartUntilTheCatalogShows(program), 0);
  CloseWithAltF4(program);
  EXPECT_FALSE(fs::exists(Registry / "user.reg.tmpk1ll3d"));
  for (const std::string& name : lookAlikes) EXPECT_EQ(ReadTestFile(Registry / name), "the user's") << name;
}

TEST_F(BrowserProgramSettingsScreenTest, SettingsThatCannotBeKeptAreSaidOnce) {
  BlockTheSettingsFolder();
  TProgramTestProcess program({SettingsBrowserFile.string(), Pictures.string()}, FFolder.Path(), Environment,
                              Errors());
  ASSERT_TRUE(program.Started());
  int warnings = StartUntilTheCatalogShows(program);
  const auto answerBox = [&] {
    if (!AnswerWarningBoxes()) return false;
    warnings = WarningBoxes.Count();
    WaitWhileRunning(program, 60s, [] { return VisibleWindowsTitled(WarningTitle) == 0; });
    return true;
  };
  // The box must come (the check at the window's first activation); on a
  // busy machine it may come just after the catalog.
  if (warnings == 0) WaitWhileRunning(program, 300s, answerBox);
  EXPECT_EQ(warnings, 1);
  // The saves at the end fail again: a second box would hold the end up,
  // and is counted and answered.
  ASSERT_EQ(RunTestShell("xdotool key alt+F4"), 0);
  const auto deadline = std::chrono::steady_clock::now() + 300s;
  while (program.Running() && std::chrono::steady_clock::now() < deadline) {
    WaitWhileRunning(program, 10s, [] { return false; });
    if (program.Running() && !answerBox() && VisibleWindowsTitled("^Vantora Brisvue$") == 0)
      RunTestShell("xdotool key alt+F4");  // the key went elsewhere, e.g. to a box just gone
  }
  EXPECT_EQ(program.Wait(10s), 0) << "signal " << program.EndingSignal() << "\n" << ReadTestFile(Errors());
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
  const bool shown = WaitWhileRunning(program, 600s, [&] {
    if (std::chrono::steady_clock::now() - lastLook < 2s) return false;
    lastLook = std::chrono::steady_clock::now();
    // The box stands before the show begins.
    return !AnswerWarningBoxes() && ColourOnScreen(SettingsTestMagenta);
  });
  EXPECT_TRUE(shown) << "the show did not come; the program said: " << ReadTestFile(Errors());
  EXPECT_EQ(WarningBoxes.Count(), 1) << "warning boxes before the show";
  // The end: Escape in the player's window; a box at the end is counted and
  // answered, as it would hold the end up.
  const auto deadline = std::chrono::steady_clock::now() + 300s;
  while (program.Running() && std::chrono::steady_clock::now() < deadline) {
    if (!AnswerWarningBoxes())
      TypeIntoWindowTitled("^Montra-Player$", "Escape");
    WaitWhileRunning(program, 5s, [] { return false; });
  }
  EXPECT_EQ(program.Wait(10s), 0) << "signal " << program.EndingSignal() << "\n" << ReadTestFile(Errors());
  EXPECT_EQ(WarningBoxes.Count(), 1) << "warning boxes in the whole run";
}

}  // namespace
