// Vitrine, the plug-in library of the output wizard's demo entries. It
// exports exactly the four functions below and meets the program only
// through the two factories the program hands it.

#include "framework/InterfaceFactoryTools.h"
#include "framework/LanguageAccessInt.h"
#include "framework/Localizer.h"
#include "framework/PluginExports.h"
#include "framework/PluginLibrary.h"
#include "platform/ModuleResources.h"
#include "vitrine/BeforeDestruction.h"
#include "vitrine/VitrineOutputWizardPlugins.h"

namespace {

// The texts follow the program's language: the program's language files and
// this library's own language library, as the program's localizer has them.
void TakeProgramLanguage() {
  IPtr<ILanguageAccess> access = TryCreateInterface<ILanguageAccess>();
  IPtr<ILanguageFolder> folder = Query<ILanguageFolder>(access);
  if (!access || !folder) return;
  TLocalizer& localizer = GetLocalizer();
  localizer.SetLanguageFolder(folder->GetLanguageFileFolder());
  std::string libraryFolder;
  access->GetLanguageLibraryFolder(libraryFolder);
  localizer.SetLibraryFolder(libraryFolder);
  try {
    const std::int32_t language = access->GetCurrentLanguage();
    if (language != localizer.GetCurrentLanguage()) localizer.SwitchLanguage(language);
    localizer.TranslateModule("Vitrine");
  } catch (...) {
    // The German texts stay.
  }
}

void InitializeVitrine() {
  // The program's bitmaps find the entries' icons through this module's handle.
  RegisterModuleResourcePrefix(HInstance(), "vitrine");
  GetAfterInitialization()->Add(&TakeProgramLanguage);
  InitializeVitrineOutputWizardPlugins();
}

void FinalizeVitrine() {
  FinalizeBeforeDestruction();
  // A later connection starts from the German texts again.
  try {
    GetLocalizer().SwitchLanguage(GermanLanguageId);
  } catch (...) {
  }
  UnregisterModuleResourcePrefix(HInstance());
}

constinit TPluginLibrary library(&InitializeVitrine, &FinalizeVitrine);

}  // namespace

BV_PLUGIN_EXPORT void SetInterfaceFactory(IInterfaceFactory* factory) { library.SetInterfaceFactory(factory); }

BV_PLUGIN_EXPORT void SetPluginFactory(IPluginInterfaceFactory* factory) { library.SetPluginFactory(factory); }

BV_PLUGIN_EXPORT void GetAfterInitialization(IAfterInitialization** list) { library.GetAfterInitialization(list); }

BV_PLUGIN_EXPORT void DeinitPlugin() {
  GetBeforeDestruction()->Execute(true);
  // A library never connected keeps nothing until it is connected.
  if (!library.Running()) FinalizeBeforeDestruction();
}
