// Commands of the main window as the user meets them after the program's
// start: help (F1 and the options dialog's button).
#include "StartFixture.h"
#include "tests/RecordingXdgOpen.h"
#include "tests/framework/ui/ModalDialogDriver.h"

#include "browser/MainUnit.h"
#include "framework/AfterInitializationInt.h"
#include "framework/GlobalPaths.h"
#include "framework/ui/MessageBoxes.h"
#include "views/ProgramOptions.h"

#include <QAction>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using start_fixture::WaitFor;

namespace {

class MainWindowCommandsTest : public StartFixture {
protected:
  void SetUp() override {
    StartFixture::SetUp();
    // What the program's start runs once its units are up: among others the
    // settings of the sound, the wallpaper and the update check join the
    // program's settings, and so the options dialog.
    GetAfterInitialization()->Execute(true);
    SetMessageBoxHandler([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
      Messages.push_back(text);
      return mrOk;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler({});
    StartFixture::TearDown();
  }

  bool Start(TMainForm& form) {
    StartWith({"brisvue", Pictures.string()});
    form.UserViewsFolderOverride = (Root / "data/views/").string();
    form.resize(1000, 720);
    form.show();
    return WaitFor([&] { return !form.IsFormCreated(); });
  }

  std::vector<std::string> Messages;
};

}  // namespace

// "Hilfe" (F1) and the options dialog's "Hilfe": the help file through the
// desktop when it is there, else the note that there is none.
TEST_F(MainWindowCommandsTest, HelpShowsTheHelpFileOrSaysThereIsNone) {
  TMainForm form;
  ASSERT_TRUE(Start(form));
  ASSERT_TRUE(form.HelpContentAction->isEnabled());
  EXPECT_EQ(form.HelpContentAction->shortcut(), QKeySequence(Qt::Key_F1));

  form.HelpContentAction->trigger();
  EXPECT_EQ(Messages, std::vector<std::string>{"Keine Hilfe verfügbar"});

  Messages.clear();
  {
    TModalDialogDriver<TProgramOptionsForm> driver([&](TProgramOptionsForm& dialog) {
      ASSERT_TRUE(dialog.BitBtn3->isEnabled());
      dialog.BitBtn3->click();
    });
    form.ProgrammOptionenAction->trigger();
    EXPECT_TRUE(driver.Shown());
  }
  EXPECT_EQ(Messages, std::vector<std::string>{"Keine Hilfe verfügbar"});

  // With a help file beside the program, the desktop shows it.
  const std::string helpFile = ProgramFolder + "brisvue_de.chm";
  std::ofstream(helpFile) << "ITSF";
  TRecordingXdgOpen desktop;
  ASSERT_TRUE(desktop.IsValid());
  Messages.clear();
  form.HelpContentAction->trigger();
  desktop.WaitUntilAllFinished();
  EXPECT_EQ(desktop.Recorded(), (std::vector<std::string>{"1", helpFile}));
  EXPECT_TRUE(Messages.empty());
  // A desktop without a viewer for it: no help after all.
  ASSERT_TRUE(desktop.WriteScript("exit 3"));
  form.HelpContentAction->trigger();
  desktop.WaitUntilAllFinished();
  EXPECT_EQ(Messages, std::vector<std::string>{"Keine Hilfe verfügbar"});
  form.close();
}
