#include "framework/LanguageSetUp.h"

#include "framework/ExternalPluginManager.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceImp.h"
#include "framework/LanguageAccess.h"
#include "framework/Localizer.h"
#include "framework/SimpleTranslation.h"

#include <exception>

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
  try {
    ScanLanguageLibraries(folders.LanguageLibraryFolder, folders.ProgramFolder, folders.RegistryKey);
    ScanLanguageLibraries(folders.LanguageLibraryFolder, folders.PluginsFolder, folders.RegistryKey);
  } catch (const std::exception& error) {
    scanError = error.what();
  } catch (...) {
    scanError = "Unbekannter Fehler";
  }
  localizer.SetLanguageFolder(folders.LanguageFolder);
  return scanError.empty();
}

void ApplyLanguage(std::int32_t languageId, const std::string& translationName) {
  if (ExternalPluginManager) ExternalPluginManager->Language = languageId;
  TLocalizer& localizer = GetLocalizer();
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
