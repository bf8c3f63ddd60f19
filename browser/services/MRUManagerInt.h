#pragma once
// Short named lists of recently used items, newest first, and the program-wide
// manager that holds them by name.

#include "framework/vcl/Interface.h"
#include "platform/Registry.h"

#include <string>

struct IBasicMRUList : IInterface {
  BV_GUID(IBasicMRUList, "{756F958D-3786-4864-885D-1D882735E2BD}")
  // An item equal to Item (exact, case-sensitive) moves to the top; otherwise
  // the oldest items go until there is room, and Item is put at the top.
  virtual void Add(const std::string& item) = 0;
  virtual void Clear() = 0;
  // The items, each followed by CR LF.
  virtual std::string GetText() = 0;
  // GetText with every CR LF replaced by separator, so it ends with separator.
  virtual std::string GetTextSeparated(const std::string& separator) = 0;
  virtual int GetMaxCount() = 0;
  // Takes effect at the next Add.
  virtual void SetMaxCount(int value) = 0;
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& value) = 0;
  // The list is kept as one string value in the current user's hive whatever
  // root is given. Loading replaces the items only when the key and the value
  // exist and can be read; errors answer false and never raise.
  virtual bool LoadFromRegistry(HKEY root, const std::string& key, const std::string& valueName) = 0;
  // Creates the key when missing.
  virtual bool SaveToRegistry(HKEY root, const std::string& key, const std::string& valueName) = 0;
};

struct IMRUManager : IInterface {
  BV_GUID(IMRUManager, "{00C3F44C-C0ED-4454-BB5A-DEEE500B873C}")
  // The first registered list of exactly that name (case-sensitive); list is
  // left as it was when there is none.
  virtual void GetList(const std::string& name, IPtr<IBasicMRUList>& list) = 0;
  // Names the list and appends it; an existing list of that name stays first.
  virtual void RegisterList(const std::string& name, IBasicMRUList* list) = 0;
};
