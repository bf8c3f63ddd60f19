#pragma once
// The program's access to the localizer: the current language, translating a
// module, the language variants of files, switching the language.

#include "framework/ModuleInstance.h"
#include "framework/vcl/Interface.h"

#include <cstdint>
#include <string>

struct ILanguageAccess : IInterface {
  BV_GUID(ILanguageAccess, "{82715B8F-3BE1-4E73-A42E-0000000001D4}")
  // The localizer's current language identifier.
  virtual std::int32_t GetCurrentLanguage() = 0;
  // Translates the module into the current language; errors are swallowed. True.
  virtual bool TranslateModule(TModuleHandle instance) = 0;
  // The name of fileName's variant in the current language: the language code
  // after the extension ("Texte.txt.DEU") or, with codeBeforeExtension, before
  // it ("Texte.DEU.txt"); inLanguageFolder puts it into the language folder.
  virtual void GetLanguageFileName(const std::string& fileName, bool inLanguageFolder, std::string& result,
                                   bool codeBeforeExtension) = 0;
  // The same name when such a file exists, else "".
  virtual void FindLanguageFile(const std::string& fileName, bool inLanguageFolder, std::string& result,
                                bool codeBeforeExtension) = 0;
  // The localizer knows more than one language.
  virtual bool HasSeveralLanguages() = 0;
  // Switches with the busy window and tells the user to restart; failures are
  // shown to the user, not raised.
  virtual void SwitchLanguage(std::int32_t languageId) = 0;
  virtual void GetLanguageLibraryFolder(std::string& folder) = 0;
};

// What a plug-in library needs of the program's language besides
// ILanguageAccess, to read the same language files for its own texts.
struct ILanguageFolder : IInterface {
  BV_GUID(ILanguageFolder, "{5B0E3C7A-9F21-4D6B-8E43-2A7C1D9F6B10}")
  // The folder of the language files, with a trailing "/".
  virtual std::string GetLanguageFileFolder() = 0;
};
