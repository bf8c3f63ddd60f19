// Every way out of the player program ends it within seconds, whatever
// state it is in: Escape, the end of the show, the end question's
// "Beenden" and SIGTERM, with settings that cannot be saved (a fresh home
// on a full disk, a file size limit in its place, given as a user's shell
// gives it, a read-only settings folder), with the show running, with a
// disk that fills while the show runs, with the settings box before the
// show still open and with the end question open. Settings that cannot be
// kept are said once, in a box before the show; the player keeps no
// settings while its show runs, so a disk that fills then costs nothing and
// nothing is said. The temporary file of an earlier start's trial save,
// killed by the file size limit, is gone. The program is a process of its
// own on a real X server under a window manager (openbox). Runs only on the
// xcb platform; CTest starts it through xvfb-run, one state at a time.
#include "browser/mainwindow/WindowManagerSession.h"

#include "ProgramScreenSession.h"
#include "SettingsDisks.h"
#include "browser/services/HostServices.h"
#include "framework/TempFolder.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"

#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace program_screen;
namespace fs = std::filesystem;

namespace {

const fs::path QuitPlayerFile = BRISVUE_PLAYER_FILE;
constexpr QRgb QuitShowMagenta = 0xFFFF00FF;
const std::string PlayerTitle = "^Montra-Player$";
const std::string QuestionTitle = "^Montra-Ende";

enum class TPlayerWayOut { Escape, TheShowsEnd, TheQuestionsBeenden, Sigterm };

enum class TPlayerState {
  // A fresh home on a small disk of its own, full.
  FullDisk,
  // No file larger than half the settings file can be written.
  FileSizeLimit,
  // The settings folder is read-only.
  ReadOnlySettings,
  // The settings can be saved; the show runs.
  ShowRunning,
  // The settings can be saved at the start; a file size limit of half the
  // settings file comes while the show runs.
  DiskFillsDuringShow,
  // The settings box before the show (a file size limit) still stands.
  BoxOpen,
  // The question at the show's end stands; the settings can be saved.
  DialogOpen,
};

struct TPlayerQuitRow {
  TPlayerState State;
  TPlayerWayOut Way;
};

// With the box or the question open, the way out is the signal: the keys
// go to the box or the question.
const TPlayerQuitRow PlayerQuitTable[] = {
    {TPlayerState::FullDisk, TPlayerWayOut::Escape},
    {TPlayerState::FullDisk, TPlayerWayOut::TheShowsEnd},
    {TPlayerState::FullDisk, TPlayerWayOut::TheQuestionsBeenden},
    {TPlayerState::FullDisk, TPlayerWayOut::Sigterm},
    {TPlayerState::FileSizeLimit, TPlayerWayOut::Escape},
    {TPlayerState::FileSizeLimit, TPlayerWayOut::TheShowsEnd},
    {TPlayerState::FileSizeLimit, TPlayerWayOut::TheQuestionsBeenden},
    {TPlayerState::FileSizeLimit, TPlayerWayOut::Sigterm},
    {TPlayerState::ReadOnlySettings, TPlayerWayOut::Escape},
    {TPlayerState::ReadOnlySettings, TPlayerWayOut::TheShowsEnd},
    {TPlayerState::ReadOnlySettings, TPlayerWayOut::TheQuestionsBeenden},
    {TPlayerState::ReadOnlySettings, TPlayerWayOut::Sigterm},
    {TPlayerState::ShowRunning, TPlayerWayOut::Escape},
    {TPlayerState::ShowRunning, TPlayerWayOut::TheShowsEnd},
    {TPlayerState::ShowRunning, TPlayerWayOut::TheQuestionsBeenden},
    {TPlayerState::ShowRunning, TPlayerWayOut::Sigterm},
    {TPlayerState::DiskFillsDuringShow, TPlayerWayOut::Escape},
    {TPlayerState::BoxOpen, TPlayerWayOut::Sigterm},
    {TPlayerState::DialogOpen, TPlayerWayOut::Sigterm},
};

std::vector<TPlayerQuitRow> PlayerQuitRowsIn(TPlayerState state) {
  std::vector<TPlayerQuitRow> rows;
  for (const TPlayerQuitRow& row : PlayerQuitTable)
    if (row.State == state) rows.push_back(row);
  return rows;
}

const char* PlayerWayOutName(TPlayerWayOut way) {
  switch (way) {
    case TPlayerWayOut::Escape: return "Escape";
    case TPlayerWayOut::TheShowsEnd: return "TheShowsEnd";
    case TPlayerWayOut::TheQuestionsBeenden: return "TheQuestionsBeenden";
    case TPlayerWayOut::Sigterm: return "SIGTERM";
  }
  return "";
}

const std::string SettingsNotSavedText = "Die Einstellungen können nicht in";

bool UnderFileSizeLimitFromTheStart(TPlayerState state) {
  return state == TPlayerState::FileSizeLimit || state == TPlayerState::BoxOpen;
}

bool SaysBeforeTheShow(TPlayerState state) {
  return state == TPlayerState::FullDisk || state == TPlayerState::FileSizeLimit ||
         state == TPlayerState::ReadOnlySettings || state == TPlayerState::BoxOpen;
}

// The show's one picture lasts this long when the show is to end by itself.
constexpr int ShortShowMs = 3000;

bool EndsByItself(const TPlayerQuitRow& row) {
  return row.Way == TPlayerWayOut::TheShowsEnd || row.Way == TPlayerWayOut::TheQuestionsBeenden ||
         row.State == TPlayerState::DialogOpen;
}

// The settings file an earlier run left: a few kilobytes.
std::string EarlierPlayerHive() {
  return "; Brisvue registry hive (UTF-8)\n\n[Software\\Vantora\\Brisvue\\2.x\\Vorher]\n\"Notiz\"=sz:\"" +
         std::string(4000, 'x') + "\"\n";
}

class PlayerProgramQuitScreenTest : public ::testing::TestWithParam<TPlayerQuitRow> {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
      GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
    if (RunTestShell("command -v xdotool >/dev/null && command -v prlimit >/dev/null") != 0)
      GTEST_SKIP() << "xdotool or prlimit is missing (tools/install-deps.sh)";
    if (!TOpenboxSession::Available()) GTEST_SKIP() << "openbox is missing (tools/install-deps.sh)";
    ASSERT_TRUE(fs::exists(QuitPlayerFile)) << QuitPlayerFile;
    const TPlayerState state = GetParam().State;
    if (state == TPlayerState::FullDisk && !CanMountTestDisks())
      GTEST_SKIP() << "a full disk of its own needs a mount, which only root may make; the file size limit rows "
                      "stand in for it";
    ASSERT_TRUE(FServer.Connected());
    ASSERT_TRUE(FWindowManager.Start(FServer));
    ASSERT_NO_FATAL_FAILURE(WriteShow());
    Home = FFolder.MakeFolder("home");
    if (state == TPlayerState::FullDisk) {
      ASSERT_TRUE(FHomeMount.SmallDisk(Home, 2 * 1024 * 1024)) << FHomeMount.Problem();
    }
    Environment = ProgramChildEnvironment(Home);
    Settings = Home / "registry";
    if (state == TPlayerState::FullDisk) {
      ASSERT_TRUE(FillDisk(Home));
    } else {
      std::ofstream(Settings / "user.reg", std::ios::binary) << EarlierPlayerHive();
    }
    // What an earlier start's trial save left when the limit killed it.
    if (UnderFileSizeLimitFromTheStart(state)) {
      std::ofstream(Settings / "user.reg.tmpk1ll3d", std::ios::binary) << EarlierPlayerHive().substr(0, 1000);
    }
    if (state == TPlayerState::ReadOnlySettings) {
      if (CanMountTestDisks())
        ASSERT_TRUE(FHomeMount.ReadOnly(Settings)) << FHomeMount.Problem();
      else
        ASSERT_EQ(::chmod(Settings.c_str(), 0555), 0);
      ASSERT_FALSE(std::ofstream(Settings / "probe")) << "the settings folder still takes files";
    }
  }

  // One magenta picture: a short show that ends by itself (asking at its
  // end for the question's rows), else a long one that closes when the
  // user ends it.
  void WriteShow() {
    const TPlayerQuitRow row = GetParam();
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(QuitShowMagenta);
    const fs::path picture = fs::path(FFolder.MakeFolder("Bilder")) / "magenta.png";
    ASSERT_TRUE(image.save(QString::fromStdString(picture.string()), "PNG"));
    Show = (picture.parent_path() / "Montra.qelt").string();
    InitializeHostServices();
    {
      TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
      show->LogoProperties()->LogoKind = lkNone;
      const bool asks = row.Way == TPlayerWayOut::TheQuestionsBeenden || row.State == TPlayerState::DialogOpen;
      show->SlideShowProperties()->EndAction = asks ? 2 : 1;
      auto* object = NewObject<TExtPicSlideShowObject>();
      object->SetFileName(picture.string());
      object->SetDuration(EndsByItself(row) ? ShortShowMs : 120000);
      object->SetTransition(nullptr);
      show->Objects()->Add(object);
      EXPECT_TRUE(show->SaveSlideShowToFile(Show));
    }
    FinalizeHostServices();
  }

  fs::path Errors() const { return fs::path(FFolder.Path()) / "errors.txt"; }

  TWindowServerView FServer;
  TOpenboxSession FWindowManager;
  TTempFolder FFolder;
  // Before the folder goes.
  TTestMount FHomeMount;
  fs::path Home;
  fs::path Settings;
  std::string Show;
  std::vector<std::string> Environment;
  TWarningBoxes Boxes;
};

TEST_P(PlayerProgramQuitScreenTest, EndsTheProgram) {
  const TPlayerQuitRow row = GetParam();
  std::vector<std::string> command{QuitPlayerFile.string(), Show};
  const long sizeLimit = static_cast<long>(EarlierPlayerHive().size() / 2);
  if (UnderFileSizeLimitFromTheStart(row.State)) command = UnderFileSizeLimit(command, sizeLimit);
  TProgramTestProcess program(command, FFolder.Path(), Environment, Errors());
  ASSERT_TRUE(program.Started());

  // The limits only guard against a hang: a sanitized program on a busy
  // machine takes minutes to start.
  std::chrono::steady_clock::time_point showSeen;
  if (row.State == TPlayerState::BoxOpen) {
    // Unanswered; a show without the box before it fails the row.
    ASSERT_TRUE(WaitWhileRunning(program, 600s, [&] { return Boxes.NoteStanding() || ColourOnScreen(QuitShowMagenta); }))
        << "neither box nor show came; the program is " << ProgramState(program) << " and said: "
        << ReadTestFile(Errors());
    ASSERT_EQ(Boxes.Count(), 1) << "no box before the show; the program said: " << ReadTestFile(Errors());
  } else {
    auto lastLook = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitWhileRunning(program, 600s, [&] {
      if (std::chrono::steady_clock::now() - lastLook < 1s) return false;
      lastLook = std::chrono::steady_clock::now();
      // The box stands before the show begins.
      return !Boxes.AnswerStanding() && ColourOnScreen(QuitShowMagenta);
    })) << "the show did not come; the program is " << ProgramState(program) << " and said: "
        << ReadTestFile(Errors());
    showSeen = std::chrono::steady_clock::now();
  }
  EXPECT_EQ(Boxes.Count(), SaysBeforeTheShow(row.State) ? 1 : 0) << "boxes before the show";
  if (row.State == TPlayerState::DiskFillsDuringShow) {
    ASSERT_LT(fs::file_size(Errors()), static_cast<std::uintmax_t>(sizeLimit / 2)) << ReadTestFile(Errors());
    ASSERT_EQ(RunTestShell(LimitFileSizeCommand(program.Pid(), sizeLimit)), 0);
  }
  if (row.State == TPlayerState::DialogOpen || row.Way == TPlayerWayOut::TheQuestionsBeenden) {
    ASSERT_TRUE(WaitWhileRunning(program, 120s, [] { return VisibleWindowsTitled(QuestionTitle) > 0; }))
        << "no question at the show's end; the program said: " << ReadTestFile(Errors());
  }

  auto from = std::chrono::steady_clock::now();
  auto limit = std::chrono::milliseconds(10s);
  switch (row.Way) {
    case TPlayerWayOut::Escape:
      EXPECT_TRUE(TypeIntoWindowTitled(PlayerTitle, "Escape"));
      break;
    case TPlayerWayOut::TheShowsEnd:
      from = showSeen;
      limit += std::chrono::milliseconds(ShortShowMs);
      break;
    case TPlayerWayOut::TheQuestionsBeenden:
      // The button on the right of the question's row of two.
      EXPECT_EQ(RunTestShell(std::string("'") + XdotoolAgain + "' search --onlyvisible --name '" + QuestionTitle +
                             "' windowactivate --sync mousemove --window %1 --sync 260 87"),
                0);
      EXPECT_EQ(RunTestShell("xdotool click 1"), 0);
      break;
    case TPlayerWayOut::Sigterm: program.Signal(SIGTERM); break;
  }
  if (row.Way != TPlayerWayOut::TheShowsEnd) from = std::chrono::steady_clock::now();
  const int boxesBefore = Boxes.Count();
  while (program.Running() && std::chrono::steady_clock::now() - from < limit) {
    Boxes.NoteStanding();
    std::this_thread::sleep_for(100ms);
  }
  const bool ended = !program.Running();
  // Before the wait kills a program that runs on.
  const std::string windows = ended ? std::string() : VisibleWindowTitles();
  const int status = program.Wait(0s);
  const std::string errors = ReadTestFile(Errors());
  ASSERT_TRUE(ended) << "still running " << std::chrono::duration_cast<std::chrono::seconds>(limit).count()
                     << " s after " << PlayerWayOutName(row.Way) << ", windows on the screen: " << windows
                     << "; the program said:\n"
                     << errors;
  if (row.Way == TPlayerWayOut::Sigterm)
    EXPECT_EQ(program.EndingSignal(), SIGTERM) << errors;
  else
    EXPECT_EQ(status, 0) << "signal " << program.EndingSignal() << "\n" << errors;
  EXPECT_EQ(Boxes.Count(), boxesBefore) << "a box at the end";
  // Said in the box before the show, or not at all: nothing else is lost.
  EXPECT_EQ(errors.find(SettingsNotSavedText), std::string::npos) << errors;
  if (row.State != TPlayerState::FullDisk) {
    EXPECT_EQ(ReadTestFile(Settings / "user.reg"), EarlierPlayerHive());
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(Settings))
    EXPECT_EQ(entry.path().filename().string().rfind("user.reg.tmp", 0), std::string::npos) << entry.path();
}

std::string PlayerQuitRowName(const ::testing::TestParamInfo<TPlayerQuitRow>& info) {
  return PlayerWayOutName(info.param.Way);
}

INSTANTIATE_TEST_SUITE_P(FullDisk, PlayerProgramQuitScreenTest,
                         ::testing::ValuesIn(PlayerQuitRowsIn(TPlayerState::FullDisk)), PlayerQuitRowName);
INSTANTIATE_TEST_SUITE_P(FileSizeLimit, PlayerProgramQuitScreenTest,
                         ::testing::ValuesIn(PlayerQuitRowsIn(TPlayerState::FileSizeLimit)), PlayerQuitRowName);
INSTANTIATE_TEST_SUITE_P(ReadOnlySettings, PlayerProgramQuitScreenTest,
                         ::testing::ValuesIn(PlayerQuitRowsIn(TPlayerState::ReadOnlySettings)), PlayerQuitRowName);
INSTANTIATE_TEST_SUITE_P(ShowRunning, PlayerProgramQuitScreenTest,
                         ::testing::ValuesIn(PlayerQuitRowsIn(TPlayerState::ShowRunning)), PlayerQuitRowName);
INSTANTIATE_TEST_SUITE_P(DiskFillsDuringShow, PlayerProgramQuitScreenTest,
                         ::testing::ValuesIn(PlayerQuitRowsIn(TPlayerState::DiskFillsDuringShow)), PlayerQuitRowName);
INSTANTIATE_TEST_SUITE_P(BoxOpen, PlayerProgramQuitScreenTest,
                         ::testing::ValuesIn(PlayerQuitRowsIn(TPlayerState::BoxOpen)), PlayerQuitRowName);
INSTANTIATE_TEST_SUITE_P(DialogOpen, PlayerProgramQuitScreenTest,
                         ::testing::ValuesIn(PlayerQuitRowsIn(TPlayerState::DialogOpen)), PlayerQuitRowName);

}  // namespace
