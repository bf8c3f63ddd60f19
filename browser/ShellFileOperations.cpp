/*
 * Deletes, copies and moves files and gives back one outcome per input file, in input order, also
 * after a cancel. DeleteAll does the deleting and Transfer the copying and moving. Both put their
 * questions through Ask, which uses the installed handler or else message boxes, and both drive a
 * TProgress whose Cancel is checked between files and, while copying, between blocks. The handler
 * and the mark for the installed hook are statics shared by the whole program.
 * InitializeShellFileOperations enters the deleting into the browser's command hooks, and
 * FinalizeShellFileOperations takes it out again.
 */
#include "browser/ShellFileOperations.h"

#include "browser/BrowserCommandHooks.h"
#include "browser/MainApplicationLink.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/ui/MessageBoxes.h"
#include "views/MainApplicationInterfaces.h"
#include "framework/ui/QtText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fill replaces only the first "%s", so each text here carries at most one; a second one in a
// translation would be shown as it stands.
constexpr TResourceString SConfirmDeleteOne{"ShellFileOperations.SConfirmDeleteOne",
                                            "Soll „%s“ endgültig gelöscht werden?"};
constexpr TResourceString SConfirmDeleteMany{"ShellFileOperations.SConfirmDeleteMany",
                                             "Sollen diese %s Objekte endgültig gelöscht werden?"};
constexpr TResourceString STrashFailed{
    "ShellFileOperations.STrashFailed",
    "„%s“ kann nicht in den Papierkorb verschoben werden. Soll es stattdessen endgültig gelöscht werden?"};
constexpr TResourceString SReplaceExisting{"ShellFileOperations.SReplaceExisting",
                                           "Im Zielordner gibt es bereits „%s“. Soll es ersetzt werden?"};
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
constexpr TResourceString SNoTrash{"ShellFileOperations.SNoTrash", "Der Papierkorb hat die Datei nicht angenommen."};
constexpr TResourceString STrashElsewhere{"ShellFileOperations.STrashElsewhere",
                                          "Die Datei ist an einem unerwarteten Ort gelandet: %s"};

std::string S(const QString& text) { return text.toStdString(); }

// Puts value in place of the first "%s". The value is inserted as plain text and not scanned
// again, so a file named "a%s.txt" comes out as „a%s.txt“. A text without the mark is returned
// unchanged.
std::string Fill(const TResourceString& text, const std::string& value) {
  std::string result = LoadResString(text);
  if (const std::size_t at = result.find("%s"); at != std::string::npos) result.replace(at, 2, value);
  return result;
}

// Gives what follows the last slash: "/a/b.txt" gives "b.txt", but "/a/b/" gives an empty name,
// which Transfer reports as not found.
std::string FileNamePart(const std::string& path) { return S(QFileInfo(Q(path)).fileName()); }

std::string ErrnoText(int error) { return std::strerror(error); }

// Whether anything, a dangling link included, has that name.
bool NameExists(const std::string& path, struct stat* info = nullptr) {
  // lstat needs a buffer even when the caller wants only the yes or no. It does not follow links,
  // so info describes a link itself; each kind of failure counts as "no such name".
  struct stat local {};
  return ::lstat(path.c_str(), info ? info : &local) == 0;
}

// Created at the first call and returned by reference, so SetFileQuestionHandler can exchange it
// in place. Empty until then.
TFileQuestionHandler& QuestionHandler() {
  static TFileQuestionHandler handler;
  return handler;
}

// Shows one of two kinds of box. ConfirmDelete covers the whole list with a plain Yes or No; the
// other two kinds come up file by file and so also offer an answer for the rest and a cancel.
TFileAnswer AskWithBoxes(const TFileQuestion& question) {
  // front() on an empty vector is undefined, so a question without files gets an empty name.
  const std::string name = question.Files.empty() ? std::string() : question.Files.front();
  switch (question.Kind) {
    case TFileQuestionKind::ConfirmDelete: {
      // One file is asked about by name, more by number: three files give "Sollen diese 3 Objekte
      // ...".
      const std::string text = question.Files.size() == 1
                                   ? Fill(SConfirmDeleteOne, name)
                                   : Fill(SConfirmDeleteMany, std::to_string(question.Files.size()));
      // Whatever is not an explicit Yes counts as No, so closing the box deletes nothing.
      return ShowMessageBox(text, mtConfirmation, MsgDlgButtons(mbYes, mbNo)) == mrYes ? TFileAnswer::Yes
                                                                                        : TFileAnswer::No;
    }
    case TFileQuestionKind::DeleteWhenTrashFailed:
    case TFileQuestionKind::ReplaceExisting: break;
  }
  // The replace question names the target without its folder, as the text already speaks of the
  // target folder. The trash question shows the path as the caller gave it.
  std::string text = question.Kind == TFileQuestionKind::ReplaceExisting ? Fill(SReplaceExisting, FileNamePart(question.Target))
                                                                          : Fill(STrashFailed, name);
  if (!question.Reason.empty()) text += "\n\n" + question.Reason;
  switch (ShowMessageBox(text, mtConfirmation, MsgDlgButtons(mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel))) {
    case mrYes: return TFileAnswer::Yes;
    case mrYesToAll: return TFileAnswer::YesToAll;
    case mrNo: return TFileAnswer::No;
    case mrNoToAll: return TFileAnswer::NoToAll;
    // Closing the box lands here as well as the Cancel button. Cancel ends the whole operation,
    // where No passes over one file.
    default: return TFileAnswer::Cancel;
  }
}

// An installed handler takes the place of the boxes completely; an empty one tests false and
// leaves the question to them.
TFileAnswer Ask(const TFileQuestion& question) {
  if (const TFileQuestionHandler& handler = QuestionHandler()) return handler(question);
  return AskWithBoxes(question);
}

// A question that may be answered once for the rest of the operation.
class TRepeatedQuestion {
public:
  // Yes or No for this file; nullopt when the user cancelled.
  std::optional<bool> Answer(const TFileQuestion& question) {
    // With five files and YesToAll at the second, files three to five get true here without
    // reaching Ask.
    if (ForAll) return *ForAll;
    switch (Ask(question)) {
      case TFileAnswer::Yes: return true;
      case TFileAnswer::No: return false;
      case TFileAnswer::YesToAll: ForAll = true; return true;
      case TFileAnswer::NoToAll: ForAll = false; return false;
      case TFileAnswer::Cancel: break;
    }
    return std::nullopt;
  }

private:
  // Empty until an answer for all is given, then fixed. DeleteAll and Transfer make their own
  // object per call, so the answer does not carry over into the next operation.
  std::optional<bool> ForAll;
};

// The progress window: it appears only when an operation takes longer than
// half a second, and its Cancel stops the operation at the next step.
class TProgress {
public:
  // A total of at least 1 keeps the division in Advance from dividing by zero. With fofSilent, or
  // without a QApplication to show widgets, Dialog stays null: the other methods then show nothing
  // and Cancelled stays false.
  TProgress(TFileOperationFlags flags, std::int64_t total) : Total(total > 0 ? total : 1) {
    if ((flags & fofSilent) || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
    // The bar runs from 0 to 1000 instead of in bytes, because QProgressDialog counts in int and a
    // byte total can be larger than that.
    Dialog = std::make_unique<QProgressDialog>(QString(), Q(LoadResString(SCancel)), 0, 1000);
    Dialog->setWindowModality(Qt::ApplicationModal);
    Dialog->setMinimumDuration(500);
    // Reaching the maximum must neither close nor reset the window while work may still follow; it
    // goes away with this object.
    Dialog->setAutoClose(false);
    Dialog->setAutoReset(false);
    Dialog->setValue(0);
  }
  void Label(const std::string& text) {
    if (Dialog) Dialog->setLabelText(Q(text));
  }
  void Advance(std::int64_t units) {
    Done += units;
    // Done can pass Total when a file grows while it is copied, hence the cap before scaling: 1000
    // of 4000 units give 250. On a modal dialog setValue also processes events, which is how a
    // click on Cancel gets noticed during the loops.
    if (Dialog) Dialog->setValue(static_cast<int>(std::min<std::int64_t>(Done, Total) * 1000 / Total));
  }
  bool Cancelled() const { return Dialog && Dialog->wasCanceled(); }

private:
  std::unique_ptr<QProgressDialog> Dialog;
  // Number of files when deleting; when copying or moving, number of files plus their bytes.
  std::int64_t Total;
  std::int64_t Done = 0;
};

// Error comes before target here, while the struct takes target second. Calls that succeed pass {}
// as the error in order to name a target.
TFileOperationOutcome Outcome(const std::string& source, TFileOperationResult result, std::string error = {},
                              std::string target = {}) {
  return TFileOperationOutcome{source, std::move(target), result, std::move(error)};
}

// Marks the files from index from on, that one included. With five files and a cancel at index 2,
// entries 2, 3 and 4 are added and the first two keep their outcomes.
void CancelRest(TFileOperationOutcomes& outcomes, const std::vector<std::string>& files, std::size_t from) {
  for (std::size_t i = from; i < files.size(); ++i) outcomes.push_back(Outcome(files[i], TFileOperationResult::Cancelled));
}

// ---- deleting ----

TFileOperationOutcome DeleteForGood(const std::string& path) {
  // Deletes one file, link or folder without the trash and without asking; DeleteAll has had the
  // consent before it calls this.
  struct stat info {};
  if (!NameExists(path, &info)) return Outcome(path, TFileOperationResult::Failed, LoadResString(SNotFound));
  // The data come from lstat, so a link to a folder is no folder here: it goes to unlink below and
  // what it points to stays.
  if (S_ISDIR(info.st_mode)) {
    // Links inside are removed, never followed.
    if (!QDir(Q(path)).removeRecursively() || NameExists(path))
      return Outcome(path, TFileOperationResult::Failed, LoadResString(SFolderNotDeleted));
  } else if (::unlink(path.c_str()) != 0) {
    return Outcome(path, TFileOperationResult::Failed, ErrnoText(errno));
  }
  return Outcome(path, TFileOperationResult::Done);
}

// A path inside a trash's "files" folder: the home trash ($XDG_DATA_HOME/Trash)
// or a top folder's ".Trash-<uid>" or ".Trash/<uid>".
bool IsTrashPath(const QString& path) {
  if (!QDir::isAbsolutePath(path)) return false;
  // For "/home/u/.local/share/Trash/files/a.txt" the last three parts are "Trash", "files" and
  // "a.txt". Cleaning first resolves "." and "..", which would otherwise shift the positions.
  const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // The entry must lie directly in "files"; a path deeper inside a trashed folder has another name
  // in that place and is refused.
  if (parts.size() < 3 || parts[parts.size() - 2] != QLatin1String("files")) return false;
  const QString& trash = parts[parts.size() - 3];
  if (trash == QLatin1String("Trash") || trash.startsWith(QLatin1String(".Trash-"))) return true;
  // In the shared form the folder above "files" is the user id, so for user 1000
  // ".Trash/1000/files/a.txt" matches, and the folder of another user does not.
  return parts.size() >= 4 && parts[parts.size() - 4] == QLatin1String(".Trash") &&
         trash == QString::number(::getuid());
}

// Qt writes the original path into the trash's info file as it is, where
// the trash format wants it URL-escaped; a name with "%" or a blank would
// then be restored under another name, or not at all. A value that is the
// path itself (absolute, or relative to the trash's top folder) was written
// unescaped and is escaped here; anything else is left alone.
void EscapeTrashInfoPath(const QString& inTrash, const QString& original) {
  const QFileInfo entry(inTrash);
  // Leads from ".../Trash/files/a.txt" to ".../Trash/info/a.txt.trashinfo".
  const QString infoName =
      QDir::cleanPath(entry.absolutePath() + QLatin1String("/../info/") + entry.fileName() + QLatin1String(".trashinfo"));
  QFile info(infoName);
  // The file is in the trash already, so an unreadable info file is no failure of the move.
  if (!info.open(QIODevice::ReadOnly)) return;
  // Splitting and joining at the same character keeps the other lines, and a final line break,
  // byte for byte.
  QList<QByteArray> lines = info.readAll().split('\n');
  info.close();
  bool changed = false;
  for (QByteArray& line : lines) {
    if (!line.startsWith("Path=")) continue;
    const QString value = QString::fromUtf8(line.mid(5));
    // With original "/mnt/usb/a b.txt" the value "a b.txt" matches by its end. "a%20b.txt" does
    // not match, so an escaped value is not escaped a second time.
    if (value != original && !original.endsWith(QLatin1Char('/') + value)) break;
    // The slash is exempt because it separates folders: "/home/u/a b%.txt" becomes
    // "/home/u/a%20b%25.txt".
    const QByteArray escaped = QUrl::toPercentEncoding(value, "/");
    if (escaped != line.mid(5)) {
      line = "Path=" + escaped;
      changed = true;
    }
    break;
  }
  if (!changed) return;
  // QSaveFile writes beside the old file and replaces it only in commit, so a failed write leaves
  // the old info file whole.
  QSaveFile out(infoName);
  if (out.open(QIODevice::WriteOnly)) {
    out.write(lines.join('\n'));
    out.commit();
  }
}

// Moves path into the trash; on failure Reason says why and the file is in
// its place.
bool MoveIntoTrash(const std::string& path, std::string& inTrash, std::string& reason) {
  // Without the data folder Qt would put its trash below the working folder.
  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // mkpath also succeeds when the folder is there already.
  if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome) || !QDir().mkpath(dataHome)) {
    reason = LoadResString(SNoDataFolder);
    return false;
  }
  QString where;
  if (!QFile::moveToTrash(Q(path), &where)) {
    reason = LoadResString(SNoTrash);
    return false;
  }
  // Qt's success alone is not enough: the move counts only when the reported place has the form of
  // a trash.
  if (IsTrashPath(where)) {
    // The file has left path by now; absoluteFilePath works on the name alone and does not need it
    // there.
    EscapeTrashInfoPath(where, QFileInfo(Q(path)).absoluteFilePath());
    inTrash = S(where);
    return true;
  }
  // Somewhere we do not trust: bring it back before anything else happens.
  const QString landed = QDir::isAbsolutePath(where) ? where : QDir::current().absoluteFilePath(where);
  // Renames back only when the name is free, so that a file which took it meanwhile stays. If that
  // fails, the reason names the place, and DeleteAll, finding nothing at path, reports the failure
  // instead of offering to delete for good.
  if (!NameExists(path) && !where.isEmpty() && ::rename(landed.toLocal8Bit().constData(), path.c_str()) != 0) {
    reason = Fill(STrashElsewhere, S(landed));
    inTrash.clear();
    return false;
  }
  reason = LoadResString(SNoTrash);
  return false;
}

// Works in two ways. Without fofAllowUndo it asks once for the whole list and then deletes for
// good. With it nothing is asked beforehand; a question comes only for a file that the trash
// refuses and that is still in its place.
TFileOperationOutcomes DeleteAll(const std::vector<std::string>& files, TFileOperationFlags flags) {
  TFileOperationOutcomes outcomes;
  if (files.empty()) return outcomes;
  const bool toTrash = (flags & fofAllowUndo) != 0;
  if (!toTrash) {
    TFileQuestion question;
    question.Kind = TFileQuestionKind::ConfirmDelete;
    question.Files = files;
    const TFileAnswer answer = Ask(question);
    // A handler may answer YesToAll although one answer covers the list anyway. Every other
    // answer, Cancel included, marks all files as skipped.
    if (answer != TFileAnswer::Yes && answer != TFileAnswer::YesToAll) {
      for (const std::string& file : files) outcomes.push_back(Outcome(file, TFileOperationResult::Skipped));
      return outcomes;
    }
  }

  // Made after the question, so the time the user takes to answer does not count towards the delay
  // of the window.
  TProgress progress(flags, static_cast<std::int64_t>(files.size()));
  TRepeatedQuestion forGood;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    if (progress.Cancelled()) {
      CancelRest(outcomes, files, i);
      break;
    }
    progress.Label(Fill(SDeleting, FileNamePart(file)));
    if (!toTrash) {
      outcomes.push_back(DeleteForGood(file));
    } else if (!NameExists(file)) {
      // Checked before the trash is tried, so that a missing file is reported as missing and not
      // as refused by the trash.
      outcomes.push_back(Outcome(file, TFileOperationResult::Failed, LoadResString(SNotFound)));
    } else {
      std::string inTrash, reason;
      if (MoveIntoTrash(file, inTrash, reason)) {
        outcomes.push_back(Outcome(file, TFileOperationResult::Trashed, {}, inTrash));
      } else if (NameExists(file)) {
        TFileQuestion question;
        question.Kind = TFileQuestionKind::DeleteWhenTrashFailed;
        question.Files = {file};
        question.Reason = reason;
        const std::optional<bool> agreed = forGood.Answer(question);
        if (!agreed) {
          CancelRest(outcomes, files, i);
          break;
        }
        // A skipped file keeps the reason, so the caller can still tell why it did not reach the
        // trash.
        outcomes.push_back(*agreed ? DeleteForGood(file) : Outcome(file, TFileOperationResult::Skipped, reason));
      } else {
        // Neither here nor in a trash we know: say where it went.
        outcomes.push_back(Outcome(file, TFileOperationResult::Failed, reason));
      }
    }
    progress.Advance(1);
  }
  return outcomes;
}

// ---- copying and moving ----

enum class TCopyState { Done, Failed, Cancelled };

// Renames from to to; without replace an existing to is never replaced.
int RenameInto(const std::string& from, const std::string& to, bool replace) {
  // Returns 0 or the errno value, which lets Transfer tell EXDEV, another file system, from real
  // failures.
  if (!replace) {
    // Check and rename are one step in the kernel, so a file that appears at the last moment is
    // not overwritten; the call then gives EEXIST.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the exclusive rename: check, then rename.
    if (NameExists(to)) return EEXIST;
  }
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Copies source's bytes, mode and times to a temporary file in target's
// folder and renames it to target; on any failure the temporary file goes
// and target is untouched.
TCopyState CopyFileTo(const std::string& source, const std::string& target, bool replace, TProgress& progress,
                      std::string& error) {
  // Non-blocking, so a named pipe cannot hold the program up before it is
  // refused below.
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) {
    error = ErrnoText(errno);
    return TCopyState::Failed;
  }
  struct TCloser {
    int Fd;
    ~TCloser() { ::close(Fd); }
  } closeIn{in};
  struct stat info {};
  // Asks the open descriptor and not the path, so type, mode and times belong to the very file
  // that is read, even if the name is exchanged meanwhile.
  if (::fstat(in, &info) != 0) {
    error = ErrnoText(errno);
    return TCopyState::Failed;
  }
  // A device or pipe could be read for ever.
  if (!S_ISREG(info.st_mode)) {
    error = LoadResString(SNotAFile);
    return TCopyState::Failed;
  }
  ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);

  const QFileInfo targetInfo(Q(target));
  // Placed in the target's folder because rename works only within one file system. For
  // "/dst/a.txt" the name is "/dst/.a.txt." plus six characters that Qt chooses.
  QTemporaryFile temp(targetInfo.absolutePath() + QLatin1String("/.") + targetInfo.fileName() +
                      QLatin1String(".XXXXXX"));
  // Each early return below relies on this: the destructor of temp then deletes the partial copy.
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
    // write may take less than it was offered. With 1000 bytes read and 600 written, the next
    // round writes the remaining 400 from offset 600.
    for (ssize_t written = 0; written < got;) {
      const ssize_t put = ::write(out, buffer.get() + written, static_cast<std::size_t>(got - written));
      if (put < 0) {
        if (errno == EINTR) continue;
        error = ErrnoText(errno);
        return TCopyState::Failed;
      }
      written += put;
    }
    // Must come before the check for a cancel, since updating the bar is what processes the click.
    progress.Advance(got);
    if (progress.Cancelled()) return TCopyState::Cancelled;
  }
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  // Times are set after the last write, which would change them again. The mask drops the file
  // type bits: 0100644 becomes 0644. fsync comes before the rename, so that after a crash the
  // target name does not stand for data that never reached the disk.
  if (::fchmod(out, info.st_mode & 07777) != 0 || ::futimens(out, times) != 0 || ::fsync(out) != 0) {
    error = ErrnoText(errno);
    return TCopyState::Failed;
  }
  // On Linux Qt may keep a temporary file nameless until fileName is called; the rename needs the
  // name.
  const std::string tempName = S(temp.fileName());
  if (const int failed = RenameInto(tempName, target, replace)) {
    error = ErrnoText(failed);
    return TCopyState::Failed;
  }
  // Only now: until the rename has succeeded the file still has to be deleted on failure, and
  // afterwards its old name is no longer ours to remove.
  temp.setAutoRemove(false);
  return TCopyState::Done;
}

// Inode numbers repeat between file systems, so the device must match too. Hard links and
// different spellings of one path compare as the same file.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Takes the files one by one into folder under their last name part. A move tries a rename first
// and copies only across file systems. One file's failure does not stop the others; a cancel does.
TFileOperationOutcomes Transfer(const std::string& folder, const std::vector<std::string>& files,
                                TFileOperationFlags flags, bool move) {
  TFileOperationOutcomes outcomes;
  if (files.empty()) return outcomes;
  struct stat folderInfo {};
  if (folder.empty() || ::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
    for (const std::string& file : files)
      outcomes.push_back(Outcome(file, TFileOperationResult::Failed, LoadResString(SNoTargetFolder)));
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
    const std::string name = FileNamePart(source);
    progress.Label(Fill(move ? SMoving : SCopying, name));
    const std::string target = S(QDir(Q(folder)).filePath(Q(name)));

    struct stat sourceInfo {};
    // stat follows links, so a dangling link as source is reported as not found.
    if (name.empty() || ::stat(source.c_str(), &sourceInfo) != 0) {
      outcomes.push_back(Outcome(source, TFileOperationResult::Failed, LoadResString(SNotFound)));
      progress.Advance(1);
      continue;
    }
    // Becomes true only after consent to replace. A target that turns up after the check below
    // therefore makes RenameInto fail with EEXIST.
    bool replace = false;
    struct stat targetInfo {};
    if (NameExists(target, &targetInfo)) {
      struct stat followed {};
      // Compares the source with the entry itself and with what a link there leads to. This
      // catches a file copied into its own folder as well as a link back to the source, before the
      // user is asked.
      if (SameFile(sourceInfo, targetInfo) ||
          (::stat(target.c_str(), &followed) == 0 && SameFile(sourceInfo, followed))) {
        outcomes.push_back(Outcome(source, TFileOperationResult::Failed, LoadResString(SSameFile)));
        progress.Advance(1);
        continue;
      }
      if (S_ISDIR(targetInfo.st_mode)) {
        outcomes.push_back(Outcome(source, TFileOperationResult::Failed, LoadResString(STargetIsFolder)));
        progress.Advance(1);
        continue;
      }
      TFileQuestion question;
      question.Kind = TFileQuestionKind::ReplaceExisting;
      question.Files = {source};
      question.Target = target;
      const std::optional<bool> agreed = replacing.Answer(question);
      if (!agreed) {
        CancelRest(outcomes, files, i);
        break;
      }
      if (!*agreed) {
        outcomes.push_back(Outcome(source, TFileOperationResult::Skipped));
        progress.Advance(1);
        continue;
      }
      replace = true;
    }

    if (move) {
      // Within one file system this moves folders too, without touching their contents.
      const int failed = RenameInto(source, target, replace);
      if (failed == 0) {
        outcomes.push_back(Outcome(source, TFileOperationResult::Done, {}, target));
        // Adds the units this file was given in total, as no copying has counted its bytes.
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
    // Reached by copies and by moves across file systems; CopyFileTo handles only regular files.
    if (S_ISDIR(sourceInfo.st_mode)) {
      outcomes.push_back(
          Outcome(source, TFileOperationResult::Failed, LoadResString(move ? SFolderNotMoved : SFolderNotCopied)));
      progress.Advance(1);
      continue;
    }
    std::string error;
    switch (CopyFileTo(source, target, replace, progress, error)) {
      // Returns directly because a break would leave only the switch and go on with the next file.
      // The partial copy is gone already.
      case TCopyState::Cancelled: CancelRest(outcomes, files, i); return outcomes;
      case TCopyState::Failed: outcomes.push_back(Outcome(source, TFileOperationResult::Failed, error)); break;
      case TCopyState::Done:
        if (move && ::unlink(source.c_str()) != 0) {
          // Failed, yet with the target filled in, because the complete copy is there beside the
          // source.
          outcomes.push_back(Outcome(source, TFileOperationResult::Failed,
                                     LoadResString(SSourceNotRemoved) + " " + ErrnoText(errno), target));
        } else {
          outcomes.push_back(Outcome(source, TFileOperationResult::Done, {}, target));
        }
        break;
    }
    // The file's own unit; CopyFileTo has counted its bytes.
    progress.Advance(1);
  }
  return outcomes;
}

// True only while the hook set below is in place, so that finalizing does not remove one that
// somebody else installed.
bool& HookIsOurs() {
  static bool ours = false;
  return ours;
}

}  // namespace

// Returns the handler that was set before, so a caller can put it back later. An empty handler
// brings the message boxes back.
TFileQuestionHandler SetFileQuestionHandler(TFileQuestionHandler handler) {
  return std::exchange(QuestionHandler(), std::move(handler));
}

// Without fofAllowUndo the files are deleted for good, after one confirmation for the whole list.
TFileOperationOutcomes ShellDeleteFiles(const std::vector<std::string>& files) { return DeleteAll(files, 0); }

TFileOperationOutcomes ShellDeleteFilesWithFlags(const std::vector<std::string>& files, TFileOperationFlags flags) {
  return DeleteAll(files, flags);
}

TFileOperationOutcomes CopyFilesTo(const std::string& folder, const std::vector<std::string>& files,
                                   TFileOperationFlags flags) {
  return Transfer(folder, files, flags, false);
}

TFileOperationOutcomes MoveFilesTo(const std::string& folder, const std::vector<std::string>& files,
                                   TFileOperationFlags flags) {
  return Transfer(folder, files, flags, true);
}

// Takes the way over IMainApplicationLink; null when there is no main application, when it lacks
// that interface, or when a standard exception is thrown on the way.
IPtr<IOldSlideShowMainApplication> GetLinkedMainApplication() {
  try {
    IPtr<IMainApplication> facade = TryCreateInterface<IMainApplication>();
    IPtr<IMainApplicationLink> link;
    if (facade && Supports(facade, link)) return link->GetMainApplication();
  } catch (const std::exception&) {
  }
  return nullptr;
}

IPtr<IFolderManager> GetFolderManager() {
  try {
    return TryCreateInterface<IFolderManager>();
  } catch (const std::exception&) {
    return nullptr;
  }
}

void InitializeShellFileOperations() {
  TBrowserCommandHooks& hooks = BrowserCommandHooks();
  // A hook that is already set stays, which also makes a second call do nothing.
  if (hooks.DeleteFiles) return;
  hooks.DeleteFiles = [](const std::vector<std::string>& files, bool permanently) {
    if (permanently)
      ShellDeleteFiles(files);
    else
      ShellDeleteFilesWithFlags(files, fofAllowUndo);
  };
  HookIsOurs() = true;
}

void FinalizeShellFileOperations() {
  // The flag is cleared as well, so a second call leaves alone a hook that was set in the
  // meantime.
  if (HookIsOurs()) BrowserCommandHooks().DeleteFiles = nullptr;
  HookIsOurs() = false;
}
