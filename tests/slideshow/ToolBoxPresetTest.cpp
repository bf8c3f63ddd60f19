// Reading tool-box presets: what a written preset gives back, which files are
// refused, damaged files, translation and the file names a dropped file
// gives the preset's objects.
#include "DocumentTestObjects.h"

#include "framework/SimpleTranslation.h"
#include "framework/TempFolder.h"
#include "slideshow/ToolBoxPreset.h"
#include "slideshow/UpdateList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A file object that stores its file name, as real file-taking objects do.
class TPresetFileObject : public TFileTestObject {
  BV_CLASS(TPresetFileObject, TFileTestObject)
public:
  TPresetFileObject() = default;

  bool WriteData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::WriteData(stream)) return false;
    stream->WriteString(File);
    return true;
  }
  bool ReadData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::ReadData(stream)) return false;
    try {
      File = stream->GetString();
      return true;
    } catch (...) {
      return false;
    }
  }
};

TPresetFileObject* FileObject(const std::string& name, const std::string& file) {
  auto* obj = NewObject<TPresetFileObject>();
  obj->Name = name;
  obj->File = file;
  return obj;
}

// The objects' names, and after "=" the file name of file objects, through
// the whole tree in order.
std::string FilesOf(TSlideShowObjectList* list) {
  std::string text;
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowObject* obj = list->Items(i);
    if (!text.empty()) text += ' ';
    text += static_cast<TListStoreObject*>(obj)->Name;
    if (obj->InheritsFrom(ClassOf<TFileTestObject>())) text += "=" + static_cast<TFileTestObject*>(obj)->File;
    if (TSlideShowObjectList* children = obj->GetChildList()) text += " [" + FilesOf(children) + "]";
  }
  return text;
}

struct TPresetContents {
  std::string StoredName = "/vorlagen/Bild mit Rahmen.preset";
  std::string Title = "Bild mit Rahmen";
  std::string Description = "Ein Bild, darüber ein Rahmen";
  std::string Author = "Jörg";
  std::vector<TPath> Paths;
};

// The container a preset's writer makes, written here with the container
// writer itself.
std::vector<std::uint8_t> PresetBytes(const TPresetContents& contents, TSlideShowObjectList* objects,
                                      std::int32_t fileType = SlideShowFileType,
                                      std::int32_t version = SlideShowFileVersion) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
    stream->SetFileType(fileType);
    stream->SetFileVersion(version);
    stream->BeginWriteChunk(ToolBoxPresetInfoChunk);
    stream->BeginWriteSubChunk();
    stream->WriteString(contents.StoredName);
    stream->WriteString(contents.Title);
    stream->WriteString(contents.Description);
    stream->WriteString(contents.Author);
    stream->WriteString("");
    stream->EndWriteSubChunk();
    stream->EndWriteChunk();
    if (!contents.Paths.empty()) {
      stream->BeginWriteChunk(ToolBoxPresetPathsChunk);
      stream->WriteInteger(std::int32_t(contents.Paths.size()));
      for (const TPath& path : contents.Paths) WritePath(stream.get(), path);
      stream->EndWriteChunk();
    }
    if (objects != nullptr) {
      EXPECT_TRUE(objects->WriteList(stream.get()));
    }
    stream->Close();
  }
  return BytesOf(memory.get());
}

std::string WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

bool LoadBytes(TToolBoxPreset& preset, const std::vector<std::uint8_t>& bytes) {
  TBytes data;
  data.Data = bytes;
  TOwnedObject<TMemoryStream> memory = StreamOf(data);
  try {
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omRead));
    return preset.LoadFromStream(stream.get());
  } catch (const std::exception&) {
    return false;
  }
}

class ToolBoxPresetTest : public DocumentTest {
protected:
  void SetUp() override {
    DocumentTest::SetUp();
    RegisterClass(ClassOf<TPresetFileObject>());
  }
  void TearDown() override {
    UnRegisterClass(ClassOf<TPresetFileObject>());
    DocumentTest::TearDown();
  }

  // picture=bilder/a.jpg, group [ frame=/rahmen/r.png, sound=ton.wav ], title
  static TOwnedObject<TSlideShowObjectList> MakeObjects() {
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
    list->Add(FileObject("picture", "bilder/a.jpg"));
    TListStoreCollection* group = StoredCollection("group");
    list->Add(group);
    group->CreateChildList()->Add(FileObject("frame", "/rahmen/r.png"));
    group->GetChildList()->Add(FileObject("sound", "ton.wav"));
    list->Add(Stored("title", 3000));
    return list;
  }

  TTempFolder Folder;
};

TEST_F(ToolBoxPresetTest, GivesBackWhatWasWritten) {
  struct TCase {
    const char* Name;
    std::vector<TPath> Paths;
  };
  const TCase cases[] = {{"with file objects", {TPath{0}, TPath{1, 1}}}, {"without file objects", {}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
    TPresetContents contents;
    contents.Paths = c.Paths;
    const std::string file = WriteFile(Folder / "Rahmen.preset", PresetBytes(contents, objects.get()));

    TToolBoxPreset preset;
    ASSERT_TRUE(preset.LoadFromFile(file, false));
    EXPECT_EQ(preset.FileName, file);
    EXPECT_EQ(preset.StoredName, contents.StoredName);
    EXPECT_EQ(preset.Title, contents.Title);
    EXPECT_EQ(preset.Description, contents.Description);
    EXPECT_EQ(preset.Author, contents.Author);
    EXPECT_EQ(preset.FileObjectPaths, c.Paths);
    ASSERT_NE(preset.GetObjects(), nullptr);
    EXPECT_EQ(FilesOf(preset.GetObjects()), FilesOf(objects.get()));
    EXPECT_TRUE(preset.GetObjects()->GetOwnsObjects());

    // Taken out, the list is the caller's and the preset holds none.
    TSlideShowObjectList* held = preset.GetObjects();
    TOwnedObject<TSlideShowObjectList> taken = preset.ExtractObjects();
    EXPECT_EQ(taken.get(), held);
    EXPECT_EQ(preset.GetObjects(), nullptr);
    EXPECT_EQ(preset.ExtractObjects(), nullptr);
  }
}

TEST_F(ToolBoxPresetTest, ReadsOnlyItsFileTypeFromTheOldestVersionOn) {
  struct TCase {
    std::int32_t FileType;
    std::int32_t Version;
    bool Read;
  };
  const TCase cases[] = {{SlideShowFileType, 768, true},   {SlideShowFileType, 767, false},
                         {SlideShowFileType, 778, true},   {SlideShowFileType, 900, true},
                         {SlideShowFileType, 0, false},    {SlideShowFileType - 1, 778, false},
                         {SlideShowFileType + 2, 778, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.FileType << ", version " << c.Version);
    TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
    const std::string file =
        WriteFile(Folder / "Vorlage.preset", PresetBytes(TPresetContents(), objects.get(), c.FileType, c.Version));
    TToolBoxPreset preset;
    EXPECT_EQ(preset.LoadFromFile(file, false), c.Read);
    EXPECT_EQ(preset.FileName, c.Read ? file : "");
    EXPECT_EQ(preset.GetObjects() != nullptr, c.Read);
  }
}

TEST_F(ToolBoxPresetTest, RefusesFilesThatAreNoPresets) {
  TToolBoxPreset preset;
  EXPECT_FALSE(preset.LoadFromFile(Folder / "fehlt.preset", false));
  EXPECT_FALSE(preset.LoadFromFile(Folder.Write("text.preset", "Title=kein Container"), false));
  EXPECT_FALSE(preset.LoadFromFile(Folder.Write("leer.preset", ""), false));
  EXPECT_FALSE(preset.LoadFromFile(Folder.MakeFolder("ordner.preset"), false));
  EXPECT_EQ(preset.FileName, "");
}

TEST_F(ToolBoxPresetTest, TruncatedFilesFail) {
  TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
  TPresetContents contents;
  contents.Paths = {TPath{0}, TPath{1, 0}};
  const std::vector<std::uint8_t> bytes = PresetBytes(contents, objects.get());
  const std::string file = Folder / "kurz.preset";
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(testing::Message() << "cut at " << length << " of " << bytes.size());
    WriteFile(file, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(length)));
    TToolBoxPreset preset;
    EXPECT_FALSE(preset.LoadFromFile(file, false));
  }
}

TEST_F(ToolBoxPresetTest, DamagedBytesNeverCrashTheReader) {
  TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
  TPresetContents contents;
  contents.Paths = {TPath{0}, TPath{1, 0}};
  const std::vector<std::uint8_t> bytes = PresetBytes(contents, objects.get());
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // A chunk whose magic is broken cannot be stepped over: the preset fails.
    const bool inMagic = [&] {
      for (std::size_t from = at >= 3 ? at - 3 : 0; from <= at && from + 4 <= bytes.size(); ++from)
        if (std::equal(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(from + 4), "CHNK"))
          return true;
      return at < 4;
    }();
    for (std::uint8_t value : {std::uint8_t(0x00), std::uint8_t(0x7F), std::uint8_t(0xFF)}) {
      std::vector<std::uint8_t> damaged = bytes;
      if (damaged[at] == value) continue;
      damaged[at] = value;
      TToolBoxPreset preset;
      const bool read = LoadBytes(preset, damaged);
      if (inMagic) {
        EXPECT_FALSE(read) << "byte " << at << " := " << int(value);
      }
    }
  }
}

// Path chunks assembled by hand: the counts in them must fit the chunk.
TEST_F(ToolBoxPresetTest, RefusesPathCountsTheChunkCannotHold) {
  struct TCase {
    const char* Name;
    TBytes Content;
    bool Read;
  };
  const TCase cases[] = {
      {"two paths", TBytes().I32(2).I32(1).I32(0).I32(2).I32(1).I32(3), true},
      {"no paths", TBytes().I32(0), true},
      {"negative count", TBytes().I32(-1), false},
      {"huge count", TBytes().I32(0x7FFFFFFF), false},
      {"more paths than the chunk holds", TBytes().I32(3).I32(1).I32(0), false},
      {"path longer than the chunk", TBytes().I32(1).I32(0x10000000).I32(0), false},
      {"negative path length", TBytes().I32(1).I32(-5), false},
      {"empty chunk", TBytes(), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBytes chunks = TBytes().Chunk(ToolBoxPresetPathsChunk, c.Content).List(0);
    TBytes data;
    data.Raw({'O', 'R', 'V', 'F'}).I32(std::int32_t(32 + chunks.Data.size())).I32(65538).I32(SlideShowFileType);
    data.I32(2).I32(SlideShowFileVersion).I32(std::int32_t(32 + chunks.Data.size())).I32(0).Add(chunks);
    TToolBoxPreset preset;
    EXPECT_EQ(LoadBytes(preset, data.Data), c.Read);
    if (c.Read) {
      ASSERT_NE(preset.GetObjects(), nullptr);
      EXPECT_EQ(preset.GetObjects()->GetCount(), 0);
    }
  }
}

TEST_F(ToolBoxPresetTest, UnknownObjectsAreLeftOutQuietly) {
  TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
  objects->Insert(1, NewObject<TListStoreStranger>());
  const std::string file = WriteFile(Folder / "fremd.preset", PresetBytes(TPresetContents(), objects.get()));
  TToolBoxPreset preset;
  ASSERT_TRUE(preset.LoadFromFile(file, false));
  EXPECT_EQ(FilesOf(preset.GetObjects()),
            "picture=bilder/a.jpg group [frame=/rahmen/r.png sound=ton.wav] title");
}

TEST_F(ToolBoxPresetTest, ReadingAgainReplacesObjectsAndPaths) {
  TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
  TPresetContents contents;
  contents.Paths = {TPath{0}, TPath{1, 1}};
  TToolBoxPreset preset;
  ASSERT_TRUE(LoadBytes(preset, PresetBytes(contents, objects.get())));
  ASSERT_EQ(preset.FileObjectPaths.size(), 2u);

  // No path chunk, no object list: nothing of the first read stays.
  TPresetContents second;
  second.Title = "Zweite";
  ASSERT_TRUE(LoadBytes(preset, PresetBytes(second, nullptr)));
  EXPECT_TRUE(preset.FileObjectPaths.empty());
  EXPECT_EQ(preset.GetObjects(), nullptr);
  EXPECT_EQ(preset.Title, "Zweite");

  // A later list chunk in the same container replaces the first list.
  TOwnedObject<TSlideShowObjectList> first = MakeObjects();
  TOwnedObject<TSlideShowObjectList> later(NewObject<TSlideShowObjectList>());
  later->Add(FileObject("later", "spaet.jpg"));
  std::vector<std::uint8_t> bytes = PresetBytes(contents, first.get());
  // Append a chunk of another kind (a list chunk right after the last object
  // would be that object's children) and the second list's chunks, and count
  // them in the header.
  TOwnedObject<TMemoryStream> extra(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(extra.get(), omEmbedded));
    stream->BeginWriteChunk(999);
    stream->WriteInteger(1);
    stream->EndWriteChunk();
    ASSERT_TRUE(later->WriteList(stream.get()));
    stream->Close();
  }
  const std::vector<std::uint8_t> tail = BytesOf(extra.get());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  const std::int32_t chunks = bytes[16] | (bytes[17] << 8);
  bytes[16] = std::uint8_t(chunks + 3);
  ASSERT_TRUE(LoadBytes(preset, bytes));
  EXPECT_EQ(FilesOf(preset.GetObjects()), "later=spaet.jpg");
}

TEST_F(ToolBoxPresetTest, ClearFreesObjectsAndPaths) {
  TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
  TPresetContents contents;
  contents.Paths = {TPath{0}};
  TToolBoxPreset preset;
  ASSERT_TRUE(LoadBytes(preset, PresetBytes(contents, objects.get())));
  ASSERT_NE(preset.GetObjects(), nullptr);
  preset.Clear();
  EXPECT_EQ(preset.GetObjects(), nullptr);
  EXPECT_TRUE(preset.FileObjectPaths.empty());
  EXPECT_EQ(preset.Title, contents.Title);
}

TEST_F(ToolBoxPresetTest, AssignFileNameResolvesAgainstThePresetAndFillsTheStoredPaths) {
  TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
  TPresetContents contents;
  // The picture, the frame, an object without file name, and paths that
  // reach nothing (past the end, below an object without children, empty).
  contents.Paths = {TPath{0}, TPath{1, 0}, TPath{2}, TPath{7}, TPath{0, 3}, TPath{1, 9}, TPath{}};
  const std::string file = WriteFile(Folder / "Rahmen.preset", PresetBytes(contents, objects.get()));
  TToolBoxPreset preset;
  ASSERT_TRUE(preset.LoadFromFile(file, false));
  ASSERT_EQ(preset.FileObjectPaths.size(), contents.Paths.size());

  preset.AssignFileName("/fotos/urlaub.jpg");
  EXPECT_EQ(FilesOf(preset.GetObjects()), "picture=/fotos/urlaub.jpg group [frame=/fotos/urlaub.jpg sound=" +
                                              Folder.Path() + "ton.wav] title");
}

TEST_F(ToolBoxPresetTest, AssignFileNameTakesTheStoredNameAndAnotherList) {
  TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
  TPresetContents contents;
  contents.StoredName = "/vorlagen/rahmen/Rahmen.preset";
  contents.Paths = {TPath{1, 1}};
  TToolBoxPreset preset;
  // Read from a stream: no file name, so the stored one gives the folder.
  ASSERT_TRUE(LoadBytes(preset, PresetBytes(contents, objects.get())));
  EXPECT_EQ(preset.FileName, "");
  TOwnedObject<TSlideShowObjectList> taken = preset.ExtractObjects();
  preset.AssignFileName("/musik/lied.mp3", taken.get());
  EXPECT_EQ(FilesOf(taken.get()),
            "picture=/vorlagen/rahmen/bilder/a.jpg group [frame=/rahmen/r.png sound=/musik/lied.mp3] title");

  // Without objects there is nothing to do.
  preset.AssignFileName("/musik/lied.mp3");
  EXPECT_EQ(preset.GetObjects(), nullptr);
}

TEST_F(ToolBoxPresetTest, TranslatesItsTextsFromTheTranslationSource) {
  TSimpleTranslation* translation = GetSimpleTranslation();
  ASSERT_NE(translation, nullptr);
  // The program's source is put back afterwards, also when the test fails.
  struct TSourceRestore {
    TSimpleTranslation* Translation;
    TStringList* Saved = nullptr;
    ~TSourceRestore() { Translation->SetSource(Saved, false); }
  } restore{translation};
  if (translation->GetSource() != nullptr) {
    restore.Saved = new TStringList;
    restore.Saved->Assign(translation->GetSource());
  }
  auto* source = new TStringList;
  source->SetText("[Rahmen.preset]\nTitle=Picture with frame\nDescription,Tip=A picture below a frame\n"
                  "[Other.preset]\nAuthor=Someone\n");
  translation->SetSource(source, false);

  TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
  const std::string file = WriteFile(Folder / "Rahmen.preset", PresetBytes(TPresetContents(), objects.get()));
  TToolBoxPreset preset;
  ASSERT_TRUE(preset.LoadFromFile(file, true));
  EXPECT_EQ(preset.Title, "Picture with frame");
  EXPECT_EQ(preset.Description, "A picture below a frame");
  // No text for the author: the stored one stays.
  EXPECT_EQ(preset.Author, "Jörg");

  // A preset without a section is not translated.
  const std::string untranslated = WriteFile(Folder / "Ohne.preset", PresetBytes(TPresetContents(), objects.get()));
  TToolBoxPreset other;
  ASSERT_TRUE(other.LoadFromFile(untranslated, true));
  EXPECT_EQ(other.Title, "Bild mit Rahmen");
  EXPECT_FALSE(other.Translate(untranslated));
  EXPECT_TRUE(other.Translate(file));
  EXPECT_EQ(other.Title, "Picture with frame");
}

}  // namespace
