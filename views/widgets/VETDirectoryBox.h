#pragma once
// The folder chooser in a modal window of its own.

#include "framework/FolderManagerInt.h"
#include "framework/vcl/Component.h"
#include "views/widgets/VETDirectoryFrameUnit.h"

#include <QObject>

#include <functional>
#include <string>

class QDialog;

class TVETDirectoryBox : public QObject, public TComponent, public IFolderDialog {
  BV_CLASS(TVETDirectoryBox, TComponent)
  BV_INTERFACES(TComponent, IFolderDialog)
public:
  explicit TVETDirectoryBox(QObject* owner = nullptr);

  std::string Title;
  std::string Directory;
  TVETDirectoryOptions DialogOptions = 0;

  // Shows the chooser modally, starting at Directory. True when confirmed;
  // Directory becomes the chooser's directory (with a trailing "/") also
  // after cancelling.
  bool Execute();
  // While Execute runs: the window and the chooser.
  QDialog* Form() const { return FForm; }
  TVETDirectoryFrame* Frame() const { return FFrame; }

  std::string GetContextName() override;
  void SetFolders(const std::string& recentText, const std::string& initialFolder) override;
  void ReportFolders(IFolderHistory* history, const std::string& recentText) override;

private:
  QDialog* FForm{};
  TVETDirectoryFrame* FFrame{};
};
