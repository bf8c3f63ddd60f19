/*
 * Implements item, list and tree objects that own one another downwards, and stateless walks that
 * need only the tree interfaces. A change in a list runs through its hooks to the tree, which
 * packs it into a TTreeChangeNotifierInfo and passes it to the matching notifier; child lists
 * carry copies of the same hooks. Upward links go from item to list and from list to its parent
 * item or tree, and the walks climb by them. A holder must cut its uncounted link to a list before
 * it dies, as the list may outlive it.
 */
#include "framework/CustomTree.h"

#include "framework/ChangeNotifierImp.h"
#include "framework/CloneableInt.h"
#include "framework/ObjectInterface.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The lists store TObject pointers, so ITreeItem arguments are turned into their objects here; nil
// stays nil.
TObject* ImplementingObjectOf(ITreeItem* item) { return item ? item->GetImplementingObject() : nullptr; }

// Frees a list its holder is done with. When others still reference it (an
// interface kept from GetChildren), the holder's reference is given up
// instead, so the list dies with the last of theirs.
void FreeHeldList(TCustomTreeItemList* list) {
  // The holder link is not counted, so a list that survives its holder would be left pointing at a
  // dead object.
  list->SetHolder(nullptr);
  try {
    list->Free();
  } catch (const Exception&) {
    list->Release();
  }
}

}  // namespace

// --- TCustomTreeItem ---

TCustomTreeItem::~TCustomTreeItem() { FreeChildren(); }

void TCustomTreeItem::SetOwner(IInterface* owner) { FOwner = owner; }

// The owner list answers with ItemChanged, which raises its replaced event; from there the hook
// leads to TCustomTree::ItemReplaced. Without an owner that receives changes, nothing happens.
void TCustomTreeItem::Changed() {
  if (auto receiver = Query<IItemChangeReceiver>(FOwner)) receiver->ItemChanged(this);
}

IPtr<ITreeItemList> TCustomTreeItem::GetOrCreateChildren() {
  if (FChildren == nullptr) {
    auto ownerList = Query<ITreeItemList>(FOwner);
    // An item outside any list gets an owning child list.
    auto* children = NewObject<TCustomTreeItemList>(ownerList ? ownerList->GetOwnsObjects() : true);
    // Hooks exist only in the concrete list class, so the cast is made only after the object
    // behind the owner interface has proved to be one.
    if (ObjectInheritsFrom(FOwner.get(), ClassOf<TCustomTreeItemList>()))
      children->CopyChangeHooks(*static_cast<TCustomTreeItemList*>(::GetImplementingObject(FOwner.get())));
    children->SetHolder(AsIInterface());
    FChildren = children;
  }
  return IPtr<ITreeItemList>(FChildren);
}

void TCustomTreeItem::FreeChildren() {
  // FChildren is cleared before the list is freed, so code reached during the freeing already
  // finds no children, and a second call does nothing.
  if (TCustomTreeItemList* children = std::exchange(FChildren, nullptr)) FreeHeldList(children);
}

IPtr<ITreeItemList> TCustomTreeItem::GetChildren() { return IPtr<ITreeItemList>(FChildren); }

// A child list that exists but is empty counts as no children; the walks rely on this when they
// fetch child 0 without a further check.
bool TCustomTreeItem::HasChildren() { return FChildren != nullptr && FChildren->GetCount() > 0; }

// --- TCustomTreeItemList ---

TCustomTreeItemList::~TCustomTreeItemList() {
  // Items are left only when the list was deleted without Free(); they are
  // released here, where Notify still reaches this class.
  ClearAllEvents();
  while (TOwnerList::GetCount() > 0) TObjectList::Delete(TOwnerList::GetCount() - 1);
  DropOwner();
}

// Both fields are reset before the Release, since that may destroy the old owner and run code that
// looks at this list again. A link set by SetHolder is dropped without a Release.
void TCustomTreeItemList::DropOwner() {
  IInterface* old = std::exchange(FOwner, nullptr);
  bool counted = std::exchange(FOwnerCounted, false);
  if (old && counted) old->Release();
}

IPtr<IInterface> TCustomTreeItemList::GetOwner() { return IPtr<IInterface>(FOwner); }

void TCustomTreeItemList::SetOwner(IInterface* owner) {
  // The new owner is counted before the old one is let go, so setting the same owner again cannot
  // free it in between.
  if (owner) owner->AddRef();
  DropOwner();
  FOwner = owner;
  FOwnerCounted = true;
}

// DropOwner leaves FOwnerCounted false, which marks the new link as one that must not be released.
void TCustomTreeItemList::SetHolder(IInterface* holder) {
  DropOwner();
  FOwner = holder;
}

IPtr<ITreeItem> TCustomTreeItemList::GetItem(int index) {
  return ObjectSupports<ITreeItem>(TOwnerList::GetItem(index));
}

void TCustomTreeItemList::SetItem(int index, ITreeItem* item) { TOwnerList::SetItem(index, ImplementingObjectOf(item)); }

int TCustomTreeItemList::Add(ITreeItem* item) { return TOwnerList::Add(ImplementingObjectOf(item)); }

void TCustomTreeItemList::Insert(int index, ITreeItem* item) { TOwnerList::Insert(index, ImplementingObjectOf(item)); }

int TCustomTreeItemList::IndexOf(ITreeItem* item) {
  TObject* object = ImplementingObjectOf(item);
  // Nil is answered with -1 here and does not reach the search by object.
  return object ? TOwnerList::IndexOf(object) : -1;
}

void TCustomTreeItemList::Delete(int index) { TOwnerList::Delete(index); }

int TCustomTreeItemList::Remove(ITreeItem* item) {
  TObject* object = ImplementingObjectOf(item);
  return object ? TOwnerList::Remove(object) : -1;
}

void TCustomTreeItemList::Clear() { TOwnerList::Clear(); }

void TCustomTreeItemList::ItemChanged(ITreeItem* item) {
  int index = IndexOf(item);
  if (index >= 0) Replaced(index);
}

void TCustomTreeItemList::ReleaseItemOwner(TObject* item) {
  // This early return is what DeleteKeepingItem uses: with ownership switched off, a leaving item
  // keeps its owner and children.
  if (!TOwnerList::GetOwnsObjects()) return;
  TOwnerList::ReleaseItemOwner(item);
  if (auto treeItem = ObjectSupports<ITreeItem>(item)) treeItem->FreeChildren();
}

// The copied functions share the THookTarget of the source, so clearing its Tree silences every
// list that carries them.
void TCustomTreeItemList::CopyChangeHooks(const TObjectListEvent& source) {
  OnChange = source.OnChange;
  OnAdded = source.OnAdded;
  OnDeleting = source.OnDeleting;
  OnReplaced = source.OnReplaced;
  OnItemSet = source.OnItemSet;
}

void TCustomTreeItemList::Notify(void* item, TListNotification action) {
  // Items live by their reference count: the list holds one reference of each
  // and never frees an item itself.
  auto* object = static_cast<TObject*>(item);
  IInterface* identity = GetObjectIInterface(object);
  if (action == lnAdded) {
    if (identity) identity->AddRef();
    return;
  }
  // This must come before the Release: if the list holds the last reference, the item is destroyed
  // there and its owner and children could no longer be reached.
  ReleaseItemOwner(object);
  if (identity) identity->Release();
}

// --- TCustomTree ---

TCustomTree::TCustomTree()
    : FItems(NewObject<TCustomTreeItemList>()),
      FItemReplacedNotifier(NewThreadSafeChangeNotifier()),
      FItemSetNotifier(NewThreadSafeChangeNotifier()),
      FItemDeletingNotifier(NewThreadSafeChangeNotifier()),
      FListChangedNotifier(NewThreadSafeChangeNotifier()),
      FItemAddedNotifier(NewThreadSafeChangeNotifier()),
      FHookTarget(std::make_shared<THookTarget>(THookTarget{this})) {
  // The cast picks one of the several IInterface bases of the tree. HookItems comes last because
  // its functions capture FHookTarget, which must exist by then.
  FItems->SetHolder(static_cast<ITree*>(this));
  HookItems();
}

TCustomTree::~TCustomTree() {
  // Cut first, so that events raised while the items are freed do not call into a tree that is
  // already being destroyed.
  FHookTarget->Tree = nullptr;
  FreeHeldList(FItems);
}

void TCustomTree::BeforeDestruction() {
  TInterfacedPlugin::BeforeDestruction();
  // From here on the list's GetOwner answers nil and hands out no new reference to the dying tree.
  // If the inherited call raises, the link stays in place.
  FItems->SetHolder(nullptr);
}

void TCustomTree::HookItems() {
  // The functions capture this shared link instead of the tree itself, so copies that outlive the
  // tree find Tree null and do nothing.
  std::shared_ptr<THookTarget> target = FHookTarget;
  // The sender is the list that changed, which may be a child list on any level and not FItems.
  // The reference made here lasts until the call it is passed to returns.
  auto listOf = [](TObject* sender) { return ObjectSupports<ITreeItemList>(sender); };
  FItems->OnChange = [target, listOf](TObject* sender) {
    if (target->Tree) target->Tree->ListChanged(listOf(sender).get());
  };
  FItems->OnAdded = [target, listOf](TObject* sender, int index) {
    if (target->Tree) target->Tree->ItemAdded(listOf(sender).get(), index);
  };
  FItems->OnDeleting = [target, listOf](TObject* sender, int index) {
    if (target->Tree) target->Tree->ItemDeleting(listOf(sender).get(), index);
  };
  FItems->OnReplaced = [target, listOf](TObject* sender, int index) {
    if (target->Tree) target->Tree->ItemReplaced(listOf(sender).get(), index);
  };
  FItems->OnItemSet = [target, listOf](TObject* sender, int index) {
    if (target->Tree) target->Tree->ItemSet(listOf(sender).get(), index);
  };
}

IPtr<ITreeItemList> TCustomTree::GetItems() { return IPtr<ITreeItemList>(FItems); }

// The list is non-owning, so items that leave it keep their owner and children, and it has no
// hooks, so the tree does not report its changes.
IPtr<ITreeItemList> TCustomTree::CreateItemList() {
  // The caller's reference is the one the list was made with.
  return IPtr<ITreeItemList>::Attach(NewObject<TCustomTreeItemList>(false));
}

TITreeEnumerator* TCustomTree::GetEnumerator() { return NewObject<TITreeEnumerator>(IPtr<ITree>(this)); }

void TCustomTree::Report(IChangeNotifier* notifier, ITreeItemList* list, IPtr<ITreeItem> item, int index) {
  // The info lives on the stack and its address travels as the change code. Handlers cast it back
  // and must copy what they need, as it is gone once Report returns.
  TTreeChangeNotifierInfo info{IPtr<ITree>(this), IPtr<ITreeItemList>(list), std::move(item), index};
  notifier->Notify(reinterpret_cast<std::intptr_t>(&info), static_cast<ITree*>(this));
}

// A change of the list as a whole has no single item, hence nil and index -1.
void TCustomTree::ListChanged(ITreeItemList* list) { Report(FListChangedNotifier.get(), list, nullptr, -1); }

void TCustomTree::ItemAdded(ITreeItemList* list, int index) {
  Report(FItemAddedNotifier.get(), list, list ? list->GetItem(index) : nullptr, index);
}

void TCustomTree::ItemDeleting(ITreeItemList* list, int index) {
  Report(FItemDeletingNotifier.get(), list, nullptr, index);
}

void TCustomTree::ItemReplaced(ITreeItemList* list, int index) {
  Report(FItemReplacedNotifier.get(), list, list ? list->GetItem(index) : nullptr, index);
}

void TCustomTree::ItemSet(ITreeItemList* list, int index) {
  Report(FItemSetNotifier.get(), list, list ? list->GetItem(index) : nullptr, index);
}

void TCustomTree::Clear() { FItems->Clear(); }

// --- TITreeEnumerator ---

bool TITreeEnumerator::MoveNext() {
  // FCurrent is nil both before the first item and after the last. Without this flag, a call after
  // the end would start the walk again at the first item.
  if (FFinished) return false;
  FCurrent = ClassOf<TTreeImplement>()->GetNextItem(FTree.get(), FCurrent.get(), true);
  FFinished = !FCurrent;
  return !FFinished;
}

// --- unit functions ---

TObject* GetImplementingObject(IInterface* intf) {
  auto implementing = Query<IImplementingObject>(intf);
  return implementing ? implementing->GetImplementingObject() : nullptr;
}

bool ObjectInheritsFrom(IInterface* intf, const TClass* cls) {
  TObject* object = GetImplementingObject(intf);
  return object != nullptr && object->InheritsFrom(cls);
}

// The search begins at the owner of intf, so intf itself is not tested. From a second-level item
// it passes the child list, the parent item and the top-level list before it reaches the tree.
// Owners without an implementing object are stepped over.
TObject* FindOwnerObject(IInterface* intf, const TClass* cls) {
  IPtr<IInterface> current(intf);
  while (auto hasOwner = Query<IHasOwner>(current)) {
    current = hasOwner->GetOwner();
    if (!current) break;
    TObject* object = GetImplementingObject(current.get());
    if (object != nullptr && object->InheritsFrom(cls)) return object;
  }
  return nullptr;
}

// --- TTreeImplement ---

namespace {

// Takes an item out of a list without touching its owner or children: it is
// about to be put into another place.
void DeleteKeepingItem(ITreeItemList* list, int index) {
  bool owns = list->GetOwnsObjects();
  // Switching ownership off makes ReleaseItemOwner return at once. The list still gives up its
  // reference, so the caller must hold one of its own or the item may die here.
  list->SetOwnsObjects(false);
  try {
    list->Delete(index);
  } catch (...) {
    list->SetOwnsObjects(owns);
    throw;
  }
  list->SetOwnsObjects(owns);
}

}  // namespace

void TTreeImplement::MoveItems(Self self, ITreeItemList* source, ITreeItemList* target, int insertIndex, bool copy) {
  if (source == nullptr || target == nullptr) return;
  // This snapshot keeps the items alive between leaving one list and entering the next, and keeps
  // the loop independent of changes to source.
  std::vector<IPtr<ITreeItem>> items;
  for (int i = 0; i < source->GetCount(); ++i) items.push_back(source->GetItem(i));

  auto copied = [copy](ITreeItem* item) { return copy && Supports<ICloneable>(item); };
  for (const auto& item : items) {
    // Items that will be cloned stay where they are, so they may belong to source.
    if (!item || copied(item.get())) continue;
    auto ownerList = self->GetOwnerList(item.get());
    if (ownerList && SameObject(ownerList.get(), source))
      throw EListError("Elemente, die der Quellliste gehören, können nicht verschoben werden");
  }

  for (const auto& item : items) {
    if (!item) continue;
    IPtr<ITreeItem> moving = item;
    IPtr<ICloneable> cloneable;
    if (copy && Supports(item, cloneable)) {
      moving = Query<ITreeItem>(cloneable->Clone());
      if (!moving) continue;
    } else if (auto ownerList = self->GetOwnerList(item.get())) {
      if (SameObject(ownerList.get(), target)) {
        int oldIndex = target->IndexOf(item.get());
        if (oldIndex >= 0) {
          DeleteKeepingItem(target, oldIndex);
          // Taking out an earlier item shifts the insert position down. With target [A, B, C] and
          // insertIndex 2, moving A removes index 0, lowers the position to 1 and gives [B, A, C].
          if (insertIndex != -1 && oldIndex < insertIndex) --insertIndex;
        }
      } else {
        int oldIndex = ownerList->IndexOf(item.get());
        if (oldIndex >= 0) DeleteKeepingItem(ownerList.get(), oldIndex);
      }
    }
    if (insertIndex == -1)
      target->Add(moving.get());
    else
      target->Insert(insertIndex++, moving.get());
  }
}

void TTreeImplement::InsertBefore(Self self, ITreeItem* newItem, ITreeItem* item) {
  auto list = self->GetOwnerList(item);
  if (!list) return;
  int index = list->IndexOf(item);
  if (index >= 0) list->Insert(index, newItem);
}

IPtr<ITreeItem> TTreeImplement::GetFirstItem(Self, ITree* tree) {
  auto items = tree ? tree->GetItems() : nullptr;
  if (!items || items->GetCount() == 0) return nullptr;
  return items->GetItem(0);
}

IPtr<ITreeItem> TTreeImplement::GetLastItem(Self self, ITree* tree) {
  auto items = tree ? tree->GetItems() : nullptr;
  if (!items || items->GetCount() == 0) return nullptr;
  auto last = items->GetItem(items->GetCount() - 1);
  // Nil here means that the last top-level item has no children and is itself the last in
  // pre-order.
  if (auto descendant = self->GetLastDescendant(last.get())) return descendant;
  return last;
}

IPtr<ITreeItem> TTreeImplement::GetLastDescendant(Self, ITreeItem* item) {
  IPtr<ITreeItem> last;
  IPtr<ITreeItemList> children = item ? item->GetChildren() : nullptr;
  while (children && children->GetCount() > 0) {
    last = children->GetItem(children->GetCount() - 1);
    children = last ? last->GetChildren() : nullptr;
  }
  return last;
}

// Take items 1 (with children 1.1 and 1.2) and 2. From 1.2, index 1 is the last in its list, so
// the walk climbs to item 1, whose next sibling is 2. From 2 it climbs to the tree, which is no
// ITreeItem, and the walk ends with nil. Passing intoChildren as false skips the subtree of the
// starting item.
IPtr<ITreeItem> TTreeImplement::GetNextItem(Self self, ITree* tree, ITreeItem* item, bool intoChildren) {
  auto items = tree ? tree->GetItems() : nullptr;
  if (!items || items->GetCount() == 0) return nullptr;
  if (item == nullptr) return items->GetItem(0);
  IPtr<ITreeItem> current(item);
  while (current) {
    if (intoChildren && current->HasChildren()) return current->GetChildren()->GetItem(0);
    auto list = self->GetOwnerList(current.get());
    if (!list) return nullptr;
    int index = list->IndexOf(current.get());
    if (index < 0) return nullptr;  // an owner link to a list the item has left
    if (index + 1 < list->GetCount()) return list->GetItem(index + 1);
    current = Query<ITreeItem>(list->GetOwner());
    // After climbing, the children of current have been visited; entering them again would repeat
    // the walk forever.
    intoChildren = false;
  }
  return nullptr;
}

// The reverse of GetNextItem: with items 1 (children 1.1 and 1.2) and 2, the step from 2 gives
// 1.2, from 1.1 gives 1, and from 1 gives nil.
IPtr<ITreeItem> TTreeImplement::GetPreviousItem(Self self, ITree*, ITreeItem* item) {
  if (item == nullptr) return nullptr;
  if (auto previous = self->GetPreviousSibling(item)) {
    if (auto descendant = self->GetLastDescendant(previous.get())) return descendant;
    return previous;
  }
  return self->GetParentItem(item);
}

IPtr<ITreeItem> TTreeImplement::GetNextSibling(Self self, ITreeItem* item) {
  auto list = self->GetOwnerList(item);
  if (!list) return nullptr;
  int index = list->IndexOf(item);
  // The test for a negative index matters: -1 + 1 would otherwise select the first item of a list
  // that does not contain this one.
  if (index < 0 || index + 1 >= list->GetCount()) return nullptr;
  return list->GetItem(index + 1);
}

IPtr<ITreeItem> TTreeImplement::GetPreviousSibling(Self self, ITreeItem* item) {
  auto list = self->GetOwnerList(item);
  if (!list) return nullptr;
  int index = list->IndexOf(item);
  // Covers both the first item and an item the list does not contain.
  if (index <= 0) return nullptr;
  return list->GetItem(index - 1);
}

// Unlike GetNextItem, this does not climb: a childless last sibling gives nil.
IPtr<ITreeItem> TTreeImplement::GetFirstChildOrNextSibling(Self self, ITreeItem* item) {
  if (item == nullptr) return nullptr;
  if (item->HasChildren()) return item->GetChildren()->GetItem(0);
  return self->GetNextSibling(item);
}

int TTreeImplementClass::IndexInParent(ITreeItem* item) const {
  auto list = GetOwnerList(item);
  return list ? list->IndexOf(item) : -1;
}

IPtr<ITreeItemList> TTreeImplementClass::GetOwnerList(ITreeItem* item) const {
  return item ? Query<ITreeItemList>(item->GetOwner()) : nullptr;
}

IPtr<ITreeItem> TTreeImplementClass::GetParentItem(ITreeItem* item) const {
  auto list = GetOwnerList(item);
  return list ? Query<ITreeItem>(list->GetOwner()) : nullptr;
}

bool TTreeImplementClass::FindParentItem(ITreeItem* item, IPtr<ITreeItem>& parent) const {
  // The out parameter is overwritten in either case and is nil when the result is false.
  parent = GetParentItem(item);
  return bool(parent);
}

std::string TTreeImplementClass::GetItemPath(ITreeItem* item) const {
  std::vector<int> indexes;
  IPtr<ITreeItem> current(item);
  while (current) {
    auto list = GetOwnerList(current.get());
    if (!list) break;
    // Indexes are gathered from the item upwards and read backwards below: the third child of the
    // first top-level item collects 3, then 1, and gives "1.3". An item missing from the list it
    // names as owner contributes 0.
    indexes.push_back(list->IndexOf(current.get()) + 1);
    current = Query<ITreeItem>(list->GetOwner());
  }
  std::string path;
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
    if (!path.empty()) path += '.';
    path += std::to_string(*it);
  }
  return path;
}

int TTreeImplementClass::CountItems(ITree* tree) const {
  int count = 0;
  // GetFirstItem answers nil for a nil or empty tree, so the count is then 0. Each step looks up
  // the item's index again when it moves to a sibling, so the cost grows with the length of the
  // lists.
  for (auto item = GetFirstItem(tree); item; item = GetNextItem(tree, item.get(), true)) ++count;
  return count;
}
