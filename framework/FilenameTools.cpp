/*
 * Takes file names apart, cuts and numbers them, tests what exists on disk, and walks folder trees
 * to find or delete files by masks. SplitName is the base of the text routines: it yields views of
 * folder, name and extension, from which the others put together a new name. The walks split the
 * masks once, mark the start folder as visited and pass both on to the recursive FindIn or
 * DeleteIn. Cuts count UTF-8 characters, not bytes, and "/" is the separator throughout.
 */
#include "framework/FilenameTools.h"

#include "framework/FolderScan.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Linux itself forbids only "/" and the zero character in a name; the others are refused by
// Windows. The view ends before the literal's closing zero, so HasInvalidFileNameChar searches for
// that character separately.
constexpr std::string_view InvalidFileNameChars = "\\/:*?\"<>|";

// Byte length of the first count characters; an invalid byte counts as one character.
std::size_t Utf8PrefixBytes(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (; count > 0 && pos < text.size(); --count) {
    char32_t cp = 0;
    // Stepping by hand when decoding fails keeps the loop moving.
    if (!DecodeUtf8Char(text, pos, cp)) ++pos;
  }
  return pos;
}

// Steps exactly as Utf8PrefixBytes does, so a measured length and a cut agree. "für" has 3
// characters in 4 bytes.
std::size_t Utf8Length(std::string_view text) {
  std::size_t length = 0;
  for (std::size_t pos = 0; pos < text.size(); ++length) {
    char32_t cp = 0;
    if (!DecodeUtf8Char(text, pos, cp)) ++pos;
  }
  return length;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t count) {
  return text.substr(0, Utf8PrefixBytes(text, count));
}

// Position of the extension's dot in a bare name, npos when it has none.
std::size_t ExtensionDot(std::string_view bareName) {
  const std::size_t dot = bareName.rfind('.');
  // A dot in front marks a hidden name, not an extension: ".profile" has none, ".a.txt" has
  // ".txt". A name such as "a." has the extension ".".
  return dot == 0 ? std::string_view::npos : dot;
}

// The parts are views into the text given to SplitName, so that text has to outlive them.
struct TNameParts {
  std::string_view Folder;  // with its trailing "/"
  std::string_view Name;    // without extension
  std::string_view Ext;     // with its dot
};

// Only dots behind the last "/" count, and of those the last: "/a/b.c/x.tar.gz" becomes "/a/b.c/",
// "x.tar" and ".gz". The three parts joined always give the input again.
TNameParts SplitName(std::string_view fileName) {
  const std::size_t slash = fileName.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  TNameParts parts;
  parts.Folder = fileName.substr(0, start);
  const std::string_view bare = fileName.substr(start);
  const std::size_t dot = ExtensionDot(bare);
  parts.Name = bare.substr(0, dot);
  parts.Ext = dot == std::string_view::npos ? std::string_view() : bare.substr(dot);
  return parts;
}

// The cut of TruncateFileName on a name and extension.
std::pair<std::string_view, std::string_view> TruncateParts(std::string_view name, std::string_view ext,
                                                            std::int32_t maximum, bool nameOnly) {
  // At least 1. NextNumberedFileName subtracts its digits from the maximum and may pass zero or
  // less, which would turn into a huge unsigned limit.
  const std::size_t limit = static_cast<std::size_t>(std::max<std::int32_t>(maximum, 1));
  const std::size_t nameLength = Utf8Length(name);
  const std::size_t extLength = Utf8Length(ext);
  // Here the maximum applies to the name alone; the extension is kept whole and comes on top.
  if (nameOnly) {
    if (nameLength > limit) name = Utf8Prefix(name, limit);
    return {name, ext};
  }
  if (nameLength + extLength <= limit) return {name, ext};
  // The name gives way to the extension: with a maximum of 11, "holiday2024.jpeg" keeps 11 - 5 = 6
  // characters and becomes "holida.jpeg".
  if (extLength < limit) return {Utf8Prefix(name, limit - extLength), ext};
  // The extension alone fills the maximum: keep the name's first character
  // and as much of the extension as fits, or none when not even "." + one
  // character would.
  if (name.empty()) return {name, Utf8Prefix(ext, limit)};
  // For "ab.jpeg" a maximum of 2 gives "ab", without extension, and a maximum of 4 gives "a.jp".
  if (limit < 3) return {Utf8Prefix(name, limit), {}};
  return {Utf8Prefix(name, 1), Utf8Prefix(ext, limit - 1)};
}

bool IsFourDigits(std::string_view text) {
  return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsAbsolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

// A relative path taken from base (when base is given).
std::string FromBase(const std::string& base, const std::string& path) {
  if (base.empty() || IsAbsolute(path)) return path;
  return IncludeTrailingBackslash(base) + path;
}

}  // namespace

// Works on the text and the current folder: "/a/b/../c" becomes "/a/c" even if b is a link leading
// elsewhere. On an error the path comes back as it was given.
std::string ExpandFileName(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  return absolute.lexically_normal().string();
}

namespace {

// Folders entered so far by one walk, by (device, inode).
using TVisitedFolders = std::set<std::pair<dev_t, ino_t>>;

void MarkVisited(const std::string& folder, TVisitedFolders& visited) {
  struct stat st {};
  // An empty folder text means the current folder, which stat knows only as ".". If stat fails,
  // the folder stays unmarked and the walk goes on.
  if (stat(folder.empty() ? "." : folder.c_str(), &st) == 0) visited.insert({st.st_dev, st.st_ino});
}

// The folder must be empty or end in "/", because entry names are appended directly. A folder that
// cannot be listed counts as success. After a failure the remaining matching files of this folder
// are still tried, but no further sub-folder is entered.
bool DeleteIn(const std::string& folder, const std::vector<std::string>& masks, bool recursive,
              bool clearReadOnly, bool removeEmptiedFolders, TVisitedFolders& visited) {
  std::vector<TFolderEntry> entries;
  if (!ListFolderEntries(folder, entries)) return true;
  bool result = true;
  for (const TFolderEntry& entry : entries) {
    const std::string path = folder + entry.Name;
    switch (entry.Kind) {
      case TFolderEntryKind::Folder: {
        if (IsHiddenName(entry.Name) || !recursive) break;
        if (result && visited.insert({entry.Device, entry.Inode}).second)
          result = DeleteIn(path + "/", masks, recursive, clearReadOnly, removeEmptiedFolders, visited);
        // rmdir takes only empty folders, so a sub-folder that still holds anything, such as a
        // file no mask matches, makes the answer False. The start folder itself is never removed,
        // since only entries found inside a folder get here.
        if (removeEmptiedFolders && rmdir(path.c_str()) != 0) result = false;
        break;
      }
      // A link to a folder is neither followed nor removed, even if its name matches a mask.
      case TFolderEntryKind::LinkedFolder:
        break;
      case TFolderEntryKind::File:
      case TFolderEntryKind::Other: {
        if (!MatchesAnyFileMask(entry.Name, masks)) break;
        // On Linux, unlink needs write permission on the folder, not on the file, so a read-only
        // file would be deleted without this check. It stays, and the answer becomes False, unless
        // clearReadOnly is set and the write bit can be added.
        if (entry.ReadOnly) {
          struct stat st {};
          if (!clearReadOnly || lstat(path.c_str(), &st) != 0 || chmod(path.c_str(), st.st_mode | S_IWUSR) != 0) {
            result = false;
            break;
          }
        }
        if (unlink(path.c_str()) != 0) result = false;
        break;
      }
    }
  }
  return result;
}

// Expects a folder text that is empty or ends in "/", as DeleteIn does. Hidden files are matched
// like others, but hidden folders are not entered. The insert into visited stands last in the
// condition, so a folder is recorded only when it is about to be entered, and one that turns up
// again is not walked twice.
void FindIn(const std::string& folder, const std::vector<std::string>& masks, bool recursive,
            TVisitedFolders& visited, std::vector<std::string>& found) {
  std::vector<TFolderEntry> entries;
  if (!ListFolderEntries(folder, entries)) return;
  for (const TFolderEntry& entry : entries) {
    if (entry.Kind == TFolderEntryKind::File) {
      if (MatchesAnyFileMask(entry.Name, masks)) found.push_back(folder + entry.Name);
    } else if (entry.Kind == TFolderEntryKind::Folder && recursive && !IsHiddenName(entry.Name) &&
               visited.insert({entry.Device, entry.Inode}).second) {
      FindIn(folder + entry.Name + "/", masks, recursive, visited, found);
    }
  }
}

}  // namespace


std::string ExtractFilePath(std::string_view fileName) { return std::string(SplitName(fileName).Folder); }

std::string ExtractFileName(std::string_view fileName) {
  const std::size_t slash = fileName.rfind('/');
  return std::string(slash == std::string_view::npos ? fileName : fileName.substr(slash + 1));
}

std::string ExtractFileExt(std::string_view fileName) { return std::string(SplitName(fileName).Ext); }

// Adds "/" despite its name. An empty text stays empty; otherwise a missing folder would turn into
// the root.
std::string IncludeTrailingBackslash(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

// Takes off a single "/": "/a//" becomes "/a/", and the root "/" is kept.
std::string RemoveBackslash(std::string_view text) {
  if (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
  return std::string(text);
}

std::string StripFileExt(std::string_view name) {
  const TNameParts parts = SplitName(name);
  return std::string(parts.Folder) + std::string(parts.Name);
}

std::string TruncateFileName(std::string_view fileName, std::int32_t maximum, bool nameOnly) {
  const TNameParts parts = SplitName(fileName);
  const auto [name, ext] = TruncateParts(parts.Name, parts.Ext, maximum, nameOnly);
  return std::string(parts.Folder) + std::string(name) + std::string(ext);
}

std::string ShortenFileName(std::string_view name, std::int32_t scheme) {
  // Each sum is the limit for name and extension together, the dot included. A scheme outside the
  // table leaves the name as it is.
  static constexpr std::int32_t Maxima[] = {8 + 3, 64 + 0, 27 + 3};
  if (scheme < 0 || scheme >= static_cast<std::int32_t>(std::size(Maxima))) return std::string(name);
  return TruncateFileName(name, Maxima[scheme], false);
}

std::string ShortenPath(std::string_view fileName, bool allFolders, std::int32_t scheme) {
  std::vector<std::string_view> components;
  // Empty components are kept, so leading, doubled and trailing slashes come back unchanged:
  // "/a//b" splits into "", "a", "" and "b".
  for (std::size_t start = 0;;) {
    const std::size_t slash = fileName.find('/', start);
    components.push_back(fileName.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view part = components[i];
    const bool isFile = i + 1 == components.size();
    // "." and ".." are steps in the path, not names, and have to survive even with allFolders. A
    // path ending in "/" has an empty last component, so without allFolders nothing in it is cut.
    const bool shorten = (isFile || allFolders) && part != "." && part != "..";
    if (i > 0) out += '/';
    out += shorten ? ShortenFileName(part, scheme) : std::string(part);
  }
  return out;
}

bool HasInvalidFileNameChar(std::string_view name) {
  return name.find_first_of(InvalidFileNameChars) != std::string_view::npos ||
         name.find('\0') != std::string_view::npos;
}

bool IsValidFileName(std::string_view name) {
  // Trimmed like the class library's Trim: every character up to the blank.
  std::string_view trimmed = name;
  while (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) <= ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= ' ') trimmed.remove_suffix(1);
  // Trimming only serves the tests for an empty name and for "."; invalid characters are searched
  // for in the untrimmed name.
  return !trimmed.empty() && trimmed != "." && !HasInvalidFileNameChar(name);
}

std::string GetInvalidFileNameChars() {
  std::string out;
  for (const char c : InvalidFileNameChars) {
    if (!out.empty()) out += ", ";
    out += c;
  }
  return out;
}

// Takes off every leading "/", which makes the path relative: "//a/b" becomes "a/b".
std::string StripDrive(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return std::string(path);
}

std::string GetFileNameOnDisk(const std::string& path) {
  std::string_view name = path;
  // "/a/b/" names the folder b.
  while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  struct stat st {};
  if (name.empty() || lstat(std::string(name).c_str(), &st) != 0) return {};
  // The spelling is taken from the argument, not read from the folder; lstat has only confirmed
  // that the entry exists. The root has no name and gives "".
  return ExtractFileName(name);
}

// lstat does not follow links, so a link with a missing target still counts: it occupies the name,
// which matters when a free one is sought. FileExistsNoDir and FolderExists follow links and judge
// the target.
bool EntryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

bool FileExistsNoDir(const std::string& name) {
  struct stat st {};
  return !name.empty() && stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FindFileInDirs(const std::string& fileName, const std::string& baseFolder,
                    const std::vector<std::string>* folders, std::string& found) {
  if (fileName.empty()) return false;
  const std::string itself = ExpandFileName(FromBase(baseFolder, fileName));
  // The name as given wins over the folders; found is written only on success.
  if (FileExistsNoDir(itself)) {
    found = itself;
    return true;
  }
  const std::string bareName = ExtractFileName(fileName);
  if (bareName.empty() || folders == nullptr) return false;
  const std::string withoutRoot = StripDrive(fileName);
  for (const std::string& folder : *folders) {
    const std::string dir = IncludeTrailingBackslash(FromBase(baseFolder, folder));
    // For "img/a.jpg" and the folder "/data" the order is "/data/img/a.jpg", "/data/a.jpg",
    // "/img/a.jpg", "/a.jpg". The last two do not depend on the folder, yet they come before the
    // next folder's candidates and are not tried when the folder list is empty.
    for (const std::string& candidate : {dir + fileName, dir + bareName, "/" + withoutRoot, "/" + bareName}) {
      if (FileExistsNoDir(candidate)) {
        found = candidate;
        return true;
      }
    }
  }
  return false;
}

bool NextNumberedFileName(const std::string& fileName, std::int32_t maxLength, std::string& result) {
  // A name that is not taken needs no number; result is left untouched then.
  if (!EntryExists(fileName)) return false;
  const TNameParts parts = SplitName(fileName);
  std::string_view name = parts.Name;
  int counter = 0;
  // The number is taken off before the name is cut, so a cut can never eat
  // the digits and hand back the same name again.
  if (Utf8Length(name) >= 5 && IsFourDigits(name.substr(name.size() - 4))) {
    // "IMG0009.jpg" goes on as "IMG0010.jpg". A name of just four digits is no counter, because at
    // least one character must stand before it: "2024.jpg" becomes "20240001.jpg".
    counter = std::stoi(std::string(name.substr(name.size() - 4)));
    name.remove_suffix(4);
  }
  char digits[16];
  // Four digits are the minimum, so "a9999" is followed by "a10000". The next call reads the last
  // four digits, "0000", as the counter behind "a1" and gives "a10001".
  std::snprintf(digits, sizeof digits, "%04d", counter + 1);
  std::string_view ext = parts.Ext;
  if (maxLength > 0) {
    // The digits count towards the maximum: of 64 characters, four digits leave 60 for name and
    // extension together. A maxLength of zero or less means no cut.
    const auto cut = TruncateParts(name, ext, maxLength - static_cast<std::int32_t>(std::strlen(digits)), false);
    name = cut.first;
    ext = cut.second;
  }
  result = std::string(parts.Folder) + std::string(name) + digits + std::string(ext);
  return true;
}

// Folder and extension are dropped from fileName in either case: "/a/IMG0042.jpg" leaves "IMG" and
// the number 42. Without trailing digits the answer is False, the number 0 and fileName the bare
// name.
bool SplitTrailingNumber(std::string& fileName, std::int32_t& number) {
  std::string name = StripFileExt(ExtractFileName(fileName));
  std::size_t start = name.size();
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  number = 0;
  const bool hasDigits = start < name.size();
  // Summed in 64 bits and capped at the 32-bit maximum after each digit, so a digit run of any
  // length ends at 2147483647 instead of overflowing.
  std::int64_t value = 0;
  for (std::size_t i = start; i < name.size(); ++i)
    value = std::min<std::int64_t>(value * 10 + (name[i] - '0'), std::numeric_limits<std::int32_t>::max());
  if (hasDigits) number = static_cast<std::int32_t>(value);
  name.resize(start);
  fileName = std::move(name);
  return hasDigits;
}

bool EraseFile(const std::string& name) {
  if (unlink(name.c_str()) != 0) {
    // Saved at once, because building the message may change errno. The function answers True or
    // throws, never False.
    const int error = errno;
    throw EInOutError("E/A-Fehler " + std::to_string(error) + ": " + std::strerror(error) + " (" + name + ")",
                      error);
  }
  return true;
}

std::int64_t GetFileSizeByFind(const std::string& path) {
  struct stat st {};
  // -1 sets a missing file or a folder apart from an empty file, which gives 0. For a link, the
  // size is that of its target.
  if (path.empty() || stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool DeleteFilesByMasks(const std::string& folder, std::string_view masks, bool recursive, bool clearReadOnly,
                        bool removeEmptiedFolders) {
  const std::vector<std::string> maskList = SplitFileMasks(masks);
  const std::string start = IncludeTrailingBackslash(folder);
  TVisitedFolders visited;
  // The start folder is marked as well, so a walk that meets it again further down does not begin
  // anew.
  MarkVisited(start, visited);
  return DeleteIn(start, maskList, recursive, clearReadOnly, removeEmptiedFolders, visited);
}

std::vector<std::string> FindFilesByMasks(const std::string& folder, std::string_view masks, bool recursive) {
  const std::vector<std::string> maskList = SplitFileMasks(masks);
  const std::string start = IncludeTrailingBackslash(folder);
  TVisitedFolders visited;
  MarkVisited(start, visited);
  std::vector<std::string> found;
  FindIn(start, maskList, recursive, visited, found);
  return found;
}

std::string FindFilesText(const std::string& folder, std::string_view masks, bool recursive) {
  std::string text;
  for (const std::string& path : FindFilesByMasks(folder, masks, recursive)) {
    // A path with a line break in it would read as two entries in this text.
    if (path.find_first_of("\r\n") != std::string::npos) continue;
    text += path;
    text += "\r\n";
  }
  return text;
}
