/*
 * Makes the module's settings list, enters it in the shared object list and moves its values to
 * and from the registry. Loading and saving look the list up in the object list instead of using
 * the module's own pointer, so they answer false while no list is entered there. Shut-down removes
 * the entry before the list is freed.
 */
#include "framework/ProgramPropertiesUnit.h"

#include "framework/AfterInitializationInt.h"
#include "framework/GlobalPaths.h"
#include "framework/ModuleInstance.h"
#include "framework/ObjectPluginsImp.h"
#include "framework/vcl/OwnedObject.h"

namespace {
TProgramProperties* programProperties = nullptr;

void RegisterModuleProgramProperties() {
  // This may run long after it was queued; the pointer is null again if the list was finalized
  // meanwhile.
  if (programProperties) programProperties->RegisterProgramProperties();
}
}  // namespace

TProgramProperties* GetProgramProperties() {
  IPtr<IHandleObjectList> objects;
  try {
    objects = GetObjectPluginList();
  } catch (...) {
    // Failing to get the object list counts as having no settings list, so callers need only one
    // null check.
    return nullptr;
  }
  if (!objects) return nullptr;
  const TModuleHandle module = HInstance();
  for (int i = 0; i < objects->GetCount(); ++i) {
    TObject* registered = objects->GetValue(i, module);
    if (registered && registered->InheritsFrom(ClassOf<TProgramProperties>()))
      return static_cast<TProgramProperties*>(registered);
  }
  return nullptr;
}

std::string GetProgramPropertiesRegistryKey() {
  return GetApplicationInfoFromFactory()->GetRegistryKey() + "ProgProperties";
}

bool LoadProgramPropertiesFromRegistry(std::int32_t fileType, std::int32_t fileVersion) {
  TProgramProperties* list = GetProgramProperties();
  if (list == nullptr) return false;
  std::string key;
  try {
    key = GetProgramPropertiesRegistryKey();
  } catch (...) {
    return false;
  }
  bool machine = list->LoadFromRegistry(key, fileType, fileVersion, HKEY_LOCAL_MACHINE);
  // Called in its own statement: inside the || below it would be skipped whenever the machine's
  // key was found.
  bool user = list->LoadFromRegistry(key, fileType, fileVersion, HKEY_CURRENT_USER);
  return machine || user;
}

bool SaveProgramPropertiesToRegistry(std::int32_t fileType, std::int32_t fileVersion) {
  TProgramProperties* list = GetProgramProperties();
  if (list == nullptr) return false;
  try {
    return list->SaveToRegistry(GetProgramPropertiesRegistryKey(), fileType, fileVersion, HKEY_CURRENT_USER);
  } catch (...) {
    return false;
  }
}

void InitializeProgramProperties() {
  if (programProperties) return;
  programProperties = NewObject<TProgramProperties>();
  // A plug-in library gets the shared object list only with the factories.
  RegisterNowOrAfterInitialization(&RegisterModuleProgramProperties);
}

void FinalizeProgramProperties() {
  TProgramProperties* list = programProperties;
  // Cleared first, so a registration still queued does not enter a list that is about to be freed.
  programProperties = nullptr;
  if (list == nullptr) return;
  // The object list is shared between modules and outlives this one: it must
  // not keep a pointer to the freed list.
  try {
    if (IPtr<IHandleObjectList> objects = GetObjectPluginList())
      while (objects->IndexOf(list) >= 0) objects->Remove(list);
  } catch (...) {
  }
  // Reached even when the object list could not be had, since the handler above swallows the
  // exception.
  TFreeObject()(list);
}

TProgramProperties* ModuleProgramProperties() { return programProperties; }
