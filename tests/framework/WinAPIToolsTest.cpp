#include "framework/WinAPITools.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Sets or clears an environment variable for one test and restores it afterwards.
class TScopedEnvironment {
public:
  // Keeps the name only as a pointer, so it must outlive the object; the tests pass literals. The
  // old value is copied, because setenv may invalidate what getenv answered. A null value unsets
  // the variable.
  TScopedEnvironment(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old, FHadOld = true;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~TScopedEnvironment() {
    if (FHadOld)
      setenv(FName, FOld.c_str(), 1);
    else
      unsetenv(FName);
  }

private:
  const char* FName;
  std::string FOld;
  // Separates a variable that was unset from one that was empty.
  bool FHadOld = false;
};

TEST(WinAPIToolsTest, AnswersAsWindowsXP) {
  TOSVersionInfo info;
  ASSERT_TRUE(GetOSVersionInfo(info));
  EXPECT_EQ(info.dwOSVersionInfoSize, 148u);
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_TRUE(IsWindowsNT());
  EXPECT_FALSE(IsWin9x());
  EXPECT_FALSE(IsPreWindows2000());
  EXPECT_TRUE(IsWinXPOrLater());
}

TEST(WinAPIToolsTest, SpecialFoldersFollowTheEnvironment) {
  const TScopedEnvironment home("HOME", "/home/tester");
  {
    const TScopedEnvironment data("XDG_DATA_HOME", "/data/home");
    const TScopedEnvironment docs("XDG_DOCUMENTS_DIR", "/docs");
    const TScopedEnvironment tmp("TMPDIR", "/scratch/");
    // "/data/home" gains a final "/", while "/scratch/" below keeps its single one.
    EXPECT_EQ(GetAppDataFolder(), "/data/home/");
    EXPECT_EQ(GetCommonFilesFolder(), "/data/home/");
    EXPECT_EQ(GetFontsFolder(), "/data/home/fonts/");
    EXPECT_EQ(GetMyDocumentsFolder(), "/docs/");
    EXPECT_EQ(GetTempFolder(), "/scratch/");
  }
  {
    // Unset, empty or relative values fall back to the defaults.
    const TScopedEnvironment data("XDG_DATA_HOME", "relative/data");
    const TScopedEnvironment docs("XDG_DOCUMENTS_DIR", nullptr);
    const TScopedEnvironment tmp("TMPDIR", "");
    EXPECT_EQ(GetAppDataFolder(), "/home/tester/.local/share/");
    EXPECT_EQ(GetFontsFolder(), "/home/tester/.local/share/fonts/");
    EXPECT_EQ(GetMyDocumentsFolder(), "/home/tester/");
    EXPECT_EQ(GetTempFolder(), "/tmp/");
  }
  EXPECT_EQ(GetWindowsFolder(), "");
}

TEST(WinAPIToolsTest, RegistryReadersAnswerTheDefaultUnlessTheTypeFits) {
  TTempFolder temp;
  const TScopedEnvironment registryDir("BRISVUE_REGISTRY_DIR", temp.Path().c_str());
  // Drops what was read from another folder before, so that the registry starts out empty in the
  // new one.
  ResetRegistryCache();
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("\\Software\\Test", true));
    registry.WriteInteger("Number", 42);
    registry.WriteInteger("Zero", 0);
    // The length 12 takes in the zero byte: 6 + 1 + 5. RegReadString stops at that byte and
    // answers "before".
    registry.WriteString("Text", std::string("before\0after", 12));
    registry.WriteBinaryData("Blob", std::vector<std::uint8_t>{1, 2});
  }
  EXPECT_EQ(RegReadInteger(HKEY_CURRENT_USER, "\\Software\\Test", "Number", -1), 42);
  // Neither the leading backslash nor upper and lower case matter.
  EXPECT_EQ(RegReadInteger(HKEY_CURRENT_USER, "Software\\Test", "number", -1), 42);
  EXPECT_EQ(RegReadInteger(HKEY_CURRENT_USER, "\\Software\\Test", "Text", -1), -1);
  EXPECT_EQ(RegReadInteger(HKEY_CURRENT_USER, "\\Software\\Missing", "Number", -1), -1);
  // The key was written under the current user, so the other root does not have it.
  EXPECT_EQ(RegReadInteger(HKEY_LOCAL_MACHINE, "\\Software\\Test", "Number", -1), -1);
  EXPECT_TRUE(RegReadBool(HKEY_CURRENT_USER, "\\Software\\Test", "Number", false));
  EXPECT_FALSE(RegReadBool(HKEY_CURRENT_USER, "\\Software\\Test", "Zero", true));
  // Two bytes of binary data are no integer, so the default comes back.
  EXPECT_TRUE(RegReadBool(HKEY_CURRENT_USER, "\\Software\\Test", "Blob", true));
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "\\Software\\Test", "Text", "default"), "before");
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "\\Software\\Test", "Number", "default"), "default");
  EXPECT_EQ(RegReadString(HKEY_CURRENT_USER, "\\Software\\Test", "Absent", "default"), "default");
  // Empties the cache before the folder and the variable go, so that later tests do not see these
  // values.
  ResetRegistryCache();
}

TEST(WinAPIToolsTest, GetShiftStateFromKeys) {
  EXPECT_EQ(GetShiftStateFromKeys(0), TShiftState());
  EXPECT_EQ(GetShiftStateFromKeys(MK_SHIFT | MK_LBUTTON), (TShiftState{ssShift, ssLeft}));
  // Flags are combined bit by bit, and each one set adds its own member to the result.
  EXPECT_EQ(GetShiftStateFromKeys(MK_CONTROL | MK_RBUTTON | MK_MBUTTON), (TShiftState{ssCtrl, ssRight, ssMiddle}));
}

}  // namespace
