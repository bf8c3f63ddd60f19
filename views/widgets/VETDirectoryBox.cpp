/*
 * Wraps the chooser frame in a dialog that lives for one Execute call. Options and the start
 * folder go in before the event loop runs; the confirmation and the folder are read back after it.
 */
#include "views/widgets/VETDirectoryBox.h"

#include "framework/Localizer.h"
#include "views/widgets/FolderManagerWrapper.h"

#include <QDialog>
#include <QVBoxLayout>

namespace {

constexpr TResourceString SVETBoxTitle{"VETDirectoryBox.SVETBoxTitle", "Verzeichnis auswählen"};

}  // namespace

TVETDirectoryBox::TVETDirectoryBox(QObject* owner) : QObject(owner), Title(LoadResString(SVETBoxTitle)) {}

bool TVETDirectoryBox::Execute() {
  QWidget* ownerWidget = nullptr;
  // The owner may be a plain QObject, so the nearest widget above it supplies the parent window;
  // without one the dialog has no parent.
  for (QObject* up = parent(); up && !ownerWidget; up = up->parent()) ownerWidget = qobject_cast<QWidget*>(up);
  QDialog form(ownerWidget ? ownerWidget->window() : nullptr,
               Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
  form.setWindowTitle(QString::fromStdString(Title));
  form.resize(330, 350);
  form.setMinimumSize(330, 350);
  form.setSizeGripEnabled(true);
  auto* layout = new QVBoxLayout(&form);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* frame = new TVETDirectoryFrame(&form);
  layout->addWidget(frame);
  frame->SetOptions(DialogOptions);
  frame->OnOK = [&form](TVETDirectoryFrame*) { form.accept(); };
  frame->OnCancel = [&form](TVETDirectoryFrame*) { form.reject(); };
  // Set before browsing starts, so that Form and Frame answer throughout the run.
  FForm = &form;
  FFrame = frame;
  frame->BrowseTo(Directory);
  form.exec();
  const bool confirmed = frame->GetConfirmed();
  Directory = frame->GetDirectory();
  // The dialog is a local object and takes the frame with it, so neither pointer may outlast this
  // call.
  FForm = nullptr;
  FFrame = nullptr;
  return confirmed;
}

std::string TVETDirectoryBox::GetContextName() { return ComponentContextName(this); }

void TVETDirectoryBox::SetFolders(const std::string&, const std::string& initialFolder) { Directory = initialFolder; }

void TVETDirectoryBox::ReportFolders(IFolderHistory* history, const std::string&) {
  if (history) history->SetLastFolder(Directory);
}
