/*
 * Checks how metadata is gathered from a picture's file, parsed into tag lists, stored in a
 * stream, cloned and restored. A small text-based metadata kind stands beside the built-in file
 * information: its creator reads a ".note" file into a container, and the container turns the text
 * into one tag when tags are asked for. The fixture registers this kind and a creator that throws
 * with the global plugin factory, and removes both after each test. Static counters of parses and
 * creator calls show whether an answer came from memory or from the file again.
 */
#include "pictures/MetaDataImp.h"

#include "MetaDataTestTools.h"
#include "framework/CreateableObject.h"
#include "framework/FilenameTools.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/InterfaceIdentImp.h"
#include "framework/TempFolder.h"
#include "pictures/FileInfoMetaData.h"
#include "pictures/MetaDataCreator.h"
#include "pictures/MetaDataStreamTools.h"
#include "pictures/MetaDataTexts.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// Shared by container, creators and registration: a stored container is made again through the
// creator registered under this ident.
constexpr TGUID kNoteIdent = TGUID::Literal("{0D3F6C2A-5B71-4E0A-9C1D-2E8F4A6B7C90}");
// Every registration of the fixture carries this handle, so one UnregisterModule call removes them
// all.
constexpr TModuleHandle kTestModule = 4711;

// A metadata kind of the tests: the raw data is a text, shown as the tag
// "Exposure Time" of the list "Notiz".
class TNoteContainer : public TParseMetaDataContainer, public IInterfaceIdent {
  BV_CLASS(TNoteContainer, TParseMetaDataContainer)
  BV_INTERFACES(TParseMetaDataContainer, IInterfaceIdent)
public:
  // Counts over all instances, so SetUp has to reset it.
  static inline int Parses = 0;

  TGUID GetIdent() override { return kNoteIdent; }
  // Sets the raw data and derives the state from it. No parse happens here; the next request for
  // tags does that.
  void SetText(const std::string& text) {
    Text = text;
    // Tags of the previous text must go, or they would be taken as already parsed and answered for
    // the new one.
    FTagLists->Clear();
    FState = text.empty() ? msNothingFound : msHasData;
  }
  // A file that can't be opened reads as an empty text, which gives msNothingFound and false.
  bool LoadFromFile(const std::string& fileName) override {
    TMetaDataContainer::LoadFromFile(fileName);
    std::ifstream file(fileName, std::ios::binary);
    SetText(std::string(std::istreambuf_iterator<char>(file), {}));
    return FState == msHasData;
  }
  // The state byte comes first and the text follows only with msHasData, so an empty container
  // takes a single byte. The sub-chunk marks where the text ends.
  bool SaveToStream(IOrvStream* stream) override {
    stream->WriteByte(FState);
    if (FState == msHasData) WriteInSubChunk(stream, [&] { WriteRawString(stream, Text); });
    return true;
  }
  // Reads what SaveToStream wrote. A state other than msHasData is a valid empty container and
  // returns true; only an exception gives false.
  bool LoadFromStream(IOrvStream* stream) override {
    try {
      SetText("");
      if (stream->GetByte() != msHasData) return true;
      ReadInSubChunk(stream, [&](std::int64_t end) { SetText(ReadRawString(stream, end)); });
      return true;
    } catch (...) {
      // Drops a text that was set before the exception, so a failed load leaves the container
      // empty.
      SetText("");
      return false;
    }
  }

  std::string Text;

protected:
  void Parse() override {
    // Counted before the early return, so parses of an empty text show up as well.
    ++Parses;
    if (Text.empty()) return;
    // Thrown before ReplaceTagLists, so no half-made list is ever handed over.
    if (Text == "kaputt") throw Exception("kaputte Rohdaten");
    IPtr<IMetaDataTagList> list = NewMetaDataTagList("Notiz");
    list->AddTag("Exposure Time", Text);
    IPtr<IInterfaceList> lists = NewInterfaceList();
    lists->Add(list.get());
    ReplaceTagLists(lists);
  }
};

class TNoteCreator : public TMetaDataCreator {
  BV_CLASS(TNoteCreator, TMetaDataCreator)
public:
  static inline int Calls = 0;
  TGUID GetIdent() override { return kNoteIdent; }
  bool CanHandle(const std::string& fileName) override { return ExtractFileExt(fileName) == ".note"; }
  // The result of LoadFromFile is not looked at: a file without text still adds its container, in
  // the state msNothingFound.
  void AddContainers(const std::string& fileName, IInterfaceList* containers) override {
    ++Calls;
    IPtr<IMetaDataContainer> container = CreateContainer();
    container->LoadFromFile(fileName);
    containers->Add(container.get());
  }
  // Makes an empty container; AddContainers fills it from the file.
  IPtr<IMetaDataContainer> CreateContainer() override {
    return Query<IMetaDataContainer>(NewObject<TNoteContainer>());
  }
};

// Accepts every file and fails.
class TFailingCreator : public TMetaDataCreator {
  BV_CLASS(TFailingCreator, TMetaDataCreator)
public:
  TGUID GetIdent() override { return kNoteIdent; }
  bool CanHandle(const std::string&) override { return true; }
  // Throws before adding anything, so loading has to go on with the other creators.
  void AddContainers(const std::string&, IInterfaceList*) override { throw Exception("kaputt"); }
  IPtr<IMetaDataContainer> CreateContainer() override { return nullptr; }
};

// One owner naming a real ".note" file, and metadata attached to it but not yet loaded.
class MetaDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    IPtr<IPluginInterfaceFactory> plugins = GetPluginFactory();
    IPtr<ICreator> containerCreator = NewCreatorImplement(ClassOf<TNoteContainer>());
    // Maps the ident to a creator of empty containers, which loading from a stream needs. The two
    // creators registered below serve loading from a file.
    plugins->RegisterSingleton(IIDOf<IInterfaceIdent>(),
                               Query<IInterface>(NewObject<TInterfaceIdent>(kNoteIdent, containerCreator.get())).get(),
                               kTestModule);
    plugins->RegisterCreator(IIDOf<IMetaDataCreator>(), Query<ICreator>(NewObject<TFailingCreator>()).get(), nullptr,
                             kTestModule);
    plugins->RegisterCreator(IIDOf<IMetaDataCreator>(), Query<ICreator>(NewObject<TNoteCreator>()).get(), nullptr,
                             kTestModule);
    TNoteContainer::Parses = 0;
    TNoteCreator::Calls = 0;
    // The text is 9 bytes long, which the tests expect again as the file size "9 Byte".
    owner = MakeRef<TTestFileOwner>(folder.Write("Bild.note", "1/250 sec"));
    metaData.reset(NewObject<TMetaData>());
    metaData->SetOwner(owner->AsIInterface());
  }
  void TearDown() override { GetPluginFactory()->UnregisterModule(kTestModule); }

  // Members are destroyed in reverse order: the metadata goes before its owner, and the folder
  // with the file last.
  TTempFolder folder;
  IPtr<TTestFileOwner> owner;
  TOwnedObject<TMetaData> metaData;
};

// AddTag returns the new tag's index and keeps duplicates; GetValue answers with the first match,
// so "zweiter" is never returned. Ö matches ö, but ß does not match SS, and a mere prefix finds
// nothing.
TEST(MetaDataTagList, FindsTagsWithoutRegardToBlanksAndCase) {
  IPtr<IMetaDataTagList> list = NewMetaDataTagList("Exif");
  EXPECT_EQ(list->AddTag("Exposure Time", "1/250 sec"), 0);
  EXPECT_EQ(list->AddTag("Dateigröße", "1 Byte"), 1);
  EXPECT_EQ(list->AddTag("exposure time", "zweiter"), 2);
  for (const char* name : {"Exposure Time", "exposuretime", "EXPOSURE TIME", " Exposure  Time "})
    EXPECT_EQ(list->GetValue(name), "1/250 sec") << name;
  EXPECT_EQ(list->GetValue("DATEIGRÖSSE"), "");
  EXPECT_EQ(list->GetValue("DATEIGRÖßE"), "1 Byte");
  EXPECT_EQ(list->GetValue("Exposure"), "");
}

TEST(MetaDataTagList, LoadingAppendsToTheTagsPresent) {
  IPtr<IMetaDataTagList> stored = NewMetaDataTagList("IPTC");
  stored->AddTag("City", "Köln");
  stored->AddTag("Keywords", "a,b,c");
  TMemoryOrvStream stream;
  ASSERT_TRUE(Query<IOrvStreamPersistent>(stored)->SaveToStream(stream.get()));

  IPtr<IMetaDataTagList> read = NewMetaDataTagList("alt");
  read->AddTag("Vorher", "1");
  // The stored list name replaces "alt", while the tag already present stays in front of the
  // loaded ones.
  ASSERT_TRUE(Query<IOrvStreamPersistent>(read)->LoadFromStream(stream.Rewind()));
  IPtr<IInterfaceList> lists = NewInterfaceList();
  lists->Add(read.get());
  EXPECT_EQ(TagRows(lists.get()), (std::vector<TTagRow>{
                                      {"IPTC", "Vorher", "1"}, {"IPTC", "City", "Köln"}, {"IPTC", "Keywords", "a,b,c"}}));
}

TEST_F(MetaDataTest, ContainerListNamesMatchExactlyAndRawDataWithoutTagsIsParsedAgain) {
  IPtr<TNoteContainer> note = MakeRef<TNoteContainer>();
  note->SetText("1/250 sec");
  EXPECT_EQ(note->GetValue("Notiz", "exposuretime"), "1/250 sec");
  EXPECT_EQ(note->GetDisplayValue("Notiz", "EXPOSURE TIME"), "1/250 sec");
  EXPECT_EQ(note->GetValue("notiz", "Exposure Time"), "");
  EXPECT_EQ(note->GetTagLists()->GetCount(), 1);
  // The first GetValue parsed; the later calls, even the one that missed on "notiz", found a tag
  // list present and did not parse again.
  EXPECT_EQ(TNoteContainer::Parses, 1);

  note->SetText("");
  note->GetValue("Notiz", "Exposure Time");
  note->GetTagLists();
  // An empty text leaves no tag lists, so both calls parse again: 1 + 2 = 3.
  EXPECT_EQ(TNoteContainer::Parses, 3);

  // A parse that fails leaves no tags and reaches nobody.
  note->SetText("kaputt");
  EXPECT_EQ(note->GetTagLists()->GetCount(), 0);
  EXPECT_EQ(note->GetValue("Notiz", "Exposure Time"), "");
}

TEST_F(MetaDataTest, AContainerNotYetLoadedReadsItsFileOnDemand) {
  IPtr<TNoteContainer> note = MakeRef<TNoteContainer>();
  EXPECT_FALSE(note->IsLoaded());
  EXPECT_EQ(note->GetValue("Notiz", "Exposure Time"), "");  // values alone do not load
  EXPECT_FALSE(note->HasData());                          // no file name: nothing found
  EXPECT_EQ(note->GetState(), msNothingFound);

  IPtr<TNoteContainer> lazy = MakeRef<TNoteContainer>();
  // The qualified call bypasses the override, so the text is still unread until GetTagLists asks
  // for it.
  lazy->TMetaDataContainer::LoadFromFile(owner->Name);  // the name only
  EXPECT_EQ(TagRows(lazy->GetTagLists().get()), (std::vector<TTagRow>{{"Notiz", "Exposure Time", "1/250 sec"}}));
}

TEST_F(MetaDataTest, OwnerWithoutFileNameLeavesTheMetaDataEmpty) {
  IPtr<TTestFileOwner> unnamed = MakeRef<TTestFileOwner>("");
  for (IInterface* noName : {static_cast<IInterface*>(nullptr), unnamed->AsIInterface()}) {
    TOwnedObject<TMetaData> empty(NewObject<TMetaData>());
    empty->SetOwner(noName);
    empty->Load(true);
    EXPECT_EQ(empty->GetContainers()->GetCount(), 0);
    EXPECT_FALSE(empty->HasMetaData());
    EXPECT_FALSE(empty->GetTagLists());
    EXPECT_EQ(empty->GetValue("Notiz", "Exposure Time"), "");
    TMemoryOrvStream stream;
    EXPECT_TRUE(empty->SaveToStream(stream.get()));
    // The explicit length is needed because the literal contains zero bytes and would otherwise
    // end at the first one.
    EXPECT_EQ(stream.Bytes(), std::string("\x09\0\0\0\0\0\0\0\0", 9));
  }
  EXPECT_EQ(TNoteCreator::Calls, 0);
}

TEST_F(MetaDataTest, LoadAsksEveryCreatorThatAcceptsTheFileAndSkipsFailingOnes) {
  metaData->Load(false);
  IPtr<IInterfaceList> containers = metaData->GetContainers();
  ASSERT_EQ(containers->GetCount(), 2);
  EXPECT_EQ(Query<IInterfaceIdent>(containers->Get(0))->GetIdent(), FileInfoMetaDataIdent);
  EXPECT_EQ(Query<IInterfaceIdent>(containers->Get(1))->GetIdent(), kNoteIdent);
  EXPECT_TRUE(metaData->HasMetaData());
  EXPECT_EQ(metaData->GetValue("Notiz", "exposure time"), "1/250 sec");
  EXPECT_EQ(metaData->GetDisplayValue(SMetaFileInfo, SMetaFileSize), "9 Byte");

  const std::vector<TTagRow> rows = TagRows(metaData->GetTagLists().get());
  // Four tags of the file information, then the one of the note.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].List, SMetaFileInfo);
  EXPECT_EQ(rows[4], (TTagRow{"Notiz", "Exposure Time", "1/250 sec"}));

  IPtr<IInterface> found;
  EXPECT_TRUE(metaData->GetContainer(IIDOf<IInterfaceIdent>(), found));
  EXPECT_EQ(Query<IInterfaceIdent>(found)->GetIdent(), FileInfoMetaDataIdent);
  // A failed search also clears the result, which still held the file information from the call
  // before.
  EXPECT_FALSE(metaData->GetContainer(IIDOf<IExifDataSource>(), found));
  EXPECT_FALSE(found);

  // Loaded metadata is kept until forced.
  metaData->Load(false);
  EXPECT_EQ(TNoteCreator::Calls, 1);
  metaData->Load(true);
  EXPECT_EQ(TNoteCreator::Calls, 2);
  // A forced load replaces the containers; appending would give 4.
  EXPECT_EQ(metaData->GetContainers()->GetCount(), 2);
}

TEST_F(MetaDataTest, StoredContainersAreMadeAgainByTheirKindAndUnknownKindsAreSkipped) {
  TMemoryOrvStream stream;
  // Nothing was loaded before, so saving itself reads the file. That is the one creator call
  // counted below.
  ASSERT_TRUE(metaData->SaveToStream(stream.get()));
  stream->WriteInteger(0x600DF00D);  // what follows the block
  const std::vector<TTagRow> expected = TagRows(metaData->GetTagLists().get());
  ASSERT_EQ(expected.size(), 5u);

  TOwnedObject<TMetaData> read(NewObject<TMetaData>());
  read->SetOwner(owner->AsIInterface());
  ASSERT_TRUE(read->LoadFromStream(stream.Rewind()));
  // Reading must stop exactly at the block's end, or this number would come out wrong.
  EXPECT_EQ(stream->GetInteger(), 0x600DF00D);
  EXPECT_EQ(TagRows(read->GetTagLists().get()), expected);
  EXPECT_EQ(TNoteCreator::Calls, 1);  // nothing read from the file

  // Without an owner that names a file nothing is read, and the block is passed.
  TOwnedObject<TMetaData> ownerless(NewObject<TMetaData>());
  ASSERT_TRUE(ownerless->LoadFromStream(stream.Rewind()));
  EXPECT_EQ(ownerless->GetContainers()->GetCount(), 0);
  EXPECT_EQ(stream->GetInteger(), 0x600DF00D);

  // A kind nobody registered any more is skipped; the others load.
  GetPluginFactory()->UnregisterModule(kTestModule);
  ASSERT_TRUE(read->LoadFromStream(stream.Rewind()));
  EXPECT_EQ(stream->GetInteger(), 0x600DF00D);
  // The two containers of the earlier load are replaced, not added to.
  ASSERT_EQ(read->GetContainers()->GetCount(), 1);
  EXPECT_EQ(read->GetValue(SMetaFileInfo, SMetaFileSize), "9 Byte");
}

TEST_F(MetaDataTest, CloneAnswersWithoutReadingTheFileAgain) {
  metaData->Load(false);
  IPtr<TTestFileOwner> other = MakeRef<TTestFileOwner>("anderes.note");
  TOwnedObject<TMetaData> copy(metaData->Clone(other->AsIInterface()));
  // With the file gone and "anderes.note" never written, the values can only come from the copied
  // containers.
  std::filesystem::remove(owner->Name);
  // The owner passed to Clone is not set on the copy; SetOwner has to follow.
  EXPECT_FALSE(copy->GetOwner());
  copy->SetOwner(other->AsIInterface());
  EXPECT_EQ(copy->GetValue("Notiz", "Exposure Time"), "1/250 sec");
  EXPECT_EQ(copy->GetValue(SMetaFileInfo, SMetaFileSize), "9 Byte");
  EXPECT_EQ(TagRows(copy->GetTagLists().get()), TagRows(metaData->GetTagLists().get()));
  EXPECT_EQ(TNoteCreator::Calls, 1);
}

TEST_F(MetaDataTest, DamagedBlocksGiveFalseAndNoContainers) {
  TMemoryOrvStream stream;
  ASSERT_TRUE(metaData->SaveToStream(stream.get()));
  const std::string good = stream.Bytes();

  // A count far beyond the data.
  std::string huge("\x0D\0\0\0\x01\xFF\xFF\xFF\x7F\x04\0\0\0", 13);
  // The same object is used for every damaged block below, so a failed load must also drop what an
  // earlier successful one left.
  TOwnedObject<TMetaData> read(NewObject<TMetaData>());
  read->SetOwner(owner->AsIInterface());
  EXPECT_FALSE(read->LoadFromStream(stream.Load(huge)));
  EXPECT_EQ(read->GetContainers()->GetCount(), 0);

  // Every truncation and every byte set to 0xFF or 0x00 in turn: no crash, no
  // over-read, and a failure leaves no containers.
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::string high = good, low = good;
    high[i] = '\xFF';
    low[i] = '\0';
    for (const std::string& bytes : {good.substr(0, i), high, low}) {
      // Some changed bytes still give a readable block, for instance inside the text, so the
      // containers are checked only after a failure.
      if (!read->LoadFromStream(stream.Load(bytes))) {
        EXPECT_EQ(read->GetContainers()->GetCount(), 0) << i;
      }
      // Parses whatever was loaded, so damaged content is carried through to the tags too.
      read->GetTagLists();
    }
  }
}

}  // namespace
