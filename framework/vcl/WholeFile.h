#pragma once
// Reading and writing a file as a whole.

#include <string>
#include <string_view>

// The file's bytes. Raises EFOpenError when it cannot be opened or read
// (a folder, a missing file, no permission).
std::string ReadWholeFile(const std::string& fileName);

// Writes the file whole or not at all, through TSafeFileStream: a failure
// leaves the old file as it was and no temporary file behind. Raises
// EFCreateError or EWriteError (both EStreamError).
void WriteFileAtomically(const std::string& fileName, std::string_view bytes);
