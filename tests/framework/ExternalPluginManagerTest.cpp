/*
 * Loads plug-in files into the running program and checks what the manager does on success,
 * failure and unloading. The extension chooses between a library, which is handed the factories
 * and the language in a set order, and a package, whose plug-in classes are registered by name.
 * Files that fail to load still get an item in the list, where the tests read the reason. The test
 * libraries report their calls to Recorder; an event count taken before a step lets EventsFrom
 * return only what came after it.
 */
#include "framework/ExternalPluginManager.h"

#include "framework/vcl/FileAge.h"

#include "framework/ExternalPluginFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class ExternalPluginManagerTest : public ExternalPluginFixture {};

TEST_F(ExternalPluginManagerTest, LibraryIsConnectedInOrderAndItsServiceWorksAcrossTheBoundary) {
  // Set before the file is added, because the library gets the language while it is being
  // connected.
  Manager->Language = 1031;
  const std::string file = PluginDir + "RecordingPlugin.Plg";
  ASSERT_TRUE(Manager->AddPluginFile(file, true));
  // A plain pointer into the manager's list: unloading keeps the item, so it can still be read
  // after UnloadAll.
  TPluginPackageListItem* item = Item(0);
  EXPECT_TRUE(item->IsLibrary);
  EXPECT_TRUE(item->IsLoaded());
  EXPECT_FALSE(item->Failed);
  EXPECT_EQ(item->ErrorText, "");
  EXPECT_EQ(item->Manager, Manager);
  EXPECT_NE(item->ProcessCommandLine, nullptr);
  EXPECT_EQ(Recorder->Events,
            (std::vector<std::string>{"RecordingPlugin.Plg:SetInterfaceFactory", "RecordingPlugin.Plg:SetPluginFactory",
                                      "RecordingPlugin.Plg:SetLanguage 1031",
                                      "RecordingPlugin.Plg:GetAfterInitialization", "RecordingPlugin.Plg:Register"}));

  // Kept past the unloading: the library's code stays mapped for its release.
  IPtr<ITestPluginService> survivor = Factory->CreateInterfaceAs<ITestPluginService>();
  {
    // The inner block releases this reference before the unload, so that survivor alone is carried
    // across it.
    IPtr<ITestPluginService> service = Factory->CreateInterfaceAs<ITestPluginService>();
    EXPECT_EQ(service->Greet("Welt"), "Hallo Welt (1031)");
    // The library derives its handle the way the manager does.
    EXPECT_EQ(service->GetModuleInstance(), item->Module);
    EXPECT_NE(item->Module, HInstance());
    // An exception thrown inside the library must arrive as the program's own Exception type, with
    // its text whole.
    try {
      service->Fail("Fehler im Plugin");
      ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), "Fehler im Plugin");
    }
    EXPECT_EQ(PluginFactory->CreateAll(IIDOf<ITestPluginService>())->GetCount(), 1);
  }

  const std::size_t before = Recorder->Events.size();
  Manager->UnloadAll();
  // The library is asked to shut down while its service is still registered; then the factories
  // are emptied, and only after that is it told to let go of them.
  EXPECT_EQ(EventsFrom(before), (std::vector<std::string>{"RecordingPlugin.Plg:DeinitPlugin registered",
                                                          "RecordingPlugin.Plg:SetInterfaceFactory(nil) cleared",
                                                          "RecordingPlugin.Plg:SetPluginFactory(nil)"}));
  EXPECT_FALSE(item->IsLoaded());
  EXPECT_EQ(item->ProcessCommandLine, nullptr);
  EXPECT_FALSE(item->Failed);
  // The library let go of everything of ours; the factories hold nothing.
  EXPECT_EQ(Recorder->GetRefCount(), 1);
  EXPECT_FALSE(Factory->FindInterface(IIDOf<ITestCallRecorder>()));

  EXPECT_EQ(survivor->Greet("danach"), "Hallo danach (1031)");
  survivor = nullptr;
}

TEST_F(ExternalPluginManagerTest, UnloadAllDeinitsEveryLibraryFirstAndAFailingDeinitStopsNone) {
  // Two copies under different names are needed: the system hands out one handle per file, so
  // loading one file twice would give the same module.
  ASSERT_TRUE(Manager->AddPluginFile(CopyPlugin("RecordingPlugin.Plg", "A.Plg"), true));
  ASSERT_TRUE(Manager->AddPluginFile(CopyPlugin("RecordingPlugin.Plg", "B.Plg"), true));
  EXPECT_NE(Item(0)->Module, Item(1)->Module);
  EXPECT_EQ(PluginFactory->CreateAll(IIDOf<ITestPluginService>())->GetCount(), 2);

  // Names the library whose DeinitPlugin is to raise, so A fails and B comes after it.
  setenv("BRISVUE_TEST_DEINIT_FAILS", "A.Plg", 1);
  const std::size_t before = Recorder->Events.size();
  try {
    Manager->UnloadAll();
    ADD_FAILURE() << "the failing DeinitPlugin was swallowed";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "DeinitPlugin fehlgeschlagen");
  }
  // Two passes: both libraries are shut down before either is released, so B still finds
  // everything registered. A's exception holds up neither pass and comes out of UnloadAll at the
  // end.
  EXPECT_EQ(EventsFrom(before),
            (std::vector<std::string>{"A.Plg:DeinitPlugin registered", "B.Plg:DeinitPlugin registered",
                                      "A.Plg:SetInterfaceFactory(nil) cleared", "A.Plg:SetPluginFactory(nil)",
                                      "B.Plg:SetInterfaceFactory(nil) cleared", "B.Plg:SetPluginFactory(nil)"}));
  EXPECT_FALSE(Item(0)->IsLoaded());
  EXPECT_FALSE(Item(1)->IsLoaded());
  EXPECT_EQ(Recorder->GetRefCount(), 1);
}

TEST_F(ExternalPluginManagerTest, LibraryFailingWhileConnectedIsReleasedWithEverythingItRegistered) {
  const std::string file = PluginDir + "ThrowingPlugin.plg";
  EXPECT_FALSE(Manager->AddPluginFile(file, true));
  TPluginPackageListItem* item = Item(0);
  EXPECT_TRUE(item->Failed);
  EXPECT_FALSE(item->IsLoaded());
  EXPECT_EQ(item->ErrorText, "Das Test-Plugin lehnt die Plugin-Factory ab");
  // SetPluginFactory raises, so SetLanguage and Register do not follow. Both factories are then
  // taken back with nil, also the one whose call failed, and DeinitPlugin is not called.
  EXPECT_EQ(Recorder->Events,
            (std::vector<std::string>{"Throwing:SetInterfaceFactory", "Throwing:SetPluginFactory",
                                      "Throwing:SetInterfaceFactory(nil)", "Throwing:SetPluginFactory(nil)"}));
  // What it registered before it failed is gone; it keeps nothing of ours.
  EXPECT_FALSE(Factory->FindInterface(IIDOf<ITestPluginService>()));
  EXPECT_EQ(Recorder->GetRefCount(), 2);  // ours and the factory's
  EXPECT_TRUE(Manager->HasFailedPlugins());

  // A library that failed is not unloaded again.
  const std::size_t before = Recorder->Events.size();
  Manager->UnloadAll();
  EXPECT_EQ(Recorder->Events.size(), before);
}

TEST_F(ExternalPluginManagerTest, UnloadAllEmptiesBothFactoriesAlsoWithNothingLoaded) {
  // Registered under the program's own handle, to show that UnloadAll empties the factories whole
  // and not just by library.
  ASSERT_TRUE(PluginFactory->RegisterSingleton(IIDOf<ITestCallRecorder>(),
                                               static_cast<ITestCallRecorder*>(Recorder.get()), HInstance()));
  EXPECT_FALSE(Manager->AddPluginFile(Folder.Write("kaputt.Plg", "kein ELF"), true));
  ASSERT_FALSE(Item(0)->IsLoaded());
  Manager->UnloadAll();
  EXPECT_FALSE(Factory->FindInterface(IIDOf<ITestCallRecorder>()));
  EXPECT_EQ(PluginFactory->GetSingletons(IIDOf<ITestCallRecorder>())->GetCount(), 0);
  // Down to the reference of the test class; both factories have dropped theirs.
  EXPECT_EQ(Recorder->GetRefCount(), 1);
}

TEST_F(ExternalPluginManagerTest, ExtensionDecidesTheKindAndALibraryNeedsNoExports) {
  // Letter case does not matter, and only the last extension counts: x.Plg.bak is no library, and
  // neither is a name without a dot.
  for (const auto& [name, library] : std::vector<std::pair<std::string, bool>>{
           {"x.PLG", true}, {"x.plg", true}, {"/a/b.Plg", true}, {"x.bpl", false}, {"x.Plg.bak", false}, {"Plg", false}})
    EXPECT_EQ(IsPluginLibraryFile(name), library) << name;

  // The package has none of the library exports: as "*.PLG" it is a library that loads.
  ASSERT_TRUE(Manager->AddPluginFile(CopyPlugin("TestPackage.bpl", "NoExports.PLG"), true));
  EXPECT_TRUE(Item(0)->IsLibrary);
  EXPECT_TRUE(Item(0)->IsLoaded());
  EXPECT_EQ(Item(0)->ProcessCommandLine, nullptr);
  // As a library it is not asked for plug-in classes, so none is registered; the same file as .bpl
  // registers one further down.
  EXPECT_EQ(Plugins->GetCount(), 0);
}

TEST_F(ExternalPluginManagerTest, FailuresAreKeptPerFile) {
  const std::string notLibrary = Folder.Write("a.Plg", "kein ELF");
  const std::string thrower = CopyPlugin("ThrowingPlugin.plg", "b.Plg");
  EXPECT_FALSE(Manager->AddPluginFile(notLibrary, true));
  EXPECT_TRUE(Manager->AddPluginFile(PluginDir + "RecordingPlugin.Plg", true));
  EXPECT_FALSE(Manager->AddPluginFile(thrower, true));
  // A library the system cannot load fails without a text.
  EXPECT_TRUE(Item(0)->Failed);
  EXPECT_EQ(Item(0)->ErrorText, "");
  EXPECT_FALSE(Item(1)->Failed);
  std::string failed;
  Manager->GetFailedPlugins(failed);
  // List order, joined by CR LF with none at the end; the loaded library between the two is passed
  // over.
  EXPECT_EQ(failed, notLibrary + "\r\n" + thrower);

  // Not added at all: no name, a missing file, a folder, a file that is in the list already.
  EXPECT_FALSE(Manager->AddPluginFile("", true));
  EXPECT_FALSE(Manager->AddPluginFile(Folder / "missing.Plg", true));
  EXPECT_FALSE(Manager->AddPluginFile(Folder.MakeFolder("folder.Plg"), true));
  // The link has another name and folder but leads to the listed file, so files have to be
  // compared after links are followed.
  ASSERT_EQ(symlink((PluginDir + "RecordingPlugin.Plg").c_str(), (Folder / "again.Plg").c_str()), 0);
  EXPECT_FALSE(Manager->AddPluginFile(Folder / "again.Plg", true));
  EXPECT_EQ(Manager->Packages->GetCount(), 3);
}

TEST_F(ExternalPluginManagerTest, AddingWithoutLoadingKeepsTheFileForLater) {
  EXPECT_TRUE(Manager->AddPluginFile(PluginDir + "RecordingPlugin.Plg", false));
  TPluginPackageListItem* item = Item(0);
  EXPECT_FALSE(item->IsLoaded());
  EXPECT_TRUE(Recorder->Events.empty());
  EXPECT_TRUE(item->Load(false));
  EXPECT_TRUE(item->Load(false));  // loaded already: nothing happens
  EXPECT_EQ(Recorder->Events.size(), 5u);
  // Reloading lets the library go (its registrations with it) and connects it again.
  const std::size_t before = Recorder->Events.size();
  EXPECT_TRUE(item->Load(true));
  // Two calls release the library and five connect it. A reload sends no DeinitPlugin, and the
  // language is 0 because none was set.
  EXPECT_EQ(EventsFrom(before),
            (std::vector<std::string>{"RecordingPlugin.Plg:SetInterfaceFactory(nil) cleared",
                                      "RecordingPlugin.Plg:SetPluginFactory(nil)", "RecordingPlugin.Plg:SetInterfaceFactory",
                                      "RecordingPlugin.Plg:SetPluginFactory", "RecordingPlugin.Plg:SetLanguage 0",
                                      "RecordingPlugin.Plg:GetAfterInitialization", "RecordingPlugin.Plg:Register"}));
  // Still one: a registration left over from before the reload would make it two.
  EXPECT_EQ(PluginFactory->CreateAll(IIDOf<ITestPluginService>())->GetCount(), 1);

  item->Unload();
  EXPECT_FALSE(item->IsLoaded());
  EXPECT_FALSE(Factory->FindInterface(IIDOf<ITestPluginService>()));
  EXPECT_EQ(PluginFactory->CreateAll(IIDOf<ITestPluginService>())->GetCount(), 0);
  EXPECT_EQ(Recorder->Events.back(), "RecordingPlugin.Plg:SetPluginFactory(nil)");
}

TEST_F(ExternalPluginManagerTest, UnsafeFilesAreRefusedWithTheReason) {
  const std::string writable = CopyPlugin("TestPackage.bpl", "writable/x.PLG");
  // CopyPlugin sets 0644, so the mode is changed after the copy. 0666 lets group and others write.
  chmod(writable.c_str(), 0666);
  const std::string openFolder = CopyPlugin("TestPackage.bpl", "open/x.PLG");
  // The file itself keeps 0644; its open folder is enough for the refusal, since whoever can write
  // to a folder can replace the files in it.
  chmod((Folder / "open").c_str(), 0777);
  const std::string safe = CopyPlugin("TestPackage.bpl", "safe/x.PLG");
  ASSERT_EQ(symlink(safe.c_str(), (Folder / "link.PLG").c_str()), 0);
  ASSERT_EQ(symlink((Folder / "loop2.PLG").c_str(), (Folder / "loop1.PLG").c_str()), 0);
  ASSERT_EQ(symlink((Folder / "loop1.PLG").c_str(), (Folder / "loop2.PLG").c_str()), 0);

  EXPECT_FALSE(Manager->AddPluginFile(writable, true));
  // A refused file stays in the list as failed, which is how the reason reaches the caller.
  EXPECT_EQ(Item(0)->ErrorText,
            "Das Plugin wird aus Sicherheitsgründen nicht geladen: Die Datei kann von anderen Benutzern geändert werden.");
  EXPECT_FALSE(Manager->AddPluginFile(openFolder, true));
  EXPECT_EQ(Item(1)->ErrorText, "Das Plugin wird aus Sicherheitsgründen nicht geladen: Der Ordner \"" +
                                    Folder.Path() + "open/\" kann von allen Benutzern geändert werden.");
  EXPECT_TRUE(Item(0)->Failed && Item(1)->Failed);
  // A link is followed to its safe target; a loop names no file.
  EXPECT_TRUE(Manager->AddPluginFile(Folder / "link.PLG", true));
  EXPECT_FALSE(Manager->AddPluginFile(Folder / "loop1.PLG", true));
  // The two refused files and the link; the loop added no item, so the next one has index 3.
  EXPECT_EQ(Manager->Packages->GetCount(), 3);

  // Giving a file to another user needs root, so this part is passed over for others.
  if (geteuid() == 0) {
    const std::string foreign = CopyPlugin("TestPackage.bpl", "foreign/x.PLG");
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    EXPECT_FALSE(Manager->AddPluginFile(foreign, true));
    EXPECT_EQ(Item(3)->ErrorText,
              "Das Plugin wird aus Sicherheitsgründen nicht geladen: Die Datei gehört weder dem Benutzer noch root.");
  }
}

TEST_F(ExternalPluginManagerTest, IgnoreListSkipsUnchangedFilesByTheirStamps) {
  const std::string file = Folder.Write("x.Plg", "12345");
  std::string stamp;
  Manager->MakeFileStamp(file, stamp);
  // Path, age and size, parted by tabs: five bytes were written, so the last field is 5.
  EXPECT_EQ(stamp, file + "\t" + std::to_string(FileAge(file)) + "\t5");
  EXPECT_NE(FileAge(file), -1);

  Manager->IgnoreList.Add(stamp);
  EXPECT_EQ(Manager->IndexInIgnoreList(file), 0);
  EXPECT_EQ(Manager->IndexInIgnoreList(Folder / "X.Plg"), -1);  // Linux names: case counts
  EXPECT_FALSE(Manager->ShouldLoad(file));
  EXPECT_FALSE(Manager->AddPluginFile(file, false));

  // The stream is a temporary and closes at the end of the line, so the new size of 6 is written
  // before the next check. It differs from the stamp even if the age does not.
  std::ofstream(file, std::ios::app) << "6";  // the size changes
  EXPECT_TRUE(Manager->ShouldLoad(file));
  // Without stamp checks the name alone decides, and the changed file is skipped again.
  Manager->CheckStamps = false;
  EXPECT_FALSE(Manager->ShouldLoad(file));
  Manager->CheckStamps = true;

  // Values that do not read count as unchanged.
  Manager->IgnoreList.Clear();
  Manager->IgnoreList.Add(file + "\tAlter\tGröße");
  EXPECT_FALSE(Manager->ShouldLoad(file));
  Manager->IgnoreList.Put(0, file);
  EXPECT_FALSE(Manager->ShouldLoad(file));

  // A path that holds a TAB still finds its line.
  const std::string tabbed = Folder.Write("a\tb.Plg", "1");
  Manager->MakeFileStamp(tabbed, stamp);
  Manager->IgnoreList.Add(stamp);
  // The line holds three tabs, one of them in the path, so age and size must be taken from its
  // end. Cutting at the first tab would give the name a, which the last check rules out.
  EXPECT_EQ(Manager->IndexInIgnoreList(tabbed), 1);
  EXPECT_FALSE(Manager->ShouldLoad(tabbed));
  EXPECT_EQ(Manager->IndexInIgnoreList(Folder / "a"), -1);
}

TEST_F(ExternalPluginManagerTest, CleanIgnoreListDropsGoneAndChangedFiles) {
  const std::string kept = Folder.Write("kept.Plg", "1");
  const std::string changed = Folder.Write("changed.Plg", "1");
  const std::string gone = Folder.Write("gone.Plg", "1");
  for (const std::string& file : {kept, changed, gone}) {
    std::string stamp;
    Manager->MakeFileStamp(file, stamp);
    Manager->IgnoreList.Add(stamp);
  }
  std::ofstream(changed, std::ios::app) << "22";
  std::filesystem::remove(gone);
  // Taken before the cleaning, to show that the surviving line is not rewritten.
  const std::string keptLine = Manager->IgnoreList.Get(0);

  Manager->CleanIgnoreList();
  ASSERT_EQ(Manager->IgnoreList.GetCount(), 1);
  EXPECT_EQ(Manager->IgnoreList.Get(0), keptLine);

  // Without stamp checks only the gone files go.
  Manager->CheckStamps = false;
  // Both stamps are made up: the file named changed stays just because it exists, and gone is
  // dropped. With the line for kept that leaves two.
  Manager->IgnoreList.Add(changed + "\t0\t0");
  Manager->IgnoreList.Add(gone + "\t0\t0");
  Manager->CleanIgnoreList();
  EXPECT_EQ(Manager->IgnoreList.GetCount(), 2);
}

TEST_F(ExternalPluginManagerTest, PackageRegistersItsPluginClassesUntilItIsUnloaded) {
  ASSERT_TRUE(Manager->AddPluginFile(PluginDir + "TestPackage.bpl", true));
  TPluginPackageListItem* item = Item(0);
  EXPECT_FALSE(item->IsLibrary);
  const TPluginClass* pluginClass = Plugins->FindPluginClass("TTestPackagePlugin");
  ASSERT_NE(pluginClass, nullptr);
  EXPECT_EQ(pluginClass->PluginCaption(), "Test-Paket-Plugin");
  // The program makes the package's class by name; the object is the package's.
  TObject* object = pluginClass->Create();
  EXPECT_STREQ(object->ClassName(), "TTestPackagePlugin");
  // Freed before the package is unloaded, so that no object is left when its class goes.
  object->Free();

  item->Unload();
  EXPECT_EQ(Plugins->FindPluginClass("TTestPackagePlugin"), nullptr);
  EXPECT_EQ(Plugins->GetCount(), 0);
}

TEST_F(ExternalPluginManagerTest, PackageThatFailsTakesBackWhatItRegistered) {
  // It loads, registers its first class and then fails on an unknown one: it
  // is released, fails, and keeps no error text (the text is for files that
  // did not load at all).
  setenv("BRISVUE_TEST_PACKAGE_EXTRA_CLASS", "TUnknownRegistrar", 1);
  EXPECT_FALSE(Manager->AddPluginFile(PluginDir + "TestPackage.bpl", true));
  EXPECT_TRUE(Item(0)->Failed);
  EXPECT_FALSE(Item(0)->IsLoaded());
  EXPECT_EQ(Item(0)->ErrorText, "");
  // The first class had been registered by then, so zero shows that it was taken back.
  EXPECT_EQ(Plugins->GetCount(), 0);
  EXPECT_TRUE(Manager->HasFailedPlugins());

  const std::string broken = Folder.Write("broken.bpl", "kein ELF");
  EXPECT_FALSE(Manager->AddPluginFile(broken, true));
  // rfind with start 0 matches only at the very beginning; what follows the line break is left
  // open. A broken package keeps a text here, where a broken library has none.
  EXPECT_EQ(Item(1)->ErrorText.rfind("Package " + broken + " kann nicht geladen werden.\r\n", 0), 0u)
      << Item(1)->ErrorText;
}

}  // namespace
