#include "platform/RegularFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int OpenRetrying(const char* path, int flags, mode_t rights) {
  int fd;
  do {
    fd = ::open(path, flags, rights);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The name refused a non-blocking open because a lease is held on it. Only
// a regular file carries a lease, but the name may have been swapped for a
// FIFO meanwhile, which a blocking open would wait on for good: the file is
// taken without opening it (O_PATH breaks no lease), looked at, and that
// very file opened again through its descriptor.
int OpenLeasedFile(const std::string& fileName, int flags, mode_t rights) {
  const int found = OpenRetrying(fileName.c_str(), O_PATH | O_CLOEXEC, 0);
  if (found < 0) return -1;
  struct stat info {};
  int fd = -1;
  if (::fstat(found, &info) != 0) {
    fd = -1;
  } else if (!S_ISREG(info.st_mode)) {
    errno = EWOULDBLOCK;
  } else {
    const std::string self = "/proc/self/fd/" + std::to_string(found);
    fd = OpenRetrying(self.c_str(), (flags & ~(O_NONBLOCK | O_CREAT | O_EXCL)) | O_CLOEXEC | O_NOCTTY, rights);
  }
  const int error = errno;
  ::close(found);
  errno = error;
  return fd;
}

}  // namespace

int CheckOpenedFile(int fd, bool regularOnly) {
  if (fd < 0) return -1;
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0)
    error = errno;
  else if (S_ISDIR(info.st_mode))
    error = EISDIR;
  else if (regularOnly && !S_ISREG(info.st_mode))
    error = NotRegularFileError;
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

int OpenRegularFile(const std::string& fileName, int flags, mode_t rights) {
  int fd = OpenRetrying(fileName.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, rights);
  if (fd < 0 && errno == EWOULDBLOCK) fd = OpenLeasedFile(fileName, flags, rights);
  fd = CheckOpenedFile(fd, true);
  if (fd < 0) return -1;
  // Reads and writes of a regular file wait for the disk as usual.
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0 && (status & O_NONBLOCK) != 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}
