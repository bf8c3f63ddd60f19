/*
 * Checks reading whole files and replacing them atomically, using real files. A fixture gives each
 * test its own folder, and counting the entries there shows whether a write left a temporary file
 * beside its target. The failing write is provoked by a lowered file-size limit of the process,
 * which has to be raised again before later tests write.
 */
#include "framework/vcl/FileErrors.h"
#include "framework/vcl/WholeFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class WholeFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    FFolder = fs::temp_directory_path() / ("WholeFileTest-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(FFolder);
  }
  void TearDown() override { fs::remove_all(FFolder); }

  std::string PathOf(const char* name) { return (FFolder / name).string(); }
  int EntriesInFolder() {
    return static_cast<int>(std::distance(fs::directory_iterator(FFolder), fs::directory_iterator()));
  }

  fs::path FFolder;
};

TEST_F(WholeFileTest, WritesAndReadsBytesExactly) {
  // The length is given because the text contains a zero byte, at which a plain literal would end.
  std::string bytes("a\0b\r\n\xFF", 6);
  WriteFileAtomically(PathOf("f"), bytes);
  EXPECT_EQ(ReadWholeFile(PathOf("f")), bytes);
  WriteFileAtomically(PathOf("f"), "");
  EXPECT_EQ(ReadWholeFile(PathOf("f")), "");
  EXPECT_EQ(EntriesInFolder(), 1);  // no temporary file left behind
}

TEST_F(WholeFileTest, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  WriteFileAtomically(PathOf("f"), "old");
  // The file-size limit makes write() fail part of the way through.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit oldLimit{};
  ::getrlimit(RLIMIT_FSIZE, &oldLimit);
  rlimit small = oldLimit;
  // Only the soft limit is lowered; the hard one stays, so the old value can be set again without
  // privileges. 5000 bytes cannot fit into 1000.
  small.rlim_cur = 1000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  try {
    WriteFileAtomically(PathOf("f"), std::string(5000, 'x'));
    // FAIL would return from the test at this point and leave the limit and the signal handling
    // changed.
    ADD_FAILURE() << "the write did not fail";
  } catch (const EStreamError&) {
  }
  ::setrlimit(RLIMIT_FSIZE, &oldLimit);
  // While the signal was ignored, exceeding the limit came back as an error of write(); its
  // default action would have ended the process.
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(ReadWholeFile(PathOf("f")), "old");
  EXPECT_EQ(EntriesInFolder(), 1);
}

TEST_F(WholeFileTest, ReplacingKeepsModeAndSymbolicLinks) {
  WriteFileAtomically(PathOf("target"), "one");
  ::chmod(PathOf("target").c_str(), 0640);
  fs::create_symlink(PathOf("target"), PathOf("link"));
  // Renaming a new file onto the link itself would replace the link. The write has to reach the
  // target, and the new content has to take over the mode 0640.
  WriteFileAtomically(PathOf("link"), "two");
  EXPECT_TRUE(fs::is_symlink(PathOf("link")));
  EXPECT_EQ(ReadWholeFile(PathOf("target")), "two");
  struct stat info {};
  ASSERT_EQ(::stat(PathOf("target").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(WholeFileTest, ErrorsNameTheFile) {
  try {
    ReadWholeFile(PathOf("missing"));
    FAIL();
  } catch (const EFOpenError& error) {
    EXPECT_NE(error.Message().find("missing"), std::string::npos);
  }
  EXPECT_THROW(ReadWholeFile(FFolder.string()), EFOpenError);
  EXPECT_THROW(WriteFileAtomically(PathOf("none/f"), "x"), EFCreateError);
}

}  // namespace

namespace {

// Pipes and devices are refused at once (a pipe without a writer would block
// the reader, /dev/zero never ends), and so is a file beyond the limit.
TEST_F(WholeFileTest, OnlyRegularFilesWithinTheLimitAreRead) {
  // The file name looks like a picture; the refusal must come from the file type.
  ASSERT_EQ(::mkfifo(PathOf("pipe.jpg").c_str(), 0600), 0);
  EXPECT_THROW(ReadWholeFile(PathOf("pipe.jpg")), EFOpenError);
  EXPECT_THROW(ReadWholeFile("/dev/zero"), EFOpenError);
  EXPECT_THROW(ReadWholeFile(FFolder.string()), EFOpenError);
  WriteFileAtomically(PathOf("f"), "12345");
  // The limit is inclusive: 5 bytes pass a limit of 5 and fail one of 4.
  EXPECT_EQ(ReadWholeFile(PathOf("f"), 5), "12345");
  EXPECT_THROW(ReadWholeFile(PathOf("f"), 4), EFOpenError);
}

}  // namespace
