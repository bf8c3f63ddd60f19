#pragma once
// The program's six private clipboard formats: their names and the
// identifiers their registration hands out, and clipboard formats registered
// by name. The user-interface layer registers the program's formats and
// keeps the identifiers here.
//
// On Linux the clipboard and drag and drop carry MIME types, so a registered
// format is the MIME type "application/x-brisvue-" + its name; the 16-bit
// identifier a registration answers stands for that MIME type within this
// module, like a registered Windows format (0xC000 and up, the same name
// always giving the same identifier).

#include <array>
#include <cstdint>
#include <string>

// In the order of registration.
enum TProgramClipboardFormat : int {
  pcfSlideShowObjectList = 0,
  pcfSlideShowObjectRefList = 1,
  pcfApplicationHandle = 2,
  pcfSlideShowPointer = 3,
  pcfTreeControlNodeInfo = 4,
  pcfToolBoxPreset = 5
};
inline constexpr int ProgramClipboardFormatCount = 6;

// Empty until SetProgramClipboardFormatNames.
extern std::array<std::string, ProgramClipboardFormatCount> ClipboardFormatNames;
// 0 until registered; they stay valid for the whole process.
extern std::array<std::uint16_t, ProgramClipboardFormatCount> ClipboardFormatIds;

inline constexpr std::uint16_t kFirstRegisteredClipboardFormat = 0xC000;

// The MIME type a format name is carried under.
std::string ClipboardFormatMimeType(const std::string& Name);

// Registers the name and answers its identifier; 0 for an empty name or
// when every identifier is taken. Any thread.
std::uint16_t RegisterClipboardFormat(const std::string& Name);
// The MIME type registered under the identifier; empty when none is.
std::string GetClipboardFormatMimeType(std::uint16_t Format);

// The program's names ("BrowserSlideShowObjectList" and so on), set at start
// before the main window is made.
void SetProgramClipboardFormatNames();
// Clears the names (the identifiers stay).
void FinalizeClipboardFormats();

// The object-reference and slideshow-pointer formats carry addresses, so
// each running instance registers them under a name of its own.
bool IsPerInstanceClipboardFormat(TProgramClipboardFormat format);
// The name to register: the format's name (the registration's default when
// none was set), followed by the decimal applicationHandle for a
// per-instance format.
std::string ClipboardFormatRegistrationName(TProgramClipboardFormat format, std::uintptr_t applicationHandle);
