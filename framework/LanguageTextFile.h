#pragma once
// Reading the small text files of the language services (language files,
// language libraries, translation tables) and finding them by name.

#include <cstddef>
#include <string>

// Larger files are refused: no text of a user interface comes near this.
constexpr std::size_t MaxLanguageTextFileSize = 16 * 1024 * 1024;

// The text of a regular file as UTF-8: a UTF-8 byte-order mark is dropped and
// a file that is not valid UTF-8 is read as Windows-1252. Raises EFOpenError
// for a missing or unreadable file, for anything but a regular file (a fifo
// is never waited on) and for a file above MaxLanguageTextFileSize.
std::string ReadLanguageTextFile(const std::string& fileName);

// fileName when it names an existing file (not a folder). Otherwise the path
// of a file in the same folder whose name equals fileName's but for the case
// of ASCII letters in its last suffixLength bytes: a language code and an
// extension are compared without regard to case ("Texte.txt.deu" is found for
// "Texte.txt.DEU"), the rest of the name by its bytes. "" when there is none;
// with several, the first in byte order of the names.
std::string FindFileIgnoringSuffixCase(const std::string& fileName, std::size_t suffixLength);
