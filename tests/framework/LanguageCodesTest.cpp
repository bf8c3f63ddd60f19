#include "framework/LanguageCodes.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(LanguageCodesTest, CodesAreWindowsAbbreviations) {
  struct Case {
    std::int32_t Id;
    const char* Code;
  };
  const Case cases[] = {
      {1031, "DEU"}, {1033, "ENU"}, {2057, "ENG"}, {1036, "FRA"}, {1040, "ITA"},
      {1034, "ESP"}, {3082, "ESN"}, {1043, "NLD"}, {1038, "HUN"}, {2070, "PTG"},
      {1046, "PTB"}, {1045, "PLK"}, {3079, "DEA"}, {2055, "DES"},
      // Without a sublanguage: the first two letters of the default region's code.
      {7, "DE"}, {9, "EN"}, {12, "FR"}, {10, "ES"}, {22, "PT"},
      // Unknown identifiers have no code.
      {0, ""}, {-1, ""}, {0x7F, ""}, {0x7C07, ""}, {0x10407, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageCodeOf(c.Id), c.Code) << c.Id;
}

// The names Qt's translation catalogues are found by: the region tells
// Brazilian from European Portuguese; a language alone has no region.
TEST(LanguageCodesTest, LocaleNamesForQt) {
  struct Case {
    std::int32_t Id;
    const char* Name;
  };
  const Case cases[] = {
      {1031, "de_DE"}, {2055, "de_CH"}, {7, "de"},           {1033, "en_US"}, {9, "en"},
      {1046, "pt_BR"}, {2070, "pt_PT"}, {2052, "zh_CN"},     {1028, "zh_TW"}, {1044, "nb_NO"},
      {26, "hr"},      {3098, "sr_Cyrl_RS"}, {0, ""},        {0x7F, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(LocaleNameOf(c.Id), c.Name) << c.Id;
  // Qt knows every language of the table by its name.
  for (const TLanguageCodeEntry& entry : LanguageCodeTable()) {
    const QLocale locale(QString::fromLatin1(entry.LocaleName));
    EXPECT_NE(locale.language(), QLocale::C) << entry.LocaleName;
    EXPECT_EQ(locale.name().left(2), QString::fromLatin1(entry.LocaleName).left(2)) << entry.LocaleName;
  }
}

TEST(LanguageCodesTest, CodesFindTheirIdentifiersIgnoringCase) {
  EXPECT_EQ(LanguageIdFromCode("deu"), 1031);
  EXPECT_EQ(LanguageIdFromCode("Esn"), 3082);
  EXPECT_EQ(LanguageIdFromCode("de"), 7);
  EXPECT_EQ(LanguageIdFromCode("EN"), 9);
  for (const char* unknown : {"", "D", "XX", "XYZ", "DEUT", "de "})
    EXPECT_EQ(LanguageIdFromCode(unknown), 0) << unknown;
}

// Every code leads back to its identifier, so a file named with a code is
// found again for the language that wrote the name.
TEST(LanguageCodesTest, TableRoundTrips) {
  std::set<std::string> codes;
  std::set<std::string> neutralCodes;
  for (const TLanguageCodeEntry& entry : LanguageCodeTable()) {
    EXPECT_TRUE(codes.insert(entry.Code).second) << entry.Code;
    EXPECT_EQ(LanguageIdFromCode(LanguageCodeOf(entry.Id)), entry.Id) << entry.Code;
    EXPECT_NE(SubLanguageId(entry.Id), 0);
    if (SubLanguageId(entry.Id) == 1) {
      const std::int32_t neutral = PrimaryLanguageId(entry.Id);
      EXPECT_TRUE(neutralCodes.insert(LanguageCodeOf(neutral)).second) << entry.Code;
      EXPECT_EQ(LanguageIdFromCode(LanguageCodeOf(neutral)), neutral) << entry.Code;
    }
  }
  EXPECT_STREQ(FindLanguageEntry(7)->NativeName, "Deutsch");
  EXPECT_STREQ(FindLanguageEntry(2070)->EnglishName, "Portuguese");
}
