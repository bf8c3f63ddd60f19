#include "framework/GUIDListImp.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr TGUID First = TGUID::Literal("{11111111-0000-0000-0000-000000000001}");
constexpr TGUID Second = TGUID::Literal("{22222222-0000-0000-0000-000000000002}");

IPtr<IGUIDList> NewGUIDList() { return IPtr<IGUIDList>(NewObject<TGUIDList>()); }

TEST(GUIDListTest, AcceptsDuplicatesAfterConstruction) {
  IPtr<IGUIDList> list = NewGUIDList();
  EXPECT_EQ(list->GetDuplicates(), dupAccept);
  EXPECT_EQ(list->Add(First), 0);
  EXPECT_EQ(list->Add(First), 1);
  list->Insert(0, Second);
  EXPECT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->IndexOf(First), 1);  // the first equal item
  EXPECT_EQ(list->IndexOf(GUID_NULL), -1);
}

TEST(GUIDListTest, IgnorePolicyKeepsTheItemThere) {
  IPtr<IGUIDList> list = NewGUIDList();
  list->SetDuplicates(dupIgnore);
  list->Add(First);
  EXPECT_EQ(list->Add(First), 0);
  EXPECT_EQ(list->GetCount(), 1);
  list->Insert(0, First);
  EXPECT_EQ(list->GetCount(), 1);
  list->Insert(0, Second);
  EXPECT_EQ(list->IndexOf(Second), 0);
}

TEST(GUIDListTest, ErrorPolicyRaisesAndAddsNothing) {
  IPtr<IGUIDList> list = NewGUIDList();
  list->SetDuplicates(dupError);
  list->Add(First);
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      if (attempt == 0)
        list->Add(First);
      else
        list->Insert(0, First);
      FAIL() << "a duplicate was accepted";
    } catch (const EListError& error) {
      EXPECT_EQ(error.Message(), "Duplikate in Liste nicht erlaubt");
    }
  }
  EXPECT_EQ(list->GetCount(), 1);
}

TEST(GUIDListTest, ItemsAreTheListsOwnCopies) {
  IPtr<IGUIDList> list = NewGUIDList();
  TGUID guid = First;
  list->Add(guid);
  guid = Second;
  TGUID read;
  list->GetItem(0, read);
  EXPECT_EQ(read, First);
  list->SetItem(0, Second);
  list->GetItem(0, read);
  EXPECT_EQ(read, Second);
  list->Add(First);
  list->Delete(0);
  list->GetItem(0, read);
  EXPECT_EQ(read, First);

  EXPECT_THROW(list->GetItem(1, read), EListError);
  EXPECT_THROW(list->SetItem(-1, First), EListError);
  EXPECT_THROW(list->Delete(1), EListError);
  EXPECT_THROW(list->Insert(3, Second), EListError);
  list->Clear();
  EXPECT_EQ(list->GetCount(), 0);
}

TEST(GUIDListTest, CompareItemsOrdersByFields) {
  TGUIDList* list = NewObject<TGUIDList>();
  IPtr<IGUIDList> hold(list);
  list->Add(Second);
  list->Add(First);
  list->Add(Second);
  EXPECT_GT(list->CompareItems(0, 1), 0);
  EXPECT_LT(list->CompareItems(1, 0), 0);
  EXPECT_EQ(list->CompareItems(0, 2), 0);
}

TEST(GUIDListTest, CreatorMakesANewListEachTime) {
  IPtr<ICreator> creator(MakeRef<TIGUIDListCreator>());
  IPtr<IGUIDList> a = Query<IGUIDList>(creator->CreateInterface());
  IPtr<IGUIDList> b = Query<IGUIDList>(creator->CreateInterface());
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_FALSE(SameObject(a.get(), b.get()));
  EXPECT_EQ(a->GetCount(), 0);
}

TEST(GenerateGUIDTest, RandomVersion4GUIDs) {
  std::set<TGUID> seen;
  for (int i = 0; i < 1000; ++i) {
    TGUID guid = GenerateGUID();
    EXPECT_EQ(guid.D3 >> 12, 4);
    EXPECT_EQ(guid.D4[0] & 0xC0, 0x80);
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 1000u);
  std::string text = GUIDToString(GenerateGUID());
  EXPECT_EQ(text[15], '4');
}

}  // namespace
