#include "platform/LockedTempFile.h"

#include "framework/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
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
  folder.Write(".a.ABCDEFGH.tmp");
  const std::string held = folder.Write(".a.heldfile.tmp");
  const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  folder.MakeFolder(".a.afolder1.tmp");
  const std::string target = folder.Write("target");
  ASSERT_EQ(symlink(target.c_str(), (folder / ".a.linkname.tmp").c_str()), 0);
  const std::vector<std::string> notMatching = {".a.1234567.tmp",  ".a.123456789.tmp", ".a.1234-678.tmp",
                                                ".b.12345678.tmp", ".a.12345678.tmp~", "a.12345678.tmp",
                                                ".a.b.12345678.tmp"};
  for (const std::string& name : notMatching) folder.Write(name);

  EXPECT_EQ(RemoveLeftovers(folder), 2);
  EXPECT_FALSE(folder.Exists(".a.1b2c3d4e.tmp"));
  EXPECT_FALSE(folder.Exists(".a.ABCDEFGH.tmp"));
  for (const char* kept : {".a.heldfile.tmp", ".a.afolder1.tmp", ".a.linkname.tmp", "target"})
    EXPECT_TRUE(folder.Exists(kept)) << kept;
  for (const std::string& name : notMatching) EXPECT_TRUE(folder.Exists(name)) << name;
  close(holder);
  EXPECT_EQ(RemoveLeftovers(folder), 1);
}

// The lock lasts while any descriptor of the created file is open.
TEST(LockedTempFile, ACreatedFileIsSafeUntilItsLastDescriptorCloses) {
  TTempFolder folder;
  std::string name;
  const int fd = CreateLockedTempFile(folder / ".a.", 8, ".tmp", 0600, name);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(name.rfind(folder / ".a.", 0), 0u);
  EXPECT_EQ(name.size(), (folder / ".a.").size() + 8 + 4);
  EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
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
  errno = 0;
  EXPECT_EQ(CreateLockedTempFile(folder / "missing/.a.", 8, ".tmp", 0600, name), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(RemoveLeftoverTempFiles(folder / "missing", ".a.", 8, ".tmp"), 0);
}

}  // namespace
