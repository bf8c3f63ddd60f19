#pragma once
// The program's six private clipboard formats: their names and the
// identifiers their registration hands out. The user-interface layer
// registers them (as MIME types) and keeps the identifiers here.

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
