/*
 * Checks how TLocalizer turns language files into a table of texts and which files it picks for a
 * language identifier. The parser is tried alone on a string; the other tests write files first
 * and then call SwitchLanguage, which reads them and tells the subscribers. Translate returns the
 * German text passed to it when the table has nothing for the key. The last test works on the
 * localizer that the whole process shares and has to put it back.
 */
#include "framework/Localizer.h"

#include "framework/ChangeNotifierInt.h"
#include "framework/LanguageCodes.h"
#include "framework/vcl/FileErrors.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Returns the entries under lower-case keys of the form section.key; a key outside a section
// stands alone.
std::unordered_map<std::string, std::string> parse(const std::string& text) {
  std::unordered_map<std::string, std::string> table;
  TLocalizer::ParseLanguageText(text, table);
  return table;
}

// Keeps only the code of each notification, which for a language switch is the new identifier.
class TRecorder {
public:
  void Changed(IInterface*, std::intptr_t code, std::intptr_t) { Codes.push_back(code); }
  std::vector<std::intptr_t> Codes;
};

}  // namespace

TEST(LocalizerTest, FormatSectionsEscapesAndComments) {
  const auto table = parse(
      "\xEF\xBB\xBF"  // a byte-order mark is not part of the first key
      "Top=oben\r\n"
      "; comment=no\n"
      "  # comment=no\n"
      "[InterfaceFactoryUnit]\r"
      "  SInterfaceNotCreated = Interface could not be created. (%s)\n"
      "Lines=one\\ntwo\\tthree\\\\four\\x\\\n"
      "Blanks=  kept  \n"
      "Twice=first\n"
      "twice=second\n"
      "NoEquals\n"
      "=no key\n"
      "Equals=a=b\n"
      "[]\n"
      "Back=none\n");
  EXPECT_EQ(table.at("top"), "oben");
  // Blanks before the key and around its name are dropped, but the blank after the equals sign
  // belongs to the value.
  EXPECT_EQ(table.at("interfacefactoryunit.sinterfacenotcreated"), " Interface could not be created. (%s)");
  // The file holds backslash sequences here: n, t and a doubled backslash are decoded, while the
  // unknown \x and the single backslash at the line's end stay as written.
  EXPECT_EQ(table.at("interfacefactoryunit.lines"), "one\ntwo\tthree\\four\\x\\");
  EXPECT_EQ(table.at("interfacefactoryunit.blanks"), "  kept  ");
  EXPECT_EQ(table.at("interfacefactoryunit.twice"), "second");
  EXPECT_EQ(table.at("interfacefactoryunit.equals"), "a=b");
  // The empty section header leads back to keys without a section.
  EXPECT_EQ(table.at("back"), "none");
  // The comments, the line without an equals sign and the one without a key leave no entry, and
  // the repeated key counts once.
  EXPECT_EQ(table.size(), 7u);
}

// Gives each test its own localizer over two empty folders, Lang for the language files and
// LangDLL for the libraries of single modules.
class LocalizerFolders : public ::testing::Test {
protected:
  void SetUp() override {
    Localizer.SetLanguageFolder(Folder.MakeFolder("Lang"));
    Localizer.SetLibraryFolder(Folder.MakeFolder("LangDLL"));
  }
  void WriteLanguageFile(const std::string& name, const std::string& text) { Folder.Write("Lang/" + name, text); }

  // Declared before the localizer and so destroyed after it.
  TTempFolder Folder;
  TLocalizer Localizer;
};

TEST_F(LocalizerFolders, GermanIsBuiltIn) {
  EXPECT_EQ(Localizer.GetCurrentLanguage(), GermanLanguageId);
  EXPECT_EQ(Localizer.GetInstalledLanguages(), std::vector<std::int32_t>{7});
  EXPECT_EQ(Localizer.Translate("Unit.SText", "Text"), "Text");
  Localizer.SwitchLanguage(1031);
  EXPECT_EQ(Localizer.GetCurrentLanguage(), 1031);
  EXPECT_EQ(Localizer.Translate("Unit.SText", "Text"), "Text");
}

TEST_F(LocalizerFolders, SwitchReadsTheLanguagesFilesAndNotifies) {
  WriteLanguageFile("Brisvue.ENU.lng", "[Unit]\nSText=Text EN\nSBoth=from Brisvue\nSEmpty=\n");
  WriteLanguageFile("Vitrine.enu.lng", "[Unit]\nSBoth=from Vitrine\n");
  WriteLanguageFile("Brisvue.FRA.lng", "[Unit]\nSText=Texte\n");
  WriteLanguageFile("Brisvue.XYZ.lng", "[Unit]\nSText=unknown code\n");
  WriteLanguageFile("Brisvue.ENU.txt", "[Unit]\nSText=not a language file\n");
  Folder.MakeFolder("Lang/Folder.ENG.lng");
  // The two ENU files count as one language, whatever the case of the code. The unknown code XYZ,
  // the .txt file and the folder named like an English file add nothing.
  EXPECT_EQ(Localizer.GetInstalledLanguages(), (std::vector<std::int32_t>{7, 1033, 1036}));

  TRecorder recorder;
  Localizer.GetChangeNotifier()->Subscribe(TChangeHandler::Of<&TRecorder::Changed>(&recorder), 0);
  Localizer.SwitchLanguage(1033);
  EXPECT_EQ(Localizer.GetCurrentLanguage(), 1033);
  EXPECT_EQ(Localizer.Translate("Unit.SText", "Text"), "Text EN");
  EXPECT_EQ(Localizer.Translate("UNIT.stext", "Text"), "Text EN");
  // Files are read in name order: Vitrine's line comes last.
  EXPECT_EQ(Localizer.Translate("Unit.SBoth", "Beide"), "from Vitrine");
  // An empty value counts as not translated, so the German text is used.
  EXPECT_EQ(Localizer.Translate("Unit.SEmpty", "Leer"), "Leer");
  EXPECT_EQ(Localizer.Translate("Unit.SMissing", "Fehlt"), "Fehlt");

  Localizer.SwitchLanguage(7);
  EXPECT_EQ(Localizer.Translate("Unit.SText", "Text"), "Text");
  EXPECT_EQ(recorder.Codes, (std::vector<std::intptr_t>{1033, 7}));
  // The recorder is local and dies before the fixture's localizer, so its handler has to go first.
  Localizer.GetChangeNotifier()->Unsubscribe(TChangeHandler::Of<&TRecorder::Changed>(&recorder));
}

TEST_F(LocalizerFolders, RegionsFallBackToTheirLanguage) {
  WriteLanguageFile("Brisvue.ENU.lng", "S=US\n");
  WriteLanguageFile("Brisvue.ENA.lng", "S=AU\n");
  // 2057 is 2 * 1024 + 9, so its language is 9, English. The files offer 1033 and 3081 for it, and
  // the lower identifier wins.
  Localizer.SwitchLanguage(2057);  // British: no file of its own, the lowest English one
  EXPECT_EQ(Localizer.Translate("S", "-"), "US");
  Localizer.SwitchLanguage(9);
  EXPECT_EQ(Localizer.Translate("S", "-"), "US");
  WriteLanguageFile("Brisvue.EN.lng", "S=neutral\n");
  // Switching to the same language again reads the folder anew. The neutral file now goes before
  // those of other regions, yet 3081 below still prefers its own.
  Localizer.SwitchLanguage(2057);
  EXPECT_EQ(Localizer.Translate("S", "-"), "neutral");
  Localizer.SwitchLanguage(3081);
  EXPECT_EQ(Localizer.Translate("S", "-"), "AU");
}

TEST_F(LocalizerFolders, FailedSwitchKeepsTheCurrentTexts) {
  WriteLanguageFile("Brisvue.ENU.lng", "S=English\n");
  Localizer.SwitchLanguage(1033);
  TRecorder recorder;
  Localizer.GetChangeNotifier()->Subscribe(TChangeHandler::Of<&TRecorder::Changed>(&recorder), 0);

  // No French file exists yet, hence the localizer's own error. Once the fifo bears a matching
  // name, the failure comes from opening it instead.
  EXPECT_THROW(Localizer.SwitchLanguage(1036), ELocalizerError);
  EXPECT_THROW(Localizer.SwitchLanguage(0), ELocalizerError);
  // A fifo is refused, not waited on.
  ASSERT_EQ(mkfifo((Folder / "Lang/Brisvue.FRA.lng").c_str(), 0600), 0);
  EXPECT_THROW(Localizer.SwitchLanguage(1036), EFOpenError);

  // A switch must replace texts and identifier, and notify, only after all reading has succeeded.
  EXPECT_EQ(Localizer.GetCurrentLanguage(), 1033);
  EXPECT_EQ(Localizer.Translate("S", "Deutsch"), "English");
  EXPECT_TRUE(recorder.Codes.empty());
  Localizer.GetChangeNotifier()->Unsubscribe(TChangeHandler::Of<&TRecorder::Changed>(&recorder));
}

TEST_F(LocalizerFolders, WindowsEraFilesAreReadAsWindows1252) {
  WriteLanguageFile("Brisvue.FRA.lng", "S=Fran\xE7" "ais\n");
  Localizer.SwitchLanguage(1036);
  EXPECT_EQ(Localizer.Translate("S", "-"), "Français");
}

TEST_F(LocalizerFolders, ModuleLibrariesWinAndFollowSwitches) {
  WriteLanguageFile("Brisvue.ENU.lng", "[Vitrine]\nSTitle=from Lang\nSOther=other\n");
  Folder.Write("LangDLL/Vitrine.enu", "[Vitrine]\nSTitle=from library\n");
  Folder.Write("LangDLL/Vitrine.FRA", "[Vitrine]\nSTitle=Titre\n");
  // Even an empty file makes French a language that can be switched to.
  WriteLanguageFile("Brisvue.FRA.lng", "");
  Localizer.SwitchLanguage(1033);
  EXPECT_EQ(Localizer.Translate("Vitrine.STitle", "Titel"), "from Lang");

  // Only the base name of the path matters: Vitrine leads to Vitrine.enu in the library folder,
  // and its texts go before those of the language files. Without a library for the module the
  // result is false.
  EXPECT_TRUE(Localizer.TranslateModule("/somewhere/Plugins/Vitrine.plg"));
  EXPECT_EQ(Localizer.Translate("Vitrine.STitle", "Titel"), "from library");
  EXPECT_EQ(Localizer.Translate("Vitrine.SOther", "Anderes"), "other");
  EXPECT_FALSE(Localizer.TranslateModule("/somewhere/Other.plg"));

  // The module is remembered, so this switch loads Vitrine.FRA without another TranslateModule.
  // The English text for SOther is gone, not kept as a fallback.
  Localizer.SwitchLanguage(1036);
  EXPECT_EQ(Localizer.Translate("Vitrine.STitle", "Titel"), "Titre");
  EXPECT_EQ(Localizer.Translate("Vitrine.SOther", "Anderes"), "Anderes");
}

TEST(LocalizerModuleTest, ResourceStringsFollowTheModulesLocalizer) {
  constexpr TResourceString SGreeting{"LocalizerTest.SGreeting", "Guten Tag"};
  TTempFolder folder;
  folder.Write("Brisvue.ENG.lng", "[LocalizerTest]\nSGreeting=Good day\n");
  TLocalizer& localizer = GetLocalizer();
  const std::string oldFolder = localizer.GetLanguageFolder();
  localizer.SetLanguageFolder(folder.Path());

  EXPECT_EQ(LoadResString(SGreeting), "Guten Tag");
  localizer.SwitchLanguage(2057);
  EXPECT_EQ(LoadResString(SGreeting), "Good day");
  EXPECT_EQ(ResourceString("LocalizerTest.SGreeting", "Guten Tag"), "Good day");

  // Later tests share this localizer and expect German and the former folder.
  localizer.SwitchLanguage(GermanLanguageId);
  localizer.SetLanguageFolder(oldFolder);
  EXPECT_EQ(LoadResString(SGreeting), "Guten Tag");
}
