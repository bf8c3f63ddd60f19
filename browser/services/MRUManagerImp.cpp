/*
 * Keeps named recent-item lists and ties the browser's own list to the registry. Setting up and
 * saving both find the list by product name through the manager, and both do without the registry
 * when the key is empty.
 */
#include "browser/services/MRUManagerImp.h"

#include "browser/services/BasicMRUList.h"
#include "framework/GlobalPaths.h"

void TMRUManager::GetList(const std::string& name, IPtr<IBasicMRUList>& list) {
  for (const IPtr<IBasicMRUList>& item : FLists) {
    if (item->GetName() == name) {
      list = item;
      return;
    }
  }
}

// The stored IPtr keeps the list alive after the caller lets go of it.
void TMRUManager::RegisterList(const std::string& name, IBasicMRUList* list) {
  if (list == nullptr) return;
  list->SetName(name);
  FLists.emplace_back(list);
}

std::string BrowserMRUListName() {
  IPtr<IApplicationInfo> info = FindApplicationInfo();
  return info ? info->GetProductName() : std::string();
}

namespace {
std::string BrowserMRUKey() {
  IPtr<IApplicationInfo> info = FindApplicationInfo();
  return info ? info->GetRegistryKey() : std::string();
}
}  // namespace

void SetUpBrowserMRUList(IMRUManager* manager) {
  if (manager == nullptr) return;
  const std::string name = BrowserMRUListName();
  IPtr<IBasicMRUList> created(NewObject<TBasicMRUList>());
  manager->RegisterList(name, created.get());
  IPtr<IBasicMRUList> list;
  // Fetches the list again by name because an earlier one of that name wins; loading then fills
  // the list SaveBrowserMRUList will find, not necessarily the new one.
  manager->GetList(name, list);
  const std::string key = BrowserMRUKey();
  if (list && !key.empty()) list->LoadFromRegistry(HKEY_CURRENT_USER, key, BrowserMRUValueName);
}

bool SaveBrowserMRUList(IMRUManager* manager) {
  if (manager == nullptr) return false;
  IPtr<IBasicMRUList> list;
  manager->GetList(BrowserMRUListName(), list);
  const std::string key = BrowserMRUKey();
  return list && !key.empty() && list->SaveToRegistry(HKEY_CURRENT_USER, key, BrowserMRUValueName);
}
