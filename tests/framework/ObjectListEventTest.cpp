/*
 * Checks which events TObjectListEvent raises and in which order, and who frees the items and the
 * list itself. Record ties the events to a log of strings that the tests compare as a whole.
 * Outside a bracket a changing operation ends with its own Change; between BeginUpdate and
 * EndUpdate the changes are folded into one, raised after End. Freed items are counted in a
 * variable shared by all tests, so it is set to 0 before it is used.
 */
#include "framework/ObjectListEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int freed = 0;

class TCounted : public TObject {
  BV_CLASS(TCounted, TObject)
public:
  ~TCounted() override { ++freed; }
};

using TLog = std::vector<std::string>;

// Writes every event of a list into a log as "Name" or "Name index".
void Record(TObjectListEvent& list, TLog& log) {
  list.OnChange = [&log](TObject*) { log.push_back("Change"); };
  list.OnBeginUpdate = [&log](TObject*) { log.push_back("Begin"); };
  list.OnEndUpdate = [&log](TObject*) { log.push_back("End"); };
  // Makes a handler that outlives this function: it refers to the caller's log, which must
  // therefore live as long as the handlers, and copies the pointer to the literal name.
  auto indexed = [&log](const char* name) {
    return [&log, name](TObject*, int index) { log.push_back(std::string(name) + " " + std::to_string(index)); };
  };
  list.OnAdded = indexed("Added");
  list.OnDeleting = indexed("Deleting");
  list.OnReplaced = indexed("Replaced");
  list.OnItemSet = indexed("ItemSet");
}

class ObjectListEventTest : public ::testing::Test {
protected:
  void SetUp() override {
    freed = 0;
    list = NewObject<TObjectListEvent>();
    Record(*list, log);
  }
  // Runs while the log still exists. The list may already be null here, as after
  // FreeingRaisesNoEvents.
  void TearDown() override { FreeAndNil(list); }

  void AddItems(int count) {
    for (int i = 0; i < count; ++i) list->Add(NewObject<TCounted>());
  }

  TObjectListEvent* list = nullptr;
  TLog log;
};

TEST_F(ObjectListEventTest, OneAddRaisesItemSetAddedChange) {
  EXPECT_EQ(list->Add(NewObject<TCounted>()), 0);
  EXPECT_EQ(log, (TLog{"ItemSet 0", "Added 0", "Change"}));
}

TEST_F(ObjectListEventTest, BracketFoldsTenAddsIntoOneChangeAfterEndUpdate) {
  list->BeginUpdate();
  AddItems(10);
  list->EndUpdate();
  TLog expected{"Begin"};
  // ItemSet comes at once for each item even inside the bracket; the Added events are dropped and
  // not made up for later.
  for (int i = 0; i < 10; ++i) expected.push_back("ItemSet " + std::to_string(i));
  expected.push_back("End");
  expected.push_back("Change");
  EXPECT_EQ(log, expected);
  EXPECT_FALSE(list->GetChangePending());
}

TEST_F(ObjectListEventTest, NestedBracketsOpenAndCloseOnceAtTheOutermostLevel) {
  list->BeginUpdate();
  list->BeginUpdate();
  AddItems(1);
  list->EndUpdate();
  // The inner EndUpdate only lowers the count from 2 to 1, so neither End nor Change is due yet.
  EXPECT_EQ(list->GetUpdateCount(), 1);
  EXPECT_EQ(log, (TLog{"Begin", "ItemSet 0"}));
  list->EndUpdate();
  EXPECT_EQ(log, (TLog{"Begin", "ItemSet 0", "End", "Change"}));
}

TEST_F(ObjectListEventTest, EmptyBracketAndUnmatchedEndUpdateRaiseNoChange) {
  list->BeginUpdate();
  list->EndUpdate();
  list->EndUpdate();  // without a bracket: nothing
  EXPECT_EQ(list->GetUpdateCount(), 0);
  EXPECT_EQ(log, (TLog{"Begin", "End"}));
}

TEST_F(ObjectListEventTest, EachOperationRaisesItsEvents) {
  AddItems(3);
  struct Case {
    const char* name;
    std::function<void(TObjectListEvent&)> run;
    TLog expected;
  };
  TCounted* kept = NewObject<TCounted>();
  // The cases share one list, so their order matters: 3 items, 4 after the insert, 3 after the
  // delete. The kept object is therefore added at index 3 and found there by Remove.
  const Case cases[] = {
      {"insert", [](TObjectListEvent& l) { l.Insert(1, NewObject<TCounted>()); }, {"ItemSet 1", "Added 1", "Change"}},
      {"set item", [](TObjectListEvent& l) { l.SetItem(0, NewObject<TCounted>()); },
       {"ItemSet 0", "Replaced 0", "Change"}},
      {"delete", [](TObjectListEvent& l) { l.Delete(2); }, {"Deleting 2", "Change"}},
      {"move", [](TObjectListEvent& l) { l.Move(0, 1); }, {"Change"}},
      {"add kept", [kept](TObjectListEvent& l) { l.Add(kept); }, {"ItemSet 3", "Added 3", "Change"}},
      {"remove", [kept](TObjectListEvent& l) { EXPECT_EQ(l.Remove(kept), 3); }, {"Deleting 3", "Change"}},
      {"remove absent", [](TObjectListEvent& l) { EXPECT_EQ(l.Remove(nullptr), -1); }, {}},
  };
  for (const Case& c : cases) {
    log.clear();
    c.run(*list);
    EXPECT_EQ(log, c.expected) << c.name;
  }
  // The replaced, deleted and removed objects were owned, so they were freed.
  EXPECT_EQ(freed, 3);
}

TEST_F(ObjectListEventTest, BadIndexesFailBeforeAnyEvent) {
  AddItems(2);
  log.clear();
  EXPECT_THROW(list->Delete(2), EListError);
  EXPECT_THROW(list->Delete(-1), EListError);
  EXPECT_THROW(list->SetItem(5, nullptr), EListError);
  // With two items, 2 is the end of the list and 3 lies beyond it. The index has to be checked
  // before an event is raised, or handlers would hear of a change that never happens.
  EXPECT_THROW(list->Insert(3, nullptr), EListError);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(list->GetCount(), 2);
}

TEST_F(ObjectListEventTest, ClearRaisesOneChangeAndFreesOwnedObjects) {
  AddItems(3);
  log.clear();
  list->Clear();
  // Clear brackets itself, so there is no Deleting for the single items.
  EXPECT_EQ(log, (TLog{"Begin", "End", "Change"}));
  EXPECT_EQ(freed, 3);
}

TEST_F(ObjectListEventTest, ItemEventsInsideABracketAreFoldedButItemSetIsNot) {
  AddItems(2);
  log.clear();
  list->BeginUpdate();
  list->SetItem(0, NewObject<TCounted>());
  list->Delete(1);
  list->Move(0, 0);
  list->EndUpdate();
  // Replaced and Deleting are missing because the bracket was open; the one Change stands for all
  // three operations.
  EXPECT_EQ(log, (TLog{"Begin", "ItemSet 0", "End", "Change"}));
}

TEST_F(ObjectListEventTest, ClearEventsKeepsItemSetAndTheBracketEvents) {
  list->BeginUpdate();
  list->ClearEvents();
  // The open bracket is forgotten along with the handlers, so the next BeginUpdate is an outermost
  // one again and raises Begin.
  EXPECT_EQ(list->GetUpdateCount(), 0);
  log.clear();
  AddItems(1);
  list->BeginUpdate();
  list->EndUpdate();
  // Added and Change have lost their handlers, so neither the add nor the bracket logs them.
  EXPECT_EQ(log, (TLog{"ItemSet 0", "Begin", "End"}));
}

TEST_F(ObjectListEventTest, FreeingRaisesNoEvents) {
  AddItems(2);
  log.clear();
  FreeAndNil(list);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(freed, 2);
}

TEST(ObjectListEventLifeTest, InterfaceReferencesKeepTheHolderFromFreeing) {
  // With false the list does not own its items, which the item on the stack below relies on.
  auto* list = NewObject<TObjectListEvent>(false);
  EXPECT_EQ(list->GetRefCount(), 1);  // the holder's
  EXPECT_TRUE(list->Supports(IIDOf<IInterface>()));
  EXPECT_FALSE(list->Supports(IIDOf<IInterfaceList>()));
  {
    IPtr<IInterface> intf = Query<IInterface>(static_cast<IInterface*>(list));
    EXPECT_EQ(list->GetRefCount(), 2);
    try {
      list->Free();
      FAIL() << "freed while referenced";
    } catch (const Exception& e) {
      // The count in the message is 2: the holder's reference and that of intf. The refused Free
      // leaves the list usable.
      EXPECT_EQ(e.Message(), "Interface wird noch referenziert! 2 Klasse: TObjectListEvent");
    }
  }
  EXPECT_EQ(list->GetRefCount(), 1);  // releasing the interface does not free the holder's list
  TCounted item;
  list->Add(&item);  // not owned: survives the list
  // Must come before the end of the scope, where the item is destroyed while the list would still
  // point to it.
  list->Free();
}

TEST(ObjectListEventLifeTest, ReleasingTheHoldersReferenceFreesTheList) {
  freed = 0;
  auto* list = NewObject<TObjectListEvent>();
  list->Add(NewObject<TCounted>());
  // Attach adds no reference of its own, so the count stays at 1 and clearing intf brings it to 0.
  // That frees the list and with it the item it owns.
  IPtr<IInterface> intf = IPtr<IInterface>::Attach(static_cast<IInterface*>(list));  // takes over the holder's
  intf = nullptr;
  EXPECT_EQ(freed, 1);
}

}  // namespace
