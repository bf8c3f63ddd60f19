#include "platform/LockedTempFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

constexpr char kTempNameChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Straight from the system's random source each time: a forked child must not
// repeat its parent's names.
std::string RandomChars(int count) {
  std::random_device random;
  std::string text;
  for (int i = 0; i < count; ++i) text += kTempNameChars[random() % (sizeof kTempNameChars - 1)];
  return text;
}

bool Lock(int fd, int operation) {
  int result;
  do result = ::flock(fd, operation);
  while (result != 0 && errno == EINTR);
  return result == 0;
}

bool MatchesPattern(const char* name, const std::string& prefix, int randomChars, const std::string& suffix) {
  const std::size_t length = std::strlen(name);
  if (length != prefix.size() + static_cast<std::size_t>(randomChars) + suffix.size()) return false;
  if (prefix.compare(0, prefix.size(), name, prefix.size()) != 0) return false;
  if (suffix.compare(0, suffix.size(), name + length - suffix.size(), suffix.size()) != 0) return false;
  for (int i = 0; i < randomChars; ++i)
    if (!IsTempNameChar(name[prefix.size() + static_cast<std::size_t>(i)])) return false;
  return true;
}

// Locks a file or folder just made under name, and answers whether it is
// still ours: a cleaner may take it between its creation and the lock. Without
// flock on this file system no cleaner can lock it either, so it is ours.
bool LockNewlyMade(int fd, const std::string& name) {
  if (!Lock(fd, LOCK_EX)) return true;
  struct stat own {}, named {};
  return ::fstat(fd, &own) == 0 && ::lstat(name.c_str(), &named) == 0 && SameFile(own, named);
}

}  // namespace

bool IsTempNameChar(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

int CreateLockedTempFile(const std::string& prefix, int randomChars, const std::string& suffix, mode_t mode,
                         std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + RandomChars(randomChars) + suffix;
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      return -1;
    }
    if (LockNewlyMade(fd, name)) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

int RemoveLeftoverTempFiles(const std::string& folder, const std::string& namePrefix, int randomChars,
                            const std::string& suffix) {
  return RemoveLeftoverTempFiles(
      folder, [&](const char* name) { return MatchesPattern(name, namePrefix, randomChars, suffix); });
}

int RemoveLeftoverTempFiles(const std::string& folder, const std::function<bool(const char* name)>& ours) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  const int dirFd = ::dirfd(dir);
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!ours(entry->d_name)) continue;
    // Only regular files; not even opened otherwise (a FIFO or device of that name is not ours).
    struct stat listed {};
    if (::fstatat(dirFd, entry->d_name, &listed, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(listed.st_mode)) continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) continue;
    struct stat locked {}, named {};
    // Unlinked only while locked and while the name still names the locked file
    // (see the header for why a live writer's file cannot be taken).
    if (::fstat(fd, &locked) == 0 && SameFile(listed, locked) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(locked, named) &&
        ::unlinkat(dirFd, entry->d_name, 0) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

int CreateLockedTempFolder(const std::string& prefix, int randomChars, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = prefix + RandomChars(randomChars);
    if (::mkdir(name.c_str(), 0700) != 0) {
      if (errno == EEXIST || errno == EINTR) continue;
      return -1;
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      // Taken and replaced in between by a cleaner and another maker: the
      // name is not ours any more.
      if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) continue;
      return -1;
    }
    if (LockNewlyMade(fd, name)) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

int RemoveLeftoverTempFolders(const std::string& folder, const std::string& namePrefix, int randomChars) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  const int dirFd = ::dirfd(dir);
  const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!MatchesPattern(entry->d_name, namePrefix, randomChars, "")) continue;
    // Only real folders of this user: a link or another's folder is not ours.
    struct stat listed {};
    if (::fstatat(dirFd, entry->d_name, &listed, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(listed.st_mode) ||
        listed.st_uid != ::geteuid())
      continue;
    const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat locked {}, named {};
    // Removed only while locked and while the name still names the locked
    // folder, as the files above.
    if (::fstat(fd, &locked) == 0 && SameFile(listed, locked) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(locked, named)) {
      std::error_code error;
      std::filesystem::remove_all(base + entry->d_name, error);
      if (!error) ++removed;
    }
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}
