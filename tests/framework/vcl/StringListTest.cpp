/*
 * Pins down the string list: order and duplicates, lookup, name and value lines, text conversion,
 * index errors, attached objects, change events and files. Tests typically fill a list, act on it
 * and compare its whole content through Lines, which checks order and count together. Errors are
 * expected as exceptions that leave the content as it was. The file tests use a fixture that
 * creates a folder per test and removes it afterwards.
 */
#include "framework/vcl/FileErrors.h"
#include "framework/vcl/StringList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> Lines(TStrings& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list.Get(i));
  return lines;
}

using Texts = std::vector<std::string>;

std::unique_ptr<TStringList> ListOf(const Texts& lines) {
  auto list = std::make_unique<TStringList>();
  for (const auto& line : lines) list->Add(line);
  return list;
}

TEST(StringListTest, SortedListPutsLinesInPlaceUnderEachDuplicatesPolicy) {
  TStringList list;
  // Sorting is switched on while the list is empty, so Add itself has to find the place of a line.
  list.SetSorted(true);
  for (const char* text : {"pear", "Apple", "banana", "apple"}) list.Add(text);
  // Default: duplicates ignored, case ignored: "apple" is "Apple".
  EXPECT_EQ(Lines(list), (Texts{"Apple", "banana", "pear"}));
  // An ignored duplicate answers the index of the line already there.
  EXPECT_EQ(list.Add("APPLE"), 0);

  list.SetDuplicates(dupAccept);
  EXPECT_EQ(list.Add("apple"), 1);  // after the equal line already there
  EXPECT_EQ(Lines(list), (Texts{"Apple", "apple", "banana", "pear"}));
  // "Apple" and "apple" at 0 and 1 are both equal to the text; the lower index is the answer.
  EXPECT_EQ(list.IndexOf("APPLE"), 0);

  list.SetDuplicates(dupError);
  try {
    list.Add("Pear");
    FAIL() << "a duplicate was accepted";
  } catch (const EStringListError& error) {
    EXPECT_EQ(error.Message(), "Stringliste erlaubt keine Duplikate");
  }
  // The refused line left nothing behind.
  EXPECT_EQ(list.Count(), 4);
}

TEST(StringListTest, FindAnswersLowestEqualIndexOrInsertionPoint) {
  TStringList list;
  list.SetSorted(true);
  list.SetDuplicates(dupAccept);
  for (const char* text : {"b", "d", "d", "d", "f"}) list.Add(text);
  // The index has a meaning in both outcomes. In b, d, d, d, f the text "D" folds to d and answers
  // 1, the first of three equal lines; "e" is not found and answers 4, the place before f; "z"
  // answers 5, which is the count.
  struct Case {
    const char* text;
    bool found;
    int index;
  } cases[] = {{"a", false, 0}, {"b", true, 0}, {"D", true, 1}, {"e", false, 4}, {"z", false, 5}};
  for (const auto& c : cases) {
    // Starts at a value Find must not answer, so an output left unset fails the test.
    int index = -1;
    EXPECT_EQ(list.Find(c.text, index), c.found) << c.text;
    EXPECT_EQ(index, c.index) << c.text;
  }
  TStringList empty;
  int index = -1;
  EXPECT_FALSE(empty.Find("x", index));
  EXPECT_EQ(index, 0);
}

TEST(StringListTest, CaseSensitiveListsTellCaseApartButSortFoldedFirst) {
  TStringList list;
  list.SetCaseSensitive(true);
  list.SetSorted(true);
  for (const char* text : {"banana", "Apple", "apple", "Banana"}) list.Add(text);
  // Case only decides between lines that are equal when folded. Plain byte order would give Apple,
  // Banana, apple, banana instead.
  EXPECT_EQ(Lines(list), (Texts{"Apple", "apple", "Banana", "banana"}));
  EXPECT_EQ(list.IndexOf("apple"), 1);
  EXPECT_EQ(list.IndexOf("APPLE"), -1);

  // Switching case sensitivity off re-sorts; equal lines stay in their order.
  list.SetCaseSensitive(false);
  // Both "Apple" and "apple" match now, and the lower index wins.
  EXPECT_EQ(list.IndexOf("APPLE"), 0);
}

TEST(StringListTest, CaseFoldingDoesNotDependOnTheLocale) {
  // Lookups of settings keys must not change under a Turkish or any other locale.
  auto list = ListOf({"FILE", "Straße", "ΣΟΦΙΑ", "Ärger"});
  EXPECT_EQ(list->IndexOf("file"), 0);
  EXPECT_EQ(list->IndexOf("STRASSE"), -1);  // simple case mapping: ß has no single capital
  EXPECT_EQ(list->IndexOf("σοφια"), 2);
  EXPECT_EQ(list->IndexOf("ärger"), 3);
  // The byte C4 opens a two-byte UTF-8 sequence, but r cannot continue it. The text is therefore
  // not UTF-8, and C4 counts as the Windows-1252 Ä.
  EXPECT_EQ(list->IndexOf("\xC4rger"), 3);  // a Windows-1252 string from an old file
}

TEST(StringListTest, NamesAndValues) {
  auto list = ListOf({"Width=100", "Caption=a=b", "bare", "empty="});
  EXPECT_EQ(list->IndexOfName("width"), 0);
  EXPECT_EQ(list->GetValue("WIDTH"), "100");
  EXPECT_EQ(list->GetValue("Caption"), "a=b");  // up to the first separator only
  EXPECT_EQ(list->IndexOfName("bare"), -1);     // a line without separator has no name
  EXPECT_EQ(list->GetName(2), "");
  EXPECT_EQ(list->GetValueFromIndex(2), "");
  // Reading the value at -1 gives an empty text, where Get raises for the same index.
  EXPECT_EQ(list->GetValueFromIndex(-1), "");
  EXPECT_EQ(list->GetName(3), "empty");

  list->SetValue("Height", "50");   // appended
  list->SetValue("width", "200");   // replaced, under the name as asked
  list->SetValue("Caption", "");    // deleted
  EXPECT_EQ(Lines(*list), (Texts{"width=200", "bare", "empty=", "Height=50"}));

  list->SetValueFromIndex(0, "300");
  // Index -1 appends a line with an empty name, hence "=new".
  list->SetValueFromIndex(-1, "new");
  // Index 1 is "bare" at this point; an empty value deletes the line, and "empty=" moves up.
  list->SetValueFromIndex(1, "");
  list->SetValueFromIndex(-1, "");  // nothing to delete, nothing to add
  EXPECT_EQ(Lines(*list), (Texts{"width=300", "empty=", "Height=50", "=new"}));
  // Only -1 has the special meaning; an index beyond the end still raises.
  EXPECT_THROW(list->SetValueFromIndex(9, "x"), EStringListError);

  list->SetNameValueSeparator(':');
  list->Add("Key:Value");
  EXPECT_EQ(list->GetValue("key"), "Value");
}

TEST(StringListTest, TextRoundTripsEveryList) {
  // An empty list and a list of one empty line must give different texts. As a break follows every
  // line, they become "" and "\r\n", and {"a", ""} becomes "a\r\n\r\n".
  const Texts cases[] = {{}, {""}, {"a"}, {"a", ""}, {"", "", "x"}, {"ä", " b ", "\tc"}};
  for (const auto& lines : cases) {
    auto list = ListOf(lines);
    TStringList copy;
    copy.SetText(list->GetText());
    EXPECT_EQ(Lines(copy), lines) << list->GetText();
  }
  EXPECT_EQ(ListOf({"a", "b"})->GetText(), "a\r\nb\r\n");
}

TEST(StringListTest, SetTextSplitsAtAnyLineBreak) {
  TStringList list;
  // CR LF is one break, but LF CR is two, which puts an empty line between d and e. The last line
  // counts without a break after it.
  list.SetText("a\r\nb\nc\rd\n\re");
  EXPECT_EQ(Lines(list), (Texts{"a", "b", "c", "d", "", "e"}));
  // A break at the end closes the last line and does not open an empty one.
  list.SetText("last\r\n");
  EXPECT_EQ(Lines(list), (Texts{"last"}));
  list.SetText("");
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringListTest, DelimitedTextRoundTripsAndReadsWhatOthersWrite) {
  const Texts cases[] = {{}, {""}, {"", ""}, {"a", "", "b"}, {"with blank", "comma,", "quote\"d", " "}};
  for (const auto& lines : cases) {
    auto list = ListOf(lines);
    TStringList copy;
    copy.SetCommaText(list->GetCommaText());
    EXPECT_EQ(Lines(copy), lines) << list->GetCommaText();
  }
  // Lines with a blank or a quote are put in quotes and inner quotes are doubled; the plain c
  // stays bare.
  EXPECT_EQ(ListOf({"a b", "c", "d\"e"})->GetCommaText(), "\"a b\",c,\"d\"\"e\"");

  TStringList list;
  // Outside quotes a blank separates like a comma, and blanks around a separator add no empty
  // lines. The comma at the end does open a last, empty line.
  list.SetCommaText(" one two, \"three, four\" ,five,");
  EXPECT_EQ(Lines(list), (Texts{"one", "two", "three, four", "five", ""}));
  list.SetCommaText("\"unterminated");  // outside input: taken as far as it goes
  EXPECT_EQ(Lines(list), (Texts{"unterminated"}));

  list.SetDelimiter(';');
  // In strict mode only the delimiter splits. The blank in " c" stays part of the line, and
  // writing puts no quotes around lines with blanks.
  list.SetStrictDelimiter(true);
  list.SetDelimitedText("a b; c;");
  EXPECT_EQ(Lines(list), (Texts{"a b", " c", ""}));
  EXPECT_EQ(list.GetDelimitedText(), "a b; c;");
}

TEST(StringListTest, InsertMoveExchangeDeleteAndIndexErrors) {
  auto list = ListOf({"a", "b", "c", "d"});
  // The target index counts after the line was taken out: without a, the rest is b, c, d, and
  // index 3 is behind d.
  list->Move(0, 3);
  EXPECT_EQ(Lines(*list), (Texts{"b", "c", "d", "a"}));
  list->Move(3, 1);
  EXPECT_EQ(Lines(*list), (Texts{"b", "a", "c", "d"}));
  list->Exchange(0, 3);
  // Insert accepts the count itself as index, which appends. The steps give d, a, c, b, then d, a,
  // c, b, e, then d, c, b, e.
  list->Insert(4, "e");
  list->Delete(1);
  EXPECT_EQ(Lines(*list), (Texts{"d", "c", "b", "e"}));

  try {
    list->Get(4);
    FAIL();
  } catch (const EStringListError& error) {
    // The message carries the index asked for; with four lines the highest valid one is 3.
    EXPECT_EQ(error.Message(), "Listenindex überschreitet das Maximum (4)");
  }
  EXPECT_THROW(list->Get(-1), EStringListError);
  EXPECT_THROW(list->Insert(6, "x"), EStringListError);
  EXPECT_THROW(list->Delete(4), EStringListError);
  EXPECT_THROW(list->Exchange(0, 9), EStringListError);
  EXPECT_THROW(list->Move(9, 0), EStringListError);
  EXPECT_THROW(list->PutObject(4, nullptr), EStringListError);
  EXPECT_EQ(list->Count(), 4);

  // What would break a sorted list's order is refused, and nothing is lost.
  list->SetSorted(true);
  EXPECT_THROW(list->Insert(0, "x"), EStringListError);
  EXPECT_THROW(list->Put(0, "x"), EStringListError);
  EXPECT_THROW(list->Exchange(0, 1), EStringListError);
  EXPECT_THROW(list->Move(0, 1), EStringListError);
  EXPECT_EQ(Lines(*list), (Texts{"b", "c", "d", "e"}));
}

TEST(StringListTest, ObjectsTravelWithTheirLines) {
  // The objects are declared before the lists that point to them and so outlive them.
  TObject first, second;
  TStringList list;
  list.AddObject("z", &first);
  list.AddObject("a", &second);
  // A single Sort leaves the list unsorted as a mode, which is why Put is still allowed below.
  list.Sort();
  EXPECT_EQ(list.GetObject(0), &second);
  EXPECT_EQ(list.IndexOfObject(&first), 1);
  // Put replaces the text and keeps the object of the line.
  list.Put(1, "y");
  EXPECT_EQ(list.GetObject(1), &first);

  TStringList copy;
  copy.Assign(&list);
  copy.AddStrings(&copy);  // appending a list to itself doubles it once
  EXPECT_EQ(Lines(copy), (Texts{"a", "y", "a", "y"}));
  EXPECT_EQ(copy.GetObject(3), &first);
}

TEST(StringListTest, CustomSortIsStableAndSurvivesAnInconsistentComparer) {
  auto list = ListOf({"b1", "a1", "b2", "a2", "c1"});
  // The comparer receives indexes, not texts. It looks at first letters only, so b1 and b2 are
  // equal and must keep their order.
  list->CustomSort([](TStringList& l, int i, int j) { return l.Get(i)[0] - l.Get(j)[0]; });
  EXPECT_EQ(Lines(*list), (Texts{"a1", "a2", "b1", "b2", "c1"}));

  // A comparer that says "greater" both ways round (as comparers for objects
  // without file names do) must not take the sort out of the list's bounds.
  auto many = std::make_unique<TStringList>();
  for (int i = 0; i < 200; ++i) many->Add(std::to_string(i % 7));
  many->CustomSort([](TStringList&, int, int) { return 1; });
  EXPECT_EQ(many->Count(), 200);
  // This comparer contradicts itself: (0, 2) and (2, 0) both give 1. No order is right for it, so
  // only the count is checked.
  many->CustomSort([](TStringList&, int i, int j) { return (i * 31 + j) % 3 - 1; });
  EXPECT_EQ(many->Count(), 200);
}

TEST(StringListTest, ChangeEventsWaitForTheOutermostUpdate) {
  TStringList list;
  int changing = 0, changed = 0;
  list.OnChanging = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changing;
  };
  list.OnChange = [&](TObject*) { ++changed; };
  list.Add("a");
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);

  // Two changes inside the nested pair add just one to each counter. The inner EndUpdate must not
  // report yet, since the outer update is still open.
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add("b");
  list.Delete(0);
  list.EndUpdate();
  EXPECT_EQ(changed, 1);
  list.EndUpdate();
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);

  list.SetText("x\ny\nz");  // one change for the whole text
  EXPECT_EQ(changed, 3);
}

// The process id and the test name in the folder name keep tests that run at the same time apart.
class StringListFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    FFolder = std::filesystem::temp_directory_path() /
              ("StringListTest-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FFolder);
  }
  void TearDown() override { std::filesystem::remove_all(FFolder); }

  std::string PathOf(const char* name) { return (FFolder / name).string(); }
  // The temporary stream is destroyed at the end of the statement, so the bytes are in the file
  // before a test loads it. Binary mode keeps line breaks as given.
  void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path FFolder;
};

TEST_F(StringListFileTest, SavesCrLfLinesAndLoadsAnyBreaksAndOldEncodings) {
  auto list = ListOf({"Grüße", "", "end"});
  std::string path = PathOf("list.txt");
  list->SaveToFile(path);
  // Saving writes UTF-8 without a byte order mark and ends the last line with a break too.
  EXPECT_EQ(Read(path), "Grüße\r\n\r\nend\r\n");

  TStringList loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(Lines(loaded), (Texts{"Grüße", "", "end"}));

  Write(path, "\xEF\xBB\xBF" "utf8\nlines");
  loaded.LoadFromFile(path);
  EXPECT_EQ(Lines(loaded), (Texts{"utf8", "lines"}));

  // The literal is split because the e after DF would be read as another hex digit. FC, DF and 80
  // are ü, ß and € in Windows-1252, and the bytes are not valid UTF-8.
  Write(path, "Gr\xFC\xDF" "e\r\n\x80");  // Windows-1252 from the Windows era
  loaded.LoadFromFile(path);
  EXPECT_EQ(Lines(loaded), (Texts{"Grüße", "€"}));
}

TEST_F(StringListFileTest, LoadAndSaveFailuresRaiseAndKeepWhatWasThere) {
  TStringList list;
  list.Add("kept");
  EXPECT_THROW(list.LoadFromFile(PathOf("missing.txt")), EFOpenError);
  // A folder is refused when opened, not read as an empty file.
  EXPECT_THROW(list.LoadFromFile(FFolder.string()), EFOpenError);
  // The failed loads must not have cleared the list first.
  EXPECT_EQ(Lines(list), (Texts{"kept"}));
  EXPECT_THROW(list.SaveToFile(PathOf("no-such-folder/list.txt")), EFCreateError);
}

}  // namespace
