// The CD/DVD wizard over small shows in temporary folders, and the data
// container it packs pictures into, read back with the pack reader.
#include "views/SettingsTestTools.h"

#include "tests/framework/FifoReadGuard.h"
#include "tests/framework/FileLease.h"

#include "browser/services/HostServices.h"

#include "framework/CDWizardInt.h"
#include "framework/ErrorCounterImp.h"
#include "framework/FontTools.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/LanguageAccess.h"
#include "framework/LanguageCodes.h"
#include "framework/Localizer.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/Plugins.h"
#include "framework/ProgressUnit.h"
#include "framework/StringListImp.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "platform/LockedTempFile.h"
#include "pictures/Bitmap32.h"
#include "playback/player/PlayerModuleLoading.h"
#include "playback/player/SlideShowPlayer.h"
#include "slideshow/FileDecrypter.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/VectorText.h"
#include "views/wizards/CDWizardUnit.h"
#include "views/wizards/EncryptFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <utility>
#include <vector>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as "", just like an empty one. Tests therefore compare with
// non-empty bytes or check separately that the file exists.
std::string ReadCDWizardTestFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Creates the parent folders and replaces earlier contents. The unnamed stream is closed at the
// end of the statement, so the bytes are on file when the function returns. No execute permission
// is set; tests that need it add it.
void WriteCDWizardTestFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs a command and answers its output; "" when it could not run.
std::string CDWizardTestCommand(const std::string& command, int* status = nullptr) {
  std::string output;
  // The pipe carries standard output alone, so callers who want error output too append 2>&1 to
  // the command.
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    // The output has been read to its end by now, so the command cannot be stuck on a full pipe
    // while pclose waits for it. The status is the raw wait status, which callers unpack with
    // WEXITSTATUS.
    const int result = ::pclose(pipe);
    if (status) *status = result;
  }
  return output;
}

// The shell's "command -v" prints the path or name of a command it finds and nothing otherwise, so
// finding the name in the output is the answer. The name goes into the command line unquoted and
// has to be a plain word.
bool CDWizardTestHasTool(const char* name) {
  return CDWizardTestCommand(std::string("command -v ") + name + " 2>/dev/null").find(name) != std::string::npos;
}

// Every regular file below root by its relative path, with its bytes.
std::map<std::string, std::string> CDWizardTestTree(const fs::path& root) {
  // The map is sorted by path, so two trees compare equal whatever order the file system lists
  // them in. Folders get no entry, so an empty one goes unnoticed.
  std::map<std::string, std::string> files;
  // Throws if root does not exist, which ends the calling test with a failure.
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = ReadCDWizardTestFile(entry.path());
  return files;
}

// A player whose file list names files the test made.
class TCDWizardTestPlayer : public TSlideShowPlayer {
  BV_CLASS(TCDWizardTestPlayer, TSlideShowPlayer)
public:
  IPtr<IStringList> GetFileNames() override {
    // A new list for each call, so a caller that changes its list does not touch Files.
    IPtr<IStringList> list(NewObject<TInterfacedStringList>());
    for (const std::string& file : Files) list->Add(file);
    return list;
  }
  // Static because the fixture sets it through the class, without a player object in hand. The
  // names are relative to the program folder, where SetUp writes the files.
  static inline std::vector<std::string> Files;
};

// A player in a module that is not there.
class TCDWizardMissingModulePlayer : public TDummySlideShowPlayer {
  BV_CLASS(TCDWizardMissingModulePlayer, TDummySlideShowPlayer)
public:
  // No test creates a file of this name, so loading the module fails. That is the state the error
  // test needs.
  std::string PlayerFilename() override { return "MissingPlayerModule.so"; }
  std::string RealPlayerClassName() override { return "TMissingPlayer"; }
};

// A font file of another family: the font's bytes with its names replaced
// by ones of the same lengths (in the name table's single-byte and UTF-16
// records alike), so nothing moves.
std::string CDWizardRenamedFont(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& names) {
  // Each replacement must be as long as the name it replaces, because the font's tables hold
  // offsets into the file. "DejaVu Serif" and "Brisvue Show" both have 12 characters,
  // "DejaVuSerif" and "BrisvueShow" both have 11.
  std::string bytes = ReadCDWizardTestFile(file);
  const auto replaceAll = [&bytes](const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contained the old name
    // would not be replaced again without end.
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
      bytes.replace(at, from.size(), to);
  };
  // Puts a zero byte before each character, which is big-endian UTF-16 for ASCII text: "Br"
  // becomes 00 42 00 72. Names outside ASCII would not be found this way.
  const auto utf16 = [](const std::string& text) {
    std::string wide;
    for (char c : text) wide += std::string{'\0', c};
    return wide;
  };
  for (const auto& [from, to] : names) {
    replaceAll(from, to);
    replaceAll(utf16(from), utf16(to));
  }
  return bytes;
}

// The pixels of a word drawn in the family, as a text object draws it.
std::vector<TColor32> CDWizardTextPixels(const std::string& family) {
  TVectorText text;
  text.SetFontName(family);
  text.GetFont().SetHeight(-40);
  text.SetText("Hamburgefonstiv");
  TBitmap32 canvas;
  // Size and background are the same for each family, so two results have 420 * 60 = 25200 entries
  // each and differ just where the letters do.
  canvas.SetSize(420, 60);
  canvas.Clear(clBlack32);
  text.Draw(0, 0, false, 0, &canvas);
  std::vector<TColor32> pixels;
  for (int y = 0; y < canvas.Height(); ++y)
    for (int x = 0; x < canvas.Width(); ++x) pixels.push_back(canvas.Pixel(x, y));
  return pixels;
}

// A player that takes a show's fonts as its start does, and keeps them until
// its end.
class TCDWizardFontPlayer : public TSlideShowPlayer {
  BV_CLASS(TCDWizardFontPlayer, TSlideShowPlayer)
public:
  // The using-declaration below makes LoadFonts public here, so that a test can load the fonts
  // without starting playback.
  TCDWizardFontPlayer() = default;
  using TSlideShowPlayer::LoadFonts;
};

// Gives each pack test a folder of its own. The container and the files that go into it lie there
// together.
class PackWriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and not a string literal.
    char pattern[] = "/tmp/bvpackXXXXXX";
    Dir = ::mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(Dir); }
  fs::path Dir;
};

// Sets up the world a wizard run needs inside one temporary folder: "program" with the player's
// files, "shows" as the source folder, "a" and "b" with pictures outside it, "tmp" for temporary
// files and "out" as the target. The test player is registered as a class and as a plug-in.
// MakeShow and MakeWizard prepare a run, Reports tells what it complained about, and StoredNames
// and LoadShow look at the result.
class CDWizardTest : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/bvcdwizXXXXXX";
    Dir = ::mkdtemp(pattern);
    // Sends the wizard's temporary folders into the test's own folder, where tests can check that
    // nothing is left of them.
    Temp = std::make_unique<viewstest::TScopedEnvironment>("TMPDIR", (Dir / "tmp").c_str());
    fs::create_directories(Dir / "tmp");
    // ProgramFolder is a global, so its value is kept for TearDown.
    SavedProgramFolder = ProgramFolder;
    ProgramFolder = (Dir / "program").string() + "/";
    WriteCDWizardTestFile(Dir / "program" / "player-main", "#!/bin/sh\n");
    WriteCDWizardTestFile(Dir / "program" / "libplayer.so", "library");
    TCDWizardTestPlayer::Files = {"player-main", "libplayer.so"};
    RegisterClass(ClassOf<TCDWizardTestPlayer>());
    // Copies of a show find their player class among the plug-ins.
    PluginRegistry->RegisterPlugin(ClassOf<TCDWizardTestPlayer>());
    Source = Dir / "shows";
    WriteCDWizardTestFile(Source / "bild.jpg", "inside");
    WriteCDWizardTestFile(Source / "sub" / "nah.jpg", "below");
    // This name occurs in the source folder and in two folders outside it, each with other
    // contents, so the bytes of a copy tell which picture it came from.
    WriteCDWizardTestFile(Dir / "a" / "bild.jpg", "first outside");
    WriteCDWizardTestFile(Dir / "b" / "bild.jpg", "second outside");
    WriteCDWizardTestFile(Dir / "a" / "README", "no extension");
    // Named but not created. Tests rely on this when they check that a run wrote nothing there.
    Output = Dir / "out";
    // Comes last, when the program folder and TMPDIR already point into the test's folder.
    InitializeHostServices();
  }
  // Undoes SetUp from its end: the services stop first, the plug-in goes before its class, and the
  // folder is removed after TMPDIR no longer points into it.
  void TearDown() override {
    FinalizeHostServices();
    PluginRegistry->UnregisterPlugin(ClassOf<TCDWizardTestPlayer>());
    UnRegisterClass(ClassOf<TCDWizardTestPlayer>());
    ProgramFolder = SavedProgramFolder;
    Temp.reset();
    fs::remove_all(Dir);
  }

  // A show in the source folder over the given pictures, with the test player.
  TOwnedObject<TSlideShow> MakeShow(const std::string& name, const std::vector<fs::path>& pictures) {
    // The show gets a file name in the source folder but is not saved there. Pictures below that
    // folder count as inside, others as outside.
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    show->SetFileName((Source / name).string());
    show->SlideShowProperties()->PlayerClass = ClassOf<TCDWizardTestPlayer>();
    // A path given twice makes two objects, which is how tests check that one file used twice is
    // taken once.
    for (const fs::path& picture : pictures) {
      auto* object = NewObject<TPicSlideShowObject>();
      show->Objects()->Add(object);
      object->SetFileName(picture.string());
    }
    return show;
  }

  IPtr<ICDWizard> MakeWizard() {
    IPtr<ICDWizard> wizard = TryCreateInterface<ICDWizard>();
    EXPECT_TRUE(wizard) << "no wizard registered under ICDWizard";
    // ASSERT_TRUE cannot be used in a function that returns a value. The failure is recorded
    // above, the empty wizard is returned, and callers stop with an ASSERT_TRUE of their own.
    if (!wizard) return wizard;
    // A new counter for each wizard, so Reports shows the latest run alone. The fixture holds it,
    // so it can still be read when the wizard is gone.
    Errors = IPtr<IErrorCounter>(NewObject<TErrorCounterImp>());
    wizard->SetErrorCounter(Errors.get());
    wizard->SetOutputFolder(Output.string());
    return wizard;
  }

  // Goes by way of ISlideShowSelf to settle which of the show's interfaces supplies the IInterface
  // pointer.
  static IInterface* AsInterface(TSlideShow* show) { return static_cast<ISlideShowSelf*>(show); }

  // A wizard of MakeWizard run on the show.
  void RunWizardOn(TSlideShow* show) {
    IPtr<ICDWizard> wizard = MakeWizard();
    // Leaves this helper and not the calling test, which goes on with its own checks.
    ASSERT_TRUE(wizard);
    wizard->SetSlideShow(AsInterface(show));
    wizard->Execute();
  }

  // Gives each report of one kind as code, blank and text, for example "102 Kein CD/DVD-Brenner
  // gefunden.", so that one comparison covers number and wording. The index counts within the
  // kind.
  std::vector<std::string> Reports(TErrorType kind) {
    std::vector<std::string> texts;
    for (int i = 0; i < Errors->GetCount(kind); ++i) {
      std::string text;
      std::int32_t code = 0;
      TObject* data = nullptr;
      Errors->GetError(i, kind, text, code, data);
      texts.push_back(std::to_string(code) + " " + text);
    }
    return texts;
  }

  // Lists the first stored file name of each object, in the order of the flat list. Objects
  // without IFilename, such as texts, are passed over, so positions match the pictures given to
  // MakeShow.
  static std::vector<std::string> StoredNames(TSlideShow* show) {
    std::vector<std::string> names;
    TOwnedObject<TSlideShowObjectList> objects = show->GetFlatList();
    for (int i = 0; i < objects->GetCount(); ++i)
      if (IPtr<IFilename> file = Query<IFilename>(static_cast<ISlideShowObject*>(objects->Items(i))))
        names.push_back(file->GetStoredFileNames()->Get(0));
    return names;
  }

  static TOwnedObject<TSlideShow> LoadShow(const fs::path& file) {
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    // A failed load is recorded but does not stop the test; the caller then sees a show without
    // the expected objects.
    EXPECT_NE(show->LoadFromFile(file.string()), 0) << file;
    return show;
  }

  fs::path Dir, Source, Output;
  std::string SavedProgramFolder;
  // Held by pointer so that TearDown can end the override at a chosen moment, before the folder it
  // names is removed.
  std::unique_ptr<viewstest::TScopedEnvironment> Temp;
  IPtr<IErrorCounter> Errors;
};

}  // namespace

// --- the pack writer ---

TEST_F(PackWriterTest, FilesReadBackThroughThePackReader) {
  struct Case {
    std::string Name, Bytes, Extension;
  };
  const std::vector<Case> cases = {
      {"photo.JPG", std::string(70000, 'x') + "end", "JPG"},  // longer than one copy block
      {"README", "no extension", ""},
      {"empty.png", "", "png"},
      {"photo.JPG", std::string(70000, 'x') + "end", "JPG"},  // the same file twice is stored twice
  };
  const fs::path pack = Dir / "show.qelp";
  std::vector<std::int64_t> offsets;
  {
    // The inner block ends the writer's life before the container is opened for reading.
    TFileEncrypter writer(pack.string());
    for (const Case& c : cases) {
      WriteCDWizardTestFile(Dir / c.Name, c.Bytes);
      std::int64_t offset = -1;
      // The 5 is the flag value stored with each file; it is looked up in the raw bytes further
      // down. The offset starts at -1, so a call that did not set it would show in the sums.
      ASSERT_TRUE(writer.AddFile((Dir / c.Name).string(), 5, offset)) << c.Name;
      offsets.push_back(offset);
    }
    EXPECT_FALSE(fs::exists(pack)) << "the container appears only when it is complete";
    writer.Close();
  }
  // The first chunk follows the 32-byte header; each chunk is 12 + 4 + n + 1 + size long.
  ASSERT_EQ(offsets.front(), 32);
  // Worked through: the first chunk is 12 + 4 + 3 + 1 + 70003 = 70023 bytes long, so the second
  // starts at 32 + 70023 = 70055. README has no extension and 12 bytes, which makes 29, so the
  // third starts at 70084. The empty picture takes 20, so the fourth starts at 70104.
  for (std::size_t i = 1; i < cases.size(); ++i)
    EXPECT_EQ(offsets[i] - offsets[i - 1], 12 + 4 + cases[i - 1].Extension.size() + 1 + cases[i - 1].Bytes.size());
  {
    TOrvFileWinTypes file(pack.string(), omRead);
    EXPECT_EQ(file.GetFileType(), 1283);
    EXPECT_EQ(file.GetFileVersion(), 257);
    EXPECT_EQ(file.Header().ChunkCount, static_cast<std::int32_t>(cases.size()));
  }
  const std::string raw = ReadCDWizardTestFile(pack);
  // Chunk 2 is "empty.png": 12 + 4 = 16 bytes come before the extension and "png" takes 3 more, so
  // the flag stands at offset 19 of the chunk.
  EXPECT_EQ(raw[offsets[2] + 16 + 3], 5) << "the flag byte follows the extension";
  TFileDecrypter reader(pack.string());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string extension;
    TOwnedObject<TStream> stream = reader.OpenFile(extension, offsets[i]);
    ASSERT_TRUE(stream) << cases[i].Name;
    // The extension comes back in the letter case of the file name, "JPG" and not "jpg".
    EXPECT_EQ(extension, cases[i].Extension);
    std::string bytes(static_cast<std::size_t>(stream->GetSize()), '\0');
    // The empty picture must still open as a stream, of size 0; there is just nothing to read from
    // it.
    if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(bytes, cases[i].Bytes) << cases[i].Name;
  }
}

// Four kinds of input meet one writer here: good files, a path that does not exist, a file too
// large for a chunk and a folder. The refusals lie between two good files, so anything they left
// in the container would shift the second one.
TEST_F(PackWriterTest, ARefusedFileLeavesThePackReadable) {
  WriteCDWizardTestFile(Dir / "a.jpg", "first");
  WriteCDWizardTestFile(Dir / "b.jpg", "second");
  // A sparse file whose chunk would need a length of 2^31 bytes or more.
  { std::ofstream(Dir / "huge.jpg"); }
  // Sets the length without writing data, so the file takes hardly any disk space. 2^31 is one
  // more than the largest signed 32-bit number.
  fs::resize_file(Dir / "huge.jpg", std::uintmax_t(1) << 31);
  const fs::path pack = Dir / "p.qelp";
  std::int64_t first = 0, second = 0, unused = -1;
  {
    TFileEncrypter writer(pack.string());
    ASSERT_TRUE(writer.AddFile((Dir / "a.jpg").string(), 1, first));
    EXPECT_FALSE(writer.AddFile((Dir / "missing.jpg").string(), 1, unused));
    EXPECT_FALSE(writer.AddFile((Dir / "huge.jpg").string(), 1, unused));
    EXPECT_FALSE(writer.AddFile(Dir.string(), 1, unused)) << "a folder";
    ASSERT_TRUE(writer.AddFile((Dir / "b.jpg").string(), 1, second));
    writer.Close();
  }
  // The refused calls did not touch the offset passed to them.
  EXPECT_EQ(unused, -1);
  // "a.jpg" holds the 5 bytes of "first" and a 3-letter extension, so its chunk is 25 bytes long
  // and the second must start 25 behind it.
  EXPECT_EQ(second, first + 12 + 4 + 3 + 1 + 5) << "a refused file leaves nothing behind";
  TFileDecrypter reader(pack.string());
  std::string extension;
  TOwnedObject<TStream> stream = reader.OpenFile(extension, second);
  ASSERT_TRUE(stream);
  EXPECT_EQ(stream->GetSize(), 6);
  TOrvFileWinTypes file(pack.string(), omRead);
  // Refused files are not counted in the header either.
  EXPECT_EQ(file.Header().ChunkCount, 2);
}

// The list remembers which file lies at which offset, so that a picture used twice is packed once.
// Files are told apart by what a path leads to and not by its spelling.
TEST_F(PackWriterTest, PackedFileListKnowsAFileByItsIdentity) {
  WriteCDWizardTestFile(Dir / "a.jpg", "a");
  WriteCDWizardTestFile(Dir / "sub" / "a.jpg", "other a");
  fs::create_symlink(Dir / "a.jpg", Dir / "link.jpg");
  TOwnedObject<TFilenameList> list(NewObject<TFilenameList>());
  TFilenameListItem* first = list->Add((Dir / "a.jpg").string(), 32, "?x?y");
  ASSERT_NE(first, nullptr);
  // A file already in the list is refused with a null result, even with another offset and
  // reference, and the first entry stays.
  EXPECT_EQ(list->Add((Dir / "a.jpg").string(), 50, "?x?z"), nullptr);
  EXPECT_EQ(list->Find((Dir / "link.jpg").string()), first) << "another name of the same file";
  EXPECT_EQ(list->Find((Dir / "sub" / ".." / "a.jpg").string()), first);
  EXPECT_EQ(list->Find((Dir / "sub" / "a.jpg").string()), nullptr) << "the same name in another folder";
  EXPECT_EQ(list->Find((Dir / "missing.jpg").string()), nullptr);
  EXPECT_NE(list->Add((Dir / "sub" / "a.jpg").string(), 50, "?x?z"), nullptr);
  // Two files were accepted; the refused repetition added no entry.
  EXPECT_EQ(list->GetCount(), 2);
}

// --- settings ---

TEST(CDWizardPropertiesTest, FieldsRoundTripAndTheLastIsOptional) {
  TOwnedObject<TCDWizardProperties> written(NewObject<TCDWizardProperties>());
  written->Text1 = "eins";
  written->Mode = 0;
  written->OutputFolder = "/ziel/";
  written->Flag1 = true;
  written->Text2 = "zwei";
  written->CopyFonts = true;
  written->SourceFolder = "/quelle/";
  written->PackFiles = 3;
  written->CreateZip = true;
  written->ZipFile = "/ziel.zip";
  written->CopyPlayer = false;
  written->CopyPlayerLanguages = false;
  written->Flag2 = false;
  TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
  ASSERT_TRUE(written->SaveToStream(stream.get(), 1281, 778));
  TOwnedObject<TCDWizardProperties> read(NewObject<TCDWizardProperties>());
  // Writing leaves the position at the end, so it has to go back to the start before the same
  // stream is read.
  stream->SetPosition(0);
  ASSERT_TRUE(read->LoadFromStream(stream.get(), 1281, 778));
  EXPECT_EQ(read->Text1, "eins");
  EXPECT_EQ(read->Mode, 0);
  EXPECT_EQ(read->OutputFolder, "/ziel/");
  EXPECT_TRUE(read->Flag1);
  EXPECT_EQ(read->Text2, "zwei");
  EXPECT_TRUE(read->CopyFonts);
  EXPECT_EQ(read->SourceFolder, "/quelle/");
  EXPECT_EQ(read->PackFiles, 3);
  EXPECT_TRUE(read->CreateZip);
  EXPECT_EQ(read->ZipFile, "/ziel.zip");
  EXPECT_FALSE(read->CopyPlayer);
  EXPECT_FALSE(read->CopyPlayerLanguages);
  EXPECT_FALSE(read->Flag2);

  // Older data end after the twelfth field: the last keeps its default. The
  // sub-chunk (all there is: the base class writes nothing) loses its last
  // byte, and its length field says so.
  const std::int64_t size = stream->GetSize();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  stream->SetPosition(0);
  stream->ReadBuffer(bytes.data(), size);
  std::int32_t length = 0;
  std::memcpy(&length, bytes.data(), 4);
  // The length field counts its own four bytes too, which is why it equals the size of the whole
  // stream.
  ASSERT_EQ(length, size);
  // Lowers the stored length by one and drops the last byte, which holds Flag2. Both must change
  // together, or the length would promise a byte that is not there.
  --length;
  std::memcpy(bytes.data(), &length, 4);
  bytes.pop_back();
  TOwnedObject<TMemoryStream> older(NewObject<TMemoryStream>());
  older->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  older->SetPosition(0);
  TOwnedObject<TCDWizardProperties> old(NewObject<TCDWizardProperties>());
  // Set to the opposite of the value written before. If loading touched the field it would turn
  // false; that it is still true shows the loader stopped before it.
  old->Flag2 = true;
  ASSERT_TRUE(old->LoadFromStream(older.get(), 1281, 778));
  // The twelfth field is still read from the shortened data.
  EXPECT_FALSE(old->CopyPlayerLanguages);
  EXPECT_TRUE(old->Flag2);
}

// --- xorriso's output ---

TEST(CDWizardXorrisoTest, DevicesAndProgressLinesAreParsedAsUntrustedText) {
  // Of the five lines two give a device. The banner holds none, device 1 has an empty name and
  // device 2 lacks its closing quote. Device 3 counts although its permissions read "r-----".
  EXPECT_EQ(ParseXorrisoDevices({"xorriso 1.5.4 : RockRidge filesystem manipulator",
                                 "0  -dev '/dev/sr0' rwrw-- :  'HL-DT-ST' 'DVDRAM'", "1  -dev '' rwrw--",
                                 "2  -dev '/dev/sr1", "3  -dev '/dev/sr2' r-----"}),
            (std::vector<std::string>{"/dev/sr0", "/dev/sr2"}));
  // The result is the whole part of the percentage: "8.3%" gives 8 and "1.2.3%" gives 1. A number
  // too large for an int is held at 100. Without digits before the percent sign, or without
  // "Writing:", the answer is -1. The last line has its digits before "Writing:" and only dots
  // behind it, so it gives -1 despite its length.
  const std::pair<std::string, int> lines[] = {
      {"xorriso : UPDATE : Writing:         16s    8.3%   fifo   0%  buf  50%", 8},
      {"xorriso : UPDATE : Writing:  99999999999999999999999999999%", 100},
      {"xorriso : UPDATE : Writing: 1.2.3%", 1},
      {"xorriso : UPDATE : Writing: %", -1},
      {"xorriso : UPDATE : 4 files added in 1 seconds", -1},
      {"fifo 50%", -1},
      {std::string(100000, '9') + " Writing: " + std::string(5000, '.') + "%", -1},
  };
  // The message shows the first 80 characters, since the last line is over 100000 long.
  for (const auto& [line, expected] : lines) EXPECT_EQ(ParseXorrisoProgress(line), expected) << line.substr(0, 80);
}

// --- the folder sequence ---

TEST_F(CDWizardTest, FolderHoldsTheShowItsFilesThePlayerAndAutorun) {
  // Two pictures lie in the source folder and three outside it, one of them used twice. The names
  // are chosen to clash, so the numbering and the reuse of a copied file both show.
  TOwnedObject<TSlideShow> show = MakeShow("Urlaub.qelt", {Source / "bild.jpg", Source / "sub" / "nah.jpg",
                                                           Dir / "a" / "bild.jpg", Dir / "b" / "bild.jpg",
                                                           Dir / "a" / "bild.jpg", Dir / "a" / "README"});
  auto* text = NewObject<TTextSlideShowObject>();
  show->Objects()->Add(text);
  // The text object names a font so that SetCopyFonts has something to bring along.
  TFont font;
  font.Name = "DejaVu Sans";
  text->SetFont(font);
  // Language files of the player's program files: one in the program's
  // language folder (named after the product, in other letter case), one
  // beside the library.
  const std::string code = LanguageCodeOf(GetLocalizer().GetCurrentLanguage());
  // The name differs from "player-main" in letter case, so the file is found only if case is
  // ignored. The copy must keep the spelling used here.
  WriteCDWizardTestFile(Dir / "program" / "Lang" / ("Player-Main." + code + ".lng"), "program texts");
  WriteCDWizardTestFile(Dir / "program" / ("libplayer." + code), "library texts");
  fs::permissions(Dir / "program" / "player-main", fs::perms::owner_exec, fs::perm_options::add);
  IPtr<TLanguageAccess> language = MakeRef<TLanguageAccess>((Dir / "languages").string(), "");
  // Registers the object for the whole process by raw pointer, so it has to be taken back before
  // the reference above goes away.
  SetLanguageAccess(static_cast<ILanguageAccess*>(language.get()));
  // Taken before the run and compared after it: the wizard has to change the names in its copy and
  // not in the show it was given.
  const std::vector<std::string> before = StoredNames(show.get());
  IPtr<ICDWizard> wizard = MakeWizard();
  ASSERT_TRUE(wizard);
  Query<ICDWizardSettings>(wizard)->SetCopyFonts(true);
  wizard->SetSlideShow(AsInterface(show.get()));
  wizard->Execute();
  SetLanguageAccess(nullptr);
  EXPECT_TRUE(Reports(etCriticalError).empty()) << testing::PrintToString(Reports(etCriticalError));
  EXPECT_TRUE(Reports(etWarning).empty()) << testing::PrintToString(Reports(etWarning));

  EXPECT_EQ(StoredNames(show.get()), before) << "the caller's show keeps its names";
  const std::map<std::string, std::string> tree = CDWizardTestTree(Output);
  EXPECT_EQ(tree.at("Montra/Data/bild.jpg"), "inside");
  EXPECT_EQ(tree.at("Montra/Data/sub/nah.jpg"), "below");
  // Pictures from outside lose their folder and share "Data". "bild.jpg" is taken by the one from
  // the source folder, so the one from "a" becomes "bild0001.jpg" and the one from "b"
  // "bild0002.jpg". README meets no clash and keeps its name.
  EXPECT_EQ(tree.at("Montra/Data/bild0001.jpg"), "first outside");
  EXPECT_EQ(tree.at("Montra/Data/bild0002.jpg"), "second outside");
  EXPECT_EQ(tree.at("Montra/Data/README"), "no extension");
  EXPECT_EQ(tree.count("Montra/Data/bild0003.jpg"), 0u) << "a file used twice is copied once";
  EXPECT_EQ(tree.at("Player/player-main"), "#!/bin/sh\n");
  EXPECT_EQ(tree.at("Player/libplayer.so"), "library");
  EXPECT_EQ(tree.at("Player/Lang/Player-Main." + code + ".lng"), "program texts");
  EXPECT_EQ(tree.at("Player/libplayer." + code), "library texts");
  EXPECT_EQ(tree.count("Montra/Fonts/DejaVuSans.ttf"), 1u);
  // The lines end in CR LF, and paths are relative to the output folder. The show's name is
  // quoted, so one with blanks stays a single argument.
  EXPECT_EQ(tree.at("Autorun.inf"),
            "[autorun]\r\nOPEN=Player/player-main \"Montra/Urlaub.qelt\"\r\nICON=Player/player-main,0\r\n");

  TOwnedObject<TSlideShow> copy = LoadShow(Output / "Montra" / "Urlaub.qelt");
  // Names in the copy are relative to the folder of the show file. The first and third use of
  // "a/bild.jpg" share "bild0001.jpg", and the text object gives no entry.
  EXPECT_EQ(StoredNames(copy.get()), (std::vector<std::string>{"Data/bild.jpg", "Data/sub/nah.jpg", "Data/bild0001.jpg",
                                                               "Data/bild0002.jpg", "Data/bild0001.jpg", "Data/README"}));
  // Each line of the map has the form source=target, both with full paths.
  IPtr<IStringList> map = Query<ICDWizardFileMap>(wizard)->GetFileMap();
  EXPECT_NE(map->IndexOf((Dir / "b" / "bild.jpg").string() + "=" + (Output / "Montra/Data/bild0002.jpg").string()), -1)
      << map->GetText();
}

// Each font the show's texts use comes along from where the player finds
// it, TrueType and OpenType alike: from the show's own "Fonts" folder and
// from the system's fonts. The player on the copy draws the texts with them
// once the source is gone. A font that cannot come along, because it is
// nowhere or its folder cannot be made, is a warning.
TEST_F(CDWizardTest, TheShowsFontsComeAlongFromWhereverThePlayerFindsThem) {
  const fs::path serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  const fs::path nimbus = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
  // MatchFontFamily answers with the family that would really be used, so a name that does not
  // come back unchanged is not installed. The test then has nothing to compare with and is
  // skipped.
  if (!fs::exists(serif) || MatchFontFamily("DejaVu Serif", 0) != "DejaVu Serif" ||
      MatchFontFamily("DejaVu Sans", 0) != "DejaVu Sans")
    GTEST_SKIP() << "needs fonts-dejavu-core";
  if (!fs::exists(nimbus) || MatchFontFamily("Nimbus Sans", 0) != "Nimbus Sans")
    GTEST_SKIP() << "needs the OpenType fonts of fonts-urw-base35";
  const std::string ownTrueType =
      CDWizardRenamedFont(serif, {{"DejaVu Serif", "Brisvue Show"}, {"DejaVuSerif", "BrisvueShow"}});
  const std::string ownOpenType =
      CDWizardRenamedFont(nimbus, {{"Nimbus Sans", "Brisvue Otf"}, {"NimbusSans", "BrisvueOtf"}});
  WriteCDWizardTestFile(Source / "Fonts" / "Eigen.ttf", ownTrueType);
  WriteCDWizardTestFile(Source / "Fonts" / "Eigen.otf", ownOpenType);
  // Checks the starting point: neither invented family is installed, and each is drawn unlike
  // DejaVu Serif. Without this, equal pixels at the end would prove nothing about the fonts
  // brought along.
  for (const char* family : {"Brisvue Show", "Brisvue Otf"}) {
    ASSERT_NE(MatchFontFamily(family, 0), family) << "installed: " << family;
    ASSERT_NE(CDWizardTextPixels(family), CDWizardTextPixels("DejaVu Serif")) << family;
  }
  ASSERT_NE(CDWizardTextPixels("Brisvue Otf"), CDWizardTextPixels("Nimbus Sans"));

  // Builds a show without pictures, with one text object for each family; a family named twice
  // gives two objects.
  const auto makeShow = [&](std::initializer_list<const char*> families) {
    TOwnedObject<TSlideShow> show = MakeShow("Urlaub.qelt", {});
    for (const char* family : families) {
      auto* text = NewObject<TTextSlideShowObject>();
      show->Objects()->Add(text);
      TFont font;
      font.Name = family;
      text->SetFont(font);
    }
    return show;
  };
  const auto runWizard = [&](TSlideShow* show) {
    IPtr<ICDWizard> wizard = MakeWizard();
    ASSERT_TRUE(wizard);
    Query<ICDWizardSettings>(wizard)->SetCopyFonts(true);
    // Leaves the player out, so the warnings below can come from the fonts alone.
    wizard->SetCopyPlayer(false);
    wizard->SetSlideShow(AsInterface(show));
    wizard->Execute();
  };

  // Blocked: a file stands where the fonts' folder goes. The rest is written.
  WriteCDWizardTestFile(Output / "Montra" / "Fonts", "no folder");
  // The temporary show lives to the end of this statement, which covers the whole run.
  runWizard(makeShow({"DejaVu Sans"}).get());
  EXPECT_TRUE(Reports(etCriticalError).empty()) << testing::PrintToString(Reports(etCriticalError));
  EXPECT_EQ(Reports(etWarning), std::vector<std::string>{"202 Das Verzeichnis \"" + (Output / "Montra/Fonts/").string() +
                                                         "\" kann nicht erstellt werden."});
  EXPECT_TRUE(fs::exists(Output / "Montra" / "Urlaub.qelt"));
  // Clears the blocking file away, so that the second run can make the fonts' folder.
  fs::remove_all(Output);

  // Six texts name five families. One is named twice and one exists nowhere, so four font files
  // and one warning are expected.
  runWizard(makeShow({"Brisvue Show", "Brisvue Otf", "Nimbus Sans", "DejaVu Sans", "Brisvue Nirgends",
                      "Brisvue Show"})
                .get());
  EXPECT_TRUE(Reports(etCriticalError).empty()) << testing::PrintToString(Reports(etCriticalError));
  EXPECT_EQ(Reports(etWarning),
            std::vector<std::string>{
                "108 Die Schriftart \"Brisvue Nirgends\" wurde nicht gefunden und wird nicht mitkopiert."});
  const std::map<std::string, std::string> fonts = CDWizardTestTree(Output / "Montra" / "Fonts");
  std::vector<std::string> names;
  for (const auto& entry : fonts) names.push_back(entry.first);
  // Sorted by the map. The file names stay those of the source: the family "Brisvue Show" comes
  // from "Eigen.ttf".
  EXPECT_EQ(names, (std::vector<std::string>{"DejaVuSans.ttf", "Eigen.otf", "Eigen.ttf", "NimbusSans-Regular.otf"}));
  // at() throws for a key that is absent, so count() is asked first and a lost file shows as a
  // failed comparison instead.
  EXPECT_EQ(fonts.count("Eigen.ttf") != 0 ? fonts.at("Eigen.ttf") : "", ownTrueType);
  EXPECT_EQ(fonts.count("Eigen.otf") != 0 ? fonts.at("Eigen.otf") : "", ownOpenType);

  // The copy plays with its own fonts, wherever the source went.
  fs::remove_all(Source);
  const fs::path copyFile = Output / "Montra" / "Urlaub.qelt";
  TOwnedObject<TSlideShow> copy = LoadShow(copyFile);
  // Tells the show where it now lies, since its "Fonts" folder is beside that file.
  copy->SetFileName(copyFile.string());
  {
    TOwnedObject<TCDWizardFontPlayer> player(NewObject<TCDWizardFontPlayer>());
    player->SetSlideShow(copy.get(), false);
    // Loads the copied fonts for this process, so that the invented families now match by name and
    // are drawn like the fonts they were made from.
    player->LoadFonts();
    EXPECT_EQ(MatchFontFamily("Brisvue Show", 0), "Brisvue Show");
    EXPECT_EQ(CDWizardTextPixels("Brisvue Show"), CDWizardTextPixels("DejaVu Serif"));
    EXPECT_EQ(MatchFontFamily("Brisvue Otf", 0), "Brisvue Otf");
    EXPECT_EQ(CDWizardTextPixels("Brisvue Otf"), CDWizardTextPixels("Nimbus Sans"));
    // Takes the show away from the player while both still exist; the player goes at the end of
    // this block, the show later.
    player->SetSlideShow(nullptr, false);
  }
  // With the player gone its fonts are gone too: the family no longer matches.
  EXPECT_NE(MatchFontFamily("Brisvue Show", 0), "Brisvue Show");
}

TEST_F(CDWizardTest, PackedPicturesLoadBackThroughThePackReader) {
  // The same picture is first and third, with another of the same name between them. Packed
  // references must agree for the first pair and differ for the other.
  TOwnedObject<TSlideShow> show =
      MakeShow("Urlaub.qelt", {Dir / "a" / "bild.jpg", Dir / "b" / "bild.jpg", Dir / "a" / "bild.jpg"});
  IPtr<ICDWizard> wizard = MakeWizard();
  ASSERT_TRUE(wizard);
  Query<ICDWizardSettings>(wizard)->SetPackFiles(1);
  wizard->SetCopyPlayer(false);
  wizard->SetSlideShow(AsInterface(show.get()));
  wizard->Execute();
  ASSERT_TRUE(Reports(etCriticalError).empty()) << testing::PrintToString(Reports(etCriticalError));
  EXPECT_FALSE(fs::exists(Output / "Montra" / "Data" / "bild.jpg")) << "packed, not copied";
  EXPECT_FALSE(fs::exists(Output / "Autorun.inf"));

  TOwnedObject<TSlideShow> copy = LoadShow(Output / "Montra" / "Urlaub.qelt");
  const std::vector<std::string> names = StoredNames(copy.get());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], names[2]) << "a picture used twice is packed once";
  EXPECT_NE(names[0], names[1]);
  const std::string expected[] = {"first outside", "second outside", "first outside"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string packName;
    std::int64_t offset = 0;
    // A packed picture's stored name carries the container's name and the offset of its chunk.
    // Equal names, as for pictures 0 and 2, therefore mean the same chunk.
    ASSERT_TRUE(ParsePackReference(names[i], packName, offset)) << names[i];
    // The container is named after the show, and its path is relative to the show file, as with
    // copied pictures.
    EXPECT_EQ(packName, "Data/Urlaub.qelp");
    TFileDecrypter reader((Output / "Montra" / packName).string());
    std::string extension;
    TOwnedObject<TStream> stream = reader.OpenFile(extension, offset);
    ASSERT_TRUE(stream);
    EXPECT_EQ(extension, "jpg");
    std::string bytes(static_cast<std::size_t>(stream->GetSize()), '\0');
    stream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(bytes, expected[i]);
  }
  TOrvFileWinTypes pack((Output / "Montra" / "Data" / "Urlaub.qelp").string(), omRead);
  // Three objects, two different files, two chunks.
  EXPECT_EQ(pack.Header().ChunkCount, 2);
}

// Copied or packed, a picture of the show that is a FIFO is reported and
// passed over at once instead of holding the wizard up for good, and one
// that another program holds a lease on is taken whole once the holder lets
// go.
TEST_F(CDWizardTest, FifosAndLeasedPicturesNeitherHoldTheWizardUpNorGetLost) {
  const fs::path leased = Dir / "c" / "geliehen.jpg";
  const fs::path fifo = Dir / "c" / "rohr.jpg";
  WriteCDWizardTestFile(leased, "leased bytes");
  // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does so
  // here, so a plain open in the wizard would not return.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const bool pack : {false, true}) {
    SCOPED_TRACE(pack ? "packed" : "copied");
    // Each round starts from an empty target, so copied files of the first cannot pass for results
    // of the second.
    fs::remove_all(Output);
    TOwnedObject<TSlideShow> show = MakeShow("Urlaub.qelt", {leased, fifo});
    IPtr<ICDWizard> wizard = MakeWizard();
    ASSERT_TRUE(wizard);
    Query<ICDWizardSettings>(wizard)->SetPackFiles(pack ? 1 : 0);
    wizard->SetCopyPlayer(false);
    wizard->SetSlideShow(AsInterface(show.get()));
    // Taken anew in each round and right before the run, after the preparations, so that the
    // wizard is what breaks it.
    TFileLease lease(leased.string());
    if (!lease.Held()) GTEST_SKIP() << lease.Why() << " (leases are not permitted here)";
    EXPECT_TRUE(EndsWithoutFreeingFifo([&] { wizard->Execute(); }, fifo.string()));
    EXPECT_TRUE(lease.BrokenAndReleased()) << "the leased picture was never opened";
    // Errors and warnings are put together because either kind will do. What counts is that there
    // is exactly one report and that it names the FIFO.
    std::vector<std::string> reports = Reports(etCriticalError);
    for (const std::string& warning : Reports(etWarning)) reports.push_back(warning);
    ASSERT_EQ(reports.size(), 1u) << testing::PrintToString(reports);
    EXPECT_NE(reports[0].find(fifo.string()), std::string::npos) << reports[0];

    TOwnedObject<TSlideShow> copy = LoadShow(Output / "Montra" / "Urlaub.qelt");
    // The leased picture was given first, so its name is the first stored one.
    const std::string stored = StoredNames(copy.get()).at(0);
    std::string bytes;
    std::string packName;
    std::int64_t offset = 0;
    // The stored name itself tells how the picture was taken: a reference leads into the
    // container, anything else is a file below the show's folder. packName stays empty in the
    // second case.
    if (ParsePackReference(stored, packName, offset)) {
      TFileDecrypter reader((Output / "Montra" / packName).string());
      std::string extension;
      TOwnedObject<TStream> stream = reader.OpenFile(extension, offset);
      ASSERT_TRUE(stream);
      bytes.resize(static_cast<std::size_t>(stream->GetSize()));
      stream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    } else {
      bytes = ReadCDWizardTestFile(Output / "Montra" / stored);
    }
    // Makes sure that each round really went the way it was meant to, so the comparison below
    // covers both.
    EXPECT_EQ(pack, !packName.empty()) << stored;
    EXPECT_EQ(bytes, "leased bytes");
  }
}

TEST_F(CDWizardTest, ThreeShowsBringThePlayerAndAutorunOnce) {
  // Keeps the shows themselves alive for the whole test, beside the list of their interfaces.
  std::vector<TOwnedObject<TSlideShow>> shows;
  IPtr<IInterfaceList> list(NewObject<TInterfaceList>());
  for (const char* name : {"Eins.qelt", "Zwei.qelt", "Drei.qelt"}) {
    shows.push_back(MakeShow(name, {Source / "bild.jpg"}));
    list->Add(AsInterface(shows.back().get()));
  }
  IPtr<ICDWizard> wizard = MakeWizard();
  ASSERT_TRUE(wizard);
  wizard->SetSlideShowList(list.get());
  wizard->Execute();
  EXPECT_TRUE(Reports(etCriticalError).empty()) << testing::PrintToString(Reports(etCriticalError));
  const std::map<std::string, std::string> tree = CDWizardTestTree(Output);
  for (const char* name : {"Montra/Eins.qelt", "Montra/Zwei.qelt", "Montra/Drei.qelt"}) EXPECT_EQ(tree.count(name), 1u);
  // There is room for one command, and the first show of the list gets it.
  EXPECT_NE(tree.at("Autorun.inf").find("\"Montra/Eins.qelt\""), std::string::npos);
  IPtr<IStringList> map = Query<ICDWizardFileMap>(wizard)->GetFileMap();
  int playerLines = 0;
  for (int i = 0; i < map->GetCount(); ++i)
    if (map->Get(i).find("/Player/") != std::string::npos) ++playerLines;
  // Two lines, for "player-main" and "libplayer.so". Six would mean that the player was copied
  // once for each show.
  EXPECT_EQ(playerLines, 2) << map->GetText();
}

// A show that names no player (none is a plug-in, so no copy of a show keeps
// one) is played by the player program's standard player: the folder gets
// that program, the library it loads, the metafile helper it runs, the
// product's language file, the start script (still executable) and the
// autorun line the script runs.
TEST_F(CDWizardTest, AShowWithoutAPlayerGetsTheStandardPlayerAndTheStartScript) {
  const std::string code = LanguageCodeOf(GetLocalizer().GetCurrentLanguage());
  WriteCDWizardTestFile(Dir / "program" / "brisvue-player", "#!/bin/sh\n");
  fs::permissions(Dir / "program" / "brisvue-player", fs::perms::owner_exec, fs::perm_options::add);
  WriteCDWizardTestFile(Dir / "program" / "libbrisvue-platform.so", "library");
  WriteCDWizardTestFile(Dir / "program" / "brisvue-metafile", "#!/bin/sh\n# helper\n");
  fs::permissions(Dir / "program" / "brisvue-metafile", fs::perms::owner_exec, fs::perm_options::add);
  WriteCDWizardTestFile(Dir / "program" / "Lang" / ("Brisvue." + code + ".lng"), "product texts");
  WriteCDWizardTestFile(Dir / "program" / "Data" / "start", "#!/bin/sh\n");
  // This is mode 0755. The whole mode is compared after the run, so a copy that lost or gained a
  // bit would show.
  const fs::perms scriptMode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(Dir / "program" / "Data" / "start", scriptMode);
  IPtr<TLanguageAccess> language = MakeRef<TLanguageAccess>((Dir / "languages").string(), "");
  SetLanguageAccess(static_cast<ILanguageAccess*>(language.get()));
  TOwnedObject<TSlideShow> show = MakeShow("Urlaub.qelt", {Source / "bild.jpg"});
  // Both steps are needed. The show names no player, and with the test player out of the registry
  // none can be found for the wizard's copy of it.
  show->SlideShowProperties()->PlayerClass = nullptr;
  PluginRegistry->UnregisterPlugin(ClassOf<TCDWizardTestPlayer>());
  IPtr<ICDWizard> wizard = MakeWizard();
  ASSERT_TRUE(wizard);
  wizard->SetSlideShow(AsInterface(show.get()));
  wizard->Execute();
  // Registered again before the checks, so that TearDown finds the plug-in it takes out.
  PluginRegistry->RegisterPlugin(ClassOf<TCDWizardTestPlayer>());
  SetLanguageAccess(nullptr);
  EXPECT_TRUE(Reports(etCriticalError).empty()) << testing::PrintToString(Reports(etCriticalError));
  const std::map<std::string, std::string> tree = CDWizardTestTree(Output);
  EXPECT_EQ(tree.at("Player/brisvue-player"), "#!/bin/sh\n");
  EXPECT_EQ(tree.at("Player/libbrisvue-platform.so"), "library");
  EXPECT_EQ(tree.at("Player/brisvue-metafile"), "#!/bin/sh\n# helper\n");
  EXPECT_EQ(tree.at("Player/Lang/Brisvue." + code + ".lng"), "product texts");
  EXPECT_EQ(tree.at("Autorun.inf"),
            "[autorun]\r\nOPEN=Player/brisvue-player \"Montra/Urlaub.qelt\"\r\nICON=Player/brisvue-player,0\r\n");
  // The script comes from "Data" in the program folder but is placed at the top of the output
  // folder, beside Autorun.inf.
  EXPECT_EQ(tree.at("start"), "#!/bin/sh\n");
  EXPECT_EQ(fs::status(Output / "start").permissions() & fs::perms::all, scriptMode);
  for (const char* program : {"brisvue-player", "brisvue-metafile"})
    EXPECT_NE(fs::status(Output / "Player" / program).permissions() & fs::perms::owner_exec, fs::perms::none)
        << program;
}

// Autorun.inf holds one command a line: a show whose name holds a line break
// gets no Autorun.inf and a warning that says why, not a command cut in two.
// Made again into a folder that holds an earlier show, the earlier
// Autorun.inf goes too (the start script would play that show), and the
// warning says so.
TEST_F(CDWizardTest, AShowNameWithALineBreakGetsNoAutorunButAWarning) {
  // The message repeats the name with its line break, so the expected text contains a real newline
  // too.
  const std::string why = "102 Die Datei \"" + (Output / "Autorun.inf").string() +
                          "\" kann nicht erstellt werden: Der Name \"Montra/Ferien\nTeil 2.qelt\" enthält einen "
                          "Zeilenumbruch.";
  for (const bool earlierShow : {false, true}) {
    SCOPED_TRACE(earlierShow ? "into the folder of an earlier show" : "into a new folder");
    fs::remove_all(Output);
    if (earlierShow) {
      // A full run with an ordinary name leaves the Autorun.inf that the next run has to deal
      // with.
      RunWizardOn(MakeShow("Urlaub.qelt", {Source / "bild.jpg"}).get());
      ASSERT_TRUE(fs::exists(Output / "Autorun.inf"));
    }
    RunWizardOn(MakeShow("Ferien\nTeil 2.qelt", {Source / "bild.jpg"}).get());
    EXPECT_TRUE(Reports(etCriticalError).empty()) << testing::PrintToString(Reports(etCriticalError));
    // The second sentence is added only where an earlier file had to be removed. The target was
    // emptied before the first round, so that one expects the plain warning.
    EXPECT_EQ(Reports(etWarning),
              (std::vector<std::string>{earlierShow ? why + " Die vorhandene Datei einer früheren Montra wurde gelöscht."
                                                    : why}));
    EXPECT_FALSE(fs::exists(Output / "Autorun.inf"));
    // The line break rules out the autorun line and nothing else: the show is still written under
    // its own name.
    EXPECT_TRUE(fs::exists(Output / "Montra" / "Ferien\nTeil 2.qelt"));
  }
}

// Sets or clears a file's immutable flag (which stops even root from
// replacing or removing it); false where the file system has none.
bool SetImmutable(const fs::path& file, bool immutable) {
  // Opening for reading is enough to read and change the flags. O_NONBLOCK keeps the open from
  // waiting if the path is a FIFO.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    // Changes one bit of the flags read above and writes the rest back as it was. The immutable
    // bit is 0x10, so 0x80000 becomes 0x80010 and later 0x80000 again.
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    // Also fails without the privilege to set this flag, so false can mean that as well as a file
    // system without flags.
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

// Made again into a folder whose "Autorun.inf" cannot give way to the new
// one (an earlier show's file that cannot be removed, a folder of that
// name), the run fails: the folder would start the earlier show or none.
// The error says what stands there; it stays as it was.
TEST_F(CDWizardTest, AnAutorunThatCannotGiveWayFailsTheRun) {
  const std::string cannot = "102 Die Datei \"" + (Output / "Autorun.inf").string() + "\" kann nicht erstellt werden.";
  struct Case {
    const char* What;
    bool Folder;  // else the earlier show's file, immutable
    std::string Says;
  };
  const Case cases[] = {
      {"an earlier show's file that cannot be removed", false,
       " Die vorhandene Datei einer früheren Montra konnte nicht gelöscht werden: Der Ordner startet die frühere "
       "Montra."},
      {"a folder", true, " An ihrer Stelle steht ein Verzeichnis: Der Ordner startet keine Montra."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    fs::remove_all(Output);
    // Holds the earlier file's text, which must read the same after the run. It stays empty and
    // unused in the folder case.
    std::string before;
    if (c.Folder) {
      fs::create_directories(Output / "Autorun.inf");
      // A file inside the folder shows afterwards that the wizard did not clear the folder out.
      std::ofstream(Output / "Autorun.inf" / "note.txt") << "kept";
    } else {
      RunWizardOn(MakeShow("Urlaub.qelt", {Source / "bild.jpg"}).get());
      before = ReadCDWizardTestFile(Output / "Autorun.inf");
      if (!SetImmutable(Output / "Autorun.inf", true)) {
        std::cout << "[ SKIPPED ] this file system keeps no immutable flag\n";
        // Passes over this case alone; GTEST_SKIP would end the test before the folder case.
        continue;
      }
    }
    RunWizardOn(MakeShow("Ferien.qelt", {Source / "bild.jpg"}).get());
    if (!c.Folder) {
      EXPECT_EQ(ReadCDWizardTestFile(Output / "Autorun.inf"), before);
      // Has to come before the next round and before TearDown, as neither could remove the folder
      // while the flag is set.
      SetImmutable(Output / "Autorun.inf", false);
    } else {
      EXPECT_TRUE(fs::exists(Output / "Autorun.inf" / "note.txt"));
    }
    // Exactly one critical error is expected, whose second half depends on what stands in the way.
    EXPECT_EQ(Reports(etCriticalError), (std::vector<std::string>{cannot + c.Says}));
  }
}

TEST_F(CDWizardTest, MissingPlayerAndUnknownModeAreErrors) {
  {
    TOwnedObject<TSlideShow> show = MakeShow("Urlaub.qelt", {Source / "bild.jpg"});
    // The show names a player whose module does not load.
    RegisterClass(ClassOf<TCDWizardMissingModulePlayer>());
    PluginRegistry->RegisterPlugin(ClassOf<TCDWizardMissingModulePlayer>());
    // The class itself is registered, so the wizard's copy of the show keeps it. What fails is the
    // module the class names.
    show->SlideShowProperties()->PlayerClass = ClassOf<TCDWizardMissingModulePlayer>();
    IPtr<ICDWizard> wizard = MakeWizard();
    ASSERT_TRUE(wizard);
    wizard->SetSlideShow(AsInterface(show.get()));
    wizard->Execute();
    PluginRegistry->UnregisterPlugin(ClassOf<TCDWizardMissingModulePlayer>());
    UnRegisterClass(ClassOf<TCDWizardMissingModulePlayer>());
    EXPECT_EQ(Reports(etCriticalError),
              (std::vector<std::string>{"-1 Der in der Montra verwendete Player steht nicht zur Verfügung."}));
    // Without a player there is nothing for Autorun.inf to start, but the show has been written
    // all the same.
    EXPECT_FALSE(fs::exists(Output / "Autorun.inf"));
    EXPECT_TRUE(fs::exists(Output / "Montra" / "Urlaub.qelt"));
  }
  fs::remove_all(Output);
  {
    TOwnedObject<TSlideShow> show = MakeShow("Urlaub.qelt", {Source / "bild.jpg"});
    IPtr<ICDWizard> wizard = MakeWizard();
    ASSERT_TRUE(wizard);
    // No other test uses mode 7; mode 0 is the one that burns. An unknown mode ends the run before
    // the output folder is made.
    wizard->SetMode(7);
    wizard->SetSlideShow(AsInterface(show.get()));
    wizard->Execute();
    EXPECT_EQ(Reports(etCriticalError).size(), 1u);
    EXPECT_FALSE(fs::exists(Output));
  }
}

TEST_F(CDWizardTest, ZipHoldsTheFolderAndNoTemporaryFolderStays) {
  if (!CDWizardTestHasTool("python3")) GTEST_SKIP() << "python3 is missing (tools/install-deps.sh)";
  TOwnedObject<TSlideShow> show = MakeShow("Urlaub.qelt", {Source / "bild.jpg", Dir / "a" / "bild.jpg"});
  IPtr<ICDWizard> wizard = MakeWizard();
  ASSERT_TRUE(wizard);
  IPtr<ICDWizardSettings> settings = Query<ICDWizardSettings>(wizard);
  settings->SetCreateZip(true);
  // The folder "zips" does not exist yet, so the wizard has to create it.
  settings->SetZipFile((Dir / "zips" / "Urlaub.zip").string());
  IPtr<IProgress> progress = TryCreateInterface<IProgress>();
  wizard->SetProgress(progress.get());
  wizard->SetSlideShow(AsInterface(show.get()));
  wizard->Execute();
  EXPECT_TRUE(Reports(etCriticalError).empty()) << testing::PrintToString(Reports(etCriticalError));
  EXPECT_FALSE(fs::exists(Output)) << "the output folder itself is not written";
  EXPECT_TRUE(fs::is_empty(Dir / "tmp")) << "the temporary folder is gone";
  // Python's zipfile reads the archive independently of the wizard. The names are sorted, so the
  // order of packing does not matter, and print adds the newline at the end.
  const std::string listing = CDWizardTestCommand(
      "python3 -c 'import sys, zipfile; print(\"\\n\".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' '" +
      (Dir / "zips" / "Urlaub.zip").string() + "'");
  EXPECT_EQ(listing,
            "Autorun.inf\nMontra/\nMontra/Data/\nMontra/Data/bild.jpg\nMontra/Data/bild0001.jpg\nMontra/Urlaub.qelt\n"
            "Player/\nPlayer/libplayer.so\nPlayer/player-main\n");
  // Written without a newline, so the output equals the file's bytes. "bild0001.jpg" is the
  // picture from outside the source folder.
  const std::string inside = CDWizardTestCommand(
      "python3 -c 'import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(\"Montra/Data/bild0001.jpg\").decode())' '" +
      (Dir / "zips" / "Urlaub.zip").string() + "'");
  EXPECT_EQ(inside, "first outside");
}

// A ZIP run killed while it packs: nothing of it lies beside the archive's
// place (only the wizard's own folders in the temporary folder), and the
// next run removes those and leaves the archive alone beside it.
TEST_F(CDWizardTest, AZipRunKilledWhileItPacksLeavesNothingBesideTheArchiveAndTheNextRunTidiesUp) {
  TOwnedObject<TSlideShow> show = MakeShow("Urlaub.qelt", {Source / "bild.jpg", Dir / "a" / "bild.jpg"});
  const fs::path zips = Dir / "zips";
  // Sets up the run by itself instead of using MakeWizard, so that the child and the parent share
  // one path and differ in the progress handler alone.
  const auto startZipRun = [&](bool killWhilePacking) {
    IPtr<ICDWizard> wizard = TryCreateInterface<ICDWizard>();
    IPtr<ICDWizardSettings> settings = Query<ICDWizardSettings>(wizard);
    settings->SetCreateZip(true);
    settings->SetZipFile((zips / "Urlaub.zip").string());
    IPtr<IProgress> progress = TryCreateInterface<IProgress>();
    if (killWhilePacking)
      Query<IGetTProgress>(progress)->GetTProgress()->OnProgress = [](TObject*, TSingleProgress* level) {
        // _exit ends the process without running destructors, so the wizard cannot tidy up, much
        // as if it had been killed. The position is above 0 at that moment, so packing has begun.
        if (level->GetCaption() == "ZIP-Archiv" && level->GetPosition() > 0) _exit(0);
      };
    Errors = IPtr<IErrorCounter>(NewObject<TErrorCounterImp>());
    wizard->SetErrorCounter(Errors.get());
    wizard->SetOutputFolder(Output.string());
    wizard->SetProgress(progress.get());
    wizard->SetSlideShow(AsInterface(show.get()));
    wizard->Execute();
  };
  // The run to be stopped happens in a child process, so the test itself survives it and can look
  // at what is left.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    startZipRun(true);
    // Reached only if packing never triggered the handler; status 1 then makes the parent's check
    // fail. It also keeps the child from going on with the rest of the test.
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run was not stopped while it packed";
  EXPECT_TRUE(fs::is_empty(zips)) << testing::PrintToString(CDWizardTestTree(zips));
  // The folders of the stopped run must still be there, or the second half would have nothing to
  // tidy up.
  EXPECT_FALSE(fs::is_empty(Dir / "tmp"));

  // The same run in the parent, this time to its end, with the same archive path and temporary
  // folder.
  startZipRun(false);
  EXPECT_TRUE(Reports(etCriticalError).empty()) << testing::PrintToString(Reports(etCriticalError));
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(zips)) beside.push_back(entry.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{"Urlaub.zip"});
  EXPECT_TRUE(fs::is_empty(Dir / "tmp")) << "the killed run's folders are gone";
}

// A copy killed midway leaves its hidden temporary file beside the target;
// the next run into that folder removes it, but neither a copy still at work
// (locked) nor anything else of a like name.
TEST_F(CDWizardTest, TheNextRunIntoTheFolderRemovesTheCopiesKilledRunsLeft) {
  const fs::path data = Output / "Montra" / "Data";
  fs::create_directories(data);
  // Named like the wizard's own temporary copies: a dot, the target's name, eight characters and
  // ".tmp". Nobody holds a lock on it, which marks it as left over.
  WriteCDWizardTestFile(data / ".bild.jpg.ab12cd34.tmp", "half a copy");
  std::string live;
  // Makes a file of the same pattern and keeps it locked as long as the descriptor is open, like a
  // copy still being written. The name chosen comes back in live.
  const int liveCopy = CreateLockedTempFile((data / ".bild.jpg.").string(), 8, ".tmp", 0600, live);
  ASSERT_GE(liveCopy, 0);
  // Each name misses the pattern in one point: no middle part, seven characters instead of eight,
  // another target file, no dot in front, and capital letters in the middle part.
  const std::vector<std::string> others = {".bild.jpg.tmp", ".bild.jpg.ab12CD3.tmp", ".README.ab12CD34.tmp",
                                           "bild.jpg.ab12CD34.tmp", ".bild.jpg.ab12CD34.tmp"};
  for (const std::string& other : others) WriteCDWizardTestFile(data / other, "not ours");

  TOwnedObject<TSlideShow> show = MakeShow("Urlaub.qelt", {Source / "bild.jpg"});
  IPtr<ICDWizard> wizard = MakeWizard();
  ASSERT_TRUE(wizard);
  wizard->SetSlideShow(AsInterface(show.get()));
  wizard->Execute();
  EXPECT_TRUE(Reports(etCriticalError).empty()) << testing::PrintToString(Reports(etCriticalError));
  EXPECT_EQ(ReadCDWizardTestFile(data / "bild.jpg"), "inside");
  EXPECT_FALSE(fs::exists(data / ".bild.jpg.ab12cd34.tmp"));
  // The name fits the pattern as well as the removed one does, so the lock alone saved it.
  EXPECT_TRUE(fs::exists(live));
  for (const std::string& other : others) EXPECT_TRUE(fs::exists(data / other)) << other;
  ::close(liveCopy);
}

// --- the burning sequence ---

TEST_F(CDWizardTest, WithoutADriveBurningReportsAndLeavesNothing) {
  std::vector<std::vector<std::string>> calls;
  // Takes the place of starting xorriso: it records the arguments, hands over one line of output
  // and answers with an exit status, so no drive or program is needed.
  SetCDWizardLauncher([&](const std::vector<std::string>& arguments, const std::function<void(std::string_view)>& onLine) {
    calls.push_back(arguments);
    onLine("xorriso : SORRY : No drives found");
    return 32;
  });
  TOwnedObject<TSlideShow> show = MakeShow("Urlaub.qelt", {Source / "bild.jpg"});
  IPtr<ICDWizard> wizard = MakeWizard();
  ASSERT_TRUE(wizard);
  wizard->SetMode(0);
  wizard->SetSlideShow(AsInterface(show.get()));
  wizard->Execute();
  // The launcher refers to the local list of calls, so it is taken back before that list goes
  // away.
  SetCDWizardLauncher({});
  EXPECT_EQ(Reports(etCriticalError), (std::vector<std::string>{"102 Kein CD/DVD-Brenner gefunden."}));
  ASSERT_EQ(calls.size(), 1u);
  // The one call is the question for devices. Without a drive no burning command may follow.
  EXPECT_EQ(calls[0], (std::vector<std::string>{"xorriso", "-devices"}));
  EXPECT_TRUE(fs::is_empty(Dir / "tmp")) << "the prepared folder is gone";
  EXPECT_FALSE(fs::exists(Output));
}

TEST_F(CDWizardTest, APseudoDriveGetsAnImageWhoseFilesReadBackEqual) {
  if (!CDWizardTestHasTool("xorriso")) GTEST_SKIP() << "xorriso is missing (tools/install-deps.sh)";
  const fs::path image = Dir / "disc.iso";
  fs::path prepared;
  SetCDWizardLauncher([&](const std::vector<std::string>& arguments, const std::function<void(std::string_view)>& onLine) {
    // The question for devices is answered here with a "stdio:" drive, which xorriso treats as a
    // plain file. Any other command goes to the real program.
    if (arguments.size() == 2 && arguments[1] == "-devices") {
      onLine("0  -dev 'stdio:" + image.string() + "' rwrw-- :  'Pseudo' 'Drive'");
      return 0;
    }
    // Keep a copy of what is burnt: the wizard removes the prepared folder.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
      if (arguments[i] == "-map") {
        prepared = Dir / "prepared";
        // The argument after "-map" is the folder on disk. It is copied before xorriso runs, so
        // the image can be compared with it later.
        fs::copy(arguments[i + 1], prepared, fs::copy_options::recursive);
      }
    std::string command;
    // Each argument is put in single quotes, so the blanks in the show's name do not split it in
    // the shell.
    for (const std::string& argument : arguments) command += "'" + argument + "' ";
    int status = 0;
    // xorriso reports on its error output, so that is merged in. The lines reach the wizard after
    // the program has ended, not while it runs.
    std::istringstream output(CDWizardTestCommand(command + "2>&1", &status));
    for (std::string line; std::getline(output, line);) onLine(line);
    return WEXITSTATUS(status);
  });
  TOwnedObject<TSlideShow> show =
      MakeShow("Sommer Urlaub mit einem sehr langen Namen.qelt", {Source / "bild.jpg", Dir / "a" / "bild.jpg"});
  IPtr<ICDWizard> wizard = MakeWizard();
  ASSERT_TRUE(wizard);
  wizard->SetMode(0);
  wizard->SetSlideShow(AsInterface(show.get()));
  wizard->Execute();
  SetCDWizardLauncher({});
  EXPECT_TRUE(Reports(etCriticalError).empty()) << testing::PrintToString(Reports(etCriticalError));
  EXPECT_TRUE(fs::is_empty(Dir / "tmp")) << "the prepared folder is gone";
  ASSERT_TRUE(fs::exists(image));
  // Stays empty if no "-map" argument was seen, so this also proves that the burning command came
  // through the launcher.
  ASSERT_FALSE(prepared.empty());
  const fs::path extracted = Dir / "extracted";
  int status = 0;
  // "-osirrox on" allows xorriso to copy files out of an image; the root of the image goes into
  // the folder "extracted".
  CDWizardTestCommand("xorriso -osirrox on -indev '" + image.string() + "' -extract / '" + extracted.string() +
                          "' 2>&1",
                      &status);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const std::map<std::string, std::string> burnt = CDWizardTestTree(extracted);
  // Compares paths and bytes of the whole tree, so a file left out, added or changed would show.
  EXPECT_EQ(burnt, CDWizardTestTree(prepared));
  EXPECT_EQ(burnt.at("Montra/Data/bild0001.jpg"), "first outside");
  EXPECT_EQ(burnt.count("Montra/Sommer Urlaub mit einem sehr langen Namen.qelt"), 1u);
  const std::string volume = CDWizardTestCommand("xorriso -indev '" + image.string() + "' -pvd_info 2>&1");
  // The volume name is the show's name in capitals with underscores for blanks, cut to the 32
  // characters that ISO 9660 allows, hence the end in "LAN".
  EXPECT_NE(volume.find("SOMMER_URLAUB_MIT_EINEM_SEHR_LAN"), std::string::npos) << volume;
  // Checks both extensions of the file system, where the tool is there: Joliet has to keep the
  // 46-character name with its blanks, and Rock Ridge the names in small letters.
  if (CDWizardTestHasTool("isoinfo")) {
    const std::string joliet = CDWizardTestCommand("isoinfo -J -f -i '" + image.string() + "'");
    EXPECT_NE(joliet.find("/Montra/Sommer Urlaub mit einem sehr langen Namen.qelt"), std::string::npos) << joliet;
    const std::string rockRidge = CDWizardTestCommand("isoinfo -R -f -i '" + image.string() + "'");
    EXPECT_NE(rockRidge.find("/Player/libplayer.so"), std::string::npos) << rockRidge;
  }
}
