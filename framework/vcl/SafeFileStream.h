#pragma once
// Writes a file whole or not at all.
//
// Everything goes to a hidden temporary file in the target's folder; Commit
// renames it over the target only when every write, seek and size change
// succeeded and nobody abandoned the writer. Otherwise, and when the stream
// is destroyed without Commit, the temporary file is deleted and the old
// file stays as it was. What was written can be read back and rewritten
// before Commit (writers patch their headers at the end).
//
// A writer that is killed leaves its temporary file behind. The writer holds
// its temporary file locked while it lives, so the next save of the same
// file removes the temporary files of that file that nobody holds (see
// platform/LockedTempFile.h) and never one of a writer still at work.
//
//   std::unique_ptr<TSafeFileStream> file(NewObject<TSafeFileStream>(name));
//   Save(file.get());   // may raise; the old file survives
//   file->Commit();

#include "framework/vcl/FileStream.h"

#include <string>

class TSafeFileStream : public THandleStream {
  BV_CLASS(TSafeFileStream, THandleStream)
public:
  // Creates the temporary file, with the old file's permissions where one
  // exists, else with 0666 less the umask, and removes the leftovers of
  // killed writers of the same file. A symbolic link is followed, so
  // the file it points to is replaced, not the link. Raises EFCreateError
  // when the temporary file cannot be made.
  explicit TSafeFileStream(const std::string& fileName);
  ~TSafeFileStream() override;

  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t newSize) override;

  // True once a write, seek or size change failed.
  bool Failed() const { return FFailed; }
  // Gives up: Commit will not replace the target.
  void Abandon() { FAbandoned = true; }
  bool Abandoned() const { return FAbandoned; }

  // Flushes the temporary file to the disk and renames it over the target.
  // Answers True when the target was replaced, False when the writer was
  // abandoned; raises EWriteError (the target untouched, the temporary file
  // gone) when a write failed before or the file cannot be flushed or renamed.
  // The stream is closed afterwards; a second Commit answers as the first.
  bool Commit();

  // The file that Commit replaces (a symbolic link resolved).
  const std::string& FileName() const { return FTarget; }
  const std::string& TempFileName() const { return FTempName; }

private:
  void NoteFailure(int error);
  void Discard();
  void ReleaseLock();
  [[noreturn]] void RaiseSaveError(int error);

  std::string FTarget;
  std::string FTempName;
  bool FFailed = false;
  bool FAbandoned = false;
  bool FCommitted = false;
  int FError = 0;  // errno of the first failure
  // A second descriptor of the temporary file that holds its lock from
  // creation until the file has its final name or is gone.
  int FLockHandle = -1;
};

// Removes from folder the temporary files that killed writers of files whose
// names end in ending (compared without regard to case, as extensions are)
// left behind, whichever of those files they were to replace; none that a
// writer still holds, and nothing else. For the start of a program that
// saves such files, when the next save of the same file may never come.
// Answers how many it removed.
int RemoveLeftoverSafeFileTemps(const std::string& folder, const std::string& ending);
