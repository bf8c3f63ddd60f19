#pragma once
// The folder manager behind IFolderManager and IFolderHistory: per context
// the last folder and the recent folders of a dialog. Used on the main thread.
//
// State text (SaveToString/LoadFromString): the contexts joined by BS (8);
// each context is its name, TAB, its last-folder lines joined by CR LF, TAB,
// its recent lines joined by CR LF. Linux names may hold those separators, so
// within a name they are written as ESC (27) followed by a letter: ESC b = BS,
// ESC t = TAB, ESC n = LF, ESC r = CR, ESC e = ESC itself. Texts written
// without escapes load unchanged (Windows names never contain control
// characters); an ESC followed by any other character, or last, stays as it is.
// Loading applies the list limits, so a damaged or foreign text cannot grow
// the lists.

#include "framework/FolderManagerInt.h"
#include "framework/InterfaceImp.h"

#include <memory>
#include <string>
#include <vector>

// One context. Both lists hold distinct folders (letter case ignored), the
// most recent first.
struct TRecentListItem {
  std::string Name;
  std::vector<std::string> LastFolders;
  std::vector<std::string> RecentFolders;
};

class TFolderManager : public TInterfaceImp, public IFolderManager, public IFolderHistory {
  BV_CLASS(TFolderManager, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IFolderManager, IFolderHistory)
public:
  static constexpr std::size_t LastFolderLimit = 1;
  static constexpr std::size_t RecentFolderLimit = 25;

  // The context of that name (compared exactly), appended empty when absent.
  // The pointer stays valid until LoadFromString or the manager's end.
  TRecentListItem* GetContext(const std::string& name);
  int GetContextCount() const { return int(FContexts.size()); }
  // nullptr before the first StoreFolderDialog and after LoadFromString.
  TRecentListItem* GetCurrentContext() const { return FCurrent; }

  void PrepareFolderDialog(IFolderDialog* dialog, const std::string& defaultFolder,
                           const std::string& contextName) override;
  void StoreFolderDialog(IFolderDialog* dialog, const std::string& contextName) override;
  void LoadFromString(const std::string& state) override;
  std::string SaveToString() override;

  // Without a current context (no StoreFolderDialog yet) they do nothing.
  void SetLastFolder(const std::string& folders) override;
  void AddRecentFolders(const std::string& folders) override;

private:
  TRecentListItem* ContextFor(IFolderDialog* dialog, const std::string& contextName);

  std::vector<std::unique_ptr<TRecentListItem>> FContexts;
  TRecentListItem* FCurrent = nullptr;
};
