// The browser program as a user starts it, a process of its own on a real X
// server under a window manager (openbox, tools/install-deps.sh): a picture
// opened with "Öffnen" from the catalog's context menu in a program that
// keeps running, then the browser closed with Alt+F4, ends normally (exit
// code 0) and leaves the opened program running. The desktop's opener
// (xdg-open) is a script of the test that records what it was given and then
// stays. Runs only on the xcb platform; CTest starts it through xvfb-run.
#include "browser/mainwindow/WindowManagerSession.h"

#include "ProgramTestProcess.h"
#include "XdotoolAgain.h"
#include "framework/TempFolder.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QScreen>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const fs::path BrowserFile = BRISVUE_BROWSER_FILE;

std::string ReadBrowserTestFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> BrowserTestOwnEnvironment() {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) result.emplace_back(*entry);
  return result;
}

// Runs a command to its end; its exit status (-1 when it could not run).
int RunBrowserTestCommand(const std::vector<std::string>& arguments) {
  TTempFolder scratch;
  TProgramTestProcess process(arguments, fs::current_path(), BrowserTestOwnEnvironment(), scratch / "errors");
  return process.Started() ? process.Wait(60s) : -1;
}

bool BrowserTestHasTool(const char* name) {
  return RunBrowserTestCommand({"/bin/sh", "-c", std::string("command -v ") + name + " >/dev/null"}) == 0;
}

// The middle of the screen's pixels of the colour, once there are many.
std::optional<QPoint> FindColourOnScreen(QRgb colour) {
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  long sumX = 0;
  long sumY = 0;
  long count = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2)
      if (const QRgb pixel = shot.pixel(x, y); std::abs(qRed(pixel) - qRed(colour)) <= 16 &&
                                                 std::abs(qGreen(pixel) - qGreen(colour)) <= 16 &&
                                                 std::abs(qBlue(pixel) - qBlue(colour)) <= 16) {
        sumX += x;
        sumY += y;
        ++count;
      }
  if (count < 200) return std::nullopt;
  // The middle of one patch of the colour, not of two far apart.
  const QPoint middle(static_cast<int>(sumX / count), static_cast<int>(sumY / count));
  const QRgb pixel = shot.pixel(middle);
  if (std::abs(qRed(pixel) - qRed(colour)) > 16 || std::abs(qGreen(pixel) - qGreen(colour)) > 16 ||
      std::abs(qBlue(pixel) - qBlue(colour)) > 16)
    return std::nullopt;
  return middle;
}

// Waits until condition holds, the program ended or the time ran out.
bool WaitForBrowser(TProgramTestProcess& program, std::chrono::seconds limit, const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline && program.Running()) {
    QCoreApplication::processEvents();
    if (condition()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return condition();
}

TEST(BrowserProgramScreenTest, ClosingWhileAProgramOpenedFromTheCatalogRunsEndsNormally) {
  if (QGuiApplication::platformName() != QStringLiteral("xcb"))
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  if (!BrowserTestHasTool("xdotool")) GTEST_SKIP() << "xdotool is missing (tools/install-deps.sh)";
  if (!TOpenboxSession::Available()) GTEST_SKIP() << "openbox is missing (tools/install-deps.sh)";
  ASSERT_TRUE(fs::exists(BrowserFile)) << BrowserFile;
  TWindowServerView server;
  ASSERT_TRUE(server.Connected());
  TOpenboxSession windowManager;
  ASSERT_TRUE(windowManager.Start(server));

  TTempFolder folder;
  const fs::path home = folder.MakeFolder("home");
  const fs::path pictures = folder.MakeFolder("Bilder");
  const fs::path bin = folder.MakeFolder("bin");
  constexpr QRgb Magenta = 0xFFFF00FF;
  QImage image(240, 180, QImage::Format_RGB32);
  image.fill(Magenta);
  ASSERT_TRUE(image.save(QString::fromStdString((pictures / "magenta.png").string()), "PNG"));
  // The catalog selects its first picture from the start and draws it over
  // the highlight: the magenta one comes second, drawn as it is, and the
  // right button selects it.
  image.fill(Qt::darkGray);
  ASSERT_TRUE(image.save(QString::fromStdString((pictures / "a-grey.png").string()), "PNG"));

  // The opener records its argument and its process, then stays as a viewer
  // does until the user closes it.
  const fs::path recorded = bin / "opened.txt";
  const fs::path opener = bin / "xdg-open";
  std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$$\" \"$@\" > '" << recorded.string()
                        << ".part'\nmv '" << recorded.string() << ".part' '" << recorded.string()
                        << "'\nexec sleep 300\n";
  ASSERT_EQ(::chmod(opener.c_str(), 0700), 0);
  std::vector<std::string> environment = ProgramChildEnvironment(home);
  for (std::string& entry : environment)
    if (entry.rfind("PATH=", 0) == 0) entry = "PATH=" + bin.string() + ":" + entry.substr(5);

  const fs::path errors = folder / "errors.txt";
  TProgramTestProcess program({BrowserFile.string(), pictures.string()}, folder.Path(), environment, errors);
  ASSERT_TRUE(program.Started());
  std::optional<QPoint> picture;
  // A first start asks for the language first: its dialog takes Return.
  auto lastKey = std::chrono::steady_clock::now();
  // The limit only guards against a hang: a sanitized program on a busy
  // machine takes minutes to show its catalog.
  const bool shown = WaitForBrowser(program, 600s, [&] {
    // Found at the same place twice in a row: the catalog has its columns.
    const std::optional<QPoint> found = FindColourOnScreen(Magenta);
    if (found.has_value() && picture == found) return true;
    picture = found;
    if (found.has_value()) return false;
    // Only to the language dialog (its title is the product's alone): in
    // the catalog, which has the keys, Return opens the selected picture.
    if (std::chrono::steady_clock::now() - lastKey > 3s) {
      if (RunBrowserTestCommand({XdotoolAgain, "search", "--onlyvisible", "--name", "^Vantora Brisvue$"}) == 0)
        RunBrowserTestCommand({"xdotool", "key", "Return"});
      lastKey = std::chrono::steady_clock::now();
    }
    return false;
  });
  ASSERT_TRUE(shown) << ReadBrowserTestFile(errors);

  // The right button on the picture opens the catalog's context menu.
  ASSERT_EQ(RunBrowserTestCommand({"xdotool", "mousemove", "--sync", std::to_string(picture->x()),
                                   std::to_string(picture->y()), "click", "3"}),
            0);
  // Its fifth entry, "Datei in Anwendung öffnen", once the menu covers the
  // picture below and right of the click.
  const bool menuOpen = WaitForBrowser(program, 60s, [&] {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, picture->x() + 20, picture->y() + 8, 1, 1)
                            .toImage();
    return !shot.isNull() && std::abs(qGreen(shot.pixel(0, 0)) - qGreen(Magenta)) > 64;
  });
  ASSERT_TRUE(menuOpen) << picture->x() << "," << picture->y();
  for (int entry = 0; entry < 5; ++entry) ASSERT_EQ(RunBrowserTestCommand({"xdotool", "key", "Down"}), 0);
  ASSERT_EQ(RunBrowserTestCommand({"xdotool", "key", "Return"}), 0);
  EXPECT_TRUE(WaitForBrowser(program, 60s, [&] { return fs::exists(recorded); })) << ReadBrowserTestFile(errors);
  std::string opened = ReadBrowserTestFile(recorded);
  const pid_t viewer = static_cast<pid_t>(std::atol(opened.c_str()));

  ASSERT_EQ(RunBrowserTestCommand({"xdotool", "key", "alt+F4"}), 0);
  const int exitCode = program.Wait(60s);
  EXPECT_EQ(exitCode, 0) << "signal " << program.EndingSignal() << "\n" << ReadBrowserTestFile(errors);
  EXPECT_EQ(ReadBrowserTestFile(errors).find("QProcess"), std::string::npos) << ReadBrowserTestFile(errors);
  // The opened program was let go, not stopped.
  if (viewer > 0) {
    EXPECT_EQ(::kill(viewer, 0), 0);
    ::kill(viewer, SIGKILL);
  }
  EXPECT_NE(opened.find((pictures / "magenta.png").string()), std::string::npos) << opened;
}

}  // namespace
