#pragma once
// The folder manager's view of the program's dialogs: the folder chooser's
// box and edit are folder dialogs themselves; a file dialog is wrapped.

#include "framework/FolderManagerInt.h"
#include "framework/InterfaceImp.h"

#include <QPointer>

#include <string>

class QFileDialog;
class QObject;

// The object's path: its object name, preceded by each parent's non-empty
// name and "." ("Form.Dialog").
std::string ComponentContextName(const QObject* component);

// A file dialog (open or save) as a folder dialog.
class TWrappedFileDialog : public TInterfaceImp, public IFolderDialog {
  BV_CLASS(TWrappedFileDialog, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IFolderDialog)
public:
  explicit TWrappedFileDialog(QFileDialog* dialog);

  std::string GetContextName() override;
  // The dialog's history becomes the recent folders, it starts in the
  // initial folder.
  void SetFolders(const std::string& recentText, const std::string& initialFolder) override;
  // The chosen file's folder becomes the last folder; the chosen files go on
  // the recent list.
  void ReportFolders(IFolderHistory* history, const std::string& recentText) override;

private:
  QPointer<QFileDialog> FDialog;
};

class TFolderManagerWrapper {
public:
  TFolderManagerWrapper() = delete;
  // The folder chooser's box and edit answer their own interface, a file
  // dialog a new wrapper; anything else nil.
  static IPtr<IFolderDialog> Wrap(QObject* component);
};
