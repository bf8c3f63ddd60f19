/*
 * Checks temporary files and folders whose maker holds a lock on them, and the sweep that removes
 * leftovers nobody locks any more. The sweep goes by prefix, number of made characters and suffix,
 * and returns how many entries it removed. Each test works in its own folder, closes a lock's
 * descriptor and sweeps again to see the entry go.
 */
#include "platform/LockedTempFile.h"

#include "framework/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int RemoveLeftovers(const TTempFolder& folder) { return RemoveLeftoverTempFiles(folder.Path(), ".a.", 8, ".tmp"); }

TEST(LockedTempFile, OnlyUnlockedRegularFilesOfExactlyThePatternAreRemoved) {
  TTempFolder folder;
  folder.Write(".a.1b2c3d4e.tmp");
  const std::string held = folder.Write(".a.heldfile.tmp");
  // This descriptor plays the living maker. A flock lock belongs to the open file description, so
  // it also stands against another open of the file within this same process.
  const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  folder.MakeFolder(".a.afolder1.tmp");
  const std::string target = folder.Write("target");
  // The link's name fits the pattern, yet it is no regular file, so both the link and its target
  // must stay.
  ASSERT_EQ(symlink(target.c_str(), (folder / ".a.linkname.tmp").c_str()), 0);
  // Capitals are never in a made name: ".a.ABCDEFGH.tmp" is a user's.
  const std::vector<std::string> notMatching = {".a.1234567.tmp",  ".a.123456789.tmp", ".a.1234-678.tmp",
                                                ".b.12345678.tmp", ".a.12345678.tmp~", "a.12345678.tmp",
                                                ".a.b.12345678.tmp", ".a.ABCDEFGH.tmp", ".a.1b2C3d4e.tmp"};
  for (const std::string& name : notMatching) folder.Write(name);

  EXPECT_EQ(RemoveLeftovers(folder), 1);
  EXPECT_FALSE(folder.Exists(".a.1b2c3d4e.tmp"));
  for (const char* kept : {".a.heldfile.tmp", ".a.afolder1.tmp", ".a.linkname.tmp", "target"})
    EXPECT_TRUE(folder.Exists(kept)) << kept;
  for (const std::string& name : notMatching) EXPECT_TRUE(folder.Exists(name)) << name;
  close(holder);
  // With the holder closed, .a.heldfile.tmp is now the one leftover.
  EXPECT_EQ(RemoveLeftovers(folder), 1);
}

// The lock lasts while any descriptor of the created file is open.
TEST(LockedTempFile, ACreatedFileIsSafeUntilItsLastDescriptorCloses) {
  TTempFolder folder;
  std::string name;
  const int fd = CreateLockedTempFile(folder / ".a.", 8, ".tmp", 0600, name);
  ASSERT_GE(fd, 0);
  // rfind with position 0 can match only at the start, so this tests for the prefix.
  EXPECT_EQ(name.rfind(folder / ".a.", 0), 0u);
  EXPECT_EQ(name.size(), (folder / ".a.").size() + 8 + 4);
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  // dup shares the open file description and with it the lock, so closing fd alone does not
  // release it.
  const int second = dup(fd);
  EXPECT_EQ(RemoveLeftovers(folder), 0);
  close(fd);
  EXPECT_EQ(RemoveLeftovers(folder), 0);
  struct stat info {};
  EXPECT_EQ(stat(name.c_str(), &info), 0);
  close(second);
  EXPECT_EQ(RemoveLeftovers(folder), 1);
  EXPECT_NE(stat(name.c_str(), &info), 0);
}

TEST(LockedTempFile, CreatingInAMissingFolderFails) {
  TTempFolder folder;
  std::string name;
  // Cleared first, so that ENOENT below can only come from the failed creation.
  errno = 0;
  EXPECT_EQ(CreateLockedTempFile(folder / "missing/.a.", 8, ".tmp", 0600, name), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(RemoveLeftoverTempFiles(folder / "missing", ".a.", 8, ".tmp"), 0);
}

// Folders: a killed maker's folder goes with all it holds; a live maker's,
// another pattern's (capitals too, which no maker writes), a link (and what
// it points to) stay.
TEST(LockedTempFolder, OnlyUnlockedFoldersOfThePatternGoWithTheirContent) {
  TTempFolder folder;
  folder.MakeFolder("Temp1a2b3c");
  folder.MakeFolder("Temp1a2b3c/Montra");
  folder.Write("Temp1a2b3c/Montra/bild.jpg");
  std::string live;
  const int lock = CreateLockedTempFolder(folder / "Temp", 6, live);
  ASSERT_GE(lock, 0);
  EXPECT_EQ(live.rfind(folder / "Temp", 0), 0u);
  EXPECT_EQ(live.size(), (folder / "Temp").size() + 6);
  struct stat info {};
  // lstat does not follow a link, so this proves that the name itself is a folder.
  ASSERT_EQ(lstat(live.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // live is a full path, while Write takes a name relative to the folder, so the leading part is
  // cut off.
  folder.Write(live.substr(folder.Path().size()) + "/inside");
  const std::string elsewhere = folder.MakeFolder("elsewhere");
  folder.Write("elsewhere/kept");
  ASSERT_EQ(symlink(elsewhere.c_str(), (folder / "TempLink01").c_str()), 0);
  folder.Write("TempFile01");
  // One character too few, one too many, another prefix, a dash, and capitals.
  for (const char* other : {"Temp12345", "Temp1234567", "Other1a2B3c", "Temp1a-B3c", "Temp1A2B3C"}) folder.MakeFolder(other);

  EXPECT_EQ(RemoveLeftoverTempFolders(folder.Path(), "Temp", 6), 1);
  EXPECT_FALSE(folder.Exists("Temp1a2b3c"));
  EXPECT_TRUE(std::filesystem::exists(live + "/inside"));
  for (const char* kept : {"TempLink01", "elsewhere/kept", "TempFile01", "Temp12345", "Temp1234567", "Other1a2B3c",
                           "Temp1a-B3c", "Temp1A2B3C"})
    EXPECT_TRUE(folder.Exists(kept)) << kept;
  close(lock);
  EXPECT_EQ(RemoveLeftoverTempFolders(folder.Path(), "Temp", 6), 1);
  EXPECT_FALSE(std::filesystem::exists(live));
  EXPECT_EQ(RemoveLeftoverTempFolders(folder / "missing", "Temp", 6), 0);
}

}  // namespace
