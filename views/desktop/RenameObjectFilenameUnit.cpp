/*
 * Runs the modal dialog that renames the file behind one slideshow object and carries the new name
 * into the slideshow. ExecuteRename calls Prepare, which records the old name and fills the edit,
 * and then shows the dialog. RenameBtnClick settles every question first, then moves the file and
 * calls UpdateObjects last, so a failed move leaves the objects as they were. The old name is kept
 * in two spellings, as stored and as resolved, because other objects may use either. The caller
 * learns the outcome from Renamed, not from the way the dialog closed.
 */
#include "views/desktop/RenameObjectFilenameUnit.h"

#include "framework/FileTools.h"
#include "framework/FilenameTools.h"
#include "framework/Localizer.h"
#include "framework/ui/DesignScaling.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/QtText.h"
#include "platform/StringConv.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "views/desktop/FileActions.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr TResourceString SRenameCaption{"RenameObjectFilenameUnit.SRenameCaption", "Bild umbenennen"};
constexpr TResourceString SRenamePrompt{
    "RenameObjectFilenameUnit.SRenamePrompt",
    "Geben Sie den neuen Dateinamen ein (die alte Dateierweiterung wird automatisch wieder angefügt):"};
constexpr TResourceString SBrowseCaption{"RenameObjectFilenameUnit.SBrowseCaption", "Dateiname auswählen"};
constexpr TResourceString SRenameButton{"RenameObjectFilenameUnit.SRenameButton", "&Umbenennen"};
constexpr TResourceString SCancelButton{"RenameObjectFilenameUnit.SCancelButton", "&Abbrechen"};
constexpr TResourceString SNoFileName{
    "RenameObjectFilenameUnit.SNoFileName",
    "Datei umbenennen:\n\nDas Objekt (%s) hat keinen Dateinamen, der umbenannt werden könnte."};
constexpr TResourceString SOtherExtension{
    "RenameObjectFilenameUnit.SOtherExtension",
    "Sie haben eine andere Dateierweiterung eingegeben! Das Bild ist nach dem Umbenennen möglicherweise nicht "
    "mehr ladbar, da das Dateiformat evtl. nicht mehr erkannt werden kann. Möchten Sie die Datei trotdem "
    "umbenennen?"};
constexpr TResourceString SOtherFolder{
    "RenameObjectFilenameUnit.SOtherFolder",
    "Die Datei kann nicht in ein anderes Verzeichnis verschoben werden!\n\nSoll sie aber dennoch umbenannt werden?"};
constexpr TResourceString SFileExists{"RenameObjectFilenameUnit.SFileExists",
                                      "Die Datei \"%s\" existiert bereits!\n\nSoll sie überschrieben werden?"};
// Takes the old path and then the new one, through LoadResStringWithTwo.
constexpr TResourceString SRenameFailed{
    "RenameObjectFilenameUnit.SRenameFailed",
    "Die Datei \"%s\" konnte nicht nach \"%s\" umbenannt werden!\n\nEvtl. ist die Datei schreibgeschützt, oder Sie "
    "haben nicht erlaubte Zeichen für den Dateinamen verwendet.\nDer Dateiname darf keines der folgenden Zeichen "
    "enthalten: \\ / : * ? \" < > |"};

// Design-time client size in pixels at 96 dots per inch.
constexpr int RenameDesignWidth = 608;
constexpr int RenameDesignHeight = 100;

}  // namespace

TRenameObjectFilenameForm::TRenameObjectFilenameForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q(LoadResString(SRenameCaption)));
  Label1 = new QLabel(Q(LoadResString(SRenamePrompt)), this);
  FilenameEdit = new QLineEdit(this);
  // A tool button does not take part in the dialog's default button handling as push buttons do,
  // so Enter does not open the file dialog by way of it.
  FilenameBrowseBtn = new QToolButton(this);
  FilenameBrowseBtn->setText(QStringLiteral("..."));
  Label1->setBuddy(FilenameEdit);
  RenameBtn = new QPushButton(Q(LoadResString(SRenameButton)), this);
  CancelBtn = new QPushButton(Q(LoadResString(SCancelButton)), this);
  // Enter in the edit renames.
  RenameBtn->setDefault(true);

  auto* editRow = new QHBoxLayout;
  editRow->addWidget(FilenameEdit, 1);
  editRow->addWidget(FilenameBrowseBtn);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(RenameBtn);
  buttonRow->addWidget(CancelBtn);
  // Passing the dialog makes this its layout; the two rows become children of it, and the widgets
  // already belong to the dialog. Qt frees them all with the form.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addLayout(editRow);
  layout->addLayout(buttonRow);

  const double scale = DesignScaleFactor(this);
  resize(ScaleDesignLength(RenameDesignWidth, scale), ScaleDesignLength(RenameDesignHeight, scale));

  connect(RenameBtn, &QPushButton::clicked, this, [this] { RenameBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  connect(FilenameBrowseBtn, &QToolButton::clicked, this, [this] { BrowseForFile(); });
}

bool TRenameObjectFilenameForm::Prepare(TSlideShowObject* obj, TSlideShow* slideShow) {
  FSlideShow = slideShow;
  // The results are reset because the same form may be prepared for another object; a Renamed left
  // over from before would be answered as the new outcome.
  Renamed = false;
  ModalResult = mrNone;
  // Must be set before FilenameOfObject, which reads it.
  FObject = obj;
  FStoredName = FirstStoredFileName(FilenameOfObject().get());
  // A name starting with "?" lies inside a packed container: no file to rename.
  if (FStoredName.empty() || FStoredName.starts_with('?')) {
    // With no object held, RenameBtnClick returns at once even if the form were shown.
    FObject = nullptr;
    ShowMessageBox(LoadResString(SNoFileName, obj->PluginClassType()->PluginCaption()), mtInformation,
                   MsgDlgButtons(mbOK), this);
    return false;
  }
  FOldFileName = obj->ResolveFileName(FStoredName);
  // A name that cannot be resolved stands as stored, so the edit still has something to show and
  // FOldFileName is not empty after a successful Prepare.
  if (FOldFileName.empty()) FOldFileName = FStoredName;
  FilenameEdit->setText(Q(ExtractFileName(FOldFileName)));
  FilenameEdit->selectAll();
  return true;
}

IPtr<IFilename> TRenameObjectFilenameForm::FilenameOfObject() const {
  return FObject ? Query<IFilename>(static_cast<ISlideShowObject*>(FObject)) : nullptr;
}

void TRenameObjectFilenameForm::RenameBtnClick() {
  if (FObject == nullptr) return;
  const auto ask = [this](const std::string& text) {
    return ShowMessageBox(text, mtConfirmation, mbYesNoCancel, this);
  };
  const std::string typed = FilenameEdit->text().toStdString();
  const std::string oldExtension = ExtractFileExt(FOldFileName);
  const std::string typedExtension = ExtractFileExt(typed);
  // Extensions compare without regard to case: "b.JPG" keeps the typed one
  // without a question.
  const bool appendExtension = typedExtension.empty();
  // For the old name "a.jpg", typing "b" asks nothing and gets ".jpg" back further down, "b.JPG"
  // is taken as typed, and "b.png" asks.
  if (!typedExtension.empty() && !SameText(typedExtension, oldExtension)) {
    const TModalResult answer = ask(LoadResString(SOtherExtension));
    if (answer == mrNo) return CloseWith(mrCancel);
    if (answer != mrYes) return;
  }
  const std::string oldFolder = ExtractFilePath(FOldFileName);
  const std::string typedFolder = ExtractFilePath(typed);
  // A bare name has no folder and passes. A full path from the file dialog passes too when its
  // folder is spelled like the old one; the comparison is of text, so another spelling of the same
  // folder asks.
  if (!typedFolder.empty() && typedFolder != oldFolder) {
    const TModalResult answer = ask(LoadResString(SOtherFolder));
    if (answer == mrNo) return CloseWith(mrCancel);
    if (answer != mrYes) return;
  }
  std::string newName = ExtractFileName(typed);
  // Checked before the extension is added, or an empty edit would turn into a file named just
  // ".jpg". The dialog stays open.
  if (newName.empty()) return;
  if (appendExtension) newName += oldExtension;
  // Names compare by their bytes: "A.jpg" for "a.jpg" is a rename.
  if (newName == ExtractFileName(FOldFileName)) return CloseWith(mrOk);
  // Joined without a separator, so oldFolder has to bring its own. The typed folder is dropped:
  // old "/a/x.jpg" and typed "/b/y.jpg" give "/a/y.jpg".
  const std::string newPath = oldFolder + newName;

  struct stat oldInfo {};
  struct stat newInfo {};
  // lstat looks at the directory entry itself, as rename does. A symbolic link is thus compared as
  // a link, and one whose target is gone still counts as an existing file.
  const bool oldExists = ::lstat(FOldFileName.c_str(), &oldInfo) == 0;
  const bool newExists = ::lstat(newPath.c_str(), &newInfo) == 0;
  // One file under both names: another letter case on a file system that
  // ignores case (or a second hard link). Nothing is replaced then.
  const bool sameFile = oldExists && newExists && oldInfo.st_dev == newInfo.st_dev && oldInfo.st_ino == newInfo.st_ino;
  // The same file under the new name needs the plain rename, because the variant that refuses
  // existing names could stop at its own file.
  bool replace = sameFile;
  if (newExists && !sameFile) {
    // Yes replaces that file for good: Enter answers No.
    const TModalResult answer =
        ShowFileLosingQuestion(LoadResString(SFileExists, newPath), mtConfirmation, mbYesNoCancel, this);
    if (answer == mrNo) return CloseWith(mrCancel);
    if (answer != mrYes) return;
    replace = true;
  }
  // Without an old file on the disk nothing is moved, yet the objects still take the new name and
  // Renamed becomes true.
  if (oldExists) {
    // One rename(2): the old file goes only when the new one is in place,
    // and without the user's Yes no file is ever replaced, not even one
    // that appeared after the question.
    const int error = replace ? (std::rename(FOldFileName.c_str(), newPath.c_str()) == 0 ? 0 : errno)
                              : RenameNoReplace(FOldFileName, newPath);
    // Leaves before Renamed and UpdateObjects, so the objects go on naming the file that is still
    // there.
    if (error != 0) {
      ShowMessageBox(LoadResStringWithTwo(SRenameFailed, FOldFileName, newPath), mtError, MsgDlgButtons(mbOK), this);
      return;
    }
  }
  Renamed = true;
  // Done before closing, so the slideshow is up to date when exec returns to the caller.
  UpdateObjects(newPath);
  CloseWith(mrOk);
}

void TRenameObjectFilenameForm::CancelBtnClick() { CloseWith(mrCancel); }

void TRenameObjectFilenameForm::CloseWith(TModalResult result) {
  ModalResult = result;
  done(result == mrOk ? QDialog::Accepted : QDialog::Rejected);
}

void TRenameObjectFilenameForm::UpdateObjects(const std::string& newPath) {
  // A copy, because FStoredName is overwritten below while the loop still has to find the old
  // spelling.
  const std::string stored = FStoredName;
  const IPtr<IFilename> renamed = FilenameOfObject();
  renamed->SetFileName(newPath);
  // Read back from the object instead of assuming that it stores newPath unchanged.
  FStoredName = FirstStoredFileName(renamed.get());
  if (FSlideShow == nullptr) return;
  // Passing nullptr yields the first object, passing an object the one after it, until nullptr
  // ends the walk.
  for (TSlideShowObject* obj = FSlideShow->GetNextObject(nullptr); obj != nullptr; obj = FSlideShow->GetNextObject(obj)) {
    const IPtr<IFilename> file = Query<IFilename>(static_cast<ISlideShowObject*>(obj));
    if (!file) continue;
    // Another object may name the file by its full path where this one
    // named it relative to the document.
    const std::string name = FirstStoredFileName(file.get());
    // If this object stored "p/a.jpg" and that resolved to "/d/p/a.jpg", objects storing either
    // text are changed. Case counts: "p/A.jpg" stays.
    if (name == stored || name == FOldFileName) file->SetFileName(newPath);
  }
}

// Only fills the edit, with the full path; nothing is renamed yet. Picking another existing file
// leads to the overwrite question in RenameBtnClick. A cancelled dialog returns an empty string
// and leaves the typed name alone.
void TRenameObjectFilenameForm::BrowseForFile() {
  const QString chosen =
      QFileDialog::getOpenFileName(this, Q(LoadResString(SBrowseCaption)), Q(ExtractFilePath(FOldFileName)));
  if (!chosen.isEmpty()) FilenameEdit->setText(chosen);
}

bool ExecuteRename(TRenameObjectFilenameForm* form, TSlideShowObject* obj, TSlideShow* slideShow) {
  if (form == nullptr || obj == nullptr || !form->Prepare(obj, slideShow)) return false;
  form->exec();
  // Not the result of exec: the dialog also closes with mrOk when the name was left unchanged, and
  // then no file was renamed.
  return form->Renamed;
}
