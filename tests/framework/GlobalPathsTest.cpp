#include "framework/BrisvueApplicationInfo.h"
#include "framework/ExternalPluginManager.h"
#include "framework/ExternalPluginProperties.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Plugins.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/SetApplication.h"
#include "framework/TempPropertiesUnit.h"

#include "framework/ScratchFactories.h"
#include "framework/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <type_traits>

namespace {

TEST(ApplicationInfo, FixedAnswers) {
  IPtr<IApplicationInfo> info = GetApplicationInfoFromFactory();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetCompanyName(), "Vantora");
  EXPECT_EQ(info->GetProductName(), "Brisvue");
  EXPECT_EQ(info->GetMainVersion(), "2.0");
  EXPECT_EQ(info->GetVersion(), "2.0.08");
  EXPECT_EQ(info->GetRegistryKey(), "\\Software\\Vantora\\Brisvue\\2.x\\");
  EXPECT_EQ(info->GetDataSubPath(), "Vantora/Brisvue/");
  EXPECT_EQ(info->GetHomepageURL(), "http://" + info->GetHomepageHost());
  EXPECT_EQ(info->GetProductPictureFile(), "Brisvue.jpg");
  EXPECT_EQ(info->GetHelpFile(), "brisvue_de.chm");
  EXPECT_TRUE(info->GetPluginFolder().ends_with("/Vantora/Plugins/Brisvue2x/"));
  EXPECT_EQ(Query<IApplicationViewInfo>(info)->GetDefaultViewFile(), "0/Standard.view");

  IPtr<ILanguageInfo> language = Query<ILanguageInfo>(info);
  ASSERT_TRUE(language);
  EXPECT_EQ(language->GetDefaultLanguage(), 0);
  EXPECT_TRUE(language->UseLanguages());
  EXPECT_EQ(language->GetLanguageSelectionPrompt(),
            "Bitte wählen Sie die Sprache aus, in der Sie \"Brisvue\" benutzen möchten.");
  EXPECT_EQ(language->GetLanguageDownloadAddress(), "");
  EXPECT_TRUE(language->AskLanguageAtFirstStart());
}

TEST(ApplicationInfo, CheckTempFolderNeedsTheService) {
  EXPECT_THROW(GetApplicationInfoFromFactory()->CheckTempFolder(), Exception);
}

TEST(ApplicationInfo, HoldersStartEmpty) {
  EXPECT_FALSE(IsLanguageInfoAssigned());
  EXPECT_FALSE(GetPlayerApplicationInfo());
  // The player windows use the info dialog through its own interface, not a bare IInterface.
  static_assert(std::is_same_v<decltype(GetInfoDialog()), IPtr<IInfoDialog>>);
  EXPECT_EQ(GUIDToString(IIDOf<IInfoDialog>()), "{90765EAD-F545-4B30-9D1C-68D06D44BB7D}");
  EXPECT_FALSE(GetInfoDialog());
  SetLanguageInfo(Query<ILanguageInfo>(GetApplicationInfoFromFactory()).get());
  EXPECT_TRUE(IsLanguageInfoAssigned());
  SetLanguageInfo(nullptr);
}

TEST(GlobalPaths, FoldersEndInASlashAndNest) {
  ASSERT_FALSE(ProgramFolder.empty());
  EXPECT_EQ(ProgramFolder.back(), '/');
  EXPECT_EQ(ProgramPresetsFolder, ProgramFolder + "Presets/");
  EXPECT_EQ(ProgramStylesFolder, ProgramFolder + "Presets/Styles/");
  EXPECT_TRUE(AppDataFolder.ends_with("/Vantora/Brisvue/"));
  EXPECT_EQ(AppDataStylesFolder, AppDataFolder + "Presets/Styles/");
}

TEST(GlobalPaths, UniqueNumbersCountUp) {
  std::int32_t first = NextUniqueNumber();
  EXPECT_GE(first, 1);
  EXPECT_EQ(NextUniqueNumber(), first + 1);
}

TEST(GlobalPaths, ResolveFileName) {
  TTempFolder temp;
  const std::string doc = temp.Path() + "show.qelt";
  std::ofstream(temp.Path() + "bild.jpg") << "x";
  // A show opened through a chain of links: its pictures lie beside the file
  // the chain ends in, one of them beside the first link too.
  const std::string montra = temp.Path() + "Montra/";
  for (const char* name : {"Montra/show.qelt", "Montra/nur-dort.jpg", "Montra/beide.jpg", "beide.jpg"}) temp.Write(name);
  temp.MakeFolder("Verweise");
  std::filesystem::create_symlink("../Montra/show.qelt", temp.Path() + "Verweise/zwischen.qelt");
  const std::string link = temp.Path() + "link.qelt";
  std::filesystem::create_symlink("Verweise/zwischen.qelt", link);
  struct {
    std::string name;
    std::string base;
    std::string expected;
  } cases[] = {
      {"", doc, ""},
      {"?pack.qelp?123", doc, "?pack.qelp?123"},
      {temp.Path() + "bild.jpg", doc, temp.Path() + "bild.jpg"},
      {"/woanders/bild.jpg", doc, temp.Path() + "bild.jpg"},  // moved beside the document
      {"/woanders/fehlt.jpg", doc, ""},
      {"nur-dort.jpg", link, montra + "nur-dort.jpg"},         // beside the file the links lead to
      {"/woanders/nur-dort.jpg", link, montra + "nur-dort.jpg"},
      {"beide.jpg", link, temp.Path() + "beide.jpg"},           // beside the link first
      {"nur-dort.jpg", doc, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveFileName(c.name, c.base), c.expected) << c.name << " from " << c.base;
}

TEST(GlobalPaths, MakesThePluginManagerAndItsSettingsAndFreesThemAgain) {
  ASSERT_NE(ExternalPluginManager, nullptr);
  EXPECT_EQ(ExternalPluginManager->Plugins, PluginRegistry);
  auto settingsEntries = [] {
    int count = 0;
    TProgramProperties* list = ModuleProgramProperties();
    for (int i = 0; i < list->GetCount(); ++i)
      if (list->GetProperties(i)->ClassType() == ClassOf<TExternalPluginProperties>()) ++count;
    return count;
  };
  TPropertiesListItem* item = ModuleProgramProperties()->FindItemByClass(ClassOf<TExternalPluginProperties>());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption, "Grundeinstellungen");
  EXPECT_TRUE(item->OwnsProperties);

  {
    // Freeing the plug-in manager empties the factories: the tests after
    // this one keep the binary's own.
    TScratchFactories scratch;
    ASSERT_TRUE(scratch.Factory->RegisterSingleton(IIDOf<ITempFolder>(),
                                                   static_cast<ITempFolder*>(GetTempProperties()), HInstance()));
    FinalizeGlobalPaths();
    EXPECT_EQ(ExternalPluginManager, nullptr);
    EXPECT_EQ(PluginRegistry, nullptr);
    EXPECT_FALSE(scratch.Factory->FindInterface(IIDOf<ITempFolder>()));
  }

  InitializeGlobalPaths();
  ASSERT_NE(ExternalPluginManager, nullptr);
  EXPECT_EQ(ExternalPluginManager->Plugins, PluginRegistry);
  EXPECT_EQ(settingsEntries(), 1);
}

}  // namespace
