#pragma once
// The directory manager behind IDirManager: a list of (key, owner, folder)
// entries in the order they were added. Used on the main thread.

#include "framework/DirManagerInt.h"
#include "framework/InterfaceImp.h"

#include <string>
#include <vector>

class TDirManager : public TInterfaceImp, public IDirManager {
  BV_CLASS(TDirManager, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IDirManager)
public:
  std::string GetDir(const std::string& key, TDirOwner owner) override;
  void SetDir(const std::string& key, const std::string& folder, TDirOwner owner) override;

private:
  struct TDirEntry {
    std::string Key;  // upper case
    TDirOwner Owner;
    std::string Folder;
  };
  // The index of the entry of exactly this key and owner, or -1; ownerless
  // then holds the last entry of the key without owner (or -1).
  int FindEntry(const std::string& upperKey, TDirOwner owner, int& ownerless) const;

  std::vector<TDirEntry> FEntries;
};

// Stores the program's named folders without owner: "HomeDir" = the program
// folder, "DataDir" = "HomeDir" + "Data". Run once at start after the
// directory manager has been registered.
void InitializeDirManagerFolders(IDirManager* dirManager, const std::string& programFolder);
