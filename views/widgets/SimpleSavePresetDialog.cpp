/*
 * Runs a small dialog around one name, with two ways out of it. The caller fills in the kind,
 * folder, extensions and callbacks before showing it; the show event then sets the texts and
 * proposes the kind as the name. Saving builds a path in the preset folder and hands it to OnSave.
 * Exporting lets the same OnSave write into a temporary folder, from which OnExport packs the
 * chosen file. Both ask through MayWrite before an existing file is replaced, and both treat an
 * unset callback as a failure.
 */
#include "views/widgets/SimpleSavePresetDialog.h"

#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/TempFolderInt.h"
#include "framework/TempPropertiesUnit.h"
#include "framework/ui/ControlTools.h"
#include "framework/ui/MessageBoxes.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace {
// These pair a key with its German text. Texts with a %s are loaded together with KindName, the
// others without an argument.
constexpr TResourceString SSavePresetCaption{"SimpleSavePresetDialog.SSavePresetCaption", "%s speichern"};
constexpr TResourceString SSavePresetLabel{"SimpleSavePresetDialog.SSavePresetLabel",
                                           "Geben Sie hier den Namen für den %s ein."};
constexpr TResourceString SSavePresetInfo{
    "SimpleSavePresetDialog.SSavePresetInfo",
    "Sie können den %s entweder zur eigenen Verwendung speichern oder zur Weitergabe exportieren."};
constexpr TResourceString SSavePresetName{"SimpleSavePresetDialog.SSavePresetName", "Name:"};
constexpr TResourceString SSavePresetSave{"SimpleSavePresetDialog.SSavePresetSave", "Speichern"};
constexpr TResourceString SSavePresetExport{"SimpleSavePresetDialog.SSavePresetExport", "Exportieren"};
constexpr TResourceString SSavePresetCancel{"SimpleSavePresetDialog.SSavePresetCancel", "Abbrechen"};
constexpr TResourceString SSavePresetOverwrite{
    "SimpleSavePresetDialog.SSavePresetOverwrite",
    "Ein %s mit diesem Namen existiert bereits. Wollen Sie ihn überschreiben?"};
constexpr TResourceString SSavePresetFailed{"SimpleSavePresetDialog.SSavePresetFailed",
                                            "Der %s konnte nicht gespeichert werden."};
constexpr TResourceString SSavePresetExportFailed{"SimpleSavePresetDialog.SSavePresetExportFailed",
                                                  "Der %s konnte nicht exportiert werden."};

QString PresetText(const TResourceString& s, const std::string& kind) {
  return QString::fromStdString(LoadResString(s, kind));
}

// A new folder of its own below the temporary folder; "" when none can be made.
std::string NewExportFolder(const std::string& prefix) {
  // The folder stays empty when neither source is there, and an exception gives the same answer,
  // so the caller has just one failure to test for.
  try {
    std::string folder;
    if (const IPtr<ITempFolder> temp = TryCreateInterface<ITempFolder>())
      temp->GetUniqueTempFolder(prefix, true, folder);
    else if (TTempProperties* properties = GetTempProperties())
      properties->GetUniqueTempFolder(prefix, true, folder);
    return folder;
  } catch (const std::exception&) {
    return {};
  }
}
}  // namespace

// The window title, InfoLabel and SaveLabel stay without text here, because they need KindName,
// which the caller sets only after construction.
TSimpleSavePresetDialogForm::TSimpleSavePresetDialogForm(QWidget* owner) : QDialog(owner) {
  setObjectName("SimpleSavePresetDialogForm");
  resize(304, 150);
  auto* layout = new QVBoxLayout(this);
  InfoLabel = new QLabel(this);
  InfoLabel->setObjectName("InfoLabel");
  InfoLabel->setWordWrap(true);
  SaveLabel = new QLabel(this);
  SaveLabel->setObjectName("SaveLabel");
  SaveLabel->setWordWrap(true);
  layout->addWidget(InfoLabel);
  layout->addWidget(SaveLabel);
  auto* nameRow = new QHBoxLayout();
  NameLabel = new QLabel(QString::fromStdString(LoadResString(SSavePresetName)), this);
  SaveEdit = new QLineEdit(this);
  SaveEdit->setObjectName("SaveEdit");
  NameLabel->setBuddy(SaveEdit);
  nameRow->addWidget(NameLabel);
  nameRow->addWidget(SaveEdit, 1);
  layout->addLayout(nameRow);
  auto* buttons = new QHBoxLayout();
  OKBitBtn = new QPushButton(QString::fromStdString(LoadResString(SSavePresetSave)), this);
  OKBitBtn->setObjectName("OKBitBtn");
  // Enter in the name field saves; exporting needs its own button.
  OKBitBtn->setDefault(true);
  ExportBitBtn = new QPushButton(QString::fromStdString(LoadResString(SSavePresetExport)), this);
  ExportBitBtn->setObjectName("ExportBitBtn");
  CancelBitBtn = new QPushButton(QString::fromStdString(LoadResString(SSavePresetCancel)), this);
  CancelBitBtn->setObjectName("CancelBitBtn");
  buttons->addWidget(OKBitBtn);
  buttons->addWidget(ExportBitBtn);
  buttons->addStretch(1);
  buttons->addWidget(CancelBitBtn);
  layout->addLayout(buttons);
  // textChanged reports text set by code as well as typed text, so the buttons follow both.
  connect(SaveEdit, &QLineEdit::textChanged, this, [this] { SaveEditChange(); });
  connect(OKBitBtn, &QPushButton::clicked, this, [this] { OKBitBtnClick(); });
  connect(ExportBitBtn, &QPushButton::clicked, this, [this] { ExportBitBtnClick(); });
  connect(CancelBitBtn, &QPushButton::clicked, this, [this] { CancelBitBtnClick(); });
}

void TSimpleSavePresetDialogForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
  SaveEdit->setFocus();
}

void TSimpleSavePresetDialogForm::FormShow() {
  setWindowTitle(PresetText(SSavePresetCaption, KindName));
  SaveLabel->setText(PresetText(SSavePresetLabel, KindName));
  InfoLabel->setText(PresetText(SSavePresetInfo, KindName));
  SaveEdit->setText(QString::fromStdString(KindName));
  // Needed although the field is connected: setText sends no signal when the text stays the same,
  // as when the dialog is shown again with an unchanged name, and the buttons must still be set.
  SaveEditChange();
}

void TSimpleSavePresetDialogForm::SaveEditChange() {
  const bool valid = IsValidFileName(SaveEdit->text().toStdString());
  OKBitBtn->setEnabled(valid);
  ExportBitBtn->setEnabled(valid);
}

// The parts are joined as they are, and the file name is appended the same way. With SubFolder
// "Stile/", the name "Blau" and the extension "abc", the path ends in "Stile/Blau.abc"; without
// the slash it would end in "StileBlau.abc".
std::string TSimpleSavePresetDialogForm::PresetFolder() const { return AppDataPresetsFolder + SubFolder; }

// A new file needs no question. For an existing one only mrYes counts as consent, so any other way
// of leaving the message box keeps the file.
bool TSimpleSavePresetDialogForm::MayWrite(const std::string& fileName) {
  std::error_code error;
  if (!std::filesystem::exists(fileName, error)) return true;
  return ShowFileLosingQuestion(LoadResString(SSavePresetOverwrite, KindName), mtConfirmation,
                                MsgDlgButtons(mbYes, mbNo), this) == mrYes;
}

void TSimpleSavePresetDialogForm::OKBitBtnClick() {
  const std::string name = SaveEdit->text().toStdString();
  // The button is disabled for such a name, but this method is public and can be called without
  // it.
  if (!IsValidFileName(name)) return;
  const std::string folder = PresetFolder();
  std::error_code error;
  // A failure is not reported at this point; the user hears of it when OnSave answers false for
  // the file.
  std::filesystem::create_directories(folder, error);
  const std::string fileName = folder + name + "." + Extension;
  if (!MayWrite(fileName)) return;
  if (!OnSave || !OnSave(fileName)) {
    ShowMessageBox(LoadResString(SSavePresetFailed, KindName), mtError, MsgDlgButtons(mbOK),
                   this);
    // The dialog stays open with the name as typed, so the user can try another one.
    return;
  }
  accept();
}

std::string TSimpleSavePresetDialogForm::RunExportFileDialog(const std::string& proposed) {
  // With a hook set, no file dialog is built; its answer goes through the same steps as a user's
  // choice.
  if (ExportFileDialogHook) return ExportFileDialogHook(proposed);
  QFileDialog dialog(this, windowTitle(), QString::fromStdString(proposed), QtFilter(ExportFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Qt adds this suffix to a name typed without one, so the question before overwriting concerns
  // the file that is really written.
  dialog.setDefaultSuffix(QString::fromStdString(ExportExtension));
  // The question before overwriting is the dialog's own, below.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first().toStdString();
}

void TSimpleSavePresetDialogForm::ExportBitBtnClick() {
  const std::string name = SaveEdit->text().toStdString();
  if (!IsValidFileName(name)) return;
  // From here on each path has to reach the removal at the end; an early return after the folder
  // is made would leave it behind.
  const std::string temp = NewExportFolder(ExportExtension);
  if (temp.empty()) {
    ShowMessageBox(LoadResString(SSavePresetExportFailed, KindName), mtError,
                   MsgDlgButtons(mbOK), this);
    return;
  }
  // Proposes the folder of the last export together with the name typed now.
  const std::string proposed = ExtractFilePath(LastExportFile) + name;
  const std::string chosen = RunExportFileDialog(proposed);
  if (!chosen.empty()) {
    // Remembered before the question about overwriting, so a No there still makes the next export
    // start in this folder.
    LastExportFile = chosen;
    if (MayWrite(chosen)) {
      // The packed preset is named after the chosen file, not after the name field: with "Blau"
      // typed and "Rot" chosen as the target, the folder holds "Rot" plus the preset's extension.
      const std::string presetFile = IncludeTrailingBackslash(temp) + StripFileExt(ExtractFileName(chosen)) + "." +
                                     Extension;
      // The order matters, because the packer works on what OnSave left in the folder. After a
      // failed save it is not called, and one message covers both failures.
      const bool saved = OnSave && OnSave(presetFile);
      if (!saved || !OnExport || !OnExport(temp, chosen))
        ShowMessageBox(LoadResString(SSavePresetExportFailed, KindName), mtError,
                       MsgDlgButtons(mbOK), this);
    }
  }
  // remove_all removes links, never what they point to.
  std::error_code error;
  // Reached after a cancelled choice, a refused overwrite and a failed export too. The error code
  // keeps a failed removal from throwing out of the click handler.
  std::filesystem::remove_all(temp, error);
}
