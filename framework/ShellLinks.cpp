/*
 * Finds the file a shortcut stands for. ResolveShortcut looks at the name itself: a symbolic link
 * goes to realpath, and everything else is read as a desktop entry, whatever its extension. The
 * entry is read whole within a size limit, split into lines, and its Type and URL values are
 * collected. The URL is then taken as a file URL, an absolute path or a path relative to the
 * entry. Every failure ends in Fail, which raises an exception naming the shortcut.
 */
#include "framework/ShellLinks.h"

#include "framework/FilenameTools.h"
#include "framework/vcl/FileDescriptor.h"
#include "platform/Exception.h"
#include "platform/RegularFile.h"
#include "platform/StringConv.h"

#include <cerrno>
#include <cstdlib>
#include <ios>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A desktop entry is a few hundred bytes; anything much larger is not one.
constexpr std::streamsize MaxDesktopEntrySize = 64 * 1024;

[[noreturn]] void Fail(const std::string& fileName, const std::string& why) {
  throw Exception("Die Verknüpfung \"" + fileName + "\" kann nicht aufgelöst werden: " + why);
}

std::string TrimBlanks(std::string_view text) {
  // A carriage return is cut only at the end, which lets files with CRLF line ends parse like
  // others.
  std::size_t begin = 0, end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r')) --end;
  return std::string(text.substr(begin, end - begin));
}

// The escapes of a desktop entry's string values.
std::string UnescapeValue(std::string_view value) {
  std::string result;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the very end is kept, since no character follows to form an escape.
    if (value[i] != '\\' || i + 1 == value.size()) {
      result += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': result += ' '; break;
      case 'n': result += '\n'; break;
      case 't': result += '\t'; break;
      case 'r': result += '\r'; break;
      // Covers the doubled backslash, which yields one. An unknown escape loses its backslash and
      // keeps the character.
      default: result += value[i]; break;
    }
  }
  return result;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a "file:" URL (local host only), percent escapes decoded.
bool FileUrlPath(std::string_view url, std::string& path) {
  constexpr std::string_view scheme = "file://";
  if (url.size() < scheme.size() || !SameText(url.substr(0, scheme.size()), scheme)) return false;
  std::string_view rest = url.substr(scheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && !SameText(host, "localhost")) return false;
  rest = rest.substr(slash);
  path.clear();
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Both digits must exist and be hexadecimal; otherwise the percent sign is copied as it is.
    // "%20" gives 2 * 16 + 0 = 32, a space, while "%4" at the end stays "%4".
    if (rest[i] == '%' && i + 2 < rest.size() && HexDigit(rest[i + 1]) >= 0 && HexDigit(rest[i + 2]) >= 0) {
      const char decoded = static_cast<char>(HexDigit(rest[i + 1]) * 16 + HexDigit(rest[i + 2]));
      // A zero byte would end the path early in any system call that takes a C string.
      if (decoded == '\0') return false;
      path += decoded;
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return true;
}

// The entry's bytes, up to one more than a desktop entry may hold. Opened
// once, through the guard: a name swapped for a FIFO after the look at it
// would hold the reader up for good.
std::string ReadDesktopEntryBytes(const std::string& fileName) {
  const FileDescriptor file(OpenRegularFile(fileName, O_RDONLY));
  if (file.get() < 0) {
    if (errno == NotRegularFileError || errno == EISDIR) Fail(fileName, "keine Verknüpfung");
    Fail(fileName, "die Datei ist nicht lesbar");
  }
  // The extra byte tells an entry of exactly the permitted size from a longer one without reading
  // further: the caller refuses content that fills the whole buffer.
  std::string content(static_cast<std::size_t>(MaxDesktopEntrySize) + 1, '\0');
  std::size_t done = 0;
  // One read may return fewer bytes than asked for or be interrupted by a signal, so reading goes
  // on until end of file or a full buffer.
  while (done < content.size()) {
    const ssize_t got = ::read(file.get(), content.data() + done, content.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(fileName, "die Datei ist nicht lesbar");
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  content.resize(done);
  return content;
}

std::string ResolveDesktopEntry(const std::string& fileName) {
  const std::string content = ReadDesktopEntryBytes(fileName);
  if (static_cast<std::streamsize>(content.size()) > MaxDesktopEntrySize) Fail(fileName, "keine Desktop-Verknüpfung");

  bool inEntry = false;
  std::string type, url;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    const std::string line = TrimBlanks(std::string_view(content).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    // Keys of other groups are skipped, so a Type or URL there cannot replace the entry's own.
    if (!inEntry) continue;
    // Only the first equals sign separates key and value; later ones remain part of the URL.
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = TrimBlanks(std::string_view(line).substr(0, equals));
    const std::string value = TrimBlanks(std::string_view(line).substr(equals + 1));
    // A repeated key overwrites the earlier value. Keys must match exactly, so a localized
    // "URL[de]" is ignored.
    if (key == "Type") type = value;
    if (key == "URL") url = UnescapeValue(value);
  }
  if (type != "Link") Fail(fileName, "keine Desktop-Verknüpfung");
  if (url.empty()) Fail(fileName, "sie nennt kein Ziel");
  std::string path;
  if (FileUrlPath(url, path)) return path;
  // FileUrlPath has already declined the URL, so "://" here means another scheme, a foreign host,
  // or a file URL without a usable path.
  if (url.find("://") != std::string::npos || url.find('\0') != std::string::npos)
    Fail(fileName, "das Ziel ist keine lokale Datei");
  if (url.front() == '/') return url;
  return ExtractFilePath(fileName) + url;
}
}  // namespace

bool IsShortcutFile(const std::string& fileName) {
  const std::string extension = ExtractFileExt(fileName);
  return SameText(extension, ".lnk") || SameText(extension, ".desktop");
}

std::string ResolveShortcut(const std::string& fileName) {
  struct stat entry {};
  // lstat describes the link and not its target, so a dangling link gets past this test and is
  // reported by realpath below.
  if (::lstat(fileName.c_str(), &entry) != 0) Fail(fileName, "die Datei ist nicht vorhanden");
  if (S_ISLNK(entry.st_mode)) {
    // Given a null buffer, realpath allocates the result with malloc, so it must be released with
    // free once copied.
    char* target = ::realpath(fileName.c_str(), nullptr);
    if (target == nullptr) Fail(fileName, errno == ELOOP ? "die Verknüpfungen bilden eine Schleife" : "das Ziel ist nicht vorhanden");
    std::string result = target;
    std::free(target);
    return result;
  }
  // Anything else is refused when it is opened.
  return ResolveDesktopEntry(fileName);
}
