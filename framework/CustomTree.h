#pragma once
// Generic trees of reference-counted items, and walks over any tree built on
// the tree interfaces.
//
// An item list holds one reference of each item it contains. When an item
// leaves an owning list, the list first sets the item's owner to nil and frees
// the item's child list, then gives its reference back: the item dies with its
// last reference, so one still held elsewhere survives, without owner and
// children. Child lists share the change hooks of the list their item was in
// when they were made, so a change on any level reaches the tree, which
// reports it through five thread-safe notifiers (a change made in a worker is
// reported on the main thread while the worker waits).

#include "framework/CustomTreeInt.h"
#include "framework/InterfaceImp.h"
#include "framework/InterfacedPlugin.h"
#include "framework/OwnerList.h"

#include <memory>
#include <string>

class TCustomTreeItemList;

class TCustomTreeItem : public TInterfaceImp, public ITreeItem, public IImplementingObject, public IChangeableItem {
  BV_CLASS(TCustomTreeItem, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, ITreeItem, Via<IHasOwner, ITreeItem>, IImplementingObject, IChangeableItem)
public:
  TCustomTreeItem() = default;
  ~TCustomTreeItem() override;

  IPtr<IInterface> GetOwner() override { return FOwner; }
  void SetOwner(IInterface* owner) override;
  // Reports the item to its owner list as replaced at its own index.
  void Changed() override;
  // The child list is made on first request, owning as the item's own list
  // does, with that list's change hooks.
  IPtr<ITreeItemList> GetOrCreateChildren() override;
  void FreeChildren() override;
  IPtr<ITreeItemList> GetChildren() override;
  TObject* GetImplementingObject() override { return this; }
  bool HasChildren() override;

protected:
  IPtr<IInterface> FOwner;
  TCustomTreeItemList* FChildren = nullptr;
};

class TCustomTreeItemList : public TOwnerList,
                            public ITreeItemList,
                            public IHasOwner,
                            public IImplementingObject,
                            public IItemChangeReceiver {
  BV_CLASS(TCustomTreeItemList, TOwnerList)
  BV_INTERFACES(TOwnerList, ITreeItemList, IHasOwner, IImplementingObject, IItemChangeReceiver)
public:
  // Owning, without owner.
  TCustomTreeItemList() = default;
  explicit TCustomTreeItemList(bool ownsObjects) : TOwnerList(ownsObjects) {}
  ~TCustomTreeItemList() override;

  IPtr<IInterface> GetOwner() override;
  // A counted link.
  void SetOwner(IInterface* owner) override;
  // For the object that holds this list and frees it (its tree or item): a
  // link that does not keep the holder alive, so the two form no cycle.
  void SetHolder(IInterface* holder);

  int GetCount() override { return TOwnerList::GetCount(); }
  IPtr<ITreeItem> GetItem(int index) override;
  void SetItem(int index, ITreeItem* item) override;
  int Add(ITreeItem* item) override;
  void Insert(int index, ITreeItem* item) override;
  int IndexOf(ITreeItem* item) override;
  void Delete(int index) override;
  int Remove(ITreeItem* item) override;
  void Clear() override;
  bool GetOwnsObjects() override { return TOwnerList::GetOwnsObjects(); }
  void SetOwnsObjects(bool value) override { TOwnerList::SetOwnsObjects(value); }
  void Reserved() override {}

  TObject* GetImplementingObject() override { return this; }
  // Raises the replaced event at the item's index; nothing when it is not here.
  void ItemChanged(ITreeItem* item) override;
  // An owning list also frees the child list of an item that leaves it.
  void ReleaseItemOwner(TObject* item) override;

  // Copies the change hooks (change, added, deleting, replaced, item set).
  void CopyChangeHooks(const TObjectListEvent& source);

protected:
  void Notify(void* item, TListNotification action) override;

private:
  void DropOwner();

  IInterface* FOwner = nullptr;
  bool FOwnerCounted = false;
};

class TCustomTree : public TInterfacedPlugin,
                    public ITree,
                    public IHasOwner,
                    public IImplementingObject,
                    public ITreeChangeNotifiers,
                    public ITreeEnumerable {
  BV_CLASS(TCustomTree, TInterfacedPlugin)
  BV_INTERFACES(TInterfacedPlugin, ITree, IHasOwner, IImplementingObject, ITreeChangeNotifiers, ITreeEnumerable)
public:
  // Owned: the holder frees it. The top-level list does not keep it alive.
  TCustomTree();
  // Frees the top-level list with all items it owns.
  ~TCustomTree() override;

  IPtr<ITreeItemList> GetItems() override;
  TObject* GetImplementingObject() override { return this; }
  IPtr<ITreeItemList> CreateItemList() override;

  IPtr<IInterface> GetOwner() override { return FOwner; }
  void SetOwner(IInterface* owner) override { FOwner = owner; }

  IPtr<IChangeNotifier> GetListChangedNotifier() override { return FListChangedNotifier; }
  IPtr<IChangeNotifier> GetItemAddedNotifier() override { return FItemAddedNotifier; }
  IPtr<IChangeNotifier> GetItemDeletingNotifier() override { return FItemDeletingNotifier; }
  IPtr<IChangeNotifier> GetItemReplacedNotifier() override { return FItemReplacedNotifier; }
  IPtr<IChangeNotifier> GetItemSetNotifier() override { return FItemSetNotifier; }

  TITreeEnumerator* GetEnumerator() override;

  // Reached from the hooks of every list of the tree.
  virtual void ListChanged(ITreeItemList* list);
  virtual void ItemAdded(ITreeItemList* list, int index);
  virtual void ItemDeleting(ITreeItemList* list, int index);
  virtual void ItemReplaced(ITreeItemList* list, int index);
  virtual void ItemSet(ITreeItemList* list, int index);
  virtual void Clear();

  void BeforeDestruction() override;

protected:
  TCustomTreeItemList* FItems;

private:
  // Hooks copied into child lists may outlive the tree (an item moved to
  // another tree); they reach the tree only through this link.
  struct THookTarget {
    TCustomTree* Tree;
  };

  void HookItems();
  void Report(IChangeNotifier* notifier, ITreeItemList* list, IPtr<ITreeItem> item, int index);

  IPtr<IInterface> FOwner;
  IPtr<IChangeNotifier> FItemReplacedNotifier;
  IPtr<IChangeNotifier> FItemSetNotifier;
  IPtr<IChangeNotifier> FItemDeletingNotifier;
  IPtr<IChangeNotifier> FListChangedNotifier;
  IPtr<IChangeNotifier> FItemAddedNotifier;
  std::shared_ptr<THookTarget> FHookTarget;
};

// A tree that lives by its reference count.
class TInterfacedTree : public TCustomTree {
  BV_CLASS(TInterfacedTree, TCustomTree)
public:
  TInterfacedTree() { BecomeReferenceCounted(); }
};

// Steps through a tree in pre-order; starts before the first item.
class TITreeEnumerator : public TObject {
  BV_CLASS(TITreeEnumerator, TObject)
public:
  explicit TITreeEnumerator(IPtr<ITree> tree) : FTree(std::move(tree)) {}

  // False once the walk has passed the last item.
  bool MoveNext();
  IPtr<ITreeItem> GetCurrent() const { return FCurrent; }
  IPtr<ITree> GetTree() const { return FTree; }

private:
  IPtr<ITreeItem> FCurrent;
  IPtr<ITree> FTree;
  bool FFinished = false;
};

// Walks over any tree built on the tree interfaces. Results are nil at the
// ends of a walk instead of errors.
// The class reference of TTreeImplement. The first ten walks are virtual
// class functions, in this order, which a descendant may redefine; the
// others are fixed and reach the tree through the virtual ones, so they
// follow a descendant's redefinitions when called on its class:
//   ClassOf<TTreeImplement>()->CountItems(tree);
struct TTreeImplementClass : TClass {
  using TClass::TClass;

  // Puts the items of source into target: appended when insertIndex is -1,
  // else inserted from insertIndex on. With copy, an item that supports
  // ICloneable is copied; any other item is moved: taken out of the list it
  // is in (target included, the insert index corrected for it) without
  // losing its owner or children. Source is a selection: items that source
  // itself owns raise EListError before anything changes, as they would end
  // up in both lists.
  virtual void MoveItems(ITreeItemList* source, ITreeItemList* target, int insertIndex, bool copy) const = 0;
  // Inserts newItem into item's owner list at item's index; nothing when item has no list.
  virtual void InsertBefore(ITreeItem* newItem, ITreeItem* item) const = 0;
  virtual IPtr<ITreeItem> GetFirstItem(ITree* tree) const = 0;
  // The last item in pre-order.
  virtual IPtr<ITreeItem> GetLastItem(ITree* tree) const = 0;
  // The last child, then repeatedly the last child of that; nil without children.
  virtual IPtr<ITreeItem> GetLastDescendant(ITreeItem* item) const = 0;
  // Pre-order successor: the first child when intoChildren, else the next
  // sibling, else the next sibling of the nearest ancestor that has one.
  // Without item, the first item of the tree.
  virtual IPtr<ITreeItem> GetNextItem(ITree* tree, ITreeItem* item, bool intoChildren) const = 0;
  // Pre-order predecessor: the previous sibling's last descendant, else the
  // previous sibling, else the parent item.
  virtual IPtr<ITreeItem> GetPreviousItem(ITree* tree, ITreeItem* item) const = 0;
  virtual IPtr<ITreeItem> GetNextSibling(ITreeItem* item) const = 0;
  virtual IPtr<ITreeItem> GetPreviousSibling(ITreeItem* item) const = 0;
  virtual IPtr<ITreeItem> GetFirstChildOrNextSibling(ITreeItem* item) const = 0;

  // -1 when the item is in no item list.
  int IndexInParent(ITreeItem* item) const;
  IPtr<ITreeItemList> GetOwnerList(ITreeItem* item) const;
  // Nil at the top level, whose list belongs to the tree.
  IPtr<ITreeItem> GetParentItem(ITreeItem* item) const;
  bool FindParentItem(ITreeItem* item, IPtr<ITreeItem>& parent) const;
  // 1-based indexes from the top level down, joined by "." ("1.3.2"); empty
  // for an item in no list.
  std::string GetItemPath(ITreeItem* item) const;
  // Items on all levels: the first item, then GetNextItem into children.
  int CountItems(ITree* tree) const;
};

// The walks over any tree built on the tree interfaces. A descendant
// redefines a walk by declaring a static function of the same name and
// arguments; self is the class the call was made on, through which the walks
// reach one another.
class TTreeImplement : public TObject {
public:
  using MetaIntf = TTreeImplementClass;
  template <class T, class M>
  struct MetaImpl : TObject::MetaImpl<T, M> {
    void MoveItems(ITreeItemList* source, ITreeItemList* target, int insertIndex, bool copy) const override {
      T::MoveItems(this, source, target, insertIndex, copy);
    }
    void InsertBefore(ITreeItem* newItem, ITreeItem* item) const override { T::InsertBefore(this, newItem, item); }
    IPtr<ITreeItem> GetFirstItem(ITree* tree) const override { return T::GetFirstItem(this, tree); }
    IPtr<ITreeItem> GetLastItem(ITree* tree) const override { return T::GetLastItem(this, tree); }
    IPtr<ITreeItem> GetLastDescendant(ITreeItem* item) const override { return T::GetLastDescendant(this, item); }
    IPtr<ITreeItem> GetNextItem(ITree* tree, ITreeItem* item, bool intoChildren) const override {
      return T::GetNextItem(this, tree, item, intoChildren);
    }
    IPtr<ITreeItem> GetPreviousItem(ITree* tree, ITreeItem* item) const override {
      return T::GetPreviousItem(this, tree, item);
    }
    IPtr<ITreeItem> GetNextSibling(ITreeItem* item) const override { return T::GetNextSibling(this, item); }
    IPtr<ITreeItem> GetPreviousSibling(ITreeItem* item) const override { return T::GetPreviousSibling(this, item); }
    IPtr<ITreeItem> GetFirstChildOrNextSibling(ITreeItem* item) const override {
      return T::GetFirstChildOrNextSibling(this, item);
    }
  };
  BV_CLASS(TTreeImplement, TObject)
public:
  using Self = const TTreeImplementClass*;
  static void MoveItems(Self self, ITreeItemList* source, ITreeItemList* target, int insertIndex, bool copy);
  static void InsertBefore(Self self, ITreeItem* newItem, ITreeItem* item);
  static IPtr<ITreeItem> GetFirstItem(Self self, ITree* tree);
  static IPtr<ITreeItem> GetLastItem(Self self, ITree* tree);
  static IPtr<ITreeItem> GetLastDescendant(Self self, ITreeItem* item);
  static IPtr<ITreeItem> GetNextItem(Self self, ITree* tree, ITreeItem* item, bool intoChildren);
  static IPtr<ITreeItem> GetPreviousItem(Self self, ITree* tree, ITreeItem* item);
  static IPtr<ITreeItem> GetNextSibling(Self self, ITreeItem* item);
  static IPtr<ITreeItem> GetPreviousSibling(Self self, ITreeItem* item);
  static IPtr<ITreeItem> GetFirstChildOrNextSibling(Self self, ITreeItem* item);
};

// True when the object behind intf (through IImplementingObject) inherits
// from cls; false for nil or an interface without an implementing object.
bool ObjectInheritsFrom(IInterface* intf, const TClass* cls);
TObject* GetImplementingObject(IInterface* intf);
// The first object up intf's chain of owners that inherits from cls; nullptr
// when the chain ends first.
TObject* FindOwnerObject(IInterface* intf, const TClass* cls);
