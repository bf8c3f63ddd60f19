/*
 * Checks a file stream that writes to a temporary file beside its target and replaces the target
 * on Commit, so a failed or dropped save leaves the old content. Each test opens streams in its
 * own temporary folder, then compares the content and the full list of names there to catch stray
 * files. Some tests change process-wide settings such as the umask or the file-size limit and put
 * them back before checking results. Others fork a writer and kill it, to see that a later save or
 * a sweep of the folder clears up after dead writers and spares live ones.
 */
#include "framework/vcl/SafeFileStream.h"

#include "framework/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// Gives an empty string when the file cannot be opened, so a missing file and an empty one look
// alike.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Hidden names are included, which matters because the temporary files start with a dot. Directory
// order is unspecified, hence the sort before comparing.
std::vector<std::string> Entries(const TTempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  // Zeroed first, so a failed stat gives mode 0. The mask drops the file type and keeps the
  // permission, set-id and sticky bits.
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
  // A repeated Commit reports success again and does no harm.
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
  // The default action of SIGXFSZ ends the process; when it is ignored, write() returns an error
  // instead.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = 4;
  setrlimit(RLIMIT_FSIZE, &limit);
  std::int64_t written = file->Write("0123456789", 10);
  // Restored before any check runs, since the limit applies to every file this process writes, not
  // just the stream's.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  // Four of the ten bytes fit under the limit. The short count is returned rather than raised, and
  // the stream remembers the failure for Commit.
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
    // Seek reports the failure by its result and SetSize by an exception, but both mark the stream
    // so that Commit refuses.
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
    // After Abandon, Commit answers false and raises nothing: giving up on purpose is not a write
    // error.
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

  // A new file has no permissions to keep, so it gets 0666 less the umask: 0666 without 027 is
  // 0640. The umask belongs to the whole process and is put back before the check.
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
  // Renaming over the link itself would have turned it into a plain file and left the target with
  // its old content.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFile(target), "new");
}

TEST_F(SafeFileStreamTest, ATargetThatCannotBeWrittenRaisesAtOnce) {
  folder.MakeFolder("sub");
  EXPECT_THROW(Open(folder / "sub"), EFCreateError);
  EXPECT_THROW(Open(folder / "missing/doc.orv"), EFCreateError);
  // The refusal comes when the stream is opened, before a caller has written anything, and leaves
  // no temporary file.
  EXPECT_EQ(Entries(folder), Names{"sub"});
}

// Starts a save of name in a child process and kills the child (SIGKILL)
// once its temporary file is written; answers that file's name.
std::string KillAWriterMidSave(const std::string& name) {
  int pipeFds[2];
  // An empty answer means that no writer got as far as its temporary file, so callers check for it
  // or for the file's existence.
  if (pipe(pipeFds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    try {
      TSafeFileStream* file = NewObject<TSafeFileStream>(name);
      file->WriteBuffer("half a doc", 10);
      const std::string message = file->TempFileName() + "\n";
      // The name is sent only after the write, so once the parent has read it the temporary file
      // is there. _exit skips the exit handlers and buffers copied from the parent test process.
      if (write(pipeFds[1], message.data(), message.size()) != static_cast<ssize_t>(message.size())) _exit(1);
    } catch (...) {
      _exit(1);
    }
    // Waits to be killed with the stream still open, so no destructor gets to remove the file.
    for (;;) pause();
  }
  // The parent must close its copy of the write end, or read() would wait forever if the child
  // died without sending a newline.
  close(pipeFds[1]);
  std::string tempName;
  char c;
  while (child > 0 && read(pipeFds[0], &c, 1) == 1 && c != '\n') tempName += c;
  close(pipeFds[0]);
  // A failed fork gives -1, and kill(-1, ...) would signal every process the user may signal.
  // waitpid then makes sure the writer is gone before the caller goes on.
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  return tempName;
}

TEST_F(SafeFileStreamTest, TheNextSaveRemovesAKilledWritersTemporaryFileButNotALiveOnes) {
  // A temporary name is a dot, the target's name, a dot, eight random characters and ".tmp".
  std::string name = folder.Write("doc.orv", old);
  // Names a loose match would take: another file's temporary files, a visible
  // one, one with a suffix of the wrong length.
  const Names others = {".doc.orv.bak.a1b2c3d4.tmp", ".doc.orv.a1b2c3d.tmp", ".doc.orv2.a1b2c3d4.tmp",
                        "doc.orv.a1b2c3d4.tmp"};
  for (const std::string& other : others) folder.Write(other, "not a leftover of doc.orv");

  const std::string killed = KillAWriterMidSave(name);
  ASSERT_FALSE(killed.empty());
  ASSERT_TRUE(std::filesystem::exists(killed)) << "the killed writer left nothing to remove";
  const std::string killedToo = KillAWriterMidSave(name);
  // Only the second leftover is checked here, as the second writer may already have cleared the
  // first one away.
  ASSERT_TRUE(std::filesystem::exists(killedToo));

  auto live = Open(name);
  live->WriteBuffer("live", 4);
  {
    auto next = Open(name);
    next->WriteBuffer("next", 4);
    EXPECT_TRUE(next->Commit());
  }
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_FALSE(std::filesystem::exists(killedToo));
  EXPECT_TRUE(std::filesystem::exists(live->TempFileName())) << "a live writer's file was taken";
  EXPECT_EQ(ReadFile(name), "next");
  // Two writers of one file do not block each other; the last to commit decides the content.
  EXPECT_TRUE(live->Commit());
  EXPECT_EQ(ReadFile(name), "live");

  Names expected = others;
  expected.push_back("doc.orv");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(folder), expected);
}

// At a program's start, the leftovers of every file of a kind in a folder
// (whichever file they were to replace) go; a writer's at work and names that
// only look alike stay.
TEST_F(SafeFileStreamTest, LeftoversOfAKindOfFileGoWhateverFileTheyWereFor) {
  const std::string killed = KillAWriterMidSave(folder / "Arbeit.view");
  const std::string killedUpper = KillAWriterMidSave(folder / "Groß.VIEW");
  ASSERT_TRUE(std::filesystem::exists(killed));
  ASSERT_TRUE(std::filesystem::exists(killedUpper));
  auto live = Open(folder / "Live.view");
  live->WriteBuffer("live", 4);
  // Another kind, a visible name, random parts too short, too long or not
  // small letters and digits, a name that goes on, a folder of the name.
  const Names others = {".Arbeit.orv.a1b2c3d4.tmp",  ".Arbeit.viewx.a1b2c3d4.tmp", "Arbeit.view.a1b2c3d4.tmp",
                        ".Arbeit.view.a1b2c3d.tmp",  ".Arbeit.view.a1b2c3d4e.tmp", ".Arbeit.view.a1b2_3d4.tmp",
                        ".Arbeit.view-a1b2c3d4.tmp", ".Arbeit.view.a1b2c3d4.tmp~", ".Arbeit.view.MEINKOPY.tmp",
                        ".Arbeit.view.a1B2c3d4.tmp"};
  for (const std::string& other : others) folder.Write(other, "not a leftover");
  std::filesystem::create_directory(folder / ".Ordner.view.a1b2c3d4.tmp");

  // The two killed writers' files are counted, so the extension matches without regard to case:
  // "Groß.VIEW" goes along with "Arbeit.view". The random part is stricter, and a capital letter
  // in it is enough to keep a file.
  EXPECT_EQ(RemoveLeftoverSafeFileTemps(folder.Path(), ".view"), 2);
  EXPECT_FALSE(std::filesystem::exists(killed));
  EXPECT_FALSE(std::filesystem::exists(killedUpper));
  EXPECT_TRUE(std::filesystem::exists(live->TempFileName())) << "a live writer's file was taken";
  EXPECT_TRUE(live->Commit());
  EXPECT_EQ(ReadFile(folder / "Live.view"), "live");
  Names expected = others;
  // The folder with a matching name stays, because only files are removed.
  expected.insert(expected.end(), {".Ordner.view.a1b2c3d4.tmp", "Live.view"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(folder), expected);
}

}  // namespace
