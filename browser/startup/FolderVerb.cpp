#include "browser/startup/FolderVerb.h"

#include "framework/WinAPITools.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Escapes of a string value of a desktop entry.
std::string EscapeValue(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

bool ReadWholeFile(const std::string& fileName, std::string& text) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) return false;
  std::ostringstream buffer;
  buffer << file.rdbuf();
  text = buffer.str();
  return true;
}

bool MakeFolders(const std::string& folder) {
  const std::string path = folder + "/";
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes a temporary file beside fileName, syncs it and renames it over
// fileName: readers see the old entry or the new one, never a part.
bool WriteAtomically(const std::string& fileName, const std::string& text) {
  std::string temporary = fileName + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, 0644) == 0;
  for (std::size_t written = 0; ok && written < text.size();) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else written += static_cast<std::size_t>(n);
  }
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temporary.c_str(), fileName.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace

std::string FolderVerbFile(const std::string& verb) {
  // A desktop-file id holds letters, digits, "-", "_" and ".".
  std::string id;
  for (char c : verb) {
    const unsigned char u = static_cast<unsigned char>(c);
    id += (u < 0x80 && (std::isalnum(u) || c == '_' || c == '.')) ? c : '-';
  }
  if (id.empty()) id = "brisvue";
  std::string folder = GetAppDataFolder();
  if (folder.empty()) return {};
  if (folder.back() != '/') folder += '/';
  return folder + "applications/" + id + "-folder.desktop";
}

std::string QuoteExecArgument(const std::string& argument) {
  // Quoted only where the rules demand it: xdg-open's own launcher (used
  // where no desktop's opener runs) takes the Exec line's first word, quotes
  // and all, as the program's name.
  constexpr std::string_view Reserved = " \t\n\r\"'\\><~|&;$*?#()`";
  const bool quote = argument.empty() || argument.find_first_of(Reserved) != std::string::npos;
  std::string quoted = quote ? "\"" : "";
  for (char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    // A percent sign would start a field code.
    if (c == '%') quoted += '%';
    quoted += c;
  }
  if (quote) quoted += '"';
  return EscapeValue(quoted);
}

std::string FolderVerbEntry(const std::string& verb, const std::string& programFile) {
  std::string text = "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + EscapeValue(verb) + "\n";
  // The field code stays unquoted: the launcher passes the folder as one argument.
  text += "Exec=" + QuoteExecArgument(programFile) + " -ADD %f\n";
  text += "MimeType=inode/directory;\n";
  text += "NoDisplay=true\n";
  text += "Terminal=false\n";
  return text;
}

bool RegisterFolderVerb(const std::string& verb, const std::string& programFile) {
  try {
    if (programFile.empty()) return false;
    const std::string fileName = FolderVerbFile(verb);
    if (fileName.empty()) return false;
    const std::string text = FolderVerbEntry(verb, programFile);
    std::string old;
    if (ReadWholeFile(fileName, old) && old == text) return true;
    if (!MakeFolders(fileName.substr(0, fileName.rfind('/')))) return false;
    return WriteAtomically(fileName, text);
  } catch (...) {
    return false;
  }
}
