// Settings that cannot be kept are said once in a message box, whether the
// check at the start finds the settings folder unusable, a save failed
// before the watch began or a save fails later, however many saves fail;
// when the window goes, what is left is said at once, and after it on the
// error output; settings whose lock is in the way are saved and say nothing.
#include "framework/ui/SettingsNotSavedNotice.h"

#include "framework/ui/MessageBoxes.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

class SettingsNotSavedNoticeTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "brisvue-notice-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
    FSavedBoxes = SetMessageBoxHandler([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
      Messages.push_back(text);
      return TModalResult(mrOk);
    });
  }
  void TearDown() override {
    SetRegistrySaveFailureForTest(false);
    SetRegistrySaveFailureHandler({});
    SetMessageBoxHandler(FSavedBoxes);
    unsetenv("BRISVUE_REGISTRY_DIR");
    ResetRegistryCache();
    std::error_code ec;
    fs::remove_all(FDir, ec);
  }

  void UseRegistryFolder(const fs::path& folder) {
    setenv("BRISVUE_REGISTRY_DIR", folder.c_str(), 1);
    ResetRegistryCache();
  }

  // Three saves, each of which may fail; the box's queue run after each.
  void SaveThreeTimes() {
    TRegistry reg;
    for (int i = 0; i < 3; ++i) {
      try {
        if (reg.OpenKey("\\Settings", true)) reg.WriteInteger("Value", i);
      } catch (const ERegistryException&) {
      }
      QCoreApplication::processEvents();
    }
  }

  // One save that fails, with no event handled afterwards.
  static void FailOneSave() {
    SetRegistrySaveFailureForTest(true);
    try {
      TRegistry reg;
      if (reg.OpenKey("\\Settings", true)) reg.WriteInteger("Value", 7);
    } catch (const ERegistryException&) {
    }
    SetRegistrySaveFailureForTest(false);
  }

  fs::path FDir;
  TMessageBoxHandler FSavedBoxes;
  std::vector<std::string> Messages;
};

// A settings folder that cannot be made (a file stands in its place): said
// by the check, and not again for the saves that fail afterwards.
TEST_F(SettingsNotSavedNoticeTest, AnUnusableSettingsFolderIsSaidOnce) {
  const fs::path blocked = FDir / "blocked";
  std::ofstream(blocked) << "not a folder";
  UseRegistryFolder(blocked);
  WatchSettingsSaving(nullptr);
  EXPECT_TRUE(Messages.empty());  // from the event loop, not from inside the caller
  QCoreApplication::processEvents();
  SaveThreeTimes();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages.front().find("Die Einstellungen können nicht in „" + (blocked / "user.reg").string() +
                                  "“ gespeichert werden."),
            std::string::npos)
      << Messages.front();
}

// Only the lock in the way (a folder with entries, a dangling link): the
// settings are saved and nothing is said.
TEST_F(SettingsNotSavedNoticeTest, ALockInTheWayIsNoReasonToSayAnything) {
  const fs::path folder = FDir / "registry";
  fs::create_directories(folder / "user.reg.lock");
  std::ofstream(folder / "user.reg.lock" / "mine.txt") << "the user's";
  fs::create_symlink(FDir / "missing" / "classes.reg.lock", folder / "classes.reg.lock");
  UseRegistryFolder(folder);
  WatchSettingsSaving(nullptr);
  SaveThreeTimes();
  TRegistry classes;
  classes.SetRootKey(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(classes.OpenKey("Kind", true));
  classes.WriteString("", "saved");
  QCoreApplication::processEvents();
  EXPECT_TRUE(Messages.empty()) << Messages.front();
  ResetRegistryCache();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Settings"));
  EXPECT_EQ(reg.ReadInteger("Value"), 2);
  classes.SetRootKey(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(classes.OpenKeyReadOnly("Kind"));
  EXPECT_EQ(classes.ReadString(""), "saved");
}

// A folder that takes files at the start but fails a save later (a full
// disk): the first failed save says so, once.
TEST_F(SettingsNotSavedNoticeTest, ALaterFailedSaveIsSaidOnce) {
  UseRegistryFolder(FDir / "registry");
  WatchSettingsSaving(nullptr);
  QCoreApplication::processEvents();
  EXPECT_TRUE(Messages.empty());
  SetRegistrySaveFailureForTest(true);
  SaveThreeTimes();
  SetRegistrySaveFailureForTest(false);
  EXPECT_EQ(Messages.size(), 1u);
}

// The program's first saves come before its window: one that failed then
// is said when the watch begins (at once before a show), and only once.
TEST_F(SettingsNotSavedNoticeTest, ASaveThatFailedBeforeTheWatchIsSaidWhenItBegins) {
  for (const bool atOnce : {false, true}) {
    SCOPED_TRACE(atOnce ? "at once" : "from the event loop");
    Messages.clear();
    SetRegistrySaveFailureHandler({});
    UseRegistryFolder(FDir / (atOnce ? "at-once" : "loop"));
    testing::internal::CaptureStderr();
    FailOneSave();
    testing::internal::GetCapturedStderr();
    WatchSettingsSaving(nullptr, atOnce);
    EXPECT_EQ(Messages.size(), atOnce ? 1u : 0u);
    QCoreApplication::processEvents();
    SetRegistrySaveFailureForTest(true);
    SaveThreeTimes();
    SetRegistrySaveFailureForTest(false);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages.front().find((FDir / (atOnce ? "at-once" : "loop") / "user.reg").string()), std::string::npos)
        << Messages.front();
  }
}

// The window goes: a failed save not said yet is said at once in a box while
// the window shows (a box after it could not quit the program), else on the
// error output, once; so is the first save that fails afterwards.
TEST_F(SettingsNotSavedNoticeTest, WhenTheWindowGoesWhatIsLeftIsSaidOnceAndLaterOnTheErrorOutput) {
  struct Case {
    const char* Name;
    bool FailBeforeTheEnd;
    bool InBox;
    bool WindowShows;
    std::size_t Boxes;
  };
  const Case cases[] = {
      {"a failure left, the window shows", true, true, true, 1},
      {"a failure left, the window is gone", true, true, false, 0},
      {"a failure left, ended by a signal", true, false, true, 0},
      {"the first failure after the end", false, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    UseRegistryFolder(FDir / "registry");
    QWidget window;
    if (c.WindowShows) window.show();
    WatchSettingsSaving(&window);
    QCoreApplication::processEvents();
    ASSERT_TRUE(Messages.empty());
    if (c.FailBeforeTheEnd) FailOneSave();
    testing::internal::CaptureStderr();
    EndSettingsWatch(c.InBox);
    EXPECT_EQ(Messages.size(), c.Boxes) << "at the end, before the loop runs again";
    if (!c.FailBeforeTheEnd) FailOneSave();
    SetRegistrySaveFailureForTest(true);
    SaveThreeTimes();
    SetRegistrySaveFailureForTest(false);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Messages.size(), c.Boxes);
    const std::string line = "Die Einstellungen können nicht in „" + (FDir / "registry" / "user.reg").string() + "“";
    const std::size_t first = said.find(line);
    if (c.Boxes == 1) {
      EXPECT_EQ(first, std::string::npos) << said;
    } else {
      EXPECT_NE(first, std::string::npos) << said;
      EXPECT_EQ(said.find(line, first + 1), std::string::npos) << said;
    }
  }
}

}  // namespace
