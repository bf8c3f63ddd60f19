#pragma once
// A folder edit with a browse button that opens the folder chooser.

#include "framework/FolderManagerInt.h"
#include "framework/vcl/Component.h"
#include "views/widgets/VETDirectoryFrameUnit.h"

#include <QWidget>

#include <functional>
#include <string>

class QLineEdit;
class QToolButton;

class TVETDirectoryEdit : public QWidget, public TComponent, public IFolderDialog {
  BV_CLASS(TVETDirectoryEdit, TComponent)
  BV_INTERFACES(TComponent, IFolderDialog)
public:
  explicit TVETDirectoryEdit(QWidget* parent = nullptr);

  const std::string& GetDirectory() const { return FDirectory; }
  // The directory and the text; SetDirectoryQuiet without OnChange.
  void SetDirectory(const std::string& value);
  void SetDirectoryQuiet(const std::string& value);
  TVETDirectoryOptions Options = 0;
  // The chooser's title ("Verzeichnis auswählen ..." when left empty).
  std::string DialogText;

  // Opens the chooser; a confirmed folder becomes the directory.
  void ButtonClick();

  std::function<void(TVETDirectoryEdit*)> OnChange;

  std::string GetContextName() override;
  void SetFolders(const std::string& recentText, const std::string& initialFolder) override;
  void ReportFolders(IFolderHistory* history, const std::string& recentText) override;

  QLineEdit* Edit{};
  QToolButton* Button{};

private:
  void Change();

  std::string FDirectory;
};
