#pragma once
// TLanguageAccess, the program's access to its localizer (Localizer.h); the
// program-wide holder of the language access; and the scan that keeps the
// language libraries in step with the modules they translate.

#include "framework/InterfaceFactoryInt.h"
#include "framework/InterfaceImp.h"
#include "framework/LanguageAccessInt.h"

#include <cstdint>
#include <functional>
#include <string>

class TLocalizer;

class TLanguageAccess : public TInterfaceImp, public ILanguageAccess, public ILanguageFolder {
  BV_CLASS(TLanguageAccess, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ILanguageAccess, ILanguageFolder)
public:
  // Both folders get a trailing "/"; the library folder is created with its
  // parents when it is not empty (a failure is ignored). Without a localizer
  // the module's own (GetLocalizer) is used.
  TLanguageAccess(const std::string& languageFolder, const std::string& languageLibraryFolder,
                  TLocalizer* localizer = nullptr);

  std::int32_t GetCurrentLanguage() override;
  // The module's file is found from its handle; its language library is read
  // (TLocalizer::TranslateModule).
  bool TranslateModule(TModuleHandle instance) override;
  // Base (fileName without extension), then "." + code + extension with
  // codeBeforeExtension, else extension + "." + code; inLanguageFolder puts
  // the base's file name into the language folder. "" when the current
  // language has no code (an identifier the code table does not know).
  void GetLanguageFileName(const std::string& fileName, bool inLanguageFolder, std::string& result,
                           bool codeBeforeExtension) override;
  // The code and the extension are compared without regard to case, so
  // "Texte.txt.deu" is found for "Texte.txt.DEU".
  void FindLanguageFile(const std::string& fileName, bool inLanguageFolder, std::string& result,
                        bool codeBeforeExtension) override;
  bool HasSeveralLanguages() override;
  // Shows the busy window ("Sprachwechsel"), switches the localizer, hides the
  // busy window, then shows "Um den Vorgang vollständig abzuschließen, starten
  // Sie bitte die Anwendung neu."; a failure shows "Fehler beim Wechseln der
  // Sprache (<message>)" instead. Nothing raises.
  void SwitchLanguage(std::int32_t languageId) override;
  void GetLanguageLibraryFolder(std::string& folder) override;
  std::string GetLanguageFileFolder() override { return FLanguageFolder; }

  const std::string& GetLanguageFolder() const { return FLanguageFolder; }

private:
  // The name and the length of its suffix (code and extension); "" when the
  // current language has no code.
  std::string BuildLanguageFileName(const std::string& fileName, bool inLanguageFolder, bool codeBeforeExtension,
                                    std::size_t& suffixLength);

  std::string FLanguageFolder;
  std::string FLanguageLibraryFolder;
  TLocalizer* FLocalizer;
};

// The user-facing side of SwitchLanguage, filled in by the user interface.
// Until then the busy window is not shown and messages go to stderr.
using TBusyWindowStart = std::function<void(const std::string& caption)>;
using TBusyWindowStop = std::function<void()>;
void SetLanguageSwitchBusyHooks(TBusyWindowStart start, TBusyWindowStop stop);
using TLanguageMessageHook = std::function<void(const std::string& text, bool isError)>;
void SetLanguageMessageHook(TLanguageMessageHook hook);

// The program-wide language access; nil until the language set-up and after
// the finalization of the simple-translation unit.
IPtr<ILanguageAccess> GetLanguageAccess();
void SetLanguageAccess(ILanguageAccess* access);

// Answers the program-wide language access for the interface factory (nil
// while there is none), so plug-in libraries follow the program's language.
class TILanguageAccessCreator : public TInterfaceImp, public ICreator {
  BV_CLASS(TILanguageAccessCreator, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ICreator)
public:
  IPtr<IInterface> CreateInterface() override { return Query<IInterface>(GetLanguageAccess()); }
};

// Deletes the language libraries whose modules changed since the last scan.
// Every regular file directly in libraryFolder (links and folders are left
// alone) is the library of the module moduleFolder + its name with the
// extension replaced by the first of ".plg", ".exe", ".bpl", ".dll", ".so"
// and none (the program's executable here) that exists, compared without
// regard to case; files without a module are left alone. The module's stamp
// is its file age (FileAge: DOS date and time) plus its size, added as 32-bit
// integers; the stored stamp is the integer value named after the module's
// file name under registryKey in the current user's hive. No stored stamp:
// the stamp is stored. A different one: the module's libraries are deleted
// and the new stamp is stored once all of them are gone (so a library that
// could not be deleted is tried again at the next scan). Equal stamps:
// nothing happens. Nothing is ever deleted outside libraryFolder; a
// libraryFolder that is itself a link is not scanned. Registry errors raise.
void ScanLanguageLibraries(const std::string& libraryFolder, const std::string& moduleFolder,
                           const std::string& registryKey);

