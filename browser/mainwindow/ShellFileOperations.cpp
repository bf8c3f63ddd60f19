/*
 * Deletes, copies and moves files, asking the user before a file would be lost and reporting
 * failures in one message at the end. The public calls go through DeleteAll or Transfer, whose
 * inner loops, DeleteEach and TransferEach, give one outcome per file in input order. Each loop
 * has its own TProgress, whose window carries the cancel flag, and a TRepeatedQuestion that keeps
 * an answer for the rest of that run. Questions and reports alike go through Ask, so an installed
 * handler replaces the message boxes. The handler, the folder check and the ownership of the
 * delete hook are process-wide and outlive single operations.
 */
#include "browser/mainwindow/ShellFileOperations.h"

#include "browser/application/MainApplicationLink.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/FileTools.h"
#include "framework/FilenameTools.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/WinAPITools.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/QtText.h"
#include "platform/Clock.h"
#include "platform/RegularFile.h"
#include "platform/StringConv.h"
#include "views/MainApplicationInterfaces.h"

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Texts with "%s" go through Fill, which puts in one value, a name or a count. A translation has
// to keep the "%s", or the value silently drops out of the message.
constexpr TResourceString SConfirmDeleteOne{"ShellFileOperations.SConfirmDeleteOne",
                                            "Soll „%s“ endgültig gelöscht werden?"};
constexpr TResourceString SConfirmDeleteMany{"ShellFileOperations.SConfirmDeleteMany",
                                             "Sollen diese %s Objekte endgültig gelöscht werden?"};
constexpr TResourceString STrashFailed{
    "ShellFileOperations.STrashFailed",
    "„%s“ kann nicht in den Papierkorb verschoben werden. Soll es stattdessen endgültig gelöscht werden?"};
constexpr TResourceString SReplaceExisting{"ShellFileOperations.SReplaceExisting",
                                           "Im Zielordner gibt es bereits „%s“. Soll es ersetzt werden?"};
constexpr TResourceString SDeleteFailedOne{"ShellFileOperations.SDeleteFailedOne",
                                           "„%s“ konnte nicht gelöscht werden."};
constexpr TResourceString SDeleteFailedMany{"ShellFileOperations.SDeleteFailedMany",
                                            "%s Objekte konnten nicht gelöscht werden:"};
constexpr TResourceString SCopyFailedOne{"ShellFileOperations.SCopyFailedOne", "„%s“ konnte nicht kopiert werden."};
constexpr TResourceString SCopyFailedMany{"ShellFileOperations.SCopyFailedMany",
                                          "%s Objekte konnten nicht kopiert werden:"};
constexpr TResourceString SMoveFailedOne{"ShellFileOperations.SMoveFailedOne",
                                         "„%s“ konnte nicht verschoben werden."};
constexpr TResourceString SMoveFailedMany{"ShellFileOperations.SMoveFailedMany",
                                          "%s Objekte konnten nicht verschoben werden:"};
constexpr TResourceString SMoreFailures{"ShellFileOperations.SMoreFailures", "… und %s weitere"};
constexpr TResourceString SDeleting{"ShellFileOperations.SDeleting", "Lösche „%s“ ..."};
constexpr TResourceString SCopying{"ShellFileOperations.SCopying", "Kopiere „%s“ ..."};
constexpr TResourceString SMoving{"ShellFileOperations.SMoving", "Verschiebe „%s“ ..."};
constexpr TResourceString SCancel{"ShellFileOperations.SCancel", "Abbrechen"};
constexpr TResourceString SNotFound{"ShellFileOperations.SNotFound", "Die Datei gibt es nicht."};
constexpr TResourceString SNoTargetFolder{"ShellFileOperations.SNoTargetFolder", "Den Zielordner gibt es nicht."};
constexpr TResourceString SSameFile{"ShellFileOperations.SSameFile", "Quelle und Ziel sind dieselbe Datei."};
constexpr TResourceString STargetIsFolder{"ShellFileOperations.STargetIsFolder",
                                          "Im Zielordner gibt es einen Ordner dieses Namens."};
constexpr TResourceString SFolderNotCopied{"ShellFileOperations.SFolderNotCopied", "Ordner werden nicht kopiert."};
constexpr TResourceString SFolderNotMoved{"ShellFileOperations.SFolderNotMoved",
                                          "Ordner können nur innerhalb eines Dateisystems verschoben werden."};
constexpr TResourceString SNotAFile{"ShellFileOperations.SNotAFile", "Das ist keine gewöhnliche Datei."};
constexpr TResourceString SFolderNotDeleted{"ShellFileOperations.SFolderNotDeleted",
                                            "Der Ordner ließ sich nicht vollständig löschen."};
constexpr TResourceString SSourceNotRemoved{"ShellFileOperations.SSourceNotRemoved",
                                            "Die Datei wurde kopiert, das Original ließ sich aber nicht entfernen."};
constexpr TResourceString SNoDataFolder{"ShellFileOperations.SNoDataFolder",
                                        "Der Ordner der Benutzerdaten lässt sich nicht anlegen."};
constexpr TResourceString SNoTrashOnDrive{"ShellFileOperations.SNoTrashOnDrive",
                                          "Auf diesem Datenträger gibt es keinen Papierkorb."};

// A failure report lists at most this many files by name.
constexpr std::size_t ReportedFailures = 10;
// The progress window waits this long before it appears.
constexpr std::int64_t ProgressDelayMs = 500;

std::string S(const QString& text) { return text.toStdString(); }

// Replaces only the first "%s" and does not scan the result again, so a file name that itself
// contains "%s" is shown unchanged. A text without "%s" comes back as loaded.
std::string Fill(const TResourceString& text, const std::string& value) {
  std::string result = LoadResString(text);
  if (const std::size_t at = result.find("%s"); at != std::string::npos) result.replace(at, 2, value);
  return result;
}

// A path without trailing "/" (the root stays "/").
std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The file's name as its bytes, for the file system.
std::string FileNamePart(const std::string& path) { return ExtractFileName(WithoutSlash(path)); }
// The folder holding path, without trailing "/"; "." for a bare name.
std::string FolderOf(const std::string& path) {
  const std::string folder = ExtractFilePath(WithoutSlash(path));
  return folder.empty() ? std::string(".") : WithoutSlash(folder);
}
// The file's name as the catalog shows it: a name that is not UTF-8 reads
// as Windows-1252.
std::string ShownName(const std::string& path) { return AnsiToUtf8(FileNamePart(path)); }

std::string ErrnoText(int error) { return std::strerror(error); }

// Whether anything, a dangling link included, has that name.
bool NameExists(const std::string& path, struct stat* info = nullptr) {
  // lstat looks at the name itself and does not follow a link. Callers that need the kind or
  // identity of the entry pass info; the others get the local one.
  struct stat local {};
  return ::lstat(path.c_str(), info ? info : &local) == 0;
}

// Returned by reference so that SetFolderWriteCheck can swap it. While it is empty,
// FolderRefusesWrites asks the system itself.
TFolderWriteCheck& WriteCheck() {
  static TFolderWriteCheck check;
  return check;
}

// 0 when entries of folder may be added and removed, else why not.
int FolderRefusesWrites(const std::string& folder) {
  // An installed check takes the place of access() entirely. It must keep the same contract, 0 or
  // an errno value, because callers turn the result into text with ErrnoText.
  if (const TFolderWriteCheck& check = WriteCheck()) return check(folder);
  return ::access(folder.c_str(), W_OK) == 0 ? 0 : errno;
}

// Empty until SetFileQuestionHandler installs one; Ask then uses the message boxes.
TFileQuestionHandler& QuestionHandler() {
  static TFileQuestionHandler handler;
  return handler;
}

// One file gives its name, a blank line and the reason. Several give the count and a list with one
// "name: reason" per line, Files and Reasons being matched by index. With 13 failures, 10 are
// listed and the last line counts the other 3.
std::string FailureText(const TFileQuestion& report) {
  const TResourceString& one = report.Kind == TFileQuestionKind::CopyFailed   ? SCopyFailedOne
                               : report.Kind == TFileQuestionKind::MoveFailed ? SMoveFailedOne
                                                                              : SDeleteFailedOne;
  const TResourceString& many = report.Kind == TFileQuestionKind::CopyFailed   ? SCopyFailedMany
                                : report.Kind == TFileQuestionKind::MoveFailed ? SMoveFailedMany
                                                                               : SDeleteFailedMany;
  if (report.Files.size() == 1)
    return Fill(one, ShownName(report.Files.front())) +
           (report.Reasons.empty() ? std::string() : "\n\n" + report.Reasons.front());
  std::string text = Fill(many, std::to_string(report.Files.size())) + "\n";
  for (std::size_t i = 0; i < report.Files.size() && i < ReportedFailures; ++i) {
    text += '\n';
    text += ShownName(report.Files[i]);
    if (i < report.Reasons.size()) text += ": " + report.Reasons[i];
  }
  if (report.Files.size() > ReportedFailures) {
    text += '\n';
    text += Fill(SMoreFailures, std::to_string(report.Files.size() - ReportedFailures));
  }
  return text;
}

// The box stands over parent (the progress window while it shows), so it
// can be answered at once. Every question here loses a file on Yes: No is
// the default.
TFileAnswer AskWithBoxes(const TFileQuestion& question, QWidget* parent) {
  const std::string name = question.Files.empty() ? std::string() : ShownName(question.Files.front());
  switch (question.Kind) {
    case TFileQuestionKind::ConfirmDelete: {
      const std::string text = question.Files.size() == 1
                                   ? Fill(SConfirmDeleteOne, name)
                                   : Fill(SConfirmDeleteMany, std::to_string(question.Files.size()));
      return ShowFileLosingQuestion(text, mtConfirmation, MsgDlgButtons(mbYes, mbNo), parent) == mrYes
                 ? TFileAnswer::Yes
                 : TFileAnswer::No;
    }
    case TFileQuestionKind::DeleteFailed:
    case TFileQuestionKind::CopyFailed:
    case TFileQuestionKind::MoveFailed:
      // A report offers nothing but OK, so the Yes returned after it carries no decision;
      // ReportFailures ignores it.
      ShowMessageBox(FailureText(question), mtError, MsgDlgButtons(mbOK), parent);
      return TFileAnswer::Yes;
    case TFileQuestionKind::DeleteWhenTrashFailed:
    case TFileQuestionKind::ReplaceExisting: break;
  }
  // Only these two kinds get here, and both may come up again for later files, hence the "to all"
  // buttons. Replacing names the file that would be lost, the target; the trash question names the
  // source.
  std::string text = question.Kind == TFileQuestionKind::ReplaceExisting ? Fill(SReplaceExisting, ShownName(question.Target))
                                                                          : Fill(STrashFailed, name);
  if (!question.Reason.empty()) text += "\n\n" + question.Reason;
  switch (ShowFileLosingQuestion(text, mtConfirmation, MsgDlgButtons(mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel),
                                 parent)) {
    case mrYes: return TFileAnswer::Yes;
    case mrYesToAll: return TFileAnswer::YesToAll;
    case mrNo: return TFileAnswer::No;
    case mrNoToAll: return TFileAnswer::NoToAll;
    // Any result other than the four above counts as Cancel, so an unexpected one ends the
    // operation and does not lose a file.
    default: return TFileAnswer::Cancel;
  }
}

// The progress window: a label, a bar and Cancel (Escape and closing cancel
// too).
class TProgressWindow : public QDialog {
public:
  // The widgets are children of the dialog, which deletes them. The bar has a fixed range of 1000
  // steps because byte counts may not fit the int that QProgressBar takes.
  TProgressWindow() {
    setObjectName(QStringLiteral("FileProgressWindow"));
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    Text = new QLabel(this);
    Bar = new QProgressBar(this);
    Bar->setRange(0, 1000);
    auto* cancel = new QPushButton(Q(LoadResString(SCancel)), this);
    QObject::connect(cancel, &QPushButton::clicked, this, [this] { Cancelled = true; });
    layout->addWidget(Text);
    layout->addWidget(Bar);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    setMinimumWidth(400);
  }
  // Does not call QDialog::reject, so the window stays open and only the flag is set. The running
  // operation sees the flag at its next check and ends at a point where it can tidy up.
  void reject() override { Cancelled = true; }

  QLabel* Text;
  QProgressBar* Bar;
  bool Cancelled = false;
};

// The progress of one operation. Its window appears once the operation has
// run for a while, and only from the operation's own steps, never on a
// timer: a timer could fire inside a question's event loop and bring the
// modal window up over the question, which then could not be answered.
class TProgress {
public:
  // A total of 0 or less becomes 1, since Update divides by it. Without a QApplication, as in a
  // console program, widgets cannot exist and progress stays off. fofSilent hides only this
  // window; questions and failure reports still appear.
  TProgress(TFileOperationFlags flags, std::int64_t total)
      : Total(total > 0 ? total : 1),
        Enabled(!(flags & fofSilent) && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr),
        Started(TickCountMs()) {}
  void Label(const std::string& text) {
    LabelText = text;
    Update();
  }
  // Units are whatever the caller counted into the total: files when deleting, bytes plus one per
  // file when copying or moving.
  void Advance(std::int64_t units) {
    Done += units;
    Update();
  }
  // Always false until the window has appeared, because there is nothing to cancel with before
  // that.
  bool Cancelled() const { return Window && Window->Cancelled; }
  // The window while it shows, else nil; questions stand over it.
  QWidget* Shown() const { return Window.get(); }

private:
  // Both the painting and the cancel flag depend on this being called often; a long step without
  // Label or Advance leaves the window frozen for that time.
  void Update() {
    if (!Enabled) return;
    if (!Window) {
      if (TickCountMs() - Started < ProgressDelayMs) return;
      Window = std::make_unique<TProgressWindow>();
      Window->show();
    }
    Window->Text->setText(Q(LabelText));
    // Done is capped at Total so the bar cannot run past its end, for instance when a file grows
    // while it is copied. With Total 4000 and Done 1000 the bar gets 1000 * 1000 / 4000 = 250 of
    // 1000.
    Window->Bar->setValue(static_cast<int>(std::min<std::int64_t>(Done, Total) * 1000 / Total));
    // Paints the window and lets Cancel through.
    QCoreApplication::processEvents();
  }

  // Null until the delay has passed. It goes with the TProgress, so the window closes when the
  // loop function returns and before the failures are reported.
  std::unique_ptr<TProgressWindow> Window;
  std::int64_t Total;
  std::int64_t Done = 0;
  bool Enabled;
  const std::int64_t Started;
  // Kept even while there is no window, so that a late window shows the current file at once.
  std::string LabelText;
};

// An installed handler gets each question and each failure report but not the parent window, and
// its answer is used exactly like that of a box.
TFileAnswer Ask(const TFileQuestion& question, QWidget* parent) {
  if (const TFileQuestionHandler& handler = QuestionHandler()) return handler(question);
  return AskWithBoxes(question, parent);
}

// A question that may be answered once for the rest of the operation.
class TRepeatedQuestion {
public:
  // Yes or No for this file; nullopt when the user cancelled.
  std::optional<bool> Answer(const TFileQuestion& question, TProgress& progress) {
    // A "to all" answer given earlier settles this file without asking. Plain Yes and No are not
    // stored, so the next file asks again.
    if (ForAll) return *ForAll;
    switch (Ask(question, progress.Shown())) {
      case TFileAnswer::Yes: return true;
      case TFileAnswer::No: return false;
      case TFileAnswer::YesToAll: ForAll = true; return true;
      case TFileAnswer::NoToAll: ForAll = false; return false;
      case TFileAnswer::Cancel: break;
    }
    return std::nullopt;
  }

private:
  // Unset until the user chooses "to all". It belongs to one run of a loop, so the next operation
  // starts by asking again.
  std::optional<bool> ForAll;
};

TFileOperationOutcome Outcome(const std::string& source, TFileOperationResult result, std::string error = {},
                              std::string target = {}) {
  return TFileOperationOutcome{source, std::move(target), result, std::move(error)};
}

// Starts with the file at from itself, the one being worked on when the user cancelled. Files
// before it keep their outcomes, so the list still has one entry per file.
void CancelRest(TFileOperationOutcomes& outcomes, const std::vector<std::string>& files, std::size_t from) {
  for (std::size_t i = from; i < files.size(); ++i) outcomes.push_back(Outcome(files[i], TFileOperationResult::Cancelled));
}

// ---- deleting ----

TFileOperationOutcome DeleteForGood(const std::string& path) {
  struct stat info {};
  if (!NameExists(path, &info)) return Outcome(path, TFileOperationResult::Failed, LoadResString(SNotFound));
  // Checked before anything is removed: remove_all empties a folder before it removes the folder
  // itself, so without this check a folder in a write-protected parent could lose its contents and
  // still remain.
  if (const int refused = FolderRefusesWrites(FolderOf(path)))
    return Outcome(path, TFileOperationResult::Failed, ErrnoText(refused));
  // info comes from lstat, so a link to a folder is not a folder here. It goes to unlink, which
  // removes the link and leaves the folder it points to.
  if (S_ISDIR(info.st_mode)) {
    // Links inside are removed, never followed.
    std::error_code error;
    std::filesystem::remove_all(path, error);
    // Done is reported only if the name has really gone; a folder that is still there without an
    // error gets a text of its own.
    if (error || NameExists(path))
      return Outcome(path, TFileOperationResult::Failed,
                     error ? error.message() : LoadResString(SFolderNotDeleted));
  } else if (::unlink(path.c_str()) != 0) {
    return Outcome(path, TFileOperationResult::Failed, ErrnoText(errno));
  }
  return Outcome(path, TFileOperationResult::Done);
}

// ---- the trash, laid out as freedesktop.org's desktop trash does ----

// A trash folder, holding "files" and "info".
struct TTrash {
  std::string Folder;
  // The top folder of a trash on another file system than the home folder's;
  // empty for the home trash. Paths in such a trash are relative to it.
  std::string TopFolder;
};

// Makes folder unless it is there; a link or anything else than a folder
// of ours (ownerOnly) is refused. 0 or the errno.
int PrivateFolder(const std::string& folder, bool ownerOnly) {
  // EEXIST is no failure yet, since the folder is normally there from an earlier deletion. The
  // lstat below then decides whether what exists can be used.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  if (ownerOnly && info.st_uid != ::getuid()) return EACCES;
  return 0;
}

// "files" and "info" in the trash.
int TrashParts(const std::string& trash) {
  // The trash folder must exist already, because mkdir makes one level only. Its owner was checked
  // by the caller, so the parts are checked only for being real folders.
  for (const char* part : {"/files", "/info"})
    if (const int failed = PrivateFolder(trash + part, false)) return failed;
  return 0;
}

// The device of path, or of the nearest folder above it that exists.
std::optional<dev_t> DeviceOf(std::string path) {
  // Going up is needed because the data folder may not have been made yet. If
  // "/home/u/.local/share" is missing but "/home/u" exists, the answer is the device of "/home/u",
  // where the missing folders would be made.
  for (;;) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return info.st_dev;
    if (path == "/" || path.empty()) return std::nullopt;
    path = FolderOf(path);
  }
}

// The highest folder above folder on the same file system.
std::string TopFolderOf(std::string folder, dev_t device) {
  // For "/mnt/usb/a/b" on a drive mounted at "/mnt/usb", the loop climbs to "/mnt/usb/a" and
  // "/mnt/usb" and stops there, because "/mnt" is on another device. If nothing differs on the way
  // it ends at "/".
  while (folder != "/") {
    const std::string parent = FolderOf(folder);
    struct stat info {};
    if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device) break;
    folder = parent;
  }
  return folder;
}

// The trash for a file on device: the home trash when it lies on the same
// file system, else the file system's own: "<top>/.Trash/<uid>" when the
// administrator made "<top>/.Trash" (a sticky folder, no link), else
// "<top>/.Trash-<uid>". Nothing when there is none; reason says why.
std::optional<TTrash> TrashFor(const std::string& folder, dev_t device, std::string& reason) {
  const std::string dataHome = WithoutSlash(GetAppDataFolder());
  // The trash has to be on the file's own device because files enter it by rename, which cannot
  // cross file systems. Once this branch is taken, a failure is final: the drive's own trash is
  // not tried instead.
  if (!dataHome.empty() && DeviceOf(dataHome) == device) {
    std::error_code error;
    std::filesystem::create_directories(dataHome, error);
    if (!std::filesystem::is_directory(dataHome, error)) {
      reason = LoadResString(SNoDataFolder);
      return std::nullopt;
    }
    const std::string trash = dataHome + "/Trash";
    // The order matters: TrashParts makes "files" and "info" inside this folder, so it must exist
    // and belong to the user first.
    int failed = PrivateFolder(trash, true);
    if (failed == 0) failed = TrashParts(trash);
    if (failed != 0) {
      reason = ErrnoText(failed);
      return std::nullopt;
    }
    return TTrash{trash, {}};
  }

  const std::string top = TopFolderOf(folder, device);
  // With the root as top folder the base is empty, so that the paths below become "/.Trash" and
  // not "//.Trash".
  const std::string base = top == "/" ? std::string() : top;
  const std::string uid = std::to_string(::getuid());
  struct stat shared {};
  // lstat makes a link fail the folder test. The sticky bit is required because, in a folder many
  // users write to, it keeps them from removing or renaming each other's entries.
  if (::lstat((base + "/.Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
    const std::string trash = base + "/.Trash/" + uid;
    // A failure in the shared folder is not reported; the search simply goes on with the user's
    // own folder below.
    if (PrivateFolder(trash, true) == 0 && TrashParts(trash) == 0) return TTrash{trash, top};
  }
  const std::string trash = base + "/.Trash-" + uid;
  if (PrivateFolder(trash, true) == 0 && TrashParts(trash) == 0) return TTrash{trash, top};
  reason = LoadResString(SNoTrashOnDrive);
  return std::nullopt;
}

// Only puts the current folder in front of a relative path; links and ".." stay as they are.
// MoveIntoTrash needs the full path both for the info file and for finding the top folder.
std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return WithoutSlash(path);
  std::error_code error;
  const std::string current = std::filesystem::current_path(error).string();
  return WithoutSlash(current + "/" + path);
}

// The info file's text: the path percent-encoded byte by byte ("/" kept),
// so any name survives, and the local time of deletion.
std::string TrashInfo(const std::string& path) {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  ::localtime_r(&now, &local);
  char date[32] = {};
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  // Line breaks, spaces and bytes outside ASCII are encoded, so a name cannot break up the lines
  // of the info file. "/home/u/a b.jpg" becomes "/home/u/a%20b.jpg".
  const QByteArray escaped = QByteArray::fromStdString(path).toPercentEncoding("/");
  return "[Trash Info]\nPath=" + escaped.toStdString() + "\nDeletionDate=" + date + "\n";
}

// The name inside the trash: the file's own, numbered from the second try
// on, short enough for the info file's name.
std::string TrashName(const std::string& name, int attempt) {
  // Leaves 237 bytes for the name. At most 1000 attempts are made, so the longest number is
  // ".1000" with 5 bytes, and 237 + 5 + 10 = 252 stays within 255.
  constexpr std::size_t longest = 255 - 10 - 8;  // ".trashinfo", a number
  std::string result = name.size() > longest ? name.substr(0, longest) : name;
  if (attempt == 0) return result;
  // Attempt 1 gives number 2: "photo.jpg" becomes "photo.2.jpg", which keeps the extension.
  // "README" has no dot and ".profile" only a leading one, so they become "README.2" and
  // ".profile.2".
  const std::string number = "." + std::to_string(attempt + 1);
  const std::size_t dot = result.rfind('.');
  if (dot == std::string::npos || dot == 0) return result + number;
  return result.insert(dot, number);
}

// Declared here because MoveIntoTrash uses it ahead of the section on copying, where it is
// defined.
int RenameInto(const std::string& from, const std::string& to, bool replace);

// Writes text to a new temporary file in folder; its name, empty on failure
// (error says why).
std::string WriteTemporary(const std::string& folder, const std::string& text, int& error) {
  std::string name = folder + "/.trashinfo-XXXXXX";
  // mkostemp writes the chosen characters over the X's in name, so afterwards name is the real
  // path. O_CLOEXEC keeps programs started meanwhile from inheriting the descriptor.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return {};
  }
  bool written = true;
  for (std::size_t done = 0; written && done < text.size();) {
    // write may take only part of the text, so the loop goes on from done. An interrupted call is
    // repeated; a result of 0 sets no errno and is reported as EIO, so the loop cannot spin for
    // ever.
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 ? errno : EIO;
      written = false;
    } else {
      done += static_cast<std::size_t>(put);
    }
  }
  // Some file systems report a write error only on close, so that counts as a failure too. An
  // error from an earlier write is kept and not overwritten.
  if (::close(fd) != 0 && written) {
    error = errno;
    written = false;
  }
  if (written) return name;
  ::unlink(name.c_str());
  return {};
}

// Moves path into the trash; its new place in inTrash. On failure reason
// says why and the file is in its place.
bool MoveIntoTrash(const std::string& file, std::string& inTrash, std::string& reason) {
  const std::string path = AbsolutePath(file);
  const std::string folder = FolderOf(path);
  // Moving a file away changes its folder, so write access is checked first, before any trash
  // folder or info file is made.
  if (const int refused = FolderRefusesWrites(folder)) {
    reason = ErrnoText(refused);
    return false;
  }
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    reason = ErrnoText(errno);
    return false;
  }
  const std::optional<TTrash> trash = TrashFor(folder, info.st_dev, reason);
  if (!trash) return false;

  std::string stored = path;
  // Cuts off the top folder and the slash after it. With top "/mnt/usb" (8 characters),
  // "/mnt/usb/a/b.jpg" loses 9 and becomes "a/b.jpg"; with top "/" only the first character goes.
  if (!trash->TopFolder.empty()) stored = path.substr(trash->TopFolder == "/" ? 1 : trash->TopFolder.size() + 1);
  int error = 0;
  const std::string infoFolder = trash->Folder + "/info";
  // The info file is written in full under a temporary name and renamed later, so an entry under
  // its final name is complete. It lies in "info" itself, which keeps that rename within one file
  // system.
  const std::string temporary = WriteTemporary(infoFolder, TrashInfo(stored), error);
  if (temporary.empty()) {
    reason = ErrnoText(error);
    return false;
  }
  // The info file's name reserves the name in "files": taken only when both
  // are free, never replacing another's.
  const std::string name = FileNamePart(path);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate = TrashName(name, attempt);
    const std::string target = trash->Folder + "/files/" + candidate;
    // Looks for a leftover file without an info file, whose name must not be used either. Skipping
    // here costs nothing, since the temporary file has not been renamed yet.
    if (NameExists(target)) continue;
    const std::string infoName = infoFolder + "/" + candidate + ".trashinfo";
    // This rename claims the name. If someone else took it in the meantime the result is EEXIST
    // and the next number is tried with the same temporary file; any other error ends the search.
    error = RenameInto(temporary, infoName, false);
    if (error == EEXIST) continue;
    if (error != 0) break;
    // The file goes last, when its info file is in place. If this fails the info file is removed
    // again, so the trash does not list something it does not hold.
    error = RenameInto(path, target, false);
    if (error == 0) {
      inTrash = target;
      return true;
    }
    ::unlink(infoName.c_str());
    reason = ErrnoText(error);
    return false;
  }
  ::unlink(temporary.c_str());
  // error is still 0 when each candidate was turned down by NameExists; EEXIST then stands for
  // having found no free name.
  reason = ErrnoText(error != 0 ? error : EEXIST);
  return false;
}

// Tells the user once, after the progress window has gone, which files
// failed and why.
void ReportFailures(const TFileOperationOutcomes& outcomes, TFileQuestionKind kind) {
  // Only Failed outcomes are collected; skipped and cancelled files were the user's choice.
  // Nothing is shown when nothing failed.
  TFileQuestion report;
  report.Kind = kind;
  for (const TFileOperationOutcome& outcome : outcomes) {
    if (outcome.Result != TFileOperationResult::Failed) continue;
    report.Files.push_back(outcome.Source);
    report.Reasons.push_back(outcome.Error);
  }
  if (!report.Files.empty()) Ask(report, nullptr);
}

// Deletes the files (for good, or into the trash with fofAllowUndo); one
// outcome per file, in order.
TFileOperationOutcomes DeleteEach(const std::vector<std::string>& files, TFileOperationFlags flags) {
  // Here a unit of progress is one file, whatever its size. A folder also counts as one and is
  // deleted in a single step, so a cancel takes effect only between entries.
  TFileOperationOutcomes outcomes;
  const bool toTrash = (flags & fofAllowUndo) != 0;
  TProgress progress(flags, static_cast<std::int64_t>(files.size()));
  TRepeatedQuestion forGood;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    if (progress.Cancelled()) {
      CancelRest(outcomes, files, i);
      break;
    }
    progress.Label(Fill(SDeleting, ShownName(file)));
    if (!toTrash) {
      // No question at this point: DeleteAll has already had the whole list confirmed.
      outcomes.push_back(DeleteForGood(file));
    } else if (!NameExists(file)) {
      outcomes.push_back(Outcome(file, TFileOperationResult::Failed, LoadResString(SNotFound)));
    } else {
      std::string inTrash, reason;
      if (MoveIntoTrash(file, inTrash, reason)) {
        outcomes.push_back(Outcome(file, TFileOperationResult::Trashed, {}, inTrash));
      } else {
        TFileQuestion question;
        question.Kind = TFileQuestionKind::DeleteWhenTrashFailed;
        question.Files = {file};
        question.Reason = reason;
        // The user decides between deleting for good and leaving the file. No gives Skipped with
        // the trash's reason, so it does not appear in the failure report; Cancel marks this file
        // and the rest as cancelled.
        const std::optional<bool> agreed = forGood.Answer(question, progress);
        if (!agreed) {
          CancelRest(outcomes, files, i);
          break;
        }
        outcomes.push_back(*agreed ? DeleteForGood(file) : Outcome(file, TFileOperationResult::Skipped, reason));
      }
    }
    progress.Advance(1);
  }
  return outcomes;
}

// Without fofAllowUndo the whole list is confirmed once, before the first file is touched, and
// anything but Yes skips all of it. With the trash there is no question beforehand, since
// DeleteEach asks only about a file the trash cannot take.
TFileOperationOutcomes DeleteAll(const std::vector<std::string>& files, TFileOperationFlags flags) {
  if (files.empty()) return {};
  if (!(flags & fofAllowUndo)) {
    TFileQuestion question;
    question.Kind = TFileQuestionKind::ConfirmDelete;
    question.Files = files;
    const TFileAnswer answer = Ask(question, nullptr);
    if (answer != TFileAnswer::Yes && answer != TFileAnswer::YesToAll) {
      TFileOperationOutcomes outcomes;
      for (const std::string& file : files) outcomes.push_back(Outcome(file, TFileOperationResult::Skipped));
      return outcomes;
    }
  }
  TFileOperationOutcomes outcomes = DeleteEach(files, flags);
  ReportFailures(outcomes, TFileQuestionKind::DeleteFailed);
  return outcomes;
}

// ---- copying and moving ----

enum class TCopyState { Done, Failed, Cancelled };

// Renames from to to; without replace an existing to is never replaced.
int RenameInto(const std::string& from, const std::string& to, bool replace) {
  // RenameNoReplace is used with the same contract as the line below: 0 or an errno value. Callers
  // rely on EEXIST for a taken name and on EXDEV for another file system.
  if (!replace) return RenameNoReplace(from, to);
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Copies source's bytes, mode and times to a temporary file in target's
// folder and renames it to target; on any failure the temporary file goes
// and target is untouched.
TCopyState CopyFileTo(const std::string& source, const std::string& target, bool replace, TProgress& progress,
                      std::string& error) {
  // A device or pipe could be read for ever.
  const int in = OpenRegularFile(source, O_RDONLY);
  if (in < 0) {
    // These two codes mean that the source is something other than a regular file, which the user
    // gets told in a text of its own.
    error = errno == NotRegularFileError || errno == EISDIR ? LoadResString(SNotAFile) : ErrnoText(errno);
    return TCopyState::Failed;
  }
  // Closes the source on each of the many ways out of this function.
  struct TCloser {
    int Fd;
    ~TCloser() { ::close(Fd); }
  } closeIn{in};
  struct stat info {};
  // Asks the open descriptor, not the path, so mode and times belong to the very file that is
  // read, even if the name is given to another file meanwhile.
  if (::fstat(in, &info) != 0) {
    error = ErrnoText(errno);
    return TCopyState::Failed;
  }

  const QFileInfo targetInfo(Q(target));
  // The temporary file is made beside the target because the final rename has to stay within one
  // file system. Until that rename its destructor removes it, which is what tidies up after a
  // failure or a cancel.
  QTemporaryFile temp(targetInfo.absolutePath() + QLatin1String("/.") + targetInfo.fileName() +
                      QLatin1String(".XXXXXX"));
  temp.setAutoRemove(true);
  if (!temp.open()) {
    error = S(temp.errorString());
    return TCopyState::Failed;
  }
  const int out = temp.handle();
  std::unique_ptr<char[]> buffer(new char[1 << 20]);
  for (;;) {
    const ssize_t got = ::read(in, buffer.get(), 1 << 20);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = ErrnoText(errno);
      return TCopyState::Failed;
    }
    if (got == 0) break;
    // write may take less than a full block, so the rest of the block is written before the next
    // read.
    for (ssize_t written = 0; written < got;) {
      const ssize_t put = ::write(out, buffer.get() + written, static_cast<std::size_t>(got - written));
      if (put < 0) {
        if (errno == EINTR) continue;
        error = ErrnoText(errno);
        return TCopyState::Failed;
      }
      written += put;
    }
    progress.Advance(got);
    // Checked once per block of up to 1 MiB. Cancelling is still free of consequences here, even
    // after the last block, since the target changes only with the rename below.
    if (progress.Cancelled()) return TCopyState::Cancelled;
  }
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  // The times are set after the last write, which would otherwise change them again. fsync comes
  // before the rename, so that the target's name is not given to data the system has yet to store.
  // The mask keeps the permission bits and drops the file type.
  if (::fchmod(out, info.st_mode & 07777) != 0 || ::futimens(out, times) != 0 || ::fsync(out) != 0) {
    error = ErrnoText(errno);
    return TCopyState::Failed;
  }
  // On Linux QTemporaryFile may hold a file without a name; asking for fileName() gives it one,
  // which the rename needs.
  const std::string tempName = S(temp.fileName());
  if (const int failed = RenameInto(tempName, target, replace)) {
    error = ErrnoText(failed);
    return TCopyState::Failed;
  }
  // The file now lives under the target's name, so there is no temporary file left to remove.
  temp.setAutoRemove(false);
  return TCopyState::Done;
}

// An inode number is unique only within its file system, so the device has to match too.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Checks the target folder once for all files, then takes each file through the same order: source
// present, not the same file, replacing agreed, rename if moving, else copy. Each file ends in
// exactly one outcome, and a failure does not stop the files after it.
TFileOperationOutcomes TransferEach(const std::string& folder, const std::vector<std::string>& files,
                                    TFileOperationFlags flags, bool move) {
  TFileOperationOutcomes outcomes;
  if (files.empty()) return outcomes;
  struct stat folderInfo {};
  std::string refusal;
  if (folder.empty() || ::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
    refusal = LoadResString(SNoTargetFolder);
  else if (const int refused = FolderRefusesWrites(WithoutSlash(folder)))
    refusal = ErrnoText(refused);
  if (!refusal.empty()) {
    for (const std::string& file : files) outcomes.push_back(Outcome(file, TFileOperationResult::Failed, refusal));
    return outcomes;
  }

  std::int64_t total = 0;
  for (const std::string& file : files) {
    struct stat info {};
    // One unit per file, so empty files move the bar too.
    total += 1 + (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0);
  }
  TProgress progress(flags, total);
  TRepeatedQuestion replacing;

  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& source = files[i];
    if (progress.Cancelled()) {
      CancelRest(outcomes, files, i);
      break;
    }
    // The target keeps the exact bytes of the source's name. ShownName may convert them and is
    // meant for display only.
    const std::string name = FileNamePart(source);
    progress.Label(Fill(move ? SMoving : SCopying, ShownName(source)));
    const std::string target = IncludeTrailingBackslash(folder) + name;

    struct stat sourceInfo {};
    // An empty name would make the folder itself the target. stat follows links, so a link that
    // leads nowhere is reported as not found.
    if (name.empty() || ::stat(source.c_str(), &sourceInfo) != 0) {
      outcomes.push_back(Outcome(source, TFileOperationResult::Failed, LoadResString(SNotFound)));
      progress.Advance(1);
      continue;
    }
    bool replace = false;
    struct stat targetInfo {};
    // A dangling link in the target folder counts as existing, so the user is asked before it is
    // replaced.
    if (NameExists(target, &targetInfo)) {
      struct stat followed {};
      // Catches the source itself, a hard link to it and a symbolic link to it. Without this a
      // move onto a hard link would be reported as done although rename leaves both names in place
      // in that case.
      if (SameFile(sourceInfo, targetInfo) ||
          (::stat(target.c_str(), &followed) == 0 && SameFile(sourceInfo, followed))) {
        outcomes.push_back(Outcome(source, TFileOperationResult::Failed, LoadResString(SSameFile)));
        progress.Advance(1);
        continue;
      }
      // A real folder is never replaced by a file. A link to a folder passes, because lstat sees
      // only the link, and the link is then what gets replaced.
      if (S_ISDIR(targetInfo.st_mode)) {
        outcomes.push_back(Outcome(source, TFileOperationResult::Failed, LoadResString(STargetIsFolder)));
        progress.Advance(1);
        continue;
      }
      TFileQuestion question;
      question.Kind = TFileQuestionKind::ReplaceExisting;
      question.Files = {source};
      question.Target = target;
      const std::optional<bool> agreed = replacing.Answer(question, progress);
      if (!agreed) {
        CancelRest(outcomes, files, i);
        break;
      }
      if (!*agreed) {
        outcomes.push_back(Outcome(source, TFileOperationResult::Skipped));
        progress.Advance(1);
        continue;
      }
      // Set only after the user agreed. If the name was free above, replace stays false, so a file
      // that turns up there in the meantime gives an error and is not overwritten.
      replace = true;
    }

    if (move) {
      // Rename comes first because it needs no copying and also takes whole folders. EXDEV alone
      // leads on to the copy; other errors would not be cured by it.
      const int failed = RenameInto(source, target, replace);
      if (failed == 0) {
        outcomes.push_back(Outcome(source, TFileOperationResult::Done, {}, target));
        // No bytes were copied, so the file's whole share of the total is added at once, which
        // keeps the bar in step with the files that are copied.
        progress.Advance(1 + (S_ISREG(sourceInfo.st_mode) ? sourceInfo.st_size : 0));
        continue;
      }
      if (failed != EXDEV) {
        outcomes.push_back(Outcome(source, TFileOperationResult::Failed, ErrnoText(failed)));
        progress.Advance(1);
        continue;
      }
      // Another file system: copy, and remove the source only once the copy
      // is complete.
    }
    // Reached by any folder being copied and by one whose move would cross file systems;
    // CopyFileTo handles only a single regular file.
    if (S_ISDIR(sourceInfo.st_mode)) {
      outcomes.push_back(
          Outcome(source, TFileOperationResult::Failed, LoadResString(move ? SFolderNotMoved : SFolderNotCopied)));
      progress.Advance(1);
      continue;
    }
    std::string error;
    switch (CopyFileTo(source, target, replace, progress, error)) {
      // The source is untouched and the temporary file has gone, so this file is listed as
      // cancelled together with those after it.
      case TCopyState::Cancelled: CancelRest(outcomes, files, i); return outcomes;
      case TCopyState::Failed: outcomes.push_back(Outcome(source, TFileOperationResult::Failed, error)); break;
      case TCopyState::Done:
        // If the original cannot be removed, both files exist. The outcome is Failed but carries
        // the target, so a caller can tell that the copy is there.
        if (move && ::unlink(source.c_str()) != 0) {
          outcomes.push_back(Outcome(source, TFileOperationResult::Failed,
                                     LoadResString(SSourceNotRemoved) + " " + ErrnoText(errno), target));
        } else {
          outcomes.push_back(Outcome(source, TFileOperationResult::Done, {}, target));
        }
        break;
    }
    // Adds the one unit of the file itself; CopyFileTo has already added the bytes.
    progress.Advance(1);
  }
  return outcomes;
}

// TransferEach has returned, and its progress window with it, before the report is shown.
TFileOperationOutcomes Transfer(const std::string& folder, const std::vector<std::string>& files,
                                TFileOperationFlags flags, bool move) {
  TFileOperationOutcomes outcomes = TransferEach(folder, files, flags, move);
  ReportFailures(outcomes, move ? TFileQuestionKind::MoveFailed : TFileQuestionKind::CopyFailed);
  return outcomes;
}

// True only while the delete hook was set by InitializeShellFileOperations, so that
// FinalizeShellFileOperations leaves a hook from elsewhere alone.
bool& HookIsOurs() {
  static bool ours = false;
  return ours;
}

}  // namespace

// Returns the previous handler so that a caller can put it back later. Passing an empty one brings
// back the message boxes.
TFileQuestionHandler SetFileQuestionHandler(TFileQuestionHandler handler) {
  return std::exchange(QuestionHandler(), std::move(handler));
}

// Works like SetFileQuestionHandler: the previous check is returned, and an empty one brings back
// access().
TFolderWriteCheck SetFolderWriteCheck(TFolderWriteCheck check) { return std::exchange(WriteCheck(), std::move(check)); }

// No flags means deleting for good, after one confirmation for the whole list and with a progress
// window.
TFileOperationOutcomes ShellDeleteFiles(const std::vector<std::string>& files) { return DeleteAll(files, 0); }

TFileOperationOutcomes ShellDeleteFilesWithFlags(const std::vector<std::string>& files, TFileOperationFlags flags) {
  return DeleteAll(files, flags);
}

TFileOperationOutcomes CopyFilesTo(const std::string& folder, const std::vector<std::string>& files,
                                   TFileOperationFlags flags) {
  return Transfer(folder, files, flags, false);
}

// A source is removed only by a successful rename or after its copy is complete, so a cancel
// leaves the remaining files where they are.
TFileOperationOutcomes MoveFilesTo(const std::string& folder, const std::vector<std::string>& files,
                                   TFileOperationFlags flags) {
  return Transfer(folder, files, flags, true);
}

// Callers have to expect nullptr: it is returned when the interface cannot be created, when it
// does not support the link, and when any of this throws a standard exception.
IPtr<IOldSlideShowMainApplication> GetLinkedMainApplication() {
  try {
    IPtr<IMainApplication> facade = TryCreateInterface<IMainApplication>();
    IPtr<IMainApplicationLink> link;
    if (facade && Supports(facade, link)) return link->GetMainApplication();
  } catch (const std::exception&) {
  }
  return nullptr;
}

// Returns nullptr in place of a standard exception, so callers need only test the result.
IPtr<IFolderManager> GetFolderManager() {
  try {
    return TryCreateInterface<IFolderManager>();
  } catch (const std::exception&) {
    return nullptr;
  }
}

void InitializeShellFileOperations() {
  TBrowserCommandHooks& hooks = BrowserCommandHooks();
  // A hook that is already there is kept, which also makes a second call harmless.
  if (hooks.DeleteFiles) return;
  // The outcomes are dropped because DeleteAll has already told the user about failures.
  // permanently chooses between deleting for good with a confirmation and the trash.
  hooks.DeleteFiles = [](const std::vector<std::string>& files, bool permanently) {
    if (permanently)
      ShellDeleteFiles(files);
    else
      ShellDeleteFilesWithFlags(files, fofAllowUndo);
  };
  HookIsOurs() = true;
}

// The flag is cleared as well, so a repeated call does nothing and the hook can be installed anew.
void FinalizeShellFileOperations() {
  if (HookIsOurs()) BrowserCommandHooks().DeleteFiles = nullptr;
  HookIsOurs() = false;
}
