#include "framework/LanguageTextFile.h"

#include "framework/FilenameTools.h"
#include "framework/vcl/FileDescriptor.h"
#include "framework/vcl/FileErrors.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& fileName, const char* reason) {
  throw EFOpenError("Datei " + fileName + " kann nicht geöffnet werden. " + reason);
}

}  // namespace

std::string ReadLanguageTextFile(const std::string& fileName) {
  // O_NONBLOCK: opening a fifo must not wait for a writer.
  FileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) fail(fileName, std::strerror(errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) fail(fileName, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) fail(fileName, "Keine gewöhnliche Datei.");

  // Read to the end, but never past the limit, whatever size the file claims.
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(fileName, std::strerror(errno));
    }
    if (got == 0) break;
    if (bytes.size() + static_cast<std::size_t>(got) > MaxLanguageTextFileSize)
      fail(fileName, "Die Datei ist zu groß.");
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  return AnsiToUtf8(bytes);
}

std::string FindFileIgnoringSuffixCase(const std::string& fileName, std::size_t suffixLength) {
  if (FileExistsNoDir(fileName)) return fileName;
  const std::string folder = ExtractFilePath(fileName);
  const std::string name = ExtractFileName(fileName);
  if (name.empty()) return {};
  suffixLength = std::min(suffixLength, name.size());
  const std::string_view stem = std::string_view(name).substr(0, name.size() - suffixLength);
  const std::string_view suffix = std::string_view(name).substr(name.size() - suffixLength);

  std::vector<std::string> matches;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator(folder.empty() ? "." : folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string candidate = it->path().filename().string();
    if (candidate.size() != name.size() || !candidate.starts_with(stem)) continue;
    if (!SameText(std::string_view(candidate).substr(stem.size()), suffix)) continue;
    if (FileExistsNoDir(folder + candidate)) matches.push_back(candidate);
  }
  if (matches.empty()) return {};
  return folder + *std::min_element(matches.begin(), matches.end());
}
