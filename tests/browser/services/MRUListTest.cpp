/*
 * Follows lists of recently used entries from memory to the registry and back. Add keeps the
 * newest entry first, the stored text joins the entries with "|" and quotes those that would be
 * split, and saving and loading carry that text as one registry value. The registry tests run in a
 * folder of their own, named by an environment variable, and the registry cache has to be reset
 * whenever that variable changes. The last tests go through the manager, which finds lists by
 * name, up to the list that the host services set up for the browser.
 */
#include "browser/services/BasicMRUList.h"
#include "browser/services/HostServices.h"
#include "browser/services/MRUManagerImp.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Items = std::vector<std::string>;

IPtr<TBasicMRUList> NewList() { return MakeRef<TBasicMRUList>(); }

// Each item is added on top of the one before, so the last one given comes first: {"/b/", "/a b/"}
// gives "/a b/", "/b/".
IPtr<TBasicMRUList> ListOf(const Items& newestLast) {
  IPtr<TBasicMRUList> list = NewList();
  for (const std::string& item : newestLast) list->Add(item);
  return list;
}

// The current user's hive in a folder of its own for each test.
class MRURegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "brisvue-mru-XXXXXX").string();
    // mkdtemp writes the unique name over the X characters in place, so the buffer has to be
    // writable and is copied to FDir only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
    setenv("BRISVUE_REGISTRY_DIR", FDir.c_str(), 1);
    // Without this, values cached from an earlier folder could still be answered.
    ResetRegistryCache();
  }
  void TearDown() override {
    // A test that stopped early may have left the failure switched on, which would spoil the saves
    // of later tests.
    SetRegistrySaveFailureForTest(false);
    unsetenv("BRISVUE_REGISTRY_DIR");
    ResetRegistryCache();
    std::error_code ec;
    // The overload with an error code does not throw when the folder cannot be removed.
    fs::remove_all(FDir, ec);
  }

  // Writes past the list classes, so a load can be tried on text that no list has produced.
  static void WriteUserString(const std::string& key, const std::string& name, const std::string& value) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString(name, value);
  }
  // A missing key and a missing value give different markers, so a test can tell which of the two
  // it met. The key is opened for reading only and is not created by the look.
  static std::string ReadUserString(const std::string& key, const std::string& name) {
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(key)) return "<no key>";
    if (!reg.ValueExists(name)) return "<no value>";
    return reg.ReadString(name);
  }

  std::string FDir;
};

constexpr const char* TestKey = "\\Software\\Vantora\\MRUTest\\";

struct AddCase {
  const char* what;
  int maxCount;
  Items added;  // in order of adding
  Items expected;  // newest first
};

TEST(BasicMRUList, AddKeepsTheNewestFirstWithinTheMaximum) {
  const AddCase cases[] = {
      {"new items go to the top", 9, {"a", "b", "c"}, {"c", "b", "a"}},
      {"the tenth distinct item drops the oldest", 9,
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
       {"10", "9", "8", "7", "6", "5", "4", "3", "2"}},
      {"an existing item moves up without doubling", 9, {"a", "b", "c", "a"}, {"a", "c", "b"}},
      {"the top item added again stays alone", 9, {"a", "b", "b"}, {"b", "a"}},
      {"case differences give two items", 9, {"/Pics/", "/pics/"}, {"/pics/", "/Pics/"}},
      {"an existing item moves up in a full list", 3, {"a", "b", "c", "a", "d"}, {"d", "a", "c"}},
      {"maximum one", 1, {"a", "b"}, {"b"}},
      {"maximum zero keeps the newest", 0, {"a", "b", "c"}, {"c"}},
      {"negative maximum keeps the newest", -4, {"a", "b"}, {"b"}},
      {"empty items count as items", 9, {"", "a", ""}, {"", "a"}},
  };
  // In the full list with maximum 3, adding "a" again turns c, b, a into a, c, b without dropping
  // anything; "d" then pushes out "b", now the oldest.
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.what);
    IPtr<TBasicMRUList> list = NewList();
    list->SetMaxCount(c.maxCount);
    for (const std::string& item : c.added) list->Add(item);
    EXPECT_EQ(list->GetItems(), c.expected);
    // Zero and negative maxima are answered unchanged although one item always stays; the limit is
    // raised only when trimming.
    EXPECT_EQ(list->GetMaxCount(), c.maxCount);  // kept as given
  }
}

TEST(BasicMRUList, ALowerMaximumTrimsAtTheNextAdd) {
  IPtr<TBasicMRUList> list = ListOf({"a", "b", "c", "d", "e"});
  EXPECT_EQ(list->GetMaxCount(), 9);
  list->SetMaxCount(2);
  // Lowering the maximum cuts nothing yet, so five items remain over a limit of two.
  EXPECT_EQ(list->GetCount(), 5);
  list->Add("c");  // an existing item trims nothing
  EXPECT_EQ(list->GetItems(), (Items{"c", "e", "d", "b", "a"}));
  list->Add("f");
  // The new item makes six, and four are dropped from the old end at once to get down to two.
  EXPECT_EQ(list->GetItems(), (Items{"f", "c"}));
  list->Clear();
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(list->GetText(), "");
}

TEST(BasicMRUList, TextEndsEveryItemWithTheSeparator) {
  IPtr<TBasicMRUList> list = ListOf({"/b/", "/a b/"});
  // The default separator is CR LF, and it follows the last item too.
  EXPECT_EQ(list->GetText(), "/a b/\r\n/b/\r\n");
  EXPECT_EQ(list->GetTextSeparated(";"), "/a b/;/b/;");
  EXPECT_EQ(list->GetTextSeparated(" | "), "/a b/ | /b/ | ");
  EXPECT_EQ(list->GetTextSeparated(""), "/a b//b/");
  EXPECT_EQ(NewList()->GetTextSeparated(";"), "");
}

TEST(BasicMRUList, StoredTextQuotesWhatWouldSplit) {
  struct {
    Items items;  // newest first
    const char* stored;
  } const cases[] = {
      {{}, ""},
      {{"/home/pics/"}, "/home/pics/"},
      {{"/a/", "/b/"}, "/a/|/b/"},
      {{"/my pics/"}, "\"/my pics/\""},
      {{"/pi|pe/"}, "\"/pi|pe/\""},
      {{"/say \"hi\"/"}, "\"/say \"\"hi\"\"/\""},
      {{"/tab\there/"}, "\"/tab\there/\""},
      {{"/a/", "", "/b/"}, "/a/||/b/"},
      {{""}, "\"\""},
      {{"/\xC3\xA4pfel/"}, "/\xC3\xA4pfel/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    IPtr<TBasicMRUList> list = NewList();
    // The cases list the newest item first, so they are added from the back.
    for (auto it = c.items.rbegin(); it != c.items.rend(); ++it) list->Add(*it);
    ASSERT_EQ(list->GetItems(), c.items);
    // A single empty item is written as a pair of quotes, because empty text already stands for no
    // items. Between two separators an empty item needs none.
    EXPECT_EQ(list->GetStoredText(), c.stored);
    IPtr<TBasicMRUList> back = NewList();
    // Has to vanish in every case, the empty text included, as setting the stored text replaces
    // the items.
    back->Add("/left over/");
    back->SetStoredText(c.stored);
    EXPECT_EQ(back->GetItems(), c.items);
  }
}

// Text edited by hand: unquoted blanks separate, quotes may be unbalanced.
TEST(BasicMRUList, HandEditedTextIsReadWithoutFailing) {
  struct {
    const char* stored;
    Items items;
  } const cases[] = {
      {"a b|c", {"a", "b", "c"}},
      {"  a  |  b  ", {"a", "b"}},
      {"a|", {"a", ""}},
      {"|a", {"", "a"}},
      {"\"open", {"open"}},
      {"\"a\"b|c", {"a", "b", "c"}},
      {"\"\"\"\"", {"\""}},
      {"|||", {"", "", "", ""}},
  };
  // A blank outside quotes ends an item, but blanks around a separator add no empty ones. "|||"
  // gives four empty items, so reading keeps duplicates that Add would merge.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    IPtr<TBasicMRUList> list = NewList();
    list->SetStoredText(c.stored);
    EXPECT_EQ(list->GetItems(), c.items);
  }
}

// Items made of the characters that need quoting survive the stored form, and
// whatever text is read once is written back in a form that reads the same.
TEST(BasicMRUList, StoredFormRoundTripsAnyItems) {
  // The explicit length and the appended character keep zero characters in the alphabet, where a
  // plain C string would end. The last two bytes form one UTF-8 letter but are drawn singly, so
  // broken halves occur as well.
  const std::string alphabet = std::string("a/ |\"\t\r\n", 9) + std::string(1, '\0') + "\xC3\xA9";
  // The fixed seed repeats the same draws on each run with the same library, so a failure can be
  // brought back.
  std::mt19937 random(20261213);
  // Gives 0 to limit - 1, so the limit has to be at least 1. That is why the callers below add one
  // where the maximum itself may occur.
  auto pick = [&](int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random); };
  auto text = [&](int maxLength) {
    std::string s;
    for (int n = pick(maxLength + 1); n > 0; --n) s += alphabet[static_cast<std::size_t>(pick(int(alphabet.size())))];
    return s;
  };
  for (int round = 0; round < 500; ++round) {
    Items items;
    for (int n = pick(6); n > 0; --n) items.push_back(text(6));
    IPtr<TBasicMRUList> list = NewList();
    // At most five items are drawn, so nothing is trimmed and only equal items can shorten the
    // list.
    list->SetMaxCount(100);
    for (auto it = items.rbegin(); it != items.rend(); ++it) list->Add(*it);
    Items expected = list->GetItems();  // equal items collapse
    IPtr<TBasicMRUList> back = NewList();
    back->SetStoredText(list->GetStoredText());
    ASSERT_EQ(back->GetItems(), expected) << list->GetStoredText();

    const std::string raw = text(12);
    IPtr<TBasicMRUList> read = NewList();
    read->SetStoredText(raw);
    IPtr<TBasicMRUList> again = NewList();
    again->SetStoredText(read->GetStoredText());
    // The items are compared and not the texts, since blanks and quotes in the raw text need not
    // come back as they were.
    ASSERT_EQ(again->GetItems(), read->GetItems()) << raw;
  }
}

TEST_F(MRURegistryTest, ItemsSurviveASaveAndALoad) {
  // Eight items, one below the default maximum, so none is lost on adding. The explicit length
  // keeps the zero character inside the seventh.
  const Items items = {"/home/ann/My Pictures/", "/home/ann/pics/", "/home/ann/Pics/", "/x|y/", "/q\"uote/", "/line\r\nbreak/",
                       std::string("/nul\0/", 6), ""};
  IPtr<TBasicMRUList> list = NewList();
  for (auto it = items.rbegin(); it != items.rend(); ++it) list->Add(*it);
  ASSERT_TRUE(list->SaveToRegistry(HKEY_CURRENT_USER, TestKey, "QeltMRU"));
  EXPECT_EQ(ReadUserString(TestKey, "QeltMRU"), list->GetStoredText());

  // The stale item shows that a successful load replaces the list and does not add to it.
  IPtr<TBasicMRUList> back = ListOf({"/stale/"});
  ASSERT_TRUE(back->LoadFromRegistry(HKEY_CURRENT_USER, TestKey, "QeltMRU"));
  EXPECT_EQ(back->GetItems(), items);
  // Saving again writes the same value.
  ASSERT_TRUE(back->SaveToRegistry(HKEY_CURRENT_USER, TestKey, "QeltMRU"));
  EXPECT_EQ(ReadUserString(TestKey, "QeltMRU"), list->GetStoredText());
}

TEST_F(MRURegistryTest, TheCurrentUsersHiveIsUsedWhateverTheRoot) {
  IPtr<TBasicMRUList> list = ListOf({"/a/"});
  // The root passed here is another one, yet the value is found under the current user afterwards.
  ASSERT_TRUE(list->SaveToRegistry(HKEY_LOCAL_MACHINE, TestKey, "QeltMRU"));
  EXPECT_EQ(ReadUserString(TestKey, "QeltMRU"), "/a/");
  WriteUserString(TestKey, "Other", "/b/|/c/");
  ASSERT_TRUE(list->LoadFromRegistry(HKEY_CLASSES_ROOT, TestKey, "Other"));
  EXPECT_EQ(list->GetItems(), (Items{"/b/", "/c/"}));
}

TEST_F(MRURegistryTest, AFailedLoadLeavesTheItems) {
  WriteUserString(TestKey, "Other", "x");
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(TestKey, true));
    // A number stored under a valid name: the value exists, but a load must not take it for text.
    reg.WriteInteger("Number", 5);
  }
  struct {
    const char* what;
    const char* key;
    const char* value;
  } const cases[] = {
      {"missing key", "\\Software\\Vantora\\Absent\\", "QeltMRU"},
      {"missing value", TestKey, "QeltMRU"},
      {"value of another type", TestKey, "Number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IPtr<TBasicMRUList> list = ListOf({"/kept/", "/too/"});
    EXPECT_FALSE(list->LoadFromRegistry(HKEY_CURRENT_USER, c.key, c.value));
    EXPECT_EQ(list->GetItems(), (Items{"/too/", "/kept/"}));
  }
  EXPECT_EQ(ReadUserString("\\Software\\Vantora\\Absent\\", "QeltMRU"), "<no key>");  // not created by a load
  IPtr<TBasicMRUList> empty = NewList();
  EXPECT_FALSE(empty->LoadFromRegistry(HKEY_CURRENT_USER, TestKey, "QeltMRU"));
  EXPECT_EQ(empty->GetCount(), 0);
}

TEST_F(MRURegistryTest, AFailedSaveAnswersFalse) {
  IPtr<TBasicMRUList> list = ListOf({"/a/"});
  SetRegistrySaveFailureForTest(true);
  EXPECT_FALSE(list->SaveToRegistry(HKEY_CURRENT_USER, TestKey, "QeltMRU"));
  SetRegistrySaveFailureForTest(false);
  // The failed save has not even left the key behind, and the cache was not reset in between, so
  // it does not show one either.
  EXPECT_EQ(ReadUserString(TestKey, "QeltMRU"), "<no key>");
}

TEST(MRUManager, FindsListsByTheirExactName) {
  IPtr<TMRUManager> manager = MakeRef<TMRUManager>();
  IPtr<IBasicMRUList> first = ListOf({"/first/"});
  IPtr<IBasicMRUList> second = ListOf({"/second/"});
  IPtr<IBasicMRUList> other = ListOf({"/other/"});
  first->SetName("old name");
  manager->RegisterList("Brisvue", first.get());
  // Registering gives the list the manager's name for it and overwrites the one it had.
  EXPECT_EQ(first->GetName(), "Brisvue");
  manager->RegisterList("Brisvue", second.get());  // no check: the first stays found
  manager->RegisterList("Other", other.get());
  // The second list under the same name is counted too; it is kept but not found.
  EXPECT_EQ(manager->GetListCount(), 3);

  IPtr<IBasicMRUList> found;
  manager->GetList("Brisvue", found);
  EXPECT_EQ(found.get(), first.get());
  manager->GetList("Other", found);
  EXPECT_EQ(found.get(), other.get());

  for (const char* missing : {"brisvue", "BRISVUE", "Brisvue ", ""}) {
    SCOPED_TRACE(missing);
    // GetList leaves its argument alone when the name is unknown. A caller that reuses a filled
    // pointer would take the old list for the answer, so it should start from an empty one.
    IPtr<IBasicMRUList> untouched = second;
    manager->GetList(missing, untouched);
    EXPECT_EQ(untouched.get(), second.get());
    IPtr<IBasicMRUList> none;
    manager->GetList(missing, none);
    EXPECT_FALSE(none);
  }
}

// The host services register the browser's list and load it from "QeltMRU";
// saving it writes the same place.
TEST_F(MRURegistryTest, TheBrowsersListSurvivesASaveAndALoad) {
  const std::string key = GetApplicationInfoFromFactory()->GetRegistryKey();
  const std::string name = GetApplicationInfoFromFactory()->GetProductName();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(BrowserMRUListName(), name);
  // Written before the services start, because the browser's list is loaded while they start.
  WriteUserString(key, "QeltMRU", "\"/home/ann/My Pictures/\"|/home/ann/");

  InitializeHostServices();
  IPtr<IMRUManager> manager = CreateInterfaceAs<IMRUManager>();
  EXPECT_EQ(manager.get(), CreateInterfaceAs<IMRUManager>().get());
  IPtr<IBasicMRUList> list;
  manager->GetList(name, list);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetText(), "/home/ann/My Pictures/\r\n/home/ann/\r\n");
  list->Add("/tmp/new folder/");
  // Saved explicitly while the manager is still at hand, and before the references are given up.
  EXPECT_TRUE(SaveBrowserMRUList(manager.get()));
  list.reset();
  manager.reset();
  FinalizeHostServices();
  // The new folder comes first, and the two paths with blanks are quoted while the third stays
  // bare.
  EXPECT_EQ(ReadUserString(key, "QeltMRU"), "\"/tmp/new folder/\"|\"/home/ann/My Pictures/\"|/home/ann/");

  // A second manager that shares nothing with the first, so what it finds has come from the
  // registry.
  IPtr<TMRUManager> again = MakeRef<TMRUManager>();
  SetUpBrowserMRUList(again.get());
  IPtr<IBasicMRUList> loaded;
  again->GetList(name, loaded);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetTextSeparated(";"), "/tmp/new folder/;/home/ann/My Pictures/;/home/ann/;");
  EXPECT_EQ(loaded->GetMaxCount(), 9);
}

TEST_F(MRURegistryTest, WithoutAStoredValueTheBrowsersListStartsEmpty) {
  IPtr<TMRUManager> manager = MakeRef<TMRUManager>();
  SetUpBrowserMRUList(manager.get());
  IPtr<IBasicMRUList> list;
  manager->GetList(BrowserMRUListName(), list);
  // The list is registered even though there was nothing to load, so callers find an empty list
  // and not a missing one.
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetText(), "");
  IPtr<TMRUManager> none = MakeRef<TMRUManager>();
  EXPECT_FALSE(SaveBrowserMRUList(none.get()));  // no list registered
}

}  // namespace
