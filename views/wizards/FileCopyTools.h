#pragma once
// Copying and moving single files into an output folder the user can make
// again (the CD/DVD wizard's folders and archives): a copy arrives whole or
// not at all, with the source's permissions and modification time, and
// without waiting for the disk. Also a file's identity (device and inode),
// by which two names of one file are known. No routine raises; all may run
// in any thread.

#include <cstdint>
#include <string>

// Copies a regular file through a hidden temporary file beside the target
// (".<name>.XXXXXXXX.tmp", locked while it is written), renamed over the
// target only when every byte arrived; leftovers of killed copies of the same
// target go first. False, and no partial file, on any failure, also when the
// source shrinks while it is copied.
bool CopyFileKeepingAttributes(const std::string& source, const std::string& target);

// Moves the file: a rename where both lie on one file system, else a copy as
// above and the source removed.
bool MoveFileKeepingAttributes(const std::string& source, const std::string& target);

// The device and inode of the file (links followed); false when it cannot be
// read.
bool ReadFileIdentity(const std::string& fileName, std::uint64_t& device, std::uint64_t& inode);
