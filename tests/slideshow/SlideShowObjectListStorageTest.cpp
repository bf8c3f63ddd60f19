// Stored object lists: the chunks WriteList writes, what ReadList makes of
// them (also of damaged ones), and the list's streams and files.
#include "StoredTestObjects.h"

#include "framework/Plugins.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using SlideShowObjectListStorage = StoredObjectsTest;

TEST(SlideShowObjectStoredData, BaseDataFollowTheFileVersion) {
  // Written: metadata, GUID, Active.
  TOwnedObject<TTestIconObject> written(NewObject<TTestIconObject>());
  // A fixed GUID is needed to compare whole byte sequences, since an object otherwise has one of
  // its own.
  written->SetGuid(kGuid);
  written->SetActive(false);
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  ASSERT_TRUE(written->SaveToStream(memory.get()));
  EXPECT_EQ(BytesOf(memory.get()), BaseData(false).Data);

  struct Case {
    std::int32_t version;
    TBytes bytes;
    // True where the stored GUID has to replace the object's own one.
    bool guidRead;
  };
  // The metadata block's length of 9 counts its own four bytes, one further byte and a number of
  // four bytes. The last byte in each case is the Active flag, which is stored in all of these
  // versions.
  const std::vector<Case> cases = {
      {778, BaseData(false), true},
      {777, BaseData(false), true},
      // Before 777 no GUID: the object keeps its own.
      {776, TBytes().I32(9).Byte(0).I32(0).Byte(0), false},
      // Before 776 no metadata either.
      {775, TBytes().Byte(0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    TListReader reader(c.bytes, c.version);
    TOwnedObject<TTestIconObject> read(NewObject<TTestIconObject>());
    // The object's own GUID has to be noted before ReadData, which may replace it.
    const TGUID own = read->GetGuid();
    EXPECT_TRUE(read->ReadData(reader.Stream.get()));
    EXPECT_FALSE(read->GetActive());
    EXPECT_EQ(read->GetGuid(), c.guidRead ? kGuid : own);
    // All bytes have to be used up. A version branch that read a field too many or too few would
    // leave the stream at another position.
    EXPECT_EQ(reader.Memory->GetPosition(), reader.Memory->GetSize());
  }
}

TEST_F(SlideShowObjectListStorage, ObjectClassesAreFoundByNameOnlyWhenTheyAreObjects) {
  EXPECT_EQ(FindObjectClass("TListStoreObject"), ClassOf<TListStoreObject>());
  // The lookup ignores case.
  EXPECT_EQ(FindObjectClass("tliststoreobject"), ClassOf<TListStoreObject>());
  EXPECT_EQ(FindObjectClass("TListStoreCollection"), ClassOf<TListStoreCollection>());
  // A class that is no object and a name that leads to no class both answer null, so a caller
  // cannot tell the two apart.
  EXPECT_EQ(FindObjectClass("TListStoreNotAnObject"), nullptr);
  EXPECT_EQ(FindObjectClass("TListStoreStranger"), nullptr);
  EXPECT_EQ(FindObjectClass(""), nullptr);
}

TEST_F(SlideShowObjectListStorage, WriteListWritesTheChunksOfTheLayout) {
  TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
  TListStoreCollection* c = StoredCollection("c");
  c->SetGuid(kGuid);
  // The child list stays empty on purpose. It still gets a list chunk with count 0, so an empty
  // list and a missing one can be told apart after reading.
  c->CreateChildList();
  list->Add(c);
  TListStoreObject* b = Stored("b", 5);
  b->SetGuid(kGuid);
  b->SetActive(false);
  list->Add(b);

  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  ASSERT_TRUE(list->SaveToStream(memory.get()));

  TBytes expected;
  expected.List(2);
  // Children are not stored inside their parent's chunk; their list chunk follows directly behind
  // it. The object chunk itself holds the class name, the base data, the number and the name, in
  // this order.
  expected.Chunk(SlideShowObjectChunk, TBytes().Str("TListStoreCollection").Add(BaseData(true)).I32(0).Str("c"));
  expected.List(0);
  expected.Chunk(SlideShowObjectChunk, TBytes().Str("TListStoreObject").Add(BaseData(false)).I32(5).Str("b"));
  EXPECT_EQ(BytesOf(memory.get()), expected.Data);
}

TEST_F(SlideShowObjectListStorage, WriteThenReadRestoresTheTree) {
  TOwnedObject<TSlideShowObjectList> source = MakeTree();
  // Square brackets enclose a child list, so "e[]" has an empty one and "a" has none. A minus sign
  // marks an inactive object.
  const std::string tree = "a c[c1 e[] d[d1]] -b f";
  ASSERT_EQ(TreeOf(source.get()), tree);
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  ASSERT_TRUE(source->SaveToStream(memory.get()));

  memory->SetPosition(0);
  TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
  // The flags start at -1, so the 0 expected below proves that loading sets them.
  std::int32_t flags = -1;
  // Four object chunks at the top, four below, three nested list chunks.
  EXPECT_EQ(target->LoadFromStream(memory.get(), flags), 11);
  EXPECT_EQ(flags, 0);
  EXPECT_EQ(memory->GetPosition(), memory->GetSize());
  EXPECT_EQ(TreeOf(target.get()), tree);

  std::vector<TGUID> written, read;
  CollectGuids(source.get(), written);
  CollectGuids(target.get(), read);
  EXPECT_EQ(read, written);
  EXPECT_EQ(static_cast<TListStoreObject*>(target->Items(1)->GetChildList()->Items(0))->Duration, 2500);
  // The path counts from 1 while the indexes count from 0: the items 1, 2 and 0 give "2.3.1",
  // which is d1.
  EXPECT_EQ(target->Items(1)->GetChildList()->Items(2)->GetChildList()->Items(0)->GetPathString(), "2.3.1");
  EXPECT_EQ(target->Items(1)->ClassType(), ClassOf<TListStoreCollection>());
}

TEST_F(SlideShowObjectListStorage, ReadListReportsChunksAndHonoursIndexAndMaximum) {
  TOwnedObject<TSlideShowObjectList> source = MakeTree();
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  ASSERT_TRUE(source->SaveToStream(memory.get()));
  TBytes bytes;
  bytes.Data = BytesOf(memory.get());

  {
    // Inserted from index 1, and the counter goes on from where it was.
    TListReader reader(bytes);
    // The counter adds up over several reads while the result counts this call alone: 5 + 11 gives
    // 16, and Read still answers 11.
    reader.ChunkCounter = 5;
    TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
    target->Add(Stored("x"));
    target->Add(Stored("y"));
    EXPECT_EQ(reader.Read(target.get(), -1, 1), 11);
    EXPECT_EQ(reader.ChunkCounter, 16);
    EXPECT_EQ(TreeOf(target.get()), "x a c[c1 e[] d[d1]] -b f y");
  }
  {
    // Inserted at the index just past the end: appended in their order.
    TListReader reader(bytes);
    TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
    target->Add(Stored("x"));
    EXPECT_EQ(reader.Read(target.get(), -1, 1), 11);
    EXPECT_EQ(TreeOf(target.get()), "x a c[c1 e[] d[d1]] -b f");
  }
  {
    // Two objects at most: the others are read over and left out, with
    // their children.
    TListReader reader(bytes);
    TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
    // The maximum applies to the top level only: a and c are taken, and c keeps its four
    // descendants. The result is 11 all the same, because chunks that are read over count too.
    EXPECT_EQ(reader.Read(target.get(), 2), 11);
    EXPECT_EQ(reader.Flags, rlObjectsLeftOut);
    EXPECT_EQ(TreeOf(target.get()), "a c[c1 e[] d[d1]]");
    EXPECT_EQ(reader.Memory->GetPosition(), reader.Memory->GetSize());
  }
  {
    // A list given with the length of its data, its header read by the caller.
    TListReader reader(bytes);
    TChunkHeader header;
    reader.Stream->ReadChunkHeader(header);
    TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
    // A chunk header takes 12 bytes, four each for the mark, the type and the length, and its
    // length field includes them. Taking 12 off leaves the length of the data, which tells
    // ReadList that the header has already been read.
    EXPECT_EQ(target->ReadList(reader.Stream.get(), header.Length - 12, -1, reader.Flags, reader.ChunkCounter, false,
                               false, false, -1),
              11);
    EXPECT_EQ(TreeOf(target.get()), "a c[c1 e[] d[d1]] -b f");
  }
}

TEST_F(SlideShowObjectListStorage, ObjectsOfUnknownClassesAreLeftOutWithTheirChildren) {
  TOwnedObject<TSlideShowObjectList> source(NewObject<TSlideShowObjectList>());
  source->Add(Stored("a"));
  auto* stranger = NewObject<TListStoreStranger>();
  source->Add(stranger);
  // The children are of classes the reader knows, yet they have to disappear together with their
  // parent instead of moving up to the top level.
  stranger->CreateChildList()->Add(Stored("s1"));
  TListStoreCollection* s2 = StoredCollection("s2");
  stranger->GetChildList()->Add(s2);
  s2->CreateChildList()->Add(Stored("s21"));
  source->Add(Stored("b"));
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  ASSERT_TRUE(source->SaveToStream(memory.get()));

  memory->SetPosition(0);
  TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
  std::int32_t flags = 0;
  // a, the stranger, its list, s1, s2, s2's list, s21, b.
  EXPECT_EQ(target->LoadFromStream(memory.get(), flags), 8);
  EXPECT_EQ(flags, rlObjectsLeftOut);
  EXPECT_EQ(TreeOf(target.get()), "a b");
  EXPECT_EQ(memory->GetPosition(), memory->GetSize());
}

TEST_F(SlideShowObjectListStorage, ChildrenWithoutACollectionToHoldThemAreSkipped) {
  // A list chunk after no object, children of a class that is no object,
  // children of an object that holds none: they never turn into siblings.
  const TBytes bytes = TBytes()
                           .List(3)
                           .List(1)
                           .BareObject("TListStoreObject")
                           .BareObject("TListStoreNotAnObject")
                           .List(1)
                           .BareObject("TListStoreObject")
                           .BareObject("TListStoreObject")
                           .List(2)
                           .BareObject("TListStoreObject")
                           .BareObject("TListStoreCollection")
                           .List(1)
                           .BareObject("TListStoreObject")
                           .BareObject("TListStoreCollection");
  TListReader reader(bytes);
  TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
  // The stray list with its object makes 2 chunks, the class that is no object 3 with its list and
  // child, the plain object 6 with everything below it, and the last collection 1, so 12 in all.
  // The stray list does not use up any of the top list's count of 3.
  EXPECT_EQ(reader.Read(target.get()), 12);
  EXPECT_EQ(reader.ChunkCounter, 12);
  EXPECT_EQ(reader.Flags, rlObjectsLeftOut);
  ASSERT_EQ(target->GetCount(), 2);
  EXPECT_EQ(target->Items(0)->ClassType(), ClassOf<TListStoreObject>());
  EXPECT_EQ(target->Items(1)->ClassType(), ClassOf<TListStoreCollection>());
  // No list chunk follows the last collection, so its child list stays null instead of being made
  // empty.
  EXPECT_EQ(target->Items(1)->GetChildList(), nullptr);
  EXPECT_EQ(reader.Memory->GetPosition(), reader.Memory->GetSize());
}

TEST_F(SlideShowObjectListStorage, TheListEndsBeforeChunksThatAreNotPartOfIt) {
  TBytes bytes = TBytes().List(1).BareObject("TListStoreCollection");
  // Where the list ends is noted before the foreign chunks are added. Reading has to stop exactly
  // there, so that the caller can go on with the next chunk.
  const std::int64_t listEnd = std::int64_t(bytes.Data.size());
  bytes.BareObject("TListStoreObject").Chunk(1040, TBytes().Str("TSettings"));
  {
    TListReader reader(bytes);
    TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
    EXPECT_EQ(reader.Read(target.get()), 1);
    EXPECT_EQ(target->GetCount(), 1);
    EXPECT_EQ(reader.Memory->GetPosition(), listEnd);
  }
  {
    // Not a list chunk at all: nothing is read and the stream stays.
    TListReader reader(TBytes().Chunk(1040, TBytes().Str("TSettings")).List(0));
    TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
    // Zero means that no list was found, which differs from the negative results for damaged data.
    EXPECT_EQ(reader.Read(target.get()), 0);
    EXPECT_EQ(reader.Memory->GetPosition(), 0);
  }
}

TEST_F(SlideShowObjectListStorage, AnObjectThatReadsBadlyIsKeptAndTheNextOneFollows) {
  // Each object reads from its own chunk alone: data cut short, bytes its
  // reader does not know, a reader that leaves a block open, a reader that
  // wants more than its chunk holds; every next object is read as stored.
  const TBytes bytes =
      TBytes()
          .List(5)
          .Chunk(SlideShowObjectChunk, TBytes().Str("TListStoreObject").I32(9).Byte(0))
          .Chunk(SlideShowObjectChunk,
                 TBytes().Str("TListStoreObject").Add(BaseData(false)).I32(3).Str("n").Raw({1, 2, 3, 4, 5}))
          .Chunk(SlideShowObjectChunk, TBytes().Str("TListStoreSloppy").I32(8).I32(0))
          .Chunk(SlideShowObjectChunk, TBytes().Str("TListStoreObject").Add(BaseData(true)))
          .Chunk(SlideShowObjectChunk, TBytes().Str("TListStoreObject").Add(BaseData(true)).I32(4).Str("m"));
  TListReader reader(bytes);
  TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
  EXPECT_EQ(reader.Read(target.get()), 5);
  // An object with damaged data of its own is kept, not left out, so no flag is set.
  EXPECT_EQ(reader.Flags, 0);
  ASSERT_EQ(target->GetCount(), 5);
  // The five names are "", "-n", "", "" and "m", joined by single spaces, hence the three blanks
  // before the m. The first object has no minus sign because its data ended before the Active
  // flag.
  EXPECT_EQ(TreeOf(target.get()), " -n   m");
  // The chunk ends after the base data, so the duration keeps its initial value of 0.
  EXPECT_EQ(static_cast<TListStoreObject*>(target->Items(3))->Duration, 0);
  EXPECT_EQ(target->Items(4)->GetGuid(), kGuid);
}

TEST_F(SlideShowObjectListStorage, DamagedListsStopTheReadingAndKeepWhatWasRead) {
  const TBytes object = TBytes().BareObject("TListStoreObject");
  struct Case {
    const char* name;
    TBytes bytes;
    // The objects expected at the top level after the failure.
    int objectsKept;
  };
  std::vector<Case> cases;
  // A complete object follows, but the count is refused before any object is read, so nothing is
  // kept.
  cases.push_back({"count beyond the data", TBytes().List(0x7FFFFFFF).Add(object), 0});
  cases.push_back({"negative count", TBytes().List(-1).Add(object), 0});
  cases.push_back({"list chunk without count", TBytes().Chunk(SlideShowListChunk, TBytes()), 0});
  // The collection is already in the list when its child list turns out to be damaged, so it
  // stays.
  cases.push_back({"nested count beyond the data",
                   TBytes().List(1).BareObject("TListStoreCollection").List(1000).Add(object), 1});
  // The second chunk states a length of 8, although its header alone takes 12 bytes.
  cases.push_back({"chunk shorter than its header",
                   TBytes().List(2).Add(object).Raw({'C', 'H', 'N', 'K'}).I32(SlideShowObjectChunk).I32(8).I32(0), 1});
  {
    // The third object is cut off in the middle.
    TBytes cut = TBytes().List(3).Add(object).Add(object).Add(object);
    // With six bytes gone, the third chunk claims more than the stream still holds. The two
    // objects before it are complete and stay.
    cut.Data.resize(cut.Data.size() - 6);
    cases.push_back({"truncated", cut, 2});
  }
  {
    // A class name longer than its chunk.
    TBytes bytes = TBytes().List(2).Add(object);
    // The name claims 100 characters where two are present. Without a class name no object can be
    // made, so reading stops here and the intact object behind it is not reached. Damage in an
    // object's own data, in contrast, only affects that object.
    bytes.Chunk(SlideShowObjectChunk, TBytes().I32(100).Raw({'T', 'x'})).Add(object);
    cases.push_back({"name past its chunk", bytes, 1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TListReader reader(c.bytes);
    TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
    EXPECT_LT(reader.Read(target.get()), 0);
    EXPECT_EQ(target->GetCount(), c.objectsKept);
  }

  {
    // Data that end early without damage end the list: the objects present
    // are read.
    TListReader reader(TBytes().List(2).Add(object));
    TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
    // A count of 2 with one object behind it passes the check of the count, and the data end
    // exactly between two chunks. That is a normal end, not a negative result.
    EXPECT_EQ(reader.Read(target.get()), 1);
    EXPECT_EQ(target->GetCount(), 1);
  }
}

TEST_F(SlideShowObjectListStorage, TheEnclosingBlockBoundsTheList) {
  // The list lies in a sub-chunk with more objects behind it.
  const TBytes object = TBytes().BareObject("TListStoreObject");
  auto inSubChunk = [&](const TBytes& inner, std::int32_t cut) {
    TBytes bytes;
    // The cut only lowers the stated length; the bytes themselves all stay. The three objects
    // behind the sub-chunk are there to be read by mistake if the limit were not respected.
    bytes.I32(std::int32_t(4 + inner.Data.size()) - cut).Add(inner).Add(object).Add(object).Add(object);
    return bytes;
  };
  {
    // Reading ends with the sub-chunk.
    const TBytes inner = TBytes().List(3).Add(object).Add(object);
    TListReader reader(inSubChunk(inner, 0));
    // This reads the sub-chunk's length and makes its end the limit for everything read
    // afterwards, so it has to come before the list is read.
    reader.Stream->BeginReadSubChunk();
    TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
    // The list announces three objects and its sub-chunk holds two. A third one follows in the
    // stream but lies outside, so the result is 2.
    EXPECT_EQ(reader.Read(target.get()), 2);
    EXPECT_EQ(target->GetCount(), 2);
    EXPECT_EQ(reader.Memory->GetPosition(), std::int64_t(4 + inner.Data.size()));
  }
  {
    // The count is checked against the sub-chunk, not against the stream.
    TListReader reader(inSubChunk(TBytes().List(3).Add(object), 0));
    reader.Stream->BeginReadSubChunk();
    TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
    // The stream holds four objects in all, which would be enough for the count of 3. The refusal
    // shows that only the one object within the sub-chunk was considered.
    EXPECT_LT(reader.Read(target.get()), 0);
    EXPECT_EQ(target->GetCount(), 0);
  }
  {
    // The second object's chunk runs past the sub-chunk.
    TListReader reader(inSubChunk(TBytes().List(2).Add(object).Add(object), 4));
    reader.Stream->BeginReadSubChunk();
    TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
    // The stated length is 4 bytes too short, so the second chunk ends outside its block although
    // the stream has all of its bytes. The first object is kept.
    EXPECT_LT(reader.Read(target.get()), 0);
    EXPECT_EQ(target->GetCount(), 1);
  }
}

TEST_F(SlideShowObjectListStorage, NestingDeeperThanTheLimitIsRefused) {
  // A chain of collections: the written form is refused beyond the limit
  // both ways.
  auto chain = [](int depth) {
    TOwnedObject<TSlideShowObjectList> list(NewObject<TSlideShowObjectList>());
    TSlideShowObjectList* level = list.get();
    // The loop runs to depth inclusive, so it makes depth + 1 collections, each inside the child
    // list of the one before. The innermost child list stays empty.
    for (int i = 0; i <= depth; ++i) {
      TListStoreCollection* c = StoredCollection(std::to_string(i));
      level->Add(c);
      level = c->CreateChildList();
    }
    return list;
  };
  TOwnedObject<TSlideShowObjectList> deepest = chain(MaxListNesting - 1);
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  ASSERT_TRUE(deepest->SaveToStream(memory.get()));
  memory->SetPosition(0);
  TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
  std::int32_t flags = 0;
  // The chain has MaxListNesting collections, and each of them is followed by one list chunk,
  // which makes twice that many chunks. The top list's own chunk is not counted.
  EXPECT_EQ(target->LoadFromStream(memory.get(), flags), 2 * MaxListNesting);
  EXPECT_EQ(target->CountAll(), MaxListNesting);

  TOwnedObject<TSlideShowObjectList> tooDeep = chain(MaxListNesting);
  TOwnedObject<TMemoryStream> refused(NewObject<TMemoryStream>());
  EXPECT_FALSE(tooDeep->SaveToStream(refused.get()));

  // Forged: far deeper than any stack would take.
  TBytes bytes;
  // The bytes are put together by hand, since SaveToStream refuses a tree of this depth.
  for (int i = 0; i < 100000; ++i) bytes.List(1).BareObject("TListStoreCollection");
  bytes.List(0);
  TListReader reader(bytes);
  TOwnedObject<TSlideShowObjectList> forged(NewObject<TSlideShowObjectList>());
  EXPECT_LT(reader.Read(forged.get()), 0);
  // With the top list as level 0, the list at level MaxListNesting is the last one accepted. Its
  // collection is still added before the next list is refused, hence one more than the limit.
  EXPECT_EQ(forged->CountAll(), MaxListNesting + 1);
}

TEST_F(SlideShowObjectListStorage, ReadingIntoADocumentRecordsUndoAndChanges) {
  TOwnedObject<TSlideShowObjectList> source(NewObject<TSlideShowObjectList>());
  TListStoreCollection* c = StoredCollection("c");
  source->Add(c);
  c->CreateChildList()->Add(Stored("c1"));
  source->Add(Stored("b"));
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  ASSERT_TRUE(source->SaveToStream(memory.get()));

  TOwnedObject<TTestDocument> document(NewObject<TTestDocument>());
  document->Objects->Add(MakeNamed("x"));
  memory->SetPosition(0);
  std::int32_t flags = 0;
  // Index 0 puts the read objects in front of x. The four chunks are c, its child list, c1 and b.
  EXPECT_EQ(document->Objects->LoadFromStream(memory.get(), flags, -1, true, true, true, 0), 4);
  // The question mark is x, which was made by MakeNamed and is not one of the stored test classes.
  EXPECT_EQ(TreeOf(document->Objects.get()), "c[c1] b ?");
  // The undo records name objects by paths that count from 1, while the change paths below count
  // from 0: "1.1" and {0, 0} are both c1.
  EXPECT_EQ(document->UndoCalls, (std::vector<std::string>{"begin 2", "record 1", "record 1.1", "record 2", "end"}));
  ASSERT_EQ(document->Changes.size(), 4u);
  EXPECT_EQ(document->Changes[0].Kind, ckInserted);
  EXPECT_EQ(document->Changes[0].Code, ccStructure);
  EXPECT_EQ(document->Changes[0].Path, TPath({0}));
  // The child list is reported as a change of c before c1 is reported as inserted into it, so the
  // parent's message comes first.
  EXPECT_EQ(document->Changes[1].Kind, ckChanged);
  EXPECT_EQ(document->Changes[1].Code, ccChildList);
  EXPECT_EQ(document->Changes[2].Path, TPath({0, 0}));
  EXPECT_EQ(document->Changes[3].Path, TPath({1}));

  // Nothing read: the step is cancelled.
  document->UndoCalls.clear();
  TOwnedObject<TSlideShowObjectList> none(NewObject<TSlideShowObjectList>());
  TOwnedObject<TMemoryStream> emptyList(NewObject<TMemoryStream>());
  ASSERT_TRUE(none->SaveToStream(emptyList.get()));
  emptyList->SetPosition(0);
  // The undo step is opened before it is known whether any object will come, so an empty list has
  // to cancel it instead of ending it.
  EXPECT_EQ(document->Objects->LoadFromStream(emptyList.get(), flags, -1, true, true, false, -1), 0);
  EXPECT_EQ(document->UndoCalls, (std::vector<std::string>{"begin 2", "cancel"}));
}

// Gives each test a folder of its own, so a test can check the folder's whole content and leaves
// nothing behind for the next one.
class SlideShowObjectListFiles : public SlideShowObjectListStorage {
protected:
  void SetUp() override {
    SlideShowObjectListStorage::SetUp();
    // mkdtemp writes the final name over the six X characters, so the pattern has to be a writable
    // array and not a string literal.
    char pattern[] = "/tmp/bvlistfileXXXXXX";
    Folder = mkdtemp(pattern);
  }
  void TearDown() override {
    std::filesystem::remove_all(Folder);
    SlideShowObjectListStorage::TearDown();
  }
  std::string ReadAll(const std::string& name) {
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string.
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string Folder;
};

TEST_F(SlideShowObjectListFiles, SaveToFileWritesAContainerFile) {
  TOwnedObject<TSlideShowObjectList> source = MakeTree();
  const std::string name = Folder + "/Liste.qelk";
  ASSERT_TRUE(source->SaveToFile(name));

  TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(name, omRead));
  EXPECT_EQ(file->GetFileType(), SlideShowFileType);
  EXPECT_EQ(file->GetFileVersion(), SlideShowFileVersion);
  // Every object and list chunk counts in the header.
  EXPECT_EQ(file->ChunkCount(), 12);
  TOwnedObject<TSlideShowObjectList> target(NewObject<TSlideShowObjectList>());
  std::int32_t flags = 0, counter = 0;
  // A length of 0 leaves it to ReadList to read the list's header; compare the call with the
  // header read beforehand.
  EXPECT_EQ(target->ReadList(file.get(), 0, -1, flags, counter, false, false, false, -1), 11);
  EXPECT_EQ(TreeOf(target.get()), TreeOf(source.get()));
}

TEST_F(SlideShowObjectListFiles, AFailedSaveLeavesTheOldFile) {
  const std::string name = Folder + "/Liste.qelk";
  TOwnedObject<TSlideShowObjectList> good = MakeTree();
  ASSERT_TRUE(good->SaveToFile(name));
  const std::string before = ReadAll(name);
  // An empty text could also mean that the file is missing, and the comparisons below would then
  // prove nothing.
  ASSERT_FALSE(before.empty());

  for (int failure : {1, 2}) {
    SCOPED_TRACE(failure);
    TOwnedObject<TSlideShowObjectList> bad = MakeTree();
    TListStoreObject* failing = Stored("kaputt");
    failing->FailWrite = failure;
    // The failing object sits at the end of a nested list, behind objects that are written without
    // trouble. The failure thus comes in the middle of saving, not at its start.
    bad->Items(1)->GetChildList()->Add(failing);
    EXPECT_FALSE(bad->SaveToFile(name));
    EXPECT_EQ(ReadAll(name), before);
    // Nothing else is left behind in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder), std::filesystem::directory_iterator()), 1);
  }
  // A file that cannot be created.
  EXPECT_FALSE(good->SaveToFile(Folder + "/fehlt/Liste.qelk"));
}

}  // namespace
