/*
 * Builds and finds language-specific file names, switches the program's language and deletes
 * language libraries that no longer fit their modules. TLanguageAccess leaves the translation
 * itself to the localizer and adds the folders, the naming and the messages to the user. The hooks
 * and the program-wide access are globals here, filled through the Set functions.
 * ScanLanguageLibraries works apart from them: it lists the folder, compares each module's stamp
 * with the one in the registry, deletes outdated libraries, and writes new stamps only after the
 * last deletion.
 */
#include "framework/LanguageAccess.h"

#include "framework/FileTools.h"
#include "framework/FilenameTools.h"
#include "framework/LanguageCodes.h"
#include "framework/LanguageTextFile.h"
#include "framework/Localizer.h"
#include "framework/vcl/FileAge.h"
#include "platform/Registry.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <dlfcn.h>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

constexpr TResourceString SLanguageSwitching{"LanguageAccess.SLanguageSwitching", "Sprachwechsel"};
constexpr TResourceString SRestartToComplete{
    "LanguageAccess.SRestartToComplete",
    "Um den Vorgang vollständig abzuschließen, starten Sie bitte die Anwendung neu."};
constexpr TResourceString SLanguageSwitchFailed{"LanguageAccess.SLanguageSwitchFailed",
                                                "Fehler beim Wechseln der Sprache"};

TBusyWindowStart busyStart;
TBusyWindowStop busyStop;
TLanguageMessageHook messageHook;

IPtr<ILanguageAccess> languageAccess;

void showMessage(const std::string& text, bool isError) {
  if (messageHook)
    messageHook(text, isError);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
}

// Stops the busy window on every way out of the switch.
class TBusyWindow {
public:
  // If the start hook throws, the object was never fully built, so the stop hook does not run.
  explicit TBusyWindow(const std::string& caption) {
    if (busyStart) busyStart(caption);
  }
  ~TBusyWindow() {
    if (busyStop) busyStop();
  }
  TBusyWindow(const TBusyWindow&) = delete;
  TBusyWindow& operator=(const TBusyWindow&) = delete;
};

class DirectoryDescriptor {
public:
  // Takes over the descriptor, a failed -1 included, and closes it once; a copy would close it a
  // second time.
  explicit DirectoryDescriptor(int fd) : FFd(fd) {}
  DirectoryDescriptor(const DirectoryDescriptor&) = delete;
  DirectoryDescriptor& operator=(const DirectoryDescriptor&) = delete;
  ~DirectoryDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  int get() const { return FFd; }

private:
  int FFd;
};

// The names of the regular files directly in the folder open as folderFd;
// links, folders and everything else are left out.
std::vector<std::string> regularFileNames(int folderFd) {
  std::vector<std::string> names;
  // closedir also closes the descriptor behind the stream, so it gets a duplicate and folderFd
  // stays open for fstatat and the later unlinkat. Both share one read position, so a second
  // listing through the same folderFd would start where this one ended.
  const int listFd = ::dup(folderFd);
  if (listFd < 0) return names;
  DIR* dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
      names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// The module a language library belongs to; "" when there is none.
std::string findModule(const std::string& libraryName, const std::string& moduleFolder) {
  // The order decides when several modules share a base name: for a library "Report.deu",
  // "Report.plg" is taken before "Report.exe".
  static constexpr const char* moduleExtensions[] = {".plg", ".exe", ".bpl", ".dll", ".so", ""};
  const std::string base = moduleFolder + StripFileExt(libraryName);
  for (const char* ext : moduleExtensions) {
    const std::string module = FindFileIgnoringSuffixCase(base + ext, std::char_traits<char>::length(ext));
    if (!module.empty()) return module;
  }
  return {};
}

std::int32_t moduleStamp(const std::string& module) {
  // Unsigned arithmetic lets the sum wrap, where signed overflow would be undefined: 0xFFFFFFFF
  // plus 2 gives 1. The scan compares stamps only for equality, so their size has no meaning.
  const auto age = static_cast<std::uint32_t>(FileAge(module));
  const auto size = static_cast<std::uint32_t>(static_cast<std::uint64_t>(GetFileSize64(module)));
  return static_cast<std::int32_t>(age + size);
}

// The stored stamp; 0 when there is none or the value is not an integer (it
// is then written anew).
std::int32_t storedStamp(const std::string& registryKey, const std::string& valueName) {
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (!registry.OpenKeyReadOnly(registryKey)) return 0;
  if (registry.GetDataType(valueName) != rdInteger) return 0;
  return registry.ReadInteger(valueName);
}

}  // namespace

// The localizer is held as a plain pointer and not deleted here, so it must outlive this object.
TLanguageAccess::TLanguageAccess(const std::string& languageFolder, const std::string& languageLibraryFolder,
                                 TLocalizer* localizer)
    : FLanguageFolder(IncludeTrailingBackslash(languageFolder)),
      FLanguageLibraryFolder(IncludeTrailingBackslash(languageLibraryFolder)),
      FLocalizer(localizer ? localizer : &GetLocalizer()) {
  if (!FLanguageLibraryFolder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(FLanguageLibraryFolder, ignored);
  }
}

std::int32_t TLanguageAccess::GetCurrentLanguage() { return FLocalizer->GetCurrentLanguage(); }

bool TLanguageAccess::TranslateModule(TModuleHandle instance) {
  try {
    // dladdr looks up the loaded module that contains an address and yields its path, so the
    // handle has to be an address inside the module and not a handle from dlopen.
    Dl_info info{};
    if (instance != 0 && dladdr(reinterpret_cast<const void*>(instance), &info) != 0 && info.dli_fname)
      FLocalizer->TranslateModule(info.dli_fname);
  } catch (...) {
    // A module that cannot be translated keeps its German texts.
  }
  return true;
}

// With the code "DEU", "Texte.txt" becomes "Texte.DEU.txt" if codeBeforeExtension is set and
// "Texte.txt.DEU" if not; suffixLength is 8 either way. Without inLanguageFolder the base keeps
// the folder given in fileName. When there is no code, suffixLength is left untouched, which is
// why both callers start it at 0.
std::string TLanguageAccess::BuildLanguageFileName(const std::string& fileName, bool inLanguageFolder,
                                                   bool codeBeforeExtension, std::size_t& suffixLength) {
  const std::string code = LanguageCodeOf(GetCurrentLanguage());
  if (code.empty()) return {};
  const std::string base = StripFileExt(fileName);
  const std::string ext = ExtractFileExt(fileName);
  const std::string suffix = codeBeforeExtension ? "." + code + ext : ext + "." + code;
  suffixLength = suffix.size();
  return (inLanguageFolder ? FLanguageFolder + ExtractFileName(base) : base) + suffix;
}

// Only composes the name; whether such a file exists is not checked.
void TLanguageAccess::GetLanguageFileName(const std::string& fileName, bool inLanguageFolder, std::string& result,
                                          bool codeBeforeExtension) {
  std::size_t suffixLength = 0;
  result = BuildLanguageFileName(fileName, inLanguageFolder, codeBeforeExtension, suffixLength);
}

void TLanguageAccess::FindLanguageFile(const std::string& fileName, bool inLanguageFolder, std::string& result,
                                       bool codeBeforeExtension) {
  std::size_t suffixLength = 0;
  const std::string name = BuildLanguageFileName(fileName, inLanguageFolder, codeBeforeExtension, suffixLength);
  // An empty name means the language has no code, and there is nothing to search for. Otherwise
  // suffixLength limits the case-insensitive comparison to the end of the name.
  result = name.empty() ? std::string() : FindFileIgnoringSuffixCase(name, suffixLength);
}

bool TLanguageAccess::HasSeveralLanguages() { return FLocalizer->GetInstalledLanguages().size() > 1; }

void TLanguageAccess::SwitchLanguage(std::int32_t languageId) {
  try {
    {
      // The inner block closes the busy window before the success message appears. If the switch
      // throws, unwinding closes it before a handler shows the failure.
      TBusyWindow busy(LoadResString(SLanguageSwitching));
      FLocalizer->SwitchLanguage(languageId);
    }
    showMessage(LoadResString(SRestartToComplete), false);
  } catch (const std::exception& error) {
    showMessage(LoadResString(SLanguageSwitchFailed) + " (" + error.what() + ")", true);
  } catch (...) {
    // An exception of another type carries no text to show, so the parentheses stay empty.
    showMessage(LoadResString(SLanguageSwitchFailed) + " ()", true);
  }
}

void TLanguageAccess::GetLanguageLibraryFolder(std::string& folder) { folder = FLanguageLibraryFolder; }

void SetLanguageSwitchBusyHooks(TBusyWindowStart start, TBusyWindowStop stop) {
  busyStart = std::move(start);
  busyStop = std::move(stop);
}

void SetLanguageMessageHook(TLanguageMessageHook hook) { messageHook = std::move(hook); }

// The caller gets a counted reference, which stays valid if SetLanguageAccess replaces the access
// meanwhile.
IPtr<ILanguageAccess> GetLanguageAccess() { return languageAccess; }

void SetLanguageAccess(ILanguageAccess* access) {
  // The former access is released at the end of the function, when the new one is already in
  // place. This also keeps the object alive if the same one is set again.
  IPtr<ILanguageAccess> old = std::move(languageAccess);
  languageAccess = IPtr<ILanguageAccess>(access);
}

void ScanLanguageLibraries(const std::string& libraryFolder, const std::string& moduleFolder,
                           const std::string& registryKey) {
  if (libraryFolder.empty()) return;
  // Every deletion goes through this descriptor, so nothing outside the
  // folder can be reached, whatever its entries are or become meanwhile.
  // O_NOFOLLOW only refuses a link as the last component without a trailing "/".
  DirectoryDescriptor folder(
      ::open(RemoveBackslash(libraryFolder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // A folder that is missing, unreadable or a link ends the scan silently.
  if (folder.get() < 0) return;

  struct TModuleState {
    std::int32_t Stamp = 0;
    bool DeletionFailed = false;
  };
  std::map<std::string, TModuleState> remembered;  // by the module's file name
  const std::string modules = IncludeTrailingBackslash(moduleFolder);

  // The list of names is complete before the first deletion, so removing files cannot disturb the
  // reading of the folder.
  for (const std::string& library : regularFileNames(folder.get())) {
    const std::string module = findModule(library, modules);
    if (module.empty()) continue;
    const std::string moduleName = ExtractFileName(module);
    const std::int32_t stamp = moduleStamp(module);
    // The registry keeps the old stamp during the whole loop. If the new one were stored right
    // after a module's first library, its second library would look up to date and stay.
    const std::int32_t stored = storedStamp(registryKey, moduleName);
    if (stored == stamp) continue;
    // The libraries of one module share this state, so a single failed deletion holds back the new
    // stamp even if the others were removed.
    TModuleState& state = remembered[moduleName];
    state.Stamp = stamp;
    // unlinkat without AT_REMOVEDIR never removes a folder, and removes a
    // link (should the file have become one) rather than what it points to.
    if (stored != 0 && ::unlinkat(folder.get(), library.c_str(), 0) != 0) state.DeletionFailed = true;
  }

  // When every changed module had a failed deletion, or none changed, the key is not opened for
  // writing.
  bool anyToStore = false;
  for (const auto& [name, state] : remembered) anyToStore = anyToStore || !state.DeletionFailed;
  if (!anyToStore) return;
  TRegistry registry;
  registry.SetRootKey(HKEY_CURRENT_USER);
  if (!registry.OpenKey(registryKey, true))
    throw ERegistryException("Der Registrierungsschlüssel " + registryKey + " kann nicht geöffnet werden.");
  // With 100 stored, a stamp of 140 and a failed deletion, 100 stays in the registry, so the next
  // scan sees the difference again and retries.
  for (const auto& [name, state] : remembered)
    if (!state.DeletionFailed) registry.WriteInteger(name, state.Stamp);
}

