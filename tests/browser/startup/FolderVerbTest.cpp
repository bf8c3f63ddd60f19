#include "browser/startup/FolderVerb.h"

#include "browser/mainwindow/ShellMenu.h"
#include "framework/TempFolder.h"
#include "framework/ui/MessageBoxes.h"
#include "tests/views/SettingsTestTools.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>
// GLib names a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#pragma pop_macro("signals")

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points $XDG_DATA_HOME at a fresh folder for one test.
class FolderVerbTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* saved = std::getenv("XDG_DATA_HOME");
    FHadSaved = saved != nullptr;
    if (saved) FSaved = saved;
    setenv("XDG_DATA_HOME", Folder.Path().c_str(), 1);
  }
  void TearDown() override {
    if (FHadSaved) setenv("XDG_DATA_HOME", FSaved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
  }

  static std::string Read(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  static ino_t Inode(const std::string& fileName) {
    struct stat st {};
    return stat(fileName.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  TTempFolder Folder;

private:
  bool FHadSaved = false;
  std::string FSaved;
};

struct QuoteCase {
  const char* Argument;
  const char* Quoted;  // as it stands in the file
};

class ExecQuoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(ExecQuoting, QuotesByTheDesktopEntryRules) {
  EXPECT_EQ(QuoteExecArgument(GetParam().Argument), GetParam().Quoted);
}

INSTANTIATE_TEST_SUITE_P(FolderVerb, ExecQuoting,
                         ::testing::Values(QuoteCase{"/usr/bin/brisvue", "/usr/bin/brisvue"},
                                           QuoteCase{"/opt/my-apps_2.0/bris+vue", "/opt/my-apps_2.0/bris+vue"},
                                           QuoteCase{"/opt/My Apps/brisvue", R"("/opt/My Apps/brisvue")"},
                                           QuoteCase{"/opt/a\tb", R"("/opt/a\tb")"},
                                           QuoteCase{"/home/~me/(x)#1", R"("/home/~me/(x)#1")"},
                                           QuoteCase{"", R"("")"},
                                           // Inside the quotes: \" \` \$ \\, then the value's own escape of "\".
                                           QuoteCase{R"(/a"b)", R"("/a\\"b")"},
                                           QuoteCase{"/a`b", R"("/a\\`b")"},
                                           QuoteCase{"/$HOME/x", R"("/\\$HOME/x")"},
                                           QuoteCase{R"(/a\b)", R"("/a\\\\b")"},
                                           // A percent sign is no field code, quoted or not.
                                           QuoteCase{"/100%/x", "/100%%/x"},
                                           QuoteCase{"/100% mine", R"("/100%% mine")"},
                                           QuoteCase{"/a'b;c&d", R"("/a'b;c&d")"},
                                           QuoteCase{"/a\nb", R"("/a\nb")"}));

TEST_F(FolderVerbTest, WritesTheEntryForFolders) {
  ASSERT_TRUE(RegisterFolderVerb("Vantora Brisvue", "/opt/My Apps/brisvue"));
  const std::string fileName = Folder / "applications/Vantora-Brisvue-folder.desktop";
  EXPECT_EQ(FolderVerbFile("Vantora Brisvue"), fileName);
  EXPECT_EQ(Read(fileName),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Vantora Brisvue\n"
            "Exec=\"/opt/My Apps/brisvue\" -ADD %f\n"
            "MimeType=inode/directory;\n"
            "NoDisplay=true\n"
            "Terminal=false\n");
  // Only the entry: no temporary file left, the MIME defaults untouched.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder / "applications"),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_FALSE(Folder.Exists("applications/mimeapps.list"));
  EXPECT_FALSE(Folder.Exists("mimeapps.list"));
}

TEST_F(FolderVerbTest, RewritesOnlyWhenTheEntryChanged) {
  const std::string fileName = FolderVerbFile("Vantora Brisvue");
  ASSERT_TRUE(RegisterFolderVerb("Vantora Brisvue", "/usr/bin/brisvue"));
  const ino_t first = Inode(fileName);
  ASSERT_NE(first, 0u);
  // The same entry again: the file is left as it is.
  ASSERT_TRUE(RegisterFolderVerb("Vantora Brisvue", "/usr/bin/brisvue"));
  EXPECT_EQ(Inode(fileName), first);
  // Another program file: a new file replaces the old one whole.
  ASSERT_TRUE(RegisterFolderVerb("Vantora Brisvue", "/usr/local/bin/brisvue"));
  EXPECT_NE(Inode(fileName), first);
  EXPECT_NE(Read(fileName).find("Exec=/usr/local/bin/brisvue -ADD %f\n"), std::string::npos);
  // A damaged entry is repaired.
  Folder.Write("applications/Vantora-Brisvue-folder.desktop", "[Desktop Entry]\nExec=");
  ASSERT_TRUE(RegisterFolderVerb("Vantora Brisvue", "/usr/local/bin/brisvue"));
  EXPECT_EQ(Read(fileName), FolderVerbEntry("Vantora Brisvue", "/usr/local/bin/brisvue"));
}

TEST_F(FolderVerbTest, NamesAreMadeSafeForTheFileAndTheEntry) {
  EXPECT_EQ(FolderVerbFile("A/B C\xC3\xA4.d_e"), Folder / "applications/A-B-C--.d_e-folder.desktop");
  const std::string entry = FolderVerbEntry("Line\nTwo\\x", "/p");
  EXPECT_NE(entry.find("Name=Line\\nTwo\\\\x\n"), std::string::npos);
}

// A desktop of its own for xdg-open: no desktop environment to hand over to,
// no file manager, no browser or mailcap entry to fall back on; the entries
// in the test's data folder are all there is.
class FolderVerbOpening : public FolderVerbTest {
protected:
  void SetUp() override {
    FolderVerbTest::SetUp();
    Folder.MakeFolder("none");
    Folder.Write("mailcap", "");
    const std::pair<const char*, std::string> settings[] = {
        {"XDG_DATA_DIRS", Folder / "none"},
        {"XDG_CONFIG_HOME", Folder / "none"},
        {"XDG_CONFIG_DIRS", Folder / "none"},
        {"XDG_CURRENT_DESKTOP", ""},
        {"DESKTOP_SESSION", ""},
        {"KDE_FULL_SESSION", ""},
        {"GNOME_DESKTOP_SESSION_ID", ""},
        {"MATE_DESKTOP_SESSION_ID", ""},
        {"WAYLAND_DISPLAY", ""},
        // A display xdg-open believes in, whose server (asked for a desktop) is not there.
        {"DISPLAY", ":4711"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (Folder / "no-bus")},
        {"BROWSER", "brisvue-test-no-browser"},
        {"MAILCAPS", Folder / "mailcap"},
    };
    for (const auto& [name, value] : settings)
      FEnvironment.push_back(
          std::make_unique<viewstest::TScopedEnvironment>(name, value.empty() ? nullptr : value.c_str()));
    FSavedBoxes = SetMessageBoxHandler([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
      Messages.push_back(text);
      return TModalResult(mrOk);
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(FSavedBoxes);
    FEnvironment.clear();
    FolderVerbTest::TearDown();
  }

  // A program standing in for ours: writes its arguments, one a line.
  std::string WriteStandIn(const std::string& relative) {
    const std::string path = Folder.Write(relative, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + Arguments() + "'\n");
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string Arguments() const { return Folder / "arguments.txt"; }

  // The stand-in's arguments once it ran, or once xdg-open reported; none
  // when neither happened in time.
  std::vector<std::string> WaitForTheStandIn() {
    QElapsedTimer timer;
    timer.start();
    while (!Folder.Exists("arguments.txt") && Messages.empty() && timer.elapsed() < 60000) {
      QCoreApplication::processEvents();
      QThread::msleep(10);
    }
    // The script may still be writing.
    std::vector<std::string> lines;
    for (int tries = 0; tries < 500 && Folder.Exists("arguments.txt"); ++tries) {
      lines.clear();
      std::ifstream file(Arguments());
      for (std::string line; std::getline(file, line);) lines.push_back(line);
      if (lines.size() >= 2) break;
      QThread::msleep(10);
    }
    return lines;
  }

  std::vector<std::string> Messages;

private:
  std::vector<std::unique_ptr<viewstest::TScopedEnvironment>> FEnvironment;
  TMessageBoxHandler FSavedBoxes;
};

// Where the entry is the only program for folders (no file manager is
// installed), "Öffnen" on a folder starts the program on it through
// xdg-open; where nothing handles folders, the user reads that.
TEST_F(FolderVerbOpening, XdgOpenStartsTheProgramOnTheFolder) {
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
    GTEST_SKIP() << "xdg-open is missing (Debian package xdg-utils; tools/install-deps.sh)";
  const std::string pictures = Folder.MakeFolder("Bilder vom Meer");
  ASSERT_TRUE(RegisterFolderVerb("Vantora Brisvue", WriteStandIn("bin/brisvue")));
  ASSERT_TRUE(OpenWithDesktop(pictures));
  EXPECT_EQ(WaitForTheStandIn(), (std::vector<std::string>{"-ADD", pictures}));
  EXPECT_EQ(Messages, std::vector<std::string>{});

  std::filesystem::remove(FolderVerbFile("Vantora Brisvue"));
  std::filesystem::remove(Arguments());
  ASSERT_TRUE(OpenWithDesktop(pictures));
  EXPECT_EQ(WaitForTheStandIn(), std::vector<std::string>{});
  EXPECT_EQ(Messages, (std::vector<std::string>{"„" + pictures + "“ konnte nicht geöffnet werden.\n\nAuf diesem "
                                                "System ist kein Programm dafür eingerichtet (für Ordner ein "
                                                "Dateimanager, für Internet-Seiten ein Web-Browser)."}));
}

// A program path with a blank is quoted, as the rules demand; the desktops'
// launchers (GIO's here) start it on the folder.
TEST_F(FolderVerbOpening, AQuotedProgramPathStartsThroughTheDesktopsLauncher) {
  const std::string pictures = Folder.MakeFolder("Bilder vom Meer");
  const std::string program = WriteStandIn("Meine Programme/brisvue");
  ASSERT_TRUE(RegisterFolderVerb("Vantora Brisvue", program));
  GDesktopAppInfo* entry = g_desktop_app_info_new_from_filename(FolderVerbFile("Vantora Brisvue").c_str());
  ASSERT_NE(entry, nullptr);
  GFile* folder = g_file_new_for_path(pictures.c_str());
  GList* files = g_list_append(nullptr, folder);
  GError* error = nullptr;
  EXPECT_TRUE(g_app_info_launch(G_APP_INFO(entry), files, nullptr, &error));
  if (error != nullptr) g_error_free(error);
  g_list_free(files);
  g_object_unref(folder);
  g_object_unref(entry);
  EXPECT_EQ(WaitForTheStandIn(), (std::vector<std::string>{"-ADD", pictures}));
}

TEST_F(FolderVerbTest, FailsWhereNoEntryCanBeWritten) {
  EXPECT_FALSE(RegisterFolderVerb("Vantora Brisvue", ""));
  // The data folder is a file: nothing can be made below it.
  const std::string file = Folder.Write("data-is-a-file");
  setenv("XDG_DATA_HOME", file.c_str(), 1);
  EXPECT_FALSE(RegisterFolderVerb("Vantora Brisvue", "/usr/bin/brisvue"));
  // A read-only folder.
  setenv("XDG_DATA_HOME", Folder.MakeFolder("ro").c_str(), 1);
  Folder.MakeFolder("ro/applications");
  chmod((Folder / "ro/applications").c_str(), 0500);
  if (geteuid() != 0) {
    EXPECT_FALSE(RegisterFolderVerb("Vantora Brisvue", "/usr/bin/brisvue"));
  }
}

}  // namespace
