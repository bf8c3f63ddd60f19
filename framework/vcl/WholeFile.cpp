/*
 * Loads a regular file into a string under a byte limit, and writes one through a stream that must
 * be committed. Reading tests the limit twice, first on the reported size and then on each block,
 * and failures end in EFOpenError.
 */
#include "framework/vcl/WholeFile.h"

#include "framework/vcl/FileDescriptor.h"
#include "framework/vcl/FileErrors.h"
#include "framework/vcl/FileStream.h"
#include "framework/vcl/SafeFileStream.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

std::string ReadWholeFile(const std::string& fileName, std::size_t maxBytes) {
  auto openError = [&](int error) {
    return EFOpenError("Datei " + fileName + " kann nicht geöffnet werden. " + OpenErrorReason(error));
  };
  FileDescriptor file(OpenRegularFile(fileName, O_RDONLY));
  if (file.get() < 0) throw openError(errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) throw openError(errno);
  auto tooLarge = [&] { return EFOpenError("Datei " + fileName + " ist zu groß."); };
  // Refuses an oversized file before any memory is reserved for it.
  if (std::uint64_t(info.st_size) > maxBytes) throw tooLarge();

  // Read to the end rather than to the size seen now: the file may grow, and
  // files of /proc report no size.
  std::string bytes;
  if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      // A signal came before any byte was read, so repeating the call loses nothing.
      if (errno == EINTR) continue;
      throw openError(errno);
    }
    if (got == 0) break;
    // Tested before appending, so the string never exceeds maxBytes. With a limit of 100000,
    // blocks of 65536 and 34464 bytes pass, and one further byte raises.
    if (bytes.size() + std::size_t(got) > maxBytes) throw tooLarge();
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

void WriteFileAtomically(const std::string& fileName, std::string_view bytes) {
  std::unique_ptr<TSafeFileStream> file(NewObject<TSafeFileStream>(fileName));
  file->Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  file->Commit();  // raises when the write above failed
}
