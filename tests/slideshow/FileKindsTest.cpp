#include "slideshow/FileKinds.h"

#include "SlideShowTestObjects.h"
#include "framework/AfterInitializationInt.h"
#include "framework/FileNameInt.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/Properties.h"
#include "framework/StringListImp.h"
#include "framework/vcl/Picture.h"
#include "platform/StringConv.h"
#include "slideshow/MainPropertiesInt.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/ToolBoxPreset.h"
#include "slideshow/UpdateList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>

namespace {

// The caller owns the new list, as callers of CreateExtensionList do.
std::unique_ptr<TStringList> ListOf(std::initializer_list<const char*> items) {
  auto list = std::make_unique<TStringList>();
  for (const char* item : items) list->Add(item);
  return list;
}

std::vector<std::string> KindLinesOf(TStringList& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.Get(i));
  return lines;
}

// One description of a file-dialog filter with its masks taken apart; PairsOf fills it.
struct TFilterPair {
  std::string Description;
  std::vector<std::string> Masks;  // upper case
};

// Cuts the filter at the bars and then takes the parts two by two. "A|*.a|" gives the parts "A"
// and "*.a": the closing bar adds no third one. An empty part in the middle, as in "Alle||X|*.x",
// is kept, since dropping it would shift descriptions and masks against each other.
std::vector<TFilterPair> PairsOf(const std::string& filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= filter.size()) {
    const std::size_t bar = filter.find('|', start);
    if (bar == std::string::npos) {
      if (start < filter.size()) parts.push_back(filter.substr(start));
      break;
    }
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<TFilterPair> pairs;
  // The bound leaves out a last description that has no masks part after it.
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    TFilterPair pair{parts[i], {}};
    std::size_t from = 0;
    const std::string& masks = parts[i + 1];
    while (from <= masks.size()) {
      const std::size_t semi = masks.find(';', from);
      // Without a further semicolon the rest of the text is the last mask.
      const std::string mask = masks.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
      // Empty masks, as from ";*.a;", are left out. Upper case here and in HasMask makes the
      // comparison ignore case.
      if (!mask.empty()) pair.Masks.push_back(UpperCase(mask));
      if (semi == std::string::npos) break;
      from = semi + 1;
    }
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

// Relies on the masks of the pair being in upper case, as PairsOf leaves them, and brings the mask
// asked for into the same form.
bool HasMask(const TFilterPair& pair, const std::string& mask) {
  return std::find(pair.Masks.begin(), pair.Masks.end(), UpperCase(mask)) != pair.Masks.end();
}

}  // namespace

// An object that takes a file name, and stands in for the metadata with an
// EXIF date of its own. Stores its name, so presets can hold it.
class TKindsFileObject : public TSlideShowObject, public IFilename {
  BV_CLASS(TKindsFileObject, TSlideShowObject)
  BV_INTERFACES(TSlideShowObject, IFilename)
public:
  TKindsFileObject() = default;

  // The mixed case is deliberate input: the table has to list these under "JPG" and "QXT".
  static std::unique_ptr<TStringList> CreateExtensionList() { return ListOf({"jpg", "Qxt"}); }

  std::string GetFileName() override { return FileName; }
  void SetFileName(const std::string& name) override { FileName = name; }
  IPtr<IStringList> GetFileNames() override { return GetStoredFileNames(); }
  void ReplaceFileName(const std::string& oldName, const std::string& newName) override {
    if (FileName == oldName) FileName = newName;
  }
  // An object without a name gives an empty list rather than a list with an empty name.
  IPtr<IStringList> GetStoredFileNames() override {
    IPtr<IStringList> list(NewObject<TInterfacedStringList>());
    if (!FileName.empty()) list->Add(FileName);
    return list;
  }
  std::string GetSortFileName() override { return FileName; }
  void SetStoredFileName(const std::string& name) override { FileName = name; }
  bool IsDocumentFile() override { return true; }

  // Answers for this one tag and gives an empty string for others, so an object without ExifDate
  // looks like one without a date.
  std::string GetValue(const std::string& listName, const std::string& tagName) override {
    return listName == "Exif" && tagName == "DateTime" ? ExifDate : std::string();
  }
  void LoadMetaData(bool) override {}

  // The inherited data comes first and the name follows; ReadData has to keep this order. ExifDate
  // is not written, so an object read from a preset has none.
  bool WriteData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::WriteData(stream)) return false;
    stream->WriteString(FileName);
    return true;
  }
  bool ReadData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::ReadData(stream)) return false;
    FileName = stream->GetString();
    return true;
  }

  std::string FileName;
  std::string ExifDate;
};

// A second class for pictures (and the made-up QXT), registered after the
// picture objects.
class TKindsSecondObject : public TKindsFileObject {
  BV_CLASS(TKindsSecondObject, TKindsFileObject)
public:
  TKindsSecondObject() = default;
  // Hides the function of the base class. It names the same two extensions in the other order and
  // in other case, so that JPG and QXT have more than one class to choose from.
  static std::unique_ptr<TStringList> CreateExtensionList() { return ListOf({"qxt", "JPG"}); }
};

// Two classes for one sound extension.
class TKindsSoundObject : public TKindsFileObject {
  BV_CLASS(TKindsSoundObject, TKindsFileObject)
public:
  TKindsSoundObject() = default;
  // Lower case here and upper case in the next class: both have to end up under the one extension
  // OGG.
  static std::unique_ptr<TStringList> CreateExtensionList() { return ListOf({"ogg"}); }
};

class TKindsOtherSoundObject : public TKindsFileObject {
  BV_CLASS(TKindsOtherSoundObject, TKindsFileObject)
public:
  TKindsOtherSoundObject() = default;
  static std::unique_ptr<TStringList> CreateExtensionList() { return ListOf({"OGG"}); }
};

// Opens files but cannot take a name.
class TKindsNamelessObject : public TSlideShowObject {
  // Does not implement IFilename. It can therefore stand in the extension table while
  // CreateObjectsForFile has no way to give it the file.
  BV_CLASS(TKindsNamelessObject, TSlideShowObject)
public:
  TKindsNamelessObject() = default;
  static std::unique_ptr<TStringList> CreateExtensionList() { return ListOf({"qxn"}); }
};

// A picture format registered late.
class TKindsLateGraphic : public TBitmap {
  // A graphic class of its own, so that unregistering it takes away the made-up format and leaves
  // those of TBitmap alone.
  BV_CLASS(TKindsLateGraphic, TBitmap)
public:
  TKindsLateGraphic() = default;
};

// Stands in for the browser's main settings.
class TKindsMainProperties : public TProperties, public IMainPropertiesFileObjects {
  BV_CLASS(TKindsMainProperties, TProperties)
  BV_INTERFACES(TProperties, IMainPropertiesFileObjects)
public:
  TKindsMainProperties() = default;

  const TClass* GetPictureObjectClass() override { return PictureClass; }
  const TClass* GetSoundObjectClass() override { return SoundClass; }
  const TClass* GetVideoObjectClass() override { return VideoClass; }
  std::string GetPicturePresetFileName() override { return PicturePreset; }
  std::string GetSoundPresetFileName() override { return SoundPreset; }
  std::string GetVideoPresetFileName() override { return VideoPreset; }

  // A null class or an empty preset name means that there is no preference, which is the state in
  // which the settings begin.
  const TClass* PictureClass = nullptr;
  const TClass* SoundClass = nullptr;
  const TClass* VideoClass = nullptr;
  std::string PicturePreset, SoundPreset, VideoPreset;
};

// Keeps account of what a test adds: plug-ins through AddPlugin, the main settings through
// Settings and a temporary folder through Folder. Settings and folder are made on first use, so a
// test that needs neither leaves nothing of them behind.
class FileKinds : public ::testing::Test {
protected:
  // The program's own sound class stays out: the tests bring stand-ins.
  void SetUp() override {
    // Remembered so that TearDown registers the class again only if it was registered before.
    FSoundClassWithdrawn = PluginRegistry->ContainsPlugin(ClassOf<TSoundSlideShowObject>());
    if (FSoundClassWithdrawn) PluginRegistry->UnregisterPlugin(ClassOf<TSoundSlideShowObject>());
    // The table still holds the class just withdrawn until it is built anew.
    BuildExtensionClassTable();
  }
  void TearDown() override {
    if (FSettings) GetProgramProperties()->RemoveProperties(FSettings);
    // Last registered, first removed, which takes the registry back through its earlier states.
    for (auto it = FPlugins.rbegin(); it != FPlugins.rend(); ++it) PluginRegistry->UnregisterPlugin(*it);
    if (FSoundClassWithdrawn) PluginRegistry->RegisterPlugin(ClassOf<TSoundSlideShowObject>());
    if (!FFolder.empty()) std::filesystem::remove_all(FFolder);
    BuildExtensionClassTable();
  }

  // Leaves the extension table as it is. Call BuildExtensionClassTable after the last plug-in has
  // been added.
  void AddPlugin(const TPluginClass* cls) {
    PluginRegistry->RegisterPlugin(cls);
    FPlugins.push_back(cls);
  }
  // The stand-in main settings in the program-wide list until the test ends.
  TKindsMainProperties* Settings() {
    if (!FSettings) {
      TProgramProperties* list = GetProgramProperties();
      EXPECT_NE(list, nullptr);
      FSettings = NewObject<TKindsMainProperties>();
      list->AddProperties(ClassOf<TKindsMainProperties>(), FSettings, "Grundeinstellungen", true);
    }
    return FSettings;
  }
  const std::string& Folder() {
    if (FFolder.empty()) {
      // mkdtemp writes the name it chose over the X's, so it needs an array that may be changed
      // and not a string literal.
      char pattern[] = "/tmp/bvfilekindsXXXXXX";
      FFolder = mkdtemp(pattern);
    }
    return FFolder;
  }
  // A preset file of the given version with the objects; the objects at
  // paths take a dropped file's name.
  std::string WritePreset(const std::string& name, TSlideShowObjectList* objects, const std::vector<TPath>& paths,
                          std::int32_t version = SlideShowFileVersion) {
    const std::string fileName = Folder() + "/" + name;
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omCreate));
    // Type and version are set before the first chunk is written. Then follow the chunk with the
    // five texts, the paths if there are any, and the objects.
    file->SetFileType(SlideShowFileType);
    file->SetFileVersion(version);
    file->BeginWriteChunk(ToolBoxPresetInfoChunk);
    file->BeginWriteSubChunk();
    for (const char* text : {name.c_str(), "Titel", "Beschreibung", "Autor", ""}) file->WriteString(text);
    file->EndWriteSubChunk();
    file->EndWriteChunk();
    // Without paths the whole chunk is left out, rather than written with a count of 0.
    if (!paths.empty()) {
      file->BeginWriteChunk(ToolBoxPresetPathsChunk);
      // The count goes first, so that a reader knows how many paths follow.
      file->WriteInteger(static_cast<std::int32_t>(paths.size()));
      for (const TPath& path : paths) WritePath(file.get(), path);
      file->EndWriteChunk();
    }
    EXPECT_TRUE(objects->WriteList(file.get()));
    // Closed by hand so that the file is complete when its name is returned to the test, which has
    // it read at once.
    file->Close();
    return fileName;
  }

  // Keeps the order of the table, which decides the class a file gets. The comparison is exact, so
  // ext has to be in upper case.
  static std::vector<const TClass*> ClassesOf(const std::string& ext) {
    std::vector<const TClass*> classes;
    for (const TFileFormatInfo& info : ExtensionClassTable())
      if (info.Ext == ext) classes.push_back(info.ObjectClass);
    return classes;
  }

private:
  std::vector<const TPluginClass*> FPlugins;
  TKindsMainProperties* FSettings = nullptr;
  bool FSoundClassWithdrawn = false;
  std::string FFolder;
};

// --- kinds ---

TEST_F(FileKinds, KindsFollowThePictureFormatsThenTheSoundAndVideoFilters) {
  const struct {
    const char* name;
    std::int32_t kind;
  } cases[] = {
      {"/fotos/urlaub.jpg", fkPicture}, {"URLAUB.JPG", fkPicture},     {"a.b.png", fkPicture},
      {"lied.rmi", fkSound},            {"lied.MID", fkSound},         {"stueck.mp3", fkSound},
      {"modul.xm", fkSound},            {"modul.s3m", fkSound},        {"liesmich.txt", fkUnknown},
      {"ohne_endung", fkUnknown},       {"/ordner.jpg/datei", fkUnknown}, {".jpg", fkUnknown},
  };
  // The last part of the path decides, and its case does not matter. "/ordner.jpg/datei" has its
  // dot in the folder, and ".jpg" is a name that begins with a dot, so neither has an extension.
  for (const auto& c : cases) EXPECT_EQ(GetFileKind(c.name), c.kind) << c.name;
  EXPECT_EQ(GetFileKindOfExtension("jpg"), fkPicture);
  EXPECT_EQ(GetFileKindOfExtension(""), fkUnknown);
}

// Movies are pictures while a picture format claims them; otherwise the
// sound filter wins over the video filter for WMV.
TEST_F(FileKinds, MovieExtensionsArePicturesOnlyWhileAFormatClaimsThem) {
  // The second member is the kind that the sound and video filters give once no picture format
  // claims the extension.
  const struct {
    const char* ext;
    std::int32_t unclaimed;
  } cases[] = {{"WMV", fkSound}, {"AVI", fkVideo}, {"MPG", fkVideo}, {"MPEG", fkVideo}};
  for (const auto& c : cases) {
    // Asked at run time because it depends on the build which movie formats are registered; both
    // answers have to fit.
    const bool claimed = TPicture::FindGraphicClass(c.ext) != nullptr;
    EXPECT_EQ(GetFileKindOfExtension(c.ext), claimed ? fkPicture : c.unclaimed) << c.ext;
  }

  // Take the movie formats out of the picture formats for a moment: every
  // entry of the classes that claim them.
  std::vector<TGraphicClass> classes;
  // Gathers each claiming class once. TBitmap is passed over, since by the InheritsFrom check
  // below it would draw in the format of every class derived from it.
  for (const auto& c : cases)
    if (TGraphicClass cls = TPicture::FindGraphicClass(c.ext))
      if (cls != ClassOf<TBitmap>() && std::find(classes.begin(), classes.end(), cls) == classes.end())
        classes.push_back(cls);
  // Copies, made before anything is unregistered: afterwards the formats could no longer be read
  // from TPicture.
  std::vector<TPictureFileFormat> removed;
  for (const TPictureFileFormat& format : TPicture::FileFormats())
    for (TGraphicClass cls : classes)
      if (format.GraphicClass->InheritsFrom(cls)) {
        removed.push_back(format);
        // A format may descend from two of the classes. Stopping at the first keeps it from being
        // saved, and later registered, twice.
        break;
      }
  for (TGraphicClass cls : classes) TPicture::UnregisterGraphicClass(cls);
  BuildExtensionClassTable();
  for (const auto& c : cases) EXPECT_EQ(GetFileKindOfExtension(c.ext), c.unclaimed) << c.ext << " unclaimed";
  EXPECT_TRUE(ClassesOf("WMV").empty());
  // WMV now counts as sound, but the fixture has withdrawn the sound class, so no class is left to
  // open the file.
  EXPECT_EQ(FindObjectClassForFile("film.wmv"), nullptr);

  // Puts the formats back in the order in which they were found. The table has to be rebuilt once
  // more before the last round of checks can see them.
  for (const TPictureFileFormat& format : removed)
    TPicture::RegisterFileFormat(format.Extension, format.Description, format.GraphicClass);
  BuildExtensionClassTable();
  for (const auto& c : cases) {
    const bool claimed = TPicture::FindGraphicClass(c.ext) != nullptr;
    EXPECT_EQ(GetFileKindOfExtension(c.ext), claimed ? fkPicture : c.unclaimed) << c.ext << " again";
  }
}

TEST_F(FileKinds, AlphaChannelByExtension) {
  const struct {
    const char* name;
    bool alpha;
  } cases[] = {{"a.tiff", true}, {"a.TIF", true},  {"a.png", true},     {"a.Tga", true}, {"a.psd", true},
               {"a.jpg", false}, {"a.bmp", false}, {"png", false},      {"a.png.jpg", false},
               {"/ordner.png/bild", false}};
  // Here too the last extension decides, in any case: "a.png.jpg" counts as JPG, and "png" without
  // a dot has no extension at all.
  for (const auto& c : cases) EXPECT_EQ(MayHaveAlphaChannel(c.name), c.alpha) << c.name;
}

// --- the extension table ---

TEST_F(FileKinds, TableListsEachExtensionsClassesInRegistryOrder) {
  // The order of these two calls is the order in which the classes must appear for JPG and QXT
  // below.
  AddPlugin(ClassOf<TKindsFileObject>());
  AddPlugin(ClassOf<TKindsSecondObject>());
  BuildExtensionClassTable();

  // Neighbours may be equal, because an extension takes one entry for each class that opens it.
  const std::vector<TFileFormatInfo> table = ExtensionClassTable();
  for (std::size_t i = 1; i < table.size(); ++i)
    EXPECT_LE(AnsiCompareText(table[i - 1].Ext, table[i].Ext), 0) << table[i - 1].Ext << " before " << table[i].Ext;
  // The program's picture classes (plug-ins registered at start), then the
  // test's in registry order.
  const std::vector<const TClass*> jpg = ClassesOf("JPG");
  // Stops the test before the list is indexed with a wrong length. Two of the four classes come
  // from the program and two from the test.
  ASSERT_EQ(jpg.size(), 4u);
  EXPECT_EQ(jpg[0], ClassOf<TExtPicSlideShowObject>());
  EXPECT_EQ(jpg[1], ClassOf<TPicTextSoundCompositeSlideShowObject>());
  EXPECT_EQ(jpg[2], ClassOf<TKindsFileObject>());
  EXPECT_EQ(jpg[3], ClassOf<TKindsSecondObject>());
  EXPECT_EQ(ClassesOf("QXT"), (std::vector<const TClass*>{ClassOf<TKindsFileObject>(), ClassOf<TKindsSecondObject>()}));

  std::unique_ptr<TStringList> supported = SupportedExtensions();
  // Find needs a variable for the position; only whether the extension was found matters here.
  int qxt = -1;
  EXPECT_TRUE(supported->Find("QXT", qxt));
  EXPECT_TRUE(supported->Find("JPG", qxt));
  const std::vector<std::string> lines = KindLinesOf(*supported);
  // The table has two entries for QXT, one per class, and the list of supported extensions has to
  // reduce them to one.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "QXT"), 1) << "each extension once";
  // Without a preference the first class of the table is taken.
  EXPECT_EQ(FindObjectClassForFile("x.qxt"), ClassOf<TKindsFileObject>());
  EXPECT_EQ(FindObjectClassForFile("x.unbekannt"), nullptr);
  EXPECT_EQ(FindObjectClassForFile("ohne_endung"), nullptr);
}

TEST_F(FileKinds, TheTableTakesPictureFormatsRegisteredLate) {
  // Registers a picture format and no plug-in. The program's picture class has to pick up the
  // extension from the formats when the table is built.
  TPicture::RegisterFileFormat("qxp", "QXP-Bild", ClassOf<TKindsLateGraphic>());
  BuildExtensionClassTable();
  EXPECT_EQ(GetFileKind("a.QXP"), fkPicture);
  EXPECT_EQ(FindObjectClassForFile("a.qxp"), ClassOf<TExtPicSlideShowObject>());
  TPicture::UnregisterGraphicClass(ClassOf<TKindsLateGraphic>());
  // Needed again after unregistering, as the table would otherwise still lead QXP files to the
  // picture class.
  BuildExtensionClassTable();
  EXPECT_EQ(GetFileKind("a.qxp"), fkUnknown);
  EXPECT_EQ(FindObjectClassForFile("a.qxp"), nullptr);
}

TEST_F(FileKinds, PreferredClassOfTheFilesKindWinsEvenWhenRegisteredSecond) {
  AddPlugin(ClassOf<TKindsFileObject>());
  AddPlugin(ClassOf<TKindsSecondObject>());
  AddPlugin(ClassOf<TKindsSoundObject>());
  AddPlugin(ClassOf<TKindsOtherSoundObject>());
  BuildExtensionClassTable();
  EXPECT_EQ(FindObjectClassForFile("a.jpg"), ClassOf<TExtPicSlideShowObject>()) << "no main settings";
  EXPECT_EQ(FindObjectClassForFile("a.ogg"), ClassOf<TKindsSoundObject>()) << "no main settings";

  TKindsMainProperties* settings = Settings();
  const struct {
    const TClass* picture;
    const TClass* sound;
    const char* file;
    const TClass* expected;
  } cases[] = {
      {nullptr, nullptr, "a.jpg", ClassOf<TExtPicSlideShowObject>()},
      {ClassOf<TKindsSecondObject>(), nullptr, "a.JPG", ClassOf<TKindsSecondObject>()},
      {ClassOf<TKindsFileObject>(), nullptr, "a.jpg", ClassOf<TKindsFileObject>()},
      // A preferred class that does not open the extension is passed over.
      {ClassOf<TKindsSoundObject>(), nullptr, "a.jpg", ClassOf<TExtPicSlideShowObject>()},
      // Each kind asks its own preference.
      {ClassOf<TKindsSecondObject>(), ClassOf<TKindsOtherSoundObject>(), "a.ogg", ClassOf<TKindsOtherSoundObject>()},
      {ClassOf<TKindsOtherSoundObject>(), nullptr, "a.ogg", ClassOf<TKindsSoundObject>()},
      // Files of unknown kind take the first class.
      {ClassOf<TKindsSecondObject>(), ClassOf<TKindsSecondObject>(), "a.qxt", ClassOf<TKindsFileObject>()},
  };
  // One settings object serves all the cases, so both preferences are set anew in each round and
  // none is carried over.
  for (const auto& c : cases) {
    settings->PictureClass = c.picture;
    settings->SoundClass = c.sound;
    EXPECT_EQ(FindObjectClassForFile(c.file), c.expected)
        << c.file << " preferring " << (c.picture ? c.picture->ClassName() : "nil") << "/"
        << (c.sound ? c.sound->ClassName() : "nil");
  }
}

// --- objects for a file ---

TEST_F(FileKinds, ObjectsForAFileTakeTheFileName) {
  AddPlugin(ClassOf<TKindsFileObject>());
  AddPlugin(ClassOf<TKindsSecondObject>());
  AddPlugin(ClassOf<TKindsNamelessObject>());
  BuildExtensionClassTable();
  Settings()->PictureClass = ClassOf<TKindsSecondObject>();

  // The caller owns the list and the list owns the object, which therefore lives as long as the
  // list.
  TOwnedObject<TSlideShowObjectList> list = CreateObjectsForFile("/fotos/a.jpg");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->GetCount(), 1);
  EXPECT_EQ(list->GetOwnerObject(), nullptr);
  ASSERT_EQ(list->Items(0)->ClassType(), ClassOf<TKindsSecondObject>());
  EXPECT_EQ(static_cast<TKindsSecondObject*>(list->Items(0))->FileName, "/fotos/a.jpg");
  EXPECT_EQ(list->Items(0)->GetOwnerList(), list.get()) << "the list owns the object";

  // Without the preference the choice falls back to the first class for JPG. That class keeps its
  // name elsewhere, so it is asked through GetStoredName.
  Settings()->PictureClass = nullptr;
  list = CreateObjectsForFile("/fotos/b.jpg");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->Items(0)->ClassType(), ClassOf<TExtPicSlideShowObject>());
  EXPECT_EQ(static_cast<TExtPicSlideShowObject*>(list->Items(0))->GetStoredName(), "/fotos/b.jpg");

  EXPECT_FALSE(CreateObjectsForFile("/fotos/a.unbekannt")) << "unknown extension";
  // The table does have a class for QXN, but an object that cannot be told its file is of no use,
  // so the result is empty as for an unknown extension.
  EXPECT_FALSE(CreateObjectsForFile("/fotos/a.qxn")) << "a class that takes no file name";
}

TEST_F(FileKinds, SoundFilesGetNoObjectWhileNoClassOpensThem) {
  // Counts the extensions really checked, so that a program with a class for each of them skips
  // the test instead of passing it without a check.
  int checked = 0;
  for (const char* name : {"a.wav", "a.mp3", "a.rmi", "a.mid", "a.xm", "a.ogg"}) {
    ASSERT_EQ(GetFileKind(name), fkSound) << name;
    // Drops the two characters "a." and brings the rest into the form in which ClassesOf compares.
    std::string ext = UpperCase(std::string(name).substr(2));
    if (!ClassesOf(ext).empty()) continue;
    ++checked;
    EXPECT_EQ(FindObjectClassForFile(name), nullptr) << name;
    EXPECT_FALSE(CreateObjectsForFile(name)) << name;
  }
  if (checked == 0) GTEST_SKIP() << "every sound extension has an object class now";
}

TEST_F(FileKinds, APresetOfTheFilesKindMakesItsObjects) {
  AddPlugin(ClassOf<TKindsFileObject>());
  BuildExtensionClassTable();
  // The contents of both presets: a first object without a name, which is to take the dropped
  // file, and a second that refers to a file by a name without a folder.
  TOwnedObject<TSlideShowObjectList> objects(NewObject<TSlideShowObjectList>());
  TKindsFileObject* taker = NewObject<TKindsFileObject>();
  objects->Add(taker);
  TKindsFileObject* music = NewObject<TKindsFileObject>();
  music->FileName = "musik.ogg";
  objects->Add(music);
  // TPath{0} points to the first object. The sound preset also names TPath{7}, which leads nowhere
  // in a list of two and must be passed over without spoiling the rest.
  const std::string picturePreset = WritePreset("bild.qelt", objects.get(), {TPath{0}});
  const std::string soundPreset = WritePreset("ton.qelt", objects.get(), {TPath{0}, TPath{7}});

  TKindsMainProperties* settings = Settings();
  settings->PicturePreset = picturePreset;
  settings->SoundPreset = soundPreset;
  // The JPG takes the picture preset and the RMI the sound preset. Both have to give two objects,
  // with the file name in the first.
  for (const char* file : {"/fotos/a.jpg", "/lieder/b.rmi"}) {
    TOwnedObject<TSlideShowObjectList> list = CreateObjectsForFile(file);
    ASSERT_TRUE(list) << file;
    ASSERT_EQ(list->GetCount(), 2) << file;
    // Checked before the static casts, which would not notice a wrong class.
    ASSERT_TRUE(list->Items(0)->InheritsFrom(ClassOf<TKindsFileObject>()));
    EXPECT_EQ(static_cast<TKindsFileObject*>(list->Items(0))->FileName, file);
    EXPECT_EQ(static_cast<TKindsFileObject*>(list->Items(1))->FileName, Folder() + "/musik.ogg")
        << "names stored in the preset are taken from its folder";
  }

  // Files of other kinds, and files whose preset is missing or refused, get
  // one object of their class.
  TOwnedObject<TSlideShowObjectList> unknown = CreateObjectsForFile("/x/a.qxt");
  // QXT is of unknown kind, so the presets set above do not apply and the class from the table
  // makes a single object.
  ASSERT_TRUE(unknown) << "no preset for files of unknown kind";
  EXPECT_EQ(unknown->GetCount(), 1);
  const struct {
    std::string preset;
    const char* why;
  } fallbacks[] = {
      {Folder() + "/fehlt.qelt", "a missing preset"},
      {WritePreset("alt.qelt", objects.get(), {TPath{0}}, 767), "a preset older than 768"},
      {Folder(), "a folder"},
  };
  // None of these presets may lead to an empty result. The file gets one object of the first class
  // for JPG, as no preferred class is set.
  for (const auto& f : fallbacks) {
    settings->PicturePreset = f.preset;
    TOwnedObject<TSlideShowObjectList> list = CreateObjectsForFile("/fotos/c.jpg");
    ASSERT_TRUE(list) << f.why;
    ASSERT_EQ(list->GetCount(), 1) << f.why;
    EXPECT_EQ(list->Items(0)->ClassType(), ClassOf<TExtPicSlideShowObject>()) << f.why;
  }
  {
    // The block closes the stream, so the text is on disk before the preset is tried. A file that
    // is no preset at all has to lead to the same single object.
    std::ofstream damaged(Folder() + "/kaputt.qelt", std::ios::binary);
    damaged << "keine Voreinstellung";
  }
  settings->PicturePreset = Folder() + "/kaputt.qelt";
  TOwnedObject<TSlideShowObjectList> list = CreateObjectsForFile("/fotos/d.jpg");
  ASSERT_TRUE(list) << "a damaged preset";
  EXPECT_EQ(list->GetCount(), 1);
}

// --- file lists ---

TEST_F(FileKinds, SortFileListByKind) {
  // Kind 1 orders by the number in the name, so Bild2 comes before Bild10, and Anfang, which has
  // none, comes last. Kind 5 is the reverse of that order. The values 42 and 129 give the same
  // result as 1, while 0, 8 and 128 leave the list as it was. Kinds 2 and 6 go by the name without
  // its folder, rising and falling, and do not look at case.
  const struct {
    std::uint8_t kind;
    std::vector<const char*> input;
    std::vector<const char*> expected;
  } cases[] = {
      {1, {"/b/Bild10.jpg", "/a/Anfang.jpg", "/c/Bild2.jpg"}, {"/c/Bild2.jpg", "/b/Bild10.jpg", "/a/Anfang.jpg"}},
      {129, {"/b/Bild10.jpg", "/a/Anfang.jpg", "/c/Bild2.jpg"}, {"/c/Bild2.jpg", "/b/Bild10.jpg", "/a/Anfang.jpg"}},
      {42, {"/b/Bild10.jpg", "/a/Anfang.jpg", "/c/Bild2.jpg"}, {"/c/Bild2.jpg", "/b/Bild10.jpg", "/a/Anfang.jpg"}},
      {5, {"/b/Bild10.jpg", "/a/Anfang.jpg", "/c/Bild2.jpg"}, {"/a/Anfang.jpg", "/b/Bild10.jpg", "/c/Bild2.jpg"}},
      {5, {"/a/x2.jpg", "/b/x10.jpg", "/c/Anfang.jpg"}, {"/c/Anfang.jpg", "/b/x10.jpg", "/a/x2.jpg"}},
      {0, {"/b/Bild10.jpg", "/a/Anfang.jpg", "/c/Bild2.jpg"}, {"/b/Bild10.jpg", "/a/Anfang.jpg", "/c/Bild2.jpg"}},
      {128, {"/b/x.jpg", "/a/y.jpg"}, {"/b/x.jpg", "/a/y.jpg"}},
      // Equal numbers: by the name without folder (1) or the full name (3).
      {1, {"/z/a5.jpg", "/a/b5.jpg"}, {"/z/a5.jpg", "/a/b5.jpg"}},
      {3, {"/z/a5.jpg", "/a/b5.jpg"}, {"/a/b5.jpg", "/z/a5.jpg"}},
      {7, {"/z/a5.jpg", "/a/b5.jpg"}, {"/z/a5.jpg", "/a/b5.jpg"}},
      {3, {"/a/Ende.jpg", "/z/x1.jpg", "/b/Anfang.jpg"}, {"/z/x1.jpg", "/a/Ende.jpg", "/b/Anfang.jpg"}},
      {1, {"/a/Ende.jpg", "/z/x1.jpg", "/b/Anfang.jpg"}, {"/z/x1.jpg", "/b/Anfang.jpg", "/a/Ende.jpg"}},
      {2, {"/a/Zeta.jpg", "/b/alpha.jpg", "/c/Beta.jpg"}, {"/b/alpha.jpg", "/c/Beta.jpg", "/a/Zeta.jpg"}},
      {6, {"/a/Zeta.jpg", "/b/alpha.jpg", "/c/Beta.jpg"}, {"/a/Zeta.jpg", "/c/Beta.jpg", "/b/alpha.jpg"}},
      {4, {"/b/a.jpg", "/A/z.jpg", "/a/b.jpg"}, {"/a/b.jpg", "/A/z.jpg", "/b/a.jpg"}},
      {8, {"/b/a.jpg", "/A/z.jpg", "/a/b.jpg"}, {"/b/a.jpg", "/A/z.jpg", "/a/b.jpg"}},
      // Names that compare equal keep their order, also reversed.
      {2, {"/x/a.jpg", "/y/A.jpg"}, {"/x/a.jpg", "/y/A.jpg"}},
      {6, {"/x/a.jpg", "/y/A.jpg"}, {"/x/a.jpg", "/y/A.jpg"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    for (const char* name : c.input) list.Add(name);
    // Sorts in place. Every case fills a new list, so the input order, which matters where names
    // compare equal, is the one given.
    SortFileList(list, c.kind);
    EXPECT_EQ(KindLinesOf(list), std::vector<std::string>(c.expected.begin(), c.expected.end()))
        << "kind " << int(c.kind) << ", first " << c.input.front();
  }
}

// --- compare routines ---

TEST_F(FileKinds, TreePathsSortIndexByIndexShorterFirst) {
  // The raw pointer is for use below; the owner on the next line frees the document together with
  // its tree.
  TTestDocument* doc = NewObject<TTestDocument>();
  TOwnedObject<TTestDocument> owner(doc);
  TTestCollection* top = MakeCollection("1");
  doc->Objects->Add(top);
  TTestObject* first = MakeNamed("1.1");
  TTestCollection* second = MakeCollection("1.2");
  TTestObject* inner = MakeNamed("1.2.1");
  TTestObject* third = MakeNamed("1.3");
  // The order of adding gives the positions, and these make up the paths: the second child of the
  // top is 1.2 and its own first child 1.2.1.
  top->CreateChildList()->Add(first);
  top->CreateChildList()->Add(second);
  second->CreateChildList()->Add(inner);
  top->CreateChildList()->Add(third);
  // Is in no document and so has no path; nothing else frees it, hence an owner of its own.
  TOwnedObject<TTestObject> loose(MakeNamed("none"));

  EXPECT_LT(CompareByTreePath(second, inner), 0);
  EXPECT_LT(CompareByTreePath(inner, third), 0);
  EXPECT_LT(CompareByTreePath(second, third), 0);
  EXPECT_GT(CompareByTreePath(third, inner), 0);
  EXPECT_EQ(CompareByTreePath(inner, inner), 0);
  EXPECT_LT(CompareByTreePath(loose.get(), top), 0) << "no path first";
  EXPECT_EQ(CompareByTreePath(loose.get(), loose.get()), 0);

  // Made with false so that it merely refers to the objects. They belong to the document's tree
  // and to loose, and would be freed twice if this list owned them too.
  TOwnedObject<TSlideShowObjectList> flat(NewObject<TSlideShowObjectList>(nullptr, false));
  for (TSlideShowObject* obj : std::initializer_list<TSlideShowObject*>{third, inner, loose.get(), second, top, first})
    flat->Add(obj);
  // A parent's path is the beginning of its children's paths, so sorting shorter first puts it
  // right before them: 1.2, then 1.2.1, then 1.3.
  flat->Sort(CompareByTreePath);
  EXPECT_EQ(NamesOf(flat.get()), "none 1 1.1 1.2 1.2.1 1.3");
}

namespace {

// Objects with and without file names and dates, for the order checks.
struct TCompareSet {
  // Brings together the hard cases: names that differ in case or extension, an empty name, one
  // moment in two spellings, a moment one second later, and dates that are unreadable, empty or
  // zero. The two objects added last do not take a file name at all.
  TCompareSet() {
    const struct {
      const char* file;
      const char* date;
    } named[] = {
        {"/b/Zweig.jpg", "2004:05:06 12:00:00"},  {"/a/ast.png", "06.05.2004 12:00:00"},
        {"/a/Ast.jpg", "2003:01:01 00:00:00"},     {"/c/blatt.jpg", "kein Datum"},
        {"/c/Blatt.tif", ""},                      {"", "0000:00:00 00:00:00"},
        {"/b/wurzel.jpg", "2004:05:06 12:00:01"},
    };
    for (const auto& n : named) {
      TKindsFileObject* obj = NewObject<TKindsFileObject>();
      obj->FileName = n.file;
      obj->ExifDate = n.date;
      // The set takes ownership at once. Lists that the tests fill from it must not own the
      // objects and must not outlive the set.
      Objects.emplace_back(obj);
    }
    Objects.emplace_back(MakeNamed("ohne Namen"));
    Objects.emplace_back(MakeNamed("auch ohne"));
  }
  std::vector<TOwnedObject<TSlideShowObject>> Objects;
};

// A compare routine may return any number below or above 0, so only the signs can be set against
// each other.
int SignOf(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

}  // namespace

TEST_F(FileKinds, CompareRoutinesAreTotalOrders) {
  TCompareSet set;
  const struct {
    const char* name;
    int (*compare)(TSlideShowObject*, TSlideShowObject*);
  } routines[] = {
      {"CompareByTreePath", CompareByTreePath},     {"CompareByFolder", CompareByFolder},
      {"CompareByFileName", CompareByFileName},     {"CompareByFileDate", CompareByFileDate},
      {"CompareByFileDateReverse", CompareByFileDateReverse}, {"CompareByExifDate", CompareByExifDate},
      {"CompareByExifDateReverse", CompareByExifDateReverse},
  };
  for (const auto& r : routines) {
    // Goes through all pairs and triples: nine objects make 729 triples for each routine. A
    // routine that broke one of these rules would let the result of a sort depend on the order it
    // started from.
    for (auto& a : set.Objects) {
      EXPECT_EQ(r.compare(a.get(), a.get()), 0) << r.name;
      for (auto& b : set.Objects) {
        const int ab = SignOf(r.compare(a.get(), b.get()));
        // Swapping the arguments has to turn the sign around, and equality has to hold in both
        // directions.
        EXPECT_EQ(ab, -SignOf(r.compare(b.get(), a.get()))) << r.name << ": not symmetric";
        for (auto& c : set.Objects) {
          const int bc = SignOf(r.compare(b.get(), c.get()));
          const int ac = SignOf(r.compare(a.get(), c.get()));
          if (ab <= 0 && bc <= 0) {
            EXPECT_LE(ac, 0) << r.name << ": not transitive";
          }
          // Checked apart from the rule above, which would let two objects that both equal a third
          // differ from each other by a value below 0.
          if (ab == 0 && bc == 0) {
            EXPECT_EQ(ac, 0) << r.name << ": equality not transitive";
          }
        }
      }
    }
  }
}

TEST_F(FileKinds, ObjectsWithoutNameOrDateComeFirst) {
  TCompareSet set;
  // Refers to the objects without owning them, as the set does, and is destroyed before the set
  // because it was made after it.
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>(nullptr, false));
  for (auto& obj : set.Objects) list->Add(obj.get());
  // Sorts the list and puts the result into one string. Objects of the other class are shown with
  // a leading "-" and their own name, which tells them apart from the object whose file name is
  // empty.
  const auto order = [&](const TSlideShowObjectCompare& compare) {
    list->Sort(compare);
    std::string text;
    for (int i = 0; i < list->GetCount(); ++i) {
      TSlideShowObject* obj = list->Items(i);
      if (!text.empty()) text += ", ";
      text += obj->InheritsFrom(ClassOf<TKindsFileObject>()) ? static_cast<TKindsFileObject*>(obj)->FileName
                                                             : "-" + static_cast<TTestObject*>(obj)->Name;
    }
    return text;
  };
  // Sorts are stable: start each from the same order.
  const auto fresh = [&] {
    list->Clear();
    for (auto& obj : set.Objects) list->Add(obj.get());
  };
  fresh();
  EXPECT_EQ(order(CompareByFileName), "-ohne Namen, -auch ohne, , /a/ast.png, /a/Ast.jpg, /c/blatt.jpg, /c/Blatt.tif, "
                                      "/b/wurzel.jpg, /b/Zweig.jpg");
  fresh();
  // Within a folder the order of the set remains: Zweig stays before wurzel, although by name, as
  // in the check above, it comes after.
  EXPECT_EQ(order(CompareByFolder), "-ohne Namen, -auch ohne, , /a/ast.png, /a/Ast.jpg, /b/Zweig.jpg, /b/wurzel.jpg, "
                                    "/c/blatt.jpg, /c/Blatt.tif");
  fresh();
  // Undated first (unreadable, empty, blank dates), then oldest first; the
  // two spellings of one moment are equal.
  EXPECT_EQ(order(CompareByExifDate), "/c/blatt.jpg, /c/Blatt.tif, , -ohne Namen, -auch ohne, /a/Ast.jpg, "
                                      "/b/Zweig.jpg, /a/ast.png, /b/wurzel.jpg");
  fresh();
  // Not simply the list above read backwards. The dated objects run from the newest to the oldest
  // and the undated ones follow, but equal objects keep their order in both directions: Zweig
  // before ast.png, and the undated ones as they stand in the set.
  EXPECT_EQ(order(CompareByExifDateReverse), "/b/wurzel.jpg, /b/Zweig.jpg, /a/ast.png, /a/Ast.jpg, /c/blatt.jpg, "
                                             "/c/Blatt.tif, , -ohne Namen, -auch ohne");
}

TEST_F(FileKinds, FileDatesNewestFirstThenByName) {
  const auto make = [&](const char* name, int minutesAgo) {
    const std::string path = Folder() + "/" + name;
    // A temporary stream, closed at the end of the statement. Data written out later would replace
    // the time set on the next line.
    std::ofstream(path) << name;
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::minutes(minutesAgo));
    TKindsFileObject* obj = NewObject<TKindsFileObject>();
    obj->FileName = path;
    return TOwnedObject<TSlideShowObject>(obj);
  };
  TOwnedObject<TSlideShowObject> old = make("alt.jpg", 60);
  TOwnedObject<TSlideShowObject> fresh = make("neu.jpg", 1);
  TOwnedObject<TSlideShowObject> twinB = make("b.jpg", 30);
  TOwnedObject<TSlideShowObject> twinA = make("a.jpg", 30);
  // Each call of make reads the clock anew, so "30 minutes ago" is not quite the same moment for
  // both twins. Copying the time makes them truly equal, and then the name has to decide.
  std::filesystem::last_write_time(Folder() + "/a.jpg", std::filesystem::last_write_time(Folder() + "/b.jpg"));
  TKindsFileObject* missing = NewObject<TKindsFileObject>();
  // Names a file that is never created, so its date cannot be read.
  missing->FileName = Folder() + "/fehlt.jpg";
  TOwnedObject<TSlideShowObject> gone(missing);
  TOwnedObject<TTestObject> nameless(MakeNamed("ohne"));

  EXPECT_LT(CompareByFileDate(fresh.get(), old.get()), 0);
  EXPECT_LT(CompareByFileDate(twinA.get(), twinB.get()), 0) << "equal times by name";
  EXPECT_LT(CompareByFileDate(old.get(), gone.get()), 0) << "an unreadable file counts as oldest";
  // Together the checks give the order: no file name, then newest to oldest with the name deciding
  // between equal times, then the unreadable file.
  EXPECT_LT(CompareByFileDate(nameless.get(), gone.get()), 0) << "no file name first";
  EXPECT_GT(CompareByFileDateReverse(fresh.get(), old.get()), 0);
  // The reverse routine turns the decision by name around as well: b.jpg comes before a.jpg.
  EXPECT_GT(CompareByFileDateReverse(twinA.get(), twinB.get()), 0);
}

// --- the open filter ---

TEST_F(FileKinds, OpenFilterLeadsWithTheAllInOneEntries) {
  BuildOpenFileFilter();
  const std::vector<TFilterPair> pairs = PairsOf(OpenFileFilter());
  // Four entries that gather many formats and at least one for a single format. Stops here if
  // there are fewer, because the checks below index the list.
  ASSERT_GE(pairs.size(), 5u) << OpenFileFilter();
  EXPECT_EQ(pairs[0].Description, "Alle Bilder");
  EXPECT_EQ(pairs[1].Description, "Alle Videos");
  EXPECT_EQ(pairs[2].Description, "Alle Sounds und Musik");
  EXPECT_EQ(pairs[3].Description, "Alle Dateien");
  for (const char* mask : {"*.jpg", "*.png", "*.bmp"}) EXPECT_TRUE(HasMask(pairs[0], mask)) << mask;
  EXPECT_FALSE(HasMask(pairs[0], "*.wav"));
  // The whole list in its order, not just some members. WMV stands here and also among the sounds
  // checked next.
  EXPECT_EQ(pairs[1].Masks, (std::vector<std::string>{"*.AVI", "*.MPEG", "*.MPG", "*.WMV"}));
  for (const char* mask : {"*.wav", "*.ogg", "*.mp3", "*.mp2", "*.aiff", "*.asf", "*.wma", "*.wmv", "*.xm", "*.it",
                           "*.mod", "*.s3m", "*.mid", "*.rmi"})
    EXPECT_TRUE(HasMask(pairs[2], mask)) << mask;
  EXPECT_FALSE(HasMask(pairs[2], "*.jpg"));

  // "Alle Dateien" covers every mask of the entries after it, each once.
  for (std::size_t i = 4; i < pairs.size(); ++i)
    for (const std::string& mask : pairs[i].Masks)
      EXPECT_TRUE(HasMask(pairs[3], mask)) << mask << " of " << pairs[i].Description;
  for (const char* mask : {"*.jpg", "*.avi", "*.wav", "*.rmi"}) EXPECT_TRUE(HasMask(pairs[3], mask)) << mask;
  // A copy that can be sorted. Sorting brings equal masks next to each other, which is where
  // adjacent_find looks for them.
  std::vector<std::string> masks = pairs[3].Masks;
  std::sort(masks.begin(), masks.end());
  EXPECT_EQ(std::adjacent_find(masks.begin(), masks.end()), masks.end()) << "a mask twice";
  EXPECT_NE(OpenFileFilter().find("MIDI-Dateien"), std::string::npos);
}

TEST_F(FileKinds, MpgAndMpegShareOneMovieEntry) {
  // Whether there are picture formats for movies depends on the build; without them there is no
  // common entry to look for, so the test is skipped.
  if (TPicture::FindGraphicClass("mpg") == nullptr || TPicture::FindGraphicClass("mpeg") == nullptr)
    GTEST_SKIP() << "no picture format for MPG and MPEG is registered";
  EXPECT_EQ(GetFileKind("a.mpg"), fkPicture);
  EXPECT_EQ(GetFileKind("a.MPEG"), fkPicture);
  EXPECT_EQ(FindObjectClassForFile("a.mpeg"), ClassOf<TExtPicSlideShowObject>());
  BuildOpenFileFilter();
  int entries = 0;
  for (const TFilterPair& pair : PairsOf(OpenFileFilter())) {
    // rfind from position 0 can match only at the very beginning, so this asks whether the
    // description starts with the text.
    if (pair.Description.rfind("MPG-Video", 0) != 0) continue;
    ++entries;
    EXPECT_TRUE(HasMask(pair, "*.mpg")) << pair.Description;
    EXPECT_TRUE(HasMask(pair, "*.mpeg")) << pair.Description;
  }
  EXPECT_EQ(entries, 1) << OpenFileFilter();
}

TEST_F(FileKinds, TheOpenFilterIsBuiltByTheAfterInitializationList) {
  // Starts from a state in which the filter is known to be empty, whatever earlier tests have
  // built. Initializing alone must not fill it; that happens when the list of delayed steps is
  // executed.
  FinalizeFileKinds();
  InitializeFileKinds();
  EXPECT_EQ(OpenFileFilter(), "");
  GetAfterInitialization()->Execute(true);
  EXPECT_EQ(OpenFileFilter().rfind("Alle Bilder|", 0), 0u) << OpenFileFilter();
}
