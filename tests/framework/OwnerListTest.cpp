/*
 * Checks that an owning TOwnerList makes itself the owner of what is added and takes that back
 * before freeing it, while a non-owning list leaves owners alone. Items note in the global
 * ownerAtDeath whether they still had an owner when destroyed, so one vector shows both how many
 * were freed and in what state; the fixture empties it before each test. A list that is still
 * referenced refuses to be freed, so the owner links have to go first.
 */
#include "framework/OwnerList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the items saw of their owner when they were freed.
std::vector<bool> ownerAtDeath;

// An owned object that implements IHasOwner itself.
class TOwnedItem : public TSwitchableReference, public IHasOwner {
  BV_CLASS(TOwnedItem, TSwitchableReference)
  BV_INTERFACES(TSwitchableReference, IHasOwner)
public:
  // Runs while FOwner is still alive, since members are destroyed after the destructor's body;
  // false means the list had already cleared it.
  ~TOwnedItem() override { ownerAtDeath.push_back(bool(FOwner)); }
  IPtr<IInterface> GetOwner() override { return FOwner; }
  void SetOwner(IInterface* owner) override { FOwner = owner; }

private:
  IPtr<IInterface> FOwner;
};

// An owned object that hands IHasOwner over to a THasOwnerImplement.
class TDelegatingItem : public TSwitchableReference {
  BV_CLASS(TDelegatingItem, TSwitchableReference)
public:
  TDelegatingItem() : FHasOwner(NewObject<THasOwnerImplement>()) {}
  HRESULT QueryInterface(const TGUID& iid, void** obj) override {
    // Just this one id is diverted, so the owner the list sets ends up in the helper object, not
    // in the item.
    if (iid == IIDOf<IHasOwner>()) return FHasOwner->QueryInterface(iid, obj);
    return TSwitchableReference::QueryInterface(iid, obj);
  }
  IPtr<IInterface> Owner() { return FHasOwner->GetOwner(); }

private:
  IPtr<THasOwnerImplement> FHasOwner;
};

IInterface* AsOwner(TOwnerList* list) { return static_cast<IInterface*>(list); }

class OwnerListTest : public ::testing::Test {
protected:
  void SetUp() override { ownerAtDeath.clear(); }
};

TEST_F(OwnerListTest, OwningListSetsOwnersAndClearsThemBeforeFreeing) {
  auto* list = NewObject<TOwnerList>();
  auto* first = NewObject<TOwnedItem>();
  auto* second = NewObject<TOwnedItem>();
  auto* delegating = NewObject<TDelegatingItem>();
  list->Add(first);
  // Inserting at the front makes the order second, first, delegating, so index 0 below is second
  // and, once that is gone, first.
  list->Insert(0, second);
  list->Add(delegating);
  EXPECT_TRUE(SameObject(first->GetOwner().get(), AsOwner(list)));
  EXPECT_TRUE(SameObject(second->GetOwner().get(), AsOwner(list)));
  EXPECT_TRUE(SameObject(delegating->Owner().get(), AsOwner(list)));

  list->Delete(0);  // second
  EXPECT_EQ(ownerAtDeath, (std::vector<bool>{false}));

  auto* replacement = NewObject<TOwnedItem>();
  list->SetItem(0, replacement);  // first is freed, replacement owned
  EXPECT_EQ(ownerAtDeath, (std::vector<bool>{false, false}));
  EXPECT_TRUE(SameObject(replacement->GetOwner().get(), AsOwner(list)));

  EXPECT_EQ(list->Extract(delegating), delegating);  // leaves the list alive and without owner
  EXPECT_FALSE(delegating->Owner());
  delegating->Free();

  list->Free();  // the last item loses its owner, so the list is no longer referenced
  // The entries are second, first and replacement; TDelegatingItem records nothing.
  EXPECT_EQ(ownerAtDeath, (std::vector<bool>{false, false, false}));
}

TEST_F(OwnerListTest, FreeingClearsOwnersWithoutEvents) {
  auto* list = NewObject<TOwnerList>();
  int events = 0;
  list->OnChange = [&events](TObject*) { ++events; };
  list->OnDeleting = [&events](TObject*, int) { ++events; };
  list->OnBeginUpdate = [&events](TObject*) { ++events; };
  list->OnEndUpdate = [&events](TObject*) { ++events; };
  list->Add(NewObject<TOwnedItem>());
  list->Add(NewObject<TOwnedItem>());
  // Filling the list may raise events too; the reset leaves just those of Free to be counted.
  events = 0;
  list->Free();
  EXPECT_EQ(events, 0);
  EXPECT_EQ(ownerAtDeath, (std::vector<bool>{false, false}));
}

TEST_F(OwnerListTest, NonOwningListNeverTouchesOwners) {
  auto* owning = NewObject<TOwnerList>();
  auto* selection = NewObject<TOwnerList>(false);
  auto* item = NewObject<TOwnedItem>();
  owning->Add(item);
  selection->Add(item);
  // Storing an item over itself must neither free it nor take away the owner set by the other
  // list.
  selection->SetItem(0, item);
  EXPECT_TRUE(SameObject(item->GetOwner().get(), AsOwner(owning)));
  selection->Delete(0);
  selection->Add(item);
  selection->Clear();
  EXPECT_TRUE(SameObject(item->GetOwner().get(), AsOwner(owning)));
  EXPECT_TRUE(ownerAtDeath.empty());
  selection->Free();
  owning->Free();
  EXPECT_EQ(ownerAtDeath, (std::vector<bool>{false}));
}

TEST_F(OwnerListTest, AListStillReferencedFromOutsideRefusesToBeFreed) {
  auto* list = NewObject<TOwnerList>();
  IPtr<IInterface> outside(AsOwner(list));
  try {
    list->Free();
    FAIL() << "freed while referenced";
  } catch (const Exception& e) {
    // The 2 is the list's own resting reference plus the one held by outside.
    EXPECT_EQ(e.Message(), "Interface wird noch referenziert! 2 Klasse: TOwnerList");
  }
  // The refused Free left the list intact, so dropping this reference is enough for the next call
  // to succeed.
  outside = nullptr;
  list->Free();
}

}  // namespace
