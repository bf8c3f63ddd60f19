// Where thumbnail caches are kept.
#include "views/SettingsTestTools.h"

#include "views/settings/ThumbnailCachingProperties.h"

#include <gtest/gtest.h>

using namespace viewstest;

TEST(ThumbnailCachingProperties, TheCacheFolderDefaultsBelowTheUsersCacheFolder) {
  struct Case {
    const char* cacheHome;
    const char* home;
    const char* folder;
  };
  // A cache home with or without a trailing slash gives the same folder, without a doubled slash.
  // When it is absent or relative, ".cache" below the home folder takes its place.
  const Case cases[] = {
      {"/var/cache/tester", "/home/tester", "/var/cache/tester/Vantora/Brisvue/Thumbs/"},
      {"/var/cache/tester/", "/home/tester", "/var/cache/tester/Vantora/Brisvue/Thumbs/"},
      {nullptr, "/home/tester", "/home/tester/.cache/Vantora/Brisvue/Thumbs/"},
      {"relative/cache", "/home/tester", "/home/tester/.cache/Vantora/Brisvue/Thumbs/"},  // relative is ignored
  };
  for (const Case& c : cases) {
    // Both variables must be set before the settings object is made, since its CacheFolder default
    // is worked out from them at construction.
    const TScopedEnvironment cache("XDG_CACHE_HOME", c.cacheHome);
    const TScopedEnvironment home("HOME", c.home);
    EXPECT_EQ(GetDefaultThumbnailCacheFolder(), c.folder) << (c.cacheHome ? c.cacheHome : "(none)");
    TOwnedObject<TThumbnailCachingProperties> settings(NewObject<TThumbnailCachingProperties>());
    EXPECT_EQ(settings->CacheFolder, c.folder);
  }
}

TEST(ThumbnailCachingProperties, StoredBytesAndRoundTrips) {
  // Pins the default folder to "/c/Vantora/Brisvue/Thumbs/", so the stored bytes do not depend on
  // the user running the test.
  const TScopedEnvironment cache("XDG_CACHE_HOME", "/c");
  TOwnedObject<TThumbnailCachingProperties> defaults(NewObject<TThumbnailCachingProperties>());
  EXPECT_TRUE(defaults->CachingActive);
  EXPECT_EQ(defaults->StorePerFolder, 0);
  // The three values lie in one nested block, in the order active flag, per-folder byte, folder.
  // Changing this order would break the reading of stored settings.
  EXPECT_EQ(StoredForm(defaults.get()),
            TStored().Sub(TStored().Bool(true).Byte(0).Str("/c/Vantora/Brisvue/Thumbs/")).Data);
  struct Case {
    bool active;
    std::uint8_t perFolder;
    std::string folder;
  };
  // 200 shows that the byte is kept as a number and not cut down to a flag; the empty folder must
  // stay empty instead of turning into the default.
  for (const Case& c : {Case{false, 1, "/mnt/thumbs/"}, Case{true, 0, ""}, Case{true, 200, "/ä/"}}) {
    TOwnedObject<TThumbnailCachingProperties> settings(NewObject<TThumbnailCachingProperties>());
    settings->CachingActive = c.active;
    settings->StorePerFolder = c.perFolder;
    settings->CacheFolder = c.folder;
    const Bytes expected = TStored().Sub(TStored().Bool(c.active).Byte(c.perFolder).Str(c.folder)).Data;
    EXPECT_EQ(StoredForm(settings.get()), expected);
    // Read into a fresh object, whose defaults differ from each case in at least one field, so a
    // value that was not loaded shows up.
    TOwnedObject<TThumbnailCachingProperties> read(NewObject<TThumbnailCachingProperties>());
    ASSERT_TRUE(LoadStored(read.get(), expected));
    EXPECT_EQ(read->CachingActive, c.active);
    EXPECT_EQ(read->StorePerFolder, c.perFolder);
    EXPECT_EQ(read->CacheFolder, c.folder);
  }
  std::string names;
  defaults->GetEditorFrameClassNames(names);
  EXPECT_EQ(names, "TPropertiesThumbnailCachingEditorFrame");
}
