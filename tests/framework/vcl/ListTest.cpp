/*
 * Exercises a pointer list and an object list that owns what it holds. A recording subclass logs
 * each notification as text, so one comparison at the end checks both the events and their order.
 * The ownership tests count living objects in the shared counter alive, which constructors raise
 * and destructors lower; each of them resets it to 0 first because earlier tests may have changed
 * it.
 */
#include "framework/InterfaceImp.h"
#include "framework/vcl/List.h"
#include "framework/vcl/ObjectList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the list tells it.
class TRecordingList : public TList {
  BV_CLASS(TRecordingList, TList)
public:
  std::vector<std::string> Log;

protected:
  void Notify(void* item, TListNotification action) override {
    // Indexed by the notification's numeric value, so the order must match the enumeration: 0
    // added, 1 extracted, 2 deleted.
    static const char* names[] = {"added", "extracted", "deleted"};
    Log.push_back(std::string(names[action]) + " " + *static_cast<std::string*>(item));
  }
};

TEST(ListTest, NotifyHearsEveryItemThatEntersOrLeaves) {
  std::string a = "a", b = "b", c = "c";
  TRecordingList list;
  list.Add(&a);
  list.Add(nullptr);  // nil items are not announced
  list.Insert(0, &b);
  // The list is b, a, nil here; replacing the nil logs only "added c", with no "deleted" before
  // it.
  list.Put(2, &c);
  EXPECT_EQ(list.Extract(&a), &a);
  EXPECT_EQ(list.Remove(&a), -1);
  list.Delete(0);
  list.Clear();
  EXPECT_EQ(list.Log, (std::vector<std::string>{"added a", "added b", "added c", "extracted a", "deleted b",
                                                 "deleted c"}));
}

TEST(ListTest, OrderOperationsAndIndexErrors) {
  int values[] = {3, 1, 2, 1};
  TList list;
  // The reference matters: the list stores addresses, and a copy would give it the loop
  // variable's.
  for (int& v : values) list.Add(&v);
  list.Sort([](void* x, void* y) { return *static_cast<int*>(x) - *static_cast<int*>(y); });
  EXPECT_EQ(list.Get(0), &values[1]);  // stable: the first 1 stays first
  EXPECT_EQ(list.Get(1), &values[3]);
  EXPECT_EQ(list.Last(), &values[0]);
  // Sorted values are 1, 1, 2, 3. The move makes them 3, 1, 1, 2, and the exchange 2, 1, 1, 3.
  list.Move(3, 0);
  EXPECT_EQ(list.First(), &values[0]);
  list.Exchange(0, 3);
  EXPECT_EQ(list.IndexOf(&values[0]), 3);
  list.SetCount(6);
  EXPECT_EQ(list.Get(5), nullptr);

  try {
    list.Get(6);
    FAIL();
  } catch (const EListError& error) {
    EXPECT_EQ(error.Message(), "Listenindex überschreitet das Maximum (6)");
  }
  EXPECT_THROW(list.Delete(-1), EListError);
  EXPECT_THROW(list.Insert(7, nullptr), EListError);
  EXPECT_THROW(list.Exchange(0, 6), EListError);
  EXPECT_THROW(list.SetCount(-1), EListError);
  TList empty;
  EXPECT_THROW(empty.First(), EListError);
}

int alive = 0;

class TCounted : public TObject {
  BV_CLASS(TCounted, TObject)
public:
  TCounted() { ++alive; }
  ~TCounted() override { --alive; }
};

class TStubborn : public TInterfaceImp {
  BV_CLASS(TStubborn, TInterfaceImp)
public:
  TStubborn() { ++alive; }
  ~TStubborn() override { --alive; }
};

TEST(ObjectListTest, OwnsItsObjectsUntilTheyAreExtracted) {
  alive = 0;
  auto* list = NewObject<TObjectList>();
  TObject* kept = NewObject<TCounted>();
  list->Add(NewObject<TCounted>());
  list->Add(kept);
  list->Add(NewObject<TCounted>());
  list->Delete(0);
  EXPECT_EQ(alive, 2);
  EXPECT_EQ(list->Extract(kept), kept);
  // The new object raises the count from 2 to 3, and freeing the replaced one lowers it to 2
  // again.
  list->Put(0, NewObject<TCounted>());  // the old one is freed
  EXPECT_EQ(alive, 2);
  list->Free();
  EXPECT_EQ(alive, 1);
  kept->Free();

  // A list built with false does not own its items, so a stack object may go in; Clear must not
  // destroy it.
  TObjectList borrowing(false);
  TCounted local;
  borrowing.Add(&local);
  borrowing.Clear();
  EXPECT_EQ(alive, 1);
}

TEST(ObjectListTest, AnObjectThatRefusesToDieStaysAliveAndTheErrorIsReported) {
  alive = 0;
  IPtr<TStubborn> held = MakeRef<TStubborn>();
  auto* list = NewObject<TObjectList>();
  list->Add(held.get());
  EXPECT_THROW(list->Free(), Exception);  // the list let go of it and stays
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(alive, 1);
  // The failed Free already emptied the list, so nothing can refuse this time and the list itself
  // goes.
  list->Free();
  held = nullptr;
  EXPECT_EQ(alive, 0);

  // Destroyed without Free, the list cannot raise: the object still lives.
  held = MakeRef<TStubborn>();
  {
    TObjectList scoped;
    scoped.Add(held.get());
  }
  EXPECT_EQ(alive, 1);
}

}  // namespace
