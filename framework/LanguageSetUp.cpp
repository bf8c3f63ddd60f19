/*
 * Brings up the language services in two stages. SetUpLanguage installs the language access, scans
 * for language libraries and gives the localizer its folders; ApplyLanguage, called once the
 * language is chosen, switches that same localizer and loads the translation table. Exceptions
 * from the scan and the switch end here: the first becomes a message, the second is dropped.
 */
#include "framework/LanguageSetUp.h"

#include "framework/ExternalPluginManager.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceImp.h"
#include "framework/LanguageAccess.h"
#include "framework/LanguageCodes.h"
#include "framework/Localizer.h"
#include "framework/SimpleTranslation.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <vector>

TLanguageFolders GetProgramLanguageFolders() {
  TLanguageFolders folders;
  folders.LanguageFolder = ProgramFolder + "Lang/";
  folders.LanguageLibraryFolder = GetApplicationDataDir(true) + "LangDLL/";
  folders.ProgramFolder = ProgramFolder;
  folders.PluginsFolder = ProgramFolder + "Plugins/";
  folders.RegistryKey = GetApplicationInfoFromFactory()->GetRegistryKey() + "LangDLL";
  return folders;
}

bool SetUpLanguage(const TLanguageFolders& folders, std::string& scanError) {
  scanError.clear();
  SetLanguageAccess(MakeRef<TLanguageAccess>(folders.LanguageFolder, folders.LanguageLibraryFolder).get());
  TLocalizer& localizer = GetLocalizer();
  localizer.SetLibraryFolder(folders.LanguageLibraryFolder);
  // One try covers both scans, so when the program folder's scan throws, the plug-ins folder is
  // not scanned.
  try {
    ScanLanguageLibraries(folders.LanguageLibraryFolder, folders.ProgramFolder, folders.RegistryKey);
    ScanLanguageLibraries(folders.LanguageLibraryFolder, folders.PluginsFolder, folders.RegistryKey);
  } catch (const std::exception& error) {
    scanError = error.what();
  } catch (...) {
    // Such an exception carries no message, but scanError must not stay empty: the return value is
    // read from it.
    scanError = ResourceString("LanguageSetUp.SUnknownError", "Unbekannter Fehler");
  }
  // Reached after a failed scan too, so the localizer can still find its language files.
  localizer.SetLanguageFolder(folders.LanguageFolder);
  return scanError.empty();
}

void ApplyLanguage(std::int32_t languageId, const std::string& translationName) {
  // Set before the switch and whatever its outcome, so the plug-ins get the requested language
  // even when the localizer cannot switch to it.
  if (ExternalPluginManager) ExternalPluginManager->Language = languageId;
  TLocalizer& localizer = GetLocalizer();
  // Saves reading the files again and notifying the listeners when nothing changes.
  if (languageId != localizer.GetCurrentLanguage()) {
    try {
      localizer.SwitchLanguage(languageId);
    } catch (...) {
      // The texts stay in the language they are in.
    }
  }
  if (!translationName.empty())
    if (TSimpleTranslation* translation = GetSimpleTranslation()) translation->LoadSource(translationName, true, true);
}

std::int32_t FindLanguageInFolder(const std::string& languageFolder) {
  std::vector<std::string> names;
  std::error_code error;
  // A missing or unreadable folder sets error instead of throwing; the loop then does not run and
  // the result is 0.
  for (std::filesystem::directory_iterator it(languageFolder, error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const std::string name = it->path().filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.size() - dot < 4) continue;
    std::string tail = name.substr(name.size() - 3);
    // The unsigned char parameter keeps tolower defined for bytes above 127, which UTF-8 names
    // contain.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    if (tail == "lng") names.push_back(name);
  }
  // The directory's own order is arbitrary here; the names' order is not.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string stem = name.substr(0, name.rfind('.'));
    // "Texte.DEU.lng" has the stem "Texte.DEU" and so the code "DEU", 1031; "Texte.lng" has no
    // second dot and is passed over.
    const std::size_t dot = stem.rfind('.');
    if (dot == std::string::npos) continue;
    if (const std::int32_t id = LanguageIdFromCode(stem.substr(dot + 1))) return id;
  }
  return 0;
}
