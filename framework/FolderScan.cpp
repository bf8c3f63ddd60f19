/*
 * Reads one folder into a sorted list of classified entries, and tests names against wildcard
 * masks. The two halves are independent: ListFolderEntries asks the file system, while the masks
 * that SplitFileMasks yields are tried one by one by MatchesAnyFileMask. Name and mask are
 * upper-cased and decoded to code points before Glob compares them, so "?" stands for one
 * character, not one byte.
 */
#include "framework/FolderScan.h"

#include "framework/StringTools.h"
#include "platform/StringConv.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Code points of valid UTF-8 (AnsiUpperCase always answers valid UTF-8).
std::u32string CodePoints(std::string_view text) {
  std::u32string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = 0;
    if (!DecodeUtf8Char(text, pos, cp)) {
      // A byte that does not decode is taken by its own value, so the loop still moves on.
      cp = static_cast<unsigned char>(text[pos]);
      ++pos;
    }
    out += cp;
  }
  return out;
}

// Greedy matching with one back-track point: linear in practice and never
// exponential, whatever the number of stars.
bool Glob(const std::u32string& name, const std::u32string& mask) {
  std::size_t n = 0, m = 0;
  std::size_t starMask = std::u32string::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == U'*') {
      // The star first takes no characters; its place is kept so that it can take more later.
      starMask = m++;
      starName = n;
    } else if (starMask != std::u32string::npos) {
      // On a mismatch the latest star takes one character more and matching resumes behind it.
      // "ABAC" against "*AC": "A" fits, "B" does not, the star grows to "AB", then "AC" fits.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == U'*') ++m;
  // Mask left over after the trailing stars means no match: "A" fits "A*" but not "A?".
  return m == mask.size();
}

TFolderEntryKind KindOf(int dirFd, const char* name, const struct stat& own) {
  if (S_ISDIR(own.st_mode)) return TFolderEntryKind::Folder;
  if (S_ISREG(own.st_mode)) return TFolderEntryKind::File;
  if (!S_ISLNK(own.st_mode)) return TFolderEntryKind::Other;
  struct stat target {};
  // Flag 0 follows the link, whereas own describes the link itself.
  if (fstatat(dirFd, name, &target, 0) != 0) return TFolderEntryKind::Other;
  if (S_ISDIR(target.st_mode)) return TFolderEntryKind::LinkedFolder;
  if (S_ISREG(target.st_mode)) return TFolderEntryKind::File;
  return TFolderEntryKind::Other;
}

}  // namespace

bool ListFolderEntries(const std::string& folder, std::vector<TFolderEntry>& entries) {
  entries.clear();
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  // The descriptor belongs to dir and is closed by closedir. Looking names up relative to it
  // avoids building a path for each entry.
  const int dirFd = dirfd(dir);
  while (const dirent* item = readdir(dir)) {
    const std::string_view name(item->d_name);
    if (name == "." || name == "..") continue;
    struct stat own {};
    // An entry that vanished since readdir is simply not there any more.
    if (fstatat(dirFd, item->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;
    TFolderEntry entry;
    // Copies the name, as the next readdir may overwrite d_name.
    entry.Name = name;
    entry.Kind = KindOf(dirFd, item->d_name, own);
    // Tests the owner's write bit, not whether this process may write: mode 0444 sets it, 0644
    // does not.
    entry.ReadOnly = !S_ISLNK(own.st_mode) && (own.st_mode & S_IWUSR) == 0;
    entry.Device = own.st_dev;
    entry.Inode = own.st_ino;
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const TFolderEntry& a, const TFolderEntry& b) { return a.Name < b.Name; });
  return true;
}

bool MatchesFileMask(std::string_view name, std::string_view mask) {
  // Taken literally, "*.*" would demand a dot and miss a name such as "Makefile".
  if (mask == "*.*" || mask == "*") return true;
  return Glob(CodePoints(AnsiUpperCase(name)), CodePoints(AnsiUpperCase(mask)));
}

std::vector<std::string> SplitFileMasks(std::string_view masks) {
  std::vector<std::string> out;
  const std::int32_t count = CountLines(masks);
  for (std::int32_t i = 0; i < count; ++i) {
    std::string mask = GetLine(masks, i);
    if (!mask.empty()) out.push_back(std::move(mask));
  }
  return out;
}

// An empty list of masks matches no name.
bool MatchesAnyFileMask(std::string_view name, const std::vector<std::string>& masks) {
  return std::any_of(masks.begin(), masks.end(),
                     [&](const std::string& mask) { return MatchesFileMask(name, mask); });
}
