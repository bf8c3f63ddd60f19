// Saving a layout under a name: the name rules, the listed names, asking
// again after a refused name or a "No" to replacing, and the failures.
#include "views/docking/ViewNameUnit.h"

#include "framework/ui/MessageBoxes.h"
#include "views/docking/ViewManager.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A manager whose layout is one line naming the file, or that fails to write.
class TRecordingManager : public TViewManager {
public:
  TRecordingManager() : TViewManager(nullptr) {}
  bool SaveToFile(const std::string& fileName) override {
    // Recorded before the Writable check, so Saved also lists attempts that fail. An empty Saved
    // means that writing was not even tried.
    Saved.push_back(fileName);
    if (!Writable) return false;
    // The stream does not create folders, so a file appears here only if the caller made the
    // folder first.
    std::ofstream(fileName) << "layout";
    return true;
  }
  bool Writable = true;
  std::vector<std::string> Saved;
};

// Creates the missing parent folders too. The content does not matter, since the tests look at
// names and existence.
void Touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

// Answers the name dialog and the message boxes from scripts and records
// what they were shown.
class ViewNameTest : public ::testing::Test {
protected:
  // One showing of the dialog. Ok defaults to true, so {"Arbeit"} confirms the name and {"Arbeit",
  // false} cancels with that text in the edit.
  struct TRound {
    std::string Typed;  // the text the user leaves in the edit
    bool Ok = true;
  };

  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    // Ends in a slash, so tests can append a file name directly. The folder is not created here,
    // which lets a test check that saving does so.
    Folder = Temp.path().toStdString() + "/Presets/Views/";
    FKeptShow = SetViewNameShowHandler([this](TViewName& dialog) {
      // Text and list are taken down before the script types anything, so they show what the
      // dialog offered when it opened.
      TextsShown.push_back(dialog.NameEdit->currentText().toStdString());
      std::vector<std::string> items;
      for (int i = 0; i < dialog.NameEdit->count(); ++i) items.push_back(dialog.NameEdit->itemText(i).toStdString());
      ListsShown.push_back(items);
      // With the script used up the dialog counts as cancelled. One showing too many then ends the
      // save instead of repeating forever, and it is still recorded.
      if (Rounds.empty()) return false;
      const TRound round = Rounds.front();
      Rounds.pop_front();
      dialog.NameEdit->setEditText(QString::fromStdString(round.Typed));
      return round.Ok;
    });
    FKeptBox = SetMessageBoxHandler([this](const std::string& text, TMsgDlgType, TMsgDlgButtons) {
      Messages.push_back(text);
      // Boxes without a scripted answer are simply confirmed; only the replace question needs
      // mrYes or mrNo.
      if (Answers.empty()) return mrOk;
      const TModalResult answer = Answers.front();
      Answers.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    // Both handlers capture this fixture, so they must be gone before it is destroyed.
    SetViewNameShowHandler(FKeptShow);
    SetMessageBoxHandler(FKeptBox);
  }

  QTemporaryDir Temp;
  std::string Folder;
  TRecordingManager Manager;
  std::deque<TRound> Rounds;
  std::deque<TModalResult> Answers;
  std::vector<std::string> TextsShown;
  std::vector<std::vector<std::string>> ListsShown;
  std::vector<std::string> Messages;

private:
  TViewNameShowHandler FKeptShow;
  TMessageBoxHandler FKeptBox;
};

const std::string ViewNameInvalidText =
    "Der Name darf keine der folgenden Zeichen beinhalten: \\, /, :, *, ?, \", <, >, |";
const std::string ViewNameReplaceText = "Eine Ansicht mit dem Namen existiert bereits, möchten Sie sie überschreiben?";

}  // namespace

TEST(ViewNameRules, NamesAreCheckedAfterTrimming) {
  // Spaces around a name do not count, so "   " is as empty as "" and " . " is refused like ".".
  // Two dots pass, as do inner spaces and umlauts. Each of the nine characters in the message has
  // a case of its own.
  const std::pair<const char*, bool> cases[] = {
      {"Arbeit", true},      {" Bildbearbeitung 2 ", true}, {"..", true},        {"Ä-Ansicht", true},
      {"", false},           {"   ", false},                {"\t\n", false},     {".", false},
      {" . ", false},        {"a\\b", false},               {"a/b", false},      {"a:b", false},
      {"a*b", false},        {"a?b", false},                {"a\"b", false},     {"a<b", false},
      {"a>b", false},        {"a|b", false},                {"a/b/x", false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(IsValidViewName(name), valid) << '"' << name << '"';
  EXPECT_EQ(InvalidViewNameText(), ViewNameInvalidText);
}

TEST(ViewNameRules, TheLastComponentOfANameIsKept) {
  // Both slash and backslash separate components, and a name ending in a separator has an empty
  // last component.
  const std::pair<const char*, const char*> cases[] = {
      {"a/b/x", "x"}, {"a\\b\\x", "x"}, {"x", "x"}, {"../x", "x"}, {"a/", ""},
  };
  for (const auto& [name, last] : cases) EXPECT_EQ(LastNameComponent(name), last) << name;
  EXPECT_EQ(TrimViewName("\t Arbeit  "), "Arbeit");
}

TEST(ViewNameRules, LayoutFilesAreFoundInSubFoldersAndSortedWithoutRegardToCase) {
  QTemporaryDir temp;
  const fs::path folder = temp.path().toStdString();
  // Three of these count: the extension matches in either case and at any depth. A bare "view",
  // the nameless ".view", a further ".bak" and the folder made below do not.
  for (const char* name : {"b.view", "sub/A.view", "sub/deep/C.VIEW", "c.txt", "view", ".view", "d.view.bak"})
    Touch(folder / name);
  fs::create_directories(folder / "folder.view");
  std::vector<std::string> names;
  for (const std::string& file : FindViewFiles(folder.string(), "view")) names.push_back(ViewFileDisplayName(file));
  // The order follows the path, not the displayed name: "b.view" comes before "sub/A.view",
  // although A alone would sort before b.
  EXPECT_EQ(names, (std::vector<std::string>{"b", "A", "C"}));
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(FindViewFiles((folder / "missing").string(), "view").empty());
}

TEST(ViewNameDialog, ShowingSelectsTheName) {
  TViewName dialog;
  dialog.NameEdit->setEditText("Arbeit");
  dialog.show();
  // The whole name is selected on showing, so typing replaces it.
  EXPECT_EQ(dialog.NameEdit->lineEdit()->selectedText(), "Arbeit");
  EXPECT_EQ(dialog.windowTitle(), "Ansicht speichern");
  dialog.hide();
}

// The prompt was cut off where the font is wider than the dialog's design
// width allows: the label and the dialog now grow with the text.
TEST(ViewNameDialog, ThePromptIsShownWhole) {
  const QFont kept = QApplication::font();
  // Zero keeps the application's font; 14 points forces a text that needs more room than usual.
  for (int points : {0, 14}) {
    SCOPED_TRACE(points);
    if (points > 0) {
      QFont wide = kept;
      wide.setPointSize(points);
      QApplication::setFont(wide);
    }
    TViewName dialog;
    const QString prompt = dialog.Label1->text();
    EXPECT_EQ(prompt, "Bitte geben Sie einen beschreibenden Namen für die Ansicht ein:");
    EXPECT_GE(dialog.Label1->width(), dialog.Label1->fontMetrics().horizontalAdvance(prompt));
    // QRect::right is the last column inside the rectangle, so the largest value that still fits
    // is width - 1.
    EXPECT_LE(dialog.Label1->geometry().right(), dialog.width() - 1);
    EXPECT_LE(dialog.NameEdit->geometry().right(), dialog.width() - 1);
    EXPECT_LT(dialog.Label1->geometry().bottom(), dialog.NameEdit->y());
    // The design size stays the least.
    EXPECT_GE(dialog.width(), 346);
    // Only the width gives way to a long prompt; the height stays the same with the larger font as
    // well.
    EXPECT_EQ(dialog.height(), 121);
  }
  // The font applies to the whole application and would otherwise carry over into later tests.
  QApplication::setFont(kept);
}

TEST_F(ViewNameTest, ANewNameIsSavedInTheFolderWhichIsCreated) {
  Rounds = {{"  Arbeit "}};
  EXPECT_TRUE(SaveViewAs(&Manager, Folder, "view"));
  // The spaces around the typed name are gone from the file name, and folder and extension are
  // added.
  EXPECT_EQ(Manager.Saved, (std::vector<std::string>{Folder + "Arbeit.view"}));
  EXPECT_TRUE(fs::is_regular_file(Folder + "Arbeit.view"));
  EXPECT_TRUE(Messages.empty());
  ASSERT_EQ(TextsShown.size(), 1u);
  EXPECT_EQ(TextsShown[0], "");
}

TEST_F(ViewNameTest, TheListOffersTheSavedNames) {
  Touch(fs::path(Folder) / "Zuletzt.view");
  Touch(fs::path(Folder) / "Eigene/Arbeit.view");
  // Cancelling at once is enough: the list is filled before the dialog is shown, and nothing is
  // saved.
  Rounds = {{"", false}};
  EXPECT_FALSE(SaveViewAs(&Manager, Folder, "view"));
  ASSERT_EQ(ListsShown.size(), 1u);
  EXPECT_EQ(ListsShown[0], (std::vector<std::string>{"Arbeit", "Zuletzt"}));
  EXPECT_EQ(TextsShown[0], "");
  EXPECT_TRUE(Manager.Saved.empty());
}

TEST_F(ViewNameTest, ARefusedNameIsExplainedAndAskedAgainWithTheTextKept) {
  for (const char* name : {"", ".", "a/b/x", "Was?"}) {
    SCOPED_TRACE(name);
    Messages.clear();
    TextsShown.clear();
    // The first round confirms the bad name, the second cancels. In between the dialog must open
    // with the refused text still in the edit, even for "a/b/x", which is not cut down to "x".
    Rounds = {{name}, {name, false}};
    EXPECT_FALSE(SaveViewAs(&Manager, Folder, "view"));
    EXPECT_EQ(Messages, std::vector<std::string>{ViewNameInvalidText});
    EXPECT_EQ(TextsShown, (std::vector<std::string>{"", name}));
  }
  EXPECT_TRUE(Manager.Saved.empty());
}

TEST_F(ViewNameTest, NoToReplacingShowsTheDialogAgainWithTheTextKept) {
  Touch(fs::path(Folder) / "Arbeit.view");
  Rounds = {{"Arbeit"}, {"Arbeit"}};
  // The same name is confirmed twice and the question comes each time. No leads back to the
  // dialog, yes writes the file, so there is one save for two questions.
  Answers = {mrNo, mrYes};
  EXPECT_TRUE(SaveViewAs(&Manager, Folder, "view"));
  EXPECT_EQ(TextsShown, (std::vector<std::string>{"", "Arbeit"}));
  EXPECT_EQ(Messages, (std::vector<std::string>{ViewNameReplaceText, ViewNameReplaceText}));
  EXPECT_EQ(Manager.Saved, (std::vector<std::string>{Folder + "Arbeit.view"}));
}

TEST_F(ViewNameTest, AFailedWriteIsReportedWithThePath) {
  Manager.Writable = false;
  Rounds = {{"Arbeit"}};
  EXPECT_FALSE(SaveViewAs(&Manager, Folder, "view"));
  EXPECT_EQ(Messages,
            std::vector<std::string>{"Die Datei \"" + Folder + "Arbeit.view\" kann nicht gespeichert werden."});
  // A failed write ends the save with the message; the dialog is not shown again.
  EXPECT_EQ(TextsShown.size(), 1u);
}

// A folder that cannot be made fails the save, and the user learns why.
TEST_F(ViewNameTest, AFolderThatCannotBeMadeIsReported) {
  // A plain file takes the place of the parent folder, so no folder can be created beneath it on
  // any platform.
  Touch(Temp.path().toStdString() + "/Datei");
  Rounds = {{"Arbeit"}};
  const std::string folder = Temp.path().toStdString() + "/Datei/Views/";
  EXPECT_FALSE(SaveViewAs(&Manager, folder, "view"));
  EXPECT_EQ(Messages, std::vector<std::string>{"Die Datei \"" + folder + "Arbeit.view\" kann nicht gespeichert werden.\n\n"
                                               "Der Ordner \"" + folder + "\" kann nicht angelegt werden."});
  // Without the folder the manager is not asked to write at all.
  EXPECT_TRUE(Manager.Saved.empty());
}
