// Whole documents in the container form: the chunks written, what the reader
// makes of them (also of old, new and damaged files), extra data, files, the
// clipboard, and undoing the edits a document records.
#include "DocumentTestObjects.h"

#include "framework/ClipboardFormats.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The 32-byte container header of a document (or of a nested container).
TBytes Header(std::int32_t size, std::int32_t chunks, std::int32_t version = SlideShowFileVersion) {
  // Eight fields of four bytes. The size counts the header too, so an empty container says 32, and
  // it appears twice, as the second and the seventh field.
  TBytes bytes;
  bytes.Raw({'O', 'R', 'V', 'F'}).I32(size).I32(65538).I32(SlideShowFileType).I32(chunks).I32(version);
  return bytes.I32(size).I32(0);
}

// Documents as bytes: header and chunks assembled by hand.
TBytes Document(const TBytes& chunks, std::int32_t count, std::int32_t version = SlideShowFileVersion) {
  // The size is worked out here, but the caller must state the count. A list chunk and its objects
  // count separately: a list of one object makes 2 chunks. Chunks nested in a block do not count.
  TBytes bytes = Header(std::int32_t(32 + chunks.Data.size()), count, version);
  return bytes.Add(chunks);
}

// An object chunk of a TListStoreObject; before version 776 the base data
// are Active alone.
TBytes ObjectChunk(const std::string& className, const std::string& name, std::int32_t duration,
                   std::int32_t version = SlideShowFileVersion) {
  const TBytes base = version >= 776 ? BaseData(true) : TBytes().Byte(1);
  return TBytes().Chunk(SlideShowObjectChunk, TBytes().Str(className).Add(base).I32(duration).Str(name));
}

std::vector<std::uint8_t> SavedDocument(TSlideShow* show) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  EXPECT_TRUE(show->SaveToStream(memory.get()));
  return BytesOf(memory.get());
}

// Answers the rs flags of the read. Objects may have arrived in show even when rsComplete is
// missing, so tests look at both.
std::int32_t Load(TSlideShow* show, const std::vector<std::uint8_t>& bytes) {
  TBytes data;
  data.Data = bytes;
  TOwnedObject<TMemoryStream> memory = StreamOf(data);
  return show->LoadFromStream(memory.get());
}

// The ids of the top-level chunks of a document, in order.
std::vector<std::int32_t> ChunkIds(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::int32_t> ids;
  // Puts the value together from its lowest byte upwards, independent of the byte order of the
  // machine.
  auto i32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(bytes[at + i]) << (8 * i);
    return std::int32_t(v);
  };
  // A chunk starts with a 12-byte header: marker, id at offset 4, length at offset 8. The length
  // includes the header, so adding it leads to the next chunk and steps over a nested container as
  // a whole. This relies on lengths that are never 0, as the writer produces them.
  for (std::size_t at = 32; at + 12 <= bytes.size(); at += std::size_t(i32(at + 8))) ids.push_back(i32(at + 4));
  return ids;
}

// The names of all objects, depth first.
std::vector<std::string> FlatNames(TSlideShow* show) {
  std::vector<std::string> names;
  // Passing null starts the walk and a null answer ends it. The cast is unchecked, so the tree
  // must hold nothing but TListStoreObject and classes derived from it.
  for (TSlideShowObject* obj = show->GetNextObject(nullptr); obj; obj = show->GetNextObject(obj))
    names.push_back(static_cast<TListStoreObject*>(obj)->Name);
  return names;
}

// Handles the extra-data block as the browser does: keeps what chunk 1281
// says, passes every other chunk on to be kept.
struct TExtraDataHandler {
  std::string ViewStates;
  // The callback keeps a pointer to this handler, so the handler has to stay at its place for as
  // long as show may read.
  void Attach(TSlideShow* show) {
    show->OnReadExtraData = [this](TObject*, TOrvStreamWinTypes* stream) {
      for (std::int32_t i = 0; i < stream->ChunkCount(); ++i) {
        TChunkHeader header;
        stream->BeginReadChunk(header);
        if (header.Id == 1281)
          ViewStates = stream->GetString();
        else
          stream->DoUnknownChunk(header);
        // Closes the chunk in both branches, so that the next BeginReadChunk starts at the
        // following header.
        stream->EndReadChunk();
      }
    };
  }
};

class DocumentStorageTest : public DocumentTest {
protected:
  // The tree of MakeTree with thumbnails on a (top level) and c1 (a child),
  // settings values and a file name.
  TOwnedObject<TSlideShow> MakeFullDocument() {
    // MakeTree gives a, c, b, f at the top level. Inserting ta at 1 moves c to index 2, which is
    // why the child list is taken from Items(2) afterwards.
    TOwnedObject<TSlideShowObjectList> tree = MakeTree();
    auto* thumbA = NewObject<TThumbTestObject>();
    thumbA->Name = "ta";
    thumbA->Thumbnail = "thumbnail of ta";
    tree->Insert(1, thumbA);
    auto* thumbChild = NewObject<TThumbTestObject>();
    thumbChild->Name = "tc";
    thumbChild->Thumbnail = "thumbnail of tc";
    tree->Items(2)->GetChildList()->Add(thumbChild);
    TOwnedObject<TSlideShow> show = MakeDocument(tree.get());
    SettingsOf(show.get())->Number = 17;
    SettingsOf(show.get())->Text = "Urlaub";
    return show;
  }
};

TEST_F(DocumentStorageTest, AnEmptyDocumentIsItsSettingsAnEmptyListAndAnEmptyExtraDataBlock) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  TBytes chunks;
  // The content is the class name, then the default Number and Text of the settings.
  chunks.Chunk(SlideShowSettingsChunk, TBytes().Str("TDocTestSettings").I32(0).Str(""));
  chunks.List(0);
  // The block is written even with no handler attached, as a nested container of its header alone.
  chunks.Chunk(SlideShowExtraDataChunk, Header(32, 0));
  EXPECT_EQ(SavedDocument(show.get()), Document(chunks, 3).Data);
  // The list chunk is 16 bytes long: header and count.
  EXPECT_EQ(chunks.Data[40 + 8], 16);
}

TEST_F(DocumentStorageTest, WriteThenReadRestoresTheDocument) {
  TOwnedObject<TSlideShow> show = MakeFullDocument();
  show->OnWriteExtraData = [](TObject*, TOrvStreamWinTypes* stream) {
    stream->BeginWriteChunk(1281);
    stream->WriteString("view states");
    stream->EndWriteChunk();
  };
  // A collection is followed directly by the list chunk of its children, even an empty one: 1025,
  // 1026 with nothing behind it is e. The objects after it belong to the enclosing list again, so
  // the order of chunks alone, with the counts in the lists, carries the tree.
  const std::vector<std::uint8_t> bytes = SavedDocument(show.get());
  // Settings, the lists with their objects in tree order, the thumbnails
  // depth first, the extra data.
  EXPECT_EQ(ChunkIds(bytes), (std::vector<std::int32_t>{1040, 1026, 1025, 1025, 1025, 1026, 1025, 1025, 1026, 1025,
                                                        1026, 1025, 1025, 1025, 1025, 1027, 1027, 1280}));

  TOwnedObject<TSlideShow> read(NewObject<TSlideShow>());
  TExtraDataHandler handler;
  handler.Attach(read.get());
  EXPECT_EQ(Load(read.get(), bytes), rsComplete);
  EXPECT_EQ(TreeOf(read->Objects()), "a ta c[c1 e[] d[d1] tc] -b f");
  EXPECT_EQ(TreeOf(read->Objects()), TreeOf(show->Objects()));
  std::vector<TGUID> written, restored;
  CollectGuids(show->Objects(), written);
  CollectGuids(read->Objects(), restored);
  // Equal ids show that the objects kept their identity and were not given new ones on reading.
  EXPECT_EQ(restored, written);
  EXPECT_EQ(static_cast<TThumbTestObject*>(read->Objects()->Items(1))->Thumbnail, "thumbnail of ta");
  // The path runs from the top: index 2 is c, index 3 its fourth child, tc.
  EXPECT_EQ(static_cast<TThumbTestObject*>(read->Objects()->FindByPath(TPath{2, 3}))->Thumbnail, "thumbnail of tc");
  EXPECT_EQ(SettingsOf(read.get())->Number, 17);
  EXPECT_EQ(SettingsOf(read.get())->Text, "Urlaub");
  EXPECT_EQ(handler.ViewStates, "view states");
  EXPECT_EQ(static_cast<TListStoreObject*>(read->Objects()->FindByPath(TPath{2, 0}))->Duration, 2500);
  // Reading marks nothing as changed.
  EXPECT_EQ(read->Changes()->Count(), 0);
  EXPECT_FALSE(read->UndoList()->CanUndo());
  // Written again, the same bytes (the view states are the handler's and
  // are not written back).
  read->OnWriteExtraData = show->OnWriteExtraData;
  EXPECT_EQ(SavedDocument(read.get()), bytes);
}

TEST_F(DocumentStorageTest, ExtraDataOthersWroteAreKeptOnlyWithAHandler) {
  // The extra-data block holds 1281 and a chunk of some other program part.
  TBytes nestedChunks;
  // The handler consumes 1281; 4711 goes through DoUnknownChunk and must end up in ExtraData.
  nestedChunks.Chunk(1281, TBytes().Str("states")).Chunk(4711, TBytes().I32(99).Str("fremd"));
  TBytes chunks;
  chunks.List(0);
  chunks.Chunk(SlideShowExtraDataChunk,
               Header(std::int32_t(32 + nestedChunks.Data.size()), 2).Add(nestedChunks));
  // Two chunks, the list and the block; the two inside the block are counted by its own header.
  const TBytes document = Document(chunks, 2);

  TOwnedObject<TSlideShow> withHandler(NewObject<TSlideShow>());
  TExtraDataHandler handler;
  handler.Attach(withHandler.get());
  EXPECT_EQ(Load(withHandler.get(), document.Data), rsComplete);
  EXPECT_EQ(handler.ViewStates, "states");
  ASSERT_EQ(withHandler->ExtraData()->Count(), 1);
  EXPECT_EQ(withHandler->ExtraData()->Items(0)->Id, 4711);
  // Written back unchanged inside the block.
  const std::vector<std::uint8_t> again = SavedDocument(withHandler.get());
  TOwnedObject<TSlideShow> reread(NewObject<TSlideShow>());
  TExtraDataHandler second;
  second.Attach(reread.get());
  EXPECT_EQ(Load(reread.get(), again), rsComplete);
  ASSERT_EQ(reread->ExtraData()->Count(), 1);
  // The kept stream holds the content without the chunk header: the number 99, the length of the
  // text, and its 5 letters.
  EXPECT_EQ(reread->ExtraData()->Items(0)->Stream->GetSize(), 4 + 4 + 5);

  TOwnedObject<TSlideShow> withoutHandler(NewObject<TSlideShow>());
  EXPECT_EQ(Load(withoutHandler.get(), document.Data), rsComplete);
  // With no handler nobody passes the chunks on, so the whole block is dropped, yet the document
  // still counts as complete.
  EXPECT_EQ(withoutHandler->ExtraData()->Count(), 0);
}

TEST_F(DocumentStorageTest, VersionsAndUnknownClassesSetTheFlags) {
  auto chunksOf = [](std::int32_t version) {
    TBytes chunks;
    chunks.List(3);
    chunks.Add(ObjectChunk("TListStoreObject", "a", 1, version));
    chunks.Add(ObjectChunk("TListStoreStranger", "x", 2, version));
    chunks.Add(ObjectChunk("TListStoreObject", "b", 3, version));
    return chunks;
  };
  // The versions sit on both sides of the limits: 767 is refused with nothing read, 768 to 778 are
  // read plainly, and 779 is read as well but flagged as newer. The stranger between a and b must
  // be skipped without disturbing b.
  struct Case {
    std::int32_t version;
    std::int32_t flags;
    const char* tree;
  };
  const Case cases[] = {
      {767, rsOlderFormat, ""},
      {768, rsComplete | rsUnknownClasses, "a b"},
      {778, rsComplete | rsUnknownClasses, "a b"},
      {779, rsComplete | rsNewerVersion | rsUnknownClasses, "a b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    // The count of 4 is the list chunk and three objects; the list's own count of 3 includes the
    // object of the unknown class.
    EXPECT_EQ(Load(show.get(), Document(chunksOf(c.version), 4, c.version).Data), c.flags);
    EXPECT_EQ(TreeOf(show->Objects()), c.tree);
  }
  // Another file type: nothing.
  TBytes other = Document(chunksOf(SlideShowFileVersion), 4);
  // Byte 12 is the lowest byte of the file type, the fourth field of the header.
  other.Data[12] = 0x02;
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  EXPECT_EQ(Load(show.get(), other.Data), 0);
  EXPECT_EQ(show->Objects()->GetCount(), 0);
}

TEST_F(DocumentStorageTest, SettingsAndThumbnailsThatFindNoPlaceAreIgnored) {
  TBytes thumbnail;
  // The length counts itself: 4 + 4 for the string length + 10 letters = 18.
  thumbnail.I32(18).Str("thumbnail!");  // a sub-chunk holding a string
  TBytes chunks;
  // The three numbers have no reader, and the chunk length lets them be passed over. Taken by
  // mistake, they would show up in Number below.
  chunks.Chunk(SlideShowSettingsChunk, TBytes().Str("TNoSuchSettings").I32(1).I32(2).I32(3));
  chunks.List(1);
  chunks.Add(TBytes().Chunk(SlideShowObjectChunk, TBytes().Str("TThumbTestObject").Add(BaseData(true)).I32(5).Str("t")));
  // No object at 1, none at 0.0.
  chunks.Chunk(SlideShowThumbnailChunk, TBytes().I32(1).I32(1).Add(thumbnail));
  // A thumbnail names its object by a path: the number of steps, then the indexes. Here 2, 0, 0
  // asks for a child of an object that has none; the next chunk, 1, 0, is the one that fits.
  chunks.Chunk(SlideShowThumbnailChunk, TBytes().I32(2).I32(0).I32(0).Add(thumbnail));
  chunks.Chunk(SlideShowThumbnailChunk, TBytes().I32(1).I32(0).Add(thumbnail));
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  const std::int32_t flags = Load(show.get(), Document(chunks, 6).Data);
  // Unlike an unknown object class, an unknown settings class does not set rsUnknownClasses.
  EXPECT_EQ(flags, rsComplete);
  ASSERT_EQ(show->Objects()->GetCount(), 1);
  EXPECT_EQ(static_cast<TThumbTestObject*>(show->Objects()->Items(0))->Thumbnail, "thumbnail!");
  EXPECT_EQ(SettingsOf(show.get())->Number, 0);
}

TEST_F(DocumentStorageTest, FailuresWhileWritingStopAsTheFormatOrdersThem) {
  // A failing thumbnail fails the document and leaves out the extra data,
  // but the other thumbnails are still written.
  TOwnedObject<TSlideShow> show = MakeFullDocument();
  static_cast<TThumbTestObject*>(show->Objects()->Items(1))->FailThumbnail = true;
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  EXPECT_FALSE(show->SaveToStream(memory.get()));
  std::vector<std::int32_t> ids = ChunkIds(BytesOf(memory.get()));
  // Both ta and tc are counted: the chunk of the failing thumbnail is already begun when the
  // failure comes.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), SlideShowThumbnailChunk), 2);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), SlideShowExtraDataChunk), 0);

  // Failing settings stop at once.
  show = MakeFullDocument();
  SettingsOf(show.get())->FailWrite = true;
  // A fresh stream is needed, since ChunkIds would otherwise find the chunks of the save before.
  memory.reset(NewObject<TMemoryStream>());
  EXPECT_FALSE(show->SaveToStream(memory.get()));
  // The settings chunk itself stays behind in the stream, and nothing follows it.
  EXPECT_EQ(ChunkIds(BytesOf(memory.get())), (std::vector<std::int32_t>{1040}));

  // A failing object stops before thumbnails and extra data.
  show = MakeFullDocument();
  static_cast<TListStoreObject*>(show->Objects()->Items(0))->FailWrite = 2;
  memory.reset(NewObject<TMemoryStream>());
  EXPECT_FALSE(show->SaveToStream(memory.get()));
  ids = ChunkIds(BytesOf(memory.get()));
  EXPECT_EQ(std::count(ids.begin(), ids.end(), SlideShowThumbnailChunk), 0);
}

TEST_F(DocumentStorageTest, DamagedDocumentsKeepWhatWasReadWithoutTheCompleteFlag) {
  TOwnedObject<TSlideShow> full = MakeFullDocument();
  const std::vector<std::uint8_t> bytes = SavedDocument(full.get());
  const std::vector<std::string> all = FlatNames(full.get());
  // Cut anywhere: never a crash, never complete, the objects before the cut
  // kept in order.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    TExtraDataHandler handler;
    handler.Attach(show.get());
    const std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
    const std::int32_t flags = Load(show.get(), part);
    EXPECT_EQ(flags & rsComplete, 0);
    const std::vector<std::string> read = FlatNames(show.get());
    // Has to hold before the comparison, because std::equal reads as many names from all as read
    // contains.
    ASSERT_LE(read.size(), all.size());
    EXPECT_TRUE(std::equal(read.begin(), read.end(), all.begin()));
  }

  // Chunks shorter than their header, a list chunk without count, a length
  // beyond the file.
  struct Case {
    const char* what;
    TBytes chunks;
  };
  TBytes shortChunk;
  // A length of 8 is less than the 12 bytes of the header it should include.
  shortChunk.Raw({'C', 'H', 'N', 'K'}).I32(SlideShowSettingsChunk).I32(8);
  TBytes countless;
  countless.Chunk(SlideShowListChunk, TBytes());
  TBytes overlong;
  // Claims a length of 2 to the power of 30 with 4 bytes of content present.
  overlong.Raw({'C', 'H', 'N', 'K'}).I32(4711).I32(1 << 30).I32(0);
  TBytes longPath;
  // Announces 1000 path steps and holds one.
  longPath.Chunk(SlideShowThumbnailChunk, TBytes().I32(1000).I32(0));
  for (const Case& c : {Case{"short", shortChunk}, Case{"countless", countless}, Case{"overlong", overlong},
                        Case{"path longer than its chunk", longPath}}) {
    SCOPED_TRACE(c.what);
    TBytes chunks = c.chunks;
    // A sound list with one object follows the damage. It must not be read, because reading ends
    // at the first chunk that is wrong.
    chunks.List(1).Add(ObjectChunk("TListStoreObject", "after", 1));
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    EXPECT_EQ(Load(show.get(), Document(chunks, 3).Data) & rsComplete, 0);
    EXPECT_EQ(show->Objects()->GetCount(), 0);
  }
}

class DocumentFileTest : public DocumentStorageTest {
protected:
  void SetUp() override {
    DocumentStorageTest::SetUp();
    // The process id keeps test programs that run at the same time out of each other's folders.
    Folder = std::filesystem::temp_directory_path() / ("brisvue-doc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override {
    // Removes the folder with whatever a failed test left in it, before the base class takes down
    // its own part.
    std::filesystem::remove_all(Folder);
    DocumentStorageTest::TearDown();
  }
  static std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path Folder;
};

TEST_F(DocumentFileTest, DocumentFilesAreWrittenSafelyAndNamedWhenReadWhole) {
  const std::filesystem::path file = Folder / "show.qelt";
  TOwnedObject<TSlideShow> show = MakeFullDocument();
  ASSERT_TRUE(show->SaveSlideShowToFile(file.string()));
  // Saving alone does not give the document a file name.
  EXPECT_EQ(show->GetFileName(), "");
  const std::string good = Contents(file);

  // A save that fails leaves the old file as it was.
  SettingsOf(show.get())->FailWrite = true;
  EXPECT_FALSE(show->SaveSlideShowToFile(file.string()));
  EXPECT_EQ(Contents(file), good);
  // The old file is the one entry left, so the failed save has left no half-written file beside
  // it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder), {}), 1);

  TOwnedObject<TSlideShow> read(NewObject<TSlideShow>());
  int named = 0;
  read->OnFileNameChanged = [&](TObject*) { ++named; };
  EXPECT_EQ(read->LoadFromFile(file.string()), rsComplete);
  EXPECT_EQ(read->GetFileName(), file.string());
  EXPECT_EQ(named, 1);
  EXPECT_EQ(TreeOf(read->Objects()), TreeOf(show->Objects()));

  // A missing file gives 0; a damaged one keeps the name it had.
  TOwnedObject<TSlideShow> missing(NewObject<TSlideShow>());
  EXPECT_EQ(missing->LoadFromFile((Folder / "none.qelt").string()), 0);
  const std::filesystem::path cut = Folder / "cut.qelt";
  {
    // The inner block closes the stream, so the bytes are in the file before LoadFromFile opens
    // it.
    std::ofstream out(cut, std::ios::binary);
    // The extra-data block at the end takes 12 + 32 = 44 bytes, so 20 fewer cuts into its nested
    // header. All objects and thumbnails are still whole, yet the file must not count as complete.
    out << good.substr(0, good.size() - 20);
  }
  TOwnedObject<TSlideShow> damaged(NewObject<TSlideShow>());
  EXPECT_EQ(damaged->LoadFromFile(cut.string()) & rsComplete, 0);
  EXPECT_EQ(damaged->GetFileName(), "");
}

// --- clipboard ---

QString ObjectListMime() {
  return QString::fromStdString(ClipboardFormatMimeType(ClipboardFormatRegistrationName(pcfSlideShowObjectList, 0)));
}

TEST_F(DocumentStorageTest, CopiedObjectsArePastedAsOneUndoStep) {
  TOwnedObject<TSlideShow> source = MakeFullDocument();
  TOwnedObject<TSlideShowObjectList> selection(NewObject<TSlideShowObjectList>(nullptr, false));
  // Added against the order of the tree, to show that pasting follows the order of the selection:
  // c comes before a.
  selection->Add(source->Objects()->Items(2));  // c with its children
  selection->Add(source->Objects()->Items(0));  // a
  ASSERT_TRUE(selection->CopyToClipboard());
  ASSERT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(ObjectListMime()));

  TOwnedObject<TSlideShow> target(NewObject<TSlideShow>());
  target->Objects()->Add(Stored("x"));
  target->Objects()->Add(Stored("y"));
  ASSERT_TRUE(target->Objects()->PasteFromClipboard(1, true));
  EXPECT_EQ(TreeOf(target->Objects()), "x c[c1 e[] d[d1] tc] a y");
  // One step; change records for the objects inserted at every level.
  EXPECT_EQ(target->UndoList()->GetStepCount(), 1);
  int inserted = 0;
  for (int i = 0; i < target->Changes()->Count(); ++i)
    if (target->Changes()->GetChange(i).Kind == ckInserted) ++inserted;
  // c, c1, e, d, d1, tc and a: children count one by one, though the undo list holds a single
  // step.
  EXPECT_EQ(inserted, 7);

  ASSERT_TRUE(target->UndoList()->Undo());
  EXPECT_EQ(TreeOf(target->Objects()), "x y");

  // Appending, without change records.
  target->ClearChanges();
  ASSERT_TRUE(target->Objects()->PasteAppend(false));
  EXPECT_EQ(TreeOf(target->Objects()), "x y c[c1 e[] d[d1] tc] a");
  EXPECT_EQ(target->Changes()->Count(), 0);
}

TEST_F(DocumentStorageTest, ClipboardDataThatAreNoObjectListInsertNothing) {
  TOwnedObject<TSlideShow> target(NewObject<TSlideShow>());
  QGuiApplication::clipboard()->setText("Kein Objekt");
  // Plain text offers no object list at all, which counts as success with nothing to insert. Data
  // in the right format that cannot be read answer false instead.
  EXPECT_TRUE(target->Objects()->PasteAppend(true));
  EXPECT_EQ(target->Objects()->GetCount(), 0);

  // A container whose first chunk is no list, a damaged container.
  TBytes noList = Document(TBytes().Add(ObjectChunk("TListStoreObject", "a", 1)), 1);
  // The list promises two objects and one follows, whose last 3 bytes are then cut off, so the
  // name ends too early.
  TBytes damaged = Document(TBytes().List(2).Add(ObjectChunk("TListStoreObject", "a", 1)), 3);
  damaged.Data.resize(damaged.Data.size() - 3);
  for (const TBytes& bytes : {noList, damaged}) {
    auto* data = new QMimeData;
    data->setData(ObjectListMime(), QByteArray(reinterpret_cast<const char*>(bytes.Data.data()),
                                               qsizetype(bytes.Data.size())));
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    EXPECT_FALSE(target->Objects()->PasteAppend(true));
    EXPECT_EQ(target->Objects()->GetCount(), 0);
    // A paste that fails must not leave an empty step which the user would have to undo.
    EXPECT_EQ(target->UndoList()->GetStepCount(), 0);
  }
}

// --- undo through the document ---

TEST_F(DocumentStorageTest, UndoRestoresInsertsDeletesChangesAndMoves) {
  TOwnedObject<TSlideShowObjectList> tree = MakeTree();
  TOwnedObject<TSlideShow> show = MakeDocument(tree.get());
  const std::string before = TreeOf(show->Objects());
  ASSERT_EQ(before, "a c[c1 e[] d[d1]] -b f");
  std::vector<TGUID> guidsBefore;
  CollectGuids(show->Objects(), guidsBefore);
  TSlideShowObjectList* top = show->Objects();
  // Looked up before the edits, and again at the end of each round, because an undo may put
  // another object in the place of c.
  TSlideShowObjectList* cChildren = top->Items(1)->GetChildList();

  struct Edit {
    const char* what;
    std::function<void()> apply;
  };
  // The edits run one after the other on the same document. Each relies on the undo before it
  // having restored the tree, since they address objects by index and path.
  const Edit edits[] = {
      {"insert",
       [&] {
         TOwnedObject<TSlideShowObjectList> added(NewObject<TSlideShowObjectList>());
         added->Add(Stored("n1"));
         added->Add(StoredCollection("n2"));
         top->InsertObjects(added.get(), 1, true, true, true);
       }},
      {"delete",
       [&] {
         TSlideShowObject* c = top->Items(1);
         TOwnedObject<TSlideShowObjectList> doomed(NewObject<TSlideShowObjectList>(nullptr, false));
         doomed->Add(c);
         doomed->Add(top->Items(0));
         // Recorded while both objects are still in the tree, so that the step can note where they
         // belong. After the Extract calls that place would be gone.
         ASSERT_TRUE(show->UndoList()->RecordObjects(doomed.get(), std::string(), ukDelete));
         top->Extract(c, true);
         // Taking out c at index 1 leaves a at index 0.
         top->Extract(top->Items(0), true);
       }},
      {"change",
       [&] {
         auto* d1 = static_cast<TListStoreObject*>(top->FindByPath(TPath{1, 2, 0}));
         // The step has to hold the old values, so it is recorded before the first assignment.
         ASSERT_TRUE(show->UndoList()->RecordObjectOnce(d1, std::string(), ukModify));
         d1->Name = "changed";
         d1->Duration = 99;
         d1->SetActive(false);
       }},
      {"move",
       [&] {
         TOwnedObject<TSlideShowObjectList> moving(NewObject<TSlideShowObjectList>(nullptr, false));
         // The moved objects come from two levels, a child of c and a top-level object, and undo
         // has to return each to its own list.
         moving->Add(cChildren->Items(2));  // d with d1
         moving->Add(top->Items(0));        // a
         top->MoveObjects(moving.get(), 3, true, true);
       }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    edit.apply();
    // Makes sure that the edit did something; otherwise the comparison after Undo would prove
    // nothing.
    EXPECT_NE(TreeOf(show->Objects()), before);
    ASSERT_TRUE(show->UndoList()->CanUndo());
    EXPECT_TRUE(show->UndoList()->Undo());
    EXPECT_EQ(TreeOf(show->Objects()), before);
    std::vector<TGUID> guids;
    CollectGuids(show->Objects(), guids);
    // Also holds for the deleted objects: they come back with their old ids, which other data may
    // refer to.
    EXPECT_EQ(guids, guidsBefore);
    EXPECT_EQ(static_cast<TListStoreObject*>(top->FindByPath(TPath{1, 0}))->Duration, 2500);
    // Each edit makes exactly one step, and undoing it records no new one.
    EXPECT_FALSE(show->UndoList()->CanUndo());
    // The objects are the document's again: their changes reach it.
    show->ClearChanges();
    // The path leads to d1, three levels down. If an object on the way were not attached to its
    // parent again, the change would not arrive and the count would stay 0.
    top->FindByPath(TPath{1, 2, 0})->DoChange(8, nullptr);
    EXPECT_EQ(show->Changes()->Count(), 1);
    show->ClearChanges();
    cChildren = top->Items(1)->GetChildList();
  }
}

}  // namespace
