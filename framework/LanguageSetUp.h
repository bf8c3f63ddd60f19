#pragma once
// The language set-up of the program's start: the language access, the scan
// of the language libraries and the translation table. The start sequence
// calls SetUpLanguage, offers the language choice, then calls ApplyLanguage
// before it loads the external plug-ins.

#include <cstdint>
#include <string>

struct TLanguageFolders {
  std::string LanguageFolder;         // the language files: the program's "Lang" folder
  std::string LanguageLibraryFolder;  // the language libraries: "LangDLL" below the application data
  std::string ProgramFolder;          // the modules scanned first ...
  std::string PluginsFolder;          // ... and second: the program's "Plugins" folder
  std::string RegistryKey;            // the stamps: the application's registry key + "LangDLL"
};

// The folders of the running program (GlobalPaths must be initialized and
// the application information registered); makes the library folder.
TLanguageFolders GetProgramLanguageFolders();

// Makes one TLanguageAccess over the language and library folders and keeps
// it in the program-wide holder; gives this module's localizer both folders;
// scans the language libraries for the modules of the program folder, then
// of the plug-ins folder. False when the scan failed, with its message in
// scanError (the start then offers no language choice).
bool SetUpLanguage(const TLanguageFolders& folders, std::string& scanError);

// Stores languageId in the external plug-in manager's Language (when there is
// one), which hands it to each plug-in library's "SetLanguage"; switches the
// localizer to it when it differs from the current language (a failure is
// ignored: the texts stay as they were); then, when translationName is not
// empty, loads the program-wide translation table from translationName + "."
// + code in the language folder (a missing file leaves no table).
void ApplyLanguage(std::int32_t languageId, const std::string& translationName = "translation");

// The language of the first language file ("*.<code>.lng", by name order) in
// the folder whose code names a language; 0 when none does.
std::int32_t FindLanguageInFolder(const std::string& languageFolder);
