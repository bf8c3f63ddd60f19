#pragma once
// Temporary files that their writer holds locked for as long as it lives.
//
// A writer killed between creating its temporary file and renaming it over
// the target leaves the file behind. The kernel drops the writer's lock
// (flock) with the process, so a later writer can tell such a leftover (no
// lock) from the file of a writer still at work (locked) and remove only the
// leftover.
//
// Creating and removing are ordered so that a live writer's file is never
// taken, even when a writer and a cleaner meet in the instant between
// creating and locking:
// - the writer creates its file exclusively, locks it, and then checks that
//   its name still names that file; when a cleaner removed it in between, the
//   writer starts again with a new name;
// - the cleaner removes a file only while it holds the lock on it, and only
//   after checking that the name still names the file it locked.
// Once the writer holds the lock and has checked, no cleaner can get the lock
// until the writer lets go of it or dies.
//
// The lock belongs to the open file: it lasts while any descriptor duplicated
// from the one answered is open (dup, fork) and ends with the last of them.
// A file system without flock has nothing to tell them apart by: there the
// writer goes on unlocked and the cleaner removes nothing.

#include <functional>
#include <string>

#include <sys/types.h>

// Whether c is one the random part of the names below is made of: digits and
// the small letters. The cleaners take nothing else, so that a file a user
// named like them (a copy "user.reg.tmpMYCOPY") stays.
bool IsTempNameChar(char c);

// Creates the file prefix + randomChars random small letters and digits + suffix
// (the prefix includes the folder) exclusively, with mode less the umask,
// close-on-exec and locked. Answers the read-write descriptor and sets name,
// or answers -1 with errno set.
int CreateLockedTempFile(const std::string& prefix, int randomChars, const std::string& suffix, mode_t mode,
                         std::string& name);

// Removes from folder every regular file named namePrefix + randomChars
// small letters or digits + suffix that nobody holds locked; nothing else, and
// nothing it cannot open. Answers how many it removed.
int RemoveLeftoverTempFiles(const std::string& folder, const std::string& namePrefix, int randomChars,
                            const std::string& suffix);
// The same for every regular file whose name ours accepts: for the leftovers
// of writers whose targets are not known beforehand (every file of a kind in
// a folder).
int RemoveLeftoverTempFiles(const std::string& folder, const std::function<bool(const char* name)>& ours);

// The same for a temporary folder that its maker fills and removes: the
// folder prefix + randomChars random small letters and digits, created owner-only
// (0700) and locked. Answers a descriptor of the folder that holds the lock
// (close it only after the folder is gone) and sets name, or answers -1 with
// errno set.
int CreateLockedTempFolder(const std::string& prefix, int randomChars, std::string& name);

// Removes from folder every folder named namePrefix + randomChars small letters
// or digits that belongs to the effective user and that nobody holds locked,
// with everything in it (links inside are removed, never followed); nothing
// else. Answers how many it removed.
int RemoveLeftoverTempFolders(const std::string& folder, const std::string& namePrefix, int randomChars);
