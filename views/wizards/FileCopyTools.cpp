#include "views/wizards/FileCopyTools.h"

#include "framework/FilenameTools.h"
#include "platform/LockedTempFile.h"
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {
// The temporary copies beside their targets: "." + the target's name (its
// first 200 bytes) + "." + 8 letters or digits + ".tmp".
constexpr std::size_t kCopyTempStem = 200;
constexpr int kCopyTempRandomChars = 8;
constexpr const char* kCopyTempSuffix = ".tmp";
constexpr std::int64_t kCopyFileBlock = 256 * 1024;
}  // namespace

// Unlike the document writer it does not wait for the disk (two fsyncs a file
// made a show of hundreds of pictures many times slower than cp). The copy
// keeps the source's modification time, so that a later run (or a second
// reference in this one) recognises it as the same file.
bool CopyFileKeepingAttributes(const std::string& source, const std::string& target) {
  // A FIFO named in a show would hold the wizard up for good.
  const int input = OpenRegularFile(source, O_RDONLY);
  if (input < 0) return false;
  struct stat info {};
  if (::fstat(input, &info) != 0) {
    ::close(input);
    return false;
  }
  const std::string folder = ExtractFilePath(target);
  const std::string tempPrefix = "." + ExtractFileName(target).substr(0, kCopyTempStem) + ".";
  std::string temp;
  const int output = CreateLockedTempFile(folder + tempPrefix, kCopyTempRandomChars, kCopyTempSuffix, 0600, temp);
  if (output < 0) {
    ::close(input);
    return false;
  }
  // What a killed run left of this file's copy goes now; a copy still at
  // work (another run, locked) stays.
  RemoveLeftoverTempFiles(folder.empty() ? "." : folder, tempPrefix, kCopyTempRandomChars, kCopyTempSuffix);
  bool ok = true;
  std::int64_t remaining = info.st_size;
  bool plainCopy = false;
  std::vector<char> buffer;
  while (ok && remaining > 0) {
    ssize_t moved = -1;
    if (!plainCopy) {
      moved = ::copy_file_range(input, nullptr, output, nullptr, static_cast<std::size_t>(remaining), 0);
      if (moved < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        plainCopy = true;
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(static_cast<std::size_t>(kCopyFileBlock));
      const ssize_t count =
          ::read(input, buffer.data(), static_cast<std::size_t>(std::min<std::int64_t>(remaining, kCopyFileBlock)));
      moved = count;
      for (ssize_t done = 0; count > 0 && done < count;) {
        const ssize_t written = ::write(output, buffer.data() + done, static_cast<std::size_t>(count - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
          moved = -1;
          break;
        }
        done += written;
      }
    }
    if (moved < 0 && errno == EINTR) continue;
    // A source that shrank while it was copied is a failed copy.
    if (moved <= 0) ok = false;
    else remaining -= moved;
  }
  ::close(input);
  if (ok) ok = ::fchmod(output, info.st_mode & 07777) == 0;
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  if (ok) ok = ::futimens(output, times) == 0;
  // The lock goes with the last descriptor; the rename follows the close.
  if (::close(output) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

bool MoveFileKeepingAttributes(const std::string& source, const std::string& target) {
  if (::rename(source.c_str(), target.c_str()) == 0) return true;
  if (errno != EXDEV || !CopyFileKeepingAttributes(source, target)) return false;
  ::unlink(source.c_str());
  return true;
}

bool ReadFileIdentity(const std::string& fileName, std::uint64_t& device, std::uint64_t& inode) {
  struct stat info {};
  if (::stat(fileName.c_str(), &info) != 0) return false;
  device = info.st_dev;
  inode = info.st_ino;
  return true;
}
