/*
 * Streams over POSIX descriptors: OpenFile turns mode bits into open flags, THandleStream moves
 * bytes through the descriptor it holds, and TFileStream opens one by name and closes it at
 * destruction. The kernel keeps the position, so Read, Write and Seek share it. Read and Write
 * show a failure as a short count, Seek and GetSize as -1, while SetSize and the TFileStream
 * constructor throw with a text made from errno.
 */
#include "framework/vcl/FileStream.h"

#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// One read() or write() never moves more than this (Linux caps it near here anyway).
constexpr std::int64_t MaxTransfer = 1 << 30;

int OpenFile(const std::string& fileName, std::uint16_t mode, mode_t rights) {
  // Keeps the descriptor out of programs started by exec, and keeps a terminal opened by name from
  // becoming the controlling one.
  int flags = O_CLOEXEC | O_NOCTTY;
  if ((mode & fmCreate) == fmCreate) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (mode & 3) {
      case fmOpenRead: flags |= O_RDONLY; break;
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: errno = EINVAL; return -1;
    }
  }
  // The regular-file request counts only for existing files; with fmCreate it is ignored and the
  // plain open below runs.
  if ((mode & fmCreate) != fmCreate && (mode & fmRegularFileOnly) != 0) return OpenRegularFile(fileName, flags);
  int fd;
  do {
    fd = ::open(fileName.c_str(), flags, rights);
  } while (fd < 0 && errno == EINTR);
  return CheckOpenedFile(fd, false);
}

}  // namespace

std::string OpenErrorReason(int error) {
  return error == NotRegularFileError ? std::string("Sie ist keine gewöhnliche Datei.") : SysErrorMessage(error);
}

std::string SysErrorMessage(int error) {
  char buffer[256];
  // Here strerror_r returns the text's address, which need not be buffer, so the returned pointer
  // is what gets copied.
  return strerror_r(error, buffer, sizeof buffer);
}

std::int64_t THandleStream::Read(void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    ssize_t n = ::read(FHandle, static_cast<char*>(buffer) + done,
                       static_cast<std::size_t>(std::min(count - done, MaxTransfer)));
    // A signal that arrived before any byte moved is no failure and the call is repeated. End of
    // file and real errors both end the loop, so the caller sees only the bytes that arrived
    // before.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t THandleStream::Write(const void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    ssize_t n = ::write(FHandle, static_cast<const char*>(buffer) + done,
                        static_cast<std::size_t>(std::min(count - done, MaxTransfer)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  int whence;
  switch (origin) {
    case soBeginning: whence = SEEK_SET; break;
    case soCurrent: whence = SEEK_CUR; break;
    case soEnd: whence = SEEK_END; break;
    default: errno = EINVAL; return -1;
  }
  return ::lseek(FHandle, offset, whence);
}

std::int64_t THandleStream::GetSize() {
  struct stat info {};
  if (::fstat(FHandle, &info) != 0) return -1;
  return info.st_size;
}

void THandleStream::SetSize(std::int64_t newSize) {
  int result;
  do {
    // A negative size never reaches ftruncate; setting EINVAL here also keeps an old EINTR from
    // repeating the loop forever.
    result = newSize < 0 ? (errno = EINVAL, -1) : ::ftruncate(FHandle, newSize);
  } while (result != 0 && errno == EINTR);
  if (result != 0)
    throw EStreamError("Die Größe der Datei kann nicht geändert werden. " + SysErrorMessage(errno));
  // ftruncate leaves the position alone, so it is moved to the new end explicitly.
  Seek(newSize, soBeginning);
}

TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode, mode_t rights)
    : THandleStream(-1), FFileName(fileName) {
  FHandle = OpenFile(fileName, mode, rights);
  if (FHandle < 0) {
    // The reason is fetched first, before building the message can change errno.
    std::string reason = OpenErrorReason(errno);
    if ((mode & fmCreate) == fmCreate)
      throw EFCreateError("Datei " + fileName + " kann nicht erstellt werden. " + reason);
    throw EFOpenError("Datei " + fileName + " kann nicht geöffnet werden. " + reason);
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}
