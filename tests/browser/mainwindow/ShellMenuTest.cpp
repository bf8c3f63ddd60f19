// The desktop's part of the right-click menus: which files count as
// programs, the applications GIO offers for a type (from a fixture registry
// of desktop entries) and the argument vector it starts, xdg-open through a
// recording script, and the file manager's D-Bus call without a bus.
#include "browser/mainwindow/ShellMenu.h"

#include "framework/XdgOpen.h"
#include "framework/ui/MessageBoxes.h"
#include "tests/views/SettingsTestTools.h"

#include "RecordingXdgOpen.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// caller runs or reads it. Missing parent folders are made first, which lets the fixture name
// nested paths directly.
void WriteShellTestFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// Reads the start of the running test program through the kernel's link, which gives real ELF
// bytes without a stored sample. The string is cut to the count read; if nothing could be read it
// is empty and the caller's ASSERT stops the test.
std::string FirstBytesOfThisProgram() {
  std::ifstream self("/proc/self/exe", std::ios::binary);
  std::string bytes(256, '\0');
  self.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(self.gcount()));
  return bytes;
}

TEST(ShellMenu, ProgramFilesAreKnownByTheirContent) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fs::path root(dir.path().toStdString());
  const std::string elf = FirstBytesOfThisProgram();
  // The literal is split because E is a hex digit: written in one piece, the escape would swallow
  // it.
  ASSERT_EQ(elf.substr(0, 4), "\x7f" "ELF");
  // The length is given because the bytes contain zeros; without it the string would end after the
  // first four.
  const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
  struct Case {
    const char* name;
    std::string bytes;
    bool program;
  };
  // Some names contradict their bytes on purpose: urlaub.jpg holds a shell script and bild.JPG the
  // ELF header, and both must count as programs.
  const std::vector<Case> cases{
      {"skript.sh", "#!/bin/sh\necho hallo\n", true},
      {"urlaub.jpg", "#!/bin/sh\nrm -rf ~\n", true},
      {"start.desktop", "[Desktop Entry]\nType=Application\nExec=true\n", true},
      {"programm", elf, true},
      {"bild.JPG", elf, true},
      {"bild.jpg", jpeg, false},
      {"notiz.txt", "Hallo Welt\n", false},
  };
  for (const Case& c : cases) {
    WriteShellTestFile(root / c.name, c.bytes);
    // Cards in FAT or NTFS show every file as executable: the bits do not count.
    fs::permissions(root / c.name, fs::perms::owner_all);
    EXPECT_EQ(IsProgramOrLauncher((root / c.name).string()), c.program) << c.name;
  }
  // A folder carries execute bits as well, yet it must not pass for a program.
  EXPECT_FALSE(IsProgramOrLauncher(root.string()));
  EXPECT_EQ(ShellMimeTypeOf(root.string()), "inode/directory");
}

// A registry of three applications for JPEG pictures: the user's default,
// another one, and one the user removed from the type. GLib reads the
// folders once per process, so the fixture stays until the process ends.
class ShellMenuDesktopApplications : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    Fixture = std::make_unique<QTemporaryDir>();
    const fs::path root(Fixture->path().toStdString());
    const fs::path record = root / "record.sh";
    // The script writes the argument count, then one argument per line. It writes to launched.tmp
    // and renames that at the end, so a test that waits for launched.txt never reads a
    // half-written record.
    WriteShellTestFile(record, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" +
                                   (root / "launched.tmp").string() + "'\nmv '" + (root / "launched.tmp").string() +
                                   "' '" + (root / "launched.txt").string() + "'\n");
    // Exec names the script itself, so it needs its execute bit.
    fs::permissions(record, fs::perms::owner_all);
    // The entries differ only in their name. %F stands for all chosen files at once, so a single
    // start receives every path as an argument of its own.
    auto entry = [&](const std::string& name) {
      return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + record.string() +
             " %F\nMimeType=image/jpeg;\n";
    };
    WriteShellTestFile(root / "home/applications/brisvue-test-erster.desktop", entry("Erster Betrachter"));
    WriteShellTestFile(root / "home/applications/brisvue-test-zweiter.desktop", entry("Zweiter Betrachter"));
    WriteShellTestFile(root / "home/applications/brisvue-test-entfernt.desktop", entry("Entfernter Betrachter"));
    // GIO finds a type's applications through the cache the desktop's
    // update-desktop-database writes.
    WriteShellTestFile(root / "home/applications/mimeinfo.cache",
                       "[MIME Cache]\nimage/jpeg=brisvue-test-erster.desktop;brisvue-test-zweiter.desktop;"
                       "brisvue-test-entfernt.desktop;\n");
    // The default is the entry the cache lists second, and the removed one is still in the cache.
    // A correct offer therefore has to reorder the list and drop an entry, not just repeat the
    // cache.
    WriteShellTestFile(root / "config/mimeapps.list",
                       "[Default Applications]\nimage/jpeg=brisvue-test-zweiter.desktop;\n"
                       "[Removed Associations]\nimage/jpeg=brisvue-test-entfernt.desktop;\n");
    // The types themselves stay the system's.
    fs::create_directories(root / "share");
    // With an error code the call does not throw, so a failed link does not end the set-up.
    std::error_code error;
    fs::create_directory_symlink("/usr/share/mime", root / "share/mime", error);
  }
  static void TearDownTestSuite() { Fixture.reset(); }

  static fs::path Root() { return fs::path(Fixture->path().toStdString()); }

  // Static because SetUpTestSuite fills it before a test object exists. It owns the temporary
  // folder, which is deleted with it.
  static std::unique_ptr<QTemporaryDir> Fixture;
};

std::unique_ptr<QTemporaryDir> ShellMenuDesktopApplications::Fixture;

TEST_F(ShellMenuDesktopApplications, OffersTheTypesApplicationsAndStartsTheChosenOne) {
  std::vector<TShellApplication> offered;
  {
    using viewstest::TScopedEnvironment;
    // All four variables must be set before GLib first looks at its folders, so the query runs
    // inside this block. The fixture's entries lie under home, share leads only to the type
    // database, and etc is never created, so no system-wide choice interferes.
    TScopedEnvironment dataHome("XDG_DATA_HOME", (Root() / "home").c_str());
    TScopedEnvironment dataDirs("XDG_DATA_DIRS", (Root() / "share").c_str());
    TScopedEnvironment configHome("XDG_CONFIG_HOME", (Root() / "config").c_str());
    TScopedEnvironment configDirs("XDG_CONFIG_DIRS", (Root() / "etc").c_str());
    offered = DesktopApplicationsFor("image/jpeg");
  }
  // Searching backwards from position 0 can only match at the start, so this tests for the prefix:
  // brisvue-test-erster.desktop gives 0, an application of the system gives npos.
  const bool fromFixture = std::any_of(offered.begin(), offered.end(), [](const TShellApplication& app) {
    return app.Id.rfind("brisvue-test-", 0) == 0;
  });
  if (!fromFixture) GTEST_SKIP() << "GLib read the desktop's folders before this test set them; run the suite alone";
  // The user's default comes first, and the removed application is missing.
  EXPECT_EQ(offered, (std::vector<TShellApplication>{{"brisvue-test-zweiter.desktop", "Zweiter Betrachter"},
                                                     {"brisvue-test-erster.desktop", "Erster Betrachter"}}));
  EXPECT_FALSE(LaunchDesktopApplication("brisvue-test-unbekannt.desktop", {"/x.jpg"}));

  // Neither file exists, since the script only records its arguments. The space would show a path
  // split in two, and the leading dash a name passed without its folder.
  const std::string first = (Root() / "Bild eins.jpg").string();
  const std::string second = (Root() / "-zwei.jpg").string();
  ASSERT_TRUE(LaunchDesktopApplication("brisvue-test-erster.desktop", {first, second}));
  const fs::path launched = Root() / "launched.txt";
  QElapsedTimer timer;
  timer.start();
  // The started script runs on its own, so the test polls for its record for up to ten seconds.
  // After a timeout the file cannot be opened, the argument list stays empty and the comparison
  // below fails.
  while (!fs::exists(launched) && timer.elapsed() < 10000) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  std::ifstream file(launched);
  std::vector<std::string> arguments;
  for (std::string line; std::getline(file, line);) arguments.push_back(line);
  // The leading 2 shows that both files came in one start; a start per file would have recorded 1.
  EXPECT_EQ(arguments, (std::vector<std::string>{"2", first, second}));
}

TEST(ShellMenu, XdgOpenGetsThePathAloneAndNeverAProgram) {
  TRecordingXdgOpen xdgOpen;
  ASSERT_TRUE(xdgOpen.IsValid());
  QTemporaryDir dir;
  const fs::path root(dir.path().toStdString());
  const std::string launcher = (root / "start.desktop").string();
  const std::string picture = (root / "Bild eins.jpg").string();
  WriteShellTestFile(launcher, "[Desktop Entry]\nType=Application\nExec=true\n");
  // Plain text is enough here: the file only has to be something other than a program.
  WriteShellTestFile(picture, "kein Bild");

  EXPECT_FALSE(OpenWithDesktop(launcher));
  // Waiting even after the refusal makes sure that a start made by mistake would be in the record
  // before it is checked.
  TRecordingXdgOpen::WaitUntilAllFinished();
  EXPECT_TRUE(xdgOpen.Recorded().empty());

  std::vector<std::string> messages;
  // The handler writes into a local vector by reference, so the earlier handler must be back in
  // place before the test ends.
  TMessageBoxHandler before = SetMessageBoxHandler([&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
    messages.push_back(text);
    return TModalResult(mrOk);
  });
  EXPECT_TRUE(OpenWithDesktop(picture));
  TRecordingXdgOpen::WaitUntilAllFinished();
  // The count of 1 proves that nothing, such as an option, is passed beside the path, and that its
  // space does not split it.
  EXPECT_EQ(xdgOpen.Recorded(), (std::vector<std::string>{"1", picture}));
  EXPECT_TRUE(messages.empty());

  // An xdg-open that fails is reported.
  ASSERT_TRUE(xdgOpen.WriteScript("exit 4"));
  // Still true although the script exits with 4: the result does not tell whether the file was
  // opened. The failure arrives later, as a message box, hence the wait before the messages are
  // read.
  EXPECT_TRUE(OpenWithDesktop(picture));
  TRecordingXdgOpen::WaitUntilAllFinished();
  SetMessageBoxHandler(before);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "„" + picture + "“ konnte nicht geöffnet werden.\n\nDas zuständige Programm meldete einen Fehler.");

  // Without a program for it (a folder without a file manager) the user
  // reads why.
  messages.clear();
  before = SetMessageBoxHandler([&](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
    messages.push_back(text);
    return TModalResult(mrOk);
  });
  // Exit code 3 is xdg-open's way of saying that a required tool was not found, so the text
  // differs from the one for code 4.
  ASSERT_TRUE(xdgOpen.WriteScript("exit 3"));
  const std::string folder = fs::path(picture).parent_path().string();
  EXPECT_TRUE(OpenWithDesktop(folder));
  TRecordingXdgOpen::WaitUntilAllFinished();
  SetMessageBoxHandler(before);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "„" + folder + "“ konnte nicht geöffnet werden.\n\nAuf diesem System ist kein Programm dafür "
                         "eingerichtet (für Ordner ein Dateimanager, für Internet-Seiten ein Web-Browser).");
}

TEST(ShellMenu, TheFileManagerCallFailsCleanlyWithoutABus) {
  QTemporaryDir dir;
  const std::string address = "unix:path=" + (fs::path(dir.path().toStdString()) / "no-bus").string();
  int failures = 0;
  {
    // The address names a socket in an empty temporary folder, so the connection cannot be made,
    // whatever bus the desktop runs.
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address), "brisvue-shell-menu-test");
    ShowItemsInFileManager(bus, {"/tmp/a.jpg"}, [&] { ++failures; });
  }
  // The block above has already destroyed the connection object, so no copy of it in this test
  // outlives the removal of its name.
  QDBusConnection::disconnectFromBus("brisvue-shell-menu-test");
  // No event loop runs in this test, so the failure must be reported by now, and exactly once.
  EXPECT_EQ(failures, 1);
}

}  // namespace
