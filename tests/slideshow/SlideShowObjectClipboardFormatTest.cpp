// The program's clipboard and drag formats of objects, references, the
// sending instance, the source slideshow and presets: their bytes, what the
// readers make of them (also of forged and damaged data) and the format map.
#include "DocumentTestObjects.h"

#include "framework/ClipboardFormats.h"
#include "slideshow/SlideShowObjectClipboardFormat.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// The 32-byte header of a payload of the given length and chunk count.
TBytes PayloadHeader(std::int32_t size, std::int32_t chunks = 0, std::int32_t fileType = SlideShowFileType,
                     const std::array<std::uint8_t, 4>& magic = {'O', 'R', 'V', 'F'}) {
  TBytes bytes;
  // Four bytes of magic and seven 32-bit values make the 32 bytes. The total size stands in it
  // twice, at offsets 4 and 24, and the chunk count at offset 16.
  bytes.Raw({magic[0], magic[1], magic[2], magic[3]}).I32(size).I32(65538).I32(fileType).I32(chunks);
  return bytes.I32(SlideShowFileVersion).I32(size).I32(0);
}

// The size in the header counts the header too: content of one 32-bit value gives 36. Payload
// always writes the true size; the tests that need a false one call PayloadHeader themselves.
TBytes Payload(const TBytes& content, std::int32_t fileType = SlideShowFileType, std::int32_t chunks = 0) {
  return PayloadHeader(std::int32_t(32 + content.Data.size()), chunks, fileType).Add(content);
}

void Put(TMemoryStream* stream, const TBytes& bytes) {
  // Emptying the stream first keeps the tail of a longer earlier payload from staying behind the
  // new bytes. An empty content is not written at all, because an empty vector may have no buffer
  // to point to.
  stream->SetSize(0);
  if (!bytes.Data.empty()) stream->WriteBuffer(bytes.Data.data(), std::int64_t(bytes.Data.size()));
}

// Answers an empty vector when the clipboard does not offer the type, so a missing format fails a
// comparison and does not crash.
std::vector<std::uint8_t> ClipboardBytes(const QString& mimeType) {
  const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(mimeType);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

QString MimeOf(TProgramClipboardFormat format) {
  return QString::fromStdString(GetClipboardFormatMimeType(ClipboardFormatIds[format]));
}

// Registers the program's formats as the running program does, and puts the
// identifiers back afterwards.
class ClipboardFormatTest : public DocumentTest {
protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // Identifiers and names are shared by the whole program. They are kept before the loop below
    // overwrites them, so that other tests find them as they were.
    FSavedIds = ClipboardFormatIds;
    FSavedNames = ClipboardFormatNames;
    // The process id goes into the registration names, and two of the formats carry it in their
    // MIME types. That is why registration happens here at run time and not from fixed names.
    SetProgramClipboardFormatNames();
    for (int i = 0; i < ProgramClipboardFormatCount; ++i)
      ClipboardFormatIds[i] = RegisterClipboardFormat(
          ClipboardFormatRegistrationName(static_cast<TProgramClipboardFormat>(i), std::uintptr_t(getpid())));
  }
  void TearDown() override {
    // The writer is global as well. One test installs a lambda that refers to a local list, and it
    // must not be left for a later test to call.
    ToolBoxPresetWriter = nullptr;
    ClipboardFormatIds = FSavedIds;
    ClipboardFormatNames = FSavedNames;
    DocumentTest::TearDown();
  }

  // a, c[ c1, e[], d[ d1 ] ], -b, f in a document.
  TOwnedObject<TSlideShow> MakeShow() {
    TOwnedObject<TSlideShowObjectList> tree = MakeTree();
    return MakeDocument(tree.get());
  }

private:
  std::array<std::uint16_t, ProgramClipboardFormatCount> FSavedIds{};
  std::array<std::string, ProgramClipboardFormatCount> FSavedNames;
};

// A list of two objects whose second object chunk is cut off.
TBytes CutObjectList() {
  TBytes bytes = TBytes().List(2).Add(TBytes().BareObject("TListStoreObject")).Add(TBytes().BareObject("TListStoreObject"));
  // The list announces two objects, and the last three bytes belong to the second one. The first
  // object is whole; the second promises more bytes than there are.
  bytes.Data.resize(bytes.Data.size() - 3);
  return bytes;
}

// Calls read and answers the container error's code, 0 when none was raised.
std::int32_t ErrorOf(const std::function<void()>& read) {
  // Only the container's own error is turned into a code. Any other exception passes through and
  // fails the test, so a reader cannot get by with the wrong kind of error.
  try {
    read();
  } catch (const EOrvError& e) {
    return e.Code();
  }
  return 0;
}

TEST_F(ClipboardFormatTest, AnEmptyObjectListIsTheHeaderAndOneListChunk) {
  TOwnedObject<TSlideShowObjectDataFormat> format(NewObject<TSlideShowObjectDataFormat>());
  TOwnedObject<TSlideShowObjectList> empty(NewObject<TSlideShowObjectList>(nullptr, false));
  ASSERT_TRUE(format->SetObjects(empty.get()));
  // 32 bytes of header and 16 for the empty list chunk make the 48 that the header states.
  EXPECT_EQ(BytesOf(format->Stream()), PayloadHeader(48).List(0).Data);

  TOwnedObject<TSlideShowObjectList> read = format->GetObjects();
  // An empty list still counts as a payload: reading gives a list without objects, where a stream
  // without data gives none.
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetCount(), 0);
}

TEST_F(ClipboardFormatTest, ObjectsTravelAsCopiesToAnotherReader) {
  TOwnedObject<TSlideShow> show = MakeShow();
  // The selection borrows the objects from the document. If it owned them, they would be freed
  // twice, once with the document and once with the selection.
  TOwnedObject<TSlideShowObjectList> selection(NewObject<TSlideShowObjectList>(nullptr, false));
  selection->Add(show->Objects()->Items(1));  // c with its children
  selection->Add(show->Objects()->Items(2));  // -b
  TOwnedObject<TSlideShowObjectDataFormat> source(NewObject<TSlideShowObjectDataFormat>());
  ASSERT_TRUE(source->SetObjects(selection.get()));
  QMimeData data;
  ASSERT_TRUE(source->SetToMimeData(&data));
  EXPECT_TRUE(data.hasFormat(MimeOf(pcfSlideShowObjectList)));

  // The source document is gone: the payload holds the objects themselves.
  show.reset();
  selection.reset();
  TOwnedObject<TSlideShowObjectDataFormat> target(NewObject<TSlideShowObjectDataFormat>());
  // The target is a second format object that has only the MIME data to go by, as a receiving
  // window would. The tree it reads, with the inactive mark on b and the children of c, must come
  // from the bytes alone.
  ASSERT_TRUE(target->GetFromMimeData(&data));
  TOwnedObject<TSlideShowObjectList> read = target->GetObjects();
  ASSERT_TRUE(read);
  EXPECT_EQ(TreeOf(read.get()), "c[c1 e[] d[d1]] -b");
  EXPECT_TRUE(read->GetOwnsObjects());

  // One object alone; the object stays where it was.
  TOwnedObject<TSlideShowObjectList> list = MakeTree();
  TOwnedObject<TSlideShowObjectClipboardFormat> single(NewObject<TSlideShowObjectClipboardFormat>());
  ASSERT_TRUE(single->SetObject(list->Items(0)));
  // The object was written while it stood in the tree, and the tree is unchanged: storing one
  // object neither takes it over nor removes it.
  EXPECT_EQ(TreeOf(list.get()), "a c[c1 e[] d[d1]] -b f");
  EXPECT_EQ(TreeOf(single->GetObjects().get()), "a");
}

TEST_F(ClipboardFormatTest, ObjectListIsThePayloadOfTheClipboardCopyAndPaste) {
  TOwnedObject<TSlideShowObjectList> list = MakeTree();
  ASSERT_TRUE(list->CopyToClipboard());
  // Taken as a copy of the bytes, because the clipboard gets new content further down.
  const std::vector<std::uint8_t> copied = ClipboardBytes(MimeOf(pcfSlideShowObjectList));

  TOwnedObject<TSlideShowObjectClipboardFormat> format(NewObject<TSlideShowObjectClipboardFormat>());
  ASSERT_TRUE(format->GetData(QGuiApplication::clipboard()->mimeData()));
  EXPECT_EQ(TreeOf(format->GetObjects().get()), TreeOf(list.get()));

  // The same bytes, but for the header's chunk count (the copy counts its
  // chunks, the format classes write 0, and no reader goes by it).
  ASSERT_TRUE(format->SetObjects(list.get()));
  std::vector<std::uint8_t> written = BytesOf(format->Stream());
  ASSERT_EQ(written.size(), copied.size());
  std::vector<std::uint8_t> expected = copied;
  // Offsets 16 to 19 hold the header's chunk count. They are set to 0 in the expected bytes, and
  // everything else must agree byte for byte.
  for (int i = 16; i < 20; ++i) expected[i] = 0;
  EXPECT_EQ(written, expected);

  // And the paste takes what the format classes wrote.
  auto* data = new QMimeData;
  ASSERT_TRUE(format->SetData(data));
  // The clipboard takes over the QMimeData, so it is made with new and not freed here.
  QGuiApplication::clipboard()->setMimeData(data);
  TOwnedObject<TSlideShowObjectList> pasted(NewObject<TSlideShowObjectList>());
  // Pasting into a fresh list means that all it holds afterwards came from the clipboard.
  ASSERT_TRUE(pasted->PasteAppend(false));
  EXPECT_EQ(TreeOf(pasted.get()), TreeOf(list.get()));
}

TEST_F(ClipboardFormatTest, ThreeReferencesAreFortyEightBytesOfSerials) {
  TOwnedObject<TSlideShow> show = MakeShow();
  TSlideShowObject* a = show->Objects()->Items(0);
  TSlideShowObject* c1 = show->Objects()->Items(1)->GetChildList()->Items(0);
  TSlideShowObject* f = show->Objects()->Items(3);
  TOwnedObject<TSlideShowObjectList> refs(NewObject<TSlideShowObjectList>(nullptr, false));
  // The references are added in an order other than that of the tree. They must come back as f, a,
  // c1, which a lookup that walked the tree and collected matches would not give.
  refs->Add(f);
  refs->Add(a);
  refs->Add(c1);
  TOwnedObject<TSlideShowObjectRefDataFormat> format(NewObject<TSlideShowObjectRefDataFormat>());
  format->SetObjectRefs(refs.get());
  EXPECT_EQ(BytesOf(format->Stream()),
            Payload(TBytes().I32(3).I32(std::int32_t(f->GetSerial())).I32(std::int32_t(a->GetSerial()))
                        .I32(std::int32_t(c1->GetSerial())))
                .Data);
  // 32 bytes of header, 4 for the count and 3 times 4 for the serials.
  EXPECT_EQ(format->Stream()->GetSize(), 48);

  TOwnedObject<TSlideShowObjectList> read = format->GetObjectRefs(show.get());
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->GetOwnsObjects());
  ASSERT_EQ(read->GetCount(), 3);
  EXPECT_EQ(read->Items(0), f);
  EXPECT_EQ(read->Items(1), a);
  EXPECT_EQ(read->Items(2), c1);
  // The list of references is freed first, and only then are the document's objects counted. An
  // owning list would have taken f and a with it.
  read.reset();
  EXPECT_EQ(show->Objects()->GetCount(), 4);  // the references owned nothing

  // Another slideshow finds none of them.
  TOwnedObject<TSlideShow> other(NewObject<TSlideShow>());
  // Without a match the answer is an empty list and not null, and the same goes for a call without
  // a slideshow.
  EXPECT_EQ(format->GetObjectRefs(other.get())->GetCount(), 0);
  EXPECT_EQ(format->GetObjectRefs(nullptr)->GetCount(), 0);
}

TEST_F(ClipboardFormatTest, UnknownSerialsResolveToNothing) {
  TOwnedObject<TSlideShow> show = MakeShow();
  TSlideShowObject* a = show->Objects()->Items(0);
  TOwnedObject<TListStoreObject> loose(Stored("loose"));  // in no slideshow
  TObjectSerial freed = 0;
  {
    // The inner block frees the object at its end and only its serial lives on. Looking up such a
    // number must not lead to the freed memory.
    TOwnedObject<TListStoreObject> gone(Stored("gone"));
    freed = gone->GetSerial();
  }
  // Seven entries, of which only the serial of a belongs to an object of this document. It stands
  // there twice, so the expected count is 1, neither 2 nor 7.
  const std::int32_t serials[] = {
      std::int32_t(freed),             // an object that is gone
      std::int32_t(show->GetSerial()),  // the document, no object
      std::int32_t(loose->GetSerial()),
      0,
      std::int32_t(0xFFFFFFF0u),  // never handed out
      std::int32_t(a->GetSerial()),
      std::int32_t(a->GetSerial()),  // twice: taken once
  };
  TBytes content;
  content.I32(std::int32_t(std::size(serials)));
  for (std::int32_t s : serials) content.I32(s);
  // The serials are written into the stream by hand, since SetObjectRefs could only store those of
  // objects that exist.
  TOwnedObject<TSlideShowObjectRefClipboardFormat> format(NewObject<TSlideShowObjectRefClipboardFormat>());
  Put(format->Stream(), Payload(content));
  EXPECT_EQ(format->GetObjectRefs(show.get())->GetCount(), 1);
  EXPECT_EQ(format->GetObjectRefs(show.get())->Items(0), a);

  // An empty payload gives nil, no list.
  format->Clear();
  EXPECT_FALSE(format->GetObjectRefs(show.get()));
}

TEST_F(ClipboardFormatTest, InstanceAndSlideShowTellAMoveFromACopy) {
  TOwnedObject<TApplicationHandleDataFormat> handle(NewObject<TApplicationHandleDataFormat>());
  EXPECT_EQ(handle->GetApplicationHandle(), 0u);  // empty
  handle->SetApplicationHandle(CurrentApplicationHandle());
  // The handle is the process id, so a receiver can compare it with its own to find out whether
  // the data come from the same running program.
  EXPECT_EQ(CurrentApplicationHandle(), std::uint32_t(getpid()));
  EXPECT_EQ(BytesOf(handle->Stream()), Payload(TBytes().I32(std::int32_t(getpid()))).Data);
  EXPECT_EQ(handle->GetApplicationHandle(), CurrentApplicationHandle());

  TOwnedObject<TSlideShow> show = MakeShow();
  TOwnedObject<TSlideShow> other(NewObject<TSlideShow>());
  TOwnedObject<TSlideShowPointerClipboardFormat> pointer(NewObject<TSlideShowPointerClipboardFormat>());
  EXPECT_EQ(pointer->GetSlideShowPointer(show.get()), nullptr);  // empty
  pointer->SetSlideShowPointer(show.get());
  // The header and one 32-bit serial. What is stored is the number and no address, in spite of the
  // class name.
  EXPECT_EQ(pointer->Stream()->GetSize(), 36);
  EXPECT_EQ(pointer->GetSlideShowSerial(), show->GetSerial());
  // The caller passes the slideshow it has in mind and gets it back only if its serial is the
  // stored one. The stored number is compared and never turned into a pointer, so another document
  // or none gives null.
  EXPECT_EQ(pointer->GetSlideShowPointer(show.get()), show.get());
  EXPECT_EQ(pointer->GetSlideShowPointer(other.get()), nullptr);
  EXPECT_EQ(pointer->GetSlideShowPointer(nullptr), nullptr);
  // No slideshow is stored as 0, which names none.
  pointer->SetSlideShowPointer(nullptr);
  EXPECT_EQ(BytesOf(pointer->Stream()), Payload(TBytes().I32(0)).Data);
  EXPECT_EQ(pointer->GetSlideShowPointer(show.get()), nullptr);
}

TEST_F(ClipboardFormatTest, DamagedPayloadsRaiseTheContainerErrorOrGiveNothing) {
  TOwnedObject<TSlideShow> show = MakeShow();
  TOwnedObject<TSlideShowObjectDataFormat> objects(NewObject<TSlideShowObjectDataFormat>());
  TOwnedObject<TSlideShowObjectRefDataFormat> refs(NewObject<TSlideShowObjectRefDataFormat>());
  TOwnedObject<TApplicationHandleDataFormat> handle(NewObject<TApplicationHandleDataFormat>());
  TOwnedObject<TSlideShowPointerDataFormat> pointer(NewObject<TSlideShowPointerDataFormat>());
  TOwnedObject<TToolBoxPresetDataFormat> preset(NewObject<TToolBoxPresetDataFormat>());
  // Puts the five formats behind one shape, the stream to damage and the call that reads it, so
  // that each kind of damage can be tried on each format.
  struct Reader {
    const char* Name;
    TCustomStreamDataFormat* Format;
    std::function<void()> Read;
  };
  const Reader readers[] = {
      {"objects", objects.get(), [&] { objects->GetObjects(); }},
      {"refs", refs.get(), [&] { refs->GetObjectRefs(show.get()); }},
      {"handle", handle.get(), [&] { handle->GetApplicationHandle(); }},
      {"pointer", pointer.get(), [&] { pointer->GetSlideShowPointer(show.get()); }},
      {"preset", preset.get(), [&] { preset->GetPreset(); }},
  };
  struct Case {
    const char* Name;
    TBytes Bytes;
    std::int32_t Code;
  };
  // Each case breaks one thing. The wrong magic has a correct size; "cut off" states 40 bytes
  // where 36 are there, and "padded" states 36 where 40 are. A size that is wrong in either
  // direction is refused.
  const Case cases[] = {
      {"wrong magic", PayloadHeader(36, 0, SlideShowFileType, {'O', 'R', 'V', 'X'}).I32(0), orvNoOrvFile},
      {"shorter than a header", TBytes().Raw({'O', 'R', 'V', 'F', 36, 0}), orvNoOrvFile},
      {"cut off", PayloadHeader(40).I32(0), orvWrongFormat},
      {"padded", PayloadHeader(36).I32(0).I32(0), orvWrongFormat},
  };
  // Five readers times four cases. All of them must give the same code, because the header is
  // checked before the content of any format is looked at.
  for (const Reader& reader : readers) {
    for (const Case& c : cases) {
      Put(reader.Format->Stream(), c.Bytes);
      EXPECT_EQ(ErrorOf(reader.Read), c.Code) << reader.Name << ", " << c.Name;
    }
  }

  // The text the user sees for a wrong magic.
  Put(refs->Stream(), cases[0].Bytes);
  // ErrorOf keeps only the code, so the exception is caught here by hand to get at its text. If
  // nothing is thrown, ADD_FAILURE makes the test fail instead of passing by silently.
  try {
    refs->GetObjectRefs(show.get());
    ADD_FAILURE() << "a wrong magic was read";
  } catch (const EOrvError& e) {
    EXPECT_STREQ(e.what(), "Keine Orv-Datei!");
  }

  // Counts the bytes cannot hold, before anything is allocated.
  const TBytes refCases[] = {
      Payload(TBytes()),                                        // no count
      Payload(TBytes().I32(2).I32(1)),                          // one serial short
      Payload(TBytes().I32(0x7FFFFFFF)),                        // huge
      Payload(TBytes().I32(-1)),                                // negative
  };
  for (const TBytes& bytes : refCases) {
    Put(refs->Stream(), bytes);
    // Only some error is asked for here, whichever code it carries. The case number comes from the
    // distance of the element to the start of the array.
    EXPECT_NE(ErrorOf([&] { refs->GetObjectRefs(show.get()); }), 0) << "case " << (&bytes - refCases);
  }
  // The header is correct this time, but two bytes follow where the handle needs four. The failure
  // therefore comes from reading the content and has a code of its own.
  Put(handle->Stream(), Payload(TBytes().Raw({1, 2})));
  EXPECT_EQ(ErrorOf([&] { handle->GetApplicationHandle(); }), orvReadError);

  // A damaged object list (an object chunk running past the end) gives nil.
  Put(objects->Stream(), Payload(CutObjectList()));
  // Damage inside the object list is reported by a null result and not by an exception as for the
  // header. A caller has to be ready for both.
  EXPECT_FALSE(objects->GetObjects());
  // Empty payloads give nothing and raise nothing.
  for (const Reader& reader : readers) {
    // An empty stream is a case of its own and not a payload too short for its header, which
    // raised orvNoOrvFile above.
    reader.Format->Clear();
    EXPECT_EQ(ErrorOf(reader.Read), 0) << reader.Name;
  }
  EXPECT_FALSE(objects->GetObjects());
  EXPECT_FALSE(preset->GetPreset());
}

// Writes info and objects as a preset's writer would.
bool WriteTestPreset(TToolBoxPreset* preset, TOrvStreamWinTypes* stream) {
  // The info chunk holds a sub-chunk with five texts in a fixed order, the last one empty. The
  // begin and end calls must nest, with the sub-chunk closed before its chunk.
  stream->BeginWriteChunk(ToolBoxPresetInfoChunk);
  stream->BeginWriteSubChunk();
  for (const std::string& text : {preset->StoredName, preset->Title, preset->Description, preset->Author,
                                  std::string()})
    stream->WriteString(text);
  stream->EndWriteSubChunk();
  stream->EndWriteChunk();
  // A preset without objects counts as written. Only a list that is there and fails to write makes
  // the answer false.
  return preset->GetObjects() == nullptr || preset->GetObjects()->WriteList(stream);
}

TEST_F(ClipboardFormatTest, PresetsAreReadThroughThePresetsOwnReader) {
  TToolBoxPreset preset;
  preset.Title = "Bild mit Rahmen";
  preset.Author = "Jörg";
  TOwnedObject<TToolBoxPresetClipboardFormat> format(NewObject<TToolBoxPresetClipboardFormat>());
  // No preset, no data.
  EXPECT_FALSE(format->SetPreset(nullptr));
  // Refusing a null preset also leaves the stream empty, so nothing half-written could be offered
  // to a receiver.
  EXPECT_FALSE(format->HasData());

  // The preset's own writer.
  ASSERT_TRUE(format->SetPreset(&preset));
  {
    TOwnedObject<TToolBoxPreset> own = format->GetPreset();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->Title, "Bild mit Rahmen");
    EXPECT_EQ(own->Author, "Jörg");
    EXPECT_EQ(own->GetObjects(), nullptr);
  }

  // From here on SetPreset writes through the installed function, while reading still goes through
  // the preset's own reader. The texts coming back show that the two agree on the layout.
  ToolBoxPresetWriter = WriteTestPreset;
  ASSERT_TRUE(format->SetPreset(&preset));
  TOwnedObject<TToolBoxPreset> read = format->GetPreset();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->Title, "Bild mit Rahmen");
  EXPECT_EQ(read->Author, "Jörg");
  EXPECT_EQ(read->GetObjects(), nullptr);

  // With objects, through drag data.
  TOwnedObject<TSlideShowObjectList> list = MakeTree();
  TOwnedObject<TToolBoxPresetDataFormat> source(NewObject<TToolBoxPresetDataFormat>());
  TToolBoxPreset withObjects;
  // withObjects has no list itself, so WriteTestPreset writes only the info chunk. The tree is
  // added behind it and must come back as the preset's objects.
  ToolBoxPresetWriter = [&](TToolBoxPreset* p, TOrvStreamWinTypes* stream) {
    return WriteTestPreset(p, stream) && list->WriteList(stream);
  };
  ASSERT_TRUE(source->SetPreset(&withObjects));
  QMimeData data;
  ASSERT_TRUE(source->SetToMimeData(&data));
  EXPECT_TRUE(data.hasFormat(MimeOf(pcfToolBoxPreset)));
  TOwnedObject<TToolBoxPresetDataFormat> target(NewObject<TToolBoxPresetDataFormat>());
  ASSERT_TRUE(target->GetFromMimeData(&data));
  read = target->GetPreset();
  ASSERT_TRUE(read);
  ASSERT_TRUE(read->GetObjects());
  EXPECT_EQ(TreeOf(read->GetObjects()), TreeOf(list.get()));

  // Another file type is no preset. (The preset's reader goes by the
  // header's chunk count, so its payload counts its chunks.)
  const TBytes infoChunk =
      TBytes().Chunk(ToolBoxPresetInfoChunk, TBytes().I32(4 + 5 * 4).Str("T").Str("").Str("").Str("").Str(""));
  // The content is the same as in the second payload below and only the file type differs. The
  // type alone therefore decides between no preset and a good one.
  Put(target->Stream(), Payload(infoChunk, 3073, 1));
  EXPECT_FALSE(target->GetPreset());
  Put(target->Stream(), Payload(infoChunk, SlideShowFileType, 1));
  read = target->GetPreset();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->StoredName, "T");
  // A preset that fails to read is dropped.
  Put(target->Stream(),
      Payload(TBytes().Add(infoChunk).Chunk(ToolBoxPresetPathsChunk, TBytes().I32(1000)), SlideShowFileType, 2));
  // The info chunk before the bad one reads well, and still the whole preset goes. The caller
  // never gets a half-filled one.
  EXPECT_FALSE(target->GetPreset());
}

TEST_F(ClipboardFormatTest, EachDataFormatGoesThroughItsOwnMimeType) {
  const std::pair<const TClass*, TProgramClipboardFormat> pairs[] = {
      {ClassOf<TSlideShowObjectDataFormat>(), pcfSlideShowObjectList},
      {ClassOf<TSlideShowObjectRefDataFormat>(), pcfSlideShowObjectRefList},
      {ClassOf<TApplicationHandleDataFormat>(), pcfApplicationHandle},
      {ClassOf<TSlideShowPointerDataFormat>(), pcfSlideShowPointer},
      {ClassOf<TToolBoxPresetDataFormat>(), pcfToolBoxPreset},
  };
  for (const auto& [cls, format] : pairs) {
    // Comparing whole vectors shows that each class is tied to exactly one MIME type. The check
    // after it matters because an unregistered format could give an empty name on both sides, and
    // the two would still agree.
    EXPECT_EQ(MimeTypesOf(cls), (std::vector<QString>{MimeOf(format)})) << cls->ClassName();
    EXPECT_FALSE(MimeOf(format).isEmpty());
  }
  // The two formats that carry serials are this instance's own.
  EXPECT_TRUE(MimeOf(pcfSlideShowObjectRefList).endsWith(QString::number(getpid())));
  EXPECT_TRUE(MimeOf(pcfSlideShowPointer).endsWith(QString::number(getpid())));
  // The application handle is the exception by need: another running program must be able to read
  // it to learn that the data are not its own. Serials mean something only within the program that
  // handed them out.
  EXPECT_FALSE(MimeOf(pcfApplicationHandle).endsWith(QString::number(getpid())));
}

}  // namespace
