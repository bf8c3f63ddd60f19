#include "platform/sound/SoundFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

TSoundFile::TSoundFile(const std::string& fileName) : FName(fileName) {
  // Non-blocking, so opening a FIFO without a writer returns at once.
  FDescriptor = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (FDescriptor < 0) throw ESoundError("Der Klang \"" + fileName + "\" kann nicht geöffnet werden");
  struct stat status {};
  if (::fstat(FDescriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(FDescriptor);
    FDescriptor = -1;
    throw ESoundError("Der Klang \"" + fileName + "\" ist keine Datei");
  }
  FSize = static_cast<std::uint64_t>(status.st_size);
  // Reads of a regular file wait for the disk as usual.
  const int flags = ::fcntl(FDescriptor, F_GETFL);
  if (flags >= 0) ::fcntl(FDescriptor, F_SETFL, flags & ~O_NONBLOCK);
}

TSoundFile::~TSoundFile() {
  if (FDescriptor >= 0) ::close(FDescriptor);
}

std::vector<char> TSoundFile::ReadAll(std::uint64_t maxBytes) {
  if (FSize > maxBytes) throw ESoundError("Der Klang \"" + FName + "\" ist zu groß");
  std::vector<char> data(static_cast<std::size_t>(FSize));
  std::size_t done = 0;
  if (::lseek(FDescriptor, 0, SEEK_SET) < 0) throw ESoundError("Der Klang \"" + FName + "\" kann nicht gelesen werden");
  while (done < data.size()) {
    const ssize_t got = ::read(FDescriptor, data.data() + done, data.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw ESoundError("Der Klang \"" + FName + "\" kann nicht gelesen werden");
    done += static_cast<std::size_t>(got);
  }
  return data;
}
