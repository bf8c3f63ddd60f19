#pragma once
// A recent-item list kept in memory and stored in the registry as one string:
// the items joined by "|", an item holding a blank, "|", a double quote or a
// control character enclosed in double quotes with inner quotes doubled.

#include "browser/services/MRUManagerInt.h"
#include "framework/InterfaceImp.h"

#include <memory>
#include <string>
#include <vector>

class TStringList;

class TBasicMRUList : public TInterfaceImp, public IBasicMRUList {
  BV_CLASS(TBasicMRUList, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IBasicMRUList)
public:
  static constexpr int DefaultMaxCount = 9;

  TBasicMRUList();
  ~TBasicMRUList() override;

  void Add(const std::string& item) override;
  void Clear() override;
  std::string GetText() override;
  std::string GetTextSeparated(const std::string& separator) override;
  int GetMaxCount() override { return FMaxCount; }
  // Kept as given; a value below 1 trims as 1.
  void SetMaxCount(int value) override { FMaxCount = value; }
  std::string GetName() override { return FName; }
  void SetName(const std::string& value) override { FName = value; }
  bool LoadFromRegistry(HKEY root, const std::string& key, const std::string& valueName) override;
  bool SaveToRegistry(HKEY root, const std::string& key, const std::string& valueName) override;

  // The stored form of the items, and the items read back from it (replacing
  // all of them). Any text is accepted.
  std::string GetStoredText();
  void SetStoredText(const std::string& text);

  int GetCount();
  std::string GetItem(int index);
  std::vector<std::string> GetItems();

private:
  std::unique_ptr<TStringList> FItems;
  std::string FName;
  int FMaxCount = DefaultMaxCount;
};
