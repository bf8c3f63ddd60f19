#include "platform/PrivateTempFolder.h"

#include "platform/Random.h"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Fresh folders made because the usual one could not be trusted, by usual
// name: later calls of the process go on using them.
std::mutex freshLock;
std::unordered_map<std::string, std::string> freshFolders;

}  // namespace

bool IsPrivateFolder(const std::string& path) {
  struct stat info {};
  if (::lstat(WithoutSlash(path).c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0 &&
         (info.st_mode & S_IRWXU) == S_IRWXU;
}

std::string PrivateTempFolder(const std::string& parent, const std::string& name) {
  const std::string base = WithSlash(parent);
  const std::string usual = base + name + "-" + std::to_string(::geteuid());
  {
    std::lock_guard<std::mutex> lock(freshLock);
    if (auto found = freshFolders.find(usual); found != freshFolders.end()) {
      if (IsPrivateFolder(found->second)) return WithSlash(found->second);
      freshFolders.erase(found);
    }
  }
  std::error_code ignored;
  std::filesystem::create_directories(WithoutSlash(base), ignored);
  if (::mkdir(usual.c_str(), S_IRWXU) == 0 || errno == EEXIST) {
    // A folder just made may lack rights the umask took; it is ours to set.
    struct stat info {};
    if (::lstat(usual.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & (S_IRWXG | S_IRWXO)) == 0 && (info.st_mode & S_IRWXU) != S_IRWXU)
      ::chmod(usual.c_str(), S_IRWXU);
    if (IsPrivateFolder(usual)) return WithSlash(usual);
  }
  // Someone else's folder, a link, or one open to others: never used, never
  // changed; a folder of our own beside it instead.
  std::string pattern = usual + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  std::lock_guard<std::mutex> lock(freshLock);
  freshFolders[usual] = pattern;
  return WithSlash(pattern);
}

std::string ClaimRandomFile(const std::string& folder, const std::string& prefix, int range,
                            const std::string& suffix, int maxTries) {
  const std::string base = WithSlash(folder);
  for (int i = 0; i < maxTries; ++i) {
    const std::string name = base + prefix + std::to_string(Random(range)) + suffix;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
      ::close(fd);
      return name;
    }
    if (errno != EEXIST) return {};
  }
  errno = EEXIST;
  return {};
}
