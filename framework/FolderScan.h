#pragma once
// What the folder-walking tools share: a folder's entries, read once and
// classified, and the matching of names against the CR LF separated masks.
//
// Entries are sorted by name (bytes), so every walk sees them in the same
// order on every file system. A symbolic link to a folder is reported as such
// and never counts as a folder, so no walk follows one (a link to an ancestor
// would otherwise loop).

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

enum class TFolderEntryKind {
  Folder,        // a real folder
  LinkedFolder,  // a symbolic link to a folder
  File,          // a regular file, or a link to one
  Other,         // a dangling link, pipe, socket or device
};

struct TFolderEntry {
  std::string Name;
  TFolderEntryKind Kind = TFolderEntryKind::Other;
  // The owner may not write it (never set for links, whose own mode means nothing).
  bool ReadOnly = false;
  dev_t Device = 0;  // of the entry itself
  ino_t Inode = 0;
};

// False when the folder cannot be listed; folder "" is the current folder.
bool ListFolderEntries(const std::string& folder, std::vector<TFolderEntry>& entries);

// Hidden on Linux: the name starts with ".".
inline bool IsHiddenName(std::string_view name) { return !name.empty() && name.front() == '.'; }

// A mask of "*" (any run of characters, also none) and "?" (exactly one
// character), letters compared without regard to case (the fixed Unicode
// mapping of AnsiUpperCase); "*.*" matches every name, as Windows users expect.
bool MatchesFileMask(std::string_view name, std::string_view mask);

// The masks of a CR LF separated text (a last line without CR LF counts; empty lines are dropped).
std::vector<std::string> SplitFileMasks(std::string_view masks);
bool MatchesAnyFileMask(std::string_view name, const std::vector<std::string>& masks);
