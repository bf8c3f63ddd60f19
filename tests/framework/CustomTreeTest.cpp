/*
 * Checks the item tree: walking it, moving items, reporting changes and freeing what is no longer
 * held. Items sit in lists, and an item may have a child list of its own; a tree's lists own their
 * items, while a selection made by CreateItemList only refers to them. The walks are called
 * through a class reference, so a derived class can redefine some and change others built on them.
 * The itemsAlive counter shows when items are freed, and TRecorder turns notifications into text
 * that can be compared.
 */
#include "framework/CloneableInt.h"
#include "framework/CustomTree.h"
#include "platform/MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts living TNamedItem objects, derived ones included. It is a plain int, so items must not be
// created or destroyed in two threads at once.
int itemsAlive = 0;

class TNamedItem : public TCustomTreeItem {
  BV_CLASS(TNamedItem, TCustomTreeItem)
public:
  explicit TNamedItem(std::string name) : Name(std::move(name)) { ++itemsAlive; }
  ~TNamedItem() override { --itemsAlive; }
  std::string Name;
};

class TCloneableItem : public TNamedItem, public ICloneable {
  BV_CLASS(TCloneableItem, TNamedItem)
  BV_INTERFACES(TNamedItem, ICloneable)
public:
  using TNamedItem::TNamedItem;
  // Copies the name alone, without children. The added apostrophe tells the copy from its
  // original: K becomes K'.
  IPtr<IInterface> Clone() override {
    // The item reaches IInterface through both ITreeItem and ICloneable, so the cast picks one
    // path for the conversion.
    return Query<IInterface>(static_cast<ITreeItem*>(NewObject<TCloneableItem>(Name + "'")));
  }
};

// The returned reference keeps the item alive after the list lets go of it. Tests that expect an
// item to be freed must drop that reference first.
template <class TItem = TNamedItem>
IPtr<ITreeItem> AddItem(ITreeItemList* list, const std::string& name) {
  IPtr<ITreeItem> item(NewObject<TItem>(name));
  list->Add(item.get());
  return item;
}

std::string NameOf(ITreeItem* item) {
  // The cast is unchecked, so only trees built from TNamedItem and its descendants may be passed
  // in.
  return item ? static_cast<TNamedItem*>(item->GetImplementingObject())->Name : "nil";
}
std::string NameOf(const IPtr<ITreeItem>& item) { return NameOf(item.get()); }

// The walks of the base class, called as TTreeImplement's class functions.
const TTreeImplementClass* const Walks = ClassOf<TTreeImplement>();

std::string Names(ITreeItemList* list) {
  std::string names;
  for (int i = 0; i < list->GetCount(); ++i) {
    if (i) names += ' ';
    names += NameOf(list->GetItem(i));
  }
  return names;
}

// A(A1, A2), B
class CustomTreeTest : public ::testing::Test {
protected:
  void SetUp() override {
    itemsAlive = 0;
    tree = IPtr<ITree>(NewObject<TInterfacedTree>());
    top = tree->GetItems();
    A = AddItem(top.get(), "A");
    // The first call creates A's child list and the next one returns the same list, so A1 and A2
    // become siblings.
    A1 = AddItem(A->GetOrCreateChildren().get(), "A1");
    A2 = AddItem(A->GetOrCreateChildren().get(), "A2");
    B = AddItem(top.get(), "B");
  }
  void TearDown() override {
    // The fixture's own references go first, then the tree. A count other than 0 afterwards means
    // that something still holds an item, such as a cycle between item and list.
    A = A1 = A2 = B = nullptr;
    top = nullptr;
    tree = nullptr;
    EXPECT_EQ(itemsAlive, 0);
  }

  IPtr<ITree> tree;
  IPtr<ITreeItemList> top;
  IPtr<ITreeItem> A, A1, A2, B;
};

TEST_F(CustomTreeTest, PreOrderWalkCountAndPaths) {
  std::vector<std::string> walk;
  IPtr<ITreeItem> item;
  // A null item starts the walk before the first one. The loop also records the null that ends it,
  // hence the closing "nil".
  do {
    item = Walks->GetNextItem(tree.get(), item.get(), true);
    walk.push_back(NameOf(item));
  } while (item);
  EXPECT_EQ(walk, (std::vector<std::string>{"A", "A1", "A2", "B", "nil"}));
  EXPECT_EQ(Walks->CountItems(tree.get()), 4);

  // The caller owns the enumerator, so it is put into a unique_ptr at once.
  std::unique_ptr<TITreeEnumerator> enumerator(Query<ITreeEnumerable>(tree)->GetEnumerator());
  std::string enumerated;
  while (enumerator->MoveNext()) enumerated += NameOf(enumerator->GetCurrent());
  EXPECT_EQ(enumerated, "AA1A2B");
  EXPECT_FALSE(enumerator->MoveNext());

  // Paths count from 1 at each level: A2 is the second child of the first top item.
  EXPECT_EQ(Walks->GetItemPath(A2.get()), "1.2");
  EXPECT_EQ(Walks->GetItemPath(B.get()), "2");
  IPtr<ITreeItem> loose(NewObject<TNamedItem>("loose"));
  EXPECT_EQ(Walks->GetItemPath(loose.get()), "");
  // A3 becomes A's third child and x its first. The next line climbs from x back to A3 and adds
  // A32 as its second child, giving 1.3.2.
  auto deep = AddItem(AddItem(A->GetOrCreateChildren().get(), "A3")->GetOrCreateChildren().get(), "x");
  deep = AddItem(Walks->GetParentItem(deep.get())->GetOrCreateChildren().get(), "A32");
  EXPECT_EQ(Walks->GetItemPath(deep.get()), "1.3.2");
}

TEST_F(CustomTreeTest, NeighboursParentsAndEnds) {
  struct Case {
    const char* what;
    IPtr<ITreeItem> result;
    std::string expected;
  };
  IPtr<ITreeItem> parent;
  // The walks run while the array is built, before the tree is changed further down. Going back
  // from B leads to A2, the last item in A's subtree, not to A itself.
  const Case cases[] = {
      {"first", Walks->GetFirstItem(tree.get()), "A"},
      {"last", Walks->GetLastItem(tree.get()), "B"},
      {"previous of B", Walks->GetPreviousItem(tree.get(), B.get()), "A2"},
      {"previous of A1", Walks->GetPreviousItem(tree.get(), A1.get()), "A"},
      {"previous of A", Walks->GetPreviousItem(tree.get(), A.get()), "nil"},
      {"next of A over children", Walks->GetNextItem(tree.get(), A.get(), false), "B"},
      {"next of B", Walks->GetNextItem(tree.get(), B.get(), true), "nil"},
      {"last descendant of A", Walks->GetLastDescendant(A.get()), "A2"},
      {"last descendant of B", Walks->GetLastDescendant(B.get()), "nil"},
      {"next sibling of A1", Walks->GetNextSibling(A1.get()), "A2"},
      {"next sibling of A2", Walks->GetNextSibling(A2.get()), "nil"},
      {"previous sibling of A1", Walks->GetPreviousSibling(A1.get()), "nil"},
      {"first child of A", Walks->GetFirstChildOrNextSibling(A.get()), "A1"},
      {"first child of A1", Walks->GetFirstChildOrNextSibling(A1.get()), "A2"},
      {"parent of A2", Walks->GetParentItem(A2.get()), "A"},
      {"parent of A", Walks->GetParentItem(A.get()), "nil"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameOf(c.result), c.expected) << c.what;

  EXPECT_TRUE(Walks->FindParentItem(A1.get(), parent));
  EXPECT_EQ(NameOf(parent), "A");
  // A failed search also clears the output, which still held A from the call before.
  EXPECT_FALSE(Walks->FindParentItem(B.get(), parent));
  EXPECT_FALSE(parent);
  EXPECT_EQ(Walks->IndexInParent(A2.get()), 1);
  IPtr<ITreeItem> loose(NewObject<TNamedItem>("loose"));
  EXPECT_EQ(Walks->IndexInParent(loose.get()), -1);
  EXPECT_TRUE(SameObject(Walks->GetOwnerList(A1.get()).get(), A->GetChildren().get()));

  // The target list is not passed; it is found through A2's owner.
  Walks->InsertBefore(loose.get(), A2.get());
  EXPECT_EQ(Names(A->GetChildren().get()), "A1 loose A2");
  EXPECT_TRUE(B->GetOrCreateChildren());  // an empty child list is no child
  EXPECT_FALSE(B->HasChildren());
  EXPECT_EQ(NameOf(Walks->GetNextItem(tree.get(), B.get(), true)), "nil");

  IPtr<ITree> empty(NewObject<TInterfacedTree>());
  EXPECT_FALSE(Walks->GetFirstItem(empty.get()));
  EXPECT_FALSE(Walks->GetLastItem(empty.get()));
  // A belongs to another tree and has a successor there, but the empty tree passed in yields
  // nothing.
  EXPECT_FALSE(Walks->GetNextItem(empty.get(), A.get(), true));
  EXPECT_EQ(Walks->CountItems(empty.get()), 0);
}

// Walks that stay on the top level. Redefining two of the virtual walks must
// change the walks built on them when those are called on this class.
class TTopLevelWalks : public TTreeImplement {
  BV_CLASS(TTopLevelWalks, TTreeImplement)
public:
  // Self is the class the walk was called on, so calls made through it reach the redefined
  // versions.
  static IPtr<ITreeItem> GetNextItem(Self self, ITree* tree, ITreeItem* item, bool) {
    // Ignores the caller's flag and always steps over children. Handing self on keeps the derived
    // class in effect inside the inherited walk.
    return TTreeImplement::GetNextItem(self, tree, item, false);
  }
  // Null means there are no descendants, so a backward step stops at the sibling itself: from B it
  // reaches A, not A2.
  static IPtr<ITreeItem> GetLastDescendant(Self, ITreeItem*) { return nullptr; }
};

TEST_F(CustomTreeTest, RedefinedWalksReachTheWalksBuiltOnThem) {
  // Without B1 both classes would name B as the last item and that comparison would show nothing.
  AddItem(B->GetOrCreateChildren().get(), "B1");
  const TTreeImplementClass* topLevel = ClassOf<TTopLevelWalks>();
  EXPECT_EQ(topLevel->CountItems(tree.get()), 2);
  EXPECT_EQ(NameOf(topLevel->GetPreviousItem(tree.get(), B.get())), "A");
  EXPECT_EQ(NameOf(topLevel->GetLastItem(tree.get())), "B");
  EXPECT_EQ(NameOf(topLevel->GetFirstChildOrNextSibling(A.get())), "A1");  // not redefined
  // The base class keeps its own walks.
  EXPECT_EQ(Walks->CountItems(tree.get()), 5);
  EXPECT_EQ(NameOf(Walks->GetPreviousItem(tree.get(), B.get())), "A2");
  EXPECT_EQ(NameOf(Walks->GetLastItem(tree.get())), "B1");
}

// Writes what the five notifiers of a tree report as
// "<notifier> <list's item or top> <index> <item>".
class TRecorder {
public:
  explicit TRecorder(ITree* tree) : FTree(tree) {
    auto notifiers = Query<ITreeChangeNotifiers>(tree);
    // The order must match kinds in Heard, because the position in this list is subscribed as the
    // user value and used there as an index.
    FNotifiers = {notifiers->GetListChangedNotifier(), notifiers->GetItemAddedNotifier(),
                  notifiers->GetItemDeletingNotifier(), notifiers->GetItemReplacedNotifier(),
                  notifiers->GetItemSetNotifier()};
    for (std::size_t i = 0; i < FNotifiers.size(); ++i)
      FNotifiers[i]->Subscribe(TChangeHandler::Of<&TRecorder::Heard>(this), static_cast<std::intptr_t>(i));
  }
  ~TRecorder() {
    // The handlers are bound to this object, so they must be gone before it is.
    for (auto& notifier : FNotifiers) notifier->Unsubscribe(TChangeHandler::Of<&TRecorder::Heard>(this));
  }

  std::vector<std::string> Log;
  bool OnlyMainThread = true;

private:
  void Heard(IInterface* sender, std::intptr_t code, std::intptr_t userValue) {
    static const char* kinds[] = {"changed", "added", "deleting", "replaced", "set"};
    // The code carries a pointer-sized value that leads to the details of the change. The text is
    // built at once, inside the handler.
    const TTreeChangeNotifierInfo& info = GetTreeChangeNotifierInfo(code);
    EXPECT_TRUE(SameObject(sender, FTree));
    EXPECT_TRUE(SameObject(info.Tree.get(), FTree));
    // The top list is not owned by an item, so the query gives null and the entry reads "top".
    auto listItem = Query<ITreeItem>(info.List->GetOwner());
    Log.push_back(std::string(kinds[userValue]) + " " + (listItem ? NameOf(listItem) : "top") + " " +
                  std::to_string(info.Index) + " " + NameOf(info.Item));
    // Once a call has come from another thread the flag stays false, whatever follows.
    OnlyMainThread = OnlyMainThread && IsMainThread();
  }

  // A plain pointer without a reference, so the recorder does not prolong the tree's life and has
  // to go before the tree.
  ITree* FTree;
  std::vector<IPtr<IChangeNotifier>> FNotifiers;
};

using TLog = std::vector<std::string>;

TEST_F(CustomTreeTest, ChangesOnEveryLevelReachTheTreesNotifiers) {
  TRecorder recorder(tree.get());
  AddItem(A->GetChildren().get(), "A3");
  // One Add reports three times: set, added, and a general change that names no item and has index
  // -1. A3 lands at 2, behind A1 and A2.
  EXPECT_EQ(recorder.Log, (TLog{"set A 2 A3", "added A 2 A3", "changed A -1 nil"}));

  recorder.Log.clear();
  // The deleting report names the index but no item, hence "deleting A 0 nil".
  A->GetChildren()->Delete(0);
  top->SetItem(1, IPtr<ITreeItem>(NewObject<TNamedItem>("C")).get());
  // An item that reports its own change appears as replaced, without a set entry. A2 is at index 0
  // because A1 was deleted above.
  Query<IChangeableItem>(A2)->Changed();
  EXPECT_EQ(recorder.Log, (TLog{"deleting A 0 nil", "changed A -1 nil", "set top 1 C", "replaced top 1 C",
                                "changed top -1 nil", "replaced A 0 A2", "changed A -1 nil"}));

  // A grandchild list made below a child list inherits the hooks too.
  recorder.Log.clear();
  AddItem(A2->GetOrCreateChildren().get(), "A21");
  EXPECT_EQ(recorder.Log, (TLog{"set A2 0 A21", "added A2 0 A21", "changed A2 -1 nil"}));
}

TEST_F(CustomTreeTest, ChangesMadeInAWorkerAreReportedOnTheMainThread) {
  TRecorder recorder(tree.get());
  std::atomic<bool> done = false;
  std::thread worker([&] {
    AddItem(A->GetChildren().get(), "W");
    done = true;
    WakeMainThread();
  });
  // Adding the item raises notifications that wait for the main thread, so they must be drained
  // here before the join.
  WaitDraining([&] { return done.load(); });
  worker.join();
  EXPECT_EQ(recorder.Log, (TLog{"set A 2 W", "added A 2 W", "changed A -1 nil"}));
  EXPECT_TRUE(recorder.OnlyMainThread);
}

TEST_F(CustomTreeTest, ChildListsMovedToAnotherTreeOutliveTheTreeTheyWereMadeIn) {
  IPtr<ITree> other(NewObject<TInterfacedTree>());
  auto selection = other->CreateItemList();
  selection->Add(A.get());
  Walks->MoveItems(selection.get(), other->GetItems().get(), -1, false);
  // Together with the next line this drops the last references to the first tree. A and its child
  // list now live in the other one.
  top = nullptr;
  tree = nullptr;
  AddItem(A->GetChildren().get(), "A3");  // its hooks still lead to the freed tree
  // A came over with A1 and A2, and A3 was added afterwards; B was not part of the selection.
  EXPECT_EQ(Walks->CountItems(other.get()), 4);
}

TEST_F(CustomTreeTest, RemovedItemStillReferencedSurvivesWithoutOwnerAndChildren) {
  IPtr<ITreeItemList> keptChildren = A->GetChildren();
  A1 = A2 = nullptr;  // only the child list holds them now
  // Remove returns the index the item had, here 0. The list gives up its reference, while the
  // fixture still holds A.
  EXPECT_EQ(top->Remove(A.get()), 0);
  EXPECT_EQ(itemsAlive, 2);  // A and B; A's children were freed with its child list
  EXPECT_FALSE(A->GetOwner());
  EXPECT_FALSE(A->GetChildren());
  EXPECT_FALSE(A->HasChildren());
  // The child list someone kept is emptied and detached, and lives on with that reference.
  EXPECT_EQ(keptChildren->GetCount(), 0);
  EXPECT_FALSE(keptChildren->GetOwner());

  // B moved up to index 0 when A was removed.
  top->Delete(0);  // B, referenced only by the fixture
  B = nullptr;
  EXPECT_EQ(itemsAlive, 1);
  EXPECT_EQ(top->GetCount(), 0);
}

TEST_F(CustomTreeTest, ItemsLeaveAnOwningListButAreNotFreedByIt) {
  auto selection = tree->CreateItemList();
  EXPECT_FALSE(selection->GetOwnsObjects());
  selection->Add(A1.get());
  selection->Add(B.get());
  EXPECT_EQ(selection->IndexOf(B.get()), 1);
  EXPECT_EQ(NameOf(selection->GetItem(1)), "B");
  selection->Clear();  // a selection takes nothing from the tree
  EXPECT_EQ(NameOf(Walks->GetParentItem(A1.get())), "A");
  EXPECT_EQ(Walks->CountItems(tree.get()), 4);

  // Removing A from its owning list also detaches A's own child list, so A1 loses its owner
  // although it was never in top.
  top->Clear();
  EXPECT_EQ(itemsAlive, 4);  // all still referenced by the fixture
  EXPECT_FALSE(A->GetChildren());
  EXPECT_FALSE(A1->GetOwner());
}

TEST_F(CustomTreeTest, MoveWithinTargetLandsAtTheRequestedPlace) {
  auto C = AddItem(top.get(), "C");
  auto D = AddItem(top.get(), "D");
  auto selection = tree->CreateItemList();
  selection->Add(A.get());
  // The target index counts positions before anything is taken out. In A B C D, 3 means "before
  // D"; with A removed D slides to 2, and A must land there to give B C A D.
  Walks->MoveItems(selection.get(), top.get(), 3, false);  // before D
  EXPECT_EQ(Names(top.get()), "B C A D");
  EXPECT_EQ(Names(A->GetChildren().get()), "A1 A2");  // children travel along

  // The selection still lists what was moved, so it has to be emptied or A would be moved again.
  selection->Clear();
  selection->Add(B.get());
  selection->Add(C.get());
  // 4 is the item count before the move, thus the end. Taking out B and C leaves A D, and both are
  // appended in the selection's order.
  Walks->MoveItems(selection.get(), top.get(), 4, false);  // to the end, order kept
  EXPECT_EQ(Names(top.get()), "A D B C");

  selection->Clear();
  selection->Add(A1.get());
  Walks->MoveItems(selection.get(), top.get(), -1, false);  // out of a third list
  EXPECT_EQ(Names(top.get()), "A D B C A1");
  EXPECT_EQ(Names(A->GetChildren().get()), "A2");
  EXPECT_TRUE(SameObject(A1->GetOwner().get(), top.get()));
  EXPECT_EQ(Names(selection.get()), "A1");
}

TEST_F(CustomTreeTest, MoveWithCopyClonesWhatCanBeCloned) {
  auto cloneable = AddItem<TCloneableItem>(top.get(), "K");
  auto selection = tree->CreateItemList();
  selection->Add(cloneable.get());
  selection->Add(A2.get());
  Walks->MoveItems(selection.get(), B->GetOrCreateChildren().get(), -1, true);
  EXPECT_EQ(Names(top.get()), "A B K");
  // K' is the clone and K stays in the top list. An item that cannot be cloned is moved even
  // though a copy was asked for.
  EXPECT_EQ(Names(B->GetChildren().get()), "K' A2");  // A2 cannot be cloned, so it moves
  EXPECT_EQ(Names(A->GetChildren().get()), "A1");
}

TEST_F(CustomTreeTest, MoveOutOfAnOwningSourceIsRefused) {
  // Source would keep its items and target would get them as well.
  EXPECT_THROW(Walks->MoveItems(A->GetChildren().get(), top.get(), -1, false), EListError);
  // Both lists are unchanged, so the refusal comes before the first item is touched.
  EXPECT_EQ(Names(top.get()), "A B");
  EXPECT_EQ(Names(A->GetChildren().get()), "A1 A2");
}

TEST_F(CustomTreeTest, OwnersAndImplementingObjects) {
  TObject* treeObject = tree->GetImplementingObject();
  EXPECT_EQ(FindOwnerObject(A1.get(), ClassOf<TCustomTree>()), treeObject);
  // The search begins at the owner, not at the item itself: A1 is a TCustomTreeItem too, yet A is
  // found.
  EXPECT_EQ(FindOwnerObject(A1.get(), ClassOf<TCustomTreeItem>()), A->GetImplementingObject());
  EXPECT_EQ(FindOwnerObject(A1.get(), ClassOf<TCloneableItem>()), nullptr);
  EXPECT_TRUE(ObjectInheritsFrom(top.get(), ClassOf<TOwnerList>()));
  EXPECT_FALSE(ObjectInheritsFrom(A.get(), ClassOf<TCloneableItem>()));
  EXPECT_FALSE(ObjectInheritsFrom(nullptr, ClassOf<TObject>()));
  auto notifier = Query<ITreeChangeNotifiers>(tree)->GetItemAddedNotifier();
  // The notifier offers no implementing object, and the free function answers with null for it.
  EXPECT_EQ(GetImplementingObject(notifier.get()), nullptr);
}

TEST(CustomTreeLifeTest, OwnedTreeIsFreedByItsHolderAndTakesItsItems) {
  itemsAlive = 0;
  // Held by a plain pointer, so this tree lives until Free is called and not until a last
  // interface reference goes.
  auto* tree = NewObject<TCustomTree>();
  EXPECT_EQ(tree->GetRefCount(), 1);  // its own list does not count
  {
    IPtr<ITree> intf(static_cast<ITree*>(tree));
    auto item = AddItem(tree->GetItems().get(), "A");
    AddItem(item->GetOrCreateChildren().get(), "A1");
    // intf still refers to the tree, so Free throws and leaves it intact for the second attempt
    // below.
    EXPECT_THROW(tree->Free(), Exception);  // still referenced
  }
  // The references from the block are gone, so it is the tree's own lists that keep both items
  // alive.
  EXPECT_EQ(itemsAlive, 2);
  tree->Free();
  EXPECT_EQ(itemsAlive, 0);
}

TEST(CustomTreeLifeTest, FreeStandingItemDiesWithItsChildren) {
  itemsAlive = 0;
  {
    IPtr<ITreeItem> item(NewObject<TNamedItem>("loose"));
    auto children = item->GetOrCreateChildren();
    EXPECT_TRUE(children->GetOwnsObjects());
    AddItem(children.get(), "child");
    EXPECT_TRUE(item->HasChildren());
  }
  // The child has a list that leads back to its parent. If that link counted as a reference, the
  // two would keep each other alive and the count would stay at 2.
  EXPECT_EQ(itemsAlive, 0);
}

}  // namespace
