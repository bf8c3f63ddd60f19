// The file operations on temporary folders. HOME and XDG_DATA_HOME point
// below the test's own folder, so the trash used is the test's, and every
// question is answered by a scripted handler.
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "browser/mainwindow/ShellFileOperations.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/ModalDialogDriver.h"
#include "platform/Clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using R = TFileOperationResult;

// Holds one environment variable's value for the lifetime of the object and puts it back on
// destruction. An unset variable is remembered as unset, not as empty, so a test that sets it
// leaves no trace for the tests after it in the same process.
class TSavedEnv {
public:
  explicit TSavedEnv(const char* name) : Name(name) {
    // The text is copied at once, because a later setenv may change or free what getenv points at.
    if (const char* value = std::getenv(name)) Old = value;
  }
  ~TSavedEnv() {
    if (Old) ::setenv(Name, Old->c_str(), 1);
    else ::unsetenv(Name);
  }

private:
  // The pointer itself is kept, not a copy of the name, so the name must outlive the object; the
  // fixture passes literals.
  const char* Name;
  std::optional<std::string> Old;
};

// Gives each test its own folder tree below Root and a scripted partner for the questions. A test
// queues Answers, runs an operation, then compares the outcomes with Questions, Reports and what
// is on disk. Environment, working folder, question handler, write check and clock belong to the
// whole process, so all of them are put back when the test ends.
class ShellFileOperationsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Temp.isValid());
    Root = Temp.path().toStdString();
    fs::create_directories(Root + "/home");
    fs::create_directories(Root + "/src");
    fs::create_directories(Root + "/dst");
    fs::create_directories(Root + "/cwd");
    ::setenv("HOME", (Root + "/home").c_str(), 1);
    // Missing on purpose: the trash must create it.
    ::setenv("XDG_DATA_HOME", (Root + "/data/share").c_str(), 1);
    // Read before the change below, since TearDown needs the folder the process started in.
    OldCwd = fs::current_path();
    // The working folder starts empty and is checked in TearDown, so a file written by a relative
    // path by mistake shows up as a failure.
    fs::current_path(Root + "/cwd");
    // The handler captures this fixture, so it must be replaced before the fixture is destroyed;
    // TearDown does that with the handler saved here.
    SavedHandler = SetFileQuestionHandler([this](const TFileQuestion& question) {
      // Reports of failures come through the same handler as real questions. They are sorted out
      // first, so a report uses up no scripted answer and does not count in Questions.
      if (question.Kind == TFileQuestionKind::DeleteFailed || question.Kind == TFileQuestionKind::CopyFailed ||
          question.Kind == TFileQuestionKind::MoveFailed) {
        Reports.push_back(question);
        return TFileAnswer::Yes;
      }
      Questions.push_back(question);
      // A question the test did not expect fails the test and is answered with Cancel, the answer
      // that loses no file, instead of reading from an empty queue.
      if (Answers.empty()) {
        ADD_FAILURE() << "unexpected question about " << (question.Files.empty() ? "" : question.Files.front());
        return TFileAnswer::Cancel;
      }
      const TFileAnswer answer = Answers.front();
      Answers.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    SetFileQuestionHandler(SavedHandler);
    SetFolderWriteCheck(nullptr);
    ClearTestClock();
    // The process must leave the temporary folder before that is removed; otherwise the next SetUp
    // would ask for a current path that no longer exists.
    fs::current_path(OldCwd);
    // A leftover answer means that fewer questions were asked than the test scripted. Together
    // with the check for an unexpected question this pins the number of questions from both sides.
    EXPECT_TRUE(Answers.empty()) << "answers left over";
    // Nothing may land in the working folder.
    EXPECT_TRUE(fs::is_empty(Root + "/cwd"));
  }

  // Writes a file at a path relative to Root, creating its parent folders and replacing earlier
  // content, and returns the full path. The stream is a temporary that closes at the end of its
  // statement, so the content is in the file before an operation under test opens it.
  std::string Make(const std::string& path, const std::string& content) {
    const std::string full = Root + "/" + path;
    fs::create_directories(fs::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << content;
    return full;
  }
  // A file that cannot be opened reads as empty text. Comparing with non-empty content therefore
  // also proves that the file is there.
  static std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // lstat looks at the entry itself and does not follow links, so a link counts as existing even
  // when its target is gone, and a deleted link counts as gone even when its target remains.
  static bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
  }
  // The names in a folder, hidden ones included.
  static std::set<std::string> Names(const std::string& folder) {
    // A set, because a folder is listed in no particular order.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
  // Reduces the outcomes to their results in the same order, so one comparison checks both the
  // number of outcomes and which file got which result.
  static std::vector<R> Results(const TFileOperationOutcomes& outcomes) {
    std::vector<R> results;
    for (const TFileOperationOutcome& outcome : outcomes) results.push_back(outcome.Result);
    return results;
  }

  // Removes the whole tree when the fixture is destroyed, which is after TearDown has moved the
  // process out of it.
  QTemporaryDir Temp;
  std::string Root;
  // As members these two read the variables while the fixture is constructed, before SetUp changes
  // them, and restore them after TearDown.
  TSavedEnv SavedHome{"HOME"};
  TSavedEnv SavedDataHome{"XDG_DATA_HOME"};
  fs::path OldCwd;
  TFileQuestionHandler SavedHandler;
  // The folder's entries can no longer be changed, as for a user without
  // the right to write it (the superuser has that right everywhere).
  void RefuseWritesTo(const std::string& folder) {
    fs::create_directories(folder);
    // The check answers with an errno value, where 0 allows the write. The comparison is by exact
    // text, so the folder has to be spelled as the operation will ask for it, and folders below it
    // are not covered. It stays in force until TearDown takes it out, and a second call replaces
    // the first.
    SetFolderWriteCheck([folder](const std::string& asked) { return asked == folder ? EACCES : 0; });
  }

  // Taken from the front, one for each question, so they stand in the order the questions are
  // expected.
  std::deque<TFileAnswer> Answers;
  // Questions in the order asked. They add up over several operations in one test, so a test that
  // counts them again clears the list in between.
  std::vector<TFileQuestion> Questions;
  // The reports of files that could not be deleted, copied or moved.
  std::vector<TFileQuestion> Reports;
};

TEST_F(ShellFileOperationsTest, EmptyListsDoNothing) {
  EXPECT_TRUE(ShellDeleteFiles({}).empty());
  EXPECT_TRUE(ShellDeleteFilesWithFlags({}, fofAllowUndo).empty());
  EXPECT_TRUE(CopyFilesTo(Root + "/dst", {}, 0).empty());
  EXPECT_TRUE(MoveFilesTo(Root + "/dst", {}, 0).empty());
  EXPECT_TRUE(Questions.empty());
  // Not even the trash folder may be created when there is nothing to put into it.
  EXPECT_FALSE(Exists(Root + "/data/share/Trash"));
}

TEST_F(ShellFileOperationsTest, TrashKeepsTheOriginalPathInATrashBelowTheDataFolder) {
  // Once with the data folder missing, once with it present.
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "data folder present" : "data folder missing");
    // The first folder is the missing one that SetUp also names; the second is created just below,
    // before the operation runs.
    const std::string dataHome = Root + (present ? "/data2" : "/data/share");
    if (present) fs::create_directories(dataHome);
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    // The "%41" is the trap in this name: if the percent sign were stored as it is, decoding would
    // turn "100%41" into "100A" and the path would no longer match. The file is made anew in each
    // round, as the round before has moved it away.
    const std::string file = Make("src/name with blanks & 100%41 ü.jpg", "picture");

    const TFileOperationOutcomes outcomes = ShellDeleteFilesWithFlags({file}, fofAllowUndo);
    ASSERT_EQ(Results(outcomes), std::vector<R>{R::Trashed});
    EXPECT_TRUE(Questions.empty());
    EXPECT_FALSE(Exists(file));
    const std::string inTrash = outcomes[0].Target;
    // With start position 0, rfind can match at the very beginning or not at all, so this tests
    // the prefix.
    ASSERT_EQ(inTrash.rfind(dataHome + "/Trash/files/", 0), 0u) << inTrash;
    EXPECT_EQ(Read(inTrash), "picture");

    // The info file is found through the name the file has in the trash, not its original name,
    // since the two can differ.
    const std::string info =
        Read(dataHome + "/Trash/info/" + fs::path(inTrash).filename().string() + ".trashinfo");
    const std::size_t at = info.find("Path=");
    ASSERT_NE(at, std::string::npos) << info;
    // The value runs from behind "Path=" to the end of that line. After the heading "[Trash Info]"
    // and its line break, "Path=" stands at 13, so the value begins at 18, and its length is the
    // position of the next line break less 18.
    const std::string stored = info.substr(at + 5, info.find('\n', at) - at - 5);
    EXPECT_EQ(QUrl::fromPercentEncoding(QByteArray::fromStdString(stored)).toStdString(), file);
  }
}

// Trashes two files of one non-UTF-8 name and checks that the bytes survive both in the file name
// and in the info file. In the literal, each hexadecimal escape has to be followed by a character
// that is no hexadecimal digit, here "t" or a blank, or that character would become part of the
// escape.
TEST_F(ShellFileOperationsTest, ANameThatIsNotUtf8GoesToTheTrashUnderItsOwnBytes) {
  // "Bild été 100%.jpg" in Windows-1252: not UTF-8.
  const std::string name = "Bild \xE9t\xE9 100%.jpg";
  const std::string trash = Root + "/data/share/Trash";
  // The info file's original path as its bytes (stored as printable ASCII:
  // percent-encoded), and its deletion date.
  const auto info = [&](const std::string& inTrash, std::string& date) {
    const std::string text = Read(trash + "/info/" + fs::path(inTrash).filename().string() + ".trashinfo");
    std::smatch match;
    // The whole text has to match, so an extra line or a missing last line break fails. The class
    // from "!" to "~" excludes blanks and bytes above ASCII, which means a path stored without
    // encoding does not match.
    static const std::regex layout("^\\[Trash Info\\]\nPath=([!-~]*)\nDeletionDate=([^\n]*)\n$");
    if (!std::regex_match(text, match, layout)) {
      // The empty path returned here cannot equal the expected one, so the caller's comparison
      // fails as well.
      ADD_FAILURE() << text;
      return std::string();
    }
    date = match[2];
    // Decoded as bytes and not as a QString: "%E9" has to become the single byte E9 again, which
    // is not valid UTF-8 and would be lost on the way through a string.
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(match[1])).toStdString();
  };

  const std::string file = Make("src/" + name, "first");
  TFileOperationOutcomes outcomes = ShellDeleteFilesWithFlags({file}, fofAllowUndo);
  ASSERT_EQ(Results(outcomes), std::vector<R>{R::Trashed});
  EXPECT_TRUE(Questions.empty());
  const std::string first = outcomes[0].Target;
  // With the trash still empty the file keeps its own name, byte for byte.
  EXPECT_EQ(first, trash + "/files/" + name);
  EXPECT_EQ(Read(first), "first");
  std::string date;
  EXPECT_EQ(info(first, date), file);
  EXPECT_TRUE(std::regex_match(date, std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"))) << date;

  // A second file of that name takes another name in the trash and keeps
  // its own original path.
  const std::string again = Make("src/" + name, "second");
  outcomes = ShellDeleteFilesWithFlags({again}, fofAllowUndo);
  ASSERT_EQ(Results(outcomes), std::vector<R>{R::Trashed});
  EXPECT_NE(outcomes[0].Target, first);
  EXPECT_EQ(Read(outcomes[0].Target), "second");
  EXPECT_EQ(info(outcomes[0].Target, date), again);
  // Two files and two info files: the second deletion neither replaced an entry of the first nor
  // left an extra one.
  EXPECT_EQ(Names(trash + "/files").size(), 2u);
  EXPECT_EQ(Names(trash + "/info").size(), 2u);
  EXPECT_EQ(Read(first), "first");
  // The trash is the user's alone.
  struct stat folder {};
  ASSERT_EQ(::stat(trash.c_str(), &folder), 0);
  // The mask drops the file type and the special bits, leaving the rights of owner, group and
  // others.
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST_F(ShellFileOperationsTest, AFolderThatRefusesWritesIsReportedWithTheSystemsReason) {
  RefuseWritesTo(Root + "/ro");
  const std::string a = Make("ro/a.jpg", "a");
  const std::string b = Make("ro/b.jpg", "b");
  const std::string c = Make("src/c.jpg", "c");
  // The system's text for an error can depend on the locale, so the expected reason is taken from
  // the same function and not written out.
  const std::string denied = std::strerror(EACCES);

  // The trash cannot take them, and deleting them for good fails too.
  Answers = {TFileAnswer::YesToAll};
  // The deletable file stands between the two refused ones. This shows that a failure does not
  // stop the run, and that the answer for all given at the first file also covers the third
  // without another question.
  EXPECT_EQ(Results(ShellDeleteFilesWithFlags({a, c, b}, fofAllowUndo)),
            (std::vector<R>{R::Failed, R::Trashed, R::Failed}));
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0].Kind, TFileQuestionKind::DeleteWhenTrashFailed);
  EXPECT_EQ(Questions[0].Reason, denied);
  // Both failures arrive in one report, with files and reasons in matching order.
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].Files, (std::vector<std::string>{a, b}));
  EXPECT_EQ(Reports[0].Reasons, (std::vector<std::string>{denied, denied}));
  EXPECT_TRUE(Exists(a) && Exists(b));
  EXPECT_FALSE(Exists(c));

  // For good, confirmed: the same report.
  Questions.clear();
  Reports.clear();
  Answers = {TFileAnswer::Yes};
  EXPECT_EQ(Results(ShellDeleteFiles({a})), std::vector<R>{R::Failed});
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].Reasons, std::vector<std::string>{denied});
  EXPECT_TRUE(Exists(a));
}

// Checks the texts the user reads, so the scripted question handler is taken out and the message
// boxes are caught instead. File names in Windows-1252 have to appear as readable text in them.
TEST_F(ShellFileOperationsTest, MessagesNameFilesAsTheCatalogShowsThem) {
  SetTestClock();
  SetFileQuestionHandler(nullptr);
  // One message box as it was asked for, kept to be compared afterwards.
  struct TBox {
    std::string Text;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
  };
  std::vector<TBox> boxes;
  std::deque<TModalResult> replies;
  const TMessageBoxHandler savedBoxes =
      SetMessageBoxHandler([&](const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
        boxes.push_back({text, type, buttons});
        // Without a reply left the box answers Cancel; the comparisons of the number of boxes then
        // tell that one too many was opened.
        if (replies.empty()) return mrCancel;
        const TModalResult reply = replies.front();
        replies.pop_front();
        return reply;
      });
  RefuseWritesTo(Root + "/ro");
  const std::string denied = std::strerror(EACCES);

  // "grüß.jpg" in Windows-1252.
  const std::string file = Make("ro/gr\xFC\xDF.jpg", "x");
  // Yes agrees to deleting for good, and Ok closes the report that this failed too.
  replies = {mrYes, mrOk};
  EXPECT_EQ(Results(ShellDeleteFilesWithFlags({file}, fofAllowUndo)), std::vector<R>{R::Failed});
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Text,
            "„grüß.jpg“ kann nicht in den Papierkorb verschoben werden. Soll es stattdessen endgültig gelöscht "
            "werden?\n\n" + denied);
  // The answers for all are offered even though a single file is being deleted.
  EXPECT_EQ(boxes[0].Buttons, MsgDlgButtons(mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel));
  EXPECT_EQ(boxes[1].Text, "„grüß.jpg“ konnte nicht gelöscht werden.\n\n" + denied);
  EXPECT_EQ(boxes[1].Type, mtError);

  // One confirmation, and one report naming the first ten and counting the rest.
  std::vector<std::string> files = {file};
  // Twelve files all fail. The first is written into this start of the text, the loop adds numbers
  // 2 to 10, which makes ten lines, and files 11 and 12 appear as the "2 weitere" at the end.
  std::string expected = "12 Objekte konnten nicht gelöscht werden:\n\ngrüß.jpg: " + denied;
  for (int i = 2; i <= 12; ++i) {
    const std::string name = "f" + std::to_string(i) + ".jpg";
    files.push_back(Make("ro/" + name, "x"));
    if (i <= 10) expected += "\n" + name + ": " + denied;
  }
  expected += "\n… und 2 weitere";
  boxes.clear();
  replies = {mrYes, mrOk};
  ShellDeleteFiles(files);
  ASSERT_EQ(boxes.size(), 2u);
  // Several files are counted in the question, whereas a single file is named, as the last check
  // of this test shows.
  EXPECT_EQ(boxes[0].Text, "Sollen diese 12 Objekte endgültig gelöscht werden?");
  EXPECT_EQ(boxes[1].Text, expected);
  boxes.clear();
  replies = {mrNo};
  ShellDeleteFiles({file});
  // After No nothing was tried, so nothing failed and no second box follows.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text, "Soll „grüß.jpg“ endgültig gelöscht werden?");
  // The handler refers to boxes and replies, which are locals of this test, so it must not outlive
  // them.
  SetMessageBoxHandler(savedBoxes);
}

// Runs with real message boxes. The deletion blocks inside its first question, so the checks run
// in the drivers' callbacks while that call is still going on: the first callback prepares the
// second before it answers.
TEST_F(ShellFileOperationsTest, AQuestionStandsOverTheProgressWindowAndIsAnsweredAtOnce) {
  SetTestClock();
  SetFileQuestionHandler(nullptr);
  // The trash takes none of them.
  ::setenv("XDG_DATA_HOME", (Make("blocker", "x") + "/share").c_str(), 1);
  const std::vector<std::string> files = {Make("src/\xE9t\xE9.jpg", "1"), Make("src/b.jpg", "2"),
                                          Make("src/c.jpg", "3")};
  // Finds the progress window by its object name among the visible top-level windows and returns
  // null when it is not shown.
  const auto progressWindow = []() -> QWidget* {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == "FileProgressWindow" && widget->isVisible()) return widget;
    return nullptr;
  };
  // Picks the button by the result stored on it and not by its label, so the test does not depend
  // on the wording.
  const auto click = [](QMessageBox& box, TModalResult result) {
    for (QAbstractButton* button : box.buttons())
      if (button->property(MessageBoxResultProperty).toInt() == result) return button->click();
    ADD_FAILURE() << "no button for " << result;
  };

  // Created only once the first box is open, so that it acts on the box after it. It is declared
  // out here because it has to live on after the first callback has returned.
  std::optional<TModalDialogDriver<QMessageBox>> second;
  bool secondShown = false;
  TModalDialogDriver<QMessageBox> first([&](QMessageBox& box) {
    EXPECT_NE(box.text().toStdString().find("„été.jpg“"), std::string::npos) << box.text().toStdString();
    EXPECT_EQ(progressWindow(), nullptr);
    // Long enough for the progress window: it still waits behind the open
    // question.
    AdvanceTestClock(1000);
    // Gives a window that is due the chance to appear, so that the check after it means something.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), &box);
    EXPECT_EQ(progressWindow(), nullptr);
    // Has to be in place before the click below, because that click lets the deletion go on to its
    // next question.
    second.emplace([&](QMessageBox& next) {
      secondShown = true;
      // Now the progress shows, and the next question stands over it.
      QWidget* progress = progressWindow();
      EXPECT_NE(progress, nullptr);
      EXPECT_EQ(next.parentWidget(), progress);
      EXPECT_EQ(QApplication::activeModalWidget(), &next);
      EXPECT_NE(next.text().toStdString().find("„b.jpg“"), std::string::npos) << next.text().toStdString();
      // Keeps b.jpg and, without a third box, c.jpg as well.
      click(next, mrNoToAll);
    });
    click(box, mrYes);
  });
  const TFileOperationOutcomes outcomes = ShellDeleteFilesWithFlags(files, fofAllowUndo);
  EXPECT_TRUE(first.Shown());
  EXPECT_TRUE(secondShown);
  // The agreed file counts as Done and not as Trashed, since it was deleted for good.
  EXPECT_EQ(Results(outcomes), (std::vector<R>{R::Done, R::Skipped, R::Skipped}));
  EXPECT_FALSE(Exists(files[0]));
  EXPECT_TRUE(Exists(files[1]) && Exists(files[2]));
  // The progress window may not stay open once the operation has returned.
  EXPECT_EQ(progressWindow(), nullptr);
}

TEST_F(ShellFileOperationsTest, WhenTheTrashFailsOnlyAnAgreedFileIsDeletedForGood) {
  // A data folder below a plain file cannot be made.
  ::setenv("XDG_DATA_HOME", (Make("blocker", "x") + "/share").c_str(), 1);
  const std::vector<std::string> files = {Make("src/a.jpg", "a"), Make("src/b c.jpg", "b"), Make("src/d.jpg", "d"),
                                          Make("src/e.jpg", "e")};

  // No for the first, yes for all from the second on: asked twice.
  Answers = {TFileAnswer::No, TFileAnswer::YesToAll};
  // The No holds for the first file alone, so the second is asked about again; the answer for all
  // given there deletes the third without a question.
  TFileOperationOutcomes outcomes = ShellDeleteFilesWithFlags({files[0], files[1], files[2]}, fofAllowUndo);
  EXPECT_EQ(Results(outcomes), (std::vector<R>{R::Skipped, R::Done, R::Done}));
  ASSERT_EQ(Questions.size(), 2u);
  EXPECT_EQ(Questions[0].Kind, TFileQuestionKind::DeleteWhenTrashFailed);
  EXPECT_EQ(Questions[0].Files, std::vector<std::string>{files[0]});
  // Just checked for being there, as the wording is not what matters here.
  EXPECT_FALSE(Questions[0].Reason.empty());
  EXPECT_TRUE(Exists(files[0]));
  EXPECT_FALSE(Exists(files[1]));
  EXPECT_FALSE(Exists(files[2]));

  // Cancel keeps this file and every later one.
  Questions.clear();
  Answers = {TFileAnswer::Cancel};
  // The first file is still there because it was answered with No above, so it can be used again.
  outcomes = ShellDeleteFilesWithFlags({files[0], files[3]}, fofAllowUndo);
  // The second file was never asked about, yet it counts as cancelled too and still gets its own
  // outcome.
  EXPECT_EQ(Results(outcomes), (std::vector<R>{R::Cancelled, R::Cancelled}));
  EXPECT_EQ(Questions.size(), 1u);
  EXPECT_TRUE(Exists(files[0]));
  EXPECT_TRUE(Exists(files[3]));
}

// Deletes two files, a link and a name that does not exist, first refused and then agreed to.
TEST_F(ShellFileOperationsTest, PermanentDeleteAsksOnceForAll) {
  const std::string target = Make("src/target.jpg", "keep me");
  const std::string link = Root + "/src/link.jpg";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  const std::vector<std::string> files = {Make("src/one.jpg", "1"), Make("src/two words.jpg", "2"), link,
                                          Root + "/src/missing.jpg"};

  Answers = {TFileAnswer::No};
  // The missing file is skipped like the others: after a No it is not even looked for, so there is
  // no failure to report.
  EXPECT_EQ(Results(ShellDeleteFiles(files)), (std::vector<R>{R::Skipped, R::Skipped, R::Skipped, R::Skipped}));
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0].Kind, TFileQuestionKind::ConfirmDelete);
  EXPECT_EQ(Questions[0].Files, files);
  EXPECT_TRUE(Exists(files[0]) && Exists(files[1]) && Exists(link));

  EXPECT_TRUE(Reports.empty());

  Answers = {TFileAnswer::Yes};
  // The missing file fails on its own and leaves the results of the other three as they are.
  EXPECT_EQ(Results(ShellDeleteFiles(files)), (std::vector<R>{R::Done, R::Done, R::Done, R::Failed}));
  EXPECT_FALSE(Exists(files[0]) || Exists(files[1]) || Exists(link));
  // The one failure is reported, with its reason.
  ASSERT_EQ(Reports.size(), 1u);
  EXPECT_EQ(Reports[0].Files, std::vector<std::string>{files[3]});
  EXPECT_EQ(Reports[0].Reasons, std::vector<std::string>{"Die Datei gibt es nicht."});
  // The link went, not what it pointed at.
  EXPECT_EQ(Read(target), "keep me");
  // Without the trash flag the trash stays untouched.
  EXPECT_FALSE(Exists(Root + "/data/share/Trash"));
}

// Copy and move share the handling of name collisions.
class CollisionTest : public ShellFileOperationsTest, public ::testing::WithParamInterface<bool> {
protected:
  // The parameter chooses the operation: true moves, false copies.
  TFileOperationOutcomes Run(const std::vector<std::string>& files) {
    return GetParam() ? MoveFilesTo(Root + "/dst", files, 0) : CopyFilesTo(Root + "/dst", files, 0);
  }
  // Makes five sources, four of which meet an old file in the target folder. The free one,
  // new.jpg, stands between the second and the third collision, so the tests can see what an
  // answer means for a file that needs no question. A new file's content is "new " and its name,
  // an existing one's is "old".
  std::vector<std::string> Sources() {
    std::vector<std::string> files;
    for (const char* name : {"a 1.jpg", "b 2.jpg", "new.jpg", "c 3.jpg", "d 4.jpg"}) {
      files.push_back(Make(std::string("src/") + name, std::string("new ") + name));
      if (std::string(name) != "new.jpg") Make(std::string("dst/") + name, "old");
    }
    return files;
  }
  // Checks both ends of one file. The source is gone in one case alone, a move that took place:
  // after a copy it remains, and a skipped file remains under both operations.
  void ExpectTarget(const char* name, bool replaced) {
    EXPECT_EQ(Read(Root + "/dst/" + name), replaced ? std::string("new ") + name : "old") << name;
    EXPECT_EQ(Exists(Root + "/src/" + name), !(GetParam() && replaced)) << name;
  }
};

// Yes replaces "a 1", No keeps "b 2", new.jpg passes without a question, and the answer for all at
// "c 3" also covers "d 4". That makes three questions for four collisions, and the third is about
// "c 3".
TEST_P(CollisionTest, EachCollisionIsAskedUntilAnAnswerForAll) {
  const std::vector<std::string> files = Sources();
  Answers = {TFileAnswer::Yes, TFileAnswer::No, TFileAnswer::YesToAll};
  const TFileOperationOutcomes outcomes = Run(files);
  EXPECT_EQ(Results(outcomes), (std::vector<R>{R::Done, R::Skipped, R::Done, R::Done, R::Done}));
  ASSERT_EQ(Questions.size(), 3u);
  EXPECT_EQ(Questions[0].Kind, TFileQuestionKind::ReplaceExisting);
  EXPECT_EQ(Questions[0].Files, std::vector<std::string>{files[0]});
  EXPECT_EQ(Questions[0].Target, Root + "/dst/a 1.jpg");
  EXPECT_EQ(Questions[2].Target, Root + "/dst/c 3.jpg");
  EXPECT_EQ(outcomes[2].Target, Root + "/dst/new.jpg");
  // A skipped file has no target, even though one of its name exists.
  EXPECT_TRUE(outcomes[1].Target.empty());
  ExpectTarget("a 1.jpg", true);
  ExpectTarget("b 2.jpg", false);
  ExpectTarget("new.jpg", true);
  ExpectTarget("c 3.jpg", true);
  ExpectTarget("d 4.jpg", true);
  // No temporary file left behind.
  EXPECT_EQ(Names(Root + "/dst"), (std::set<std::string>{"a 1.jpg", "b 2.jpg", "new.jpg", "c 3.jpg", "d 4.jpg"}));
}

TEST_P(CollisionTest, NoForAllSkipsEveryLaterCollision) {
  const std::vector<std::string> files = Sources();
  Answers = {TFileAnswer::NoToAll};
  // The answer for all concerns collisions, so new.jpg is still copied or moved.
  EXPECT_EQ(Results(Run(files)), (std::vector<R>{R::Skipped, R::Skipped, R::Done, R::Skipped, R::Skipped}));
  EXPECT_EQ(Questions.size(), 1u);
  for (const char* name : {"a 1.jpg", "b 2.jpg", "c 3.jpg", "d 4.jpg"}) ExpectTarget(name, false);
  ExpectTarget("new.jpg", true);
}

TEST_P(CollisionTest, CancelStopsAtTheQuestion) {
  const std::vector<std::string> files = Sources();
  Answers = {TFileAnswer::Yes, TFileAnswer::Cancel};
  // Cancel ends the whole run and not just the collisions: new.jpg would have needed no question
  // and is left alone all the same. What was done before the question stays done.
  EXPECT_EQ(Results(Run(files)), (std::vector<R>{R::Done, R::Cancelled, R::Cancelled, R::Cancelled, R::Cancelled}));
  ExpectTarget("a 1.jpg", true);
  for (const char* name : {"b 2.jpg", "c 3.jpg", "d 4.jpg"}) ExpectTarget(name, false);
  EXPECT_FALSE(Exists(Root + "/dst/new.jpg"));
  EXPECT_TRUE(Exists(Root + "/src/new.jpg"));
}

// Replacing a file by itself would destroy its content, so this has to be recognised before the
// user is asked. A comparison of path texts would not be enough for the second file, which reaches
// the same content through links.
TEST_P(CollisionTest, AFileOntoItselfFailsWithoutAQuestion) {
  const std::string file = Make("dst/self.jpg", "self");
  const std::string link = Root + "/dst/link.jpg";
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  // Made mainly for its path; the plain file gives way to a link just below. Source and target are
  // then both called link.jpg, and both lead to dst/self.jpg.
  const std::string other = Make("src/link.jpg", "other");
  // The same name, and a name that leads to the source through a link.
  ASSERT_EQ(::unlink(other.c_str()), 0);
  ASSERT_EQ(::symlink(file.c_str(), other.c_str()), 0);
  EXPECT_EQ(Results(Run({file, other})), (std::vector<R>{R::Failed, R::Failed}));
  EXPECT_TRUE(Questions.empty());
  EXPECT_EQ(Read(file), "self");
  EXPECT_TRUE(Exists(link));
}

// Runs each CollisionTest twice, with false shown as "Copy" and true as "Move" in the test's name.
INSTANTIATE_TEST_SUITE_P(CopyAndMove, CollisionTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Move" : "Copy"; });

// A copy or move that fails tells the user once, at its end, which files
// failed and why, as the delete does.
TEST_F(ShellFileOperationsTest, CopiesAndMovesThatFailAreReportedOnceAtTheirEnd) {
  const std::string a = Make("src/a.jpg", "a");
  const std::string b = Make("src/b.jpg", "b");
  const std::string c = Make("src/c.jpg", "c");
  // A folder bearing the name of a file to be copied, so that b.jpg fails between two files that
  // succeed.
  fs::create_directories(Root + "/dst/b.jpg");
  RefuseWritesTo(Root + "/refused");
  const std::string denied = std::strerror(EACCES);
  // The cases run in this order on the same files. The refused move leaves its sources in place,
  // which is why the copy after it can still use a.jpg. The last case has no files and must bring
  // no report.
  const struct {
    bool Move;
    std::string Folder;
    std::vector<std::string> Files;
    std::vector<R> Results;
    std::vector<std::string> Failed;
    std::vector<std::string> Reasons;
  } cases[] = {
      {false, Root + "/missing", {a}, {R::Failed}, {a}, {"Den Zielordner gibt es nicht."}},
      {true, Root + "/refused", {a, c}, {R::Failed, R::Failed}, {a, c}, {denied, denied}},
      {false, Root + "/dst", {a, b, c}, {R::Done, R::Failed, R::Done}, {b},
       {"Im Zielordner gibt es einen Ordner dieses Namens."}},
      {true, Root + "/dst", {}, {}, {}, {}},
  };
  // Inside the loop, c is the case and hides the path of the same name outside.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folder);
    Reports.clear();
    const TFileOperationOutcomes outcomes =
        c.Move ? MoveFilesTo(c.Folder, c.Files, 0) : CopyFilesTo(c.Folder, c.Files, 0);
    EXPECT_EQ(Results(outcomes), c.Results);
    if (c.Failed.empty()) {
      EXPECT_TRUE(Reports.empty());
      continue;
    }
    // One report for the whole run, even where two files failed.
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(Reports[0].Kind, c.Move ? TFileQuestionKind::MoveFailed : TFileQuestionKind::CopyFailed);
    EXPECT_EQ(Reports[0].Files, c.Failed);
    EXPECT_EQ(Reports[0].Reasons, c.Reasons);
  }
  // Neither the refused move nor the copies may touch the source.
  EXPECT_EQ(Read(a), "a");
  EXPECT_TRUE(fs::is_empty(Root + "/refused"));

  // As the user reads them.
  SetFileQuestionHandler(nullptr);
  std::vector<std::string> texts;
  const TMessageBoxHandler savedBoxes =
      SetMessageBoxHandler([&](const std::string& text, TMsgDlgType type, TMsgDlgButtons) {
        EXPECT_EQ(type, mtError);
        texts.push_back(text);
        return mrOk;
      });
  CopyFilesTo(Root + "/missing", {a}, 0);
  MoveFilesTo(Root + "/refused", {a, c}, 0);
  SetMessageBoxHandler(savedBoxes);
  // One failed file is named in the sentence itself; from two on they are counted and listed with
  // their reasons.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "„a.jpg“ konnte nicht kopiert werden.\n\nDen Zielordner gibt es nicht.",
                       "2 Objekte konnten nicht verschoben werden:\n\na.jpg: " + denied + "\nc.jpg: " + denied}));
}

// The questions whose Yes loses a file (replace, delete for good, delete for
// good when the trash refuses) have No as their default: Enter keeps the file.
TEST_F(ShellFileOperationsTest, EnterAnswersNoWhereYesWouldLoseAFile) {
  // The message boxes themselves are needed here, as the default button belongs to them.
  SetFileQuestionHandler(nullptr);
  const std::string source = Make("src/a.jpg", "new");
  const std::string target = Make("dst/a.jpg", "old");
  const std::string doomed = Make("src/b.jpg", "b");
  RefuseWritesTo(Root + "/ro");
  const std::string unTrashable = Make("ro/c.jpg", "c");
  // Each case opens a different question. The operations are kept as functions, so that they start
  // in the loop, after the driver for their box is ready.
  const struct {
    const char* Name;
    std::function<TFileOperationOutcomes()> Run;
    const char* Asked;
  } cases[] = {
      {"replace", [&] { return CopyFilesTo(Root + "/dst", {source}, 0); }, "Soll es ersetzt werden?"},
      {"delete for good", [&] { return ShellDeleteFiles({doomed}); }, "endgültig gelöscht werden?"},
      {"delete for good instead", [&] { return ShellDeleteFilesWithFlags({unTrashable}, fofAllowUndo); },
       "Soll es stattdessen endgültig gelöscht werden?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string asked;
    // A box after the answer (a report of what failed) is closed unread.
    std::optional<TModalDialogDriver<QMessageBox>> later;
    TModalDialogDriver<QMessageBox> hasty([&](QMessageBox& box) {
      asked = box.text().toStdString();
      // Set up before the key press, which closes this box, so that a box following it would be
      // noticed and could not leave the test waiting.
      later.emplace([](QMessageBox&) {});
      // In a callback this leaves the callback alone, not the test.
      ASSERT_NE(box.defaultButton(), nullptr);
      EXPECT_EQ(box.defaultButton()->property(MessageBoxResultProperty).toInt(), mrNo);
      // Sent to the widget that has the focus, as a real key press would be, or to the box when
      // none has it.
      QTest::keyClick(box.focusWidget() != nullptr ? box.focusWidget() : &box, Qt::Key_Return);
    });
    EXPECT_EQ(Results(c.Run()), std::vector<R>{R::Skipped});
    EXPECT_TRUE(hasty.Shown());
    // After a No nothing was tried, so there is no failure to report and no further box.
    EXPECT_FALSE(later && later->Shown());
    EXPECT_NE(asked.find(c.Asked), std::string::npos) << asked;
  }
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(Read(doomed), "b");
  EXPECT_EQ(Read(unTrashable), "c");
}

TEST_F(ShellFileOperationsTest, CopyKeepsContentModeAndTime) {
  // 3145745 bytes, three mebibytes and 17: too uneven to split into equal blocks of a usual size,
  // so a copy that loses its last short block would be noticed.
  const std::string content(3 * 1024 * 1024 + 17, 'x');
  const std::string file = Make("src/big file.jpg", content);
  // Set explicitly, since a new file commonly gets other rights; a copy that kept the default
  // would give itself away.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  // The first entry is the access time, the second the modification time, and the second is the
  // one compared below.
  const struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  const TFileOperationOutcomes outcomes = CopyFilesTo(Root + "/dst", {file}, 0);
  ASSERT_EQ(Results(outcomes), std::vector<R>{R::Done});
  const std::string copy = Root + "/dst/big file.jpg";
  EXPECT_EQ(outcomes[0].Target, copy);
  EXPECT_EQ(Read(copy), content);
  EXPECT_EQ(Read(file), content);
  struct stat info {};
  ASSERT_EQ(::stat(copy.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // Whole seconds are compared; the 500 nanoseconds set above are not checked.
  EXPECT_EQ(info.st_mtim.tv_sec, 1200000000);
}

TEST_F(ShellFileOperationsTest, AFailedCopyLeavesNoTargetAndKeepsTheSource) {
  // Reading the process's memory at offset 0 fails after the open.
  const std::string unreadable = "/proc/self/mem";
  // The old file of the same name would show if a failing run touched the target folder.
  Make("dst/kept", "old");
  const std::string kept = Make("src/kept", "new");
  for (const bool move : {false, true}) {
    SCOPED_TRACE(move ? "move" : "copy");
    // Runs the same step as a move or as a copy, depending on the round.
    auto run = [&](const std::vector<std::string>& files) {
      return move ? MoveFilesTo(Root + "/dst", files, 0) : CopyFilesTo(Root + "/dst", files, 0);
    };
    TFileOperationOutcomes outcomes = run({unreadable});
    ASSERT_EQ(Results(outcomes), std::vector<R>{R::Failed});
    EXPECT_FALSE(outcomes[0].Error.empty());
    EXPECT_TRUE(outcomes[0].Target.empty());
    // The target would be called mem, after the last part of the source's path.
    EXPECT_FALSE(Exists(Root + "/dst/mem"));

    // Into a folder that is not there: nothing anywhere, the source stays.
    outcomes = move ? MoveFilesTo(Root + "/nowhere", {kept}, 0) : CopyFilesTo(Root + "/nowhere", {kept}, 0);
    // The missing folder fails without a question, because no old file can stand in it.
    EXPECT_EQ(Results(outcomes), std::vector<R>{R::Failed});
    EXPECT_EQ(Read(kept), "new");
    EXPECT_FALSE(Exists(Root + "/nowhere"));
  }
  // Nothing besides the old file: no half-written target and no temporary file from any of the
  // four runs.
  EXPECT_EQ(Names(Root + "/dst"), std::set<std::string>{"kept"});
  EXPECT_EQ(Read(Root + "/dst/kept"), "old");
}

TEST_F(ShellFileOperationsTest, OnlyPlainFilesAreCopied) {
  // A pipe without a writer would block a reading open; a device never ends.
  const std::string pipe = Root + "/src/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string folder = Root + "/src/folder";
  fs::create_directories(folder);
  // If the kind were not checked before opening and reading, this call would not return.
  EXPECT_EQ(Results(CopyFilesTo(Root + "/dst", {pipe, "/dev/zero", folder}, 0)),
            (std::vector<R>{R::Failed, R::Failed, R::Failed}));
  EXPECT_TRUE(fs::is_empty(Root + "/dst"));
  // Moving within one file system renames, whatever the kind.
  EXPECT_EQ(Results(MoveFilesTo(Root + "/dst", {pipe, folder}, 0)), (std::vector<R>{R::Done, R::Done}));
  EXPECT_EQ(Names(Root + "/dst"), (std::set<std::string>{"pipe", "folder"}));
}

TEST_F(ShellFileOperationsTest, AFailedReplacementKeepsTheOldFile) {
  // Named like the source, so that the copy meets an existing file and asks first.
  const std::string old = Make("dst/mem", "old content");
  Answers = {TFileAnswer::Yes};
  EXPECT_EQ(Results(CopyFilesTo(Root + "/dst", {"/proc/self/mem"}, 0)), std::vector<R>{R::Failed});
  // The user agreed to the replacement, but the new content could not be read. The old file may
  // therefore not be given up before the new one is complete.
  EXPECT_EQ(Read(old), "old content");
  EXPECT_EQ(Names(Root + "/dst"), std::set<std::string>{"mem"});
}

TEST_F(ShellFileOperationsTest, AReadOnlyTargetFolderFailsCleanly) {
  // Here the system itself refuses the write through the folder's mode, unlike in RefuseWritesTo,
  // and that does not bind the superuser.
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
  const std::string file = Make("src/a.jpg", "a");
  ASSERT_EQ(::chmod((Root + "/dst").c_str(), 0500), 0);
  // Both operations run while the folder is read-only; their outcomes are kept and compared once
  // it can be written again.
  const TFileOperationOutcomes copied = CopyFilesTo(Root + "/dst", {file}, 0);
  const TFileOperationOutcomes moved = MoveFilesTo(Root + "/dst", {file}, 0);
  ::chmod((Root + "/dst").c_str(), 0700);
  EXPECT_EQ(Results(copied), std::vector<R>{R::Failed});
  EXPECT_EQ(Results(moved), std::vector<R>{R::Failed});
  EXPECT_EQ(Read(file), "a");
  EXPECT_TRUE(fs::is_empty(Root + "/dst"));
}

// A rename cannot cross file systems, so this move has to take the other way, copying and then
// deleting. The test needs a second file system and is skipped without one.
TEST_F(ShellFileOperationsTest, AMoveAcrossFileSystemsCopiesThenRemovesTheSource) {
  struct stat shm {}, here {};
  // Different device numbers mean different file systems; with equal ones the move would be a
  // plain rename and prove nothing here.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(Root.c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
      ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second writable file system";
  QTemporaryDir other(QStringLiteral("/dev/shm/brisvue-test-XXXXXX"));
  ASSERT_TRUE(other.isValid());
  const std::string source = other.path().toStdString() + "/far away.jpg";
  std::ofstream(source, std::ios::binary) << "far";
  const TFileOperationOutcomes outcomes = MoveFilesTo(Root + "/dst", {source}, 0);
  ASSERT_EQ(Results(outcomes), std::vector<R>{R::Done});
  EXPECT_EQ(Read(Root + "/dst/far away.jpg"), "far");
  EXPECT_FALSE(Exists(source));
  // The copy leaves no temporary file beside the target.
  EXPECT_EQ(Names(Root + "/dst"), std::set<std::string>{"far away.jpg"});
}

TEST_F(ShellFileOperationsTest, TheBrowsersDeletionHookTrashesOrAsksFirst) {
  // As at unit start with no hook set before.
  FinalizeShellFileOperations();
  // Initialising keeps a hook that is already set, so the field has to be empty for the unit to
  // put in its own.
  BrowserCommandHooks().DeleteFiles = nullptr;
  InitializeShellFileOperations();
  ASSERT_TRUE(BrowserCommandHooks().DeleteFiles);

  const std::string trashed = Make("src/to trash.jpg", "t");
  const std::string removed = Make("src/to remove.jpg", "r");
  // The second argument decides the way: false moves to the trash without a question, true asks
  // and deletes for good.
  BrowserCommandHooks().DeleteFiles({trashed}, false);
  EXPECT_FALSE(Exists(trashed));
  EXPECT_TRUE(Exists(Root + "/data/share/Trash/files/to trash.jpg"));
  EXPECT_TRUE(Questions.empty());

  Answers = {TFileAnswer::Yes};
  BrowserCommandHooks().DeleteFiles({removed}, true);
  EXPECT_FALSE(Exists(removed));
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_EQ(Questions[0].Kind, TFileQuestionKind::ConfirmDelete);
  EXPECT_FALSE(Exists(Root + "/data/share/Trash/files/to remove.jpg"));

  // The end takes its own hook away, and a hook set before is kept.
  FinalizeShellFileOperations();
  EXPECT_FALSE(BrowserCommandHooks().DeleteFiles);
  int calls = 0;
  // Stands for another unit's hook and counts its calls. The path it is given no longer exists,
  // which does not matter as it touches no file.
  BrowserCommandHooks().DeleteFiles = [&](const std::vector<std::string>&, bool) { ++calls; };
  InitializeShellFileOperations();
  BrowserCommandHooks().DeleteFiles({removed}, true);
  FinalizeShellFileOperations();
  ASSERT_TRUE(BrowserCommandHooks().DeleteFiles);
  // Called once after initialising and once more after finalising. Two calls therefore show that
  // neither step replaced or removed the foreign hook.
  BrowserCommandHooks().DeleteFiles({removed}, true);
  EXPECT_EQ(calls, 2);

  // The counting hook refers to a local of this test, so it is taken out before the test ends, and
  // the unit's own hook is set again for whatever runs later.
  BrowserCommandHooks().DeleteFiles = nullptr;
  InitializeShellFileOperations();
}

}  // namespace
