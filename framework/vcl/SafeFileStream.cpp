#include "framework/vcl/SafeFileStream.h"

#include "platform/LockedTempFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string_view>

namespace {

// Longest part of the target's name kept in the temporary name, so that the
// temporary name stays below the file system's limit of 255 bytes.
constexpr std::size_t MaxNameStem = 200;

std::string ResolveTarget(const std::string& fileName) {
  struct stat info {};
  if (::lstat(fileName.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(fileName, error);
    if (!error) return resolved.string();
  }
  return fileName;
}

std::string FolderOf(const std::string& fileName) {
  std::string folder = std::filesystem::path(fileName).parent_path().string();
  return folder.empty() ? "." : folder;
}

// The temporary file is a hidden name beside the target (hidden, so folder
// views do not show it): "." + the target's name + "." + eight letters or
// digits + ".tmp".
std::string TempNamePrefix(const std::string& target) {
  return '.' + std::filesystem::path(target).filename().string().substr(0, MaxNameStem) + '.';
}
constexpr int TempNameRandomChars = 8;
constexpr const char* TempNameSuffix = ".tmp";

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() &&
         std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

// Whether name is a temporary name TempNamePrefix makes for a target whose
// name ends in ending.
bool IsTempNameOfTargetEndingIn(std::string_view name, std::string_view ending) {
  const std::string_view suffix = TempNameSuffix;
  const std::size_t tail = 1 + TempNameRandomChars + suffix.size();  // "." + random + ".tmp"
  if (name.size() < 1 + ending.size() + tail || name.front() != '.' || !name.ends_with(suffix)) return false;
  const std::string_view random = name.substr(name.size() - suffix.size() - TempNameRandomChars, TempNameRandomChars);
  if (!std::all_of(random.begin(), random.end(), IsTempNameChar) || name[name.size() - tail] != '.') return false;
  return EndsWithIgnoringCase(name.substr(1, name.size() - 1 - tail), ending);
}

}  // namespace

TSafeFileStream::TSafeFileStream(const std::string& fileName)
    : THandleStream(-1), FTarget(ResolveTarget(fileName)) {
  struct stat old {};
  bool hasOld = ::stat(FTarget.c_str(), &old) == 0;
  int error = 0;
  if (hasOld && S_ISDIR(old.st_mode)) {
    error = EISDIR;
  } else {
    // Locked while this writer lives, so the next save can tell it from the
    // leftover of a writer that was killed.
    FHandle = CreateLockedTempFile(FolderOf(FTarget) + "/" + TempNamePrefix(FTarget), TempNameRandomChars,
                                   TempNameSuffix, 0666, FTempName);
    if (FHandle < 0) {
      error = errno;
    } else if (hasOld && ::fchmod(FHandle, old.st_mode & 07777) != 0) {
      // The kernel applied the umask to the new file; an old file's permissions win.
      error = errno;
      Discard();
    } else if ((FLockHandle = ::fcntl(FHandle, F_DUPFD_CLOEXEC, 0)) < 0) {
      error = errno;
      Discard();
    } else {
      RemoveLeftoverTempFiles(FolderOf(FTarget), TempNamePrefix(FTarget), TempNameRandomChars, TempNameSuffix);
    }
  }
  if (error != 0)
    throw EFCreateError("Datei " + fileName + " kann nicht erstellt werden. " + SysErrorMessage(error));
}

TSafeFileStream::~TSafeFileStream() { Discard(); }

void TSafeFileStream::NoteFailure(int error) {
  if (!FFailed) FError = error != 0 ? error : EIO;
  FFailed = true;
}

// Unlinked while still locked: once the lock is gone, the name could be
// taken by a cleaner and then by another writer.
void TSafeFileStream::Discard() {
  if (FHandle < 0 && FLockHandle < 0) return;
  ::unlink(FTempName.c_str());
  ReleaseLock();
  if (FHandle >= 0) ::close(FHandle);
  FHandle = -1;
}

void TSafeFileStream::ReleaseLock() {
  if (FLockHandle >= 0) ::close(FLockHandle);
  FLockHandle = -1;
}

std::int64_t TSafeFileStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  errno = 0;
  std::int64_t written = THandleStream::Write(buffer, count);
  if (written != count) NoteFailure(FHandle < 0 ? EBADF : errno != 0 ? errno : ENOSPC);
  return written;
}

std::int64_t TSafeFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t position = THandleStream::Seek(offset, origin);
  if (position < 0) NoteFailure(errno);
  return position;
}

void TSafeFileStream::SetSize(std::int64_t newSize) {
  try {
    THandleStream::SetSize(newSize);
  } catch (...) {
    NoteFailure(FHandle < 0 ? EBADF : EIO);
    throw;
  }
}

void TSafeFileStream::RaiseSaveError(int error) {
  Discard();
  throw EWriteError("Datei " + FTarget + " kann nicht gespeichert werden. " + SysErrorMessage(error));
}

bool TSafeFileStream::Commit() {
  if (FCommitted) return true;
  if (FAbandoned) {
    Discard();
    return false;
  }
  if (FFailed) RaiseSaveError(FError);
  if (FHandle < 0) RaiseSaveError(EBADF);
  if (::fsync(FHandle) != 0) RaiseSaveError(errno);
  int fd = FHandle;
  FHandle = -1;
  // The lock handle keeps the file locked until it has its final name.
  int error = ::close(fd) != 0 ? errno : 0;
  if (error == 0 && ::rename(FTempName.c_str(), FTarget.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(FTempName.c_str());
    ReleaseLock();
    throw EWriteError("Datei " + FTarget + " kann nicht gespeichert werden. " + SysErrorMessage(error));
  }
  ReleaseLock();
  FCommitted = true;
  // The rename reaches the disk only with the folder's entries.
  int folder = ::open(FolderOf(FTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

int RemoveLeftoverSafeFileTemps(const std::string& folder, const std::string& ending) {
  return RemoveLeftoverTempFiles(folder, [&](const char* name) { return IsTempNameOfTargetEndingIn(name, ending); });
}
