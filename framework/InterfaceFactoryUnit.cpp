/*
 * Answers interface requests by GUID from two registries, one that holds a single entry per GUID
 * and one for plug-ins that collects several under the same GUID. Registration wraps a creator or
 * a ready instance in a shared entry and appends it under the exclusive lock. A lookup copies the
 * matching entries under the shared lock and asks them for their interface only after letting go,
 * so a creator may itself call the factory. Unregistering likewise moves entries out first and
 * releases them after the lock.
 */
#include "framework/InterfaceFactoryUnit.h"

#include "framework/InterfaceFactoryTools.h"

#include <mutex>

const TResourceString SInterfaceNotCreated{"InterfaceFactoryUnit.SInterfaceNotCreated",
                                           "Interface konnte nicht erstellt werden. (%s)"};

namespace {
[[noreturn]] void RaiseNotCreated(const TGUID& iid) {
  throw Exception(LoadResString(SInterfaceNotCreated, GUIDToString(iid)));
}

// Owner 0 matches every entry and so empties the list; any other value takes out just that
// module's entries.
template <class Item>
void RemoveMatching(std::shared_mutex& lock, std::vector<std::shared_ptr<Item>>& items, TModuleHandle owner) {
  std::vector<std::shared_ptr<Item>> removed;
  {
    std::unique_lock guard(lock);
    // Runs from the back so that an erase shifts only entries already examined: with four entries,
    // erasing index 2 moves the former index 3 there, and the loop goes on with index 1.
    for (auto i = items.size(); i-- > 0;) {
      if (owner == 0 || items[i]->OwnerModule() == owner) {
        removed.push_back(std::move(items[i]));
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  // removed entries release their instances and creators here, after the lock
}
}  // namespace

std::shared_ptr<TIntFacBaseItem> TInterfaceFactory::FindItem(const TGUID& iid) {
  std::shared_lock guard(FLock);
  for (const auto& item : FItems)
    if (IsEqualGUID(item->GUID(), iid)) return item;
  return nullptr;
}

// The duplicate check and the insertion share one exclusive lock; with a gap between them two
// threads could both register the same GUID. The first registration wins, and a later one gets
// false until the first is removed.
bool TInterfaceFactory::Append(std::shared_ptr<TIntFacBaseItem> item) {
  std::unique_lock guard(FLock);
  for (const auto& existing : FItems)
    if (IsEqualGUID(existing->GUID(), item->GUID())) return false;
  FItems.push_back(std::move(item));
  return true;
}

// Raises both when nothing is registered for the GUID and when the entry's creator answers nil.
IPtr<IInterface> TInterfaceFactory::CreateInterface(const TGUID& iid) {
  IPtr<IInterface> result = FindInterface(iid);
  if (!result) RaiseNotCreated(iid);
  return result;
}

void TInterfaceFactory::CreateInterfaceAs(const TGUID& iid, void** obj) {
  *obj = nullptr;
  // This local reference keeps the object alive until QueryInterface has given the caller a
  // reference of its own.
  IPtr<IInterface> created = CreateInterface(iid);
  if (created->QueryInterface(iid, obj) != S_OK || *obj == nullptr) {
    *obj = nullptr;
    RaiseNotCreated(iid);
  }
}

// False covers a GUID that is already taken as well as an exception while the entry is built;
// neither leaves an entry behind.
bool TInterfaceFactory::RegisterCreator(const TGUID& iid, ICreator* creator, TModuleHandle ownerModule) {
  try {
    return Append(std::make_shared<TIntFacOnDemandItem>(iid, ownerModule, creator));
  } catch (...) {
    return false;
  }
}

bool TInterfaceFactory::RegisterSingleton(const TGUID& iid, IInterface* instance, TModuleHandle ownerModule) {
  try {
    return Append(std::make_shared<TIntFacSingletonItem>(iid, ownerModule, instance));
  } catch (...) {
    return false;
  }
}

IPtr<IInterface> TInterfaceFactory::FindInterface(const TGUID& iid) {
  // The copied shared pointer keeps the entry alive if another thread unregisters it while its
  // creator runs.
  std::shared_ptr<TIntFacBaseItem> item = FindItem(iid);
  return item ? item->GetInterface() : nullptr;
}

// A missing entry or an unsupported interface gives false and a nil obj, but an exception thrown
// by a creator still passes through.
bool TInterfaceFactory::TryCreateInterface(const TGUID& iid, void** obj) {
  *obj = nullptr;
  IPtr<IInterface> found = FindInterface(iid);
  if (!found) return false;
  if (found->QueryInterface(iid, obj) != S_OK || *obj == nullptr) {
    *obj = nullptr;
    return false;
  }
  return true;
}

void TInterfaceFactory::UnregisterInterface(const TGUID& iid) {
  // Holds the entry beyond the unlock below: its last release can run a destructor that calls back
  // into the factory, and the lock is not recursive.
  std::shared_ptr<TIntFacBaseItem> removed;
  std::unique_lock guard(FLock);
  for (auto it = FItems.begin(); it != FItems.end(); ++it) {
    if (IsEqualGUID((*it)->GUID(), iid)) {
      removed = std::move(*it);
      FItems.erase(it);
      break;
    }
  }
  guard.unlock();
}

void TInterfaceFactory::UnregisterModule(TModuleHandle ownerModule) { RemoveMatching(FLock, FItems, ownerModule); }

// Several plug-ins may register the same GUID, so there is no duplicate check and the result is
// true unless push_back throws.
bool TPluginInterfaceFactory::Append(std::shared_ptr<TIntFacPlugin> item) {
  std::unique_lock guard(FLock);
  FItems.push_back(std::move(item));
  return true;
}

bool TPluginInterfaceFactory::RegisterCreator(const TGUID& iid, ICreator* creator, IPluginExtInfo* extInfo,
                                              TModuleHandle ownerModule) {
  try {
    return Append(std::make_shared<TIntFacPluginOnDemand>(iid, ownerModule, creator, extInfo));
  } catch (...) {
    return false;
  }
}

bool TPluginInterfaceFactory::RegisterSingleton(const TGUID& iid, IInterface* instance, TModuleHandle ownerModule) {
  try {
    return Append(std::make_shared<TIntFacPluginSingleton>(iid, ownerModule, instance));
  } catch (...) {
    return false;
  }
}

std::vector<std::shared_ptr<TIntFacPlugin>> TPluginInterfaceFactory::EntriesOf(const TGUID& iid, bool singletons) {
  std::vector<std::shared_ptr<TIntFacPlugin>> entries;
  std::shared_lock guard(FLock);
  for (const auto& item : FItems)
    if (IsEqualGUID(item->GUID(), iid) && item->IsSingleton() == singletons) entries.push_back(item);
  return entries;
}

IPtr<IInterfaceList> TPluginInterfaceFactory::CreateAll(const TGUID& iid) {
  IPtr<IInterfaceList> list = NewInterfaceList();
  // The entries were copied in registration order before the loop starts, so the creators run
  // without the lock.
  for (const auto& entry : EntriesOf(iid, false)) list->Add(entry->GetInterface().get());
  return list;
}

IPtr<IInterfaceList> TPluginInterfaceFactory::GetSingletons(const TGUID& iid) {
  IPtr<IInterfaceList> list = NewInterfaceList();
  for (const auto& entry : EntriesOf(iid, true)) list->Add(entry->GetInterface().get());
  return list;
}

void TPluginInterfaceFactory::UnregisterModule(TModuleHandle ownerModule) {
  RemoveMatching(FLock, FItems, ownerModule);
}

void InitializeInterfaceFactoryUnit() {
  // A fresh factory rests at count 0; the temporary IPtr holds it while it is being assigned.
  AssignInterfaceFactory(IPtr<IInterfaceFactory>(NewObject<TInterfaceFactory>()).get());
  AssignPluginFactory(IPtr<IPluginInterfaceFactory>(NewObject<TPluginInterfaceFactory>()).get());
}

void FinalizeInterfaceFactoryUnit() {
  AssignPluginFactory(nullptr);
  AssignInterfaceFactory(nullptr);
}
