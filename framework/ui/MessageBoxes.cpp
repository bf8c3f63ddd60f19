/*
 * Shows modal Qt message boxes with localized buttons and opens web addresses through xdg-open.
 * ShowMessageBox and ShowFileLosingQuestion ask the installed handler first and build a
 * QMessageBox only when there is none. Each button carries its modal result as a property that is
 * read back after exec, so the return value of exec is not used. OpenUrl has a handler of its own
 * and reports failures through ShowMessageBox, so an installed box handler receives those reports
 * too.
 */
#include "framework/ui/MessageBoxes.h"

#include "framework/Localizer.h"
#include "framework/XdgOpen.h"
#include "framework/ui/QtText.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QVariant>

#include <utility>

namespace {

constexpr TResourceString SWarning{"MessageBoxes.SWarning", "Warnung"};
constexpr TResourceString SError{"MessageBoxes.SError", "Fehler"};
constexpr TResourceString SInformation{"MessageBoxes.SInformation", "Information"};
constexpr TResourceString SConfirm{"MessageBoxes.SConfirm", "Bestätigen"};
constexpr TResourceString SPageNotOpened{"MessageBoxes.SPageNotOpened", "Die Seite „%s“ konnte nicht geöffnet werden."};

struct TButtonText {
  TMsgDlgBtn Button;
  TModalResult Result;
  TResourceString Caption;
};

// In the order the box shows them. Help is left out: it would close the box
// like any other button.
constexpr TButtonText ButtonTexts[] = {
    {mbYes, mrYes, {"MessageBoxes.SYes", "&Ja"}},
    {mbNo, mrNo, {"MessageBoxes.SNo", "&Nein"}},
    {mbOK, mrOk, {"MessageBoxes.SOK", "OK"}},
    {mbCancel, mrCancel, {"MessageBoxes.SCancel", "Abbrechen"}},
    {mbAbort, mrAbort, {"MessageBoxes.SAbort", "&Abbrechen"}},
    {mbRetry, mrRetry, {"MessageBoxes.SRetry", "&Wiederholen"}},
    {mbIgnore, mrIgnore, {"MessageBoxes.SIgnore", "&Ignorieren"}},
    {mbAll, mrAll, {"MessageBoxes.SAll", "&Alle"}},
    {mbNoToAll, mrNoToAll, {"MessageBoxes.SNoToAll", "N&ein für alle"}},
    {mbYesToAll, mrYesToAll, {"MessageBoxes.SYesToAll", "J&a für alle"}},
};

// Built at the first call, so a handler can be set even while other static objects are still being
// constructed. The reference lets SetMessageBoxHandler exchange the stored object itself.
TMessageBoxHandler& MessageBoxHandler() {
  static TMessageBoxHandler handler;
  return handler;
}

TOpenUrlHandler& OpenUrlHandler() {
  static TOpenUrlHandler handler;
  return handler;
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
  }
}

QString TitleOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return Q(LoadResString(SWarning));
    case mtError: return Q(LoadResString(SError));
    case mtInformation: return Q(LoadResString(SInformation));
    case mtConfirmation: return Q(LoadResString(SConfirm));
    default: return QApplication::applicationDisplayName();
  }
}

TModalResult RunQtMessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, QWidget* parent,
                             bool noByDefault) {
  QMessageBox box(parent != nullptr ? parent : QApplication::activeWindow());
  QAbstractButton* escape = BuildStandardMessageBox(box, text, type, buttons, noByDefault);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  // No button was clicked: the escape button's result counts, and mrCancel when the set has no
  // escape button either, as with Yes and Retry alone.
  if (clicked == nullptr) clicked = escape;
  if (clicked == nullptr) return mrCancel;
  return clicked->property(MessageBoxResultProperty).toInt();
}

}  // namespace

const char* const MessageBoxResultProperty = "ModalResult";

QAbstractButton* BuildStandardMessageBox(QMessageBox& box, const std::string& text, TMsgDlgType type,
                                         TMsgDlgButtons buttons, bool noByDefault) {
  box.setIcon(IconOf(type));
  box.setWindowTitle(TitleOf(type));
  box.setText(Q(text));
  // Without this Qt guesses the format, and a text that looks like HTML would be shown as markup
  // instead of literally.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  // Indexed by the TMsgDlgBtn value, so no button in ButtonTexts may have a value above mbHelp.
  // Buttons that are not added stay null, which the searches below rely on.
  QPushButton* byButton[mbHelp + 1] = {};
  for (const TButtonText& entry : ButtonTexts) {
    if (!HasButton(buttons, entry.Button)) continue;
    // Qt arranges buttons by role; one common role keeps them in the order of the table.
    byButton[entry.Button] = box.addButton(Q(LoadResString(entry.Caption)), QMessageBox::ActionRole);
    byButton[entry.Button]->setProperty(MessageBoxResultProperty, entry.Result);
  }
  // A box always has a way out: OK when the set holds no button it shows.
  bool any = false;
  for (QPushButton* button : byButton) any = any || button != nullptr;
  if (!any) {
    // Index 2 is the mbOK row of ButtonTexts and must follow that row if the table is reordered. A
    // set of only mbHelp ends up here, since Help has no row.
    byButton[mbOK] = box.addButton(Q(LoadResString(ButtonTexts[2].Caption)), QMessageBox::ActionRole);
    byButton[mbOK]->setProperty(MessageBoxResultProperty, mrOk);
  }
  static constexpr TMsgDlgBtn standardDefaults[] = {mbOK, mbYes, mbRetry};
  static constexpr TMsgDlgBtn safeDefaults[] = {mbNo, mbCancel, mbOK};
  // The first button present wins. Yes, No and Cancel give Yes by the standard list and No by the
  // safe one; Abort and Ignore match neither, and the default is left to Qt.
  for (TMsgDlgBtn b : noByDefault ? safeDefaults : standardDefaults)
    if (byButton[b]) {
      box.setDefaultButton(byButton[b]);
      break;
    }
  // Yes, No and Cancel give Cancel, Yes and No give No, and a lone OK is its own way out. Abort,
  // Retry and Ignore give none, so the answer is nil.
  for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK})
    if (byButton[b]) {
      box.setEscapeButton(byButton[b]);
      return byButton[b];
    }
  return nullptr;
}

TModalResult ShowMessageBox(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, QWidget* parent) {
  if (const TMessageBoxHandler& handler = MessageBoxHandler()) return handler(text, type, buttons);
  return RunQtMessageBox(text, type, buttons, parent, false);
}

TModalResult ShowFileLosingQuestion(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                    QWidget* parent) {
  // The handler gets the same three arguments as from ShowMessageBox, so it cannot tell that No
  // would be the default here.
  if (const TMessageBoxHandler& handler = MessageBoxHandler()) return handler(text, type, buttons);
  return RunQtMessageBox(text, type, buttons, parent, true);
}

// The handler returned can be handed back later to restore the earlier state; it is empty when
// none was set.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler) {
  return std::exchange(MessageBoxHandler(), std::move(handler));
}

bool OpenUrl(const std::string& url) {
  if (const TOpenUrlHandler& handler = OpenUrlHandler()) return handler(url);
  // The user asked for the page: without a web browser they are told why
  // nothing opens.
  const auto failed = [url](int exitCode) {
    // The lambda holds its own copy of url, so the text stays valid even if the exit callback runs
    // after OpenUrl has returned.
    ShowMessageBox(LoadResString(SPageNotOpened, url) + "\n\n" + XdgOpenFailureReason(exitCode), mtError,
                   MsgDlgButtons(mbOK));
  };
  // One argument, never a shell string, so the address cannot become a
  // command; and never one xdg-open would take for an option.
  const bool started = XdgOpen(url, [failed](int exitCode) {
    if (exitCode != 0) failed(exitCode);
  });
  // What xdg-open would take for an option is never an address to open.
  if (!started && !url.empty() && url.front() != '-') failed(NotStartedXdgOpenCode);
  // True means only that xdg-open was started; a non-zero exit code is reported by the callback in
  // a box of its own.
  return started;
}

TOpenUrlHandler SetOpenUrlHandler(TOpenUrlHandler handler) {
  return std::exchange(OpenUrlHandler(), std::move(handler));
}

