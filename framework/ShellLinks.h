#pragma once
// Shortcuts, the Linux way: a symbolic link, or a desktop entry of type Link
// (a ".desktop" file, or one named like a Windows shortcut, "*.lnk") whose URL
// names a local file.

#include <string>

// True for the extensions ".lnk" and ".desktop" in any letter case.
bool IsShortcutFile(const std::string& fileName);

// The file a shortcut points to: a symbolic link with every link followed,
// a desktop entry's URL (a "file:" URL or a path; a relative path counts
// from the entry's folder) as written. Raises for anything else: a missing
// file, a link loop, a desktop entry of another type or without a local
// target, a file too large to be a desktop entry.
std::string ResolveShortcut(const std::string& fileName);
