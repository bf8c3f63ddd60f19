// The integer list: its edits, index errors, runs, average, clone and assign.
#include "browser/services/IntegerListImp.h"
#include "browser/services/PathImp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

// Adds the values in the order given, so {3, 1} holds 3 at index 0.
IPtr<IIntegerList> NewList(std::initializer_list<std::int32_t> values) {
  IPtr<IIntegerList> list(NewObject<TInterfacedIntegerList>());
  for (std::int32_t v : values) list->Add(v);
  return list;
}

IPtr<IPath> PathOf(std::initializer_list<std::int32_t> values) {
  IPtr<IPath> path = NewPath();
  for (std::int32_t v : values) path->Add(v);
  return path;
}

// Reads through the interface alone, so the same check serves plain lists and paths. The pointer
// is borrowed for the call.
std::vector<std::int32_t> ValuesOf(IIntegerList* list) {
  std::vector<std::int32_t> values;
  for (int i = 0; i < list->GetCount(); ++i) values.push_back(list->GetItem(i));
  return values;
}

TEST(IntegerListTest, EditsKeepTheOrderAndAnswerIndexes) {
  IPtr<IIntegerList> list = NewList({});
  EXPECT_EQ(list->Add(5), 0);
  EXPECT_EQ(list->Add(0), 1);  // 0 is a value like any other
  EXPECT_EQ(list->Add(-7), 2);
  list->Insert(0, 9);
  list->Insert(list->GetCount(), 5);  // at the end appends
  EXPECT_EQ(ValuesOf(list.get()), (std::vector<std::int32_t>{9, 5, 0, -7, 5}));
  EXPECT_EQ(list->IndexOf(5), 1);
  EXPECT_EQ(list->IndexOf(0), 2);
  EXPECT_EQ(list->IndexOf(42), -1);
  // The list goes from 9, 5, 0, -7, 5 to 9, 5, 3, -7, 5. Remove(5) then takes the 5 at index 1,
  // and Delete(0) takes the 9.
  list->SetItem(2, 3);
  EXPECT_EQ(list->Remove(5), 1);  // the first of two
  EXPECT_EQ(list->Remove(42), -1);
  list->Delete(0);
  EXPECT_EQ(ValuesOf(list.get()), (std::vector<std::int32_t>{3, -7, 5}));
  list->Sort();
  EXPECT_EQ(ValuesOf(list.get()), (std::vector<std::int32_t>{-7, 3, 5}));
  list->Clear();
  EXPECT_EQ(list->GetCount(), 0);
}

TEST(IntegerListTest, IndexesOutsideTheListRaiseTheListError) {
  IPtr<IIntegerList> list = NewList({1, 2});
  EXPECT_THROW(list->GetItem(2), EListError);
  EXPECT_THROW(list->GetItem(-1), EListError);
  EXPECT_THROW(list->SetItem(2, 0), EListError);
  EXPECT_THROW(list->Delete(2), EListError);
  // Insert accepts one index more than the other calls, the count itself, so with two items 2
  // would append and 3 is the first to fail.
  EXPECT_THROW(list->Insert(3, 0), EListError);
  // The failed calls have changed nothing.
  EXPECT_EQ(ValuesOf(list.get()), (std::vector<std::int32_t>{1, 2}));
}

TEST(IntegerListTest, AddRangeStepsUpToTheEnd) {
  struct Case {
    std::int32_t From, To, Step;
    std::vector<std::int32_t> Expected;
  };
  const Case cases[] = {
      {1, 10, 3, {1, 4, 7, 10}},
      {1, 10, -3, {1, 4, 7, 10}},  // the step's magnitude counts
      {1, 9, 3, {1, 4, 7}},
      {4, 4, 1, {4}},
      {5, 1, 1, {}},  // no value of the run lies at or below the end
      {INT_MAX - 2, INT_MAX, 2, {INT_MAX - 2, INT_MAX}},  // ends without wrapping around
      {-3, 0, INT_MIN, {-3}},
  };
  // The step INT_MIN has the magnitude 2147483648, which does not fit in 32 bits. Counted from -3
  // it passes the end 0 at once, so only -3 is added.
  for (const Case& c : cases) {
    IPtr<IIntegerList> list = NewList({});
    list->AddRange(c.From, c.To, c.Step);
    EXPECT_EQ(ValuesOf(list.get()), c.Expected) << c.From << ".." << c.To << " step " << c.Step;
  }
  IPtr<IIntegerList> list = NewList({8});
  EXPECT_THROW(list->AddRange(1, 3, 0), EListError);
  // A step of 0 would never reach the end; it is refused before any value is added.
  EXPECT_EQ(ValuesOf(list.get()), (std::vector<std::int32_t>{8}));
}

TEST(IntegerListTest, AverageSumsIn64BitsAndTruncatesTowardZero) {
  // The sum 4294967294 does not fit in 32 bits, yet its half, 2147483647, does.
  EXPECT_EQ(NewList({INT_MAX, INT_MAX})->GetAverage(), INT_MAX);
  EXPECT_EQ(NewList({INT_MIN, INT_MIN})->GetAverage(), INT_MIN);
  // -3 / 2 is -1.5 and becomes -1; rounding down would give -2.
  EXPECT_EQ(NewList({-3, 0})->GetAverage(), -1);
  EXPECT_EQ(NewList({3, 0})->GetAverage(), 1);
  // Without items there is nothing to divide by, and the answer is 0.
  EXPECT_EQ(NewList({})->GetAverage(), 0);
}

TEST(IntegerListTest, CloneKeepsTheClassAndTheValues) {
  IPtr<IIntegerList> list = NewList({3, 1});
  IPtr<IIntegerList> copy;
  list->Clone(copy);
  ASSERT_TRUE(copy);
  EXPECT_FALSE(SameObject(copy.get(), list.get()));
  EXPECT_FALSE(Query<IPath>(copy));
  EXPECT_EQ(ValuesOf(copy.get()), ValuesOf(list.get()));

  IPtr<IPath> path = PathOf({1, 2});
  IPtr<IIntegerList> pathCopy;
  path->Clone(pathCopy);
  // Clone answers an IIntegerList, but the object behind it has to be a path still, which the
  // query shows.
  IPtr<IPath> asPath = Query<IPath>(pathCopy);
  ASSERT_TRUE(asPath);
  EXPECT_EQ(ValuesOf(asPath.get()), (std::vector<std::int32_t>{1, 2}));
  IPtr<IPath> cloned;
  path->ClonePath(cloned);
  ASSERT_TRUE(cloned);
  cloned->Add(3);  // a copy, not the same list
  EXPECT_EQ(path->GetCount(), 2);

  // Assign replaces; assigning a list to itself keeps it.
  copy->Assign(path.get());
  EXPECT_EQ(ValuesOf(copy.get()), (std::vector<std::int32_t>{1, 2}));
  // An Assign that cleared the target first would empty its own source here.
  copy->Assign(copy.get());
  EXPECT_EQ(ValuesOf(copy.get()), (std::vector<std::int32_t>{1, 2}));
}

}  // namespace
