/*
 * Opens a sound file once, notes its size from the open descriptor and reads through that same
 * descriptor until the object closes it.
 */
#include "platform/sound/SoundFile.h"

#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

TSoundFile::TSoundFile(const std::string& fileName) : FName(fileName) {
  FDescriptor = OpenRegularFile(fileName, O_RDONLY);
  if (FDescriptor < 0) {
    if (errno == EISDIR || errno == NotRegularFileError)
      throw ESoundError("Der Klang \"" + fileName + "\" ist keine Datei");
    throw ESoundError("Der Klang \"" + fileName + "\" kann nicht geöffnet werden");
  }
  struct stat status {};
  // A throwing constructor runs no destructor, so the descriptor must be closed here or it would
  // leak.
  if (::fstat(FDescriptor, &status) != 0) {
    ::close(FDescriptor);
    FDescriptor = -1;
    throw ESoundError("Der Klang \"" + fileName + "\" kann nicht geöffnet werden");
  }
  FSize = static_cast<std::uint64_t>(status.st_size);
}

TSoundFile::~TSoundFile() {
  if (FDescriptor >= 0) ::close(FDescriptor);
}

std::vector<char> TSoundFile::ReadAll(std::uint64_t maxBytes) {
  // Checked before the buffer is allocated; a file of exactly maxBytes still passes.
  if (FSize > maxBytes) throw ESoundError("Der Klang \"" + FName + "\" ist zu groß");
  std::vector<char> data(static_cast<std::size_t>(FSize));
  std::size_t done = 0;
  // The offset is shared with users of Descriptor(), so rewind first.
  if (::lseek(FDescriptor, 0, SEEK_SET) < 0) throw ESoundError("Der Klang \"" + FName + "\" kann nicht gelesen werden");
  while (done < data.size()) {
    const ssize_t got = ::read(FDescriptor, data.data() + done, data.size() - done);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file shrank since opening; bytes appended later are ignored.
    if (got <= 0) throw ESoundError("Der Klang \"" + FName + "\" kann nicht gelesen werden");
    done += static_cast<std::size_t>(got);
  }
  return data;
}
