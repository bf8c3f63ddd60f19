#pragma once
// The file operations the browser's commands share (delete, copy, move) and
// two accessors of program-wide services.
//
// Every operation answers one result per file, in the order given, so the
// caller knows exactly which files were touched. Nothing is overwritten or
// deleted for good without the user's consent: each question goes through a
// replaceable handler (tests answer them without a window). A copy is
// written under a temporary name in the target folder and renamed into place
// only when complete, so a failed or cancelled copy leaves no partial file
// and a replaced file stays as it was; a move removes its source only after
// the file arrived. Each operation reports the files it could not delete,
// copy or move at its end, each with the reason.
//
// The trash is the desktop's (the freedesktop.org trash: "files" and "info"
// folders, the original path percent-encoded byte by byte), so any name, also
// one that is not UTF-8, goes there and comes back under its own bytes.
// Messages show a name as the catalog does.
//
// Main thread only.

#include "browser/application/OldSlideShowMainApplicationInt.h"
#include "framework/FolderManagerInt.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Flags of the operations.
enum TFileOperationFlag : std::uint32_t {
  // Delete: into the desktop's trash rather than for good.
  fofAllowUndo = 1,
  // No progress window.
  fofSilent = 2,
};
using TFileOperationFlags = std::uint32_t;

enum class TFileOperationResult {
  Done,       // deleted for good, copied or moved
  Trashed,    // moved into the trash
  Skipped,    // the user chose to leave it
  Cancelled,  // not done because the user cancelled the operation
  Failed,     // an error; Error says which
};

struct TFileOperationOutcome {
  std::string Source;
  // The file's new path (copy, move; the trash's copy when trashed); empty
  // when nothing arrived.
  std::string Target;
  TFileOperationResult Result = TFileOperationResult::Failed;
  std::string Error;
};
using TFileOperationOutcomes = std::vector<TFileOperationOutcome>;

// The questions the operations ask.
enum class TFileQuestionKind {
  // Delete Files for good? (Yes, No)
  ConfirmDelete,
  // The trash could not take Files.front(): delete it for good instead?
  // (Yes, Yes for all, No, No for all, Cancel)
  DeleteWhenTrashFailed,
  // Target exists: replace it by Files.front()? (Yes, Yes for all, No, No
  // for all, Cancel)
  ReplaceExisting,
  // Not a question: Files could not be deleted, Reasons says why, one
  // reason per file. (OK; the answer is ignored)
  DeleteFailed,
  // Not a question either: Files could not be copied (moved); as DeleteFailed.
  CopyFailed,
  MoveFailed,
};

enum class TFileAnswer { Yes, YesToAll, No, NoToAll, Cancel };

struct TFileQuestion {
  TFileQuestionKind Kind = TFileQuestionKind::ConfirmDelete;
  std::vector<std::string> Files;
  std::string Target;
  // Why the trash refused (DeleteWhenTrashFailed).
  std::string Reason;
  // DeleteFailed: the system's reason for each of Files.
  std::vector<std::string> Reasons;
};

using TFileQuestionHandler = std::function<TFileAnswer(const TFileQuestion& question)>;

// Replaces the message boxes (an empty handler restores them); answers the
// handler before.
TFileQuestionHandler SetFileQuestionHandler(TFileQuestionHandler handler);

// Whether entries of a folder may be added and removed: 0, else the errno
// that says why not. Asked before a delete or a move into the trash touches
// a file's folder, and of the target folder before a copy or move; by
// default the system's access check for the process.
using TFolderWriteCheck = std::function<int(const std::string& folder)>;
// Replaces the check (an empty one restores it; tests refuse folders with
// it, as the superuser may write anywhere); answers the check before.
TFolderWriteCheck SetFolderWriteCheck(TFolderWriteCheck check);

// Deletes the files for good after one confirmation for all of them.
TFileOperationOutcomes ShellDeleteFiles(const std::vector<std::string>& files);
// With fofAllowUndo: moves the files into the trash without asking; a file
// the trash cannot take is deleted for good only when the user agrees.
// Without it: as ShellDeleteFiles.
TFileOperationOutcomes ShellDeleteFilesWithFlags(const std::vector<std::string>& files,
                                                 TFileOperationFlags flags);
// Copies or moves each file into folder under its own name, in list order;
// an existing name is replaced only when the user says so. A target folder
// that is missing or refuses writes fails every file.
TFileOperationOutcomes CopyFilesTo(const std::string& folder, const std::vector<std::string>& files,
                                   TFileOperationFlags flags);
TFileOperationOutcomes MoveFilesTo(const std::string& folder, const std::vector<std::string>& files,
                                   TFileOperationFlags flags);

// The main application the facade is linked to; nil when there is no facade,
// no link or anything fails.
IPtr<IOldSlideShowMainApplication> GetLinkedMainApplication();
// The folder-manager service; nil when it is not registered.
IPtr<IFolderManager> GetFolderManager();

// Fills the browser's deletion hook when it is empty; the end clears it
// again when it is still ours.
void InitializeShellFileOperations();
void FinalizeShellFileOperations();
