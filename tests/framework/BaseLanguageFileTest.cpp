// The German language file the program ships in data/Lang.
#include "framework/InterfaceFactoryInt.h"
#include "framework/LanguageCodes.h"
#include "framework/LanguageTextFile.h"
#include "framework/Localizer.h"
#include "framework/Properties.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

const std::string LanguageFolder = std::string(BRISVUE_SOURCE_DIR) + "/data/Lang/";

}  // namespace

TEST(BaseLanguageFileTest, InstallsGermanWithoutRegionOnly) {
  TLocalizer localizer;
  localizer.SetLanguageFolder(LanguageFolder);
  EXPECT_EQ(localizer.GetInstalledLanguages(), std::vector<std::int32_t>{GermanLanguageId});
}

// The file reads back as the code's German texts, for the language itself
// and for a region that falls back to it.
TEST(BaseLanguageFileTest, GivesTheCodesGermanTexts) {
  const TResourceString* texts[] = {&SGrundeinstellungen, &SEinstellungen, &SInterfaceNotCreated};
  for (const std::int32_t language : {GermanLanguageId, 2055}) {
    SCOPED_TRACE(language);
    TLocalizer localizer;
    localizer.SetLanguageFolder(LanguageFolder);
    localizer.SwitchLanguage(language);
    for (const TResourceString* text : texts) EXPECT_EQ(localizer.Translate(text->Key, "(missing)"), text->Default);
  }
}

TEST(BaseLanguageFileTest, EveryEntryIsAUnitTextWithAValue) {
  std::unordered_map<std::string, std::string> table;
  TLocalizer::ParseLanguageText(ReadLanguageTextFile(LanguageFolder + "Brisvue.DE.lng"), table);
  EXPECT_GT(table.size(), 50u);
  for (const auto& [key, value] : table) {
    SCOPED_TRACE(key);
    const std::size_t dot = key.find('.');
    ASSERT_NE(dot, std::string::npos);
    EXPECT_GT(dot, 0u);
    EXPECT_EQ(key.compare(dot, 2, ".s"), 0);
    EXPECT_FALSE(value.empty());
  }
}
