/*
 * Drives the directory chooser frame, the box and the edit that open it in a dialog, and the
 * folder manager that presets and stores their folders. The fixture builds a frame over a
 * temporary tree, answers message boxes from a list while recording their texts, and counts
 * confirmations. Plain tests type keys, click tree rows and call the OK handler directly. The
 * dialog test hands its clicks to a driver first, because Execute and ButtonClick do not return
 * until the dialog closes.
 */
#include "views/widgets/FolderManagerWrapper.h"
#include "views/widgets/VETDirectoryBox.h"
#include "views/widgets/VETDirectoryEdit.h"
#include "views/widgets/VETDirectoryFrameUnit.h"

#include "framework/FilenameTools.h"
#include "framework/FolderManagerImp.h"
#include "framework/TempFolder.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/ModalDialogDriver.h"
#include "views/SettingsTestTools.h"

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A chooser over a temporary tree; the message boxes answer from a queue.
class VETDirectoryFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::filesystem::create_directories(Temp / "a/b");
    // The handler captures the fixture, so it must not outlive it. The former handler is kept here
    // and TearDown puts it back.
    FKeptBoxes = SetMessageBoxHandler([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
      Boxes.push_back(text);
      // With no answer queued a box gets mrCancel, so an unexpected question confirms nothing.
      // Answers = {mrOk} serves one box, and the box after it is cancelled.
      const TModalResult answer = Answers.empty() ? mrCancel : Answers.front();
      if (!Answers.empty()) Answers.erase(Answers.begin());
      return answer;
    });
    Frame = std::make_unique<TVETDirectoryFrame>();
    Frame->OnOK = [this](TVETDirectoryFrame*) { ++OKs; };
  }
  void TearDown() override { SetMessageBoxHandler(FKeptBoxes); }

  // Sends one key event per character, so the frame sees each text on the way: typing a path that
  // ends in "a/b" passes through the one that ends in "a".
  void TypePath(const std::string& path) {
    Frame->DirectoryEdit->clear();
    QTest::keyClicks(Frame->DirectoryEdit, QString::fromStdString(path));
  }

  // Declared first and so destroyed last: the frame is gone before the tree it shows is removed.
  TTempFolder Temp;
  TMessageBoxHandler FKeptBoxes;
  std::vector<std::string> Boxes;
  std::vector<TModalResult> Answers;
  std::unique_ptr<TVETDirectoryFrame> Frame;
  int OKs = 0;
};

TEST_F(VETDirectoryFrameTest, TypingMovesTheTreeToTheNearestExistingFolder) {
  const struct {
    std::string Typed;
    std::string Focused;
  } cases[] = {
      {Temp / "a/b", Temp / "a/b"},
      {Temp / "a/b/missing", Temp / "a/b"},
      {Temp / "a/x/y/", Temp / "a"},
  };
  // One frame serves all cases, so each starts from the focus the last one left. The third has to
  // climb from "a/b" to "a", since neither "x" nor "y" exists.
  for (const auto& c : cases) {
    TypePath(c.Typed);
    EXPECT_EQ(Frame->FocusedFolder(), c.Focused) << c.Typed;
    EXPECT_EQ(Frame->DirectoryEdit->text().toStdString(), c.Typed) << "the typed text stays";
    // The directory is the typed text with a closing separator, not the focused folder:
    // "a/b/missing" gives "a/b/missing/" while the focus is on "a/b". A separator already typed is
    // not doubled.
    EXPECT_EQ(Frame->GetDirectory(), IncludeTrailingBackslash(c.Typed));
  }
  // The tree's focus names the directory; no row names none.
  Frame->ClickFolder(Temp / "a");
  EXPECT_EQ(Frame->GetDirectory(), Temp / "a/");
  Frame->ClickFolder("");
  EXPECT_EQ(Frame->GetDirectory(), "");
  EXPECT_FALSE(Frame->OKBtn->isEnabled());

  // The trash is not in the tree.
  std::filesystem::create_directories(Temp / "data/Trash");
  // The home trash is the folder "Trash" below XDG_DATA_HOME, so this makes the folder created
  // above the trash. The second frame is built after the change.
  viewstest::TScopedEnvironment dataHome("XDG_DATA_HOME", (Temp / "data").c_str());
  TVETDirectoryFrame withoutTrash;
  withoutTrash.ClickFolder(Temp / "data");
  EXPECT_EQ(withoutTrash.FocusedFolder(), Temp / "data");
  // No row stands for the trash, so this click leaves the focus on "data" from the click before.
  withoutTrash.ClickFolder(Temp / "data/Trash");
  EXPECT_EQ(withoutTrash.FocusedFolder(), Temp / "data");
}

TEST_F(VETDirectoryFrameTest, OptionsDecideOKAndCreation) {
  // Must exist: OK follows the typed folder.
  Frame->SetOptions(vdoMustExist);
  TypePath(Temp / "a/new");
  EXPECT_FALSE(Frame->OKBtn->isEnabled());
  TypePath(Temp / "a");
  EXPECT_TRUE(Frame->OKBtn->isEnabled());
  Frame->OKBtnClick();
  EXPECT_EQ(OKs, 1);

  // Create after asking: Cancel keeps the chooser open and creates nothing,
  // OK creates the folder with its parents and confirms.
  Frame->SetOptions(vdoCreate | vdoAskCreate);
  // Two levels are absent, "new" and "deeper", so one confirmation has to create both.
  const std::string wanted = Temp / "a/new/deeper";
  TypePath(wanted);
  EXPECT_TRUE(Frame->OKBtn->isEnabled());
  Answers = {mrCancel};
  Frame->OKBtnClick();
  EXPECT_FALSE(Frame->GetConfirmed());
  EXPECT_EQ(OKs, 1);
  EXPECT_FALSE(std::filesystem::exists(wanted));
  // Stops the test here if no box came up, because the next check reads Boxes[0].
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Das Verzeichnis \"" + wanted + "\" ist nicht vorhanden. Soll es erstellt werden?");
  Answers = {mrOk};
  Frame->OKBtnClick();
  EXPECT_TRUE(Frame->GetConfirmed());
  EXPECT_EQ(OKs, 2);
  EXPECT_TRUE(std::filesystem::is_directory(wanted));

  // A folder that cannot be made: the message, and the chooser stays.
  Temp.Write("file");
  // Without vdoAskCreate no question comes first, so the one box expected is the error message.
  // "file" is a regular file, so no folder can be made below it.
  Frame->SetOptions(vdoCreate);
  TypePath(Temp / "file/sub");
  Boxes.clear();
  Frame->OKBtnClick();
  EXPECT_FALSE(Frame->GetConfirmed());
  EXPECT_EQ(Boxes, std::vector<std::string>{"Das Verzeichnis \"" + (Temp / "file/sub") +
                                            "\" kann nicht erstellt werden."});
}

// Relative paths are resolved against the working directory, which belongs to the whole process,
// so it is saved first and put back at the end.
TEST_F(VETDirectoryFrameTest, FullPathOptionKeepsTheLastPart) {
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(Temp.Path());
  Frame->SetOptions(vdoFullPath);
  const struct {
    const char* Typed;
    // "a/../a/new" is folded to "a/new" though that folder does not exist, "a/" keeps its closing
    // separator, and an empty text stays empty instead of turning into the working directory.
    std::string Directory;
  } cases[] = {{"a/b", Temp / "a/b"}, {"a/../a/new", Temp / "a/new"}, {"a/", Temp / "a/"}, {"", ""}};
  for (const auto& c : cases) {
    Frame->SetDirectory(c.Typed);
    EXPECT_EQ(Frame->DirectoryEdit->text().toStdString(), c.Directory) << c.Typed;
  }
  std::filesystem::current_path(saved);
}

TEST_F(VETDirectoryFrameTest, BoxAndEditAsFolderDialogs) {
  QWidget form;
  form.setObjectName("Form");
  QWidget panel(&form);  // no name: left out of the path
  auto* box = new TVETDirectoryBox(&panel);
  box->setObjectName("Dialog");
  auto* edit = new TVETDirectoryEdit(&panel);
  edit->setObjectName("Edit");
  QFileDialog* fileDialog = new QFileDialog(&form);
  fileDialog->setObjectName("Open");

  TFolderManager* manager = NewObject<TFolderManager>();
  // Holds a reference for the rest of the test, so the raw pointer stays valid while wrappers are
  // passed in and released.
  IPtr<IFolderManager> keep(manager);
  for (QObject* component : std::vector<QObject*>{box, edit, fileDialog}) {
    IPtr<IFolderDialog> dialog = TFolderManagerWrapper::Wrap(component);
    ASSERT_TRUE(dialog) << component->objectName().toStdString();
    // The context name joins the names of the component and its named ancestors with dots, as in
    // "Form.Dialog". The manager files its folders under this key.
    EXPECT_EQ(dialog->GetContextName(), "Form." + component->objectName().toStdString());
  }
  EXPECT_FALSE(TFolderManagerWrapper::Wrap(&form));

  // The box: preset by the manager, chosen in the chooser, stored.
  manager->GetContext("Form.Dialog")->LastFolders = {(Temp / "a")};
  manager->PrepareFolderDialog(TFolderManagerWrapper::Wrap(box).get(), "/", "");
  EXPECT_EQ(box->Directory, (Temp / "a"));
  {
    // The driver is set up before Execute, which blocks: its function runs once the dialog is up
    // and has to end it by a button, or Execute would not return.
    TModalDialogDriver<QDialog> user([&](QDialog& shown) {
      ASSERT_TRUE(box->Frame());
      EXPECT_EQ(&shown, box->Form());
      EXPECT_EQ(box->Frame()->FocusedFolder(), (Temp / "a"));
      EXPECT_EQ(shown.windowTitle().toStdString(), "Verzeichnis auswählen");
      box->Frame()->ClickFolder(Temp / "a/b");
      box->Frame()->OKBtn->click();
    });
    ASSERT_TRUE(box->Execute());
    EXPECT_TRUE(user.Shown());
  }
  // The clicked folder comes back with a closing separator, and the manager stores it in that
  // form.
  EXPECT_EQ(box->Directory, Temp / "a/b/");
  manager->StoreFolderDialog(TFolderManagerWrapper::Wrap(box).get(), "");
  EXPECT_EQ(manager->GetContext("Form.Dialog")->LastFolders, std::vector<std::string>{Temp / "a/b/"});

  // Cancel still hands back the chooser's folder.
  box->Directory = Temp / "a";
  {
    TModalDialogDriver<QDialog> user([&](QDialog&) { box->Frame()->CancelBtn->click(); });
    EXPECT_FALSE(box->Execute());
    EXPECT_TRUE(user.Shown());
  }
  // The directory was set without a closing separator. That it now has one shows the value came
  // back from the chooser although Execute answered false.
  EXPECT_EQ(box->Directory, Temp / "a/");

  // The edit: preset without its change event; the button takes a confirmed folder.
  int changes = 0;
  edit->OnChange = [&](TVETDirectoryEdit*) { ++changes; };
  TFolderManagerWrapper::Wrap(edit)->SetFolders("", Temp / "a");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(edit->Edit->text().toStdString(), Temp / "a");
  {
    TModalDialogDriver<QDialog> user([&](QDialog& shown) {
      EXPECT_EQ(shown.windowTitle().toStdString(), "Verzeichnis auswählen ...");
      auto* frame = shown.findChild<TVETDirectoryFrame*>();
      ASSERT_TRUE(frame);
      frame->ClickFolder(Temp / "a/b");
      frame->OKBtn->click();
    });
    edit->ButtonClick();
    EXPECT_TRUE(user.Shown());
  }
  EXPECT_EQ(edit->GetDirectory(), Temp / "a/b/");
  // One change in all: the preset through SetFolders raised none, and the confirmed dialog raised
  // one.
  EXPECT_EQ(changes, 1);

  // The file dialog reports the chosen file's folder and the file.
  fileDialog->setDirectory(QString::fromStdString(Temp / "a"));
  // Temp.Write creates the picture and gives its path, so the file exists by the time it is
  // selected.
  fileDialog->selectFile(QString::fromStdString(Temp.Write("a/pic.jpg")));
  manager->StoreFolderDialog(TFolderManagerWrapper::Wrap(fileDialog).get(), "");
  EXPECT_EQ(manager->GetContext("Form.Open")->LastFolders, std::vector<std::string>{Temp / "a/"});
  EXPECT_EQ(manager->GetContext("Form.Open")->RecentFolders, std::vector<std::string>{Temp / "a/pic.jpg"});
}

}  // namespace
