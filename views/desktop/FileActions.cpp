/*
 * Opens the files behind slideshow objects with xdg-open, mails them with xdg-email, and puts both
 * commands and the rename dialog into the browser's hooks. Both commands take objects from the
 * tree control, turn stored names into disk paths with AbsoluteFileOf and pass an argument vector
 * to the desktop launcher. The outcome comes later from the event loop, so state a callback needs
 * must outlive the function that started the tool. For mail, the exit code runs through
 * MailCodeOfExit to ShowMailResult, which picks the message.
 */
#include "views/desktop/FileActions.h"

#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/FileNameInt.h"
#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/XdgOpen.h"
#include "framework/ui/MessageBoxes.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/desktop/DesktopLauncher.h"
#include "views/desktop/RenameObjectFilenameUnit.h"
#include "views/info/SlideShowControlInterfaces.h"

#include <QApplication>
#include <QString>


#include <algorithm>
#include <memory>

namespace {

constexpr TResourceString SOpenFailed{
    "FileActions.SOpenFailed",
    "Fehler beim Ausführen der Dateien in ihrer zugeordneten Anwendung. \n\nDas kann mehrere Ursachen haben: \n"
    "- Das Objekt hat keinen Dateinamen\n- Die Datei kann nicht gefunden werden"};
constexpr TResourceString SNoMailClient{
    "FileActions.SNoMailClient",
    "Kein E-Mail-Programm gefunden, das eine Nachricht mit Anhängen anlegen kann (xdg-email). Kann keine E-Mail "
    "senden."};
constexpr TResourceString SNoFilesToMail{
    "FileActions.SNoFilesToMail",
    "Sie haben keine Objekte ausgewählt, die Dateien enthalten. Nur Dateien können gesendet werden."};
constexpr TResourceString SMailBodyHeader{"FileActions.SMailBodyHeader", "Der E-Mail-Anhang enthält folgende Dateien:"};
// The footer and the subject take the product first and the homepage second, in the order
// LoadResStringWithTwo fills them.
constexpr TResourceString SMailFooter{"FileActions.SMailFooter", "Diese E-Mail wurde gesendet mit %s (%s)"};
constexpr TResourceString SMailSubject{"FileActions.SMailSubject", "Bilder von %s (%s)"};

// The object's file made absolute through show (through its own slideshow
// when show is nil); empty without a file or when it is nowhere.
std::string AbsoluteFileOf(TSlideShowObject* obj, TSlideShow* show) {
  const IPtr<IFilename> file = Query<IFilename>(static_cast<ISlideShowObject*>(obj));
  if (!file) return {};
  const std::string stored = FirstStoredFileName(file.get());
  const std::string path = show ? show->ResolveFileName(stored) : obj->ResolveFileName(stored);
  // A name starting with "?" lies inside a packed container, not on the disk.
  return path.starts_with('?') ? std::string() : path;
}

void ShowOpenFailed() { ShowMessageBox(LoadResString(SOpenFailed), mtWarning, MsgDlgButtons(mbOK)); }

// The exit codes of xdg-email as mail codes.
int MailCodeOfExit(int exitCode) {
  // Exit codes and mail codes overlap without meaning the same: exit 2 becomes mail code 11, while
  // mail code 2 is the unknown error. Exits without a case of their own, such as 1, 4 or the
  // launcher's -1 after a crash, end there.
  switch (exitCode) {
    case 0:
      return 0;
    case 2:
      return 11;
    case 3:
      return MailClientMissing;
    case 5:
      return 12;
    default:
      return 2;
  }
}

void ShowMailResult(int code) {
  // Must come before the general branch: ShowMapiError has no text for MailClientMissing and would
  // show it as an unknown code. Code 0 shows nothing.
  if (code == MailClientMissing)
    ShowMessageBox(LoadResString(SNoMailClient), mtError, MsgDlgButtons(mbOK));
  else if (code != 0)
    ShowMapiError(code);
}

void RenameObjectFileHook(TSlideShowObject* obj, TSlideShow* show) {
  TRenameObjectFilenameForm form(QApplication::activeWindow());
  // exec blocks inside ExecuteRename, so the form on the stack outlives the dialog. The answer is
  // dropped because the dialog updates the objects itself.
  ExecuteRename(&form, obj, show);
}

}  // namespace

std::string FirstStoredFileName(IFilename* file) {
  if (file == nullptr) return {};
  const IPtr<IStringList> stored = file->GetStoredFileNames();
  return stored && stored->GetCount() > 0 ? stored->Get(0) : std::string();
}

std::string LoadResStringWithTwo(const TResourceString& text, std::string_view first, std::string_view second) {
  std::string result = LoadResString(text);
  std::size_t at = result.find("%s");
  if (at == std::string::npos) return result;
  result.replace(at, 2, first);
  // The second search starts behind the inserted text. With "%s (%s)" and first "x%sy" it starts
  // at index 4 and finds the outer placeholder at 6, not the one inside first. A text with fewer
  // placeholders leaves the surplus arguments unused.
  at = result.find("%s", at + first.size());
  if (at != std::string::npos) result.replace(at, 2, second);
  return result;
}

void OpenWithAssociatedProgram(TSlideShow* show, ISlideShowTreeControl* control) {
  if (control == nullptr) return;
  // Each xdg-open reports its end later; the warning waits for the last
  // when every one failed.
  struct TOpenCount {
    // Programs for which Start answered true; the total that Failed is measured against.
    int Started = 0;
    // Counted from just before Start until the exit is reported.
    int Running = 0;
    int Failed = 0;
    // True while the loop still starts programs; it holds the warning back until the totals are
    // final.
    bool Starting = true;
  };
  // Shared because the callbacks run after this function has returned; each holds a reference, and
  // the last one frees the counts.
  const auto count = std::make_shared<TOpenCount>();
  // Runs after every report, but passes only when nothing is running any more. Exits 1, 0, 1 leave
  // Failed at 2 of 3 and stay silent; three failures give one warning, not three.
  const auto warnWhenAllFailed = [count] {
    if (!count->Starting && count->Running == 0 && count->Started > 0 && count->Failed == count->Started)
      ShowOpenFailed();
  };
  const TOwnedObject<TSlideShowObjectList> list = control->GetTopSelectedObjects();
  for (int i = 0; list && i < list->GetCount(); ++i) {
    const std::string path = AbsoluteFileOf(list->Items(i), show);
    // A path starting with "-" would be read by xdg-open as an option. Skipped files touch no
    // count, so they neither cause nor prevent the later warning as long as another file was
    // started.
    if (path.empty() || path.starts_with('-') || IsProgramOrLauncher(path)) continue;
    // Counted before Start, so a report finds its file in the count however early it comes. When
    // Start answers false no report follows, and the count is taken back below.
    ++count->Running;
    const bool started = DesktopLauncher().Start({"xdg-open", path}, [count, warnWhenAllFailed](int exitCode) {
      --count->Running;
      if (exitCode != 0) ++count->Failed;
      warnWhenAllFailed();
    });
    if (started)
      ++count->Started;
    else
      --count->Running;
  }
  // From here on the callbacks may warn. The check below covers reports that all came during the
  // loop; otherwise Running is above 0 and the last callback decides. An empty selection has
  // Started at 0 and warns at once.
  count->Starting = false;
  if (count->Started == 0)
    ShowOpenFailed();
  else
    warnWhenAllFailed();
}

void SendFilesByMail(ISlideShowTreeControl* control) {
  if (control == nullptr) return;
  std::vector<std::string> files;
  const TOwnedObject<TSlideShowObjectList> list = control->GetSelectionWithChildren();
  for (int i = 0; list && i < list->GetCount(); ++i) {
    const std::string path = AbsoluteFileOf(list->Items(i), nullptr);
    // Compares resolved paths, so two objects that store the same file differently still give one
    // attachment. The files keep the order of the selection.
    if (!path.empty() && std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
  }
  if (files.empty()) {
    ShowMessageBox(LoadResString(SNoFilesToMail), mtError, MsgDlgButtons(mbOK));
    return;
  }
  // Without application info both texts are still built, with empty parts: the subject becomes
  // "Bilder von  ()".
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  const std::string product = info ? info->GetCompanyName() + " " + info->GetProductName() : std::string();
  const std::string homepage = info ? info->GetHomepageURL() : std::string();
  std::string body = LoadResString(SMailBodyHeader) + "\n\n";
  for (const std::string& file : files) body += ExtractFileName(file) + "\n";
  body += "\n\n" + LoadResStringWithTwo(SMailFooter, product, homepage);
  // False means the callback will not run, so the missing client is reported here; after true
  // ShowMailResult reports. The user therefore gets one message at most.
  if (!SendMail(LoadResStringWithTwo(SMailSubject, product, homepage), body, {}, true, files, {}, {}, {}, &ShowMailResult))
    ShowMailResult(MailClientMissing);
}

bool SendMail(const std::string& subject, const std::string& body, const std::string& /*recipientName*/,
              bool /*showDialog*/, const std::vector<std::string>& files, const std::string& recipientAddress,
              const std::string& /*originatorName*/, const std::string& /*originatorAddress*/,
              TMailFinished onFinished) {
  // No shell reads these entries, so quotes and line breaks in the subject or body need no
  // escaping. Two files give: xdg-email --subject S --body B --attach f1 --attach f2, then the
  // address.
  std::vector<std::string> argv{"xdg-email", "--subject", subject, "--body", body};
  for (const std::string& file : files) {
    argv.push_back("--attach");
    argv.push_back(file);
  }
  // An address that looks like an option would be read as one.
  if (!recipientAddress.empty() && !recipientAddress.starts_with('-')) argv.push_back(recipientAddress);
  // The callback is moved into the lambda because it must last until xdg-email ends. It is empty
  // when the caller passed none, hence the check.
  return DesktopLauncher().Start(argv, [onFinished = std::move(onFinished)](int exitCode) {
    if (onFinished) onFinished(MailCodeOfExit(exitCode));
  });
}

void ShowMapiError(int code) {
  // The mail client's messages are not translated. They name what the
  // desktop's mail program does; the codes are those of the older mail
  // interface the callers know.
  static const std::pair<int, const char*> Texts[] = {
      {0, "Erfolgreich !!! (Aber Absenden nicht garantiert.)"},
      {1, "Benutzer hat Senden abgebrochen."},
      {2, "Unbekannter Fehler."},
      {3, "Anmeldung beim E-Mail-Programm fehlgeschlagen."},
      {5, "Nicht genug Speicher."},
      {9, "Zu viele Dateien zum Anhängen."},
      {10, "Zu viele Empfänger angegeben."},
      {11, "Datei zum Anhängen nicht gefunden"},
      {12, "Datei zum Anhängen konnte nicht geöffnet werden."},
      {14, "Empfänger nicht in Adressbuch gefunden. (Nur möglich, wenn Emailadresse nicht angegeben.)"},
      {15, "Ungültiger Empfängertyp (nur An, Cc oder Bcc)."},
      {18, "Text zu groß."},
      {21, "Empfänger nicht eindeutig. (Nur möglich, wenn Emailadresse nicht angegeben.)"}};
  // The fallback stands unless the table knows the code: 4 keeps this text with its number, 11 is
  // replaced by the missing attachment's.
  std::string text = "Unbekannter Fehler des E-Mail-Programms: " + std::to_string(code);
  for (const auto& [known, message] : Texts)
    if (known == code) text = message;
  ShowMessageBox(text, code == 0 ? mtInformation : mtError, MsgDlgButtons(mbOK));
}

void InitializeFileActions() {
  TBrowserCommandHooks& hooks = BrowserCommandHooks();
  hooks.OpenObjectsInAssociatedApplication = &OpenWithAssociatedProgram;
  hooks.RenameObjectFile = &RenameObjectFileHook;
  hooks.SendObjectsByEMail = &SendFilesByMail;
}

void FinalizeFileActions() {
  // Undoes InitializeFileActions, so the browser holds no pointer to these functions afterwards.
  TBrowserCommandHooks& hooks = BrowserCommandHooks();
  hooks.OpenObjectsInAssociatedApplication = nullptr;
  hooks.RenameObjectFile = nullptr;
  hooks.SendObjectsByEMail = nullptr;
}
