// The wallpaper settings: one bare byte after the base's data.
#include "SettingsTestTools.h"

#include "views/Wallpaper.h"

#include <gtest/gtest.h>

using namespace viewstest;

// Checks the bytes in both directions, starting from the default, which is true.
TEST(WallpaperProperties, TheFlagIsOneBareByte) {
  TOwnedObject<TWallpaperProperties> settings(NewObject<TWallpaperProperties>());
  EXPECT_TRUE(settings->UpdateUserProfile);
  EXPECT_EQ(StoredForm(settings.get()), Bytes{1});
  settings->UpdateUserProfile = false;
  EXPECT_EQ(StoredForm(settings.get()), Bytes{0});

  struct Case {
    Bytes stored;
    bool loads;
    bool flag;
  };
  // Any nonzero byte reads as true, so 2 loads like 1. Bytes after the first are ignored: {0, 9,
  // 9} loads as false. Empty data fails to load and leaves the default true in place.
  for (const Case& c : {Case{{0}, true, false}, Case{{1}, true, true}, Case{{2}, true, true},
                        Case{{0, 9, 9}, true, false}, Case{{}, false, true}}) {
    TOwnedObject<TWallpaperProperties> read(NewObject<TWallpaperProperties>());
    EXPECT_EQ(LoadStored(read.get(), c.stored), c.loads) << c.stored.size();
    EXPECT_EQ(read->UpdateUserProfile, c.flag) << c.stored.size();
  }
  std::string names;
  settings->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "");
}

TEST(WallpaperProperties, TheRegistryValueHoldsTheFlagWithoutASubChunk) {
  // Comes first so that all registry access below goes to the temporary folder, which is removed
  // when the test ends.
  TScopedRegistryFolder folder;
  TWallpaperProperties* settings = GetWallpaperProperties();
  ASSERT_NE(settings, nullptr);
  RegisterWallpaperProperties();
  TPropertiesListItem* item = GetProgramProperties()->FindItemByClass(ClassOf<TWallpaperProperties>());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Properties, settings);
  EXPECT_EQ(item->Caption, "Grundeinstellungen");
  // The list only refers to this object and does not own it.
  EXPECT_FALSE(item->OwnsProperties);

  settings->UpdateUserProfile = false;
  ASSERT_TRUE(SaveProgramPropertiesToRegistry());
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKeyReadOnly(GetProgramPropertiesRegistryKey()));
  EXPECT_EQ(registry.ReadBinaryData("TWallpaperProperties"), Bytes{0});
  registry.CloseKey();

  // Set to the opposite of the stored value, so the false seen after loading can only come from
  // the registry.
  settings->UpdateUserProfile = true;
  ASSERT_TRUE(LoadProgramPropertiesFromRegistry());
  EXPECT_FALSE(settings->UpdateUserProfile);
  // The object is shared by the whole program, so the default is put back for later tests.
  settings->UpdateUserProfile = true;
}
