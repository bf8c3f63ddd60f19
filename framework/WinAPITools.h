#pragma once
// What the program asked of Windows itself: version tests, special folders,
// reading single registry values, input flushing. On Linux each keeps its name
// so callers read the same, with the meaning this platform gives it:
// - the version tests answer as the newest Windows the program knows (the NT
//   family, XP or later), so callers take their modern branch;
// - folders are the XDG ones (see each), always with a trailing "/", "" when
//   there is none;
// - ghosting and the input flushers are no-ops: Qt has no ghost windows, and
//   its modal dialogs already keep input away from the windows below them.

#include "framework/ShiftState.h"
#include "platform/Registry.h"

#include <cstdint>
#include <string>

void DisableWindowsGhosting();

// The system's version record, in its Windows layout (148 bytes).
struct TOSVersionInfo {
  std::uint32_t dwOSVersionInfoSize = 0;
  std::uint32_t dwMajorVersion = 0;
  std::uint32_t dwMinorVersion = 0;
  std::uint32_t dwBuildNumber = 0;
  std::uint32_t dwPlatformId = 0;
  char szCSDVersion[128] = {};
};
static_assert(sizeof(TOSVersionInfo) == 148);

constexpr std::uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr std::uint32_t VER_PLATFORM_WIN32_NT = 2;

// Fills the record as Windows XP (NT platform, 5.1, build 2600) would; True.
bool GetOSVersionInfo(TOSVersionInfo& info);
bool IsWindowsNT();
bool IsWin9x();
// An NT platform below version 5.
bool IsPreWindows2000();
// An NT platform of version 5.1 or higher.
bool IsWinXPOrLater();

// There is no Windows folder: always "".
std::string GetWindowsFolder();
// $TMPDIR, else /tmp.
std::string GetTempFolder();
// $XDG_DOCUMENTS_DIR, else the home folder.
std::string GetMyDocumentsFolder();
// $XDG_DATA_HOME/fonts (default ~/.local/share/fonts), where fontconfig looks for the user's fonts.
std::string GetFontsFolder();
// $XDG_DATA_HOME, else ~/.local/share.
std::string GetAppDataFolder();
// The same as GetAppDataFolder: Linux has no shared program-files folder the user may write.
std::string GetCommonFilesFolder();

// A value of the registry, or the default when the key or value is missing or
// of another type; the key is opened for reading only (one leading "\" of the
// key path is skipped). RegReadBool: an integer, non-zero meaning True.
// RegReadString: a string, cut at its first zero character.
std::int32_t RegReadInteger(HKEY rootKey, const std::string& key, const std::string& valueName,
                            std::int32_t defaultValue);
bool RegReadBool(HKEY rootKey, const std::string& key, const std::string& valueName, bool defaultValue);
std::string RegReadString(HKEY rootKey, const std::string& key, const std::string& valueName,
                          const std::string& defaultValue);

// The window is whatever the caller identifies it by (a widget pointer).
void FlushMouseMessages(const void* window);
void FlushKeyboardMessages(const void* window);
void FlushInputMessages(const void* window);

// The key-state bits of Windows mouse messages.
constexpr std::uint16_t MK_LBUTTON = 0x0001;
constexpr std::uint16_t MK_RBUTTON = 0x0002;
constexpr std::uint16_t MK_SHIFT = 0x0004;
constexpr std::uint16_t MK_CONTROL = 0x0008;
constexpr std::uint16_t MK_MBUTTON = 0x0010;

// Shift, Ctrl and the three buttons from a key-state word. The word carries
// no Alt bit and there is no global key state to ask, so ssAlt is never set.
TShiftState GetShiftStateFromKeys(std::uint16_t keys);
