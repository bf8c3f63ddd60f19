// The program's own texts follow the language the localizer switched to, also
// after they were first used in German.
#include "framework/InterfaceFactoryUnit.h"
#include "framework/LanguageCodes.h"
#include "framework/Localizer.h"
#include "framework/OrvStream.h"
#include "framework/ProgressUnit.h"
#include "framework/Properties.h"
#include "platform/Clock.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An interface that is registered nowhere, so that asking a factory for it has to fail.
struct IUnmade : IInterface {
  BV_GUID(IUnmade, "{5B0E2D71-93A4-4C6E-8F12-7D3A9B4C1E60}")
};

constexpr std::int32_t English = 1033;

class TranslatedTexts : public ::testing::Test {
protected:
  // The localizer is shared by the whole program, so its folder is kept for TearDown. The new one
  // is empty until SwitchTo writes a language file.
  void SetUp() override {
    FSavedFolder = GetLocalizer().GetLanguageFolder();
    GetLocalizer().SetLanguageFolder(Folder.MakeFolder("Lang"));
  }
  // Back to German first, then to the old folder, so that later tests find the localizer as it
  // was.
  void TearDown() override {
    GetLocalizer().SwitchLanguage(GermanLanguageId);
    GetLocalizer().SetLanguageFolder(FSavedFolder);
    ClearTestClock();
  }
  // Overwrites the same file on a repeated call. Switching to English while it is already the
  // current language must therefore read the file again, which InterfaceNotCreated relies on.
  void SwitchTo(const std::string& englishFile) {
    Folder.Write("Lang/Brisvue.ENU.lng", englishFile);
    GetLocalizer().SwitchLanguage(English);
  }

  TTempFolder Folder;

private:
  std::string FSavedFolder;
};

std::string interfaceError(TInterfaceFactory& factory) {
  try {
    factory.CreateInterface(IIDOf<IUnmade>());
  } catch (const Exception& e) {
    return e.Message();
  }
  // Makes a missing exception show up as a readable difference in the caller's comparison.
  return "(no error)";
}

}  // namespace

TEST_F(TranslatedTexts, ContainerErrorsAndCaptions) {
  // Used in German before the switch on purpose: a text kept from this first call would show up in
  // the comparisons below.
  EXPECT_EQ(OrvErrorText(orvReadError), "Fehler beim Lesen der Datei!");
  SwitchTo(
      "[OrvStream]\n"
      "SReadError=Error reading the file!\n"
      "SUnknownError=Unknown error!\n"
      "[Properties]\n"
      "SGrundeinstellungen=General settings\n");
  EXPECT_EQ(OrvErrorText(orvReadError), "Error reading the file!");
  EXPECT_EQ(EOrvError(orvReadError).Message(), "Error reading the file!");
  EXPECT_EQ(OrvErrorText(-100), "Unknown error!");
  // A text the file leaves out stays German.
  EXPECT_EQ(OrvErrorText(orvNotFound), "Datei kann nicht gefunden werden!");
  EXPECT_EQ(LoadResString(SGrundeinstellungen), "General settings");
  EXPECT_EQ(LoadResString(SEinstellungen), "Einstellungen");
}

TEST_F(TranslatedTexts, RemainingTimeOfAProgressLevel) {
  SetTestClock(0);
  TSingleProgress* level = NewObject<TSingleProgress>(0, 100, "Cap");
  level->SetSubCaption("Sub");
  level->SetShowRemainingTime(true);
  AdvanceTestClock(90 * 60 * 1000);
  // Half of the 100 steps took 90 minutes, so the other half is expected to take as long:
  // 01:30:00. The time must pass before the position is set.
  level->SetPosition(50);
  EXPECT_EQ(level->GetText(), "Cap Sub (verbleibende Zeit: 01:30:00)");
  SwitchTo("[ProgressUnit]\nSVerbleibendeZeit=time left\n");
  // No new position is set after the switch, so GetText has to put the text together anew.
  EXPECT_EQ(level->GetText(), "Cap Sub (time left: 01:30:00)");
  level->Free();
}

// The GUID goes where the translation puts its placeholder; a translation
// without one is shown as it is.
TEST_F(TranslatedTexts, InterfaceNotCreated) {
  IPtr<TInterfaceFactory> factory = MakeRef<TInterfaceFactory>();
  const std::string guid = GUIDToString(IIDOf<IUnmade>());
  EXPECT_EQ(interfaceError(*factory), "Interface konnte nicht erstellt werden. (" + guid + ")");
  SwitchTo("[InterfaceFactoryUnit]\nSInterfaceNotCreated=%s: no interface could be made.\n");
  EXPECT_EQ(interfaceError(*factory), guid + ": no interface could be made.");
  SwitchTo("[InterfaceFactoryUnit]\nSInterfaceNotCreated=No interface.\n");
  EXPECT_EQ(interfaceError(*factory), "No interface.");
}

TEST_F(TranslatedTexts, LanguageNotInstalled) {
  SwitchTo("[Localizer]\nSLanguageNotInstalled=The language %s is not installed.\n");
  try {
    // The folder holds only the ENU file, so switching to 1036 fails. The message comes in the
    // language still in use, and that language stays current.
    GetLocalizer().SwitchLanguage(1036);
    FAIL();
  } catch (const ELocalizerError& e) {
    EXPECT_EQ(e.Message(), "The language FRA is not installed.");
  }
  EXPECT_EQ(GetLocalizer().GetCurrentLanguage(), English);
}
