#pragma once
// Clipboard formats registered by name. On Linux the clipboard and drag and
// drop carry MIME types, so a registered format is the MIME type
// "application/x-brisvue-" + its name; the 16-bit identifier a registration
// answers stands for that MIME type within this module, like a registered
// Windows format (0xC000 and up, the same name always giving the same
// identifier).

#include <cstdint>
#include <string>

inline constexpr std::uint16_t kFirstRegisteredClipboardFormat = 0xC000;

// The MIME type a format name is carried under.
std::string ClipboardFormatMimeType(const std::string& Name);

// Registers the name and answers its identifier; 0 for an empty name or
// when every identifier is taken. Any thread.
std::uint16_t RegisterClipboardFormat(const std::string& Name);
// The MIME type registered under the identifier; empty when none is.
std::string GetClipboardFormatMimeType(std::uint16_t Format);

// Registers the program's six formats in their order and keeps their
// identifiers in ClipboardFormatIds (ClipboardFormats.h). The two
// per-instance formats get this process's id appended to their names.
// The main window calls it once, when it is first activated.
void RegisterClipboardFormats();
