/*
 * Keeps folders in a flat list searched by upper-case key and owner. Reading falls back to an
 * entry without owner, while writing touches the exact match alone. The start-up function stores
 * the program's folders through the same interface.
 */
#include "framework/DirManagerImp.h"

#include "framework/FilenameTools.h"
#include "platform/StringConv.h"

int TDirManager::FindEntry(const std::string& upperKey, TDirOwner owner, int& ownerless) const {
  ownerless = -1;
  for (int i = 0; i < int(FEntries.size()); ++i) {
    const TDirEntry& entry = FEntries[std::size_t(i)];
    if (entry.Key != upperKey) continue;
    // Tested before the null check, and the loop runs on after an ownerless hit, because the exact
    // entry may come later.
    if (entry.Owner == owner) return i;
    if (entry.Owner == nullptr) ownerless = i;
  }
  return -1;
}

std::string TDirManager::GetDir(const std::string& key, TDirOwner owner) {
  int ownerless;
  int index = FindEntry(AnsiUpperCase(key), owner, ownerless);
  if (index < 0) index = ownerless;
  return index < 0 ? std::string() : FEntries[std::size_t(index)].Folder;
}

void TDirManager::SetDir(const std::string& key, const std::string& folder, TDirOwner owner) {
  const std::string upperKey = AnsiUpperCase(key);
  int ownerless;
  const int index = FindEntry(upperKey, owner, ownerless);
  if (folder.empty()) {
    if (index >= 0) FEntries.erase(FEntries.begin() + index);
    return;
  }
  std::string stored = IncludeTrailingBackslash(folder);
  if (index >= 0)
    FEntries[std::size_t(index)].Folder = std::move(stored);
  else
    FEntries.push_back({upperKey, owner, std::move(stored)});
}

void InitializeDirManagerFolders(IDirManager* dirManager, const std::string& programFolder) {
  if (!dirManager) return;
  dirManager->SetDir("HomeDir", programFolder, nullptr);
  // Needs HomeDir stored first: "/app" is read back as "/app/", which gives "/app/Data/".
  dirManager->SetDir("DataDir", dirManager->GetDir("HomeDir", nullptr) + "Data", nullptr);
}
