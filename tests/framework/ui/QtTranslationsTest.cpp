// Qt's own dialog texts follow the program's language: German from the start,
// replaced at every switch, Qt's English where Qt has no catalogue.
#include "framework/ui/QtTranslations.h"

#include "framework/Localizer.h"
#include "../TempFolder.h"

#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string YesText() {
  QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::Cancel);
  return box.button(QDialogButtonBox::Yes)->text().toStdString();
}

std::string CancelText() {
  QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::Cancel);
  return box.button(QDialogButtonBox::Cancel)->text().toStdString();
}

std::string CatalogueName(const TQtTranslations& translations) {
  return std::filesystem::path(translations.GetCatalogueFile()).filename().string();
}

}  // namespace

TEST(QtTranslationsTest, StandardButtonsSpeakTheProgramsLanguage) {
  if (!std::filesystem::exists(std::filesystem::path(QtTranslationsFolder()) / "qtbase_de.qm"))
    GTEST_SKIP() << "Qt's translations are missing (Debian package qt6-translations-l10n)";
  TTempFolder folder;
  for (const char* code : {"ENU", "FRA", "AFK"}) folder.Write(std::string("Lang/Brisvue.") + code + ".lng", "");
  TLocalizer localizer;
  localizer.SetLanguageFolder(folder / "Lang");
  const std::string english = YesText();
  ASSERT_EQ(english, "&Yes");

  const QLocale before;
  auto translations = std::make_unique<TQtTranslations>(localizer);
  // The program starts in German, with no switch and no language file.
  EXPECT_EQ(YesText(), "&Ja");
  EXPECT_EQ(CancelText(), "Abbrechen");
  EXPECT_EQ(CatalogueName(*translations), "qtbase_de.qm");
  // Qt's dates, sizes and types follow the language too.
  EXPECT_EQ(QLocale().language(), QLocale::German);

  struct Case {
    std::int32_t LanguageId;
    const char* Yes;
    const char* Catalogue;
    QLocale::Language Language;
  };
  const Case cases[] = {
      {1036, "&Oui", "qtbase_fr.qm", QLocale::French},
      {1033, "&Yes", "qtbase_en.qm", QLocale::English},
      // Qt has no Afrikaans: its English texts, not the French of before.
      {1078, "&Yes", "", QLocale::Afrikaans},
      {7, "&Ja", "qtbase_de.qm", QLocale::German},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.LanguageId);
    localizer.SwitchLanguage(c.LanguageId);
    EXPECT_EQ(YesText(), c.Yes);
    EXPECT_EQ(CatalogueName(*translations), c.Catalogue);
    EXPECT_EQ(QLocale().language(), c.Language);
  }

  translations.reset();
  EXPECT_EQ(YesText(), english);
  EXPECT_EQ(QLocale(), before);
  // The localizer no longer tells the freed object of its switches.
  localizer.SwitchLanguage(1036);
  EXPECT_EQ(YesText(), english);
}
