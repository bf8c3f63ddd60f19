// Every way out of the browser program ends it within seconds, whatever
// state it is in: "Datei > Beenden", Alt+F4, SIGTERM and SIGINT, with
// settings that cannot be saved (a full disk, a file size limit in its
// place, given as a user's shell gives it, a read-only settings folder, a
// disk that fills while the program runs), with the settings box still open
// and with a dialog open. What can be saved is saved; what cannot be kept is
// said once, in a box before the window goes (a box shown after it could
// never quit the program), or on the error output when the program ends by
// a signal, which waits for no answer. While the metafile helper draws a
// costly EMF for the catalog's thumbnail or for the "Vorschau" view, every
// way out ends the program as quickly, and no helper outlives it, also when
// SIGKILL ends it. The program is a process of its own on a real X server
// under a window manager (openbox), started on a folder other than the last
// one of an earlier run, whose settings file it finds.
// Runs only on the xcb platform; CTest starts it through xvfb-run, one state
// at a time.
#include "browser/mainwindow/WindowManagerSession.h"

#include "MetafileHelperProcesses.h"
#include "ProcessStacks.h"
#include "ProgramScreenSession.h"
#include "SettingsDisks.h"
#include "framework/TempFolder.h"
#include "framework/vcl/MetafileWriter.h"

#include <QGuiApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace program_screen;
namespace fs = std::filesystem;

namespace {

const fs::path QuitBrowserFile = BRISVUE_BROWSER_FILE;
constexpr QRgb QuitTestMagenta = 0xFFFF00FF;
const std::string SettingsNotSavedText = "Die Einstellungen können nicht in";

enum class TBrowserWayOut { Beenden, AltF4, Sigterm, Sigint, Sigkill };

enum class TBrowserState {
  // The settings folder on a small disk of its own, full.
  FullDisk,
  // No file larger than half the settings file can be written.
  FileSizeLimit,
  // The settings folder is read-only.
  ReadOnlySettings,
  // The file size limit comes while the program runs: the start saves, the quit cannot.
  DiskFillsWhileRunning,
  // The settings box of the start (a file size limit) still stands.
  BoxOpen,
  // "Programm-Einstellungen" is open; the settings can be saved.
  DialogOpen,
  // The helper draws a costly EMF for its thumbnail in the catalog.
  CatalogDrawsMetafile,
  // The helper draws another for the "Vorschau" view, opened floating (the
  // catalog's may still draw the first).
  PreviewDrawsMetafile,
};

struct TBrowserQuitRow {
  TBrowserState State;
  TBrowserWayOut Way;
};

// With a box or a dialog open, "Beenden" cannot be reached and Alt+F4 closes
// the box or the dialog: the ways out there are the signals.
const TBrowserQuitRow BrowserQuitTable[] = {
    {TBrowserState::FullDisk, TBrowserWayOut::Beenden},
    {TBrowserState::FullDisk, TBrowserWayOut::AltF4},
    {TBrowserState::FullDisk, TBrowserWayOut::Sigterm},
    {TBrowserState::FullDisk, TBrowserWayOut::Sigint},
    {TBrowserState::FileSizeLimit, TBrowserWayOut::Beenden},
    {TBrowserState::FileSizeLimit, TBrowserWayOut::AltF4},
    {TBrowserState::FileSizeLimit, TBrowserWayOut::Sigterm},
    {TBrowserState::FileSizeLimit, TBrowserWayOut::Sigint},
    {TBrowserState::ReadOnlySettings, TBrowserWayOut::Beenden},
    {TBrowserState::ReadOnlySettings, TBrowserWayOut::AltF4},
    {TBrowserState::ReadOnlySettings, TBrowserWayOut::Sigterm},
    {TBrowserState::ReadOnlySettings, TBrowserWayOut::Sigint},
    {TBrowserState::DiskFillsWhileRunning, TBrowserWayOut::Beenden},
    {TBrowserState::DiskFillsWhileRunning, TBrowserWayOut::AltF4},
    {TBrowserState::DiskFillsWhileRunning, TBrowserWayOut::Sigterm},
    {TBrowserState::DiskFillsWhileRunning, TBrowserWayOut::Sigint},
    {TBrowserState::BoxOpen, TBrowserWayOut::Sigterm},
    {TBrowserState::BoxOpen, TBrowserWayOut::Sigint},
    {TBrowserState::DialogOpen, TBrowserWayOut::Sigterm},
    {TBrowserState::DialogOpen, TBrowserWayOut::Sigint},
    {TBrowserState::CatalogDrawsMetafile, TBrowserWayOut::Beenden},
    {TBrowserState::CatalogDrawsMetafile, TBrowserWayOut::AltF4},
    {TBrowserState::CatalogDrawsMetafile, TBrowserWayOut::Sigterm},
    {TBrowserState::CatalogDrawsMetafile, TBrowserWayOut::Sigint},
    {TBrowserState::CatalogDrawsMetafile, TBrowserWayOut::Sigkill},
    {TBrowserState::PreviewDrawsMetafile, TBrowserWayOut::Beenden},
    {TBrowserState::PreviewDrawsMetafile, TBrowserWayOut::AltF4},
    {TBrowserState::PreviewDrawsMetafile, TBrowserWayOut::Sigterm},
    {TBrowserState::PreviewDrawsMetafile, TBrowserWayOut::Sigint},
};

std::vector<TBrowserQuitRow> BrowserQuitRowsIn(TBrowserState state) {
  std::vector<TBrowserQuitRow> rows;
  for (const TBrowserQuitRow& row : BrowserQuitTable)
    if (row.State == state) rows.push_back(row);
  return rows;
}

const char* WayOutName(TBrowserWayOut way) {
  switch (way) {
    case TBrowserWayOut::Beenden: return "Beenden";
    case TBrowserWayOut::AltF4: return "AltF4";
    case TBrowserWayOut::Sigterm: return "SIGTERM";
    case TBrowserWayOut::Sigint: return "SIGINT";
    case TBrowserWayOut::Sigkill: return "SIGKILL";
  }
  return "";
}

int SignalOf(TBrowserWayOut way) {
  switch (way) {
    case TBrowserWayOut::Sigterm: return SIGTERM;
    case TBrowserWayOut::Sigint: return SIGINT;
    case TBrowserWayOut::Sigkill: return SIGKILL;
    default: return 0;
  }
}

bool BySignal(TBrowserWayOut way) { return SignalOf(way) != 0; }

bool DrawsMetafile(TBrowserState state) {
  return state == TBrowserState::CatalogDrawsMetafile || state == TBrowserState::PreviewDrawsMetafile;
}

// How long the way out may take. Without a drawing the limit only guards
// against a hang. While the helper draws, the program waits for the drawing
// no more than for anything else: the way out takes a second or two, as
// without it, and the limit leaves room for a loaded machine (a sanitized
// program's end there took over 4 s); a wait for the thumbnail threads to
// give up takes 10 s.
std::chrono::seconds QuitLimit(TBrowserState state) { return DrawsMetafile(state) ? 7s : 10s; }

// The settings cannot be saved from the start: the box comes at the window's first activation.
bool SaysAtTheStart(TBrowserState state) {
  return state == TBrowserState::FullDisk || state == TBrowserState::FileSizeLimit ||
         state == TBrowserState::ReadOnlySettings || state == TBrowserState::BoxOpen;
}

// A grey and a magenta picture: the catalog selects the grey one and draws
// the magenta one as it is.
void WriteQuitTestPictures(const fs::path& folder) {
  QImage image(240, 180, QImage::Format_RGB32);
  image.fill(QuitTestMagenta);
  ASSERT_TRUE(image.save(QString::fromStdString((folder / "magenta.png").string()), "PNG"));
  image.fill(Qt::darkGray);
  ASSERT_TRUE(image.save(QString::fromStdString((folder / "a-grey.png").string()), "PNG"));
}

// Two EMFs that each take the helper far longer than a test runs (its
// processor time ends a drawing after 10 s, after a minute under
// ThreadSanitizer), after the pictures in the catalog's order: the catalog
// draws the first for its thumbnail once the pictures have theirs, and
// takes the second only after it.
void WriteCostlyMetafiles(const fs::path& folder) {
  using metafile_writer::ColorRef;
  std::ofstream(folder / "y-costly.emf", std::ios::binary)
      << metafile_writer::CostlyStarsEmf(16, ColorRef(0, 96, 160));
  std::ofstream(folder / "z-costly.emf", std::ios::binary)
      << metafile_writer::CostlyStarsEmf(16, ColorRef(160, 96, 0));
}

// The way out once the program is in its state: Alt+F4 and the menu go to
// the main window, as the user's keys do.
void TakeWayOut(TProgramTestProcess& program, TBrowserWayOut way) {
  switch (way) {
    case TBrowserWayOut::AltF4: EXPECT_TRUE(TypeIntoWindowTitled(BrowserWindowTitle, "alt+F4")); break;
    case TBrowserWayOut::Beenden:
      EXPECT_TRUE(ChooseFromMenuByKeys(program, BrowserWindowTitle, "alt+d", "b")) << VisibleWindowTitles();
      break;
    case TBrowserWayOut::Sigterm:
    case TBrowserWayOut::Sigint:
    case TBrowserWayOut::Sigkill: program.Signal(SignalOf(way)); break;
  }
}

// "Ansicht > Steuerelemente > Vorschau", by the keys: the submenu opens with
// its first entry, "Vorschau", chosen. Whether the view's window came.
bool OpenPreviewViewByKeys(TProgramTestProcess& program) {
  const std::set<std::string> before = VisibleWindowIdsOf(program.Pid());
  if (!ChooseFromMenuByKeys(program, BrowserWindowTitle, "alt+a", "t")) return false;
  // The menu and its submenu.
  const auto menusOpen = [&] {
    int opened = 0;
    for (const std::string& id : VisibleWindowIdsOf(program.Pid())) opened += before.count(id) == 0 ? 1 : 0;
    return opened >= 2;
  };
  if (!WaitWhileRunning(program, 60s, menusOpen) || RunTestShell("xdotool key Return") != 0) return false;
  return WaitWhileRunning(program, 60s, [] { return VisibleWindowsTitled("^Vorschau") > 0; });
}

// The helpers seen, with their arguments, for a failure's message.
std::string SeenHelpers(const TMetafileHelperWatch& helpers) {
  std::string text;
  for (const TMetafileHelperProcess& helper : helpers.Seen())
    text += (text.empty() ? "" : ", ") + DescribeMetafileHelper(helper);
  return text.empty() ? "none" : text;
}

// The threads of the helpers that still run, for a failure's message.
std::string HelperStacks(const TMetafileHelperWatch& helpers) {
  std::string text;
  for (const TMetafileHelperProcess& helper : helpers.Seen())
    if (MetafileHelperRuns(helper))
      text += "the threads of helper " + DescribeMetafileHelper(helper) + ":\n" + ThreadStacksOf(helper.Pid);
  return text;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

class BrowserProgramQuitScreenTest : public ::testing::TestWithParam<TBrowserQuitRow> {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
      GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
    if (RunTestShell("command -v xdotool >/dev/null && command -v prlimit >/dev/null") != 0)
      GTEST_SKIP() << "xdotool or prlimit is missing (tools/install-deps.sh)";
    if (!TOpenboxSession::Available()) GTEST_SKIP() << "openbox is missing (tools/install-deps.sh)";
    ASSERT_TRUE(fs::exists(QuitBrowserFile)) << QuitBrowserFile;
    ASSERT_TRUE(FServer.Connected());
    ASSERT_TRUE(FWindowManager.Start(FServer));
    const TBrowserState state = GetParam().State;
    if (state == TBrowserState::FullDisk && !CanMountTestDisks())
      GTEST_SKIP() << "a full disk of its own needs a mount, which only root may make; the file size limit rows "
                      "stand in for it";
    ASSERT_NO_FATAL_FAILURE(EarlierHive());
    Home = FFolder.MakeFolder("home");
    Pictures = FFolder.MakeFolder("Bilder");
    ASSERT_NO_FATAL_FAILURE(WriteQuitTestPictures(Pictures));
    if (DrawsMetafile(state)) {
      ASSERT_NO_FATAL_FAILURE(WriteCostlyMetafiles(Pictures));
    }
    Environment = ProgramChildEnvironment(Home);
    Settings = Home / "registry";
    if (state == TBrowserState::FullDisk) {
      Settings = FFolder.MakeFolder("full-disk");
      ASSERT_TRUE(FSettingsMount.SmallDisk(Settings, 2 * 1024 * 1024)) << FSettingsMount.Problem();
      for (std::string& entry : Environment)
        if (entry.rfind("BRISVUE_REGISTRY_DIR=", 0) == 0) entry = "BRISVUE_REGISTRY_DIR=" + Settings.string();
    }
    std::ofstream(Settings / "user.reg", std::ios::binary) << EarlierHive();
    if (state == TBrowserState::FullDisk) {
      ASSERT_TRUE(FillDisk(Settings));
    }
    if (state == TBrowserState::ReadOnlySettings) {
      if (CanMountTestDisks())
        ASSERT_TRUE(FSettingsMount.ReadOnly(Settings)) << FSettingsMount.Problem();
      else
        ASSERT_EQ(::chmod(Settings.c_str(), 0555), 0);
      ASSERT_FALSE(std::ofstream(Settings / "probe")) << "the settings folder still takes files";
    }
  }

  // The settings file of an earlier run on another folder, closed by Alt+F4;
  // one run for all rows.
  static const std::string& EarlierHive() {
    static std::string hive;
    if (!hive.empty()) return hive;
    TTempFolder folder;
    const fs::path home = folder.MakeFolder("home");
    const fs::path pictures = folder.MakeFolder("Vorher");
    WriteQuitTestPictures(pictures);
    const fs::path errors = folder / "errors.txt";
    TProgramTestProcess program({QuitBrowserFile.string(), pictures.string()}, folder.Path(),
                                ProgramChildEnvironment(home), errors);
    TWarningBoxes boxes;
    EXPECT_TRUE(WaitForTheCatalog(program, boxes, QuitTestMagenta)) << ReadTestFile(errors);
    TakeWayOut(program, TBrowserWayOut::AltF4);
    EXPECT_EQ(program.Wait(120s), 0) << ReadTestFile(errors);
    hive = ReadTestFile(home / "registry" / "user.reg");
    EXPECT_NE(hive.find("MainForm]"), std::string::npos) << hive;
    EXPECT_EQ(boxes.Count(), 0);
    return hive;
  }

  fs::path Errors() const { return fs::path(FFolder.Path()) / "errors.txt"; }

  TWindowServerView FServer;
  TOpenboxSession FWindowManager;
  TTempFolder FFolder;
  // Before the folder goes.
  TTestMount FSettingsMount;
  fs::path Home;
  fs::path Pictures;
  fs::path Settings;
  std::vector<std::string> Environment;
  TWarningBoxes Boxes;
};

TEST_P(BrowserProgramQuitScreenTest, EndsTheProgram) {
  const TBrowserQuitRow row = GetParam();
  std::vector<std::string> command{QuitBrowserFile.string(), Pictures.string()};
  const long sizeLimit = static_cast<long>(EarlierHive().size() / 2);
  if (row.State == TBrowserState::FileSizeLimit || row.State == TBrowserState::BoxOpen)
    command = UnderFileSizeLimit(command, sizeLimit);
  TProgramTestProcess program(command, FFolder.Path(), Environment, Errors());
  ASSERT_TRUE(program.Started());

  if (row.State == TBrowserState::BoxOpen) {
    // The box stands over the window, unanswered; it may come just after
    // the catalog. The limits only guard against a hang.
    auto lastKey = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> catalogSeen;
    ASSERT_TRUE(WaitWhileRunning(program, 600s, [&] {
      if (Boxes.NoteStanding()) return true;
      const auto now = std::chrono::steady_clock::now();
      if (now - lastKey < 2s) return false;
      lastKey = now;
      if (VisibleWindowsTitled(ProductTitle) > 0) TypeIntoWindowTitled(ProductTitle, "Return");
      if (!catalogSeen && ColourOnScreen(QuitTestMagenta)) catalogSeen = now;
      return catalogSeen && now - *catalogSeen > 120s;
    })) << "the program is " << ProgramState(program) << " and said: " << ReadTestFile(Errors());
    ASSERT_EQ(Boxes.Count(), 1) << "no box at the start; the program said: " << ReadTestFile(Errors());
  } else {
    ASSERT_TRUE(WaitForTheCatalog(program, Boxes, QuitTestMagenta))
        << "the catalog did not come; the program is " << ProgramState(program) << " and said: "
        << ReadTestFile(Errors());
    // The start's box may come just after the catalog on a busy machine
    // (it is asked for when the window is first active).
    if (SaysAtTheStart(row.State)) {
      EXPECT_TRUE(WaitWhileRunning(program, 120s, [&] {
        Boxes.AnswerStanding();
        return Boxes.Count() > 0 && VisibleWindowsTitled(WarningTitle) == 0;
      })) << "no box at the start; the program said: " << ReadTestFile(Errors());
    }
  }
  EXPECT_EQ(Boxes.Count(), SaysAtTheStart(row.State) ? 1 : 0) << "boxes at the start";
  const int boxesAtTheStart = Boxes.Count();

  // A helper counts as drawing once it has taken half a second of
  // processor time: it is well past its start then.
  TMetafileHelperWatch helpers(program.Pid());
  if (DrawsMetafile(row.State)) {
    // The catalog's drawing comes after the pictures' thumbnails, at the
    // thumbnails' size.
    ASSERT_TRUE(WaitWhileRunning(program, 120s, [&] { return helpers.OneHasTaken(0.5); }))
        << "no helper draws for the catalog (helpers seen: " << SeenHelpers(helpers)
        << "); windows: " << VisibleWindowTitles() << "; the program is " << ProgramState(program)
        << " and said: " << ReadTestFile(Errors()) << "\nits threads:\n"
        << ThreadStacksOf(program.Pid()) << HelperStacks(helpers);
  }
  if (row.State == TBrowserState::PreviewDrawsMetafile) {
    const std::string thumbnailArguments = helpers.Seen().front().Arguments;
    ASSERT_TRUE(OpenPreviewViewByKeys(program)) << VisibleWindowTitles();
    // The last file, the second EMF, which the view then draws at its own
    // size.
    ASSERT_TRUE(TypeIntoWindowTitled(BrowserWindowTitle, "End"));
    ASSERT_TRUE(WaitWhileRunning(program, 120s, [&] {
      helpers.Look();
      for (const TMetafileHelperProcess& helper : RunningMetafileHelpersOf(program.Pid()))
        if (helper.Arguments != thumbnailArguments && MetafileHelperProcessorSeconds(helper) >= 0.5) return true;
      return false;
    })) << "no helper draws for the view (the catalog's draws " << thumbnailArguments << "; helpers seen: "
        << SeenHelpers(helpers) << "); windows: " << VisibleWindowTitles() << "; the program is "
        << ProgramState(program) << " and said: " << ReadTestFile(Errors()) << "\nits threads:\n"
        << ThreadStacksOf(program.Pid()) << HelperStacks(helpers);
  }

  if (row.State == TBrowserState::DiskFillsWhileRunning) {
    ASSERT_LT(fs::file_size(Errors()), static_cast<std::uintmax_t>(sizeLimit / 2)) << ReadTestFile(Errors());
    ASSERT_EQ(RunTestShell(LimitFileSizeCommand(program.Pid(), sizeLimit)), 0);
  }
  if (row.State == TBrowserState::DialogOpen) {
    ASSERT_TRUE(ChooseFromMenuByKeys(program, BrowserWindowTitle, "alt+o", "p")) << VisibleWindowTitles();
    ASSERT_TRUE(WaitWhileRunning(program, 120s, [] { return VisibleWindowsTitled("^Programm-Einstellungen") > 0; }))
        << ReadTestFile(Errors());
  }

  TakeWayOut(program, row.Way);
  // Until the program has ended: a box that comes is answered, and the time
  // counts from its answer. (The box of the start may still stand.)
  auto from = std::chrono::steady_clock::now();
  const auto wayTaken = from;
  bool windowShowedWithTheBox = false;
  std::string windowsWithTheBox;
  while (program.Running() && std::chrono::steady_clock::now() - from < QuitLimit(row.State)) {
    // A helper started as the program ends must end with it too.
    helpers.Look();
    const int seen = Boxes.Count();
    Boxes.NoteStanding();
    if (Boxes.Count() > seen) {
      windowsWithTheBox = VisibleWindowTitles();
      windowShowedWithTheBox = VisibleWindowsTitled(BrowserWindowTitle) > 0;
      windowsWithTheBox += "(seen " +
                           std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - wayTaken)
                                              .count()) +
                           " ms after the way out)";
      Boxes.AnswerStanding();
      WaitWhileRunning(program, 60s, [] { return VisibleWindowsTitled(WarningTitle) == 0; });
      from = std::chrono::steady_clock::now();
      continue;
    }
    std::this_thread::sleep_for(100ms);
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - from);
  const bool ended = !program.Running();
  // Before the wait kills a program that runs on.
  const std::string windows = ended ? std::string() : VisibleWindowTitles();
  const int status = program.Wait(0s);
  const std::string errors = ReadTestFile(Errors());
  ASSERT_TRUE(ended) << "still running " << took.count() << " ms after " << WayOutName(row.Way)
                     << " (or the box's answer), " << Boxes.Count() << " boxes seen, windows on the screen: "
                     << windows << "; the program said:\n"
                     << errors;
  if (BySignal(row.Way))
    EXPECT_EQ(program.EndingSignal(), SignalOf(row.Way)) << errors;
  else
    EXPECT_EQ(status, 0) << "signal " << program.EndingSignal() << "\n" << errors;

  // The helpers end with the program, also with one that was killed (at
  // once: the limit only bounds the wait for a helper that runs on).
  const auto helpersDue = std::chrono::steady_clock::now() + 5s;
  while (!helpers.StillRunning().empty() && std::chrono::steady_clock::now() < helpersDue)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(helpers.StillRunning(), "") << "metafile helpers outlived the program (of " << helpers.Seen().size()
                                        << " it started)";

  // Said once: at the start, else at the quit, in a box while the window
  // still shows or, after a signal, on the error output.
  const bool saidAtTheQuit = row.State == TBrowserState::DiskFillsWhileRunning;
  const int boxesAtTheQuit = Boxes.Count() - boxesAtTheStart;
  EXPECT_EQ(boxesAtTheQuit, saidAtTheQuit && !BySignal(row.Way) ? 1 : 0);
  if (boxesAtTheQuit > 0) {
    EXPECT_TRUE(windowShowedWithTheBox) << "the box came after the window had gone; the windows on the screen then:\n"
                                        << windowsWithTheBox << "\nthe program said:\n"
                                        << ReadTestFile(Errors());
  }
  EXPECT_EQ(Occurrences(errors, SettingsNotSavedText), saidAtTheQuit && BySignal(row.Way) ? 1u : 0u) << errors;

  // What can be saved is saved; what cannot leaves the settings file as it was.
  // (A program killed saves nothing: what its start saved stays.)
  const std::string hive = ReadTestFile(Settings / "user.reg");
  if (row.Way != TBrowserWayOut::Sigkill) {
    if (row.State == TBrowserState::DialogOpen || DrawsMetafile(row.State)) {
      EXPECT_NE(hive.find(Pictures.string()), std::string::npos) << "the folder browsed last is not kept:\n" << hive;
    } else if (row.State != TBrowserState::DiskFillsWhileRunning) {
      EXPECT_EQ(hive, EarlierHive());
    }
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(Settings))
    EXPECT_EQ(entry.path().filename().string().rfind("user.reg.tmp", 0), std::string::npos) << entry.path();
}

std::string BrowserQuitRowName(const ::testing::TestParamInfo<TBrowserQuitRow>& info) {
  return WayOutName(info.param.Way);
}

INSTANTIATE_TEST_SUITE_P(FullDisk, BrowserProgramQuitScreenTest,
                         ::testing::ValuesIn(BrowserQuitRowsIn(TBrowserState::FullDisk)), BrowserQuitRowName);
INSTANTIATE_TEST_SUITE_P(FileSizeLimit, BrowserProgramQuitScreenTest,
                         ::testing::ValuesIn(BrowserQuitRowsIn(TBrowserState::FileSizeLimit)), BrowserQuitRowName);
INSTANTIATE_TEST_SUITE_P(ReadOnlySettings, BrowserProgramQuitScreenTest,
                         ::testing::ValuesIn(BrowserQuitRowsIn(TBrowserState::ReadOnlySettings)), BrowserQuitRowName);
INSTANTIATE_TEST_SUITE_P(DiskFillsWhileRunning, BrowserProgramQuitScreenTest,
                         ::testing::ValuesIn(BrowserQuitRowsIn(TBrowserState::DiskFillsWhileRunning)),
                         BrowserQuitRowName);
INSTANTIATE_TEST_SUITE_P(BoxOpen, BrowserProgramQuitScreenTest,
                         ::testing::ValuesIn(BrowserQuitRowsIn(TBrowserState::BoxOpen)), BrowserQuitRowName);
INSTANTIATE_TEST_SUITE_P(DialogOpen, BrowserProgramQuitScreenTest,
                         ::testing::ValuesIn(BrowserQuitRowsIn(TBrowserState::DialogOpen)), BrowserQuitRowName);
INSTANTIATE_TEST_SUITE_P(CatalogDrawsMetafile, BrowserProgramQuitScreenTest,
                         ::testing::ValuesIn(BrowserQuitRowsIn(TBrowserState::CatalogDrawsMetafile)),
                         BrowserQuitRowName);
INSTANTIATE_TEST_SUITE_P(PreviewDrawsMetafile, BrowserProgramQuitScreenTest,
                         ::testing::ValuesIn(BrowserQuitRowsIn(TBrowserState::PreviewDrawsMetafile)),
                         BrowserQuitRowName);

}  // namespace
