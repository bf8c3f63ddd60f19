// The expanded state of dragged nodes: its bytes, what the readers make of
// short, forged and damaged data, and the formats that carry it.
#include "views/info/SlideShowTreeControlNodeInfo.h"

#include "framework/ClipboardFormats.h"
#include "framework/OrvStream.h"
#include "framework/ui/ClipboardFormatRegistration.h"
#include "slideshow/SlideShow.h"
#include "slideshow/StoredTestObjects.h"

#include <QMimeData>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds a whole stream around the content: a 32-byte header, then the content itself. The size
// field counts both together and is written twice, so an empty list, with its 4 bytes of content,
// has 36 in both places.
TBytes Payload(const TBytes& content) {
  const auto size = std::int32_t(32 + content.Data.size());
  TBytes bytes;
  bytes.Raw({'O', 'R', 'V', 'F'}).I32(size).I32(65538).I32(SlideShowFileType).I32(0);
  return bytes.I32(SlideShowFileVersion).I32(size).I32(0).Add(content);
}

// Emptying the stream first matters when a caller reuses it, as the damaged header test does:
// bytes of a longer earlier case would otherwise stay behind a shorter one. Empty content leaves
// the stream at size 0.
void Put(TMemoryStream* stream, const TBytes& bytes) {
  stream->SetSize(0);
  if (!bytes.Data.empty()) stream->WriteBuffer(bytes.Data.data(), std::int64_t(bytes.Data.size()));
}

// One record takes 5 bytes, the flag and then the serial in 32 bits. The cast keeps the bit
// pattern, so a serial such as 0xFFFFFFF0 passes through unchanged.
TBytes Record(bool expanded, TObjectSerial serial) {
  return TBytes().Byte(expanded ? 1 : 0).I32(std::int32_t(serial));
}

// "c+" for an expanded node of c, "-" for a collapsed one whose object is nil.
std::string Describe(TSlideShowTreeControlNodeInfoList* list) {
  std::string text;
  for (int i = 0; i < list->GetCount(); ++i) {
    TSlideShowTreeControlNodeInfo* info = list->Items(i);
    if (i > 0) text += ' ';
    // The cast is unchecked, so the lists described here may hold only objects made by the Stored
    // helpers. A nil object adds no name and leaves the bare sign, as in "c+ + a-".
    if (info->Object) text += static_cast<TListStoreObject*>(info->Object)->Name;
    text += info->Expanded ? '+' : '-';
  }
  return text;
}

// a, c[c1], f in a slideshow; the program's formats registered, and the
// identifiers put back afterwards.
class NodeInfoTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The identifiers and names are globals, so they are copied before the two calls below change
    // them.
    FSavedIds = ClipboardFormatIds;
    FSavedNames = ClipboardFormatNames;
    SetProgramClipboardFormatNames();
    RegisterClipboardFormats();
    Show.reset(NewObject<TSlideShow>());
    A = Stored("a");
    C = StoredCollection("c");
    C1 = Stored("c1");
    F = Stored("f");
    // The slideshow takes the objects over here. A, C, C1 and F are only borrowed and dangle once
    // TearDown has freed Show.
    Show->Objects()->Add(A);
    Show->Objects()->Add(C);
    C->CreateChildList()->Add(C1);
    Show->Objects()->Add(F);
  }
  void TearDown() override {
    Show.reset();
    ClipboardFormatIds = FSavedIds;
    ClipboardFormatNames = FSavedNames;
  }

  TOwnedObject<TSlideShow> Show;
  TListStoreObject* A = nullptr;
  TListStoreCollection* C = nullptr;
  TListStoreObject* C1 = nullptr;
  TListStoreObject* F = nullptr;

private:
  std::array<std::uint16_t, ProgramClipboardFormatCount> FSavedIds{};
  std::array<std::string, ProgramClipboardFormatCount> FSavedNames;
};

TEST_F(NodeInfoTest, RecordsAreTheFlagAndTheSerialAndReadBackInOrder) {
  TOwnedObject<TSlideShowTreeControlNodeInfoList> list(NewObject<TSlideShowTreeControlNodeInfoList>());
  list->Add(true, C);
  list->Add(false, C1);
  list->Add(true, nullptr);
  list->Add(false, A);
  TOwnedObject<TSlideShowTreeControlNodeInfoDataFormat> format(NewObject<TSlideShowTreeControlNodeInfoDataFormat>());
  ASSERT_TRUE(format->SetNodeInfoList(list.get()));
  EXPECT_EQ(BytesOf(format->Stream()), Payload(TBytes()
                                                   .I32(4)
                                                   .Add(Record(true, C->GetSerial()))
                                                   .Add(Record(false, C1->GetSerial()))
                                                   .Add(Record(true, 0))
                                                   .Add(Record(false, A->GetSerial())))
                                           .Data);
  // The count takes 4 bytes and the four records 5 each, which makes 24 behind the header and 56
  // in all.
  EXPECT_EQ(format->Stream()->GetSize(), 32 + 4 + 4 * 5);

  TOwnedObject<TSlideShowTreeControlNodeInfoList> read = format->GetNodeInfoList(Show.get());
  ASSERT_TRUE(read);
  EXPECT_EQ(Describe(read.get()), "c+ c1- + a-");
  EXPECT_EQ(read->Find(C1), read->Items(1));
  EXPECT_EQ(read->Find(F), nullptr);
  // Nil finds nothing although the third entry has a nil object, so an unresolved entry can't be
  // looked up this way.
  EXPECT_EQ(read->Find(nullptr), nullptr);
  // The list is freed before the tree is checked, so that an object freed along with it would show
  // up as damage below.
  read.reset();
  EXPECT_EQ(TreeOf(Show->Objects()), "a c[c1] f");  // the node infos owned nothing

  // Setting again replaces what the format held.
  list->Clear();
  list->Add(true, F);
  ASSERT_TRUE(format->SetNodeInfoList(list.get()));
  EXPECT_EQ(Describe(format->GetNodeInfoList(Show.get()).get()), "f+");
}

TEST_F(NodeInfoTest, AnEmptyListIsTheHeaderAndAZeroCount) {
  TOwnedObject<TSlideShowTreeControlNodeInfoClipboardFormat> format(
      NewObject<TSlideShowTreeControlNodeInfoClipboardFormat>());
  EXPECT_FALSE(format->GetNodeInfoList(Show.get()));  // no data: nil, not an empty list

  TOwnedObject<TSlideShowTreeControlNodeInfoList> empty(NewObject<TSlideShowTreeControlNodeInfoList>());
  // An empty list and no list at all must write the same 36 bytes. Both read back as a list
  // without entries, not as the nil that a format without data returns.
  TSlideShowTreeControlNodeInfoList* const lists[] = {empty.get(), nullptr};
  for (TSlideShowTreeControlNodeInfoList* list : lists) {
    ASSERT_TRUE(format->SetNodeInfoList(list));
    EXPECT_EQ(BytesOf(format->Stream()), Payload(TBytes().I32(0)).Data);
    TOwnedObject<TSlideShowTreeControlNodeInfoList> read = format->GetNodeInfoList(Show.get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetCount(), 0);
  }
}

TEST_F(NodeInfoTest, SerialsResolveOnlyToLiveObjectsOfTheSlideShowAndTheirEntriesStay) {
  // This object and the other slideshow are owned by the test because Show doesn't hold them. Both
  // must live through the reads, since the last case finds objects in them.
  TOwnedObject<TListStoreObject> loose(Stored("loose"));  // in no slideshow
  TOwnedObject<TSlideShow> other(NewObject<TSlideShow>());
  TListStoreObject* elsewhere = Stored("elsewhere");
  other->Objects()->Add(elsewhere);
  TObjectSerial freed = 0;
  {
    // The block ends the object's life before the first read, so its serial was handed out once
    // but names nothing alive.
    TOwnedObject<TListStoreObject> gone(Stored("gone"));
    freed = gone->GetSerial();
  }
  const TBytes content = TBytes()
                             .I32(7)
                             .Add(Record(true, A->GetSerial()))
                             .Add(Record(true, freed))
                             .Add(Record(true, Show->GetSerial()))  // the document, no object
                             .Add(Record(false, loose->GetSerial()))
                             .Add(Record(true, elsewhere->GetSerial()))
                             .Add(Record(false, 0xFFFFFFF0u))  // never handed out
                             .Add(Record(true, C1->GetSerial()));
  TOwnedObject<TSlideShowTreeControlNodeInfoDataFormat> format(NewObject<TSlideShowTreeControlNodeInfoDataFormat>());
  Put(format->Stream(), Payload(content));

  struct Case {
    TSlideShow* slideShow;
    const char* expected;
  };
  // Each text is another view of the same seven records. With Show only a and c1 get names, with
  // the other slideshow only elsewhere. Entries that resolve to nothing keep their place and flag,
  // so each text has seven signs. The serial of Show itself stays unresolved even without a
  // slideshow to check against.
  const Case cases[] = {
      {Show.get(), "a+ + + - + - c1+"},
      {other.get(), "+ + + - elsewhere+ - +"},
      // Without a slideshow, any live object of the process.
      {nullptr, "a+ + + loose- elsewhere+ - c1+"},
  };
  for (const Case& c : cases) {
    // The stream is neither rewound nor refilled between the cases, so GetNodeInfoList has to read
    // from the start each time.
    TOwnedObject<TSlideShowTreeControlNodeInfoList> read = format->GetNodeInfoList(c.slideShow);
    ASSERT_TRUE(read);
    EXPECT_EQ(Describe(read.get()), c.expected);
  }
}

// Reads the content behind a header directly, as LoadFromStream sees it.
struct TContentReader {
  explicit TContentReader(const TBytes& content) : Memory(NewObject<TMemoryStream>()) {
    Put(Memory.get(), Payload(content));
    Reader = CreatePayloadReader(Memory.get());
  }
  TOwnedObject<TMemoryStream> Memory;
  // Works on the stream in Memory and is therefore declared after it: members are destroyed in
  // reverse order, so the reader goes first.
  TOwnedObject<TOrvStreamWinTypes> Reader;
};

TEST_F(NodeInfoTest, ShortOrForgedListsFailWithTheRecordsReadSoFar) {
  const TBytes two = TBytes().Add(Record(true, A->GetSerial())).Add(Record(false, C->GetSerial()));
  struct Case {
    const char* what;
    TBytes content;
    const char* partial;
  };
  // A count of 3 needs 15 bytes of records, while 10, 13 or 11 are there. The complete records in
  // front of the gap are kept. A negative count fails before the first record, although two whole
  // ones follow it.
  const Case cases[] = {
      {"no count", TBytes(), ""},
      {"half a count", TBytes().Raw({3, 0}), ""},
      {"negative count", TBytes().I32(-1).Add(two), ""},
      {"one record missing", TBytes().I32(3).Add(two), "a+ c-"},
      {"a record cut in its serial", TBytes().I32(3).Add(two).Raw({1, 0xAA, 0xBB}), "a+ c-"},
      {"a record without its serial", TBytes().I32(3).Add(two).Byte(1), "a+ c-"},
      {"a count far beyond the bytes", TBytes().I32(0x7FFFFFFF).Add(two), "a+ c-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TContentReader content(c.content);
    TOwnedObject<TSlideShowTreeControlNodeInfoList> list(NewObject<TSlideShowTreeControlNodeInfoList>());
    list->Add(true, F);  // emptied first
    EXPECT_FALSE(list->LoadFromStream(content.Reader.get(), Show.get()));
    EXPECT_EQ(Describe(list.get()), c.partial);

    // The format hands out no part of a damaged list.
    TOwnedObject<TSlideShowTreeControlNodeInfoDataFormat> format(NewObject<TSlideShowTreeControlNodeInfoDataFormat>());
    // The header is correct for the shortened content, so the nil below comes from the list itself
    // and not from the container check, which throws instead.
    Put(format->Stream(), Payload(c.content));
    EXPECT_FALSE(format->GetNodeInfoList(Show.get()));
  }

  // Bytes behind the last record are not read.
  TContentReader longer(TBytes().I32(2).Add(two).Add(two));
  TOwnedObject<TSlideShowTreeControlNodeInfoList> list(NewObject<TSlideShowTreeControlNodeInfoList>());
  EXPECT_TRUE(list->LoadFromStream(longer.Reader.get(), Show.get()));
  EXPECT_EQ(Describe(list.get()), "a+ c-");
}

TEST_F(NodeInfoTest, ADamagedHeaderRaisesTheContainerError) {
  TOwnedObject<TSlideShowTreeControlNodeInfoDataFormat> format(NewObject<TSlideShowTreeControlNodeInfoDataFormat>());
  TBytes wrongMagic = Payload(TBytes().I32(0));
  wrongMagic.Data[0] = 'X';
  TBytes wrongSize = Payload(TBytes().I32(0));
  // One byte more makes the stream 37 bytes long while the header still says 36.
  wrongSize.Data.push_back(0);
  const std::pair<TBytes, std::int32_t> cases[] = {
      {TBytes().Raw({'O', 'R', 'V'}), orvNoOrvFile},
      {wrongMagic, orvNoOrvFile},
      {wrongSize, orvWrongFormat},
  };
  for (const auto& [bytes, code] : cases) {
    Put(format->Stream(), bytes);
    try {
      format->GetNodeInfoList(Show.get());
      ADD_FAILURE() << "no error for code " << code;
    } catch (const EOrvError& e) {
      EXPECT_EQ(e.Code(), code);
    }
  }
}

TEST_F(NodeInfoTest, TheFormatTravelsUnderItsMimeTypeAndIsRegisteredWithTheViews) {
  const QString mime = QString::fromStdString(GetClipboardFormatMimeType(ClipboardFormatIds[pcfTreeControlNodeInfo]));
  EXPECT_EQ(mime, "application/x-brisvue-BrowserTreeControlNodeInfo");
  const TClass* dataFormat = ClassOf<TSlideShowTreeControlNodeInfoDataFormat>();
  EXPECT_EQ(MimeTypesOf(dataFormat), std::vector<QString>{mime});

  TOwnedObject<TSlideShowTreeControlNodeInfoList> list(NewObject<TSlideShowTreeControlNodeInfoList>());
  list->Add(true, C);
  TOwnedObject<TSlideShowTreeControlNodeInfoDataFormat> source(NewObject<TSlideShowTreeControlNodeInfoDataFormat>());
  ASSERT_TRUE(source->SetNodeInfoList(list.get()));
  QMimeData data;
  ASSERT_TRUE(source->SetToMimeData(&data));
  EXPECT_TRUE(data.hasFormat(mime));
  // A second format object does the reading, so its list can only have come through the mime data.
  // The serials still resolve because both ends run in one process.
  TOwnedObject<TSlideShowTreeControlNodeInfoDataFormat> target(NewObject<TSlideShowTreeControlNodeInfoDataFormat>());
  ASSERT_TRUE(target->GetFromMimeData(&data));
  EXPECT_EQ(Describe(target->GetNodeInfoList(Show.get()).get()), "c+");

  // Shut-down takes the pair out; a second start keeps it once.
  FinalizeSlideShowTreeControlNodeInfo();
  EXPECT_TRUE(MimeTypesOf(dataFormat).empty());
  // The fixture puts back only identifiers and names, so the test has to register the pair again
  // itself, or later tests would find it gone.
  InitializeSlideShowTreeControlNodeInfo();
  InitializeSlideShowTreeControlNodeInfo();
  EXPECT_EQ(MimeTypesOf(dataFormat), std::vector<QString>{mime});
}

}  // namespace
