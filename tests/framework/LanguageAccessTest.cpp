/*
 * Tests how translated files are named and found, how a language switch reports to the user, and
 * how a scan deletes language libraries whose module has changed. The first group works through an
 * access object and a localizer on a temporary folder, with global hooks recording the messages.
 * The scan compares a stamp of each module with the one stored in the registry at an earlier scan.
 * Its tests therefore mostly follow one pattern: write files, scan to store stamps, change a
 * module or a stamp, scan again and see which libraries are left.
 */
#include "framework/LanguageAccess.h"

#include "framework/Localizer.h"
#include "framework/ModuleInstance.h"
#include "framework/vcl/FileAge.h"
#include "platform/Registry.h"
#include "PropertiesFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

class LanguageAccessTest : public ::testing::Test {
protected:
  void SetUp() override {
    Localizer.SetLanguageFolder(Folder.MakeFolder("Lang"));
    // The localizer reads from LangDLL while the access object is given User/LangDLL, so a library
    // that is to be translated from has to be written to LangDLL.
    Localizer.SetLibraryFolder(Folder / "LangDLL");
    Access = MakeRef<TLanguageAccess>(Folder / "Lang", Folder / "User/LangDLL", &Localizer);
  }

  // The order of these members matters: they are destroyed from last to first, so the reference to
  // the access object goes before the localizer it was given by address, and the folder goes last.
  TTempFolder Folder;
  TLocalizer Localizer;
  IPtr<TLanguageAccess> Access;
};

// What the user would have seen of a switch.
struct TSwitchRecord {
  std::vector<std::string> Events;

  // Both kinds of hook write into one list, so the tests also see the order of busy window and
  // message.
  TSwitchRecord() {
    SetLanguageSwitchBusyHooks([this](const std::string& caption) { Events.push_back("start " + caption); },
                               [this] { Events.push_back("stop"); });
    SetLanguageMessageHook(
        [this](const std::string& text, bool isError) { Events.push_back((isError ? "error " : "info ") + text); });
  }
  // The hooks are global and hold a pointer to this object. Left in place, the next switch would
  // write into a destroyed list.
  ~TSwitchRecord() {
    SetLanguageSwitchBusyHooks(nullptr, nullptr);
    SetLanguageMessageHook(nullptr);
  }
};

}  // namespace

TEST_F(LanguageAccessTest, FoldersGetTrailingSlashesAndTheLibraryFolderIsMade) {
  EXPECT_EQ(Access->GetLanguageFolder(), Folder / "Lang/");
  std::string library;
  Access->GetLanguageLibraryFolder(library);
  EXPECT_EQ(library, Folder / "User/LangDLL/");
  EXPECT_TRUE(std::filesystem::is_directory(library));
}

TEST_F(LanguageAccessTest, LanguageFileNames) {
  // 1031 has the three-letter code DEU, while GermanLanguageId further down gives the plain DE.
  Localizer.SwitchLanguage(1031);
  struct Case {
    const char* FileName;
    bool InLanguageFolder;
    bool CodeBeforeExtension;
    std::string Expected;
  };
  const std::string lang = Folder / "Lang/";
  // The code goes behind the whole name or, with the last flag, before the extension; a name
  // without an extension gives the same result either way. With the first flag the folder of the
  // given name is dropped and the language folder takes its place.
  const Case cases[] = {
      {"/p/Texte.txt", false, false, "/p/Texte.txt.DEU"},
      {"/p/Texte.txt", false, true, "/p/Texte.DEU.txt"},
      {"/p/Texte.txt", true, false, lang + "Texte.txt.DEU"},
      {"/p/Texte.txt", true, true, lang + "Texte.DEU.txt"},
      {"/p/Texte", false, false, "/p/Texte.DEU"},
      {"/p/Texte", false, true, "/p/Texte.DEU"},
      {"/p.d/.hidden", false, false, "/p.d/.hidden.DEU"},
      {"translation", true, false, lang + "translation.DEU"},
  };
  for (const Case& c : cases) {
    std::string result;
    Access->GetLanguageFileName(c.FileName, c.InLanguageFolder, result, c.CodeBeforeExtension);
    EXPECT_EQ(result, c.Expected) << c.FileName << " " << c.InLanguageFolder << c.CodeBeforeExtension;
  }

  Localizer.SwitchLanguage(GermanLanguageId);
  std::string result;
  Access->GetLanguageFileName("/p/Texte.txt", false, result, false);
  EXPECT_EQ(result, "/p/Texte.txt.DE");
  // A German region the code table does not know has no code, so no name.
  Localizer.SwitchLanguage(0x7C07);
  // 0x7C07 has German in its low ten bits (0x07) and the region 0x1F above them. The string still
  // holds the name from the call before, so the empty result shows that the call clears it.
  Access->GetLanguageFileName("/p/Texte.txt", false, result, false);
  EXPECT_EQ(result, "");
}

TEST_F(LanguageAccessTest, FindLanguageFileComparesCodeAndExtensionIgnoringCase) {
  Localizer.SwitchLanguage(1031);
  const std::string texts = Folder.Write("p/Texte.txt");
  // The first file fits a search with the code behind the name, the second one with the code
  // before the extension. The third differs from Texte in the letter case of the name itself, and
  // Ordner.txt.DEU is a folder, so neither of them may be found.
  Folder.Write("p/Texte.txt.deu");
  Folder.Write("p/Texte.Deu.TXT");
  Folder.Write("p/texte.DEU");
  Folder.MakeFolder("p/Ordner.txt.DEU");

  std::string result;
  Access->FindLanguageFile(texts, false, result, false);
  EXPECT_EQ(result, Folder / "p/Texte.txt.deu");
  Access->FindLanguageFile(texts, false, result, true);
  EXPECT_EQ(result, Folder / "p/Texte.Deu.TXT");
  // The name itself is compared by its bytes; folders are no files.
  Access->FindLanguageFile(Folder / "p/Texte", false, result, false);
  EXPECT_EQ(result, "");
  Access->FindLanguageFile(Folder / "p/Ordner.txt", false, result, false);
  EXPECT_EQ(result, "");
  // The search now looks in the language folder alone, so the matches in p do not count until a
  // file is written there.
  Access->FindLanguageFile(texts, true, result, false);
  EXPECT_EQ(result, "");
  Folder.Write("Lang/Texte.txt.DEU");
  Access->FindLanguageFile(texts, true, result, false);
  EXPECT_EQ(result, Folder / "Lang/Texte.txt.DEU");
}

TEST_F(LanguageAccessTest, SeveralLanguagesOnlyWithLanguageFiles) {
  EXPECT_FALSE(Access->HasSeveralLanguages());
  Folder.Write("Lang/Brisvue.DEU.lng", "");
  EXPECT_FALSE(Access->HasSeveralLanguages());
  // One file leaves nothing to choose from; a second code makes it several languages.
  Folder.Write("Lang/Brisvue.ENU.lng", "");
  EXPECT_TRUE(Access->HasSeveralLanguages());
}

TEST_F(LanguageAccessTest, SwitchShowsBusyWindowAndAsksForRestart) {
  // Only the busy caption is translated here. The restart text is not in the file, so it appears
  // in its German source form even after the switch.
  Folder.Write("Lang/Brisvue.ENU.lng", "[LanguageAccess]\nSLanguageSwitching=Switching language\n");
  TSwitchRecord record;
  Access->SwitchLanguage(1033);
  EXPECT_EQ(Access->GetCurrentLanguage(), 1033);
  // The busy caption is read before the switch, in the old language.
  EXPECT_EQ(record.Events,
            (std::vector<std::string>{
                "start Sprachwechsel", "stop",
                "info Um den Vorgang vollständig abzuschließen, starten Sie bitte die Anwendung neu."}));
}

TEST_F(LanguageAccessTest, FailedSwitchIsShownNotRaised) {
  TSwitchRecord record;
  Access->SwitchLanguage(1036);
  EXPECT_EQ(Access->GetCurrentLanguage(), GermanLanguageId);
  // The busy window is closed on the failing path too, and before the error is shown; the old
  // language stays in force.
  EXPECT_EQ(record.Events,
            (std::vector<std::string>{
                "start Sprachwechsel", "stop",
                "error Fehler beim Wechseln der Sprache (Die Sprache FRA ist nicht installiert.)"}));
}

TEST_F(LanguageAccessTest, TranslateModuleReadsTheModulesLibrary) {
  // The test binary is the module this code lives in.
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  // Even an empty file makes the language an installed one. Without it the switch to 1033 would
  // fail as the one to 1036 does above.
  Folder.Write("Lang/Brisvue.ENU.lng", "");
  // The library is named after the module's file, here the test binary, with the language code
  // added behind it.
  Folder.Write("LangDLL/" + exe + ".ENU", "[Test]\nSName=translated\n");
  Localizer.SwitchLanguage(1033);
  EXPECT_TRUE(Access->TranslateModule(HInstance()));
  EXPECT_EQ(Localizer.Translate("Test.SName", "übersetzt"), "translated");
  // Unknown handles and unreadable libraries are swallowed.
  EXPECT_TRUE(Access->TranslateModule(0));
  EXPECT_TRUE(Access->TranslateModule(1));
}

TEST(LanguageAccessHolderTest, HoldsOneReference) {
  TTempFolder folder;
  IPtr<TLanguageAccess> access = MakeRef<TLanguageAccess>(folder.Path(), "");
  SetLanguageAccess(access.get());
  // The holder gives out the interface, so the object is cast to it before the addresses are
  // compared.
  EXPECT_EQ(GetLanguageAccess().get(), static_cast<ILanguageAccess*>(access.get()));
  // One count for access and one for the holder; the reference fetched on the line before is
  // already gone.
  EXPECT_EQ(access->GetRefCount(), 2);
  SetLanguageAccess(nullptr);
  EXPECT_FALSE(GetLanguageAccess());
  EXPECT_EQ(access->GetRefCount(), 1);
}

// ---------------------------------------------------------------------------
// The language-library scan

namespace {

// Under this key each value is named after a module's file, extension included, and holds its
// stamp as an integer.
constexpr const char* stampKey = "\\Software\\Vantora\\Brisvue\\2.x\\LangDLL";

// Keeps a file from being deleted: as root by its immutable flag (the file
// alone), otherwise by taking the write permission of its folder.
class TUndeletable {
public:
  explicit TUndeletable(std::string file) : FFile(std::move(file)) {
    if (geteuid() == 0) {
      // Root passes over folder permissions, so only the flag can stop it. Where the flag cannot
      // be set, Active() answers false and the test is skipped.
      FFileOnly = SetImmutable(true);
      FActive = FFileOnly;
    } else {
      // Mode 0500 lets the owner read and enter the folder but not remove entries, so the file's
      // neighbours cannot be deleted either.
      FActive = chmod(Folder().c_str(), 0500) == 0;
    }
  }
  // Also lifts the block when a test ends early; otherwise the temporary folder could not be
  // removed.
  ~TUndeletable() { Release(); }
  // A copy would lift the block as soon as it went out of scope, while the first object still
  // counted as active.
  TUndeletable(const TUndeletable&) = delete;
  TUndeletable& operator=(const TUndeletable&) = delete;

  bool Active() const { return FActive; }
  bool FileOnly() const { return FFileOnly; }
  // Undoes whichever block was set, as told by FFileOnly. FActive is cleared first, so a second
  // call, such as the destructor's after an early release, does nothing.
  void Release() {
    if (!FActive) return;
    FActive = false;
    if (FFileOnly)
      SetImmutable(false);
    else
      chmod(Folder().c_str(), 0700);
  }

private:
  std::string Folder() const { return std::filesystem::path(FFile).parent_path().string(); }
  bool SetImmutable(bool on) {
    // Opened for reading only, since a file that is already immutable cannot be opened for writing
    // and the flag could then not be taken off.
    const int fd = open(FFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Changes just the one bit and keeps the file's other flags. If they could not be read, done
    // is false and the write below is left out.
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  }

  std::string FFile;
  bool FActive = false;
  bool FFileOnly = false;
};

class LanguageLibraryScanTest : public ::testing::Test {
protected:
  std::string Library(const std::string& name) { return Folder / ("LangDLL/" + name); }
  std::string Module(const std::string& name) { return Folder / ("Program/" + name); }
  void Scan() { ScanLanguageLibraries(Folder / "LangDLL/", Folder / "Program/", stampKey); }

  // Also answers false when the key itself does not exist yet, unlike Stamp, which reports that as
  // a test failure.
  bool HasStamp(const std::string& module) {
    TRegistry registry;
    return registry.OpenKeyReadOnly(stampKey) && registry.ValueExists(module);
  }
  std::int32_t Stamp(const std::string& module) {
    TRegistry registry;
    EXPECT_TRUE(registry.OpenKeyReadOnly(stampKey));
    return registry.ReadInteger(module);
  }
  // Works out the stamp the scan is expected to store: file age plus size. The sum is made in
  // unsigned 32-bit numbers, so it wraps round instead of overflowing: an age of 2147483647 and a
  // size of 6 give -2147483643.
  std::int32_t CurrentStamp(const std::string& module) {
    const std::string path = Module(module);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(FileAge(path)) +
                                     static_cast<std::uint32_t>(std::filesystem::file_size(path)));
  }
  // Five more bytes move the size part of the stamp, even when the file time is too coarse to show
  // a difference between the two writes.
  void ChangeModule(const std::string& module) { std::ofstream(Module(module), std::ios::app) << "grown"; }
  // Answers 0 if there is no such file. The test using it relies on a save replacing the file,
  // which gives it a new inode, so an equal inode means that nothing was written.
  ino_t HiveInode() {
    struct stat info {};
    return stat((Registry.Folder() + "user.reg").c_str(), &info) == 0 ? info.st_ino : 0;
  }

  struct TRegistryWithFolder : TRegistryFolder {
    // The path comes from the environment, so the variable must be set for as long as the test
    // asks for it.
    std::string Folder() { return getenv("BRISVUE_REGISTRY_DIR"); }
  } Registry;
  TTempFolder Folder;
};

}  // namespace

TEST_F(LanguageLibraryScanTest, FirstScanStoresStampsAndKeepsLibraries) {
  Folder.Write("Program/Vitrine.plg", "module");
  Folder.Write("LangDLL/Vitrine.DEU", "library");
  Folder.Write("LangDLL/Orphan.DEU", "no module");
  // With no stamp stored there is nothing to compare, so the first scan only records the module
  // and deletes nothing. Orphan has no module and gets no stamp.
  Scan();
  EXPECT_TRUE(Folder.Exists("LangDLL/Vitrine.DEU"));
  EXPECT_TRUE(Folder.Exists("LangDLL/Orphan.DEU"));
  EXPECT_EQ(Stamp("Vitrine.plg"), CurrentStamp("Vitrine.plg"));
  EXPECT_FALSE(HasStamp("Orphan.plg"));
}

TEST_F(LanguageLibraryScanTest, UnchangedModuleKeepsItsLibraryAndWritesNothing) {
  Folder.Write("Program/Vitrine.plg", "module");
  Folder.Write("LangDLL/Vitrine.DEU", "library");
  Scan();
  const ino_t hive = HiveInode();
  // Without this check, two missing files would both give 0 and pass as unchanged.
  ASSERT_NE(hive, 0u);
  Scan();
  EXPECT_TRUE(Folder.Exists("LangDLL/Vitrine.DEU"));
  EXPECT_EQ(HiveInode(), hive);
}

TEST_F(LanguageLibraryScanTest, ChangedModuleLosesEveryLibraryOnce) {
  Folder.Write("Program/Vitrine.plg", "module");
  Folder.Write("LangDLL/Vitrine.DEU", "library");
  Folder.Write("LangDLL/Vitrine.ENU", "library");
  Folder.Write("Program/Other.dll", "module");
  Folder.Write("LangDLL/Other.DEU", "library");
  Scan();
  ChangeModule("Vitrine.plg");
  Scan();
  EXPECT_FALSE(Folder.Exists("LangDLL/Vitrine.DEU"));
  EXPECT_FALSE(Folder.Exists("LangDLL/Vitrine.ENU"));
  EXPECT_TRUE(Folder.Exists("LangDLL/Other.DEU"));
  // The stored stamp has caught up with the module, so the next scan sees no change; that is why
  // the deletion happens only once.
  EXPECT_EQ(Stamp("Vitrine.plg"), CurrentStamp("Vitrine.plg"));

  // A new library for the changed module stays from now on.
  Folder.Write("LangDLL/Vitrine.DEU", "new library");
  Scan();
  EXPECT_TRUE(Folder.Exists("LangDLL/Vitrine.DEU"));
}

TEST_F(LanguageLibraryScanTest, ModuleExtensionsInOrderIgnoringCase) {
  Folder.Write("Program/Both.PLG", "plug-in");
  Folder.Write("Program/Both.dll", "library");
  Folder.Write("Program/brisvue", "the executable");
  // Two modules fit this library, and .plg comes before .dll whatever its letter case. The stamp
  // takes the name as it stands on disk, Both.PLG. A module without an extension is found as well,
  // as brisvue shows.
  Folder.Write("LangDLL/Both.DEU");
  Folder.Write("LangDLL/brisvue.DEU");
  Scan();
  EXPECT_TRUE(HasStamp("Both.PLG"));
  EXPECT_FALSE(HasStamp("Both.dll"));
  EXPECT_TRUE(HasStamp("brisvue"));
}

TEST_F(LanguageLibraryScanTest, NothingOutsideTheFolderOrBesideFilesIsTouched) {
  Folder.Write("Program/Vitrine.plg", "module");
  Folder.Write("Program/Link.plg", "module");
  Folder.Write("Program/Sub.plg", "module");
  Folder.Write("LangDLL/Vitrine.DEU", "library");
  const std::string outside = Folder.Write("Outside/Link.DEU", "not ours");
  std::filesystem::create_symlink(outside, Library("Link.DEU"));
  Folder.MakeFolder("LangDLL/Sub.DEU");
  Scan();
  // All three modules change, so the loss of Vitrine.DEU proves that this scan does delete, and
  // the link and the folder stay only because they are no regular files.
  for (const char* module : {"Vitrine.plg", "Link.plg", "Sub.plg"}) ChangeModule(module);
  // Stamps from an earlier version, so any file would count as changed.
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(stampKey, true));
    registry.WriteInteger("Link.plg", 12345);
    registry.WriteInteger("Sub.plg", 12345);
  }
  Scan();
  EXPECT_FALSE(Folder.Exists("LangDLL/Vitrine.DEU"));
  EXPECT_TRUE(std::filesystem::is_symlink(Library("Link.DEU")));
  EXPECT_TRUE(Folder.Exists("Outside/Link.DEU"));
  EXPECT_TRUE(std::filesystem::is_directory(Library("Sub.DEU")));
  // A skipped entry leaves the stored stamp alone as well.
  EXPECT_EQ(Stamp("Link.plg"), 12345);
}

TEST_F(LanguageLibraryScanTest, LinkedLibraryFolderIsNotScanned) {
  Folder.Write("Program/Vitrine.plg", "module");
  Folder.Write("Real/Vitrine.DEU", "library");
  // Here the library folder itself is the link. The stamp stored below does not fit the module, so
  // the library would be deleted if the scan followed the link.
  std::filesystem::create_symlink(Folder / "Real", Folder / "LangDLL");
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(stampKey, true));
    registry.WriteInteger("Vitrine.plg", 12345);
  }
  Scan();
  EXPECT_TRUE(Folder.Exists("Real/Vitrine.DEU"));
}

TEST_F(LanguageLibraryScanTest, StampOfAnotherTypeCountsAsAbsent) {
  Folder.Write("Program/Vitrine.plg", "module");
  Folder.Write("LangDLL/Vitrine.DEU", "library");
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(stampKey, true));
    // A text cannot be compared with a stamp, so the module is treated as on a first scan: the
    // library stays and the number takes the place of the text.
    registry.WriteString("Vitrine.plg", "garbage");
  }
  Scan();
  EXPECT_TRUE(Folder.Exists("LangDLL/Vitrine.DEU"));
  EXPECT_EQ(Stamp("Vitrine.plg"), CurrentStamp("Vitrine.plg"));
}

// One library that cannot be deleted keeps the module's old stamp, also when
// its other libraries are gone, so it is tried again at the next scan.
TEST_F(LanguageLibraryScanTest, UndeletableLibraryKeepsTheOldStamp) {
  Folder.Write("Program/Vitrine.plg", "module");
  Folder.Write("LangDLL/Vitrine.DEU", "library");
  Folder.Write("LangDLL/Vitrine.ENU", "library");
  Scan();
  const std::int32_t oldStamp = Stamp("Vitrine.plg");
  ChangeModule("Vitrine.plg");
  TUndeletable undeletable(Library("Vitrine.DEU"));
  if (!undeletable.Active()) GTEST_SKIP() << "cannot make a file undeletable here";
  Scan();
  // Lifted before the checks, because the scan further down must be able to delete the file.
  undeletable.Release();
  EXPECT_TRUE(Folder.Exists("LangDLL/Vitrine.DEU"));
  EXPECT_EQ(Stamp("Vitrine.plg"), oldStamp);
  // With the whole folder blocked, the ENU library could not be deleted either, so its loss is
  // expected only when the flag was on the one file.
  if (undeletable.FileOnly()) {
    EXPECT_FALSE(Folder.Exists("LangDLL/Vitrine.ENU"));
  }

  // The old stamp still differs from the module's, so this scan tries again, and with both
  // libraries gone it stores the new one.
  Scan();
  EXPECT_FALSE(Folder.Exists("LangDLL/Vitrine.DEU"));
  EXPECT_FALSE(Folder.Exists("LangDLL/Vitrine.ENU"));
  EXPECT_EQ(Stamp("Vitrine.plg"), CurrentStamp("Vitrine.plg"));
}

TEST_F(LanguageLibraryScanTest, MissingFolderScansNothing) {
  // A missing folder is passed over without an error, and the scan does not create it.
  EXPECT_NO_THROW(ScanLanguageLibraries(Folder / "none/", Folder / "Program/", stampKey));
  EXPECT_NO_THROW(ScanLanguageLibraries("", Folder / "Program/", stampKey));
  EXPECT_FALSE(Folder.Exists("none"));
}

