#include "framework/vcl/SafeFileStream.h"

#include "framework/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> Entries(const TTempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

using Names = std::vector<std::string>;

class SafeFileStreamTest : public ::testing::Test {
protected:
  std::unique_ptr<TSafeFileStream> Open(const std::string& name) {
    return std::unique_ptr<TSafeFileStream>(NewObject<TSafeFileStream>(name));
  }
  TTempFolder folder;
  const std::string old = "the old content";
};

TEST_F(SafeFileStreamTest, CommitReplacesTheFileWithWhatWasWrittenAndPatched) {
  std::string name = folder.Write("doc.orv", old);
  auto file = Open(name);
  file->WriteBuffer("HEAD body", 9);
  // Writers patch their header at the end and read it back.
  file->SetPosition(0);
  file->WriteBuffer("head", 4);
  file->SetPosition(0);
  char header[4];
  file->ReadBuffer(header, 4);
  EXPECT_EQ(std::string(header, 4), "head");
  EXPECT_EQ(file->GetSize(), 9);
  EXPECT_EQ(ReadFile(name), old) << "nothing changes before Commit";
  EXPECT_TRUE(file->Commit());
  EXPECT_TRUE(file->Commit());
  file.reset();
  EXPECT_EQ(ReadFile(name), "head body");
  EXPECT_EQ(Entries(folder), Names{"doc.orv"});
}

TEST_F(SafeFileStreamTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  std::string name = folder.Write("doc.orv", old);
  auto file = Open(name);
  // A file-size limit makes write() fail with EFBIG, as a full disk would with ENOSPC.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = 4;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::int64_t written = file->Write("0123456789", 10);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_EQ(written, 4);
  EXPECT_TRUE(file->Failed());
  // Later writes succeed, but the file is still incomplete.
  file->WriteBuffer("rest", 4);
  EXPECT_THROW(file->Commit(), EWriteError);
  EXPECT_EQ(ReadFile(name), old);
  EXPECT_EQ(Entries(folder), Names{"doc.orv"});
}

TEST_F(SafeFileStreamTest, FailedSeeksAndSizeChangesCountAsFailures) {
  std::string name = folder.Write("doc.orv", old);
  {
    auto file = Open(name);
    EXPECT_EQ(file->Seek(-1, soBeginning), -1);
    EXPECT_TRUE(file->Failed());
    EXPECT_THROW(file->Commit(), EWriteError);
  }
  {
    auto file = Open(name);
    EXPECT_THROW(file->SetSize(-1), EStreamError);
    EXPECT_TRUE(file->Failed());
    EXPECT_THROW(file->Commit(), EWriteError);
  }
  EXPECT_EQ(ReadFile(name), old);
  EXPECT_EQ(Entries(folder), Names{"doc.orv"});
}

TEST_F(SafeFileStreamTest, AbandonOrDestructionWithoutCommitKeepsTheOldFile) {
  std::string name = folder.Write("doc.orv", old);
  {
    auto file = Open(name);
    file->WriteBuffer("new", 3);
    EXPECT_TRUE(std::filesystem::exists(file->TempFileName()));
    file->Abandon();
    EXPECT_FALSE(file->Commit());
  }
  {
    auto file = Open(name);
    file->WriteBuffer("new", 3);
  }
  EXPECT_EQ(ReadFile(name), old);
  EXPECT_EQ(Entries(folder), Names{"doc.orv"});
}

TEST_F(SafeFileStreamTest, TheOldFilesPermissionsAreKeptANewFileFollowsTheUmask) {
  std::string name = folder.Write("doc.orv", old);
  chmod(name.c_str(), 0640);
  auto file = Open(name);
  file->WriteBuffer("new", 3);
  file->Commit();
  EXPECT_EQ(ModeOf(name), 0640u);

  mode_t mask = umask(027);
  auto fresh = Open(folder / "fresh.orv");
  fresh->WriteBuffer("new", 3);
  fresh->Commit();
  umask(mask);
  EXPECT_EQ(ModeOf(folder / "fresh.orv"), 0640u);
}

TEST_F(SafeFileStreamTest, ASymbolicLinkKeepsPointingAtTheReplacedFile) {
  std::string target = folder.Write("real.orv", old);
  std::string link = folder / "link.orv";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  auto file = Open(link);
  file->WriteBuffer("new", 3);
  file->Commit();
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "new");
}

TEST_F(SafeFileStreamTest, ATargetThatCannotBeWrittenRaisesAtOnce) {
  folder.MakeFolder("sub");
  EXPECT_THROW(Open(folder / "sub"), EFCreateError);
  EXPECT_THROW(Open(folder / "missing/doc.orv"), EFCreateError);
  EXPECT_EQ(Entries(folder), Names{"sub"});
}

}  // namespace
