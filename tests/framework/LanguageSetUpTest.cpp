/*
 * Runs SetUpLanguage over temporary program, plug-in, library and language folders, then looks at
 * what it leaves in the registry, the language access, the localizer and the simple translation.
 * ApplyLanguage comes second and puts one language into force from the folders that SetUpLanguage
 * handed over. Those objects are shared by the whole process, so each test resets what it set
 * before it ends.
 */
#include "framework/LanguageSetUp.h"

#include "framework/ExternalPluginManager.h"
#include "framework/GlobalPaths.h"
#include "framework/LanguageAccess.h"
#include "framework/Localizer.h"
#include "framework/SimpleTranslation.h"
#include "platform/Registry.h"
#include "PropertiesFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

TEST(LanguageSetUpTest, ScansHoldsTheAccessAndLoadsTheTranslation) {
  TRegistryFolder registryFolder;
  TTempFolder folder;
  TLanguageFolders folders;
  folders.LanguageFolder = folder.MakeFolder("Program/Lang");
  folders.LanguageLibraryFolder = folder / "Data/LangDLL/";
  folders.ProgramFolder = folder / "Program/";
  folders.PluginsFolder = folder / "Program/Plugins/";
  folders.RegistryKey = "\\Software\\Vantora\\Brisvue\\2.x\\LangDLL";

  // A library carries the base name of its module and a language code: Vitrine.plg goes with
  // Vitrine.ENU, and the program, which has no extension, with brisvue.ENU.
  folder.Write("Program/brisvue", "program");
  folder.Write("Program/Plugins/Vitrine.plg", "plug-in");
  folder.Write("Data/LangDLL/brisvue.ENU", "library");
  folder.Write("Data/LangDLL/Vitrine.ENU", "library");
  folder.Write("Program/Lang/Brisvue.ENU.lng", "[Test]\nS=English\n");
  folder.Write("Program/Lang/translation.ENU", "[Preset.txt]\nTitle=Preset\n");
  // Starts with a stale text, so the check below proves that a successful run empties it.
  std::string error = "old";
  ASSERT_TRUE(SetUpLanguage(folders, error));
  EXPECT_EQ(error, "");
  std::string library;
  ASSERT_TRUE(GetLanguageAccess());
  GetLanguageAccess()->GetLanguageLibraryFolder(library);
  EXPECT_EQ(library, folders.LanguageLibraryFolder);
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(folders.RegistryKey));
    // The values are named by the module's file name with its extension, unlike the libraries.
    EXPECT_TRUE(registry.ValueExists("brisvue"));
    EXPECT_TRUE(registry.ValueExists("Vitrine.plg"));
  }

  ApplyLanguage(1033);
  ASSERT_NE(ExternalPluginManager, nullptr);
  EXPECT_EQ(ExternalPluginManager->Language, 1033);
  EXPECT_EQ(ResourceString("Test.S", "Deutsch"), "English");
  TSimpleTranslation* translation = GetSimpleTranslation();
  ASSERT_NE(translation, nullptr);
  ASSERT_TRUE(translation->LoadSection("Preset.txt", false, true, false));
  std::string title;
  translation->Translate("Title", "Titel", title);
  EXPECT_EQ(title, "Preset");

  // A language that is not installed leaves the texts as they are.
  ApplyLanguage(1036);
  EXPECT_EQ(GetLocalizer().GetCurrentLanguage(), 1033);

  // A changed plug-in loses its library at the next start.
  std::ofstream(folder / "Program/Plugins/Vitrine.plg", std::ios::app) << "update";
  // The temporary stream closed at the end of its statement, so the plug-in has already grown from
  // 7 to 13 bytes when this second run looks at it.
  ASSERT_TRUE(SetUpLanguage(folders, error));
  EXPECT_TRUE(folder.Exists("Data/LangDLL/brisvue.ENU"));
  EXPECT_FALSE(folder.Exists("Data/LangDLL/Vitrine.ENU"));

  // The switch to German drops the English texts; the rest takes this test's folders and source
  // away from objects that later tests use too.
  GetLocalizer().SwitchLanguage(GermanLanguageId);
  GetLocalizer().SetLanguageFolder("");
  GetLocalizer().SetLibraryFolder("");
  SetLanguageAccess(nullptr);
  translation->SetSource(nullptr, false);
}

TEST(LanguageSetUpTest, RegistryFailureIsReported) {
  TRegistryFolder registryFolder;
  TTempFolder folder;
  TLanguageFolders folders;
  folders.LanguageFolder = folder / "Lang/";
  folders.LanguageLibraryFolder = folder / "LangDLL/";
  folders.ProgramFolder = folder / "Program/";
  folders.PluginsFolder = folder / "Program/Plugins/";
  folders.RegistryKey = "\\Software\\Vantora\\Brisvue\\2.x\\LangDLL";
  folder.Write("Program/brisvue", "program");
  folder.Write("LangDLL/brisvue.ENU", "library");

  SetRegistrySaveFailureForTest(true);
  std::string error;
  // EXPECT instead of ASSERT: an early return here would leave the simulated failure switched on
  // for later tests.
  EXPECT_FALSE(SetUpLanguage(folders, error));
  SetRegistrySaveFailureForTest(false);
  EXPECT_NE(error, "");
  // The language folder is handed over all the same.
  EXPECT_EQ(GetLocalizer().GetLanguageFolder(), folders.LanguageFolder);

  GetLocalizer().SetLanguageFolder("");
  GetLocalizer().SetLibraryFolder("");
  SetLanguageAccess(nullptr);
}
