/*
 * Answers Windows-style system queries on Linux from fixed values, the environment, the user
 * database and the registry class. The version tests all judge the one record that
 * GetOSVersionInfo fills, so they cannot disagree. The folder functions read environment variables
 * through EnvironmentFolder, and HomeFolder and DataHome supply the fallbacks. The registry
 * readers share ReadRegistryValue, which turns a failed open or an exception into the caller's
 * default. Nothing is cached here, so a changed variable shows at the next call.
 */
#include "framework/WinAPITools.h"

#include "framework/FilenameTools.h"

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// An absolute path from the environment; relative values are ignored, as
// the XDG base-directory rules ask.
std::string EnvironmentFolder(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to "" fails the second test too, since its first character is the terminating
  // zero, and so counts as unset.
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

std::string HomeFolder() {
  std::string home = EnvironmentFolder("HOME");
  if (!home.empty()) return home;
  // sysconf answers -1 when it has no limit to give; the fixed size then stands in.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry {};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, leaving found null, so both tests are
  // needed. pw_dir points into buffer; the returned string copies it before buffer goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

std::string DataHome() {
  std::string folder = EnvironmentFolder("XDG_DATA_HOME");
  if (!folder.empty()) return IncludeTrailingBackslash(folder);
  const std::string home = HomeFolder();
  // With HOME=/home/u this gives "/home/u/.local/share/". An unknown home must stay "", or the
  // result would be a path outside any home.
  return home.empty() ? std::string() : IncludeTrailingBackslash(home) + ".local/share/";
}

// Opens the key read-only and hands the registry to read; the default on any failure.
template <class T, class Read>
T ReadRegistryValue(HKEY rootKey, const std::string& key, T defaultValue, Read read) {
  // The try also covers read, so an exception while fetching the value yields the default as well.
  try {
    TRegistry registry;
    registry.SetRootKey(rootKey);
    // "Software\X" and "\Software\X" open the same path, and an empty key becomes "\".
    const std::string path = !key.empty() && key.front() == '\\' ? key : "\\" + key;
    if (!registry.OpenKeyReadOnly(path)) return defaultValue;
    return read(registry);
  } catch (...) {
    return defaultValue;
  }
}

}  // namespace

void DisableWindowsGhosting() {}

bool GetOSVersionInfo(TOSVersionInfo& info) {
  // Clears whatever the caller left in the record, szCSDVersion included.
  info = TOSVersionInfo();
  info.dwOSVersionInfoSize = sizeof(TOSVersionInfo);
  info.dwMajorVersion = 5;
  info.dwMinorVersion = 1;
  info.dwBuildNumber = 2600;
  info.dwPlatformId = VER_PLATFORM_WIN32_NT;
  return true;
}

bool IsWindowsNT() {
  TOSVersionInfo info;
  return GetOSVersionInfo(info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool IsWin9x() {
  TOSVersionInfo info;
  return GetOSVersionInfo(info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

bool IsPreWindows2000() {
  TOSVersionInfo info;
  return GetOSVersionInfo(info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion < 5;
}

bool IsWinXPOrLater() {
  TOSVersionInfo info;
  // 5.1 passes by the first half and 5.0 fails both; 6.0, with minor 0, needs the second.
  return GetOSVersionInfo(info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT &&
         ((info.dwMajorVersion > 4 && info.dwMinorVersion > 0) || info.dwMajorVersion > 5);
}

std::string GetWindowsFolder() { return {}; }

std::string GetTempFolder() {
  const std::string folder = EnvironmentFolder("TMPDIR");
  return IncludeTrailingBackslash(folder.empty() ? "/tmp" : folder);
}

std::string GetMyDocumentsFolder() {
  const std::string folder = EnvironmentFolder("XDG_DOCUMENTS_DIR");
  return IncludeTrailingBackslash(folder.empty() ? HomeFolder() : folder);
}

std::string GetFontsFolder() {
  const std::string data = DataHome();
  // The test keeps an unknown data folder from turning into the relative path "fonts/".
  return data.empty() ? std::string() : data + "fonts/";
}

std::string GetAppDataFolder() { return DataHome(); }

std::string GetCommonFilesFolder() { return DataHome(); }

std::int32_t RegReadInteger(HKEY rootKey, const std::string& key, const std::string& valueName,
                            std::int32_t defaultValue) {
  return ReadRegistryValue(rootKey, key, defaultValue, [&](TRegistry& registry) {
    return registry.GetDataType(valueName) == rdInteger ? registry.ReadInteger(valueName) : defaultValue;
  });
}

bool RegReadBool(HKEY rootKey, const std::string& key, const std::string& valueName, bool defaultValue) {
  // The default travels as 1 or 0, so it comes back unchanged when the read fails.
  return RegReadInteger(rootKey, key, valueName, defaultValue ? 1 : 0) != 0;
}

std::string RegReadString(HKEY rootKey, const std::string& key, const std::string& valueName,
                          const std::string& defaultValue) {
  return ReadRegistryValue(rootKey, key, defaultValue, [&](TRegistry& registry) {
    if (registry.GetDataType(valueName) != rdString) return defaultValue;
    std::string text = registry.ReadString(valueName);
    // strlen stops at the first zero, so a five-character "ab", zero, "cd" shrinks to "ab"; the
    // text can never grow here.
    text.resize(std::strlen(text.c_str()));
    return text;
  });
}

void FlushMouseMessages(const void*) {}

void FlushKeyboardMessages(const void*) {}

void FlushInputMessages(const void* window) {
  FlushKeyboardMessages(window);
  FlushMouseMessages(window);
}

// Each bit is tested by itself, so 0x0005 gives ssShift and ssLeft; other bits are ignored.
TShiftState GetShiftStateFromKeys(std::uint16_t keys) {
  TShiftState state;
  if (keys & MK_SHIFT) state.Include(ssShift);
  if (keys & MK_CONTROL) state.Include(ssCtrl);
  if (keys & MK_LBUTTON) state.Include(ssLeft);
  if (keys & MK_RBUTTON) state.Include(ssRight);
  if (keys & MK_MBUTTON) state.Include(ssMiddle);
  return state;
}
