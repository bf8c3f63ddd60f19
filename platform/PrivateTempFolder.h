#pragma once
// Folders and files below a shared temporary folder that only this user can
// reach.
//
// A shared folder such as /tmp lets every user create names in it, so a file
// name that is looked up first and created afterwards can be taken or turned
// into a link by someone else in between. Here the folder belongs to the
// effective user and is closed to everybody else (0700), and files are
// claimed by creating them exclusively, never by checking a name first.

#include <string>

// The folder parent + name + "-" + the effective user id, with a trailing
// "/": made with mode 0700 when missing (parent's missing folders too). An
// existing one is used only when it is a real folder (no symbolic link) of
// the effective user without rights for group and others; otherwise a fresh
// folder parent + name + "-<uid>-XXXXXX" is made (mkdtemp) and used from then
// on. Answers "" with errno set when no folder can be had.
std::string PrivateTempFolder(const std::string& parent, const std::string& name);

// True when path names a folder (not a link) that the effective user owns
// and that gives group and others no rights.
bool IsPrivateFolder(const std::string& path);

// Creates folder + prefix + number + suffix exclusively (mode 0600 less the
// umask), the number drawn from the program's random generator below
// range, and answers its name; a name already taken draws again, up to
// maxTries times. Answers "" with errno set when no file could be created.
std::string ClaimRandomFile(const std::string& folder, const std::string& prefix, int range,
                            const std::string& suffix, int maxTries = 100);
