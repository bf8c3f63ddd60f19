// The browser's main settings: stored bytes, classes kept by name, the
// double-click plug-in and what the file kinds read of them.
#include "views/SettingsTestTools.h"

#include "framework/GlobalPaths.h"
#include "framework/InterfacedPlugin.h"
#include "framework/Plugins.h"
#include "framework/vcl/ClassRegistry.h"
#include "slideshow/FileKinds.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/SlideShowObject.h"
#include "views/settings/MainPropertiesUnit.h"

#include <gtest/gtest.h>

using namespace viewstest;

namespace viewstest {

// Stands in for the double-click plug-in base, which registers by this name.
class TPreviewDoubleClickPlugin : public TInterfacedPlugin {
  // Gives the class the name it is registered and looked up by; AddClickBase asks GetClass for
  // exactly this string.
  BV_CLASS(TPreviewDoubleClickPlugin, TInterfacedPlugin)
public:
  TPreviewDoubleClickPlugin() = default;
};

}  // namespace viewstest

namespace {

// TheDoubleClickPlugin test registers this class before TViewsTestSecondClickPlugin, so this is
// the one expected whenever nothing has been chosen.
class TViewsTestFirstClickPlugin : public viewstest::TPreviewDoubleClickPlugin {
  BV_CLASS(TViewsTestFirstClickPlugin, viewstest::TPreviewDoubleClickPlugin)
public:
  TViewsTestFirstClickPlugin() = default;
};

// Registered after TViewsTestFirstClickPlugin, so it can only be the answer when the settings name
// it; that tells a real choice from the fallback.
class TViewsTestSecondClickPlugin : public viewstest::TPreviewDoubleClickPlugin {
  BV_CLASS(TViewsTestSecondClickPlugin, viewstest::TPreviewDoubleClickPlugin)
public:
  TViewsTestSecondClickPlugin() = default;
};

// A plug-in that is no double-click plug-in.
class TViewsTestOtherPlugin : public TInterfacedPlugin {
  BV_CLASS(TViewsTestOtherPlugin, TInterfacedPlugin)
public:
  TViewsTestOtherPlugin() = default;
};

// Derives straight from TInterfacedPlugin and not from a slideshow class: the settings keep and
// look up the class by name, and the round trip needs no more than that.
class TViewsTestPictureObject : public TInterfacedPlugin {
  BV_CLASS(TViewsTestPictureObject, TInterfacedPlugin)
public:
  TViewsTestPictureObject() = default;
};

class TViewsTestSoundObject : public TInterfacedPlugin {
  BV_CLASS(TViewsTestSoundObject, TInterfacedPlugin)
public:
  TViewsTestSoundObject() = default;
};

class TViewsTestVideoObject : public TInterfacedPlugin {
  BV_CLASS(TViewsTestVideoObject, TInterfacedPlugin)
public:
  TViewsTestVideoObject() = default;
};

// A second class for picture files.
class TViewsTestJpegObject : public TSlideShowObject {
  BV_CLASS(TViewsTestJpegObject, TSlideShowObject)
public:
  TViewsTestJpegObject() = default;
  // The single extension makes "bild.jpg" a file of this class once BuildExtensionClassTable has
  // run. The list belongs to the caller.
  static std::unique_ptr<TStringList> CreateExtensionList() {
    auto list = std::make_unique<TStringList>();
    list->Add("jpg");
    return list;
  }
};

// Ends in a slash although NewSettings sets the variable without one, so the comparisons also
// check that the slash is added.
constexpr const char* kDocuments = "/home/tester/Dokumente/";

class MainPropertiesTest : public ::testing::Test {
protected:
  // The plug-in registry and the class list are shared by the whole program, so whatever a test
  // registers has to go again before the next one runs. Plug-ins leave in reverse order of
  // registration. Clearing both lists makes a second call do nothing, which the last test of this
  // fixture relies on: it calls TearDown itself and the framework calls it again.
  void TearDown() override {
    for (auto it = FPlugins.rbegin(); it != FPlugins.rend(); ++it) PluginRegistry->UnregisterPlugin(*it);
    for (const TClass* cls : FClasses) UnRegisterClass(cls);
    FPlugins.clear();
    FClasses.clear();
  }
  // Tests register through here so that TearDown knows what to undo. The order of calls matters
  // where the first registered plug-in is the answer.
  void AddPlugin(const TPluginClass* cls) {
    PluginRegistry->RegisterPlugin(cls);
    FPlugins.push_back(cls);
  }
  // The double-click base by name, as its unit registers it; false when a
  // class of that name is there already.
  bool AddClickBase() {
    // Returns before FClasses is touched, so TearDown does not unregister a class that somebody
    // else registered.
    if (GetClass("TPreviewDoubleClickPlugin") != nullptr) return false;
    RegisterClass(ClassOf<viewstest::TPreviewDoubleClickPlugin>());
    FClasses.push_back(ClassOf<viewstest::TPreviewDoubleClickPlugin>());
    return true;
  }
  // The documents folder is read while the object is constructed, and the variable is set only
  // until this function returns. Settings made without this helper would take their default
  // folders from the machine the tests run on.
  static TOwnedObject<TMainProperties> NewSettings() {
    const TScopedEnvironment documents("XDG_DOCUMENTS_DIR", "/home/tester/Dokumente");
    return TOwnedObject<TMainProperties>(NewObject<TMainProperties>());
  }
  // An unset AppDataFolder gives an empty folder rather than the relative "Presets/Views/". No
  // separator is put in between.
  static std::string ViewsFolder() { return AppDataFolder.empty() ? "" : AppDataFolder + "Presets/Views/"; }

private:
  // Holds only what this fixture registered, in that order. The classes are not owned: TearDown
  // unregisters them and deletes nothing.
  std::vector<const TPluginClass*> FPlugins;
  std::vector<const TClass*> FClasses;
};

// The stored form with the given sort byte, object classes, double-click
// plug-in, views folder and presets; the other fields as the defaults.
TStored MainData(std::uint8_t sort, const std::string& picture, const std::string& sound, const std::string& video,
                 const std::string& click, const std::string& views, const std::string& presets, bool follow) {
  TStored second;
  second.Byte(sort).Bool(true).Str(picture).Str(sound).Str(video);
  // Five folders here, one in the first and one in the fifth sub-chunk make seven, as many as
  // FolderA to FolderG.
  for (int i = 0; i < 5; ++i) second.Str(kDocuments);
  // One preset argument fills three strings: "/p" is stored as "/p", "/p.s" and "/p.v", so a
  // mix-up of picture, sound and video shows. An empty one leaves all three empty instead of
  // giving ".s" and ".v".
  return TStored()
      .Sub(TStored().Bool(false).Bool(true).Bool(false).Bool(false).Str(kDocuments))
      .Sub(second)
      .Sub(TStored().Str(click))
      .Sub(TStored().Str(views))
      .Sub(TStored().Str(kDocuments))
      .Sub(TStored().Str(presets).Str(presets.empty() ? "" : presets + ".s").Str(presets.empty() ? "" : presets + ".v"))
      .Sub(TStored().Bool(follow));
}

}  // namespace

// Compares the whole byte string with one built by hand, so a field that moves, changes its width
// or gets another default fails here even when saving and loading still agree with each other.
TEST_F(MainPropertiesTest, DefaultsAreStoredInSevenSubChunks) {
  TOwnedObject<TMainProperties> settings = NewSettings();
  const TStored expected = MainData(3, "TPicTextSoundCompositeSlideShowObject", "TSoundSlideShowObject", "", "",
                                    ViewsFolder(), "", true);
  EXPECT_EQ(StoredForm(settings.get()), expected.Data);
  EXPECT_EQ(settings->FolderA, kDocuments);
  EXPECT_EQ(settings->GetFileSortOrder(), 3);
  EXPECT_TRUE(settings->FollowSelection);

  // The names are separated by CR LF, with none after the last.
  std::string names;
  settings->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TMainPropertyEditorFrame\r\nTMainPropertyGUIEditorFrame");
  // Neither frame exists in this program: no page.
  EXPECT_EQ(settings->GetFirstEditorFrameClass(), nullptr);
}

TEST_F(MainPropertiesTest, EveryFieldComesBackThroughItsPlace) {
  // The classes have to be registered before the load: a stored name that no registered class
  // bears is read as empty, and the second byte comparison would fail.
  AddPlugin(ClassOf<TViewsTestPictureObject>());
  AddPlugin(ClassOf<TViewsTestSoundObject>());
  AddPlugin(ClassOf<TViewsTestVideoObject>());
  AddPlugin(ClassOf<TViewsTestOtherPlugin>());
  TOwnedObject<TMainProperties> settings = NewSettings();
  // From here on each value differs from its default, so a field that the loader leaves out keeps
  // the default and changes the bytes when saved again. The folders also differ from each other,
  // so two that the loader swaps show up.
  settings->FlagA = true;
  settings->FlagB = false;
  settings->FlagC = true;
  settings->FlagD = true;
  settings->FolderA = "/a/";
  settings->FileSortOrder = 7;
  settings->FlagE = false;
  settings->SetPictureObjectClass(ClassOf<TViewsTestPictureObject>());
  settings->SetSoundObjectClass(ClassOf<TViewsTestSoundObject>());
  settings->SetVideoObjectClass(ClassOf<TViewsTestVideoObject>());
  settings->FolderB = "/b/";
  settings->FolderC = "/c/";
  settings->FolderD = "/d/";
  settings->FolderE = "/e/";
  settings->FolderF = "/f/";
  // This plug-in does not derive from the double-click base, yet its name survives the round trip.
  // Loading asks only whether the class is registered; the base matters when GetDoubleClickPlugin
  // looks for an instance.
  settings->DoubleClickPluginClassName = "TViewsTestOtherPlugin";
  settings->ViewsFolder = "/views/";
  settings->FolderG = "/g/";
  settings->PicturePresetFile = "/p.qelt";
  settings->SoundPresetFile = "/s.qelt";
  settings->VideoPresetFile = "/v.qelt";
  settings->FollowSelection = false;
  const Bytes stored = StoredForm(settings.get());

  TOwnedObject<TMainProperties> read = NewSettings();
  ASSERT_TRUE(LoadStored(read.get(), stored));
  // Saving the loaded object again covers all stored fields at once; the checks below pin single
  // fields to their getters.
  EXPECT_EQ(StoredForm(read.get()), stored);
  EXPECT_TRUE(read->FlagA);
  EXPECT_FALSE(read->FlagB);
  EXPECT_EQ(read->FolderE, "/e/");
  EXPECT_EQ(read->FolderG, "/g/");
  EXPECT_EQ(read->GetFileSortOrder(), 7);
  EXPECT_EQ(read->GetPictureObjectClass(), ClassOf<TViewsTestPictureObject>());
  EXPECT_EQ(read->GetSoundObjectClass(), ClassOf<TViewsTestSoundObject>());
  EXPECT_EQ(read->GetVideoObjectClass(), ClassOf<TViewsTestVideoObject>());
  EXPECT_EQ(read->GetVideoPresetFileName(), "/v.qelt");
  EXPECT_FALSE(read->FollowSelection);
  // Clone returns a new object that the caller must free, hence the owning wrapper.
  TOwnedObject<TProperties> copy(read->Clone());
  EXPECT_EQ(StoredForm(copy.get()), stored);
}

TEST_F(MainPropertiesTest, ClassNamesThatNameNoRegisteredClassReadAsNone) {
  // Only the sound class is registered, so the picture and double-click names in the bytes below
  // are unknown.
  AddPlugin(ClassOf<TViewsTestSoundObject>());
  TOwnedObject<TMainProperties> read = NewSettings();
  // Names compare without regard to case and come back as the class's own.
  ASSERT_TRUE(LoadStored(read.get(), MainData(0, "TViewsTestMissing", "tviewstestsoundobject", "",
                                              "TViewsTestMissingPlugin", "/v/", "/x", true)
                                         .Data));
  // Loading clears an unknown name instead of keeping it for later. A name assigned to the field
  // directly is kept, as the next test shows.
  EXPECT_EQ(read->PictureObjectClassName, "");
  EXPECT_EQ(read->GetPictureObjectClass(), nullptr);
  EXPECT_EQ(read->SoundObjectClassName, "TViewsTestSoundObject");
  EXPECT_EQ(read->GetVideoObjectClass(), nullptr);
  EXPECT_EQ(read->DoubleClickPluginClassName, "");
  // Saving again therefore does not give back the bytes that were loaded: the unknown names are
  // gone and "tviewstestsoundobject" has become "TViewsTestSoundObject". Sort byte, folder and
  // presets are unchanged.
  EXPECT_EQ(StoredForm(read.get()),
            MainData(0, "", "TViewsTestSoundObject", "", "", "/v/", "/x", true).Data);
}

// The getter looks the name up at each call. It answers null before AddPlugin and the class
// afterwards, though the settings were not touched in between.
TEST_F(MainPropertiesTest, AClassKeptByNameTakesEffectOnceItRegisters) {
  TOwnedObject<TMainProperties> settings = NewSettings();
  settings->PictureObjectClassName = "TViewsTestPictureObject";
  EXPECT_EQ(settings->GetPictureObjectClass(), nullptr);
  AddPlugin(ClassOf<TViewsTestPictureObject>());
  EXPECT_EQ(settings->GetPictureObjectClass(), ClassOf<TViewsTestPictureObject>());
}

TEST_F(MainPropertiesTest, SortKindsBeyondTheKnownOnesSortNothingButStayStored) {
  // The byte in the settings and the answer of GetFileSortOrder are two things: the getter turns
  // an unknown kind into 0, the field keeps the byte as it was stored.
  struct Case {
    std::uint8_t stored;
    std::uint8_t answered;
  };
  // 8 is the last kind that is passed on, 9 the first that is answered with 0, and 255 the largest
  // a byte can hold.
  for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{8, 8}, Case{9, 0}, Case{255, 0}}) {
    TOwnedObject<TMainProperties> read = NewSettings();
    const Bytes stored = MainData(c.stored, "", "", "", "", "", "", true).Data;
    ASSERT_TRUE(LoadStored(read.get(), stored));
    EXPECT_EQ(read->GetFileSortOrder(), c.answered) << int(c.stored);
    EXPECT_EQ(StoredForm(read.get()), stored) << int(c.stored);
  }
}

TEST_F(MainPropertiesTest, AFailedReadKeepsWhatItReadAndALongerSubChunkIsSkipped) {
  const Bytes full = MainData(5, "", "", "", "", "/views/", "/p", false).Data;
  // A sub-chunk's length counts its own four bytes, so this is also the offset at which the second
  // sub-chunk starts. The low two bytes are enough for one this short.
  const std::int32_t firstLength = std::int32_t(full[0]) | std::int32_t(full[1]) << 8;
  // Cut inside the second sub-chunk: the first is taken, the rest stays.
  TOwnedObject<TMainProperties> cut = NewSettings();
  // The stored folder equals the default, so another value is put here first; otherwise the check
  // below could not tell a folder that was read from one left alone.
  cut->FolderA = "/old/";
  // Ten bytes of the second sub-chunk remain: its length and the first six bytes of its content.
  // The sort byte 5 is among them, yet FileSortOrder stays 3 below, because a sub-chunk longer
  // than the data is refused before its fields are read.
  Bytes shortened(full.begin(), full.begin() + firstLength + 10);
  EXPECT_FALSE(LoadStored(cut.get(), shortened));
  EXPECT_EQ(cut->FolderA, kDocuments);
  EXPECT_EQ(cut->FileSortOrder, 3);
  EXPECT_TRUE(cut->FollowSelection);
  // Nothing at all: the first sub-chunk fails.
  TOwnedObject<TMainProperties> empty = NewSettings();
  EXPECT_FALSE(LoadStored(empty.get(), {}));

  // Extra bytes at the end of the first sub-chunk are passed over.
  TStored first = TStored().Bool(true).Bool(true).Bool(false).Bool(false).Str("/x/").Str("more");
  // Sub writes a length that includes the extra string, so the loader can find the end of the
  // sub-chunk without knowing what "more" is.
  Bytes longer = TStored().Sub(first).Data;
  // Appends the second to seventh sub-chunks of the full form unchanged.
  longer.insert(longer.end(), full.begin() + firstLength, full.end());
  TOwnedObject<TMainProperties> read = NewSettings();
  ASSERT_TRUE(LoadStored(read.get(), longer));
  EXPECT_TRUE(read->FlagA);
  EXPECT_EQ(read->FolderA, "/x/");
  // Reading went on at the end of the sub-chunk and not after its last known field; otherwise the
  // bytes of "more" would have been taken for the next length.
  EXPECT_EQ(read->FileSortOrder, 5);
  EXPECT_EQ(read->PicturePresetFile, "/p");
  EXPECT_FALSE(read->FollowSelection);
}

TEST_F(MainPropertiesTest, TheDoubleClickPluginIsTheChosenOneElseTheFirstRegistered) {
  TOwnedObject<TMainProperties> settings = NewSettings();
  // The expectations of null need a base that is not registered yet, so the test cannot run where
  // it already is.
  if (GetClass("TPreviewDoubleClickPlugin") != nullptr)
    GTEST_SKIP() << "the double-click plug-in base is registered by its own unit";
  EXPECT_EQ(settings->GetDoubleClickPlugin(), nullptr) << "none registered";
  ASSERT_TRUE(AddClickBase());
  AddPlugin(ClassOf<TViewsTestOtherPlugin>());
  // The base can now be found and a plug-in is registered, but that plug-in does not derive from
  // the base and is passed over.
  EXPECT_EQ(settings->GetDoubleClickPlugin(), nullptr) << "no plug-in of the base";
  AddPlugin(ClassOf<TViewsTestFirstClickPlugin>());
  AddPlugin(ClassOf<TViewsTestSecondClickPlugin>());
  TInterfacedPlugin* first = settings->GetDoubleClickPlugin();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ClassType(), ClassOf<TViewsTestFirstClickPlugin>());
  // The settings hand out the registry's own instance and make no new one. That is why pointers
  // can be compared throughout this test and nothing is freed.
  EXPECT_EQ(first, PluginRegistry->FindItem("TViewsTestFirstClickPlugin")->GetInstance());

  TInterfacedPlugin* second =
      static_cast<TInterfacedPlugin*>(PluginRegistry->FindItem("TViewsTestSecondClickPlugin")->GetInstance());
  // The settings keep only the class name of the plug-in, which is what lets the choice be stored
  // and found again below.
  settings->SetDoubleClickPlugin(second);
  EXPECT_EQ(settings->GetDoubleClickPlugin(), second);
  // Stored by class name, read back as the registry's instance.
  TOwnedObject<TMainProperties> read = NewSettings();
  ASSERT_TRUE(LoadStored(read.get(), StoredForm(settings.get())));
  EXPECT_EQ(read->DoubleClickPluginClassName, "TViewsTestSecondClickPlugin");
  EXPECT_EQ(read->GetDoubleClickPlugin(), second);
  // Null clears the choice, and the first registered plug-in of the base is the answer again.
  settings->SetDoubleClickPlugin(nullptr);
  EXPECT_EQ(settings->GetDoubleClickPlugin(), first);
}

TEST_F(MainPropertiesTest, TheRegisteredSettingsAnswerTheFileKinds) {
  TMainProperties* registered = GetMainProperties();
  ASSERT_NE(registered, nullptr);
  TPropertiesListItem* item = GetProgramProperties()->FindItemByClass(ClassOf<TMainProperties>());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Properties, registered);
  EXPECT_EQ(item->Caption, "Grundeinstellungen");
  // The list frees these settings, unlike the sound-output settings, whose entry does not own its
  // object.
  EXPECT_TRUE(item->OwnsProperties);
  EXPECT_EQ(GetClass("TMainProperties"), ClassOf<TMainProperties>());

  AddPlugin(ClassOf<TViewsTestSoundObject>());
  // These settings are shared by the whole program, so the fields changed here are put back at the
  // end.
  const std::string oldSound = registered->SoundObjectClassName;
  const std::string oldPreset = registered->PicturePresetFile;
  registered->SetSoundObjectClass(ClassOf<TViewsTestSoundObject>());
  registered->PicturePresetFile = "/presets/bild.qelt";
  // The file kinds reach the settings through this interface, so the values set on the object are
  // read back through it.
  IPtr<IMainPropertiesFileObjects> fileObjects = Query<IMainPropertiesFileObjects>(registered);
  ASSERT_TRUE(fileObjects);
  EXPECT_EQ(fileObjects->GetSoundObjectClass(), ClassOf<TViewsTestSoundObject>());
  EXPECT_EQ(fileObjects->GetPicturePresetFileName(), "/presets/bild.qelt");
  EXPECT_EQ(fileObjects->GetVideoObjectClass(), nullptr);
  fileObjects = nullptr;
  registered->SoundObjectClassName = oldSound;
  registered->PicturePresetFile = oldPreset;
}

TEST_F(MainPropertiesTest, TheFileKindsMakeThePictureClassTheRegisteredSettingsPrefer) {
  TMainProperties* registered = GetMainProperties();
  ASSERT_NE(registered, nullptr);
  const std::string oldPicture = registered->PictureObjectClassName;
  AddPlugin(ClassOf<TViewsTestJpegObject>());
  // The table is made from the plug-ins registered at the time of the call, so it has to be built
  // again after AddPlugin or the test's class would not be in it.
  BuildExtensionClassTable();
  // By default a picture becomes a picture-text-sound object.
  EXPECT_EQ(FindObjectClassForFile("bild.jpg"), ClassOf<TPicTextSoundCompositeSlideShowObject>());
  // No rebuild is needed after this: the preferred class is looked at on each search, not when the
  // table is built.
  registered->SetPictureObjectClass(ClassOf<TViewsTestJpegObject>());
  EXPECT_EQ(FindObjectClassForFile("bild.jpg"), ClassOf<TViewsTestJpegObject>());
  // A preferred class that is not registered leaves the first class of the
  // table, registered before the test's.
  registered->PictureObjectClassName = "TViewsTestUnregistered";
  EXPECT_EQ(FindObjectClassForFile("bild.jpg"), ClassOf<TExtPicSlideShowObject>());
  registered->PictureObjectClassName = oldPicture;
  // Unregisters the test's class before the table is built once more. Left to the framework,
  // TearDown would run after the rebuild, and the table would still hold the class for later
  // tests.
  TearDown();
  BuildExtensionClassTable();
}
