#pragma once
// Reading and writing a file as a whole.

#include <cstddef>
#include <string>
#include <string_view>

// No file the program reads whole comes near this.
inline constexpr std::size_t kMaxWholeFileBytes = std::size_t(1) << 30;

// The file's bytes. Raises EFOpenError when it cannot be opened or read (a
// folder, a missing file, no permission), when it is no regular file (a pipe
// or a device would block or never end) or when it holds more than maxBytes.
std::string ReadWholeFile(const std::string& fileName, std::size_t maxBytes = kMaxWholeFileBytes);

// Writes the file whole or not at all, through TSafeFileStream: a failure
// leaves the old file as it was and no temporary file behind. Raises
// EFCreateError or EWriteError (both EStreamError).
void WriteFileAtomically(const std::string& fileName, std::string_view bytes);
