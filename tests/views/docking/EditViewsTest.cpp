// Managing the saved layouts: the list, the buttons, deleting and renaming
// with their questions and failures.
#include "views/docking/EditViewsUnit.h"

#include "framework/ui/MessageBoxes.h"

#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string ReplaceText = "Eine Ansicht mit dem Namen existiert bereits, möchten Sie sie überschreiben?";
const std::string InvalidNameText =
    "Der Name darf keine der folgenden Zeichen beinhalten: \\, /, :, *, ?, \", <, >, |";

// Both modal dialogs are replaced by scripts for the length of a test, so no click handler waits
// for a user. Answers and Typed feed the handlers from the front, while Messages and Offered
// record what the dialog asked.
class EditViewsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Folder = fs::path(Temp.path().toStdString()) / "Views";
    fs::create_directories(Folder);
    // The text is recorded before the answer is picked, so Messages keeps the order of questions
    // and failures. A box without a scripted answer gets mrOk, which is neither the mrYes nor the
    // mrNo a question waits for.
    FKeptBox = SetMessageBoxHandler([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
      Messages.push_back(text);
      if (Answers.empty()) return mrOk;
      const TModalResult answer = Answers.front();
      Answers.pop_front();
      return answer;
    });
    // Each script entry is the text typed; an empty script cancels.
    FKeptInput = SetInputQueryHandler([this](const std::string& caption, const std::string& prompt,
                                             std::string& value) {
      // Recorded before the typed text overwrites it, so Offered shows what the input field was
      // filled with at each asking.
      Offered.push_back(value);
      EXPECT_EQ(caption, "Ansicht umbenennen");
      EXPECT_EQ(prompt, "Bitte geben Sie einen neuen Namen für die Ansicht ein:");
      if (Typed.empty()) return false;
      value = Typed.front();
      Typed.pop_front();
      return true;
    });
  }
  // Both handlers capture this fixture, so the former ones must be back before it is destroyed.
  void TearDown() override {
    SetMessageBoxHandler(FKeptBox);
    SetInputQueryHandler(FKeptInput);
  }

  // Creating the parent folder lets a name such as "Eigene/Bilder.view" bring its own sub-folder.
  // The temporary stream closes at the end of the statement, so the content is on disk before a
  // dialog reads the folder.
  void Write(const std::string& name, const std::string& content) {
    fs::create_directories((Folder / name).parent_path());
    std::ofstream(Folder / name) << content;
  }
  // A missing file reads as an empty string, just like an empty file. Tests that care about the
  // difference ask fs::exists.
  std::string Read(const std::string& name) {
    std::ifstream in(Folder / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::vector<std::string> Items(const TEditViews& dialog) {
    std::vector<std::string> items;
    for (int i = 0; i < dialog.ListBox->count(); ++i) items.push_back(dialog.ListBox->item(i)->text().toStdString());
    return items;
  }
  // The match respects letter case, so "Arbeit" and "arbeit" are two rows. A failed ASSERT leaves
  // only this helper, and the test goes on with the selection it had.
  static void Select(TEditViews& dialog, const std::string& name) {
    const auto found = dialog.ListBox->findItems(QString::fromStdString(name), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name;
    dialog.ListBox->setCurrentItem(found[0]);
  }

  QTemporaryDir Temp;
  fs::path Folder;
  std::deque<TModalResult> Answers;
  std::vector<std::string> Messages;
  std::deque<std::string> Typed;
  std::vector<std::string> Offered;

private:
  TMessageBoxHandler FKeptBox;
  TInputQueryHandler FKeptInput;
};

}  // namespace

TEST_F(EditViewsTest, ListsTheLayoutsSortedAndEnablesTheButtonsOnlyForASelection) {
  Write("Zuletzt.view", "z");
  Write("arbeit.view", "a");
  Write("Eigene/Bilder.view", "b");
  Write("notiz.txt", "n");
  TEditViews dialog(Folder.string());
  EXPECT_EQ(dialog.windowTitle(), "Ansichten verwalten");
  // Three rules show here: the sub-folder is not part of the caption, "notiz.txt" is left out, and
  // sorting ignores case. In plain byte order "arbeit" would come last, after "Zuletzt".
  EXPECT_EQ(Items(dialog), (std::vector<std::string>{"arbeit", "Bilder", "Zuletzt"}));
  ASSERT_EQ(dialog.Files().size(), 3u);
  // Files runs parallel to the rows: entry 1 is the full path of row 1, with the sub-folder the
  // caption leaves out.
  EXPECT_EQ(fs::path(dialog.Files()[1]), Folder / "Eigene/Bilder.view");
  EXPECT_FALSE(dialog.RenameBtn->isEnabled());
  EXPECT_FALSE(dialog.DeleteBtn->isEnabled());
  Select(dialog, "Bilder");
  EXPECT_TRUE(dialog.RenameBtn->isEnabled());
  EXPECT_TRUE(dialog.DeleteBtn->isEnabled());
  // Clearing the selection keeps the current item, so the buttons have to follow the selection and
  // not the current row.
  dialog.ListBox->clearSelection();
  EXPECT_FALSE(dialog.DeleteBtn->isEnabled());

  // A folder that does not exist gives an empty list instead of an error.
  TEditViews empty((Folder / "missing").string());
  EXPECT_EQ(empty.ListBox->count(), 0);
  EXPECT_FALSE(empty.RenameBtn->isEnabled());
}

TEST_F(EditViewsTest, DeletingAsksFirstAndReportsAFileThatCannotBeDeleted) {
  Write("Arbeit.view", "a");
  Write("Bilder.view", "b");
  TEditViews dialog(Folder.string());
  Select(dialog, "Arbeit");
  Answers = {mrNo};
  dialog.DeleteBtnClick();
  EXPECT_TRUE(fs::exists(Folder / "Arbeit.view"));
  EXPECT_EQ(Messages, std::vector<std::string>{"Soll die Ansicht wirklich gelöscht werden?"});

  // Selected anew so that this round does not depend on what the refused deletion did to the
  // selection.
  Select(dialog, "Arbeit");
  Answers = {mrYes};
  dialog.DeleteBtnClick();
  EXPECT_FALSE(fs::exists(Folder / "Arbeit.view"));
  EXPECT_EQ(Items(dialog), std::vector<std::string>{"Bilder"});
  // A row is left, yet none is selected, so there is nothing the button could act on.
  EXPECT_FALSE(dialog.DeleteBtn->isEnabled());

  // Gone behind the dialog's back.
  Select(dialog, "Bilder");
  fs::remove(Folder / "Bilder.view");
  Messages.clear();
  Answers = {mrYes};
  dialog.DeleteBtnClick();
  // The question comes first and the failure second; the dialog does not notice the missing file
  // before asking.
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages[1], "Die Datei \"" + (Folder / "Bilder.view").string() + "\" kann nicht gelöscht werden.");
  // The row goes although the deletion failed, which brings the list in line with the folder.
  EXPECT_EQ(dialog.ListBox->count(), 0);
}

TEST_F(EditViewsTest, ChangingOnlyTheLetterCaseRenamesWithoutAsking) {
  Write("Arbeit.view", "a");
  TEditViews dialog(Folder.string());
  Select(dialog, "Arbeit");
  Typed = {"arbeit"};
  dialog.RenameBtnClick();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Offered, std::vector<std::string>{"Arbeit"});
  // This holds only where file names tell letter case apart; elsewhere the old spelling would
  // still find the renamed file.
  EXPECT_FALSE(fs::exists(Folder / "Arbeit.view"));
  EXPECT_EQ(Read("arbeit.view"), "a");
  EXPECT_EQ(Items(dialog), std::vector<std::string>{"arbeit"});
}

TEST_F(EditViewsTest, RenamingOntoAnotherLayoutAsksAndNoAsksForANameAgain) {
  // On a file system that tells letter case apart, "arbeit" is another layout.
  Write("Arbeit.view", "a");
  Write("arbeit.view", "other");
  TEditViews dialog(Folder.string());
  Select(dialog, "Arbeit");
  // One name is scripted for two askings. After mrNo the input comes up again, finds the script
  // empty and cancels, which ends the loop with both files untouched.
  Typed = {"arbeit"};
  Answers = {mrNo};
  dialog.RenameBtnClick();
  EXPECT_EQ(Messages, std::vector<std::string>{ReplaceText});
  // The second asking offers the name just refused, not the layout's present name.
  EXPECT_EQ(Offered, (std::vector<std::string>{"Arbeit", "arbeit"}));
  EXPECT_EQ(Read("arbeit.view"), "other");
  EXPECT_EQ(Read("Arbeit.view"), "a");

  Select(dialog, "Arbeit");
  Messages.clear();
  Typed = {"arbeit"};
  Answers = {mrYes};
  dialog.RenameBtnClick();
  EXPECT_EQ(Messages, std::vector<std::string>{ReplaceText});
  EXPECT_EQ(Read("arbeit.view"), "a");
  // The overwritten layout and the renamed one are the same file now, so a single row remains.
  EXPECT_EQ(Items(dialog), std::vector<std::string>{"arbeit"});
}

TEST_F(EditViewsTest, ARefusedNameIsAskedAgainAndTheUnchangedNameEnds) {
  Write("Eigene/Arbeit.view", "a");
  TEditViews dialog(Folder.string());
  Select(dialog, "Arbeit");
  // The slash gets the first name refused. The second is accepted with its outer blanks trimmed,
  // so the file becomes "Neu.view".
  Typed = {"Arbeit/Neu", " Neu "};
  dialog.RenameBtnClick();
  EXPECT_EQ(Messages, std::vector<std::string>{InvalidNameText});
  EXPECT_EQ(Offered, (std::vector<std::string>{"Arbeit", "Arbeit/Neu"}));
  // Renamed within its own sub-folder.
  EXPECT_EQ(Read("Eigene/Neu.view"), "a");

  Select(dialog, "Neu");
  Messages.clear();
  // An unchanged name has to end before the check for an existing file, or the layout would be
  // found to be in its own way.
  Typed = {"Neu"};
  dialog.RenameBtnClick();
  EXPECT_TRUE(Messages.empty());
  EXPECT_TRUE(fs::exists(Folder / "Eigene/Neu.view"));
}

TEST_F(EditViewsTest, AFailedRenameNamesBothFiles) {
  Write("Arbeit.view", "a");
  // A folder in the target's place counts as existing, so the question is asked, and a file cannot
  // be renamed onto it even after mrYes. The failure thus needs no special file permissions.
  fs::create_directories(Folder / "Ordner.view");
  TEditViews dialog(Folder.string());
  Select(dialog, "Arbeit");
  Typed = {"Ordner"};
  Answers = {mrYes};
  dialog.RenameBtnClick();
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_EQ(Messages[0], ReplaceText);
  EXPECT_EQ(Messages[1], "Die Datei \"" + (Folder / "Arbeit.view").string() + "\" kann nicht nach \"" +
                             (Folder / "Ordner.view").string() + "\" umbenannt werden.");
  // The failed rename leaves the source with its content.
  EXPECT_EQ(Read("Arbeit.view"), "a");
}
