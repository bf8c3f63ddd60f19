#pragma once
// The program-wide holder of the recent-item lists, by name, in order of
// registration.

#include "browser/services/MRUManagerInt.h"
#include "framework/InterfaceImp.h"

#include <vector>

class TMRUManager : public TInterfaceImp, public IMRUManager {
  BV_CLASS(TMRUManager, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IMRUManager)
public:
  TMRUManager() = default;

  void GetList(const std::string& name, IPtr<IBasicMRUList>& list) override;
  void RegisterList(const std::string& name, IBasicMRUList* list) override;

  int GetListCount() const { return static_cast<int>(FLists.size()); }

private:
  using TMRULists = std::vector<IPtr<IBasicMRUList>>;
  TMRULists FLists;
};

// The name of the browser's list of visited folders (the product name) and the
// registry value it is stored in below the application's key.
std::string BrowserMRUListName();
constexpr const char* BrowserMRUValueName = "QeltMRU";

// Registers a new list under BrowserMRUListName with manager and loads it from
// the application's key of the current user's hive.
void SetUpBrowserMRUList(IMRUManager* manager);
// Writes the browser's list back to where SetUpBrowserMRUList read it; false
// when there is no such list or it could not be written.
bool SaveBrowserMRUList(IMRUManager* manager);
