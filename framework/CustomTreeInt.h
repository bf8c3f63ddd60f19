#pragma once
// Trees of reference-counted items: a tree with its top-level item list, item
// lists that know their owner, and items with an owner and an optional child
// list. An item's owner is the list that holds it; a list's owner is the item
// (or the tree) it belongs to.

#include "framework/ChangeNotifierInt.h"
#include "framework/HasOwnerInt.h"
#include "framework/ImplementingObjectInt.h"

#include <cstdint>

class TObject;
class TITreeEnumerator;
struct ITreeItemList;

struct ITreeItem : IHasOwner {
  BV_GUID(ITreeItem, "{E1F9B94B-F002-4377-A07A-7DEAF85707B0}")
  virtual IPtr<ITreeItemList> GetOrCreateChildren() = 0;
  virtual void FreeChildren() = 0;
  // Nil when no child list was ever made.
  virtual IPtr<ITreeItemList> GetChildren() = 0;
  virtual TObject* GetImplementingObject() = 0;
  // A child list exists and is not empty.
  virtual bool HasChildren() = 0;
};

// Items are stored as their implementing objects, so IndexOf and Remove find
// an item whichever of its interfaces is handed in. Bad indexes raise EListError.
struct ITreeItemList : IInterface {
  BV_GUID(ITreeItemList, "{5AB19E6D-3FA0-4C64-831E-42ADFE4E88CA}")
  virtual IPtr<IInterface> GetOwner() = 0;
  virtual void SetOwner(IInterface* owner) = 0;
  virtual int GetCount() = 0;
  // Nil for an empty slot.
  virtual IPtr<ITreeItem> GetItem(int index) = 0;
  virtual void SetItem(int index, ITreeItem* item) = 0;
  virtual int Add(ITreeItem* item) = 0;
  virtual void Insert(int index, ITreeItem* item) = 0;
  virtual int IndexOf(ITreeItem* item) = 0;
  virtual void Delete(int index) = 0;
  virtual int Remove(ITreeItem* item) = 0;
  virtual void Clear() = 0;
  virtual bool GetOwnsObjects() = 0;
  virtual void SetOwnsObjects(bool value) = 0;
  // Does nothing in these lists.
  virtual void Reserved() = 0;
};

struct ITree : IInterface {
  BV_GUID(ITree, "{1AECDD0C-1461-412C-A8D6-F6DFB86194B7}")
  virtual IPtr<ITreeItemList> GetItems() = 0;
  virtual TObject* GetImplementingObject() = 0;
  // A new, empty list that owns nothing, for selections and temporary lists.
  virtual IPtr<ITreeItemList> CreateItemList() = 0;
};

// What a tree's notifiers report: the code of each notification is the
// address of one of these records, valid only while the handlers run.
struct TTreeChangeNotifierInfo {
  IPtr<ITree> Tree;
  IPtr<ITreeItemList> List;  // the list, on any level, where the change happened
  IPtr<ITreeItem> Item;      // nil for list changes and deletions
  std::int32_t Index = -1;   // -1 for list changes
};

inline const TTreeChangeNotifierInfo& GetTreeChangeNotifierInfo(std::intptr_t code) {
  return *reinterpret_cast<const TTreeChangeNotifierInfo*>(code);
}

struct ITreeChangeNotifiers : IInterface {
  BV_GUID(ITreeChangeNotifiers, "{0ACAC188-07B7-4E4A-B643-EB13BBB1A61E}")
  virtual IPtr<IChangeNotifier> GetListChangedNotifier() = 0;
  virtual IPtr<IChangeNotifier> GetItemAddedNotifier() = 0;
  virtual IPtr<IChangeNotifier> GetItemDeletingNotifier() = 0;
  virtual IPtr<IChangeNotifier> GetItemReplacedNotifier() = 0;
  virtual IPtr<IChangeNotifier> GetItemSetNotifier() = 0;
};

struct IChangeableItem : IInterface {
  BV_GUID(IChangeableItem, "{35C95FF1-CF1D-406B-8CBD-CD56D877EC57}")
  virtual void Changed() = 0;
};

struct IItemChangeReceiver : IInterface {
  BV_GUID(IItemChangeReceiver, "{52BF1F92-9E95-441D-BF89-14B639E62635}")
  virtual void ItemChanged(ITreeItem* item) = 0;
};

struct ITreeEnumerable : IInterface {
  BV_GUID(ITreeEnumerable, "{139FB541-9E8A-475A-99D1-B3A486762D09}")
  // A new enumerator over the whole tree; the caller frees it.
  virtual TITreeEnumerator* GetEnumerator() = 0;
};
