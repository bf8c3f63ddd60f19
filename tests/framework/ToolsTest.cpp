/*
 * Checks file name validation and two number lists: editing by index, sorting, copying, and
 * EListError for an index out of range.
 */
#include "framework/Tools.h"

#include "framework/vcl/InterfaceList.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ToolsTest, IsValidFileNameCharsNeitherTrimsNorRejectsADot) {
  EXPECT_TRUE(IsValidFileNameChars("."));
  EXPECT_TRUE(IsValidFileNameChars(" . "));
  EXPECT_FALSE(IsValidFileNameChars(""));
  EXPECT_FALSE(IsValidFileNameChars("a:b"));
  EXPECT_FALSE(IsValidFileName(" . "));
}

TEST(ToolsTest, IntegerList) {
  TIntegerList list;
  EXPECT_EQ(list.Add(30), 0);
  EXPECT_EQ(list.Add(10), 1);
  list.Insert(1, 20);
  // Index 3 equals the count and appends, giving 30, 20, 10, 5. Sorted, with 5 replaced by 7 and
  // 10 deleted, 7, 20, 30 remain.
  list.Insert(3, 5);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.IndexOf(20), 1);
  EXPECT_EQ(list.IndexOf(99), -1);
  list.Sort();
  EXPECT_EQ(list.GetItem(0), 5);
  EXPECT_EQ(list.GetItem(3), 30);
  list.SetItem(0, 7);
  list.Delete(1);

  TIntegerList copy;
  copy.Add(1);
  copy.CopyFrom(list);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_EQ(copy.GetItem(0), 7);
  EXPECT_EQ(copy.GetItem(1), 20);
  // Copying a list onto itself must not empty it first.
  copy.CopyFrom(copy);
  EXPECT_EQ(copy.Count(), 3);

  EXPECT_THROW(list.GetItem(3), EListError);
  EXPECT_THROW(list.SetItem(-1, 0), EListError);
  EXPECT_THROW(list.Insert(5, 0), EListError);
}

TEST(ToolsTest, ExtendedListSortUnique) {
  TExtendedList list;
  for (const long double value : {1.0L, 2.0L, 1.0L}) list.Add(value);
  list.SortUnique();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItem(0), 1.0L);
  EXPECT_EQ(list.GetItem(1), 2.0L);

  // Values that differ only beyond double precision stay apart.
  TExtendedList fine;
  // Needs a long double wider than double, in which this sum would round to 1. NaN is sorted to
  // the end.
  fine.Add(1.0L + 1e-18L);
  fine.Add(1.0L);
  fine.Add(std::nanl(""));
  fine.Add(1.0L);
  fine.SortUnique();
  ASSERT_EQ(fine.Count(), 3);
  EXPECT_EQ(fine.GetItem(0), 1.0L);
  EXPECT_EQ(fine.GetItem(1), 1.0L + 1e-18L);
  EXPECT_TRUE(std::isnan(fine.GetItem(2)));

  // Adding a list to itself doubles the two items it had at the start and then stops.
  list.AddList(list);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_THROW(list.GetItem(4), EListError);
}

}  // namespace
