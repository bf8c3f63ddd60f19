#include "framework/ImageIndexList.h"

#include <gtest/gtest.h>

namespace {

class TIconA : public TObject {
  BV_CLASS(TIconA, TObject)
};
class TIconB : public TIconA {
  BV_CLASS(TIconB, TIconA)
};

TEST(ImageIndexList, FindsTheFirstEntryOfTheVeryKey) {
  TImageIndexList list;
  EXPECT_EQ(list.IndexOfKey(ClassOf<TIconA>()), -1);
  EXPECT_EQ(list.Add(ClassOf<TIconA>(), 7), 0);
  EXPECT_EQ(list.Add(ClassOf<TIconB>(), 3), 1);
  EXPECT_EQ(list.Add(ClassOf<TIconA>(), 9), 2);  // a later entry of the same key is never found
  EXPECT_EQ(list.Add(nullptr, 5), 3);
  EXPECT_EQ(list.IndexOfKey(ClassOf<TIconA>()), 7);
  EXPECT_EQ(list.IndexOfKey(ClassOf<TIconB>()), 3);  // a descendant is a key of its own
  EXPECT_EQ(list.IndexOfKey(nullptr), 5);
  EXPECT_EQ(list.IndexOfKey(ClassOf<TObject>()), -1);
  EXPECT_EQ(list.GetEntry(1)->Key, ClassOf<TIconB>());
}

// The entries are freed when deleted, cleared or with the list (the
// sanitizer build reports a leak otherwise).
TEST(ImageIndexList, OwnsItsEntries) {
  TImageIndexList* list = NewObject<TImageIndexList>();
  for (int i = 0; i < 4; ++i) list->Add(list, i);
  list->Delete(0);
  EXPECT_EQ(list->IndexOfKey(list), 1);
  list->Clear();
  EXPECT_EQ(list->IndexOfKey(list), -1);
  list->Add(list, 0);
  list->Free();

  TImageIndexList onStack;
  onStack.Add(&onStack, 0);
}

}  // namespace
