/*
 * Runs LoadPluginsFromFolders over a scratch folder tree and checks which packages the fixture's
 * manager then lists, in what order and in what state. The ignore list goes in through a
 * properties object and comes back cleaned in the same object.
 */
#include "framework/ExternalPluginStart.h"

#include "framework/ExternalPluginProperties.h"

#include "framework/ExternalPluginFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class ExternalPluginStartTest : public ExternalPluginFixture {};

// Keeps the list order, so one comparison checks both the set of files and their sequence.
std::vector<std::string> FileNames(TExternalPluginManager& manager) {
  std::vector<std::string> names;
  for (int i = 0; i < manager.Packages->GetCount(); ++i) names.push_back(manager.Packages->GetPackage(i)->FileName);
  return names;
}

TEST_F(ExternalPluginStartTest, LoadsLibrariesThenShortcutsPerFolderAndKeepsTheCleanedIgnoreList) {
  const std::string first = Folder.MakeFolder("first") + "/";
  const std::string second = Folder.MakeFolder("second") + "/";
  const std::string recording = CopyPlugin("RecordingPlugin.Plg", "first/sub/Rec.Plg");
  const std::string ignored = CopyPlugin("TestPackage.bpl", "first/Ignored.Plg");
  // Missing from the expected names, because folders starting with a dot are not searched.
  CopyPlugin("TestPackage.bpl", "first/.hidden/Hidden.Plg");
  const std::string thrower = CopyPlugin("ThrowingPlugin.plg", "elsewhere/Thrower.plg");
  const std::string noExports = CopyPlugin("TestPackage.bpl", "elsewhere/No Exports.PLG");
  ASSERT_EQ(symlink(thrower.c_str(), (first + "Z.lnk").c_str()), 0);
  // The link's %20 has to be decoded to reach "No Exports.PLG".
  Folder.Write("first/entry.desktop", "[Desktop Entry]\nType=Link\nURL=file://" + Folder.Path() +
                                          "elsewhere/No%20Exports.PLG\n");
  // Holds no usable target, so it adds no package and does not stop the run.
  Folder.Write("first/broken.lnk", "keine Verknüpfung");
  Folder.Write("first/readme.txt");
  const std::string other = CopyPlugin("RecordingPlugin.Plg", "second/Other.PLG");

  TExternalPluginProperties* properties = NewObject<TExternalPluginProperties>();
  std::string ignoredStamp;
  Manager->MakeFileStamp(ignored, ignoredStamp);
  properties->Lines.Add("/nicht/vorhanden.Plg\t1\t1");
  properties->Lines.Add(ignoredStamp);

  // The empty folder name between the two real ones is passed over. The result is true although
  // one of the plugins fails.
  EXPECT_TRUE(LoadPluginsFromFolders(*Manager, properties, {first, "", second}));
  // The first folder's library comes before its shortcut targets, and the second folder follows
  // only then. Ignored.Plg is absent because its stamp is in the list.
  EXPECT_EQ(FileNames(*Manager), (std::vector<std::string>{recording, std::filesystem::canonical(thrower).string(),
                                                           noExports, other}));
  EXPECT_TRUE(Item(0)->IsLoaded());
  // A plugin that throws stays in the list, marked as failed.
  EXPECT_TRUE(Item(1)->Failed);
  EXPECT_TRUE(Item(2)->IsLoaded());
  EXPECT_TRUE(Item(3)->IsLoaded());
  ASSERT_EQ(properties->Lines.GetCount(), 1);
  EXPECT_EQ(properties->Lines.Get(0), ignoredStamp);
  properties->Free();
}

TEST_F(ExternalPluginStartTest, NothingToLoadIsNoFailure) {
  // Null properties are accepted here, as are a folder without plugins and one that does not
  // exist.
  EXPECT_FALSE(LoadPluginsFromFolders(*Manager, nullptr, {Folder.Path(), Folder / "missing"}));
  EXPECT_EQ(Manager->Packages->GetCount(), 0);
}

}  // namespace
