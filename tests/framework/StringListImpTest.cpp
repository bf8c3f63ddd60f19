/*
 * Checks the string hash, the string lists built on it and on interfaces, and saving a list to a
 * file. The hashed list answers IndexOf and IndexOfName from indexes that have to follow each
 * change of lines, case rule or separator, so the tests look up, change and look up again. Changes
 * mostly go through the interfaces while the results are also read from the object behind them.
 * The last parts cover the reference count during and after construction and the bytes a saved
 * list has on disk.
 */
#include "framework/InterfaceImp.h"
#include "framework/StringListImp.h"
#include "framework/vcl/FileErrors.h"
#include "framework/vcl/WholeFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

IPtr<TInterfacedHashedStringList> HashedListOf(std::initializer_list<const char*> lines) {
  auto list = MakeRef<TInterfacedHashedStringList>();
  for (const char* line : lines) list->Add(line);
  return list;
}

TEST(StringHashTest, HashValuesAndLookups) {
  struct Case {
    const char* key;
    std::uint32_t hash;
  } cases[] = {{"", 0}, {"A", 65}, {"AB", (65u << 2) ^ 66u}, {"ABC", (((65u << 2) ^ 66u) << 2) ^ 67u}};
  // Each step turns the value left by two bits and xors in the next byte. For "AB" that is 260 ^
  // 66 = 326, and for "ABC" 1304 ^ 67 = 1371.
  for (const auto& c : cases) EXPECT_EQ(TStringHash::HashOf(c.key), c.hash) << c.key;
  // Bits shifted out at the top come back at the bottom.
  std::string seventeen(17, '\x80');
  std::uint32_t h = 0;
  // Seventeen bytes mean sixteen turns after the first, 32 bits in all: the first byte's bit 7
  // comes full circle to bit 7. A plain shift would lose it.
  for (int i = 0; i < 17; ++i) h = ((h << 2) | (h >> 30)) ^ 0x80u;
  EXPECT_EQ(TStringHash::HashOf(seventeen), h);
  EXPECT_EQ(TStringHash::HashOf("\xFF"), 255u);  // bytes count unsigned

  TStringHash hash;
  hash.Add("key", 1);
  hash.Add("A", 2);
  hash.Add("key", 3);  // stored twice: the later value is found
  EXPECT_EQ(hash.ValueOf("key"), 3);
  EXPECT_EQ(hash.ValueOf("A"), 2);
  EXPECT_EQ(hash.ValueOf("a"), -1);  // keys compare exactly
  EXPECT_EQ(hash.ValueOf(""), -1);
  // Another key in the bucket of "A" (65): the chain keeps them apart.
  std::string sameBucket("\x10\x01", 2);
  // (16 << 2) ^ 1 is 65, the very hash of "A", so only comparing the keys themselves can separate
  // the two.
  ASSERT_EQ(TStringHash::HashOf(sameBucket) % 256, 65u);
  hash.Add(sameBucket, 4);
  EXPECT_EQ(hash.ValueOf("A"), 2);
  EXPECT_EQ(hash.ValueOf(sameBucket), 4);
  hash.Clear();
  EXPECT_EQ(hash.ValueOf("key"), -1);
}

TEST(InterfacedHashedStringListTest, HashedLookupAnswersTheLastOfEqualLines) {
  // Not case-sensitive: "A" and "a" are equal; the index answers the line
  // added to it last, the plain lookup the first.
  auto hashed = HashedListOf({"A", "b", "a"});
  EXPECT_EQ(hashed->IndexOf("A"), 2);
  EXPECT_EQ(hashed->IndexOf("a"), 2);
  EXPECT_EQ(hashed->TStringList::IndexOf("a"), 0);
  EXPECT_EQ(hashed->IndexOf("B"), 1);
  EXPECT_EQ(hashed->IndexOf("c"), -1);

  // No line changes here, yet the index does have to: built without regard to case it would still
  // find "b" for "B".
  hashed->SetCaseSensitive(true);
  EXPECT_EQ(hashed->IndexOf("a"), 2);
  EXPECT_EQ(hashed->IndexOf("B"), -1);

  // The same folding as the plain comparison: dotless and dotted i find each other.
  auto turkish = HashedListOf({"İSTANBUL", "ıIi", "ΣΟΦΟΣ"});
  for (const char* probe : {"istanbul", "İstanbul", "iii", "IIİ", "σοφοσ", "\u03C3\u03BF\u03C6\u03BF\u03C2"}) {
    // Comparing with the plain lookup alone would also pass if both found nothing, hence the
    // second check for a real line.
    EXPECT_EQ(turkish->IndexOf(probe), turkish->TStringList::IndexOf(probe)) << probe;
    EXPECT_GE(turkish->IndexOf(probe), 0) << probe;
  }
}

TEST(InterfacedHashedStringListTest, EveryChangeRefreshesTheIndexes) {
  auto list = HashedListOf({"one", "two", "three"});
  IPtr<IStringList> strings = list;
  // Looks up before the first change, so that an index left as it was would give itself away
  // afterwards.
  EXPECT_EQ(list->IndexOf("two"), 1);
  strings->Put(1, "zwei");
  EXPECT_EQ(list->IndexOf("two"), -1);
  EXPECT_EQ(list->IndexOf("ZWEI"), 1);
  strings->Delete(0);
  EXPECT_EQ(list->IndexOf("three"), 1);
  strings->Insert(0, "null");
  // The lines are "null", "zwei", "three" before the exchange, so "null" moves from 0 to 2.
  strings->Exchange(0, 2);
  EXPECT_EQ(list->IndexOf("null"), 2);
  strings->SetText("x\r\ny");
  EXPECT_EQ(list->IndexOf("y"), 1);
  strings->Clear();
  EXPECT_EQ(list->IndexOf("x"), -1);
}

TEST(InterfacedHashedStringListTest, NamesAndValuesThroughTheInterface) {
  auto list = HashedListOf({"Key=value", "Key", "other=1", "key=later"});
  IPtr<IHashedStringList> hashed = Query<IHashedStringList>(list.get());
  ASSERT_TRUE(hashed);
  // Line 1 is the bare name and not indexed; of the two named lines the last wins.
  EXPECT_EQ(hashed->IndexOfName("Key"), 3);
  EXPECT_EQ(hashed->IndexOfName("KEY"), 3);
  EXPECT_EQ(hashed->IndexOfName("value"), -1);
  EXPECT_EQ(hashed->GetValue("key"), "later");
  // A bare "Key" after the named line doesn't take its place in the index, although it comes last.
  EXPECT_EQ(HashedListOf({"Key=value", "Key"})->IndexOfName("Key"), 0);
  EXPECT_EQ(hashed->GetValueFromIndex(-1), "");
  EXPECT_EQ(hashed->GetValueFromIndex(1), "");

  hashed->SetValue("other", "2");
  EXPECT_EQ(hashed->GetValue("other"), "2");
  // An empty value removes the line. "Key", "other=2" and "key=later" remain, which moves the last
  // one from 3 to 2.
  hashed->SetValueFromIndex(0, "");  // deletes line 0
  EXPECT_EQ(hashed->GetCount(), 3);
  EXPECT_EQ(hashed->IndexOfName("key"), 2);
  // An index of -1 adds a line, and as it has no name the line begins with the separator.
  hashed->SetValueFromIndex(-1, "appended");
  EXPECT_EQ(list->Get(3), "=appended");

  hashed->SetNameValueSeparator(':');
  EXPECT_EQ(hashed->GetNameValueSeparator(), ':');
  EXPECT_EQ(hashed->IndexOfName("key"), -1);
  list->Add("key:colon");
  EXPECT_EQ(hashed->IndexOfName("key"), 4);
  hashed->Clear();
  EXPECT_EQ(hashed->IndexOfName("key"), -1);
}

TEST(InterfacedStringListTest, InterfaceOperationsAndCustomSort) {
  IPtr<IStringList> list(MakeRef<TInterfacedStringList>());
  list->SetText("c\r\na\r\nb");
  // The list is its own source, so the lines to add must be limited to the three present at the
  // start, or the loop would chase its own end.
  list->AddStrings(list.get());  // texts only, each once
  EXPECT_EQ(list->GetText(), "c\r\na\r\nb\r\nc\r\na\r\nb\r\n");

  IStringList* seen = nullptr;
  list->CustomSort([&](IStringList* sorted, int i, int j) {
    seen = sorted;
    return sorted->Get(j).compare(sorted->Get(i));  // descending
  });
  EXPECT_EQ(seen, list.get());
  EXPECT_EQ(list->GetText(), "c\r\nc\r\nb\r\nb\r\na\r\na\r\n");

  // Sorting puts the lines back in ascending order, a a b b c c. The pairs already there survive,
  // even with dupError set afterwards; only a new Add is refused.
  list->SetSorted(true);
  list->SetDuplicates(dupError);
  EXPECT_TRUE(list->GetSorted());
  EXPECT_EQ(list->GetDuplicates(), dupError);
  EXPECT_THROW(list->Add("B"), EStringListError);
  int index = -1;
  EXPECT_TRUE(list->Find("b", index));
  // Of the two equal lines at 2 and 3 the first is reported.
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list->GetCount(), 6);
  EXPECT_THROW(list->Get(6), EStringListError);
}

int destroyed = 0;

class TWatchedStringList : public TInterfacedHashedStringList {
  BV_CLASS(TWatchedStringList, TInterfacedHashedStringList)
public:
  // Dropping the only reference would destroy the object in the middle of its own constructor. A
  // reference held during construction prevents that, which is why the count reads 1 here and 0
  // once NewObject returns.
  TWatchedStringList() {
    { IPtr<IStringList> self(this); }  // a reference taken and dropped while building
    CountWhileBuilding = GetRefCount();
  }
  ~TWatchedStringList() override { ++destroyed; }
  int CountWhileBuilding = 0;
};

TEST(InterfacedStringListTest, LifeFollowsTheReferenceCount) {
  destroyed = 0;
  TWatchedStringList* raw = NewObject<TWatchedStringList>();
  EXPECT_EQ(raw->CountWhileBuilding, 1);
  EXPECT_EQ(raw->GetRefCount(), 0);
  {
    IPtr<IStringList> strings(raw);
    IPtr<IHashedStringList> hashed = Query<IHashedStringList>(strings);
    IPtr<IInterface> identity = Query<IInterface>(hashed);
    EXPECT_TRUE(SameObject(strings.get(), hashed.get()));
    EXPECT_EQ(identity.get(), raw->AsIInterface());
    // strings, hashed and identity hold one reference each. Free refuses and leaves the object
    // usable, as the Add below shows.
    EXPECT_EQ(raw->GetRefCount(), 3);
    try {
      raw->Free();
      FAIL() << "freed while referenced";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), "Interface wird noch referenziert! 3 TWatchedStringList");
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(strings->Add("still alive"), 0);
  }
  EXPECT_EQ(destroyed, 1);
}

class SaveStringListToFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time out of each other's folder.
    FFolder = std::filesystem::temp_directory_path() / ("SaveStringListToFileTest-" + std::to_string(::getpid()));
    std::filesystem::create_directories(FFolder);
  }
  void TearDown() override { std::filesystem::remove_all(FFolder); }
  std::filesystem::path FFolder;
};

TEST_F(SaveStringListToFileTest, WritesCrLfLinesOrRaisesInOutError) {
  IPtr<IStringList> list(MakeRef<TInterfacedStringList>());
  list->Add("Grüße");
  list->Add("");
  std::string path = (FFolder / "list.txt").string();
  // The file exists beforehand, so the save has to replace its content and not add to it.
  WriteFileAtomically(path, "old content");
  SaveStringListToFile(list.get(), path);
  // The empty second line still gets its own line end, hence two in a row.
  EXPECT_EQ(ReadWholeFile(path), "Grüße\r\n\r\n");
  // The folder "none" is never created, so the file can't be written.
  EXPECT_THROW(SaveStringListToFile(list.get(), (FFolder / "none" / "x.txt").string()), EInOutError);
}

}  // namespace
