// The player program reads its pictures aside, and a picture it has read is
// on the screen at once, also while nothing moves: one table, through the
// program's own start under Xvfb, of the time from a key or click (or the
// window's first appearance, or the end of the last picture) to the picture
// on the screen. Each picture is one not read before, so that its reading
// is what the time waits for. The keys go in through the X server (XTest),
// the screen is looked at from a connection of the test's own; the
// program's start itself is waited for without limit but a hang's. A second
// table: how long the first picture of a show stands on the screen against
// its time, and when its music is heard against it.
#include "ProgramTestProcess.h"
#include "XdotoolAgain.h"
#include "browser/mainwindow/OutsideScreenGrab.h"
#include "browser/mainwindow/XTestInput.h"
#include "framework/TempFolder.h"

#include "browser/services/HostServices.h"
#include "platform/sound/SoundFixtures.h"
#include "playback/player/PipedSoundOutput.h"
#include "slideshow/MusicProperties.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using TTimingClock = std::chrono::steady_clock;

const fs::path TimingPlayerFile = BRISVUE_PLAYER_FILE;

// The resting loop's guard, lengthened for these programs: a picture whose
// delivery woke no frame step would wait the whole of it. The bound of every
// row lies far below it and far above a program built with the sanitizers on
// a machine loaded beyond its cores (rows of up to 750 ms were seen there).
// The rows' times are printed; unloaded they are 130 to 370 ms sanitized.
constexpr auto TimingIdleGuard = 30s;
constexpr auto TimingBound = 5s;
// How far the first picture's time on the screen may fall short of the time
// it is set to, or pass it, and how long the music may sound before the
// picture is on the screen: what one frame may take on a busy machine.
// Sanitized, under a CPU hog on every core, the first picture of two seconds
// was seen for 2040 to 2075 ms, and the music came 17 to 46 ms after it;
// with the clock started before the picture was on the screen, 845 to
// 1720 ms with the music 354 to 1237 ms before it (1727 to 1822 ms and 172
// to 266 ms without the hog).
constexpr auto FirstPictureShortBy = 150ms;
constexpr auto FirstPictureLongBy = 500ms;
constexpr auto MusicLeadBound = 100ms;

std::vector<std::string> TimingProgramEnvironment(const fs::path& home) {
  std::vector<std::string> environment = ProgramChildEnvironment(home);
  environment.push_back("BRISVUE_PLAYER_IDLE_GUARD_MS=" +
                        std::to_string(std::chrono::milliseconds(TimingIdleGuard).count()));
  return environment;
}

constexpr QRgb TimingGrey = 0x808080;
constexpr QRgb TimingRed = 0xFF0000, TimingGreen = 0x00FF00, TimingBlue = 0x0000FF, TimingYellow = 0xFFFF00;

std::string ReadTimingFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int RunTimingCommand(const std::vector<std::string>& arguments) {
  TTempFolder scratch;
  TProgramTestProcess process(arguments, fs::current_path(), OwnProcessEnvironment(), scratch / "errors");
  return process.Started() ? process.Wait(60s) : -1;
}

// The root window grey, so that the player's black window is seen when it
// comes (a window of the program covers the root's grey).
bool PaintTimingRootGrey() {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (connection == nullptr || xcb_connection_has_error(connection)) {
    if (connection) xcb_disconnect(connection);
    return false;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  if (!screens.rem) {
    xcb_disconnect(connection);
    return false;
  }
  const std::uint32_t grey = TimingGrey;
  xcb_change_window_attributes(connection, screens.data->root, XCB_CW_BACK_PIXEL, &grey);
  xcb_clear_area(connection, 0, screens.data->root, 0, 0, 0, 0);
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  xcb_disconnect(connection);
  return true;
}

// The keyboard's focus on the program's window of the title (a regular
// expression) once it is mapped; False when none came. Without --all
// xdotool takes a window of the process or of the title.
bool FocusTimingWindow(const TProgramTestProcess& process, const std::string& title) {
  return RunTimingCommand({XdotoolAgain, "search", "--all", "--sync", "--onlyvisible", "--pid",
                           std::to_string(process.Pid()), "--name", title, "windowfocus", "--sync"}) == 0;
}

class PlayerProgramTimingScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
      GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
    if (RunTimingCommand({"/bin/sh", "-c", "command -v xdotool >/dev/null"}) != 0)
      GTEST_SKIP() << "xdotool is missing (tools/install-deps.sh)";
    if (!Input.IsValid()) GTEST_SKIP() << "no XTest (libxtst6)";
    ASSERT_TRUE(Grab.Connected());
    ASSERT_TRUE(fs::exists(TimingPlayerFile)) << TimingPlayerFile;
    ASSERT_TRUE(PaintTimingRootGrey());
    InitializeHostServices();
    HostServicesStarted = true;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    Centre = QRect(screen.center() - QPoint(2, 2), QSize(4, 4));
  }
  void TearDown() override {
    if (HostServicesStarted) FinalizeHostServices();
  }

  // A show of small pictures in these colours, each on for its time, ending
  // by the end action (0 starts again, 1 ends, 2 asks), saved beside them;
  // with a music file, that is its background music.
  std::string WriteShow(const std::vector<std::pair<QRgb, std::int32_t>>& pictures, std::uint8_t endAction,
                        const std::string& music = {}) {
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    show->LogoProperties()->LogoKind = lkNone;
    show->SlideShowProperties()->EndAction = endAction;
    if (!music.empty()) {
      auto* item = NewObject<TMusicPlayListItem>();
      item->FileName = music;
      show->MusicProperties()->PlayList->Add(item);
    }
    int n = 0;
    for (const auto& [colour, duration] : pictures) {
      QImage image(160, 120, QImage::Format_RGB32);
      image.fill(0xFF000000 | colour);
      const std::string path = Folder / ("p" + std::to_string(++n) + ".png");
      EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
      auto* picture = NewObject<TExtPicSlideShowObject>();
      picture->SetFileName(path);
      picture->SetDuration(duration);
      picture->SetTransition(nullptr);
      show->Objects()->Add(picture);
    }
    const std::string file = Folder / "zeit.qelt";
    EXPECT_TRUE(show->SaveSlideShowToFile(file));
    return file;
  }

  bool CentreIs(QRgb colour) { return Grab.CountNear(Centre, colour) == Centre.width() * Centre.height(); }

  // When the centre of the screen first holds the colour (looked at every
  // millisecond); none when the program ended or the limit passed.
  std::optional<TTimingClock::time_point> WaitForCentre(TProgramTestProcess& player, QRgb colour,
                                                        std::chrono::seconds limit) {
    const auto deadline = TTimingClock::now() + limit;
    while (TTimingClock::now() < deadline && player.Running()) {
      if (CentreIs(colour)) return TTimingClock::now();
      std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
  }

  // The centre of the colour's pixels on the screen (the storyboard's
  // thumbnail of a picture); none when there are none.
  std::optional<QPoint> FindColour(QRgb colour) {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    long long x = 0, y = 0, count = 0;
    for (int row = 0; row < shot.height(); row += 2)
      for (int column = 0; column < shot.width(); column += 2) {
        const QRgb pixel = shot.pixel(column, row);
        if (std::abs(qRed(pixel) - qRed(colour)) < 24 && std::abs(qGreen(pixel) - qGreen(colour)) < 24 &&
            std::abs(qBlue(pixel) - qBlue(colour)) < 24) {
          x += column;
          y += row;
          ++count;
        }
      }
    if (count < 50) return std::nullopt;
    return QPoint(int(x / count), int(y / count));
  }

  // The middle of the lowest line of dark text in the area's band from a
  // seventh to a third of its width (a tree view's last row, below its
  // header; clear of its edge's checkboxes and scroll arrows); none when
  // there is none.
  std::optional<int> LowestTextRow(const QRect& area) {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const int from = area.left() + area.width() * 14 / 100, to = area.left() + area.width() * 35 / 100;
    std::optional<int> bottom;
    for (int row = std::min(area.bottom(), shot.height() - 1); row >= std::max(area.top(), 0); --row) {
      bool dark = false;
      for (int column = std::max(from, 0); column < std::min(to, shot.width()) && !dark; ++column) {
        const QRgb pixel = shot.pixel(column, row);
        dark = qRed(pixel) < 0x70 && qGreen(pixel) < 0x70 && qBlue(pixel) < 0x70;
      }
      if (dark && !bottom) bottom = row;
      if (!dark && bottom) return (*bottom + row + 1) / 2;
    }
    return std::nullopt;
  }

  // Whether the area is all of a selection's blue (far more blue than red).
  bool InSelectionColour(const QRect& area) {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                                      area.height()).toImage();
    if (shot.isNull()) return false;
    for (int row = 0; row < shot.height(); ++row)
      for (int column = 0; column < shot.width(); ++column)
        if (const QRgb pixel = shot.pixel(column, row); qBlue(pixel) < qRed(pixel) + 96) return false;
    return true;
  }

  // The geometry of the program's visible window of the title (a regular
  // expression), once there is one (or at once, without waiting); none when
  // none came.
  std::optional<QRect> WindowGeometry(const TProgramTestProcess& process, const std::string& title,
                                      bool wait = true) {
    const fs::path geometry = Folder / "geometry";
    std::filesystem::remove(geometry);
    if (RunTimingCommand({"/bin/sh", "-c",
                          std::string("'") + XdotoolAgain + "' search --all " + (wait ? "--sync " : "") + "--onlyvisible --pid " +
                              std::to_string(process.Pid()) +
                              " --name '" + title + "' getwindowgeometry --shell > '" + geometry.string() + "'"}) !=
        0)
      return std::nullopt;
    std::istringstream fields(ReadTimingFile(geometry));
    std::map<std::string, int> window;
    for (std::string line; std::getline(fields, line);)
      if (const auto equals = line.find('='); equals != std::string::npos)
        window[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
    if (window["WIDTH"] <= 0) return std::nullopt;
    return QRect(window["X"], window["Y"], window["WIDTH"], window["HEIGHT"]);
  }

  // Clicks at the position until the window of the title (a regular
  // expression) has the keyboard: under Xvfb without a window manager only
  // a click gives a window of the program the keyboard for sure.
  bool ClickUntilFocused(const QPoint& at, const std::string& title) {
    for (const auto deadline = TTimingClock::now() + 60s; TTimingClock::now() < deadline;
         std::this_thread::sleep_for(100ms)) {
      Input.Click(at);
      if (RunTimingCommand({"/bin/sh", "-c", "xdotool getwindowfocus getwindowname | grep -q '" + title + "'"}) == 0)
        return true;
    }
    return false;
  }

  // One row of the table: the time from from to the picture on the screen.
  void Row(const std::string& name, std::optional<TTimingClock::time_point> from,
           std::optional<TTimingClock::time_point> shown, std::chrono::milliseconds extra = 0ms) {
    if (!from || !shown) {
      ADD_FAILURE() << name << ": the picture did not come; the program said: " << ReadTimingFile(Errors);
      Table << name << ": -\n";
      return;
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(*shown - *from) - extra;
    Table << name << ": " << took.count() << " ms\n";
    std::printf("%s: %lld ms\n", name.c_str(), static_cast<long long>(took.count()));
    EXPECT_LE(took, TimingBound) << name;
  }

  TTempFolder Folder;
  const fs::path Errors{Folder / "errors"};
  TOutsideScreenGrab Grab;
  TXTestInput Input;
  QRect Centre;
  std::ostringstream Table;
  bool HostServicesStarted = false;
};

// X key symbols.
constexpr unsigned long TimingKeyLeft = 0xff51, TimingKeyRight = 0xff53, TimingKeyReturn = 0xff0d,
                        TimingKeyEscape = 0xff1b, TimingKeyA = 0x61, TimingKeyF = 0x66, TimingKeyQ = 0x71,
                        TimingKeyCtrl = 0xffe3;

TEST_F(PlayerProgramTimingScreenTest, APictureReadAsideIsOnTheScreenWithoutWaitingForTheLoopsGuard) {
  // Red, green and blue for a minute each (no look-ahead reaches the next),
  // then yellow for three seconds; the show starts again.
  const std::string show =
      WriteShow({{TimingRed, 60000}, {TimingGreen, 60000}, {TimingBlue, 60000}, {TimingYellow, 3000}}, 0);
  {
    TProgramTestProcess player({TimingPlayerFile.string(), "-lDEU", "-w", show}, Folder.Path(),
                               TimingProgramEnvironment(Folder / "home"), Errors);
    ASSERT_TRUE(player.Started());
    // The start: from the window's first appearance (the root's grey gone
    // from the centre) to the first picture. The limit only guards against a
    // hang: a sanitized program on a busy machine takes minutes to start.
    std::optional<TTimingClock::time_point> window;
    for (const auto deadline = TTimingClock::now() + 600s; !window && TTimingClock::now() < deadline &&
                                                           player.Running();
         std::this_thread::sleep_for(1ms))
      if (Grab.CountNear(Centre, TimingGrey) == 0) window = TTimingClock::now();
    Row("the first picture", window, WaitForCentre(player, TimingRed, 120s));
    ASSERT_TRUE(FocusTimingWindow(player, "^Montra-Player$"));

    const auto key = [&](unsigned long symbol) {
      const auto at = TTimingClock::now();
      Input.KeyClick(symbol);
      return at;
    };
    ASSERT_TRUE(CentreIs(TimingRed));
    auto pressed = key(TimingKeyRight);
    Row("Right onto a picture not read", pressed, WaitForCentre(player, TimingGreen, 60s));
    pressed = key(TimingKeyLeft);
    Row("Left", pressed, WaitForCentre(player, TimingRed, 60s));

    // The storyboard: its thumbnail of the yellow picture clicked, then
    // "Montra ab ausgewähltem Objekt starten" (Ctrl+Q).
    Input.KeyClick(TimingKeyA);
    std::optional<QPoint> thumbnail;
    for (const auto deadline = TTimingClock::now() + 120s; !thumbnail && TTimingClock::now() < deadline &&
                                                              player.Running();
         std::this_thread::sleep_for(100ms))
      thumbnail = FindColour(TimingYellow);
    ASSERT_TRUE(thumbnail) << "the storyboard's thumbnails; the program said: " << ReadTimingFile(Errors);
    Input.Click(*thumbnail);
    ASSERT_TRUE(FocusTimingWindow(player, "Storyboard$"));
    ASSERT_EQ(RunTimingCommand({"xdotool", "keydown", "ctrl"}), 0);
    pressed = key(TimingKeyQ);
    const std::optional<TTimingClock::time_point> yellow = WaitForCentre(player, TimingYellow, 60s);
    RunTimingCommand({"xdotool", "keyup", "ctrl"});
    Row("the storyboard's start", pressed, yellow);
    // Its three seconds, then the show starts again with the red picture.
    Row("a loop's restart", yellow, WaitForCentre(player, TimingRed, 60s), 3000ms);

    // The storyboard's search: the green thumbnail clicked (an object before
    // the hit stays chosen unless the hit replaces it), "Suchen" (Ctrl+F) for
    // the blue picture's file name, the hit clicked in "Suchergebnisse",
    // then "Montra ab ausgewähltem Objekt starten" (Ctrl+Q) in the storyboard.
    ASSERT_TRUE(FocusTimingWindow(player, "^Montra-Player$"));
    Input.KeyClick(TimingKeyA);
    std::optional<QPoint> green;
    for (const auto deadline = TTimingClock::now() + 120s; !green && TTimingClock::now() < deadline &&
                                                          player.Running();
         std::this_thread::sleep_for(100ms))
      green = FindColour(TimingGreen);
    ASSERT_TRUE(green) << "the storyboard's thumbnails; the program said: " << ReadTimingFile(Errors);
    ASSERT_TRUE(ClickUntilFocused(*green, "Storyboard")) << ReadTimingFile(Errors);
    const std::optional<QRect> storyboard = WindowGeometry(player, "Storyboard");
    ASSERT_TRUE(storyboard) << ReadTimingFile(Errors);
    Input.KeyDown(TimingKeyCtrl);
    Input.KeyClick(TimingKeyF);
    Input.KeyUp(TimingKeyCtrl);
    const std::optional<QRect> search = WindowGeometry(player, "^Suchen");
    ASSERT_TRUE(search) << "the search dialog; the program said: " << ReadTimingFile(Errors);
    // Its words box, then its button "Ok, Suchen". The whole file name is
    // the blue picture's alone ("p3" might be part of the folder's random
    // name, which the search's file paths include).
    ASSERT_TRUE(ClickUntilFocused(QPoint(search->center().x(), search->top() + 40), "^Suchen"));
    for (const char c : std::string("p3.png")) Input.KeyClick(static_cast<unsigned char>(c));
    // "Ok, Suchen", clicked where the dialog stands now, again until the
    // results come: a loaded machine may not have drawn the button yet.
    std::optional<QRect> results;
    for (const auto deadline = TTimingClock::now() + 120s; !results && TTimingClock::now() < deadline &&
                                                          player.Running();) {
      if (const std::optional<QRect> dialog = WindowGeometry(player, "^Suchen", false))
        Input.Click(dialog->topLeft() + QPoint(448, 230));
      for (const auto shown = TTimingClock::now() + 5s; !results && TTimingClock::now() < shown;
           std::this_thread::sleep_for(200ms))
        results = WindowGeometry(player, "^Suchergebnisse", false);
    }
    ASSERT_TRUE(results) << "the search's results; the search dialog "
                         << (WindowGeometry(player, "^Suchen", false) ? "still stands" : "is gone")
                         << "; the program said: " << ReadTimingFile(Errors);
    // The hit is the lowest of the view's two rows (its separator above);
    // a click on its columns of times selects it, and the row is then drawn
    // in the selection's colour across its width. Until it is (the view may
    // not be drawn yet when it comes), the lowest row is looked for again.
    bool selected = false;
    for (const auto deadline = TTimingClock::now() + 60s; !selected && TTimingClock::now() < deadline &&
                                                          player.Running();
         std::this_thread::sleep_for(100ms)) {
      const std::optional<int> hitRow = LowestTextRow(*results);
      if (!hitRow) continue;
      Input.Click(QPoint(results->left() + results->width() / 4, *hitRow));
      const QPoint rowEnd(results->left() + results->width() * 3 / 5, *hitRow);
      for (const auto drawn = TTimingClock::now() + 2s; !selected && TTimingClock::now() < drawn;
           std::this_thread::sleep_for(50ms))
        selected = InSelectionColour(QRect(rowEnd - QPoint(4, 1), QSize(8, 3)));
    }
    ASSERT_TRUE(selected) << "the hit was not selected; the program said: " << ReadTimingFile(Errors);
    // The storyboard gets the keyboard back from a click on its status bar.
    ASSERT_TRUE(ClickUntilFocused(QPoint(storyboard->left() + 40, storyboard->bottom() - 4), "Storyboard"));
    Input.KeyDown(TimingKeyCtrl);
    pressed = key(TimingKeyQ);
    const std::optional<TTimingClock::time_point> blue = WaitForCentre(player, TimingBlue, 60s);
    Input.KeyUp(TimingKeyCtrl);
    Row("the storyboard's search's hit", pressed, blue);

    ASSERT_TRUE(FocusTimingWindow(player, "^Montra-Player$"));
    Input.KeyClick(TimingKeyEscape);
    EXPECT_EQ(player.Wait(60s), 0) << ReadTimingFile(Errors);
  }
  {
    // A show that asks at its end: "Wiederholen" (Return at the question)
    // plays it again from the first picture.
    const std::string asking = WriteShow({{TimingBlue, 2000}, {TimingYellow, 2000}}, 2);
    TProgramTestProcess player({TimingPlayerFile.string(), "-lDEU", "-w", asking}, Folder.Path(),
                               TimingProgramEnvironment(Folder / "home"), Errors);
    ASSERT_TRUE(player.Started());
    ASSERT_TRUE(WaitForCentre(player, TimingYellow, 600s)) << ReadTimingFile(Errors);
    // The question stands over the centre once it is drawn.
    std::optional<TTimingClock::time_point> asked;
    for (const auto deadline = TTimingClock::now() + 120s; !asked && TTimingClock::now() < deadline &&
                                                           player.Running();
         std::this_thread::sleep_for(1ms))
      if (Grab.CountNear(Centre, TimingYellow) == 0 && Grab.CountNear(Centre, TimingBlue) == 0 &&
          Grab.CountNear(Centre, 0x000000) == 0)
        asked = TTimingClock::now();
    ASSERT_TRUE(asked) << "the end question; the program said: " << ReadTimingFile(Errors);
    // Under Xvfb (no window manager) the focus given to the question from
    // outside goes back to the player's window, which the question blocks;
    // a click on the question's text (its upper quarter, above its buttons)
    // gives it the keyboard as a person's would.
    const std::optional<QRect> question = WindowGeometry(player, "^Montra-Ende");
    ASSERT_TRUE(question) << ReadTimingFile(Errors);
    ASSERT_TRUE(ClickUntilFocused(QPoint(question->center().x(), question->top() + question->height() / 4),
                                  "^Montra-Ende"))
        << ReadTimingFile(Errors);
    ASSERT_FALSE(CentreIs(TimingBlue));
    const auto pressed = TTimingClock::now();
    Input.KeyClick(TimingKeyReturn);
    Row("\"Wiederholen\"", pressed, WaitForCentre(player, TimingBlue, 60s));
    // Escape would ask again (and mean "Wiederholen"): the program ends as at
    // a logout.
    player.Signal(SIGTERM);
    player.Wait(60s);
  }
  RecordProperty("table", Table.str());
}

// The first picture of a show stands its whole time, and the music does not
// begin before it: the show's clock and the music start when the first
// picture is on the screen, however late a busy machine maps and paints the
// new window. Red, green and blue for two seconds each, a tone as the
// music; the screen is watched from the test's own connection, the music
// heard through SDL's disk driver, which writes the mix into a pipe the test
// reads as it comes.
TEST_F(PlayerProgramTimingScreenTest, TheFirstPictureStandsItsWholeTimeAndTheMusicBeginsWithIt) {
  constexpr std::int32_t PictureMs = 2000;
  TPipedSoundOutput sound(Folder / "mix");
  ASSERT_TRUE(sound.IsValid()) << "no pipe for the sound";
  const std::string show =
      WriteShow({{TimingRed, PictureMs}, {TimingGreen, PictureMs}, {TimingBlue, PictureMs}}, 1,
                WriteToneWav(Folder, "music.wav", 22050, 1, 3 * PictureMs));
  std::vector<std::string> environment = TimingProgramEnvironment(Folder / "home");
  for (const std::string& entry : sound.Environment()) environment.push_back(entry);
  TProgramTestProcess player({TimingPlayerFile.string(), "-lDEU", "-w", show}, Folder.Path(), environment, Errors);
  ASSERT_TRUE(player.Started());
  // The limit only guards against a hang: a sanitized program on a busy
  // machine takes minutes to start.
  const std::optional<TTimingClock::time_point> red = WaitForCentre(player, TimingRed, 600s);
  const std::optional<TTimingClock::time_point> green = WaitForCentre(player, TimingGreen, 60s);
  // The show ends by itself after its music's closing fade.
  EXPECT_EQ(player.Wait(120s), 0) << ReadTimingFile(Errors);
  sound.Stop();
  ASSERT_TRUE(red && green) << "the pictures did not come; the program said: " << ReadTimingFile(Errors);
  ASSERT_TRUE(sound.Written()) << "no sound came through SDL's disk driver (libsdl2-2.0-0 has it)";
  const std::optional<TTimingClock::time_point> music = sound.FirstLoud();
  ASSERT_TRUE(music) << "the music was not heard; the program said: " << ReadTimingFile(Errors);

  // Its time as the screen showed it: from the first look that found it to
  // the first look that found the next picture.
  const auto stood = std::chrono::duration_cast<std::chrono::milliseconds>(*green - *red);
  Table << "the first picture's " << PictureMs << " ms: " << stood.count() << " ms\n";
  std::printf("the first picture's %d ms: %lld ms\n", PictureMs, static_cast<long long>(stood.count()));
  EXPECT_GE(stood.count(), PictureMs - FirstPictureShortBy.count()) << "the first picture's time was cut";
  EXPECT_LE(stood.count(), PictureMs + FirstPictureLongBy.count()) << "the first picture stood too long";
  // The music starts at the frame step after the paint that put the picture
  // on the screen, and is heard once a buffer of the mix with it is written:
  // never before the picture by more than a frame may take.
  const auto lead = std::chrono::duration_cast<std::chrono::milliseconds>(*red - *music);
  Table << "the music before the first picture: " << lead.count() << " ms\n";
  std::printf("the music before the first picture: %lld ms\n", static_cast<long long>(lead.count()));
  EXPECT_LE(lead, MusicLeadBound) << "the music began before the first picture was on the screen";
  RecordProperty("table", Table.str());
}

}  // namespace
