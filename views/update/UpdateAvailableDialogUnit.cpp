/*
 * Offers the update page and lets the user switch such offers off. The constructor places the
 * controls and reads the stored don't-show-again entry into the check box; the two buttons only
 * end the dialog as accepted or rejected. Both ways out run through done, which writes the check
 * box back under the same key. Opening the page is left to the caller, who gets the answer from
 * exec.
 */
#include "views/update/UpdateAvailableDialogUnit.h"

#include "framework/DontShowAgainDialogInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr TResourceString SUpdateAvailableCaption{"UpdateAvailableDialogUnit.SUpdateAvailableCaption",
                                                  "Update verfügbar"};
constexpr TResourceString SUpdateAvailableTitle{"UpdateAvailableDialogUnit.SUpdateAvailableTitle",
                                                "Es stehen Programm-Updates zum Download bereit."};
constexpr TResourceString SUpdateAvailableText{
    "UpdateAvailableDialogUnit.SUpdateAvailableText",
    "Klicken Sie auf \"Update\", um eine Liste der verfügbaren Updates anzuzeigen.\n\nIn den "
    "Programm-Einstellungen können Sie die automatische Suche nach Programm-Updates deaktivieren."};
constexpr TResourceString SUpdateButton{"UpdateAvailableDialogUnit.SUpdateButton", "&Update"};
constexpr TResourceString SCloseButton{"UpdateAvailableDialogUnit.SCloseButton", "&Schließen"};
constexpr TResourceString SNotifyCheckBox{"UpdateAvailableDialogUnit.SNotifyCheckBox",
                                          "&Immer bei neuen Updates benachrichtigen"};
constexpr TResourceString SNotifyText{"UpdateAvailableDialogUnit.SNotifyText", "Bei neuen Updates benachrichtigen"};

}  // namespace

TUpdateAvailableDialogForm::TUpdateAvailableDialogForm(QWidget* owner) : QDialog(owner) {
  setObjectName("UpdateAvailableDialogForm");
  setWindowTitle(QString::fromStdString(LoadResString(SUpdateAvailableCaption)));
  // There is no layout, so a control that grows needs its neighbours moved by hand. The right
  // edges agree: 322 + 75 = 397 for the Close button, 12 + 385 = 397 for the labels, which leaves
  // 12 pixels as on the left.
  setFixedSize(409, 173);
  TitleLabel = new QLabel(QString::fromStdString(LoadResString(SUpdateAvailableTitle)), this);
  TitleLabel->setObjectName("TitleLabel");
  QFont bold = TitleLabel->font();
  bold.setBold(true);
  TitleLabel->setFont(bold);
  TitleLabel->setGeometry(12, 10, 385, 18);
  TextLabel = new QLabel(QString::fromStdString(LoadResString(SUpdateAvailableText)), this);
  TextLabel->setObjectName("TextLabel");
  TextLabel->setWordWrap(true);
  TextLabel->setGeometry(12, 34, 385, 72);
  NotifyCheckBox = new QCheckBox(QString::fromStdString(LoadResString(SNotifyCheckBox)), this);
  NotifyCheckBox->setObjectName("NotifyCheckBox");
  NotifyCheckBox->setGeometry(12, 142, 385, 20);
  UpdateButton = new QPushButton(QString::fromStdString(LoadResString(SUpdateButton)), this);
  UpdateButton->setObjectName("UpdateButton");
  UpdateButton->setGeometry(240, 112, 75, 25);
  UpdateButton->setDefault(true);
  CloseButton = new QPushButton(QString::fromStdString(LoadResString(SCloseButton)), this);
  CloseButton->setObjectName("CloseButton");
  CloseButton->setGeometry(322, 112, 75, 25);
  connect(UpdateButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

  // The box shows the opposite of the stored entry. Without the don't-show-again service it starts
  // ticked.
  bool suppressed = false;
  if (IPtr<IDontShowAgainDialog> dialogs = TryCreateInterface<IDontShowAgainDialog>())
    suppressed = dialogs->IsSuppressed(UpdateDialogKey, std::string(), false, 0);
  NotifyCheckBox->setChecked(!suppressed);
  // Needs the size set above. On an available area of 1920 x 1080 at 0,0 the centre is 959,539,
  // the dialog's own is 204,86, so its corner goes to 755,453.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// Escape and the window's close button arrive here too, through reject, so the choice is kept even
// when the user declines the update.
void TUpdateAvailableDialogForm::done(int result) {
  if (IPtr<IDontShowAgainDialog> dialogs = TryCreateInterface<IDontShowAgainDialog>())
    dialogs->SetSuppressed(UpdateDialogKey, !NotifyCheckBox->isChecked(), LoadResString(SNotifyText), 0);
  QDialog::done(result);
}
