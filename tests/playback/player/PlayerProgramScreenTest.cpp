// The player program as a user meets it, each run a process of its own: a
// folder the CD/DVD wizard made (and the same unpacked from the wizard's ZIP
// archive), moved away from everything it was made from, plays its show full
// screen by its "start" script and ends by Escape with status 0, also when
// the show's name holds what a shell would read, and draws a Windows
// metafile with the helper program it carries; a termination signal ends the
// program by that signal; the program on a missing show shows its message
// and fails, and without a show tells how it is used. These need an X server
// (Xvfb under CTest) and xdotool for the keys. The start script's own tests
// (what it hands over, what it refuses, odd folders, huge "Autorun.inf"
// files) need neither.
#include "framework/TempFolder.h"
#include "HeldMetafileHelper.h"
#include "ProgramTestProcess.h"
#include "XdotoolAgain.h"

#include "browser/services/HostServices.h"
#include "framework/CDWizardInt.h"
#include "framework/ErrorCounterImp.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/vcl/MetafileWriter.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/TextSlideShowObject.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The program as the build wrote it, beside the platform library, the
// language files and the start script.
const fs::path PlayerProgramFile = BRISVUE_PLAYER_FILE;

std::string ReadPlayerTestFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> PlayerTestOwnEnvironment() {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) result.emplace_back(*entry);
  return result;
}

// Runs a command to its end; its exit status (-1 when it could not run).
int RunPlayerTestCommand(const std::vector<std::string>& arguments) {
  TTempFolder scratch;
  TProgramTestProcess process(arguments, fs::current_path(), PlayerTestOwnEnvironment(), scratch / "errors");
  return process.Started() ? process.Wait(60s) : -1;
}

bool PlayerTestHasTool(const char* name) {
  return RunPlayerTestCommand({"/bin/sh", "-c", std::string("command -v ") + name + " >/dev/null"}) == 0;
}

// Types a key into a window of the program as a user does, once the window
// is there to take it: xdotool waits until a window of the process whose
// title matches (a regular expression) is mapped, gives it the keyboard
// focus and waits until the X server reports the focus there; then the key
// is pressed and let go on the keyboard, where the focus is. (Typed at the
// window itself, xdotool would let go by a message to a window that the
// press had closed, fail, and leave the key held down for the next window.)
// The exit status of xdotool (-1 when it still waited after a minute: no
// such window came).
int TypeIntoPlayerWindow(const TProgramTestProcess& process, const std::string& title, const std::string& key) {
  const int focused = RunPlayerTestCommand({XdotoolAgain, "search", "--sync", "--onlyvisible", "--pid",
                                            std::to_string(process.Pid()), "--name", title, "windowfocus", "--sync"});
  return focused != 0 ? focused : RunPlayerTestCommand({"xdotool", "key", key});
}

// The player's window and the storyboard over it, by their titles.
const std::string PlayerWindowTitle = "^Montra-Player$";
const std::string StoryboardTitle = "Storyboard$";
const std::string AnyTitle = ".";

// Grabs the screen until condition holds of the picture (or the process
// ended, or the time ran out).
bool WaitForPlayerScreen(TProgramTestProcess& process, std::chrono::seconds limit,
                         const std::function<bool(const QImage&)>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  QScreen* screen = QGuiApplication::primaryScreen();
  while (std::chrono::steady_clock::now() < deadline && process.Running()) {
    QCoreApplication::processEvents();
    const QImage shot = screen->grabWindow(0).toImage();
    if (!shot.isNull() && condition(shot)) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// The error output so far holds text.
bool WaitForPlayerErrors(TProgramTestProcess& process, const fs::path& errors, const std::string& text) {
  // The limit only guards against a hang: a program built with
  // ThreadSanitizer took more than a minute to start on a loaded machine.
  const auto deadline = std::chrono::steady_clock::now() + 300s;
  while (std::chrono::steady_clock::now() < deadline && process.Running()) {
    if (ReadPlayerTestFile(errors).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(100ms);
  }
  return ReadPlayerTestFile(errors).find(text) != std::string::npos;
}

int CountWhiteInMiddle(const QImage& shot) {
  int white = 0;
  for (int y = shot.height() / 3; y < shot.height() * 2 / 3; ++y)
    for (int x = shot.width() / 4; x < shot.width() * 3 / 4; ++x)
      if ((shot.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) ++white;
  return white;
}

QRgb PlayerShotCentre(const QImage& shot) { return shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFF; }

class PlayerProgramScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
      GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
    if (!PlayerTestHasTool("xdotool")) GTEST_SKIP() << "xdotool is missing (tools/install-deps.sh)";
    ASSERT_TRUE(fs::exists(PlayerProgramFile)) << PlayerProgramFile;
    InitializeHostServices();
    SavedProgramFolder = ProgramFolder;
  }
  void TearDown() override {
    if (SavedProgramFolder.empty()) return;
    ProgramFolder = SavedProgramFolder;
    FinalizeHostServices();
  }

  // Three coloured pictures with a white text between the first and the
  // second, each on for four seconds, in a source folder.
  TOwnedObject<TSlideShow> MakeShow(const std::string& name = "Urlaub.qelt") {
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    show->SetFileName(Dir / "quelle" / name);
    show->LogoProperties()->LogoKind = lkNone;
    const auto addPicture = [&](const std::string& name, QRgb colour) {
      QImage image(400, 300, QImage::Format_RGB32);
      image.fill(colour);
      const std::string path = Folder.MakeFolder("quelle") + name;
      EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
      auto* picture = NewObject<TExtPicSlideShowObject>();
      picture->SetFileName(path);
      picture->SetDuration(4000);
      picture->SetTransition(nullptr);
      show->Objects()->Add(picture);
    };
    addPicture("rot.png", 0xFFFF0000);
    auto* text = NewObject<TTextSlideShowObject>();
    text->SetText("MONTRA");
    TFont font;
    font.Name = "DejaVu Sans";
    font.Size = 72;
    text->SetFont(font);
    text->SetTextColor(0xFFFFFFFF);
    text->SetStyle(0);
    text->SetPlacementMode(tpmCentered);
    text->SetDuration(4000);
    show->Objects()->Add(text);
    addPicture("gruen.png", 0xFF00FF00);
    addPicture("blau.png", 0xFF0000FF);
    return show;
  }

  // The wizard writes the show with the player into output (or, with zip,
  // into that archive), taking the player from the build's program folder.
  void RunWizard(const fs::path& output, const fs::path& zip) { RunWizard(MakeShow().get(), output, zip); }
  void RunWizard(TSlideShow* show, const fs::path& output, const fs::path& zip) {
    ProgramFolder = PlayerProgramFile.parent_path().string() + "/";
    IPtr<ICDWizard> wizard = TryCreateInterface<ICDWizard>();
    ASSERT_TRUE(wizard);
    IPtr<IErrorCounter> errors(NewObject<TErrorCounterImp>());
    wizard->SetErrorCounter(errors.get());
    wizard->SetOutputFolder(output.string());
    if (!zip.empty()) {
      Query<ICDWizardSettings>(wizard)->SetCreateZip(true);
      Query<ICDWizardSettings>(wizard)->SetZipFile(zip.string());
    }
    wizard->SetSlideShow(static_cast<ISlideShowSelf*>(show));
    wizard->Execute();
    ProgramFolder = SavedProgramFolder;
    for (TErrorType kind : {etCriticalError, etWarning})
      for (int i = 0; i < errors->GetCount(kind); ++i) {
        std::string text;
        std::int32_t code = 0;
        TObject* data = nullptr;
        errors->GetError(i, kind, text, code, data);
        ADD_FAILURE() << code << " " << text;
      }
  }

  // Plays the folder by its start script: the first picture full screen,
  // then the text; Escape ends it with status 0.
  void PlayByStartScript(const fs::path& folder) {
    // The player's one library of ours lies beside it and is found there.
    const fs::path listing = Dir / "ldd.txt";
    {
      TProgramTestProcess ldd({"/bin/sh", "-c", "ldd Player/brisvue-player > '" + listing.string() + "'"}, folder,
                             ProgramChildEnvironment(Dir / "home"), Dir / "ldd-errors");
      ASSERT_EQ(ldd.Wait(60s), 0);
    }
    const std::string libraries = ReadPlayerTestFile(listing);
    EXPECT_NE(libraries.find("libbrisvue-platform.so => " + (fs::canonical(folder) / "Player").string() +
                             "/libbrisvue-platform.so"),
              std::string::npos)
        << libraries;

    const fs::path errors = Dir / "start-errors";
    TProgramTestProcess player({"./start"}, folder, ProgramChildEnvironment(Dir / "home"), errors);
    ASSERT_TRUE(player.Started());
    // Full screen: the 4 : 3 picture reaches from the left edge to the right.
    // The limit only guards against a hang: a sanitized program on a busy
    // machine takes minutes to start.
    EXPECT_TRUE(WaitForPlayerScreen(player, 600s, [&](const QImage& shot) {
      const int middle = shot.height() / 2;
      return PlayerShotCentre(shot) == 0xFF0000 && (shot.pixel(1, middle) & 0xFFFFFF) == 0xFF0000 &&
             (shot.pixel(shot.width() - 2, middle) & 0xFFFFFF) == 0xFF0000;
    })) << "the first picture; the program said: " << ReadPlayerTestFile(errors);
    EXPECT_TRUE(WaitForPlayerScreen(player, 60s, [](const QImage& shot) { return CountWhiteInMiddle(shot) > 300; }))
        << "the text; the program said: " << ReadPlayerTestFile(errors);
    EXPECT_EQ(TypeIntoPlayerWindow(player, PlayerWindowTitle, "Escape"), 0);
    EXPECT_EQ(player.Wait(60s), 0) << ReadPlayerTestFile(errors);
  }

  // A show of the one metafile (bytes, a file of name), written by the
  // wizard into a folder moved away from everything it was made from, played
  // by its start script until shown holds of the screen; Escape ends it. The
  // drawing must come from the helper the folder carries, which a stand-in
  // in its place notes (the build's own helper stays where it is: other
  // programs run it meanwhile).
  void PlayMetafileFromTheFolder(const std::string& name, const std::string& bytes,
                                 const std::function<bool(const QImage&)>& shown) {
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    show->SetFileName(Dir / "quelle/Grafik.qelt");
    show->LogoProperties()->LogoKind = lkNone;
    auto* picture = NewObject<TExtPicSlideShowObject>();
    picture->SetFileName(Folder.Write("quelle/" + name, bytes));
    picture->SetDuration(60000);
    picture->SetTransition(nullptr);
    show->Objects()->Add(picture);
    RunWizard(show.get(), Dir / "ausgabe", {});
    fs::create_directories(Dir / "anderswo");
    fs::rename(Dir / "ausgabe", Dir / "anderswo/Montra-CD");
    fs::remove_all(Dir / "quelle");

    const THeldMetafileHelper folderHelper(Dir, Dir / "anderswo/Montra-CD/Player/brisvue-metafile", 120);
    ASSERT_TRUE(folderHelper.IsValid()) << "the folder carries no metafile helper";
    const fs::path errors = Dir / "start-errors";
    TProgramTestProcess player({"./start"}, Dir / "anderswo/Montra-CD", ProgramChildEnvironment(Dir / "home"), errors);
    ASSERT_TRUE(player.Started());
    EXPECT_TRUE(WaitForPlayerScreen(player, 120s, shown)) << "the metafile; the program said: "
                                                          << ReadPlayerTestFile(errors);
    EXPECT_GE(folderHelper.Passed(), 1) << "the metafile was drawn, but not by the helper the folder carries";
    EXPECT_EQ(TypeIntoPlayerWindow(player, PlayerWindowTitle, "Escape"), 0);
    EXPECT_EQ(player.Wait(60s), 0) << ReadPlayerTestFile(errors);
  }

  // A show of a red picture (3 s), a magenta metafile (6 s) and a blue
  // picture, written by the wizard into a folder; the folder.
  fs::path WriteLateMetafileShow() {
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    show->SetFileName(Dir / "quelle/Spaet.qelt");
    show->LogoProperties()->LogoKind = lkNone;
    const auto add = [&](const std::string& file, std::int32_t duration) {
      auto* picture = NewObject<TExtPicSlideShowObject>();
      picture->SetFileName(file);
      picture->SetDuration(duration);
      picture->SetTransition(nullptr);
      show->Objects()->Add(picture);
    };
    for (const auto& [name, colour] : {std::pair{"rot.png", 0xFFFF0000u}, std::pair{"blau.png", 0xFF0000FFu}}) {
      QImage image(400, 300, QImage::Format_RGB32);
      image.fill(colour);
      EXPECT_TRUE(image.save(QString::fromStdString(Folder.MakeFolder("quelle") + name), "PNG"));
    }
    metafile_writer::TWmfWriter wmf(400, 300);
    const std::uint32_t magenta = metafile_writer::ColorRef(255, 0, 255);
    wmf.Pen(magenta).Brush(magenta).Rectangle(0, 0, 400, 300).DeleteObjects();
    add(Folder.MakeFolder("quelle") + "rot.png", 3000);
    add(Folder.Write("quelle/Grafik.wmf", wmf.Bytes()), 6000);
    add(Folder.MakeFolder("quelle") + "blau.png", 60000);
    RunWizard(show.get(), Dir / "spaet", {});
    return Dir / "spaet";
  }

  TTempFolder Folder;
  const fs::path Dir{Folder.Path()};
  std::string SavedProgramFolder;
};

TEST_F(PlayerProgramScreenTest, AFolderTheWizardMadePlaysByItsStartScriptWhereverItLies) {
  RunWizard(Dir / "ausgabe", {});
  ASSERT_TRUE(fs::exists(Dir / "ausgabe/start"));
  EXPECT_EQ(ReadPlayerTestFile(Dir / "ausgabe/Autorun.inf"),
            "[autorun]\r\nOPEN=Player/brisvue-player \"Montra/Urlaub.qelt\"\r\nICON=Player/brisvue-player,0\r\n");
  // Nothing it was made from is left where it was.
  fs::create_directories(Dir / "anderswo");
  fs::rename(Dir / "ausgabe", Dir / "anderswo/Montra-CD");
  fs::remove_all(Dir / "quelle");
  PlayByStartScript(Dir / "anderswo/Montra-CD");
}

// A show whose name holds what a shell would read (";", "$", a backtick, a
// backslash, quotes) plays from its folder under that name.
TEST_F(PlayerProgramScreenTest, AShowOfAnOddNamePlaysByItsStartScript) {
  const std::string name = "Ferien; Teil 2 $(date) `id` \\ \"Meer\".qelt";
  RunWizard(MakeShow(name).get(), Dir / "ausgabe", {});
  EXPECT_EQ(ReadPlayerTestFile(Dir / "ausgabe/Autorun.inf"),
            "[autorun]\r\nOPEN=Player/brisvue-player \"Montra/" + name + "\"\r\nICON=Player/brisvue-player,0\r\n");
  fs::rename(Dir / "ausgabe", Dir / "Montra-CD");
  fs::remove_all(Dir / "quelle");
  PlayByStartScript(Dir / "Montra-CD");
}

// A Windows metafile in the show is drawn by the helper program the folder
// carries, wherever the folder lies.
TEST_F(PlayerProgramScreenTest, AMetafileInTheShowDrawsFromTheFolderAlone) {
  metafile_writer::TWmfWriter wmf(400, 300);
  const std::uint32_t magenta = metafile_writer::ColorRef(255, 0, 255);
  wmf.Pen(magenta).Brush(magenta).Rectangle(0, 0, 400, 300).DeleteObjects();
  // The drawing full screen, not the mark of a metafile that was not drawn.
  PlayMetafileFromTheFolder("Grafik.wmf", wmf.Bytes(), [](const QImage& shot) {
    const int middle = shot.height() / 2;
    return PlayerShotCentre(shot) == 0xFF00FF && (shot.pixel(shot.width() / 10, middle) & 0xFFFFFF) == 0xFF00FF &&
           (shot.pixel(shot.width() * 9 / 10, middle) & 0xFFFFFF) == 0xFF00FF;
  });
}

// A small EMF (200 × 100: a black box on white) full screen is drawn at the
// size it is shown, not drawn small and enlarged: the box's left edge, six
// times enlarged on the 1280 pixels of the screen, is as sharp as a line
// drawn at that size (at most two pixels of grey between black and white).
TEST_F(PlayerProgramScreenTest, ASmallEmfFullScreenHasSharpEdges) {
  metafile_writer::TEmfWriter emf(200, 100);
  const std::uint32_t white = metafile_writer::ColorRef(255, 255, 255), black = metafile_writer::ColorRef(0, 0, 0);
  emf.Pen(white).Brush(white).Rectangle(0, 0, 200, 100);
  emf.Pen(black).Brush(black).Rectangle(50, 25, 150, 75);
  int grey = -1;
  PlayMetafileFromTheFolder("Grafik.emf", emf.Bytes(), [&](const QImage& shot) {
    // The picture, 2 : 1, fills the screen's width; the box's left edge is
    // at a quarter of it.
    const int middle = shot.height() / 2, edge = shot.width() / 4;
    if ((shot.pixel(edge / 2, middle) & 0xFFFFFF) != 0xFFFFFF || PlayerShotCentre(shot) != 0) return false;
    grey = 0;
    for (int x = edge - 30; x < edge + 30; ++x) {
      const int level = qGreen(shot.pixel(x, middle));
      if (level > 16 && level < 240) ++grey;
    }
    return true;
  });
  EXPECT_LE(grey, 2) << "grey pixels across the edge";
}

// While a metafile's drawing is late (its helper held for two minutes), the
// program's window answers: the picture before it is on the screen, and
// Escape ends the program at once, stopping the drawing (its helper killed,
// not left to run).
TEST_F(PlayerProgramScreenTest, EscapeWhileAMetafileIsDrawnEndsTheProgramAndTheDrawing) {
  const fs::path folder = WriteLateMetafileShow();
  THeldMetafileHelper helper(Dir, folder / "Player/brisvue-metafile", 120);
  ASSERT_TRUE(helper.IsValid());
  helper.Hold();
  const fs::path errors = Dir / "start-errors";
  TProgramTestProcess player({"./start"}, folder, ProgramChildEnvironment(Dir / "home"), errors);
  ASSERT_TRUE(player.Started());
  ASSERT_TRUE(WaitForPlayerScreen(player, 120s, [&](const QImage& shot) {
    return PlayerShotCentre(shot) == 0xFF0000 && helper.Waiting() == 1;
  })) << "the first picture while the drawing waits; the program said: " << ReadPlayerTestFile(errors);
  EXPECT_EQ(TypeIntoPlayerWindow(player, PlayerWindowTitle, "Escape"), 0);
  EXPECT_EQ(player.Wait(60s), 0) << ReadPlayerTestFile(errors);
  EXPECT_EQ(helper.Waiting(), 0) << "the drawing runs on after the program ended";
  EXPECT_EQ(helper.Killed(), 1);
}

// A late metafile keeps its time: while its drawing waits, the show waits
// with the picture before it on the screen (for twice that picture's time);
// once drawn, the metafile follows, without black in between, and stays its
// six seconds before the last picture.
TEST_F(PlayerProgramScreenTest, ALateMetafileKeepsThePictureBeforeItAndItsOwnTime) {
  const fs::path folder = WriteLateMetafileShow();
  THeldMetafileHelper helper(Dir, folder / "Player/brisvue-metafile", 120);
  ASSERT_TRUE(helper.IsValid());
  helper.Hold();
  const fs::path errors = Dir / "start-errors";
  TProgramTestProcess player({"./start"}, folder, ProgramChildEnvironment(Dir / "home"), errors);
  ASSERT_TRUE(player.Started());
  ASSERT_TRUE(WaitForPlayerScreen(player, 120s, [&](const QImage& shot) {
    return PlayerShotCentre(shot) == 0xFF0000 && helper.Waiting() == 1;
  })) << "the first picture while the drawing waits; the program said: " << ReadPlayerTestFile(errors);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point redSeen = Clock::now();
  std::vector<QRgb> others;
  // Ends by the time: the condition only notes what else was shown.
  WaitForPlayerScreen(player, 7s, [&](const QImage& shot) {
    if (PlayerShotCentre(shot) != 0xFF0000) others.push_back(PlayerShotCentre(shot));
    return Clock::now() - redSeen >= 7s;
  });
  EXPECT_TRUE(others.empty()) << "not the picture before the late one: " << std::hex << others.front();
  EXPECT_EQ(helper.Waiting(), 1);
  helper.Release();
  Clock::time_point redLastSeen = Clock::now(), magentaSeen{}, magentaLastSeen{}, blueSeen{};
  others.clear();
  int looks = 0;
  EXPECT_TRUE(WaitForPlayerScreen(player, 120s, [&](const QImage& shot) {
    const QRgb centre = PlayerShotCentre(shot);
    ++looks;
    if (centre == 0xFF0000 && magentaSeen == Clock::time_point{}) redLastSeen = Clock::now();
    if (centre == 0xFF00FF && magentaSeen == Clock::time_point{}) magentaSeen = Clock::now();
    if (centre == 0xFF00FF) magentaLastSeen = Clock::now();
    if (centre == 0x0000FF) blueSeen = Clock::now();
    if (centre != 0xFF0000 && centre != 0xFF00FF && centre != 0x0000FF) others.push_back(centre);
    return blueSeen != Clock::time_point{};
  })) << "the last picture; the program said: " << ReadPlayerTestFile(errors);
  EXPECT_TRUE(others.empty()) << "between the pictures: " << std::hex << others.front();
  ASSERT_NE(magentaSeen, Clock::time_point{}) << "the metafile was not shown";
  // Its six seconds, not a cut-short rest. The screen is looked at a few
  // times a second, on a busy machine less often: the metafile was on it for
  // less than the time from the last look at the red picture to the first at
  // the blue one, and for more than the time between the first and the last
  // look at it. On a machine loaded far beyond its cores the sanitized
  // program draws its first frame up to a second late.
  EXPECT_GE(blueSeen - redLastSeen, 4000ms) << looks << " looks at the screen";
  EXPECT_GE(magentaLastSeen - magentaSeen, 3000ms) << looks << " looks at the screen";
  EXPECT_EQ(TypeIntoPlayerWindow(player, PlayerWindowTitle, "Escape"), 0);
  EXPECT_EQ(player.Wait(60s), 0) << ReadPlayerTestFile(errors);
}

TEST_F(PlayerProgramScreenTest, AFolderUnpackedFromTheWizardsArchivePlaysTheSame) {
  if (!PlayerTestHasTool("unzip")) GTEST_SKIP() << "unzip is missing (tools/install-deps.sh)";
  RunWizard(Dir / "ausgabe", Dir / "Urlaub.zip");
  ASSERT_TRUE(fs::exists(Dir / "Urlaub.zip"));
  fs::remove_all(Dir / "quelle");
  ASSERT_EQ(RunPlayerTestCommand({"unzip", "-q", (Dir / "Urlaub.zip").string(), "-d",
                                  (Dir / "entpackt").string()}),
            0);
  // The metafile helper too keeps its permission to run.
  EXPECT_EQ(::access((Dir / "entpackt/Player/brisvue-metafile").c_str(), X_OK), 0);
  PlayByStartScript(Dir / "entpackt");
}

TEST_F(PlayerProgramScreenTest, ATerminationSignalEndsTheShowAndTheProgramByIt) {
  TOwnedObject<TSlideShow> show = MakeShow();
  ASSERT_TRUE(show->SaveSlideShowToFile(show->GetFileName()));
  const fs::path errors = Dir / "errors";
  TProgramTestProcess player({PlayerProgramFile.string(), show->GetFileName()}, Folder.Path(),
                            ProgramChildEnvironment(Dir / "home"), errors);
  ASSERT_TRUE(player.Started());
  ASSERT_TRUE(WaitForPlayerScreen(player, 120s, [](const QImage& shot) { return PlayerShotCentre(shot) == 0xFF0000; }))
      << ReadPlayerTestFile(errors);
  player.Signal(SIGTERM);
  EXPECT_EQ(player.Wait(60s), -1) << ReadPlayerTestFile(errors);
  EXPECT_EQ(player.EndingSignal(), SIGTERM) << "ended by the signal, after shutting down: "
                                            << ReadPlayerTestFile(errors);
}

TEST_F(PlayerProgramScreenTest, WithoutAPlayableShowTheProgramSaysSoAndFails) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
    int status;
  };
  const std::string missing = Dir / "fehlt.qelt";
  // Named like a show, but none: their reading would wait for a writer for
  // good, feed the reader without end, or find nothing to read.
  const std::string fifo = Dir / "Röhre.qelt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = Dir / "Gerät.qelt";
  fs::create_symlink("/dev/zero", device);
  const std::string folder = Folder.MakeFolder("Ordner.qelt");
  const std::string notAShow = "\" ist keine gewöhnliche Datei (sondern zum Beispiel eine Pipe oder ein Gerät) und "
                               "kann nicht als Montra gelesen werden.";
  const Case cases[] = {
      {{missing}, "Die Montra \"" + missing + "\" wurde nicht gefunden.", 1},
      {{}, "Aufruf: brisvue-player", 2},
      {{"-w", fifo}, "\"" + fifo + notAShow, 1},
      {{"-w", device}, "\"" + device + notAShow, 1},
      {{"-w", folder}, "\"" + folder + "\" ist ein Ordner, keine Montra.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> arguments{PlayerProgramFile.string()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const fs::path errors = Dir / "errors";
    TProgramTestProcess player(arguments, Folder.Path(), ProgramChildEnvironment(Dir / "home"), errors);
    ASSERT_TRUE(player.Started());
    // The line on the error output comes with the box, the program's only
    // window; Return closes the box.
    EXPECT_TRUE(WaitForPlayerErrors(player, errors, "brisvue-player: " + c.message)) << ReadPlayerTestFile(errors);
    EXPECT_EQ(TypeIntoPlayerWindow(player, AnyTitle, "Return"), 0);
    EXPECT_EQ(player.Wait(60s), c.status) << ReadPlayerTestFile(errors);
  }
}

// The storyboard ("a" over the playing show) shows the pictures' thumbnails,
// made in the player program itself: a show of plain pictures (no thumbnail
// stored in the show, none in the files) whose second and third colours are
// on the screen only in the storyboard's cells.
TEST_F(PlayerProgramScreenTest, TheStoryboardShowsThePicturesThumbnails) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  show->SetFileName(Dir / "quelle/Bilder.qelt");
  show->LogoProperties()->LogoKind = lkNone;
  for (const auto& [name, colour] : {std::pair{"rot.png", 0xFFFF0000u}, std::pair{"gruen.png", 0xFF00FF00u},
                                     std::pair{"blau.png", 0xFF0000FFu}}) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(colour);
    const std::string path = Folder.MakeFolder("quelle") + "/" + name;
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    auto* picture = NewObject<TExtPicSlideShowObject>();
    picture->SetFileName(path);
    picture->SetDuration(60000);
    picture->SetTransition(nullptr);
    show->Objects()->Add(picture);
  }
  ASSERT_TRUE(show->SaveSlideShowToFile(show->GetFileName()));

  const fs::path errors = Dir / "errors";
  TProgramTestProcess player({PlayerProgramFile.string(), "-lDEU", "-w", show->GetFileName()}, Folder.Path(),
                            ProgramChildEnvironment(Dir / "home"), errors);
  ASSERT_TRUE(player.Started());
  ASSERT_TRUE(WaitForPlayerScreen(player, 120s, [](const QImage& shot) { return PlayerShotCentre(shot) == 0xFF0000; }))
      << ReadPlayerTestFile(errors);
  // Near the colour: the thumbnails are stored compressed.
  const auto pixelsOf = [](const QImage& shot, QRgb colour) {
    int count = 0;
    for (int y = 0; y < shot.height(); y += 2)
      for (int x = 0; x < shot.width(); x += 2) {
        const QRgb pixel = shot.pixel(x, y);
        if (std::abs(qRed(pixel) - qRed(colour)) < 24 && std::abs(qGreen(pixel) - qGreen(colour)) < 24 &&
            std::abs(qBlue(pixel) - qBlue(colour)) < 24)
          ++count;
      }
    return count;
  };
  EXPECT_EQ(TypeIntoPlayerWindow(player, PlayerWindowTitle, "a"), 0);
  // Each thumbnail is some thousand pixels (every fourth counted); the
  // loading text's cells have none of these colours.
  EXPECT_TRUE(WaitForPlayerScreen(player, 60s, [&](const QImage& shot) {
    return pixelsOf(shot, 0x00FF00) > 200 && pixelsOf(shot, 0x0000FF) > 200;
  })) << "the storyboard's thumbnails; the program said: " << ReadPlayerTestFile(errors);
  // Escape closes the storyboard (its thumbnails leave the screen), the next
  // one the player.
  EXPECT_EQ(TypeIntoPlayerWindow(player, StoryboardTitle, "Escape"), 0);
  EXPECT_TRUE(WaitForPlayerScreen(player, 60s, [&](const QImage& shot) {
    return pixelsOf(shot, 0x00FF00) == 0 && pixelsOf(shot, 0x0000FF) == 0;
  })) << "the storyboard closed; the program said: " << ReadPlayerTestFile(errors);
  EXPECT_EQ(TypeIntoPlayerWindow(player, PlayerWindowTitle, "Escape"), 0);
  EXPECT_EQ(player.Wait(60s), 0) << ReadPlayerTestFile(errors);
}

// --- the start script, without a display ---

class StartScriptTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The script as the build puts it beside the program, still executable.
    const fs::path script = PlayerProgramFile.parent_path() / "Data/start";
    ASSERT_TRUE(fs::exists(script)) << script;
    ASSERT_EQ(::access(script.c_str(), X_OK), 0) << "the build's copy is executable";
    Root = Folder.MakeFolder("Montra-CD");
    fs::copy_file(script, Root / "start");
    // A program that notes where it runs and what it got.
    const std::string program = Folder.Write("Montra-CD/Player/brisvue-player",
                                             "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$#\" \"$@\" > \"$PWD/ran\"\n");
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    Folder.Write("Montra-CD/Montra/Ur laub & Meer.qelt");
    Folder.Write("geheim.qelt");
    fs::create_directory_symlink("/usr/bin", Root / "Werkzeug");
  }

  // Runs the script with this autorun text; its exit status.
  int Start(const std::string& autorun) {
    fs::remove(Root / "Autorun.inf");
    if (!autorun.empty()) std::ofstream(Root / "Autorun.inf", std::ios::binary) << autorun;
    return RunScript(Root);
  }

  // Runs the script of folder as it is; its exit status (-1 when it still
  // ran after 30 s).
  int RunScript(const fs::path& folder) {
    fs::remove(folder / "ran");
    const fs::path errors = Dir / "errors";
    // Started from elsewhere: the script goes to its own folder.
    TProgramTestProcess script({(folder / "start").string()}, Folder.Path(), ProgramChildEnvironment(Dir / "home"),
                              errors);
    const int status = script.Started() ? script.Wait(30s) : -1;
    Errors = ReadPlayerTestFile(errors);
    return status;
  }

  // What the program noted: its folder, its argument count and arguments.
  static std::string Ran(const fs::path& folder, const std::string& argument) {
    return fs::canonical(folder).string() + "\n1\n" + argument + "\n";
  }

  static std::string Line(const std::string& open) { return "[autorun]\r\n" + open + "\r\nICON=Player/x,0\r\n"; }

  TTempFolder Folder;
  const fs::path Dir{Folder.Path()};
  fs::path Root;
  std::string Errors;
};

// The argument is a file name as it stands, between the first ' "' and the
// line's last '"': whatever it holds, the program gets it as its one argument
// and no shell sees it.
TEST_F(StartScriptTest, HandsTheShowNameOverExactly) {
  const std::string names[] = {
      "Montra/Ur laub & Meer.qelt",
      "Montra/Ferien; Teil 2.qelt",
      "Montra/Preis $5 $(touch geknackt) ${HOME}.qelt",
      "Montra/`touch geknackt`.qelt",
      "Montra/Hin\\und\\zurück.qelt",
      "Montra/Der \"Tag\" am Meer\".qelt",
      "Montra/Grüße aus Köln – Straße.qelt",
      "Montra/Ur laub & Meer.qelt\" \"zweites",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Folder.Write("Montra-CD/" + name);
    ASSERT_EQ(Start(Line("OPEN=Player/brisvue-player \"" + name + "\"")), 0) << Errors;
    EXPECT_EQ(ReadPlayerTestFile(Root / "ran"), Ran(Root, name));
    EXPECT_FALSE(fs::exists(Root / "geknackt"));
    EXPECT_FALSE(fs::exists(Dir / "geknackt"));
  }
}

TEST_F(StartScriptTest, RefusesALineThatLeavesTheFolderOrHoldsMore) {
  fs::create_symlink("../../geheim.qelt", Root / "Montra/Verweis.qelt");
  fs::create_hard_link(Root / "start", Root / "Player/starter");
  const std::string refused[] = {
      Line("OPEN=/bin/sh \"Montra/Ur laub & Meer.qelt\""),
      Line("OPEN=../Montra-CD/Player/brisvue-player \"Montra/Ur laub & Meer.qelt\""),
      Line("OPEN=Werkzeug/env \"Montra/Ur laub & Meer.qelt\""),
      Line("OPEN=Player/brisvue-player; touch geknackt \"Montra/Ur laub & Meer.qelt\""),
      Line("OPEN=Player/brisvue-player \"Montra/Ur laub & Meer.qelt\" zweites"),
      Line("OPEN=Player/brisvue-player \"../geheim.qelt\""),
      Line("OPEN=Player/brisvue-player \"" + (Dir / "geheim.qelt").string() + "\""),
      Line("OPEN=Player/brisvue-player \"Montra/Verweis.qelt\""),
      Line("OPEN=Player/brisvue-player \"Werkzeug/env\""),
      Line("OPEN=Player/brisvue-player \"-lDIALOG\""),
      Line("OPEN=Player/brisvue-player \"\""),
      Line("OPEN=Player\\brisvue-player \"Montra\\Ur laub & Meer.qelt\""),
      // The script itself, by any name, would run itself for ever.
      Line("OPEN=start \"Montra/Ur laub & Meer.qelt\""),
      Line("OPEN=./start \"Montra/Ur laub & Meer.qelt\""),
      Line("OPEN=Player/starter \"Montra/Ur laub & Meer.qelt\""),
      "[anders]\r\nOPEN=Player/brisvue-player \"Montra/Ur laub & Meer.qelt\"\r\n",
      "",
  };
  for (const std::string& autorun : refused) {
    SCOPED_TRACE(autorun);
    EXPECT_EQ(Start(autorun), 1);
    EXPECT_EQ(Errors.rfind("start: ", 0), 0u) << Errors;
    EXPECT_FALSE(fs::exists(Root / "ran")) << "the program ran";
    EXPECT_FALSE(fs::exists(Root / "geknackt"));
    EXPECT_FALSE(fs::exists(Dir / "geknackt"));
  }
}

// The folder is the script's own, to the last character of its name: one
// whose name ends in a newline does not run the program of a sibling named
// without it.
TEST_F(StartScriptTest, AFolderOfAnOddNameRunsItsOwnProgram) {
  for (const std::string name : {"Montra-CD\n", "Montra-CD\n\n", "-Montra CD $HOME *\n"}) {
    SCOPED_TRACE(name);
    const fs::path folder = Dir / name;
    fs::create_directories(folder / "Player");
    fs::copy_file(Root / "start", folder / "start");
    fs::copy_file(Root / "Player/brisvue-player", folder / "Player/brisvue-player");
    Folder.Write(name + "/Montra/Urlaub.qelt");
    std::ofstream(folder / "Autorun.inf", std::ios::binary)
        << Line("OPEN=Player/brisvue-player \"Montra/Urlaub.qelt\"");
    std::ofstream(Root / "Autorun.inf", std::ios::binary)
        << Line("OPEN=Player/brisvue-player \"Montra/Ur laub & Meer.qelt\"");
    fs::remove(Root / "ran");
    ASSERT_EQ(RunScript(folder), 0) << Errors;
    EXPECT_EQ(ReadPlayerTestFile(folder / "ran"), Ran(folder, "Montra/Urlaub.qelt"));
    EXPECT_FALSE(fs::exists(Root / "ran")) << "the sibling's program ran";
  }
}

// "Autorun.inf" is read no further than its first 64 KiB: a huge file is
// refused at once, a line at its top still plays, and a line the limit cuts
// is no line.
TEST_F(StartScriptTest, ReadsOnlyTheFirstPartOfAHugeAutorunFile) {
  const std::string open = "OPEN=Player/brisvue-player \"Montra/Ur laub & Meer.qelt\"\r\n";
  const std::string header = "[autorun]\r\n";
  const std::string filler = std::string(65536 - header.size() - 2 - 20, ';') + "\r\n";
  struct Case {
    std::string text;
    std::uintmax_t size;
    int status;
  };
  const Case cases[] = {
      {"", std::uintmax_t(1) << 30, 1},
      {header + open, std::uintmax_t(1) << 30, 0},
      {header + filler + open, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    {
      std::ofstream(Root / "Autorun.inf", std::ios::binary | std::ios::trunc) << c.text;
    }
    // Sparse: the gigabyte of zeros takes no room.
    if (c.size != 0) fs::resize_file(Root / "Autorun.inf", c.size);
    EXPECT_EQ(RunScript(Root), c.status) << Errors;
    EXPECT_EQ(fs::exists(Root / "ran"), c.status == 0);
  }
}

}  // namespace
