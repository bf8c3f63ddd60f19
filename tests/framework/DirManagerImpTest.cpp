/*
 * Stores folders under a key and an optional owner and looks them up again. A lookup tries the
 * entry of the given owner first and then the one without owner; an empty text means that neither
 * exists. An empty folder passed to SetDir deletes the entry for exactly that key and owner.
 */
#include "framework/DirManagerImp.h"

#include <gtest/gtest.h>

namespace {

class DirManagerTest : public ::testing::Test {
protected:
  IPtr<IDirManager> dirs = IPtr<IDirManager>(NewObject<TDirManager>());
  int ownerA = 0, ownerB = 0;  // only their addresses matter
};

TEST_F(DirManagerTest, KeysIgnoreLetterCaseAndFoldersGetATrailingSlash) {
  dirs->SetDir("HomeDir", "/opt/x", nullptr);
  EXPECT_EQ(dirs->GetDir("homedir", nullptr), "/opt/x/");
  EXPECT_EQ(dirs->GetDir("HOMEDIR", &ownerA), "/opt/x/");
  // Ignoring case covers letters outside ASCII, and a folder that already ends in a slash gets no
  // second one.
  dirs->SetDir("Übersicht", "/ü/", nullptr);
  EXPECT_EQ(dirs->GetDir("übersicht", nullptr), "/ü/");
  EXPECT_EQ(dirs->GetDir("missing", nullptr), "");
}

TEST_F(DirManagerTest, OwnerEntriesStandBesideTheOwnerlessOne) {
  dirs->SetDir("Key", "/common", nullptr);
  dirs->SetDir("Key", "/a", &ownerA);  // a second entry; the owner-less one stays
  EXPECT_EQ(dirs->GetDir("key", &ownerA), "/a/");
  EXPECT_EQ(dirs->GetDir("key", &ownerB), "/common/");
  EXPECT_EQ(dirs->GetDir("key", nullptr), "/common/");

  dirs->SetDir("Key", "/a2", &ownerA);  // replaces only ownerA's entry
  EXPECT_EQ(dirs->GetDir("key", &ownerA), "/a2/");
  EXPECT_EQ(dirs->GetDir("key", nullptr), "/common/");

  dirs->SetDir("KEY", "", &ownerB);  // ownerB has no entry of its own: nothing deleted
  EXPECT_EQ(dirs->GetDir("key", &ownerB), "/common/");
  dirs->SetDir("KEY", "", &ownerA);
  EXPECT_EQ(dirs->GetDir("key", &ownerA), "/common/");
  // ownerA's entry is gone already, so deleting the owner-less one leaves nothing to fall back on.
  dirs->SetDir("KEY", "", nullptr);
  EXPECT_EQ(dirs->GetDir("key", &ownerA), "");
}

TEST_F(DirManagerTest, OwnerWithoutEntryAndNoOwnerlessEntryGetsNothing) {
  dirs->SetDir("Key", "/a", &ownerA);
  EXPECT_EQ(dirs->GetDir("key", &ownerB), "");
  // The fallback runs one way: a lookup without owner does not find an entry that has one.
  EXPECT_EQ(dirs->GetDir("key", nullptr), "");
}

TEST_F(DirManagerTest, ProgramFoldersAreStoredWithoutOwner) {
  InitializeDirManagerFolders(dirs.get(), "/usr/lib/brisvue");
  EXPECT_EQ(dirs->GetDir("HomeDir", &ownerA), "/usr/lib/brisvue/");
  EXPECT_EQ(dirs->GetDir("DataDir", &ownerA), "/usr/lib/brisvue/Data/");
  // DataDir is built from the home folder whether or not that ends in a slash, and a second call
  // overwrites the first.
  InitializeDirManagerFolders(dirs.get(), "/opt/b/");
  EXPECT_EQ(dirs->GetDir("datadir", nullptr), "/opt/b/Data/");
}

}  // namespace
