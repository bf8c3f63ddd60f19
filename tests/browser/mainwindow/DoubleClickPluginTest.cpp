/*
 * Checks that the double-click plug-ins are registered, that each starts one command of the main
 * application, and that the browser's double-click reaches the one chosen in the settings. A call
 * travels from the RunDoubleClickPlugin hook to a plug-in's Execute and from there through the
 * global application link to a recording application, whose list of calls the tests compare.
 * Registry, hook and link are global, so the fixture finalizes and initializes the plug-ins before
 * a test and puts the link back afterwards.
 */
#include "browser/mainwindow/DefaultDoubleClickPlugins.h"

#include "browser/application/MainApplicationLink.h"
#include "browser/mainwindow/BrowserCommandHooks.h"
#include "framework/InterfaceImp.h"
#include "framework/Plugins.h"
#include "framework/vcl/OwnedObject.h"
#include "views/SettingsTestTools.h"
#include "views/settings/MainPropertiesUnit.h"

#include "browser/NeutralMainApplication.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Records which commands were called; everything else answers neutrally.
class TRecordingMainApplication : public TNeutralMainApplication {
  BV_CLASS(TRecordingMainApplication, TNeutralMainApplication)
public:
  // Keeps the order and repeats of the calls. Tests compare the whole list, so an additional
  // command fails them just as a missing one does.
  std::vector<std::string> Calls;

  void ShowFullSize() override { Calls.push_back("ShowFullSize"); }
  void OpenInAssociatedApplication() override { Calls.push_back("OpenInAssociatedApplication"); }
  void EditPicture() override { Calls.push_back("EditPicture"); }
  void RenameFocusedFile() override { Calls.push_back("RenameFocusedFile"); }
  void SetFocusedAsWallpaper() override { Calls.push_back("SetFocusedAsWallpaper"); }
  void SendSelectionByEMail() override { Calls.push_back("SendSelectionByEMail"); }
  std::int32_t Hook2(std::int32_t value) override { return value; }
};

// The registry's instance of a double-click plug-in class.
TDoubleClickPlugin* Instance(const char* className) {
  // An unknown class name gives no item and so nullptr, and the dynamic_cast gives nullptr for a
  // plug-in of another kind. Callers compare the result with nullptr before relying on it where a
  // clear failure is wanted.
  TPluginListItem* item = PluginRegistry->FindItem(className);
  return item ? dynamic_cast<TDoubleClickPlugin*>(item->GetInstance()) : nullptr;
}

class DoubleClickPluginTest : public ::testing::Test {
protected:
  void SetUp() override {
    Application = MakeRef<TRecordingMainApplication>();
    // The link is saved here but not changed. A test that needs the recording application linked
    // calls Link() itself.
    Saved = MainApplicationLinkGlobal();
    // Other tests empty the browser's hooks: the unit's state as at start.
    FinalizeDefaultDoubleClickPlugins();
    // Initialize leaves a hook that is already set alone, as the last test shows, so the hook must
    // be empty here for the unit to install its own.
    BrowserCommandHooks().RunDoubleClickPlugin = nullptr;
    InitializeDefaultDoubleClickPlugins();
  }
  // Only the link is put back. The plug-ins and the hook stay as the last Initialize left them.
  void TearDown() override { MainApplicationLinkGlobal() = Saved; }

  void Link() { MainApplicationLinkGlobal() = static_cast<IOldSlideShowMainApplication*>(Application.get()); }

  IPtr<TRecordingMainApplication> Application;
  IPtr<IOldSlideShowMainApplication> Saved;
};

struct TPluginCase {
  const char* className;
  const char* caption;
  const char* call;
};

// The order of the rows counts: the registration test expects the registry to list the plug-ins in
// this sequence. The captions are compared as they stand, umlauts included.
const TPluginCase kPlugins[] = {
    {"TLaunchApplicationDoubleClickPlugin", "Datei(en) in Anwendung öffnen (wie Doppelklick im Dateimanager)",
     "OpenInAssociatedApplication"},
    {"TPreviewDoubleClickPlugin", "Originalansicht", "ShowFullSize"},
    {"TRenameFileDoubleClickPlugin", "Umbenennen", "RenameFocusedFile"},
    // Picture editing is not part of the program: the command that does nothing.
    {"TVantoPaintDoubleClickPlugin", "Bild bearbeiten", "EditPicture"},
    {"TChangeWallpaperDoubleClickPlugin", "Als Hintergrundbild verwenden", "SetFocusedAsWallpaper"},
    {"TSendEMailDoubleClickPlugin", "Als E-Mail verschicken", "SendSelectionByEMail"},
};

TEST_F(DoubleClickPluginTest, TheSixAreRegisteredInOrderWithTheirCaptions) {
  std::vector<std::string> names, captions;
  for (int i = 0; i < PluginRegistry->GetCount(); ++i) {
    // An item may have no class, hence the null check before InheritsFrom. Plug-ins of other kinds
    // share the registry and are filtered out, so they may stand between these without disturbing
    // the expected order.
    const TPluginClass* cls = PluginRegistry->GetItem(i)->PluginClass();
    if (cls != nullptr && cls->InheritsFrom(ClassOf<TDoubleClickPlugin>())) {
      names.push_back(cls->ClassName());
      captions.push_back(cls->PluginCaption());
    }
  }
  std::vector<std::string> expectedNames, expectedCaptions;
  for (const TPluginCase& c : kPlugins) {
    expectedNames.push_back(c.className);
    expectedCaptions.push_back(c.caption);
  }
  EXPECT_EQ(names, expectedNames);
  EXPECT_EQ(captions, expectedCaptions);
  EXPECT_TRUE(ClassOf<TDoubleClickPlugin>()->IsAbstract());
}

TEST_F(DoubleClickPluginTest, EachRunsItsOneCommandOnTheLinkedApplication) {
  Link();
  for (const TPluginCase& c : kPlugins) {
    // Cleared for each row, so that comparing with a list of one entry proves that this plug-in
    // ran its command once and no other.
    Application->Calls.clear();
    TDoubleClickPlugin* plugin = Instance(c.className);
    ASSERT_NE(plugin, nullptr) << c.className;
    plugin->Execute();
    EXPECT_EQ(Application->Calls, std::vector<std::string>({c.call})) << c.className;
  }
}

TEST_F(DoubleClickPluginTest, WithoutALinkedApplicationNothingHappens) {
  // Emptied explicitly, because SetUp leaves whatever link it found in place.
  MainApplicationLinkGlobal() = nullptr;
  for (const TPluginCase& c : kPlugins) EXPECT_NO_THROW(Instance(c.className)->Execute()) << c.className;
  EXPECT_TRUE(Application->Calls.empty());
}

TEST_F(DoubleClickPluginTest, TheBrowsersDoubleClickRunsTheChosenPlugin) {
  Link();
  const auto& run = BrowserCommandHooks().RunDoubleClickPlugin;
  ASSERT_TRUE(run);
  // Without a choice the settings answer the preview.
  TOwnedObject<TMainProperties> settings(NewObject<TMainProperties>());
  TInterfacedPlugin* chosen = settings->GetDoubleClickPlugin();
  ASSERT_NE(chosen, nullptr);
  EXPECT_STREQ(chosen->ClassName(), "TPreviewDoubleClickPlugin");
  run(chosen, nullptr);
  settings->SetDoubleClickPlugin(Instance("TSendEMailDoubleClickPlugin"));
  // The plug-in is fetched from the settings again, so the second recorded call proves that the
  // setter changed what the getter answers.
  run(settings->GetDoubleClickPlugin(), nullptr);
  EXPECT_EQ(Application->Calls, std::vector<std::string>({"ShowFullSize", "SendSelectionByEMail"}));

  // A plug-in of another kind, or none, runs nothing.
  Application->Calls.clear();
  run(nullptr, nullptr);
  for (int i = 0; i < PluginRegistry->GetCount(); ++i) {
    TPluginListItem* item = PluginRegistry->GetItem(i);
    // The first condition makes the static_cast below valid, the second leaves out the kind the
    // hook does run. The first match is enough, hence the break.
    if (item->PluginClass() != nullptr && item->PluginClass()->InheritsFrom(ClassOf<TInterfacedPlugin>()) &&
        !item->PluginClass()->InheritsFrom(ClassOf<TDoubleClickPlugin>())) {
      run(static_cast<TInterfacedPlugin*>(item->GetInstance()), nullptr);
      break;
    }
  }
  EXPECT_TRUE(Application->Calls.empty());
}

TEST_F(DoubleClickPluginTest, TheChoiceIsStoredByClassNameAndReadBackAsTheRegistrysInstance) {
  TOwnedObject<TMainProperties> settings(NewObject<TMainProperties>());
  TInterfacedPlugin* rename = Instance("TRenameFileDoubleClickPlugin");
  ASSERT_NE(rename, nullptr);
  settings->SetDoubleClickPlugin(rename);
  EXPECT_EQ(settings->GetDoubleClickPlugin(), rename);
  TOwnedObject<TMainProperties> read(NewObject<TMainProperties>());
  // The choice goes through the stored form into a second settings object. Getting the same
  // pointer back afterwards shows that the stored name is looked up in the registry and no new
  // instance is made.
  ASSERT_TRUE(viewstest::LoadStored(read.get(), viewstest::StoredForm(settings.get())));
  EXPECT_EQ(read->DoubleClickPluginClassName, "TRenameFileDoubleClickPlugin");
  EXPECT_EQ(read->GetDoubleClickPlugin(), rename);
  // No choice: the preview again.
  settings->SetDoubleClickPlugin(nullptr);
  ASSERT_NE(settings->GetDoubleClickPlugin(), nullptr);
  EXPECT_STREQ(settings->GetDoubleClickPlugin()->ClassName(), "TPreviewDoubleClickPlugin");
}

TEST_F(DoubleClickPluginTest, FinalizingTakesThemAndTheHookBack) {
  FinalizeDefaultDoubleClickPlugins();
  EXPECT_EQ(PluginRegistry->FindItem("TPreviewDoubleClickPlugin"), nullptr);
  EXPECT_FALSE(BrowserCommandHooks().RunDoubleClickPlugin);
  // A hook someone else set stays.
  bool othersRan = false;
  // The lambda refers to a local variable, so this hook has to be gone before the test ends. It is
  // emptied further down.
  BrowserCommandHooks().RunDoubleClickPlugin = [&othersRan](TInterfacedPlugin*, TSlideShowObject*) {
    othersRan = true;
  };
  // The hook is occupied now, so Initialize registers the plug-ins but keeps the foreign hook. The
  // call below reaches it and sets othersRan.
  InitializeDefaultDoubleClickPlugins();
  BrowserCommandHooks().RunDoubleClickPlugin(nullptr, nullptr);
  EXPECT_TRUE(othersRan);
  FinalizeDefaultDoubleClickPlugins();
  ASSERT_TRUE(BrowserCommandHooks().RunDoubleClickPlugin);
  // Ends the reference to othersRan and frees the place, so that the next Initialize installs the
  // unit's own hook and later tests find the usual state.
  BrowserCommandHooks().RunDoubleClickPlugin = nullptr;
  InitializeDefaultDoubleClickPlugins();
  EXPECT_NE(PluginRegistry->FindItem("TPreviewDoubleClickPlugin"), nullptr);
  EXPECT_TRUE(BrowserCommandHooks().RunDoubleClickPlugin);
}

}  // namespace
