#pragma once
// File names and the file tests, searches and deletions built on them.
//
// Paths use "/"; the names that speak of a "backslash" keep their names and
// work with "/". A file name is compared by its bytes (Linux names are
// case-sensitive), an extension and a mask without regard to case. A name is
// a name: "*" and "?" in a given name are ordinary characters; only masks are
// patterns. Lengths of names count characters (code points), and a cut never
// splits a UTF-8 sequence.
//
// The extension is the part from the last "." of the bare name, unless that
// dot is its first character: ".bashrc" is a hidden name without extension.
//
// The folder walks (DeleteFilesByMasks, FindFilesByMasks) never follow a
// symbolic link to a folder and enter each folder once, so no link or bind
// mount can make them loop or reach outside the tree.

#include "framework/vcl/FileErrors.h"
#include "platform/Exception.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The folder part with its trailing "/" ("" for a bare name), the name
// without folder, and the extension with its dot ("" when there is none).
std::string ExtractFilePath(std::string_view fileName);
std::string ExtractFileName(std::string_view fileName);
std::string ExtractFileExt(std::string_view fileName);

// The text with a trailing "/" added when missing; "" stays "".
std::string IncludeTrailingBackslash(std::string_view text);
// The text without one trailing "/"; the root "/" stays the root.
std::string RemoveBackslash(std::string_view text);

// The name (folders kept) without its extension.
std::string StripFileExt(std::string_view name);

// Cuts the name part so that name and extension fit into maximum characters
// (with nameOnly: so that the name alone does). An extension that leaves no
// room is cut too, keeping at least the first character of the name, so the
// result never exceeds the maximum (below 1 taken as 1) and never loses the
// whole name. The folder is kept as it is.
std::string TruncateFileName(std::string_view fileName, std::int32_t maximum, bool nameOnly);
// TruncateFileName with the scheme's maximum: 0 → 11 (8.3), 1 → 64, 2 → 30.
// Any other scheme leaves the name unchanged.
std::string ShortenFileName(std::string_view name, std::int32_t scheme);
// The file name part shortened with ShortenFileName; with allFolders every
// folder of the path too. A leading "/" stays; "." and ".." are never cut.
std::string ShortenPath(std::string_view fileName, bool allFolders, std::int32_t scheme);

// True when the name holds one of the nine characters no Windows file name
// may hold (\ / : * ? " < > |) or a zero byte (which would cut it short).
bool HasInvalidFileNameChar(std::string_view name);
// False for a name that is empty or "." after trimming blanks, or that holds
// a character HasInvalidFileNameChar rejects.
bool IsValidFileName(std::string_view name);
// The nine characters joined by ", ".
std::string GetInvalidFileNameChars();

// The path made absolute from the process's current folder and lexically
// normal ("a/./b/../c" is "<current>/a/c"); a trailing "/" stays. Links are
// not resolved. A path that cannot be made absolute is answered as it is.
std::string ExpandFileName(const std::string& path);

// The path without its leading "/"s (Linux paths have no drive).
std::string StripDrive(std::string_view path);

// True when the name is an existing entry that is not a folder (links followed).
bool FileExistsNoDir(const std::string& name);
bool FolderExists(const std::string& path);
// True when anything is at the path, a dangling link included (links not followed).
bool EntryExists(const std::string& path);
// The name (without folder) of the entry as its folder lists it; "" when the
// folder lists no such entry. Linux names are exact, so an existing path
// already holds its listed spelling, and a name that matches an entry only
// with other letter case names no entry. Links are not followed: a link is
// listed under its own name even when its target is gone.
std::string GetFileNameOnDisk(const std::string& path);

// Looks for a file that moved: first the name itself (relative names taken
// from baseFolder, else from the current folder; found is then the full,
// normalised path), then for each folder F of the list, in order, F + name,
// F + bare name, "/" + the name without leading "/", "/" + bare name.
// Relative folders are taken from baseFolder as well. The current folder of
// the process is never changed.
bool FindFileInDirs(const std::string& fileName, const std::string& baseFolder,
                    const std::vector<std::string>* folders, std::string& found);

// When an entry named fileName exists: result := the name numbered one
// further, "photo.jpg" → "photo0001.jpg", "photo0009.jpg" → "photo0010.jpg"
// (the last four characters of a name of five or more count as the number
// when they are digits). With maxLength > 0 the name is cut first so that it
// fits with the number. Answers whether result was set; otherwise result is
// left alone.
bool NextNumberedFileName(const std::string& fileName, std::int32_t maxLength, std::string& result);

// fileName becomes its bare name without extension and trailing digits; True
// with their value (saturated at the int32 maximum) when there were digits,
// else number is 0.
bool SplitTrailingNumber(std::string& fileName, std::int32_t& number);

// Deletes the file (never a folder); raises EInOutError on failure.
bool EraseFile(const std::string& name);

// The size of the file, -1 when there is none or it is a folder.
std::int64_t GetFileSizeByFind(const std::string& path);

// Deletes the files of folder whose names match one of the CR LF separated
// masks, each at most once. Read-only files (the owner may not write them)
// are kept unless clearReadOnly, and count as failures. Sub-folders whose
// names start with "." are skipped; with recursive the others are processed
// the same way (only while everything has succeeded so far) and, with
// removeEmptiedFolders, removed afterwards. True when every deletion and
// removal succeeded; a folder that cannot be listed answers True.
bool DeleteFilesByMasks(const std::string& folder, std::string_view masks, bool recursive,
                        bool clearReadOnly, bool removeEmptiedFolders);

// Paths (folder + "/" + name) of the regular files (or links to them) whose
// names match one of the CR LF separated masks, in name order; with recursive,
// sub-folders whose names do not start with "." in place.
std::vector<std::string> FindFilesByMasks(const std::string& folder, std::string_view masks, bool recursive);
// The same paths, each followed by CR LF. A path holding CR or LF cannot be
// told apart from two paths in this form and is left out; use
// FindFilesByMasks where every file counts.
std::string FindFilesText(const std::string& folder, std::string_view masks, bool recursive);
