/*
 * Keeps FDirectory and the text field equal, whichever side changes. Typing goes through Change,
 * while code and the chooser go through SetDirectory; both end in OnChange, which
 * SetDirectoryQuiet holds back.
 */
#include "views/widgets/VETDirectoryEdit.h"

#include "framework/Localizer.h"
#include "views/widgets/FolderManagerWrapper.h"
#include "views/widgets/VETDirectoryBox.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

constexpr TResourceString SVETEditDialogText{"VETDirectoryEdit.SVETEditDialogText", "Verzeichnis auswählen ..."};

}  // namespace

TVETDirectoryEdit::TVETDirectoryEdit(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Edit = new QLineEdit(this);
  Button = new QToolButton(this);
  Button->setText(QStringLiteral("..."));
  layout->addWidget(Edit, 1);
  layout->addWidget(Button);
  // textEdited reports only the user's typing, so a setText from code does not come back through
  // Change.
  connect(Edit, &QLineEdit::textEdited, this, [this] { Change(); });
  connect(Button, &QToolButton::clicked, this, [this] { ButtonClick(); });
}

void TVETDirectoryEdit::Change() {
  FDirectory = Edit->text().toStdString();
  if (OnChange) OnChange(this);
}

void TVETDirectoryEdit::SetDirectory(const std::string& value) {
  FDirectory = value;
  {
    const QSignalBlocker blocker(Edit);
    Edit->setText(QString::fromStdString(value));
  }
  if (OnChange) OnChange(this);
}

void TVETDirectoryEdit::SetDirectoryQuiet(const std::string& value) {
  auto handler = std::move(OnChange);
  // A moved-from std::function has no guaranteed state, so it is emptied explicitly before
  // SetDirectory tests it.
  OnChange = nullptr;
  SetDirectory(value);
  OnChange = std::move(handler);
}

void TVETDirectoryEdit::ButtonClick() {
  TVETDirectoryBox box(parent());
  box.DialogOptions = Options;
  box.Directory = FDirectory;
  // Loaded at the first click and then kept in DialogText.
  if (DialogText.empty()) DialogText = LoadResString(SVETEditDialogText);
  box.Title = DialogText;
  // The box changes its Directory even when cancelled, so it is taken over only after a
  // confirmation.
  if (box.Execute()) SetDirectory(box.Directory);
}

std::string TVETDirectoryEdit::GetContextName() { return ComponentContextName(this); }

void TVETDirectoryEdit::SetFolders(const std::string&, const std::string& initialFolder) {
  // A folder set from outside is no choice of the user's, so OnChange stays silent.
  SetDirectoryQuiet(initialFolder);
}

void TVETDirectoryEdit::ReportFolders(IFolderHistory* history, const std::string&) {
  if (history) history->SetLastFolder(FDirectory);
}
