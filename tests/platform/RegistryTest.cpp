/*
 * Runs TRegistry against real hive files in a temporary folder and checks both the answers of the
 * API and what ends up on disk. Most tests write through one TRegistry, drop the shared cache with
 * ResetRegistryCache and read again, so that the second answer has to come from the file. Others
 * change the files behind the program's back, fork a second writer, make saves fail, or put FIFOs,
 * links and folders where the hive or its lock belongs. The environment variable, the cache, the
 * failure switch and the failure handler outlive a single TRegistry, so they have to be put back
 * after use.
 */
#include "platform/Registry.h"

#include "platform/LockedTempFile.h"
#include "tests/framework/FifoReadGuard.h"
#include "tests/framework/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives a test its own empty registry folder, named through BRISVUE_REGISTRY_DIR. The cache is
// reset both after the variable is set and after it is unset, so no hive loaded by one test can
// answer for another.
class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "brisvue-registry-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer and the finished name is
    // read back from pattern.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    FDir = pattern;
    setenv("BRISVUE_REGISTRY_DIR", FDir.c_str(), 1);
    ResetRegistryCache();
  }
  void TearDown() override {
    // The failure switch is cleared here too, since a test that stops at a failed ASSERT may not
    // have reached its own reset.
    SetRegistrySaveFailureForTest(false);
    unsetenv("BRISVUE_REGISTRY_DIR");
    ResetRegistryCache();
    std::error_code ec;
    // With the error_code overload, a folder that cannot be removed does not throw out of the
    // teardown.
    fs::remove_all(FDir, ec);
  }

  fs::path File(const char* name) const { return fs::path(FDir) / name; }

  std::string ReadFile(const char* name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  void WriteFile(const char* name, const std::string& text) const {
    std::ofstream out(File(name), std::ios::binary);
    out << text;
  }

  // Directory iteration has no defined order; sorting lets the tests compare the whole list with a
  // literal one.
  std::vector<std::string> FilesInDir() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(FDir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string FDir;
};

// These strings could be mistaken for hive syntax or be damaged by it: quotes, backslashes, line
// breaks, control bytes, bytes that are not UTF-8, outer spaces, a key header and a complete value
// line.
const std::vector<std::string> kSpecialStrings = {
    "",
    "plain",
    "back\\slash\\",
    "\"quoted\"",
    "cr\rlf\ncrlf\r\n",
    "tab\tend",
    "\x01\x1f\x7f",
    "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80",
    "not utf-8: \xE4\xFF",
    "  spaces around  ",
    "[not a key]",
    "\"x\"=sz:\"y\"",
};

TEST_F(RegistryTest, EveryTypeRoundTripsThroughTheFile) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Vantora\\Brisvue\\1.x", true));
    for (std::size_t i = 0; i < kSpecialStrings.size(); ++i)
      reg.WriteString("s" + std::to_string(i), kSpecialStrings[i]);
    reg.WriteString("odd \"name\"\\ with\nbreak", "v");
    reg.WriteString("", "the default");
    reg.WriteInteger("int", -123456);
    reg.WriteInteger("min", INT32_MIN);
    reg.WriteBool("yes", true);
    reg.WriteBool("no", false);
    std::vector<std::uint8_t> blob;
    // The cast keeps the low byte, so index 10 holds 70 and index 299 holds 2093 mod 256 = 45.
    for (int i = 0; i < 300; ++i) blob.push_back(static_cast<std::uint8_t>(i * 7));
    reg.WriteBinaryData("blob", blob);
    reg.WriteBinaryData("empty", std::vector<std::uint8_t>{});
  }
  ResetRegistryCache();  // everything below comes from the file
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Vantora\\Brisvue\\1.x"));
  for (std::size_t i = 0; i < kSpecialStrings.size(); ++i)
    EXPECT_EQ(reg.ReadString("s" + std::to_string(i)), kSpecialStrings[i]) << i;
  EXPECT_EQ(reg.ReadString("odd \"name\"\\ with\nbreak"), "v");
  EXPECT_EQ(reg.ReadString(""), "the default");
  EXPECT_EQ(reg.ReadInteger("int"), -123456);
  EXPECT_EQ(reg.ReadInteger("min"), INT32_MIN);
  EXPECT_TRUE(reg.ReadBool("yes"));
  EXPECT_FALSE(reg.ReadBool("no"));
  const std::vector<std::uint8_t> blob = reg.ReadBinaryData("blob");
  ASSERT_EQ(blob.size(), 300u);
  EXPECT_EQ(blob[299], static_cast<std::uint8_t>(299 * 7));
  EXPECT_TRUE(reg.ReadBinaryData("empty").empty());
  // An empty blob reads like nothing at all, so its existence is checked separately.
  EXPECT_TRUE(reg.ValueExists("empty"));

  EXPECT_EQ(reg.GetDataType("s1"), rdString);
  EXPECT_EQ(reg.GetDataType("int"), rdInteger);
  EXPECT_EQ(reg.GetDataType("blob"), rdBinary);
  EXPECT_EQ(reg.GetDataType("absent"), rdUnknown);
  EXPECT_EQ(reg.GetDataSize("s1"), 6);  // "plain" and its terminator
  EXPECT_EQ(reg.GetDataSize("int"), 4);
  EXPECT_EQ(reg.GetDataSize("blob"), 300);
  EXPECT_EQ(reg.GetDataSize("absent"), -1);

  std::uint8_t buffer[300];
  EXPECT_EQ(reg.ReadBinaryData("blob", buffer, sizeof buffer), 300);
  EXPECT_EQ(buffer[10], 70);
  EXPECT_EQ(reg.ReadBinaryData("absent", buffer, sizeof buffer), 0);
  // A buffer one byte short is refused with an exception; the data is not cut to fit.
  EXPECT_THROW(reg.ReadBinaryData("blob", buffer, 299), ERegistryException);
}

TEST_F(RegistryTest, MissingValuesAndWrongTypes) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Types", true));
  reg.WriteString("text", "12");
  reg.WriteInteger("number", 12);
  EXPECT_EQ(reg.ReadString("absent"), "");  // as the class library answers
  try {
    reg.ReadInteger("text");
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Ungültiger Datentyp für 'text'");
  }
  try {
    // Unlike ReadString, which answers an absent value with an empty string, ReadInteger throws,
    // and with another message than for a wrong type.
    reg.ReadInteger("absent");
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Fehler beim Lesen der Daten für 'absent'");
  }
  EXPECT_THROW(reg.ReadString("number"), ERegistryException);
  EXPECT_THROW(reg.ReadBinaryData("number"), ERegistryException);
  EXPECT_THROW(reg.ReadBinaryData("absent"), ERegistryException);
  EXPECT_THROW(reg.ReadBool("text"), ERegistryException);
  // Writing another type replaces the value.
  reg.WriteBinaryData("text", std::vector<std::uint8_t>{1, 2});
  EXPECT_EQ(reg.GetDataType("text"), rdBinary);

  reg.CloseKey();
  // With no key open, reads and writes throw, while the query ValueExists just answers false.
  EXPECT_THROW(reg.WriteString("x", "y"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("number"), ERegistryException);
  EXPECT_FALSE(reg.ValueExists("number"));
  ASSERT_TRUE(reg.OpenKeyReadOnly("Types"));
  // On a key opened read-only a write throws but DeleteValue reports false; the value still reads
  // 12 afterwards.
  EXPECT_THROW(reg.WriteInteger("number", 1), ERegistryException);
  EXPECT_FALSE(reg.DeleteValue("number"));
  EXPECT_EQ(reg.ReadInteger("number"), 12);
}

TEST_F(RegistryTest, NamesAreCaseInsensitiveAndKeepTheirFirstCase) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Vantora", true));
  reg.WriteString("MyValue", "1");
  reg.WriteString("MYVALUE", "2");
  // The leading backslash starts at the root. Existing keys are matched without regard to case, so
  // this adds Sub below Software\Vantora and no second SOFTWARE key.
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\vantora\\Sub", true));
  reg.WriteInteger("x", 1);
  ResetRegistryCache();

  ASSERT_TRUE(reg.OpenKey("\\software\\VANTORA", false));
  EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"MyValue"});
  EXPECT_EQ(reg.ReadString("myvalue"), "2");
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Sub"});
  ASSERT_TRUE(reg.OpenKey("\\", false));
  EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Software"});
  EXPECT_NE(ReadFile("user.reg").find("[Software\\Vantora\\Sub]"), std::string::npos);
}

TEST_F(RegistryTest, RelativeAndAbsolutePathsAndDeleteKey) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey("A", false));
  ASSERT_TRUE(reg.OpenKey("A", true));
  ASSERT_TRUE(reg.OpenKey("B\\", true));  // below A; the trailing "\" is ignored
  // CurrentPath gives the path from the root without a leading or trailing backslash, however the
  // key was opened.
  EXPECT_EQ(reg.CurrentPath(), "A\\B");
  reg.WriteString("deep", "1");
  ASSERT_TRUE(reg.OpenKey("\\C", true));
  EXPECT_EQ(reg.CurrentPath(), "C");
  ASSERT_TRUE(reg.OpenKey("\\A", false));
  EXPECT_TRUE(reg.KeyExists("B"));
  EXPECT_TRUE(reg.HasSubKeys());
  EXPECT_TRUE(reg.KeyExists("\\C"));
  EXPECT_FALSE(reg.KeyExists("C"));  // relative: A\C
  // An empty component between two backslashes makes the path invalid, so even create = true opens
  // nothing; the root itself cannot be deleted.
  EXPECT_FALSE(reg.OpenKey("x\\\\y", true));
  EXPECT_FALSE(reg.DeleteKey("\\"));

  reg.CloseKey();
  EXPECT_TRUE(reg.KeyExists("A\\B"));  // with no key open, relative means from the root
  // Deleting A takes its subkey B along, though B holds a value; a second delete finds nothing and
  // says false.
  EXPECT_TRUE(reg.DeleteKey("A"));
  EXPECT_FALSE(reg.KeyExists("A"));
  EXPECT_FALSE(reg.KeyExists("A\\B"));
  EXPECT_FALSE(reg.DeleteKey("A"));
  EXPECT_TRUE(reg.KeyExists("C"));

  ASSERT_TRUE(reg.OpenKey("C", false));
  reg.WriteString("v", "1");
  EXPECT_TRUE(reg.DeleteValue("V"));
  EXPECT_FALSE(reg.DeleteValue("v"));
  // The open key survives the reset: reg still stands on C, so the bare name "v" below is looked
  // up there, now from the file.
  ResetRegistryCache();
  EXPECT_FALSE(reg.KeyExists("\\A"));
  EXPECT_FALSE(reg.ValueExists("v"));
}

TEST_F(RegistryTest, MachineHiveIsReadButNeverWritten) {
  const std::string fixture =
      "[Software\\Vantora\\Brisvue\\1.x]\n"
      "\"Edition\"=sz:\"Site\"\n"
      "\"Seats\"=dword:0000000a\n";
  // The fixture is written directly because the API refuses to write this hive. The dword is
  // hexadecimal, so 0000000a reads as 10.
  WriteFile("machine.reg", fixture);
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Vantora\\Brisvue\\1.x"));
  EXPECT_EQ(reg.ReadString("edition"), "Site");
  EXPECT_EQ(reg.ReadInteger("Seats"), 10);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Vantora\\Brisvue\\1.x", true));  // exists: opens for reading
  EXPECT_THROW(reg.WriteString("Edition", "Home"), ERegistryException);
  EXPECT_FALSE(reg.DeleteValue("Seats"));
  EXPECT_FALSE(reg.OpenKey("\\Software\\New", true));
  EXPECT_FALSE(reg.DeleteKey("\\Software"));
  EXPECT_EQ(ReadFile("machine.reg"), fixture);
  // The refused writes must not leave a lock file behind either.
  EXPECT_FALSE(fs::exists(File("machine.reg.lock")));

  // The user hive is another file.
  reg.SetRootKey(HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.KeyExists("\\Software\\Vantora"));
  // A root key that belongs to none of the hives used here is refused, even when creation is asked
  // for.
  reg.SetRootKey(0x80000005u);
  EXPECT_FALSE(reg.OpenKey("x", true));
}

TEST_F(RegistryTest, ClassesRootIsItsOwnHive) {
  TRegistry reg;
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  ASSERT_TRUE(reg.OpenKey("\\Folder\\shell\\Brisvue\\command", true));
  reg.WriteString("", "brisvue /ADD \"%1\"");
  EXPECT_NE(ReadFile("classes.reg").find("[Folder\\shell\\Brisvue\\command]"), std::string::npos);
  // Creating and writing under this root must not bring the user hive into being.
  EXPECT_FALSE(fs::exists(File("user.reg")));
}

TEST_F(RegistryTest, ReadsSeeChangesMadeOnDisk) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", true));
  reg.WriteString("v", "old");
  EXPECT_EQ(reg.ReadString("v"), "old");
  // Another process saves: a new file renamed over the hive.
  WriteFile("user.reg.new", "[K]\n\"v\"=sz:\"new\"\n");
  // The rename swaps a complete file in at once. No cache reset follows, so the read below has to
  // notice by itself that the hive on disk has changed.
  fs::rename(File("user.reg.new"), File("user.reg"));
  EXPECT_EQ(reg.ReadString("v"), "new");
  // And our next write keeps what it wrote.
  reg.WriteString("w", "mine");
  // After the reset both values come from the file, which shows that the write of "w" was added to
  // the other process's version and not to the older cached one.
  ResetRegistryCache();
  EXPECT_EQ(reg.ReadString("v"), "new");
  EXPECT_EQ(reg.ReadString("w"), "mine");
}

TEST_F(RegistryTest, TwoWriterProcessesKeepAllTheirValues) {
  constexpr int kValues = 200;
  {
    // Opening the key before the fork gives the child a copy of the same cached hive. A writer
    // that saved such a stale copy would drop the other's values, which is what this test would
    // catch.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Shared", true));  // both start from the same loaded hive
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    // The child reports through its exit status, 1 for a key that did not open and 2 for an
    // exception, because a gtest failure recorded in its memory would not reach the parent.
    try {
      TRegistry reg;
      if (!reg.OpenKey("Shared", true)) status = 1;
      for (int i = 0; i < kValues && status == 0; ++i) reg.WriteInteger("child" + std::to_string(i), i);
    } catch (...) {
      status = 2;
    }
    // _exit leaves without returning into gtest, so the child does not run TearDown and delete the
    // folder the parent is still using.
    _exit(status);
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Shared", true));
  for (int i = 0; i < kValues; ++i) reg.WriteInteger("parent" + std::to_string(i), -i);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  ResetRegistryCache();
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\Shared"));
  // 200 values from either process make 400; a smaller count means that one save overwrote
  // another.
  EXPECT_EQ(reg.GetValueNames().size(), 2u * kValues);
  for (int i = 0; i < kValues; ++i) {
    EXPECT_EQ(reg.ReadInteger("child" + std::to_string(i)), i);
    EXPECT_EQ(reg.ReadInteger("parent" + std::to_string(i)), -i);
  }
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"user.reg", "user.reg.lock"}));
}

TEST_F(RegistryTest, ThreadsShareTheHiveSafely) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      // Each thread has a TRegistry of its own, so what they share is the hive underneath, not the
      // open key. A failed ASSERT in here ends just this lambda.
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey(std::string("Threads\\T").append(std::to_string(t)), true));
      for (int i = 0; i < 25; ++i) {
        const std::string name = 'v' + std::to_string(i);
        // The number encodes thread and index: thread 3 stores 3 * 100 + 24 = 324 in v24, which is
        // checked after the join.
        reg.WriteInteger(name, t * 100 + i);
        EXPECT_EQ(reg.ReadInteger(name), t * 100 + i);
      }
    });
  for (auto& thread : threads) thread.join();
  ResetRegistryCache();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Threads", false));
  EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"T0", "T1", "T2", "T3"}));
  ASSERT_TRUE(reg.OpenKey("T3", false));
  EXPECT_EQ(reg.ReadInteger("v24"), 324);
}

TEST_F(RegistryTest, FailedSaveLeavesTheOldHive) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", true));
  reg.WriteString("a", "kept");
  // The good state is taken before the switch is thrown, so the comparison below covers the whole
  // file byte for byte.
  const std::string before = ReadFile("user.reg");

  SetRegistrySaveFailureForTest(true);
  testing::internal::CaptureStderr();
  // The two calls report the same failed save differently: WriteString throws, DeleteValue returns
  // false.
  EXPECT_THROW(reg.WriteString("b", "lost"), ERegistryException);
  EXPECT_FALSE(reg.DeleteValue("a"));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("cannot save"), std::string::npos);
  SetRegistrySaveFailureForTest(false);

  EXPECT_EQ(ReadFile("user.reg"), before);
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"user.reg", "user.reg.lock"}));  // no temporary file left
  EXPECT_FALSE(reg.ValueExists("b"));  // the cache does not keep the unsaved change either
  EXPECT_EQ(reg.ReadString("a"), "kept");
}

TEST_F(RegistryTest, LeftoverTemporaryFileIsIgnoredAndRemoved) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", true));
  reg.WriteString("a", "1");
  WriteFile("user.reg.tmpa1b2c3", "[K]\n\"a\"=sz:\"half-writ");  // a writer that died before its rename
  ResetRegistryCache();
  EXPECT_EQ(reg.ReadString("a"), "1");
  // Reading ignores the leftover; it is the next save that clears it away, so the folder is listed
  // after this write.
  reg.WriteString("b", "2");
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"user.reg", "user.reg.lock"}));
}

TEST_F(RegistryTest, DamagedHiveIsMovedAsideAndAnEmptyHiveUsed) {
  const std::string garbage = "[Software\\Vantora]\n\"Name\"=sz:\"unterminated\n";
  WriteFile("user.reg", garbage);
  TRegistry reg;
  testing::internal::CaptureStderr();
  // A mere query is enough to load the hive, so the damaged file is moved to user.reg.bad here,
  // and no new user.reg appears until something is saved.
  EXPECT_FALSE(reg.KeyExists("Software"));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("damaged"), std::string::npos);
  EXPECT_NE(log.find("line 2"), std::string::npos);
  EXPECT_EQ(ReadFile("user.reg.bad"), garbage);
  EXPECT_FALSE(fs::exists(File("user.reg")));

  ASSERT_TRUE(reg.OpenKey("Software", true));
  reg.WriteInteger("fresh", 1);
  ResetRegistryCache();
  EXPECT_EQ(reg.ReadInteger("fresh"), 1);
  // The later save creates a new hive and must leave the copy set aside as it was.
  EXPECT_EQ(ReadFile("user.reg.bad"), garbage);
}

TEST_F(RegistryTest, DamagedMachineHiveIsIgnoredButKept) {
  WriteFile("machine.reg", "not a hive");
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(reg.OpenKeyReadOnly("Software"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
  // The user hive is renamed when damaged; this one stays under its own name with its content
  // untouched.
  EXPECT_EQ(ReadFile("machine.reg"), "not a hive");
}

// A hive that is no regular file (a FIFO, which would hold the program up
// before any window for good; a device) is reported, read as empty at once
// and replaced by a hive file at the next save; a read-only hive stays. So
// is a lock file that is none.
TEST_F(RegistryTest, HivesAndLocksThatAreNoRegularFilesHoldNothingUp) {
  struct Case {
    const char* Hive;
    HKEY Root;
    bool Fifo;  // else a link to a device
  };
  // The two kinds block in different ways: opening a FIFO for reading waits for a writer, and
  // /dev/zero opens at once but has no end.
  const Case cases[] = {{"user.reg", HKEY_CURRENT_USER, true},
                        {"user.reg", HKEY_CURRENT_USER, false},
                        {"classes.reg", HKEY_CLASSES_ROOT, true},
                        {"machine.reg", HKEY_LOCAL_MACHINE, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Hive) + (c.Fifo ? " as a FIFO" : " as a device"));
    fs::remove(File(c.Hive));
    ResetRegistryCache();
    if (c.Fifo) ASSERT_EQ(::mkfifo(File(c.Hive).c_str(), 0600), 0);
    else fs::create_symlink("/dev/zero", File(c.Hive));
    TRegistry reg;
    reg.SetRootKey(c.Root);
    // Starting from true means that the false expected below can only come from the read itself.
    bool exists = true;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadEndsInTime([&] { exists = reg.KeyExists("K"); }, File(c.Hive)));
    EXPECT_FALSE(exists);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not a regular file"), std::string::npos);
    if (c.Root == HKEY_LOCAL_MACHINE) {
      EXPECT_FALSE(reg.OpenKey("K", true));
      // symlink_status looks at the entry itself and does not open it, so the check cannot hang on
      // the FIFO.
      EXPECT_EQ(fs::symlink_status(File(c.Hive)).type(), fs::file_type::fifo);
      continue;
    }
    ASSERT_TRUE(reg.OpenKey("K", true));
    reg.WriteString("a", "saved");
    // For the device case a plain status would follow the link; symlink_status shows that the link
    // itself has given way to a file.
    EXPECT_EQ(fs::symlink_status(File(c.Hive)).type(), fs::file_type::regular);
    ResetRegistryCache();
    EXPECT_EQ(reg.ReadString("a"), "saved");
  }

  // The program's own lock file, when something else stands in its place,
  // is replaced (said once) and the save goes through; the next save takes
  // the lock file silently.
  for (const Case& c : cases) {
    // Writes to this hive are refused, so there is no lock to replace.
    if (c.Root == HKEY_LOCAL_MACHINE) continue;
    const std::string lockName = std::string(c.Hive) + ".lock";
    const char* const lock = lockName.c_str();
    SCOPED_TRACE(lockName + (c.Fifo ? " as a FIFO" : " as a device"));
    fs::remove(File(lock));
    if (c.Fifo) ASSERT_EQ(::mkfifo(File(lock).c_str(), 0600), 0);
    else fs::create_symlink("/dev/zero", File(lock));
    ResetRegistryCache();
    TRegistry reg;
    reg.SetRootKey(c.Root);
    // The first loop left K saved in this hive, so opening it creates nothing. The report about
    // the lock therefore belongs to the write below, where stderr is being captured.
    ASSERT_TRUE(reg.OpenKey("K", true));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadEndsInTime([&] { reg.WriteString("b", "saved"); }, File(lock)));
    reg.WriteString("c", "saved too");
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string report = lockName + " was not a regular file; replaced by a lock file";
    const std::size_t first = log.find(report);
    EXPECT_NE(first, std::string::npos) << log;
    // Searching on from one past the first hit finds a repeat. If there was no first hit, npos + 1
    // wraps to 0 and the whole log is searched again, without a false alarm.
    EXPECT_EQ(log.find(report, first + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("cannot"), std::string::npos) << log;
    EXPECT_EQ(fs::symlink_status(File(lock)).type(), fs::file_type::regular);
    ResetRegistryCache();
    EXPECT_EQ(reg.ReadString("b"), "saved");
    EXPECT_EQ(reg.ReadString("c"), "saved too");
  }
}

// The trial writes what a save of the hive writes: a disk with room for an
// empty file but not for the hive (here a file size limit below the hive's
// size) cannot keep the settings, and the trial says so, leaving nothing
// behind.
TEST_F(RegistryTest, TheTrialSaveFindsNoRoomForTheHive) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", true));
  // 8000 characters make the hive larger than the 4096 byte limit set below, while an empty file
  // would still fit.
  reg.WriteString("notes", std::string(8000, 'x'));
  std::string hivePath;
  EXPECT_TRUE(CanSaveUserRegistry(hivePath));
  EXPECT_EQ(hivePath, File("user.reg").string());
  {
    // The limit applies to the whole process and ends with this block, so the checks after it run
    // without it.
    const TFileSizeLimit limit(4096);
    EXPECT_FALSE(CanSaveUserRegistry(hivePath));
    testing::internal::CaptureStderr();
    EXPECT_THROW(reg.WriteString("more", "lost"), ERegistryException);  // a save fails alike
    testing::internal::GetCapturedStderr();
  }
  // Neither the failed trial nor the failed save may leave a temporary file.
  EXPECT_EQ(FilesInDir(), (std::vector<std::string>{"user.reg", "user.reg.lock"}));
  EXPECT_TRUE(CanSaveUserRegistry(hivePath));
  EXPECT_EQ(reg.ReadString("notes"), std::string(8000, 'x'));
}

// A trial killed past a file size limit (the signal's default action, as a
// user's shell leaves it) leaves its temporary file; the next trial removes
// it, as a save removes a killed save's, but not the file of a writer still
// at work.
TEST_F(RegistryTest, TheNextTrialRemovesTheFileOfAKilledTrial) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", true));
  reg.WriteString("notes", std::string(8000, 'x'));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGXFSZ dumps core by default; a core limit of zero keeps such a file from being written.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const rlimit small{4096, 4096};
    // The limit is set after the fork and so binds the child alone.
    setrlimit(RLIMIT_FSIZE, &small);
    // If the signal were ignored, the write would merely fail with an error and the trial could
    // tidy up; the default action kills the process in the middle of it.
    std::signal(SIGXFSZ, SIG_DFL);
    std::string hivePath;
    CanSaveUserRegistry(hivePath);
    // Reached only if the trial was not killed, in which case the WIFSIGNALED check in the parent
    // fails.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
  std::vector<std::string> files = FilesInDir();
  // In sorted order these are the hive, its lock and the temporary file, so index 2 is the one the
  // child left.
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[2].rfind("user.reg.tmp", 0), 0u) << files[2];

  // Names only like the trial's (capitals, a part too long or too short):
  // a user's copies, which stay.
  const std::vector<std::string> lookAlikes = {"user.reg.tmpAbC123", "user.reg.tmpMYCOPY", "user.reg.tmpabc12",
                                               "user.reg.tmpabc1234"};
  for (const std::string& name : lookAlikes) WriteFile(name.c_str(), "the user's");
  std::string liveName;
  // The descriptor stays open until the folder has been listed, so this file stands for a writer
  // still at work.
  const int live = CreateLockedTempFile(File("user.reg.tmp").string(), 6, "", 0600, liveName);
  ASSERT_GE(live, 0);
  std::string hivePath;
  EXPECT_TRUE(CanSaveUserRegistry(hivePath));
  // The killed trial's file is missing from this list on purpose: it is the one the trial above
  // has to remove.
  std::vector<std::string> expected = {"user.reg", "user.reg.lock", fs::path(liveName).filename().string()};
  expected.insert(expected.end(), lookAlikes.begin(), lookAlikes.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesInDir(), expected);
  for (const std::string& name : lookAlikes) EXPECT_EQ(ReadFile(name.c_str()), "the user's") << name;
  ::close(live);
  EXPECT_EQ(reg.ReadString("notes"), std::string(8000, 'x'));
}

// A save that fails while nobody listens (the program's first saves come
// before its window) is told to the next handler set, once.
TEST_F(RegistryTest, AFailedSaveNobodyHeardIsToldToTheNextHandler) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", true));
  SetRegistrySaveFailureForTest(true);
  testing::internal::CaptureStderr();
  // No handler is set at this point, so the failure has to be remembered.
  EXPECT_THROW(reg.WriteString("a", "lost"), ERegistryException);
  testing::internal::GetCapturedStderr();
  SetRegistrySaveFailureForTest(false);
  std::vector<std::string> told;
  const auto tell = [&](const std::string& hivePath) { told.push_back(hivePath); };
  SetRegistrySaveFailureHandler(tell);
  // No save has happened since the handler was set, so setting it is what delivers the remembered
  // path.
  EXPECT_EQ(told, (std::vector<std::string>{File("user.reg").string()}));
  // Setting a handler again must not repeat the message, nor may a successful save add one.
  SetRegistrySaveFailureHandler(tell);
  reg.WriteString("b", "saved");
  EXPECT_EQ(told.size(), 1u);
  // The handler refers to the local list told, so it is taken away before that list goes out of
  // scope.
  SetRegistrySaveFailureHandler({});
}

// Whatever stands under the lock file's name, the settings are saved. A link
// (dangling, or into a folder that does not exist) and an empty folder give
// way to a lock file, said once; a folder with entries keeps them and the
// hive is saved without the lock, said once. Only a folder that takes no file
// keeps the settings from being saved: then every failed save is told to the
// handler, and the check before any save says so too.
TEST_F(RegistryTest, SettingsAreSavedWhateverStandsUnderTheLocksName) {
  enum class Kind {
    DanglingLink,
    LinkIntoMissingFolder,
    EmptyFolder,
    FolderWithEntries,
    UnwritableFolder,
    FileInPlaceOfTheFolder
  };
  struct Case {
    const char* Name;
    Kind What;
    const char* Said;  // once on stderr; nullptr: nothing
  };
  const Case cases[] = {
      {"a dangling link", Kind::DanglingLink, "user.reg.lock was not a regular file; replaced by a lock file"},
      {"a link into a missing folder", Kind::LinkIntoMissingFolder,
       "user.reg.lock was not a regular file; replaced by a lock file"},
      {"an empty folder", Kind::EmptyFolder, "user.reg.lock was an empty folder; replaced by a lock file"},
      {"a folder with entries", Kind::FolderWithEntries, "; saving without it"},
      {"a folder that takes no file", Kind::UnwritableFolder, nullptr},
      {"a file in place of the folder", Kind::FileInPlaceOfTheFolder, nullptr},
  };
  const fs::path lock = File("user.reg.lock");
  const fs::path blocked = File("blocked");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::path hive = File("user.reg");
    // Rows share one folder, so whatever the row before left under these names is cleared and the
    // hive starts out absent.
    fs::remove_all(File("user.reg"));
    fs::remove_all(lock);
    fs::remove_all(File("elsewhere"));
    fs::permissions(FDir, fs::perms::owner_all);
    ResetRegistryCache();
    switch (c.What) {
      // Nothing exists at the link's target. Opening the lock through the link could create that
      // file, which the later check on "elsewhere" would show.
      case Kind::DanglingLink: fs::create_symlink(File("elsewhere"), lock); break;
      case Kind::LinkIntoMissingFolder: fs::create_symlink(File("elsewhere") / "user.reg.lock", lock); break;
      case Kind::EmptyFolder: fs::create_directory(lock); break;
      case Kind::FolderWithEntries:
        fs::create_directory(lock);
        WriteFile("user.reg.lock/mine.txt", "the user's");
        break;
      case Kind::UnwritableFolder:
        // This continues the outer loop, before a handler is set or stderr is captured, so there
        // is nothing to undo.
        if (geteuid() == 0) continue;  // root writes anyway; the next row stands in for it
        fs::permissions(FDir, fs::perms::owner_read | fs::perms::owner_exec);
        break;
      case Kind::FileInPlaceOfTheFolder:
        WriteFile("blocked", "not a folder");
        // The registry folder now names a regular file, so no path below it can be created,
        // whatever rights the user has.
        setenv("BRISVUE_REGISTRY_DIR", blocked.c_str(), 1);
        hive = blocked / "user.reg";
        break;
    }
    std::vector<std::string> failures;
    SetRegistrySaveFailureHandler([&](const std::string& hivePath) { failures.push_back(hivePath); });
    // The check takes the lock as the saves do.
    testing::internal::CaptureStderr();
    std::string checkedPath;
    // The check runs before the first save and inside the same capture, so a report made here
    // counts towards the single one allowed for the row.
    const bool canSave = CanSaveUserRegistry(checkedPath);
    EXPECT_EQ(checkedPath, hive.string());

    TRegistry reg;
    bool saved = true;
    // A failure can show in two ways, OpenKey returning false or an exception, and both end as
    // saved == false.
    try {
      saved = reg.OpenKey("K", true);
      if (saved) reg.WriteString("a", "saved");
      if (saved) reg.WriteString("b", "saved too");
    } catch (const ERegistryException&) {
      saved = false;
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // Handler, permissions and variable are restored before the first ASSERT that could leave the
    // test, since the handler refers to a local list and TearDown needs a writable folder.
    SetRegistrySaveFailureHandler({});
    fs::permissions(FDir, fs::perms::owner_all);
    setenv("BRISVUE_REGISTRY_DIR", FDir.c_str(), 1);

    if (c.Said == nullptr) {
      EXPECT_FALSE(canSave);
      EXPECT_FALSE(saved);
      ASSERT_FALSE(failures.empty());
      EXPECT_EQ(failures.front(), hive.string());
      EXPECT_FALSE(fs::exists(File("user.reg")));
      fs::remove(blocked);
      continue;
    }
    EXPECT_TRUE(canSave);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(failures.empty());
    const std::size_t first = log.find(c.Said);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(c.Said, first + 1), std::string::npos) << log;  // once, not at every save
    ResetRegistryCache();
    EXPECT_EQ(reg.ReadString("a"), "saved");
    EXPECT_EQ(reg.ReadString("b"), "saved too");
    EXPECT_FALSE(fs::exists(File("elsewhere")));  // nothing made outside the folder
    // The folder with entries stays in place of the lock, so the demands for a regular lock file
    // and a log without "cannot" apply to the other kinds.
    if (c.What == Kind::FolderWithEntries) {
      EXPECT_EQ(ReadFile("user.reg.lock/mine.txt"), "the user's");
    } else {
      EXPECT_EQ(fs::symlink_status(lock).type(), fs::file_type::regular);
      EXPECT_EQ(log.find("cannot"), std::string::npos) << log;
    }
  }
}

TEST_F(RegistryTest, EnvironmentChoosesTheFolder) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", true));
  reg.WriteInteger("here", 1);
  const std::string first = FDir;
  std::string pattern = (fs::temp_directory_path() / "brisvue-registry-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  setenv("BRISVUE_REGISTRY_DIR", pattern.c_str(), 1);
  // The open key is kept as a path and looked up in whichever folder the variable names now; K
  // does not exist in the new one.
  EXPECT_FALSE(reg.ValueExists("here"));  // a new folder, a new hive, without a reset
  setenv("BRISVUE_REGISTRY_DIR", first.c_str(), 1);
  EXPECT_TRUE(reg.ValueExists("here"));
  // TearDown removes only FDir, so the second folder has to be removed here.
  fs::remove_all(pattern);
}

}  // namespace
