#pragma once
// Folder and file routines the framework and the program's wizards share:
// deleting and finding files by masks, file sizes, comparing two files,
// choosing a target name for copying a file into a folder tree, and deleting
// a folder tree. No routine raises; none changes the current folder. All may
// run in any thread.
//
// Masks are one text of lines separated by CR LF; see FilenameTools.h for how
// names, masks and folder walks behave.

#include "framework/FilenameTools.h"
#include "framework/vcl/StringList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

inline bool DeleteFiles(const std::string& folder, std::string_view masks, bool recursive, bool removeEmptiedFolders,
                        bool clearReadOnly) {
  return DeleteFilesByMasks(folder, masks, recursive, clearReadOnly, removeEmptiedFolders);
}

// list := the matching paths, each followed by CR LF (see FindFilesText).
inline void FindFiles(const std::string& folder, std::string_view masks, bool recursive, std::string& list) {
  list = FindFilesText(folder, masks, recursive);
}

// A new list, owned by the caller, of the paths FindFiles lists, one path a
// line, also a path whose name holds CR or LF (which the text of FindFiles
// cannot carry). FindFilesByMasks answers the same as a vector.
std::unique_ptr<TStringList> FindFileList(const std::string& folder, std::string_view masks, bool recursive);

inline std::int64_t GetFileSize64(const std::string& fileName) { return GetFileSizeByFind(fileName); }

// True when both name the same existing file, or (both exist as files, with
// equal names unless ignoreName) their sizes, modification times (to the
// second, as file systems keep different precision), read-only and hidden
// states and all their bytes are equal. Any error answers False.
bool SameFileContents(const std::string& fileA, const std::string& fileB, bool ignoreName);

// targetRoot + subFolder + the source's folder relative to baseFolder (when
// the source lies below it; compared by bytes) + the source's file name;
// with shorten the file name is cut to 64 characters. Unless keepName, an
// existing target is numbered on (see NextNumberedFileName, 64 characters)
// until the name is free or, with compareContents, names a file with the
// source's contents; sameFile tells whether the answer names such a file.
// The answer never leaves targetRoot: a relative folder with a ".." component
// counts as not below baseFolder, and a subFolder with one, or a source
// without a usable file name, gives "" (as does running out of numbers).
std::string MakeTargetFileName(const std::string& sourceFile, const std::string& baseFolder,
                               const std::string& subFolder, const std::string& targetRoot, bool compareContents,
                               bool keepName, bool shorten, bool& sameFile);

// True when the folder holds no ordinary file: only folders, hidden files
// (names starting with "."), or nothing; also for a folder that cannot be read.
bool DirectoryHasNoFiles(const std::string& folder);

// Deletes the folder with everything in it, for good (links are removed, not
// followed). Refuses "", the root and paths ending in "." or "..". True when
// the folder existed and is gone.
bool DeleteDirectoryTree(const std::string& folder);

// Renames from to to in one step that never replaces an existing to
// (renameat2 with RENAME_NOREPLACE; on a file system without it, an existing
// name is refused first). 0 on success, else the errno value (EEXIST when to
// exists).
int RenameNoReplace(const std::string& from, const std::string& to);
