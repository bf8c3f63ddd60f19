/*
 * Lets the folder manager treat different dialogs alike. Wrap picks the interface for a component;
 * for a file dialog, SetFolders fills in the stored history and start folder beforehand, and
 * ReportFolders hands the choice back afterwards. The wrapper only watches the dialog: once that
 * is destroyed, its methods do nothing or return an empty name.
 */
#include "views/widgets/FolderManagerWrapper.h"

#include "framework/FilenameTools.h"
#include "views/widgets/VETDirectoryBox.h"
#include "views/widgets/VETDirectoryEdit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>

std::string ComponentContextName(const QObject* component) {
  if (!component) return {};
  std::string name = component->objectName().toStdString();
  // Walks outwards, putting each name in front; parents without a name are skipped.
  for (const QObject* owner = component->parent(); owner; owner = owner->parent()) {
    const std::string ownerName = owner->objectName().toStdString();
    if (!ownerName.empty()) name = ownerName + "." + name;
  }
  return name;
}

TWrappedFileDialog::TWrappedFileDialog(QFileDialog* dialog) : FDialog(dialog) {}

std::string TWrappedFileDialog::GetContextName() { return ComponentContextName(FDialog.data()); }

void TWrappedFileDialog::SetFolders(const std::string& recentText, const std::string& initialFolder) {
  if (!FDialog) return;
  QStringList history;
  // Accepts any style of line break and drops blank lines, so an empty text clears the dialog's
  // history.
  for (const QString& line : QString::fromStdString(recentText).split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
    if (!line.isEmpty()) history.append(line);
  FDialog->setHistory(history);
  if (!initialFolder.empty()) FDialog->setDirectory(QString::fromStdString(initialFolder));
}

// A cancelled or empty choice leaves the history untouched. The names are joined with the line
// breaks SetFolders splits at.
void TWrappedFileDialog::ReportFolders(IFolderHistory* history, const std::string&) {
  if (!FDialog || !history) return;
  const QStringList files = FDialog->selectedFiles();
  if (files.isEmpty()) return;
  history->SetLastFolder(IncludeTrailingBackslash(QFileInfo(files.first()).absolutePath().toStdString()));
  // Several names only where several may be chosen.
  const QStringList chosen = FDialog->fileMode() == QFileDialog::ExistingFiles ? files : QStringList{files.first()};
  history->AddRecentFolders(chosen.join(QStringLiteral("\r\n")).toStdString());
}

IPtr<IFolderDialog> TFolderManagerWrapper::Wrap(QObject* component) {
  if (auto* box = dynamic_cast<TVETDirectoryBox*>(component)) return IPtr<IFolderDialog>(box);
  if (auto* edit = dynamic_cast<TVETDirectoryEdit*>(component)) return IPtr<IFolderDialog>(edit);
  if (auto* dialog = qobject_cast<QFileDialog*>(component)) return IPtr<IFolderDialog>(NewObject<TWrappedFileDialog>(dialog));
  return {};
}
