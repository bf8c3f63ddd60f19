/*
 * Runs the modal options dialog on copies of the settings, so cancelling simply drops them with
 * the form. The constructor copies the program's list into FList and hands it to the page frame;
 * OK copies it back once the frame allows it. ShowProgramOptionsForm is offered to the browser
 * through a command hook, set only if the hook is empty and removed only if it still holds this
 * function.
 */
#include "views/options/ProgramOptions.h"

#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/PropertiesList.h"
#include "views/MainApplicationInterfaces.h"
#include "views/options/PropertiesListFrameUnit.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr TResourceString SProgramOptionsCaption{"ProgramOptions.SProgramOptionsCaption", "Programm-Einstellungen"};
constexpr TResourceString SProgramOptionsCancel{"ProgramOptions.SProgramOptionsCancel", "Abbrechen"};
constexpr TResourceString SProgramOptionsHelp{"ProgramOptions.SProgramOptionsHelp", "&Hilfe"};

// Height of the button row; the constructor's size and resizeEvent both reckon with it.
constexpr int kBottomHeight = 41;

}  // namespace

TProgramOptionsForm::TProgramOptionsForm(QWidget* owner, TPropertiesList* programList)
    : QDialog(owner), FProgramList(programList), FList(NewObject<TPropertiesList>()) {
  setObjectName(QStringLiteral("ProgramOptionsForm"));
  setWindowTitle(QString::fromStdString(LoadResString(SProgramOptionsCaption)));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  PropertiesListFrame = new TPropertiesListFrame(this);
  FBottomPanel = new QWidget(this);
  BitBtn1 = new QPushButton(QStringLiteral("OK"), FBottomPanel);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(QString::fromStdString(LoadResString(SProgramOptionsCancel)), FBottomPanel);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  // Without this, Cancel would become the default button when focused and Enter would no longer
  // mean OK.
  BitBtn2->setAutoDefault(false);
  BitBtn3 = new QPushButton(QString::fromStdString(LoadResString(SProgramOptionsHelp)), FBottomPanel);
  BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
  BitBtn3->setAutoDefault(false);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  if (FProgramList) FList->AssignList(FProgramList, true, true);
  PropertiesListFrame->SetPropertiesList(FList.get());
  // The design size, or what the page tree and the largest page need.
  const QSize needed = PropertiesListFrame->NeededSize();
  // The frame has a margin of 4 on each side and the button row below it. Pages needing 700 x 500
  // give 708 x 549; smaller ones fall back to 592 x 424.
  setFixedSize(std::max(592, needed.width() + 8), std::max(424, needed.height() + kBottomHeight + 8));
}

// Members are destroyed before the QWidget base deletes the child widgets, so without the explicit
// delete FList would be gone while the frame still existed.
TProgramOptionsForm::~TProgramOptionsForm() {
  // The shown page points into the copies: it goes first.
  delete PropertiesListFrame;
  PropertiesListFrame = nullptr;
}

void TProgramOptionsForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PropertiesListFrame->setGeometry(4, 4, width() - 8, height() - kBottomHeight - 8);
  FBottomPanel->setGeometry(0, height() - kBottomHeight, width(), kBottomHeight);
  const int top = (kBottomHeight - 25) / 2;
  // The buttons are placed from the right edge, 85 wide with gaps of 6. At a width of 592 Help
  // starts at 499, Cancel at 408 and OK at 317.
  BitBtn3->setGeometry(width() - 8 - 85, top, 85, 25);
  BitBtn2->setGeometry(width() - 8 - 2 * 85 - 6, top, 85, 25);
  BitBtn1->setGeometry(width() - 8 - 3 * 85 - 12, top, 85, 25);
}

void TProgramOptionsForm::BitBtn1Click() {
  if (!PropertiesListFrame->CanApply()) return;
  if (FProgramList) FProgramList->AssignList(FList.get(), false, false);
  accept();
}

void TProgramOptionsForm::BitBtn3Click() {
  // Without an available help interface the click does nothing.
  if (IPtr<IApplicationHelp> help = TryCreateInterface<IApplicationHelp>()) help->ShowHelpFile("programm_einstellungen", "");
}

bool ShowProgramOptionsForm(const TClass* pageClass) {
  TProgramOptionsForm form(QApplication::activeWindow(), GetProgramProperties());
  // Posted rather than called, so the page is selected once exec runs the event loop. Qt deletes a
  // posted event, which is why it is created with new.
  if (pageClass) QCoreApplication::postEvent(form.PropertiesListFrame, new TSelectPageEvent(pageClass));
  return form.exec() == QDialog::Accepted;
}

namespace {

using TShowProgramOptionsForm = bool (*)(const TClass*);

// target gives nullptr unless the hook holds a plain function pointer of exactly this type; only
// then are the addresses compared.
bool IsOwnOptionsHook() {
  const auto* target = BrowserCommandHooks().ShowProgramOptionsDialog.target<TShowProgramOptionsForm>();
  return target != nullptr && *target == &ShowProgramOptionsForm;
}

}  // namespace

void InitializeProgramOptions() {
  TBrowserCommandHooks& hooks = BrowserCommandHooks();
  if (!hooks.ShowProgramOptionsDialog) hooks.ShowProgramOptionsDialog = &ShowProgramOptionsForm;
}

void FinalizeProgramOptions() {
  if (IsOwnOptionsHook()) BrowserCommandHooks().ShowProgramOptionsDialog = nullptr;
}
