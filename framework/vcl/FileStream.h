#pragma once
// Streams over POSIX file descriptors.
//
// Files are read with read(), never memory-mapped: a file that another
// process shortens would otherwise kill us with SIGBUS. The share flags of
// the open modes are accepted for the callers' sake and have no effect.

#include "framework/vcl/Stream.h"

#include <sys/types.h>

#include <string>

constexpr std::uint16_t fmCreate = 0xFF00;  // create, or empty an existing file
constexpr std::uint16_t fmOpenRead = 0x0000;
constexpr std::uint16_t fmOpenWrite = 0x0001;
constexpr std::uint16_t fmOpenReadWrite = 0x0002;
constexpr std::uint16_t fmShareCompat = 0x0000;
constexpr std::uint16_t fmShareExclusive = 0x0010;
constexpr std::uint16_t fmShareDenyWrite = 0x0020;
constexpr std::uint16_t fmShareDenyRead = 0x0030;
constexpr std::uint16_t fmShareDenyNone = 0x0040;
// Added to fmOpenRead or fmOpenReadWrite: only a regular file opens. A FIFO,
// a device or a socket raises EFOpenError at once instead: opening a FIFO
// would wait for a writer for good, and a device may feed a reader without
// end. A file another program holds a lease on is waited for, as by a plain
// open (platform/RegularFile.h).
constexpr std::uint16_t fmRegularFileOnly = 0x0080;

// Opening and creating raise EFOpenError and EFCreateError (FileErrors.h).

// The system's text for an errno value.
std::string SysErrorMessage(int error);
// Why a file could not be opened, for the user: SysErrorMessage, or for
// NotRegularFileError (platform/RegularFile) that it is no regular file.
std::string OpenErrorReason(int error);

// A stream over a descriptor it does not own. Read and Write retry after
// interruptions and answer what was moved before an error; Seek answers -1
// when the descriptor cannot move.
class THandleStream : public TStream {
  BV_CLASS(THandleStream, TStream)
public:
  explicit THandleStream(int handle) : FHandle(handle) {}

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t GetSize() override;
  // Cuts or extends the file and moves the position to its new end;
  // raises EStreamError when the file cannot change its size.
  void SetSize(std::int64_t newSize) override;

  int Handle() const { return FHandle; }

protected:
  int FHandle;
};

// A file opened by name with one of the fm* modes, closed with the stream.
// Raises EFCreateError or EFOpenError with the file name and the system's
// reason. A folder is never opened as a file.
class TFileStream : public THandleStream {
  BV_CLASS(TFileStream, THandleStream)
public:
  // rights: the permissions of a created file, before the umask.
  TFileStream(const std::string& fileName, std::uint16_t mode, mode_t rights = 0666);
  ~TFileStream() override;

  const std::string& FileName() const { return FFileName; }

private:
  std::string FFileName;
};
