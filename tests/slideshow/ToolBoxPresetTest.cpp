// Tool-box presets: what a written preset gives back, which files are
// refused, damaged files, translation, the file names a dropped file gives
// the preset's objects, and the preset's own writer, copies and paths.
#include "DocumentTestObjects.h"

#include "framework/SimpleTranslation.h"
#include "framework/TempFolder.h"
#include "slideshow/ChunkReading.h"
#include "slideshow/ToolBoxPreset.h"
#include "slideshow/UpdateList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file object that stores its file name, as real file-taking objects do.
class TPresetFileObject : public TFileTestObject {
  BV_CLASS(TPresetFileObject, TFileTestObject)
public:
  TPresetFileObject() = default;

  // The inherited part goes first and the file name last. ReadData takes them in the same order,
  // so a field added to one must be added at the same place in the other.
  bool WriteData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::WriteData(stream)) return false;
    stream->WriteString(File);
    return true;
  }
  bool ReadData(TOrvStreamWinTypes* stream) override {
    if (!Inherited::ReadData(stream)) return false;
    // GetString may raise when the data ends early or is damaged. The exception becomes False
    // here, so a bad file name is reported in the same way as a failed inherited read.
    try {
      File = stream->GetString();
      return true;
    } catch (...) {
      return false;
    }
  }
};

// Nothing here frees the object. The tests hand it straight to an object list.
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
    // The cast is unchecked, so a list passed in may hold only objects derived from
    // TListStoreObject. File objects are then told apart by InheritsFrom at run time.
    text += static_cast<TListStoreObject*>(obj)->Name;
    if (obj->InheritsFrom(ClassOf<TFileTestObject>())) text += "=" + static_cast<TFileTestObject*>(obj)->File;
    // A child list is shown in brackets even when it is empty, while an object without one adds
    // nothing. The tree of MakeObjects gives "picture=bilder/a.jpg group [frame=/rahmen/r.png
    // sound=ton.wav] title".
    if (TSlideShowObjectList* children = obj->GetChildList()) text += " [" + FilesOf(children) + "]";
  }
  return text;
}

// The defaults serve both as the input of PresetBytes and as the values the tests expect back. The
// default Paths are empty, which means no path chunk at all rather than a chunk with a count of
// zero.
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
  // The memory stream is declared outside the block, so the container stream is closed and gone
  // before the bytes are taken, and it never outlives the memory it writes to.
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
    stream->SetFileType(fileType);
    stream->SetFileVersion(version);
    stream->BeginWriteChunk(ToolBoxPresetInfoChunk);
    stream->BeginWriteSubChunk();
    // The order of the strings is the format: stored name, title, description, author, and then a
    // fifth string that is left empty. Swapping two of them would still load, but into the wrong
    // fields.
    stream->WriteString(contents.StoredName);
    stream->WriteString(contents.Title);
    stream->WriteString(contents.Description);
    stream->WriteString(contents.Author);
    stream->WriteString("");
    stream->EndWriteSubChunk();
    stream->EndWriteChunk();
    if (!contents.Paths.empty()) {
      stream->BeginWriteChunk(ToolBoxPresetPathsChunk);
      // The count comes before the paths. RefusesPathCountsTheChunkCannotHold builds the same
      // layout by hand.
      stream->WriteInteger(std::int32_t(contents.Paths.size()));
      for (const TPath& path : contents.Paths) WritePath(stream.get(), path);
      stream->EndWriteChunk();
    }
    // Null leaves the list chunks out altogether. A preset read from such bytes holds no list,
    // which is not the same as holding an empty one.
    if (objects != nullptr) {
      EXPECT_TRUE(objects->WriteList(stream.get()));
    }
    stream->Close();
  }
  return BytesOf(memory.get());
}

std::string WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The temporary stream is closed at the end of this statement, so the file is complete when its
  // path is returned. Opening it also cuts off earlier content, so a test can write a shorter file
  // over a longer one without an old tail remaining.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// The preset is not cleared here, so calling this twice on one preset shows what a second read
// replaces.
bool LoadBytes(TToolBoxPreset& preset, const std::vector<std::uint8_t>& bytes) {
  TBytes data;
  data.Data = bytes;
  TOwnedObject<TMemoryStream> memory = StreamOf(data);
  // The container stream is made inside the try block as well. An exception from its constructor,
  // for instance over a bad header, thus counts as a refused preset just like one from
  // LoadFromStream.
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
    // The class is registered after the base class has set up and is taken out before the base
    // class tears down, so the two steps nest.
    RegisterClass(ClassOf<TPresetFileObject>());
  }
  void TearDown() override {
    UnRegisterClass(ClassOf<TPresetFileObject>());
    DocumentTest::TearDown();
  }

  // picture=bilder/a.jpg, group [ frame=/rahmen/r.png, sound=ton.wav ], title
  static TOwnedObject<TSlideShowObjectList> MakeObjects() {
    // The path constants in the tests depend on this order: {0} is the picture, {1} the group, {1,
    // 0} the frame, {1, 1} the sound and {2} the title. The three file names cover a relative name
    // with a folder, an absolute name and a bare name. Changing the tree means changing the paths
    // and the expected texts below.
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
    list->Add(FileObject("picture", "bilder/a.jpg"));
    TListStoreCollection* group = StoredCollection("group");
    list->Add(group);
    // CreateChildList has to come first. The next line uses GetChildList to reach the list made
    // here.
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
  // The path {1, 1} leads to the sound inside the group, so a path of more than one step is read
  // back too.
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
  // The lower limit lies between 767 and 768. A higher version such as 900 is still read, so only
  // old versions are refused, while a wrong file type is refused even with a version that is
  // otherwise accepted.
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
    // A refused file leaves the preset without a file name and without objects, so neither can be
    // mistaken for the result of a successful read.
    EXPECT_EQ(preset.FileName, c.Read ? file : "");
    EXPECT_EQ(preset.GetObjects() != nullptr, c.Read);
  }
}

TEST_F(ToolBoxPresetTest, RefusesFilesThatAreNoPresets) {
  // One preset is used for all four attempts, so the check at the end also shows that none of the
  // failures left a file name behind.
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
  // The loop stops one short of the full length, because the whole file would load. It starts at
  // zero and also cuts exactly between two chunks, so the reader has to notice that chunks are
  // missing and not only that one is broken.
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
      // The byte belongs to a magic if one of the four-byte windows covering it reads "CHNK". For
      // a magic at bytes 40 to 43, at = 42 tries the starts 39 to 42 and matches at 40. The start
      // is held at 0 for the first three bytes, as the unsigned subtraction would wrap, and the
      // second condition keeps the window inside the data.
      for (std::size_t from = at >= 3 ? at - 3 : 0; from <= at && from + 4 <= bytes.size(); ++from)
        if (std::equal(bytes.begin() + std::ptrdiff_t(from), bytes.begin() + std::ptrdiff_t(from + 4), "CHNK"))
          return true;
      // The first four bytes are the container's own mark, "ORVF", and breaking that must make the
      // read fail too.
      return at < 4;
    }();
    // Integers are stored with the low byte first. In the highest byte of a count or length, 0x7F
    // gives a huge positive number and 0xFF a negative one, while 0x00 shortens values and clears
    // flags.
    for (std::uint8_t value : {std::uint8_t(0x00), std::uint8_t(0x7F), std::uint8_t(0xFF)}) {
      std::vector<std::uint8_t> damaged = bytes;
      // Writing the value that is already there damages nothing. Inside a magic the preset would
      // then load, and the expectation below would fail.
      if (damaged[at] == value) continue;
      damaged[at] = value;
      TToolBoxPreset preset;
      const bool read = LoadBytes(preset, damaged);
      // Outside a magic either answer is accepted, since a changed letter in a title still gives a
      // readable preset. There the test only requires that the call comes back.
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
  // The content is a count, then for each path its length and its indexes. The first case reads as
  // two paths, {0} and {1, 3}. In "more paths than the chunk holds" the count says 3 but only {0}
  // follows. The length 0x10000000 would need 1 GiB of indexes where four bytes are left, so
  // lengths must be checked against the chunk before memory is taken for them.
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
    // An empty object list follows the path chunk, so a good case ends with a list of no objects
    // rather than with none. There is no info chunk, and the good cases load without it.
    const TBytes chunks = TBytes().Chunk(ToolBoxPresetPathsChunk, c.Content).List(0);
    TBytes data;
    // The header takes 32 bytes: the mark and seven integers. Both lengths are therefore 32 plus
    // the chunks, and the 2 at offset 16 counts the path chunk and the list chunk.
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
  // The stranger is put between the picture and the group, so the reader has to step over it and
  // go on with the objects behind it.
  objects->Insert(1, NewObject<TListStoreStranger>());
  const std::string file = WriteFile(Folder / "fremd.preset", PresetBytes(TPresetContents(), objects.get()));
  TToolBoxPreset preset;
  ASSERT_TRUE(preset.LoadFromFile(file, false));
  // The expected text is written out, because the source list still contains the stranger.
  EXPECT_EQ(FilesOf(preset.GetObjects()),
            "picture=bilder/a.jpg group [frame=/rahmen/r.png sound=ton.wav] title");
}

TEST_F(ToolBoxPresetTest, ReadingAgainReplacesObjectsAndPaths) {
  TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
  TPresetContents contents;
  contents.Paths = {TPath{0}, TPath{1, 1}};
  TToolBoxPreset preset;
  // The same preset is read into throughout this test. Only then can leftovers of an earlier read
  // show up.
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
    // The chunks are written in embedded mode because they are appended to a container that
    // already has its header.
    TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(extra.get(), omEmbedded));
    stream->BeginWriteChunk(999);
    stream->WriteInteger(1);
    stream->EndWriteChunk();
    ASSERT_TRUE(later->WriteList(stream.get()));
    stream->Close();
  }
  const std::vector<std::uint8_t> tail = BytesOf(extra.get());
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  // The chunk count sits at offset 16, low byte first. Three are added: chunk 999 and the two that
  // the list with its single object writes. Only the lowest byte is stored back, so the sum has to
  // stay below 256, which limits how far MakeObjects can grow.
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
  // Clear drops the objects and the paths but keeps the texts, as the title check below shows.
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
  // Paths that reach nothing are kept when the preset is read. They are passed over only when a
  // file name is assigned.
  ASSERT_EQ(preset.FileObjectPaths.size(), contents.Paths.size());

  preset.AssignFileName("/fotos/urlaub.jpg");
  // The picture and the frame are reached by {0} and {1, 0} and take the new name. No path leads
  // to the sound, so it keeps its own file, but its relative name is made absolute with the
  // preset's folder.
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
  // The list is passed in, but the paths still come from the preset, so extracting the objects
  // must not clear them. The stored name turns "bilder/a.jpg" into
  // "/vorlagen/rahmen/bilder/a.jpg", while the frame's absolute name stays as it is.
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
    // A copy is kept rather than the pointer, so putting it back does not depend on what SetSource
    // does with the list it replaces. If there was no source, Saved stays null and null is set
    // again.
    restore.Saved = new TStringList;
    restore.Saved->Assign(translation->GetSource());
  }
  auto* source = new TStringList;
  // A section is named after the file without its folder. The key "Description,Tip" supplies the
  // description, and the author under Other.preset must not reach a preset from another file.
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
  // Translate answers whether a section was found for the name it is given. That name need not be
  // the preset's own file: the next call uses the section of Rahmen.preset on the preset loaded
  // from Ohne.preset.
  EXPECT_FALSE(other.Translate(untranslated));
  EXPECT_TRUE(other.Translate(file));
  EXPECT_EQ(other.Title, "Picture with frame");
}

// The ids of the top-level chunks of a container file, in order, and its
// file type and version.
struct TFileLayout {
  std::int32_t FileType = 0;
  std::int32_t Version = 0;
  std::vector<std::int32_t> Ids;
};

std::string ReadFile(const std::string& path) {
  // The file is opened in binary mode so that comparisons see the bytes unchanged. A file that
  // cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TFileLayout LayoutOf(const std::string& file) {
  TFileLayout layout;
  TOwnedObject<TOrvFileWinTypes> stream(NewObject<TOrvFileWinTypes>(file, omRead));
  layout.FileType = stream->GetFileType();
  layout.Version = stream->GetFileVersion();
  WalkTopLevelChunks(stream.get(), [&](const TChunkHeader& header, std::int64_t) -> std::int32_t {
    layout.Ids.push_back(header.Id);
    // Returning 0 lets the walk go on to the next chunk.
    return 0;
  });
  return layout;
}

TEST_F(ToolBoxPresetTest, WritesThePathChunkOnlyForFileTakingObjects) {
  struct TCase {
    const char* Name;
    // The cases hold functions instead of lists, so each tree is built in its own round of the
    // loop.
    std::function<TOwnedObject<TSlideShowObjectList>()> Objects;
    std::vector<TPath> Paths;
  };
  const TCase cases[] = {
      // Only top-level objects count: the frame and the sound lie in the group.
      {"a file object at the top", [] { return MakeObjects(); }, {TPath{0}}},
      {"file objects below the top only",
       [] {
         TOwnedObject<TSlideShowObjectList> list = MakeObjects();
         // Without the picture only the group and the title are left at the top, and neither takes
         // a file. The expected paths are therefore empty although the group still holds two file
         // objects.
         list->Delete(0);
         return list;
       },
       {}},
      {"two file objects around others",
       [] {
         TOwnedObject<TSlideShowObjectList> list = MakeObjects();
         // The new object comes after picture, group and title, so its path is {3}.
         list->Add(FileObject("last", "z.jpg"));
         return list;
       },
       {TPath{0}, TPath{3}}},
      {"no objects", [] { return TOwnedObject<TSlideShowObjectList>(); }, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOwnedObject<TSlideShowObjectList> objects = c.Objects();
    TToolBoxPreset source;
    ASSERT_TRUE(LoadBytes(source, PresetBytes(TPresetContents(), objects.get())));
    // Stale paths go.
    source.FileObjectPaths = {TPath{5}, TPath{1, 1}};
    source.CollectFileObjectPaths();
    EXPECT_EQ(source.FileObjectPaths, c.Paths);

    const std::string file = Folder / "Vorlage.preset";
    ASSERT_TRUE(source.SaveToFile(file));
    const TFileLayout layout = LayoutOf(file);
    EXPECT_EQ(layout.FileType, SlideShowFileType);
    EXPECT_EQ(layout.Version, SlideShowFileVersion);
    ASSERT_FALSE(layout.Ids.empty());
    EXPECT_EQ(layout.Ids[0], ToolBoxPresetInfoChunk);
    // Without paths the chunk is left out instead of being written with a count of zero. When it
    // is there, it comes directly after the info chunk.
    EXPECT_EQ(std::count(layout.Ids.begin(), layout.Ids.end(), ToolBoxPresetPathsChunk), c.Paths.empty() ? 0 : 1);
    if (!c.Paths.empty()) {
      EXPECT_EQ(layout.Ids[1], ToolBoxPresetPathsChunk);
    }
    // The count is compared with zero and not with one, because a group's children are stored in a
    // list chunk of their own.
    EXPECT_EQ(std::count(layout.Ids.begin(), layout.Ids.end(), SlideShowListChunk) > 0, objects != nullptr);

    TToolBoxPreset read;
    ASSERT_TRUE(read.LoadFromFile(file, false));
    EXPECT_EQ(read.FileObjectPaths, c.Paths);
  }
}

TEST_F(ToolBoxPresetTest, SavedPresetsLoadEqual) {
  TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
  TPresetContents contents;
  contents.Paths = {TPath{0}, TPath{1, 1}};
  const std::string original = WriteFile(Folder / "Rahmen.preset", PresetBytes(contents, objects.get()));
  TToolBoxPreset preset;
  ASSERT_TRUE(preset.LoadFromFile(original, false));
  preset.Title = "Neuer Titel";
  preset.Description = "";
  preset.Author = "Ünal, Zoë";

  const std::string copy = Folder / "Kopie.preset";
  // SaveToFile writes the paths as they stand. Collecting them here would lose {1, 1}, which
  // CollectFileObjectPaths does not produce, and the comparison of the paths below would fail.
  ASSERT_TRUE(preset.SaveToFile(copy));
  TToolBoxPreset read;
  ASSERT_TRUE(read.LoadFromFile(copy, false));
  // The name stored is the file the preset came from.
  EXPECT_EQ(read.StoredName, original);
  EXPECT_EQ(read.FileName, copy);
  EXPECT_EQ(read.Title, "Neuer Titel");
  EXPECT_EQ(read.Description, "");
  EXPECT_EQ(read.Author, "Ünal, Zoë");
  EXPECT_EQ(read.FileObjectPaths, contents.Paths);
  ASSERT_NE(read.GetObjects(), nullptr);
  EXPECT_EQ(FilesOf(read.GetObjects()), FilesOf(objects.get()));

  // Written again, the bytes are the same but for the stored name.
  read.FileName = original;
  const std::string again = Folder / "Nochmal.preset";
  ASSERT_TRUE(read.SaveToFile(again));
  EXPECT_EQ(ReadFile(again), ReadFile(copy));
}

TEST_F(ToolBoxPresetTest, AFailedSaveLeavesTheOldFile) {
  TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
  TToolBoxPreset preset;
  ASSERT_TRUE(LoadBytes(preset, PresetBytes(TPresetContents(), objects.get())));
  const std::string file = Folder.Write("Alt.preset", "alter Inhalt");
  for (int failure : {1, 2}) {
    SCOPED_TRACE(failure == 1 ? "object answers False" : "object raises");
    // The title is the last object at the top level, so the failure comes when the chunks before
    // it have been written. The old content can survive only if the target is left alone until the
    // writing has succeeded.
    static_cast<TListStoreObject*>(preset.GetObjects()->Items(2))->FailWrite = failure;
    EXPECT_FALSE(preset.SaveToFile(file));
    EXPECT_EQ(ReadFile(file), "alter Inhalt");
  }
  // With the failure switched off the same preset can be saved again. A folder that does not exist
  // still makes the save fail, and the last call shows that the old file can be replaced.
  static_cast<TListStoreObject*>(preset.GetObjects()->Items(2))->FailWrite = 0;
  EXPECT_FALSE(preset.SaveToFile(Folder / "fehlt/Neu.preset"));
  EXPECT_TRUE(preset.SaveToFile(file));
}

TEST_F(ToolBoxPresetTest, ClonesAreEqualAndIndependent) {
  TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
  TPresetContents contents;
  contents.Paths = {TPath{0}, TPath{1, 0}};
  const std::string file = WriteFile(Folder / "Rahmen.preset", PresetBytes(contents, objects.get()));
  TToolBoxPreset preset;
  ASSERT_TRUE(preset.LoadFromFile(file, false));

  TOwnedObject<TToolBoxPreset> clone = preset.Clone();
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->Title, preset.Title);
  EXPECT_EQ(clone->Description, preset.Description);
  EXPECT_EQ(clone->Author, preset.Author);
  EXPECT_EQ(clone->FileObjectPaths, preset.FileObjectPaths);
  ASSERT_NE(clone->GetObjects(), nullptr);
  // The lists must be two different ones, or changing the clone would change the original and both
  // would own the same objects.
  EXPECT_NE(clone->GetObjects(), preset.GetObjects());
  EXPECT_EQ(FilesOf(clone->GetObjects()), FilesOf(preset.GetObjects()));
  // The clone knows the file it came from, so its relative names resolve
  // against that folder, also when it is cloned once more.
  EXPECT_EQ(clone->StoredName, file);
  TOwnedObject<TToolBoxPreset> second = clone->Clone();
  EXPECT_EQ(second->StoredName, file);
  second->AssignFileName("/fotos/x.jpg");
  EXPECT_EQ(FilesOf(second->GetObjects()),
            "picture=/fotos/x.jpg group [frame=/fotos/x.jpg sound=" + Folder.Path() + "ton.wav] title");
  // ... and the original's objects are untouched.
  EXPECT_EQ(FilesOf(preset.GetObjects()), FilesOf(objects.get()));

  // A preset without objects clones without objects.
  TToolBoxPreset empty;
  empty.Title = "Leer";
  TOwnedObject<TToolBoxPreset> emptyClone = empty.Clone();
  EXPECT_EQ(emptyClone->Title, "Leer");
  EXPECT_EQ(emptyClone->GetObjects(), nullptr);
}

TEST_F(ToolBoxPresetTest, AssignReplacesEverythingOrNothing) {
  TOwnedObject<TSlideShowObjectList> objects = MakeObjects();
  TPresetContents contents;
  contents.Paths = {TPath{0}};
  TToolBoxPreset target;
  ASSERT_TRUE(LoadBytes(target, PresetBytes(contents, objects.get())));

  // A source without objects and paths leaves none of the target's.
  TToolBoxPreset bare;
  bare.Title = "Nur Text";
  target.Assign(&bare);
  EXPECT_EQ(target.Title, "Nur Text");
  // The empty author of the source replaces the old one. Assigning copies empty texts too and does
  // not merge the two presets.
  EXPECT_EQ(target.Author, "");
  EXPECT_EQ(target.GetObjects(), nullptr);
  EXPECT_TRUE(target.FileObjectPaths.empty());

  // Assigned itself, a preset stays as it was.
  TToolBoxPreset self;
  ASSERT_TRUE(LoadBytes(self, PresetBytes(contents, objects.get())));
  // Dropping the target's content before reading the source would empty the preset here, as both
  // are the same object.
  self.Assign(&self);
  EXPECT_EQ(self.Title, contents.Title);
  EXPECT_EQ(self.FileObjectPaths, contents.Paths);
  ASSERT_NE(self.GetObjects(), nullptr);
  EXPECT_EQ(FilesOf(self.GetObjects()), FilesOf(objects.get()));

  // A source that cannot write itself changes nothing.
  static_cast<TListStoreObject*>(self.GetObjects()->Items(2))->FailWrite = 2;
  // The title of self differs from "Nur Text" and self has objects, so a partly done assignment
  // would show in one of the two checks.
  target.Assign(&self);
  EXPECT_EQ(target.Title, "Nur Text");
  EXPECT_EQ(target.GetObjects(), nullptr);
  // Null is accepted as a source and leaves the preset unchanged.
  target.Assign(nullptr);
  EXPECT_EQ(target.Title, "Nur Text");
}

}  // namespace
