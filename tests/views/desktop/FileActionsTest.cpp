// The file actions: renaming an object's file, opening files with the
// desktop's programs and mailing them, with the desktop launcher replaced
// and the message boxes answered by the tests.
#include "views/FakeDesktopLauncher.h"
#include "views/FakeSlideShowTreeControl.h"

#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/TempFolder.h"
#include "framework/ui/MessageBoxes.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/StoredTestObjects.h"
#include "views/desktop/FileActions.h"
#include "views/desktop/RenameObjectFilenameUnit.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// One box as it was shown. The defaulted comparison lets a test compare the whole Boxes vector at
// once, which checks count, order, text and type together. The offered buttons are not recorded.
struct TShownBox {
  std::string Text;
  TMsgDlgType Type;
  bool operator==(const TShownBox&) const = default;
};

// Files in a folder, objects naming them in a slideshow beside them, and
// the message boxes answered from a queue (OK when it is empty).
class FileActionsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // The slideshow gets a file name in the temporary folder, though no such file is written here.
    // That name gives relative picture names their folder: "a.jpg" resolves to Folder / "a.jpg".
    Show.reset(NewObject<TSlideShow>());
    Show->SetFileName(Folder / "show.qelt");
    // SetMessageBoxHandler hands back the handler it replaces, which TearDown puts back. The
    // lambda captures this fixture, so it must not stay installed after the test. It ignores the
    // buttons, so a queued answer is returned whether or not the box offers it.
    KeptBox = SetMessageBoxHandler([this](const std::string& text, TMsgDlgType type, TMsgDlgButtons) {
      Boxes.push_back({text, type});
      if (Answers.empty()) return TModalResult(mrOk);
      const TModalResult answer = Answers.front();
      Answers.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    SetMessageBoxHandler(KeptBox);
    Show.reset();
  }

  // The name is stored exactly as given, so a test can choose between a relative name and a full
  // path for the same file. The pointer returned is for use only while Show keeps the object in
  // its list.
  TPicSlideShowObject* AddPicture(const std::string& storedName) {
    auto* picture = NewObject<TPicSlideShowObject>();
    picture->SetFileName(storedName);
    Show->Objects()->Add(picture);
    return picture;
  }
  // A file that cannot be opened reads as an empty string, so an empty result does not tell a
  // missing file from an empty one. Tests that care about existence compare Files() as well.
  std::string Contents(const std::string& name) const {
    std::ifstream in(Folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Returns the name as the object holds it, not resolved against the slideshow's folder. This is
  // how the tests tell an untouched "a.jpg" from a name rewritten as a full path.
  static std::string StoredName(TSlideShowObject* obj) {
    return FirstStoredFileName(Query<IFilename>(static_cast<ISlideShowObject*>(obj)).get());
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const TShownBox& box : Boxes) texts.push_back(box.Text);
    return texts;
  }

  // Declared first and therefore destroyed last, so the folder outlasts the slideshow and the
  // other members.
  TTempFolder Folder;
  TOwnedObject<TSlideShow> Show;
  std::vector<TShownBox> Boxes;
  std::deque<TModalResult> Answers;
  TMessageBoxHandler KeptBox;
};

// --- renaming ---

class RenameObjectFileTest : public FileActionsFixture {
protected:
  // The base must run first because it installs the message box handler. Reset then replaces the
  // slideshow the base has made.
  void SetUp() override {
    FileActionsFixture::SetUp();
    Reset();
  }

  // A fresh slideshow and form over a folder holding only a.jpg.
  void Reset() {
    // The form was prepared with pointers to the old slideshow and its picture, so it goes before
    // they do.
    Form.reset();
    Show.reset(NewObject<TSlideShow>());
    Show->SetFileName(Folder / "show.qelt");
    // Earlier cases leave renamed files such as b.jpg behind. Without this sweep the exact
    // comparisons of Files() would see them.
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Path())) std::filesystem::remove(entry);
    Boxes.clear();
    Folder.Write("a.jpg", "A");
    // One object names the file relative to the show, one by its full path.
    Picture = AddPicture("a.jpg");
    Twin = AddPicture(Folder / "a.jpg");
    // Names a file that is never written. It serves as the object that a rename of a.jpg must
    // leave alone, and as the one whose file is missing.
    Other = AddPicture(Folder / "other.jpg");
    Form = std::make_unique<TRenameObjectFilenameForm>();
    // ASSERT_TRUE returns from the function it stands in when it fails, which is why Reset has to
    // stay void.
    ASSERT_TRUE(Form->Prepare(Picture, Show.get()));
  }

  // The answers are queued before the click because the boxes are answered while RenameBtnClick
  // runs. Assigning also drops answers left over from an earlier call. With none given, an
  // unexpected question gets mrOk and still shows up in Boxes.
  void Rename(const std::string& typed, std::initializer_list<TModalResult> answers = {}) {
    Answers.assign(answers);
    Form->FilenameEdit->setText(QString::fromStdString(typed));
    Form->RenameBtnClick();
  }
  // The folder's file names.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Path()))
      names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to make the comparisons
    // stable.
    std::sort(names.begin(), names.end());
    return names;
  }

  TPicSlideShowObject* Picture = nullptr;
  TPicSlideShowObject* Twin = nullptr;
  TPicSlideShowObject* Other = nullptr;
  std::unique_ptr<TRenameObjectFilenameForm> Form;
};

// Typing "b" gives b.jpg, since the old extension is added. Picture held the relative "a.jpg" and
// ends with the full path of b.jpg, just as Twin does: matching goes by the resolved path, and the
// new name is stored in full.
TEST_F(RenameObjectFileTest, TheEditOffersTheFileNameAndEnterRenames) {
  EXPECT_EQ(Form->windowTitle(), "Bild umbenennen");
  EXPECT_EQ(Form->OldFileName(), Folder / "a.jpg");
  EXPECT_EQ(Form->FilenameEdit->text(), "a.jpg");
  EXPECT_EQ(Form->FilenameEdit->selectedText(), "a.jpg");
  Form->show();
  Form->FilenameEdit->setText("b");
  // Return is sent to the edit of a shown form here, while the other tests call the button's
  // handler directly through Rename.
  QTest::keyClick(Form->FilenameEdit, Qt::Key_Return);
  EXPECT_EQ(Files(), (std::vector<std::string>{"b.jpg"}));
  EXPECT_EQ(Contents("b.jpg"), "A");
  EXPECT_TRUE(Form->Renamed);
  EXPECT_EQ(Form->ModalResult, mrOk);
  // Both objects naming the file name the new one; the other stays.
  EXPECT_EQ(StoredName(Picture), Folder / "b.jpg");
  EXPECT_EQ(StoredName(Twin), Folder / "b.jpg");
  EXPECT_EQ(StoredName(Other), Folder / "other.jpg");
  EXPECT_TRUE(Boxes.empty());
}

// Names without a question: the old extension is added when none is typed,
// an extension in another case is kept, a change of case alone renames, the
// same name closes without renaming.
TEST_F(RenameObjectFileTest, NamesThatNeedNoQuestion) {
  struct Case {
    const char* typed;
    const char* file;
    bool renamed;
  };
  // "a" becomes "a.jpg", equals the old name and renames nothing, yet still closes with mrOk.
  // "A.jpg" differs in case alone and counts as a new name, so names are compared
  // case-sensitively.
  for (const Case& c : {Case{"b", "b.jpg", true}, Case{"b.JPG", "b.JPG", true}, Case{"A.jpg", "A.jpg", true},
                        Case{"a.jpg", "a.jpg", false}, Case{"a", "a.jpg", false}}) {
    Reset();
    Rename(c.typed);
    EXPECT_EQ(Files(), (std::vector<std::string>{c.file})) << c.typed;
    EXPECT_EQ(Form->Renamed, c.renamed) << c.typed;
    EXPECT_EQ(Form->ModalResult, mrOk) << c.typed;
    // After a rename the stored name is the full path. Without one it must still be the relative
    // "a.jpg", which shows that the object was not rewritten.
    EXPECT_EQ(StoredName(Picture), c.renamed ? Folder / c.file : "a.jpg") << c.typed;
    EXPECT_TRUE(Boxes.empty()) << c.typed;
  }
}

// Another extension and another folder ask first: Yes goes on (the file
// stays in its folder), No closes without renaming, Cancel stays open.
TEST_F(RenameObjectFileTest, AnotherExtensionOrFolderAsksFirst) {
  const std::string extensionQuestion =
      "Sie haben eine andere Dateierweiterung eingegeben! Das Bild ist nach dem Umbenennen möglicherweise nicht "
      "mehr ladbar, da das Dateiformat evtl. nicht mehr erkannt werden kann. Möchten Sie die Datei trotdem "
      "umbenennen?";
  const std::string folderQuestion =
      "Die Datei kann nicht in ein anderes Verzeichnis verschoben werden!\n\nSoll sie aber dennoch umbenannt werden?";
  // The field closed is the form's ModalResult afterwards, where mrNone means the dialog stays
  // open.
  struct Case {
    std::string typed;
    TModalResult answer;
    std::string question;
    const char* file;
    TModalResult closed;
  };
  // For "/elsewhere/b" with Yes the folder part is dropped and the old extension added, giving
  // b.jpg beside the old file. No second question follows, because no extension was typed. The
  // named folders need not exist.
  for (const Case& c : {Case{"b.png", mrYes, extensionQuestion, "b.png", mrOk},
                        Case{"b.png", mrNo, extensionQuestion, "a.jpg", mrCancel},
                        Case{"b.png", mrCancel, extensionQuestion, "a.jpg", mrNone},
                        Case{"/elsewhere/b", mrYes, folderQuestion, "b.jpg", mrOk},
                        Case{"sub/b", mrNo, folderQuestion, "a.jpg", mrCancel},
                        Case{"/elsewhere/b", mrCancel, folderQuestion, "a.jpg", mrNone}}) {
    Reset();
    Rename(c.typed, {c.answer});
    EXPECT_EQ(Boxes, (std::vector<TShownBox>{{c.question, mtConfirmation}})) << c.typed;
    EXPECT_EQ(Files(), (std::vector<std::string>{c.file})) << c.typed << " " << c.answer;
    EXPECT_EQ(Form->ModalResult, c.closed) << c.typed << " " << c.answer;
  }
  // The folder of the file itself asks nothing.
  Reset();
  // A full path is accepted when its folder is the file's own: Folder / "c" ends as c.jpg in the
  // same place.
  Rename(Folder / "c");
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Files(), (std::vector<std::string>{"c.jpg"}));
}

// An existing file is replaced only after Yes, by the one move.
TEST_F(RenameObjectFileTest, AnExistingFileIsReplacedOnlyAfterYes) {
  Folder.Write("c.jpg", "C");
  const std::string question = "Die Datei \"" + Folder / "c.jpg" + "\" existiert bereits!\n\nSoll sie überschrieben werden?";
  // Cancel leaves the dialog open with mrNone, so the next Rename can use the same form without
  // preparing it again.
  Rename("c", {mrCancel});
  EXPECT_EQ(Form->ModalResult, mrNone);
  Rename("c", {mrNo});
  EXPECT_EQ(Form->ModalResult, mrCancel);
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.jpg", "c.jpg"}));
  EXPECT_EQ(Contents("c.jpg"), "C");
  EXPECT_FALSE(Form->Renamed);

  // The No before this closed the form with mrCancel, so it is prepared anew. Boxes is not cleared
  // in between, and the comparison below therefore expects the question three times, once per
  // attempt.
  ASSERT_TRUE(Form->Prepare(Picture, Show.get()));
  Rename("c", {mrYes});
  EXPECT_EQ(Boxes, (std::vector<TShownBox>(3, {question, mtConfirmation})));
  EXPECT_EQ(Files(), (std::vector<std::string>{"c.jpg"}));
  // The content is what proves the replacement: c.jpg held "C" and now holds the "A" of a.jpg.
  EXPECT_EQ(Contents("c.jpg"), "A");
  EXPECT_TRUE(Form->Renamed);
}

// A failed move loses nothing and keeps the dialog open with the typed name.
TEST_F(RenameObjectFileTest, AFailedMoveKeepsEverythingAndTheDialogOpen) {
  // With the added extension the name has 304 characters, more than the 255 bytes common Linux
  // file systems allow. The move thus fails without any change of permissions, which would not
  // stop a privileged user.
  const std::string tooLong(300, 'x');
  Rename(tooLong);
  const std::string target = Folder / (tooLong + ".jpg");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Die Datei \"" + Folder / "a.jpg" + "\" konnte nicht nach \"" + target +
                               "\" umbenannt werden!\n\nEvtl. ist die Datei schreibgeschützt, oder Sie haben nicht "
                               "erlaubte Zeichen für den Dateinamen verwendet.\nDer Dateiname darf keines der "
                               "folgenden Zeichen enthalten: \\ / : * ? \" < > |");
  EXPECT_EQ(Form->ModalResult, mrNone);
  EXPECT_FALSE(Form->Renamed);
  // The edit keeps the text as typed, without the ".jpg" that was added for the move.
  EXPECT_EQ(Form->FilenameEdit->text().toStdString(), tooLong);
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.jpg"}));
  EXPECT_EQ(StoredName(Picture), "a.jpg");
}

// A file that is gone is renamed in the objects only; an object without a
// file gets the information and no dialog.
TEST_F(RenameObjectFileTest, AMissingFileOrNoFileName) {
  // Preparing succeeds although other.jpg does not exist, since the name alone is needed.
  ASSERT_TRUE(Form->Prepare(Other, Show.get()));
  EXPECT_EQ(Form->OldFileName(), Folder / "other.jpg");
  Rename("d");
  EXPECT_TRUE(Form->Renamed);
  EXPECT_EQ(StoredName(Other), Folder / "d.jpg");
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.jpg"}));

  TListStoreObject* plain = Stored("plain");
  Show->Objects()->Add(plain);
  TPicSlideShowObject* empty = AddPicture("");
  // Two ways of having no file name: plain is not a picture object, while empty is a picture whose
  // name is the empty string. Both must end in the same information, with the object's own class
  // caption in it.
  for (TSlideShowObject* obj : std::vector<TSlideShowObject*>{plain, empty}) {
    Boxes.clear();
    TRenameObjectFilenameForm form;
    EXPECT_FALSE(ExecuteRename(&form, obj, Show.get()));
    EXPECT_EQ(Boxes, (std::vector<TShownBox>{{"Datei umbenennen:\n\nDas Objekt (" +
                                                   obj->PluginClassType()->PluginCaption() +
                                                   ") hat keinen Dateinamen, der umbenannt werden könnte.",
                                               mtInformation}}));
  }
}

// --- opening ---

class OpenObjectsTest : public FileActionsFixture {
protected:
  void SetUp() override {
    FileActionsFixture::SetUp();
    Tree = MakeRef<TFakeSlideShowTreeControl>();
  }
  void Select(const std::vector<TSlideShowObject*>& objects) { Tree->TopSelected = objects; }
  // Goes through the browser's command hook, so these tests also cover that the hook is connected.
  void Open() { BrowserCommandHooks().OpenObjectsInAssociatedApplication(Show.get(), Tree.get()); }

  const std::string OpenFailed =
      "Fehler beim Ausführen der Dateien in ihrer zugeordneten Anwendung. \n\nDas kann mehrere Ursachen haben: \n"
      "- Das Objekt hat keinen Dateinamen\n- Die Datei kann nicht gefunden werden";
  IPtr<TFakeSlideShowTreeControl> Tree;
  // Starts collects the argument lists of started programs. Finish(index, exitCode) reports the
  // end of the start at that index, so a test decides when and in which order programs end.
  TFakeDesktopLauncher Launcher;
};

// Pictures go to xdg-open one by one; programs, scripts and launchers (by
// content, whatever their names and permission bits) never do, nor do
// missing files and objects without a file.
TEST_F(OpenObjectsTest, OnlyFilesThatAreNoProgramsReachXdgOpen) {
  // The contents are set against the names: run.txt starts with a script line and launch.jpg is a
  // desktop entry. The reverse, tool.sh, holds only plain words and is still held back, so its
  // content is not the sole ground for refusal.
  Folder.Write("photo.png", "\x89PNG\r\n\x1a\n");
  Folder.Write("note.txt", "just text");
  Folder.Write("run.txt", "#!/bin/sh\necho hello\n");
  Folder.Write("launch.jpg", "[Desktop Entry]\nType=Application\nExec=xterm\n");
  Folder.Write("tool.sh", "plain words");
  // The running test binary stands in for a real executable.
  const std::string program = QCoreApplication::applicationFilePath().toStdString();
  std::vector<TSlideShowObject*> selected{AddPicture("photo.png"), AddPicture(Folder / "run.txt"),
                                          AddPicture(Folder / "launch.jpg"), AddPicture(program),
                                          AddPicture(Folder / "tool.sh"), AddPicture(Folder / "missing.jpg"),
                                          Stored("plain"), AddPicture(Folder / "note.txt")};
  // The object at index 6 is the plain one. The others were added to the slideshow by AddPicture,
  // so this index has to follow any change to the list above.
  Show->Objects()->Add(selected[6]);
  Select(selected);
  Open();
  EXPECT_EQ(Launcher.Starts, (std::vector<TFakeDesktopLauncher::TArgv>{{"xdg-open", Folder / "photo.png"},
                                                                       {"xdg-open", Folder / "note.txt"}}));
  // One failure among successes is no failure of the command.
  Launcher.Finish(0, 4);
  // The first xdg-open ended with 4 and the second with 0, so one success is enough to suppress
  // the warning.
  Launcher.Finish(1, 0);
  EXPECT_TRUE(Boxes.empty());
}

// The warning comes when nothing could be started, or once the last of the
// started xdg-opens failed too.
TEST_F(OpenObjectsTest, TheWarningComesWhenNothingOpened) {
  Folder.Write("a.png", "\x89PNG\r\n\x1a\n");
  Folder.Write("b.png", "\x89PNG\r\n\x1a\n");
  Select({AddPicture(Folder / "a.png"), AddPicture(Folder / "b.png")});
  Open();
  // The first start has failed, but the second is still pending and could succeed, so no warning
  // may appear yet.
  Launcher.Finish(0, 2);
  EXPECT_TRUE(Boxes.empty());
  Launcher.Finish(1, 3);
  EXPECT_EQ(Boxes, (std::vector<TShownBox>{{OpenFailed, mtWarning}}));

  Boxes.clear();
  // When the starts themselves fail, there is no end to wait for and the warning comes within
  // Open.
  Launcher.StartSucceeds = false;
  Open();
  EXPECT_EQ(Boxes, (std::vector<TShownBox>{{OpenFailed, mtWarning}}));

  Boxes.clear();
  Select({});
  Open();
  EXPECT_EQ(Boxes, (std::vector<TShownBox>{{OpenFailed, mtWarning}}));
  // Without a tree control nothing happens.
  Boxes.clear();
  OpenWithAssociatedProgram(Show.get(), nullptr);
  EXPECT_TRUE(Boxes.empty());
}

// --- mailing ---

TEST_F(OpenObjectsTest, MailAttachesEachFileOnceWithTheProgramsTexts) {
  Folder.Write("a.jpg");
  Folder.Write("b.jpg");
  TPicSlideShowObject* a = AddPicture("a.jpg");
  TPicSlideShowObject* twin = AddPicture(Folder / "a.jpg");
  TPicSlideShowObject* b = AddPicture(Folder / "b.jpg");
  TListStoreObject* plain = Stored("plain");
  Show->Objects()->Add(plain);
  // Mailing reads WithChildren, not the TopSelected used for opening. Of these five, plain and the
  // missing file drop out, and twin resolves to the same path as a, leaving two attachments.
  Tree->WithChildren = {a, plain, twin, b, AddPicture(Folder / "missing.jpg")};
  ASSERT_TRUE(BrowserCommandHooks().SendObjectsByEMail);
  BrowserCommandHooks().SendObjectsByEMail(Tree.get());
  // One start carries both files. The body lists bare names, while the attachments are full paths.
  EXPECT_EQ(Launcher.Starts,
            (std::vector<TFakeDesktopLauncher::TArgv>{
                {"xdg-email", "--subject", "Bilder von Vantora Brisvue (http://www.vantora.example)", "--body",
                 "Der E-Mail-Anhang enthält folgende Dateien:\n\na.jpg\nb.jpg\n\n\nDiese E-Mail wurde gesendet mit "
                 "Vantora Brisvue (http://www.vantora.example)",
                 "--attach", Folder / "a.jpg", "--attach", Folder / "b.jpg"}}));

  // The exit codes of xdg-email as the mail client's messages; 0 shows nothing.
  const std::string noClient =
      "Kein E-Mail-Programm gefunden, das eine Nachricht mit Anhängen anlegen kann (xdg-email). Kann keine E-Mail "
      "senden.";
  struct Case {
    int exitCode;
    std::string text;
  };
  for (const Case& c : {Case{0, ""}, Case{1, "Unbekannter Fehler."}, Case{2, "Datei zum Anhängen nicht gefunden"},
                        Case{3, noClient}, Case{4, "Unbekannter Fehler."},
                        Case{5, "Datei zum Anhängen konnte nicht geöffnet werden."}, Case{-1, "Unbekannter Fehler."}}) {
    Boxes.clear();
    SendFilesByMail(Tree.get());
    // Starts is not cleared between cases, so the newest start is the last one.
    Launcher.Finish(Launcher.Starts.size() - 1, c.exitCode);
    EXPECT_EQ(Texts(), c.text.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.text})
        << c.exitCode;
  }
  // No xdg-email at all.
  Boxes.clear();
  // A failing start shows the same text as exit code 3.
  Launcher.StartSucceeds = false;
  SendFilesByMail(Tree.get());
  EXPECT_EQ(Boxes, (std::vector<TShownBox>{{noClient, mtError}}));
  // Nothing with a file.
  Boxes.clear();
  // Starts still fail at this point, yet the text is a different one: the check for files comes
  // before any attempt to start.
  Tree->WithChildren = {plain};
  SendFilesByMail(Tree.get());
  EXPECT_EQ(Boxes, (std::vector<TShownBox>{
                       {"Sie haben keine Objekte ausgewählt, die Dateien enthalten. Nur Dateien können gesendet werden.",
                        mtError}}));
}

TEST_F(OpenObjectsTest, SendMailTakesTheRecipientAddressLast) {
  std::vector<int> codes;
  // The recipient's name, the flag and both sender values leave no trace in the arguments. The
  // callback does not run here but at Finish, and it writes to codes by reference.
  ASSERT_TRUE(SendMail("S", "B", "Name", true, {"/x/a.jpg"}, "someone@example.org", "Me", "me@example.org",
                       [&](int code) { codes.push_back(code); }));
  // An address that xdg-email would take for an option is left out.
  ASSERT_TRUE(SendMail("S", "B", "", false, {}, "--utf8", "", ""));
  EXPECT_EQ(Launcher.Starts, (std::vector<TFakeDesktopLauncher::TArgv>{
                                 {"xdg-email", "--subject", "S", "--body", "B", "--attach", "/x/a.jpg",
                                  "someone@example.org"},
                                 {"xdg-email", "--subject", "S", "--body", "B"}}));
  Launcher.Finish(0, 2);
  // The second mail was sent without a callback, so its end adds nothing. The single 11 comes from
  // the first mail's exit code 2, which shows that callers get a translated code and not the raw
  // one.
  Launcher.Finish(1, 0);
  EXPECT_EQ(codes, std::vector<int>{11});
}

// Needs only the message boxes, hence the base fixture without tree or launcher.
TEST_F(FileActionsFixture, MailCodesShowTheirTexts) {
  struct Case {
    int code;
    const char* text;
    TMsgDlgType type;
  };
  // These are the codes a SendMail callback receives, not xdg-email's exit codes: here 3 is a
  // failed logon, there a missing mail client. Codes 4 and 99 have no text of their own, so the
  // number is appended. Among these cases only 0 is shown as information.
  for (const Case& c : {Case{0, "Erfolgreich !!! (Aber Absenden nicht garantiert.)", mtInformation},
                        Case{1, "Benutzer hat Senden abgebrochen.", mtError},
                        Case{3, "Anmeldung beim E-Mail-Programm fehlgeschlagen.", mtError},
                        Case{15, "Ungültiger Empfängertyp (nur An, Cc oder Bcc).", mtError},
                        Case{12, "Datei zum Anhängen konnte nicht geöffnet werden.", mtError},
                        Case{21, "Empfänger nicht eindeutig. (Nur möglich, wenn Emailadresse nicht angegeben.)", mtError},
                        Case{4, "Unbekannter Fehler des E-Mail-Programms: 4", mtError},
                        Case{99, "Unbekannter Fehler des E-Mail-Programms: 99", mtError}}) {
    Boxes.clear();
    ShowMapiError(c.code);
    EXPECT_EQ(Boxes, (std::vector<TShownBox>{{c.text, c.type}})) << c.code;
  }
}

}  // namespace
