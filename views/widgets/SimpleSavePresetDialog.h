#pragma once
// Asks for the name of a preset and either saves it into the user's preset
// folder or exports it into a file of the user's choice. It knows nothing of
// the preset's content: the caller names the kind, folder and extensions and
// hands over a writer and a packer.

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class TSimpleSavePresetDialogForm : public QDialog {
public:
  explicit TSimpleSavePresetDialogForm(QWidget* owner);

  // Writes the preset to the file; false when it could not.
  using TSaveEvent = std::function<bool(const std::string& fileName)>;
  // Packs the preset files of the folder into the file; false when it could not.
  using TExportEvent = std::function<bool(const std::string& folder, const std::string& fileName)>;

  // Sets the texts from the kind name; showing the dialog runs it.
  void FormShow();
  void SaveEditChange();
  // Saves into the preset folder, after asking before overwriting; the
  // dialog closes only when the preset was written.
  void OKBitBtnClick();
  // Writes the preset into a new temporary folder, has it packed into the
  // chosen file and removes the folder again; the dialog stays open.
  void ExportBitBtnClick();
  void CancelBitBtnClick() { reject(); }

  // The folder the preset is saved into: the user's preset folder + SubFolder.
  std::string PresetFolder() const;

  std::string KindName;
  // Below the user's preset folder, with a trailing "/".
  std::string SubFolder;
  // Without the dot.
  std::string Extension;
  std::string ExportExtension;
  // "Text (*.ext)|*.ext".
  std::string ExportFilter;
  TSaveEvent OnSave;
  TExportEvent OnExport;
  // Replaces the export's file dialog (tests): gets the proposed file,
  // answers the chosen one ("" for cancelled).
  std::function<std::string(const std::string& proposed)> ExportFileDialogHook;
  // The file the last export went to.
  std::string LastExportFile;

  QLabel* InfoLabel = nullptr;
  QLabel* SaveLabel = nullptr;
  QLabel* NameLabel = nullptr;
  QLineEdit* SaveEdit = nullptr;
  QPushButton* OKBitBtn = nullptr;
  QPushButton* ExportBitBtn = nullptr;
  QPushButton* CancelBitBtn = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  std::string RunExportFileDialog(const std::string& proposed);
  bool MayWrite(const std::string& fileName);
};
