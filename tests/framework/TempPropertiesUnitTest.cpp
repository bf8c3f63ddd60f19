/*
 * Runs TTempProperties against two scratch folders: one stands in for the system's temporary
 * folder through TMPDIR, the other is the user's own choice. The tests set UseSystemTemp and
 * CustomTempFolder, ask for a plain or a unique folder below them, and compare the path and what
 * is on the disk. Further tests send the settings through a memory stream and back, and check the
 * program-wide object as the ITempFolder service in the interface factory. That last test has no
 * fixture and works on global state.
 */
#include "framework/TempPropertiesUnit.h"

#include "TempFolder.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/ModuleInstance.h"
#include "framework/OrvStream.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The system's temporary folder is a fresh folder for each test.
class TempPropertiesTest : public ::testing::Test {
protected:
  // TMPDIR is changed only now, after the members tmp and custom have been built, so both of them
  // still lie in the real temporary folder. The old value is copied into a string because setenv
  // may invalidate the pointer from getenv.
  void SetUp() override {
    const char* old = std::getenv("TMPDIR");
    if (old) savedTmpDir = old;
    hadTmpDir = old != nullptr;
    setenv("TMPDIR", tmp.Path().c_str(), 1);
    properties.reset(NewObject<TTempProperties>());
  }
  void TearDown() override {
    if (hadTmpDir)
      setenv("TMPDIR", savedTmpDir.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  TTempFolder tmp;
  TTempFolder custom;
  TOwnedObject<TTempProperties> properties;
  std::string savedTmpDir;
  // Tells an unset TMPDIR from an empty one, so that TearDown can unset it again instead of
  // leaving it empty.
  bool hadTmpDir = false;
};

TEST_F(TempPropertiesTest, TheFolderComesFromTheSettings) {
  struct Case {
    bool useSystemTemp;
    std::string customFolder;
    std::string subPath;
    std::string expected;
  };
  const std::string system = tmp.Path();
  const std::string chosen = custom.Path();
  // Cuts the final "/" to show that GetTempFolder adds a missing one and, in the next row, does
  // not double one that is there.
  const std::string chosenWithoutSlash = chosen.substr(0, chosen.size() - 1);
  const Case cases[] = {
      {true, chosen, "", system},
      {true, "", "Sub", system + "Sub/"},
      {false, chosenWithoutSlash, "", chosen},
      {false, chosen, "a/b/", chosen + "a/b/"},
      {false, "", "Sub", system + "Sub/"},  // an empty custom folder means the system's
  };
  for (const Case& c : cases) {
    properties->UseSystemTemp = c.useSystemTemp;
    properties->CustomTempFolder = c.customFolder;
    std::string folder;
    properties->GetTempFolder(c.subPath, false, folder);
    EXPECT_EQ(folder, c.expected) << c.useSystemTemp << " '" << c.customFolder << "' '" << c.subPath << "'";
  }
  EXPECT_FALSE(fs::exists(system + "Sub")) << "nothing is created unless asked";
}

TEST_F(TempPropertiesTest, ForceCreateMakesEveryMissingFolder) {
  properties->UseSystemTemp = false;
  // Four levels are missing here: "neu", "tiefer", "x" and "y".
  properties->CustomTempFolder = custom / "neu/tiefer";
  std::string folder;
  properties->GetTempFolder("x/y", true, folder);
  EXPECT_TRUE(fs::is_directory(folder));

  // A folder that cannot be made is no error.
  custom.Write("Datei");
  // "Datei" is a file, so no folder can be made below it. GetTempFolder keeps quiet about that,
  // while GetUniqueTempFolder throws in the same situation.
  properties->CustomTempFolder = custom / "Datei";
  EXPECT_NO_THROW(properties->GetTempFolder("unter", true, folder));
}

TEST_F(TempPropertiesTest, UniqueFoldersAreNewAndOwnerOnly) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    std::string folder;
    properties->GetUniqueTempFolder("Qelt", true, folder);
    // rfind with position 0 matches only at the start, so this asks whether the path begins with
    // the folder and the prefix.
    ASSERT_EQ(folder.rfind(tmp.Path() + "Qelt", 0), 0u) << folder;
    ASSERT_EQ(folder.back(), '/');
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(seen.insert(folder).second);
  }
}

TEST_F(TempPropertiesTest, UniqueFolderNamesWithoutCreation) {
  for (int i = 0; i < 20; ++i) {
    std::string folder;
    properties->GetUniqueTempFolder("Undo", false, folder);
    ASSERT_EQ(folder.rfind(tmp.Path() + "Undo", 0), 0u) << folder;
    ASSERT_EQ(folder.back(), '/');
    // prefix + a decimal number from 0 to 268435454
    std::string number = folder.substr(tmp.Path().size() + 4, folder.size() - tmp.Path().size() - 5);
    // For ".../Undo12/" the substring starts behind the four letters of "Undo" and drops five
    // characters in all, prefix and slash, which leaves "12". The check has to end the test on
    // anything but one to nine digits, since std::stol below throws when it finds no number.
    ASSERT_TRUE(!number.empty() && number.size() <= 9 &&
                number.find_first_not_of("0123456789") == std::string::npos)
        << folder;
    EXPECT_LE(std::stol(number), 268435454) << folder;
    EXPECT_TRUE(number == "0" || number[0] != '0') << folder;
    // symlink_status does not follow links, so a dangling link would count as existing. The final
    // "/" is cut off because with it the system would look behind the link.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder.substr(0, folder.size() - 1))));
    EXPECT_FALSE(fs::exists(folder));  // nothing is made
  }
}

TEST_F(TempPropertiesTest, UniqueFolderNamesSkipEveryExistingEntry) {
  // Numbers that name a folder, a file and a dangling link are drawn again.
  fs::create_directory(tmp.Path() + "Undo7");
  tmp.Write("Undo0");
  fs::create_symlink(tmp.Path() + "nirgends", tmp.Path() + "Undo268435454");
  std::vector<std::int32_t> numbers{7, 0, 268435454, 7, 12};
  std::size_t next = 0;
  // Draws 7 (folder), 0 (file), 268435454 (dangling link), 7 again and then 12, which is free. A
  // sixth draw would make at() throw.
  SetUniqueTempNumberSource([&] { return numbers.at(next++); });
  // The number source refers to the local variables numbers and next. This guard is declared after
  // them and so is destroyed first, which takes the source out before they go, even if the test
  // ends early.
  struct Restore {
    ~Restore() { SetUniqueTempNumberSource(nullptr); }
  } restore;
  std::string folder;
  properties->GetUniqueTempFolder("Undo", false, folder);
  EXPECT_EQ(folder, tmp.Path() + "Undo12/");
  EXPECT_EQ(next, numbers.size());
}

TEST_F(TempPropertiesTest, UniqueFoldersBelowMissingFoldersAndFailures) {
  properties->UseSystemTemp = false;
  properties->CustomTempFolder = custom / "fehlt/noch";
  std::string folder;
  // The prefix contains a "/", so "sub" is a folder to be made and only "pre" gets the number
  // appended.
  properties->GetUniqueTempFolder("sub/pre", true, folder);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(folder.rfind(custom.Path() + "fehlt/noch/sub/pre", 0), 0u) << folder;

  custom.Write("Datei");
  properties->CustomTempFolder = custom / "Datei";
  EXPECT_THROW(properties->GetUniqueTempFolder("pre", true, folder), Exception);
}

TEST_F(TempPropertiesTest, StoredAsBooleanAndStringInOneSubChunk) {
  properties->UseSystemTemp = false;
  properties->CustomTempFolder = "/tmp/ä";
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  ASSERT_TRUE(properties->SaveToStream(memory.get(), 1281, 778));
  // length 4 + Boolean 1 + string length 4 + 7 bytes of UTF-8
  ASSERT_EQ(memory->GetSize(), 16);
  // The first length counts its own four bytes: 4 + 1 + 4 + 7 = 16. Numbers are stored low byte
  // first, so bytes[0] and bytes[5] hold the whole small values; bytes[4] is the False of
  // UseSystemTemp.
  const auto* bytes = static_cast<const std::uint8_t*>(memory->Memory());
  EXPECT_EQ(bytes[0], 16);
  EXPECT_EQ(bytes[4], 0);
  EXPECT_EQ(bytes[5], 7);

  TOwnedObject<TTempProperties> loaded(NewObject<TTempProperties>());
  memory->Seek(0, soBeginning);
  EXPECT_TRUE(loaded->LoadFromStream(memory.get(), 1281, 778));
  EXPECT_FALSE(loaded->UseSystemTemp);
  EXPECT_EQ(loaded->CustomTempFolder, "/tmp/ä");
}

TEST(TempFolderService, TheProgramWideObjectServesCheckTempFolder) {
  TTempProperties* temp = GetTempProperties();
  ASSERT_NE(temp, nullptr);
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  ASSERT_TRUE(factory->RegisterSingleton(IIDOf<ITempFolder>(), static_cast<ITempFolder*>(temp), HInstance()));

  IPtr<ITempFolder> service = CreateInterfaceAs<ITempFolder>();
  EXPECT_TRUE(SameObject(service.get(), static_cast<ITempFolder*>(temp)));
  // The counted reference is given up before the finalization below takes the object out of
  // service.
  service = nullptr;
  EXPECT_NO_THROW(GetApplicationInfoFromFactory()->CheckTempFolder());

  // Its unit's finalization takes it out of the factory before the list frees it.
  FinalizeTempProperties();
  EXPECT_FALSE(factory->FindInterface(IIDOf<ITempFolder>()));
  EXPECT_THROW(GetApplicationInfoFromFactory()->CheckTempFolder(), Exception);
}

}  // namespace
