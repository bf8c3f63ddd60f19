/*
 * Checks how translation lines are taken apart, how a section of a source list or a file becomes
 * the current table, and how texts are looked up in it. A source holds lines of the form
 * name,context=value under headers in brackets; LoadSection picks one section as the table, and
 * Translate reads from that table. Names without an entry give the caller's default. The file
 * tests also need the shared language access, which supplies the language folder and code and has
 * to be cleared again.
 */
#include "framework/SimpleTranslation.h"

#include "framework/LanguageAccess.h"
#include "framework/Localizer.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::vector<std::string> linesOf(TStrings* list) {
  std::vector<std::string> lines;
  // No list gives an empty vector, so a missing table compares like one without lines; tests that
  // must tell them apart check the pointer.
  if (list)
    for (int i = 0; i < list->GetCount(); ++i) lines.push_back(list->Get(i));
  return lines;
}

// The caller gets a raw pointer. The tests pass it to SetSource with false, which hands the list
// over.
TStringList* newList(const std::string& text) {
  auto* list = new TStringList;
  list->SetText(text);
  return list;
}

// The default text makes a failed lookup visible, as it differs from the values used in the
// tables.
std::string translate(TSimpleTranslation& translation, const std::string& name, const std::string& def = "default") {
  std::string value;
  translation.Translate(name, def, value);
  return value;
}

}  // namespace

TEST(SimpleTranslationTest, RemoveContext) {
  // The context runs from the first comma to the first equals sign. A comma after that sign
  // belongs to the value, so "Title=Datei, Bearbeiten" stays whole, and a line without an equals
  // sign is left unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"Title,Menu=Datei", "Title=Datei"},
      {"Title=Datei, Bearbeiten", "Title=Datei, Bearbeiten"},
      {"Title,Menu,Sub=a=b", "Title=a=b"},
      {",Menu=Datei", "=Datei"},
      {"Title,Menu", "Title,Menu"},
      {"Title", "Title"},
      {"", ""},
  };
  for (const auto& [line, expected] : cases) {
    std::string result = "old";
    TSimpleTranslation::RemoveContext(line, result);
    EXPECT_EQ(result, expected) << line;
  }
}

TEST(SimpleTranslationTest, SplitLine) {
  struct Case {
    const char* Line;
    const char* Name;
    const char* Context;
    const char* Value;
  };
  // Without an equals sign the whole line is the name, comma included, and context and value are
  // empty.
  const Case cases[] = {
      {"Title,Menu=Datei", "Title", "Menu", "Datei"},
      {"Title=Datei,Neu", "Title", "", "Datei,Neu"},
      {"Title=", "Title", "", ""},
      {"=Datei", "", "", "Datei"},
      {"Title,=x", "Title", "", "x"},
      {"Title,Menu", "Title,Menu", "", ""},
      {"", "", "", ""},
  };
  TSimpleTranslation* translation = NewObject<TSimpleTranslation>();
  for (const Case& c : cases) {
    // The preset letters show that all three results are written for each line, also when they are
    // empty.
    std::string name = "n", context = "c", value = "v";
    translation->SplitLine(c.Line, name, context, value);
    EXPECT_EQ(name, c.Name) << c.Line;
    EXPECT_EQ(context, c.Context) << c.Line;
    EXPECT_EQ(value, c.Value) << c.Line;
  }
  translation->Free();
}

class SimpleTranslationSource : public ::testing::Test {
protected:
  void SetUp() override {
    // Preset.txt has a blank line between its entries, Empty.txt has only blank lines, and
    // Last.txt has no header after it, so each way a section can end is covered.
    Translation.SetSource(newList("[Preset.txt]\r\n"
                                  "Title,Menu=Datei\r\n"
                                  "\r\n"
                                  "Author=Jemand\r\n"
                                  "[Empty.txt]\r\n"
                                  "\r\n"
                                  "\r\n"
                                  "[Last.txt]\r\n"
                                  "Title=Letzte\r\n"),
                          false);
  }
  TSimpleTranslation Translation;
};

TEST_F(SimpleTranslationSource, SectionsOfTheSource) {
  EXPECT_EQ(translate(Translation, "Title"), "default");  // no table yet

  // The source is searched by file name alone, so the folder in the path does not matter. The
  // second flag strips the contexts, which turns "Title,Menu" into "Title"; the blank line is
  // dropped.
  ASSERT_TRUE(Translation.LoadSection("/any/folder/Preset.txt", false, true, false));
  EXPECT_EQ(linesOf(Translation.GetTable()), (std::vector<std::string>{"Title=Datei", "Author=Jemand"}));
  // Lookup ignores case: "title" finds "Title".
  EXPECT_EQ(translate(Translation, "title"), "Datei");
  EXPECT_EQ(translate(Translation, "Missing"), "default");

  ASSERT_TRUE(Translation.LoadSection("Preset.txt", false, false, false));
  EXPECT_EQ(linesOf(Translation.GetTable()), (std::vector<std::string>{"Title,Menu=Datei", "Author=Jemand"}));
  EXPECT_EQ(translate(Translation, "Author"), "Jemand");

  // The last section ends with the source.
  ASSERT_TRUE(Translation.LoadSection("Last.txt", false, true, false));
  EXPECT_EQ(translate(Translation, "Title"), "Letzte");
}

TEST_F(SimpleTranslationSource, EmptyOrMissingSectionsLeaveNoTable) {
  ASSERT_TRUE(Translation.LoadSection("Preset.txt", false, true, false));
  // A failed load also discards the table loaded before it, so no texts of the previous section
  // remain in use.
  EXPECT_FALSE(Translation.LoadSection("Empty.txt", false, true, false));
  EXPECT_EQ(Translation.GetTable(), nullptr);
  EXPECT_EQ(translate(Translation, "Title"), "default");
  EXPECT_FALSE(Translation.LoadSection("Missing.txt", false, true, false));
  EXPECT_EQ(Translation.GetTable(), nullptr);

  Translation.SetSource(nullptr, false);
  EXPECT_FALSE(Translation.LoadSection("Preset.txt", false, true, false));
}

TEST_F(SimpleTranslationSource, SetSourceCopiesOrOwns) {
  TStringList original;
  original.SetText("[A]\nx=1\n");
  // With true the lines are copied, so clearing the original afterwards has no effect on the
  // source.
  Translation.SetSource(&original, true);
  original.Clear();
  EXPECT_EQ(linesOf(Translation.GetSource()), (std::vector<std::string>{"[A]", "x=1"}));
  EXPECT_TRUE(Translation.LoadSection("A", false, true, false));
  // Setting a source drops the table.
  TStringList* owned = newList("[B]\ny=2\n");
  // With false the list itself becomes the source, as the pointer comparison shows, and the test
  // must not free it.
  Translation.SetSource(owned, false);
  EXPECT_EQ(Translation.GetSource(), owned);
  EXPECT_EQ(Translation.GetTable(), nullptr);
}

TEST(SimpleTranslationFileTest, DirectTablesAndSources) {
  TTempFolder folder;
  TLocalizer localizer;
  localizer.SetLanguageFolder(folder.MakeFolder("Lang"));
  // The language access is shared and refers to the local localizer, so it must be removed before
  // this test returns.
  SetLanguageAccess(MakeRef<TLanguageAccess>(folder / "Lang", "", &localizer).get());
  localizer.SwitchLanguage(1031);  // German needs no language file; its code is "DEU"
  const std::string preset = folder.Write("Presets/Preset.txt", "Title=Deutsch\n");
  folder.Write("Presets/Preset.txt.DEU", "b=2\nTitle=Voreinstellung\na=1\n");
  TSimpleTranslation translation;
  ASSERT_TRUE(translation.LoadSection(preset, true, false, true));
  // The first flag selects the file with the language code appended. Its lines come back sorted
  // without regard to case, while a section taken from a source keeps its order.
  EXPECT_EQ(linesOf(translation.GetTable()), (std::vector<std::string>{"a=1", "b=2", "Title=Voreinstellung"}));
  ASSERT_TRUE(translation.LoadSection(preset, false, false, true));
  EXPECT_EQ(translate(translation, "Title"), "Deutsch");
  // Without a file of its own the source's section is used.
  translation.SetSource(newList("[Other.txt]\nTitle=aus der Quelle\n"), false);
  // Presets/Other.txt was not written, neither with nor without the code, so the search falls
  // through to the source.
  ASSERT_TRUE(translation.LoadSection(folder / "Presets/Other.txt", true, true, true));
  EXPECT_EQ(translate(translation, "Title"), "aus der Quelle");

  // The translation table of the start: "translation.<code>" in the language folder.
  folder.Write("Lang/translation.DEU", "[Other.txt]\nTitle,Menu=Übersetzt\n");
  // The flags add the language folder and the code, so "translation" leads to
  // Lang/translation.DEU. Further down the full path is passed with both flags off.
  ASSERT_TRUE(translation.LoadSource("translation", true, true));
  ASSERT_TRUE(translation.LoadSection("Other.txt", false, true, false));
  EXPECT_EQ(translate(translation, "Title"), "Übersetzt");
  // A failed LoadSource leaves no source at all, whereas a failed AppendSource keeps the lines
  // already there.
  EXPECT_FALSE(translation.LoadSource("missing", true, true));
  EXPECT_EQ(translation.GetSource(), nullptr);

  // Appending adds lines; a missing file leaves the source as it is.
  ASSERT_TRUE(translation.LoadSource(folder / "Lang/translation.DEU", false, false));
  folder.Write("Lang/extra.DEU", "[Extra.txt]\nTitle=Zusatz\n");
  ASSERT_TRUE(translation.AppendSource("extra", true, true));
  EXPECT_FALSE(translation.AppendSource("missing", true, true));
  EXPECT_EQ(linesOf(translation.GetSource()),
            (std::vector<std::string>{"[Other.txt]", "Title,Menu=Übersetzt", "[Extra.txt]", "Title=Zusatz"}));

  // A file that cannot be read gives False and no table, without falling
  // back to the source.
  ASSERT_EQ(mkfifo((folder / "Presets/Fifo.txt").c_str(), 0600), 0);
  translation.SetSource(newList("[Fifo.txt]\nTitle=aus der Quelle\n"), false);
  EXPECT_FALSE(translation.LoadSection(folder / "Presets/Fifo.txt", false, false, true));
  EXPECT_EQ(translation.GetTable(), nullptr);

  // The localizer and the folder end with this test, so the shared access has to go first. Without
  // it no language file can be located and LoadSource gives False.
  SetLanguageAccess(nullptr);
  EXPECT_FALSE(translation.LoadSource("translation", true, true));
}

TEST(SimpleTranslationUnitTest, FinalizationFreesTheObjectAndClearsTheLanguageAccess) {
  TTempFolder folder;
  InitializeSimpleTranslation();
  ASSERT_NE(GetSimpleTranslation(), nullptr);
  // Installs an access so that the finalization has something to clear; otherwise the check after
  // it would prove nothing.
  SetLanguageAccess(MakeRef<TLanguageAccess>(folder.Path(), "").get());
  FinalizeSimpleTranslation();
  EXPECT_EQ(GetSimpleTranslation(), nullptr);
  EXPECT_FALSE(GetLanguageAccess());
  InitializeSimpleTranslation();  // the test binary's finalization expects it
}
