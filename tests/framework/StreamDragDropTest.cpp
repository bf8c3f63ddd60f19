// Stream clipboard and data formats: moving their bytes through drag and
// clipboard data, the container reader over them, and the format map.
#include "framework/StreamDragDrop.h"

#include "framework/ClipboardFormats.h"

#include <QByteArray>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Two formats that differ only in their registered name. TTestData needs at least two partners so
// the tests can tell registration order and fan-out to several MIME types apart; the MIME type a
// format reports follows from the id its GetClipboardFormat returns.
class TTestFormatA : public TCustomStreamClipboardFormat {
  BV_CLASS(TTestFormatA, TCustomStreamClipboardFormat)
public:
  TTestFormatA() = default;
  std::uint16_t GetClipboardFormat() override { return RegisterClipboardFormat("StreamDragDropTestA"); }
};

class TTestFormatB : public TCustomStreamClipboardFormat {
  BV_CLASS(TTestFormatB, TCustomStreamClipboardFormat)
public:
  TTestFormatB() = default;
  std::uint16_t GetClipboardFormat() override { return RegisterClipboardFormat("StreamDragDropTestB"); }
};

// Adds nothing to its base but a class of its own. The format map is keyed by class, so pairs
// registered for TTestData leave TCustomStreamDataFormat itself without any.
class TTestData : public TCustomStreamDataFormat {
  BV_CLASS(TTestData, TCustomStreamDataFormat)
public:
  TTestData() = default;
};

QString MimeA() { return QString::fromStdString(ClipboardFormatMimeType("StreamDragDropTestA")); }
QString MimeB() { return QString::fromStdString(ClipboardFormatMimeType("StreamDragDropTestB")); }

// Takes the bytes from the stream's memory, not by reading, so neither the current position
// matters nor does it move.
std::string Text(TMemoryStream* stream) {
  return std::string(static_cast<const char*>(stream->Memory()), std::size_t(stream->GetSize()));
}

// Shrinks to nothing before writing: a shorter text put after a longer one would otherwise keep
// the longer one's tail.
void Put(TMemoryStream* stream, const std::string& bytes) {
  stream->SetSize(0);
  stream->WriteBuffer(bytes.data(), std::int64_t(bytes.size()));
}

// A container of the given header sizes and content.
std::string Container(std::int32_t size32, std::int64_t size64, const std::string& content, char firstMagic = 'O') {
  // The header is 4 magic bytes, five 32-bit fields and one 64-bit field: 4 + 20 + 8 = 32 bytes.
  // With the four content bytes "abcd" the whole container is 36 bytes, which is what both size
  // fields have to say.
  std::string bytes = {firstMagic, 'R', 'V', 'F'};
  auto i32 = [&](std::int32_t v) {
    // Low byte first, so 36 becomes 24 00 00 00 in hex. The cast to unsigned makes a negative size
    // such as -1 come out as four FF bytes.
    for (int i = 0; i < 4; ++i) bytes += char(std::uint32_t(v) >> (8 * i));
  };
  i32(size32);
  i32(65538);
  i32(1281);
  i32(0);
  i32(778);
  // Same byte order over eight bytes. 0x100000024 gives 24 00 00 00 01 00 00 00: its low half is
  // still 36, so only a check of all 64 bits notices it.
  for (int i = 0; i < 8; ++i) bytes += char(std::uint64_t(size64) >> (8 * i));
  return bytes + content;
}

class StreamDragDropTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The order of these two calls is part of the tests: A is registered first and is therefore
    // expected first in lists and when data are fetched.
    RegisterFormatPair(ClassOf<TTestData>(), ClassOf<TTestFormatA>());
    RegisterFormatPair(ClassOf<TTestData>(), ClassOf<TTestFormatB>());
  }
  void TearDown() override {
    // The map outlives a single test, so the pairs are taken out again. A test may already have
    // removed one itself; unregistering it here once more has to be harmless.
    UnregisterFormatPair(ClassOf<TTestData>(), ClassOf<TTestFormatB>());
    UnregisterFormatPair(ClassOf<TTestData>(), ClassOf<TTestFormatA>());
  }
};

TEST_F(StreamDragDropTest, ClipboardFormatTakesAndHandsOverItsMimeTypesBytes) {
  TOwnedObject<TTestFormatA> format(NewObject<TTestFormatA>());
  EXPECT_EQ(format->GetMimeType(), MimeA());
  EXPECT_FALSE(format->HasData());

  QMimeData data;
  EXPECT_FALSE(format->SetData(&data));  // nothing to hand over
  EXPECT_FALSE(data.hasFormat(MimeA()));
  format->SetBytes("abc", 3);
  EXPECT_TRUE(format->HasData());
  EXPECT_EQ(format->GetSize(), 3);
  ASSERT_TRUE(format->SetData(&data));
  EXPECT_EQ(data.data(MimeA()), QByteArray("abc"));

  TOwnedObject<TTestFormatA> reader(NewObject<TTestFormatA>());
  // Old bytes of the same length as the new ones, so that neither keeping them nor appending to
  // them passes for a correct read.
  reader->SetBytes("old", 3);
  ASSERT_TRUE(reader->GetData(&data));
  EXPECT_EQ(Text(reader->Stream()), "abc");
  // Data without the format leave it empty.
  QMimeData other;
  // The data do hold something, but as plain text and not under the format's MIME type. The reader
  // still has "abc" from before, so the checks show that a failed read also clears it.
  other.setText("abc");
  EXPECT_FALSE(reader->GetData(&other));
  EXPECT_FALSE(reader->HasData());

  // An unregistered format carries nothing.
  TOwnedObject<TCustomStreamClipboardFormat> plain(NewObject<TCustomStreamClipboardFormat>());
  // The base class has no registered format of its own, hence no MIME type. It is given a byte
  // first, so that SetData fails for lack of a type and not for lack of content.
  plain->SetBytes("x", 1);
  EXPECT_TRUE(plain->GetMimeType().isEmpty());
  EXPECT_FALSE(plain->SetData(&data));
}

TEST_F(StreamDragDropTest, DataFormatCopiesFromAndToClipboardFormats) {
  TOwnedObject<TTestData> data(NewObject<TTestData>());
  EXPECT_TRUE(data->NeedsData());
  EXPECT_FALSE(data->HasData());

  TOwnedObject<TTestFormatA> source(NewObject<TTestFormatA>());
  source->SetBytes("payload", 7);
  ASSERT_TRUE(data->Assign(source.get()));
  EXPECT_EQ(Text(data->Stream()), "payload");
  EXPECT_TRUE(data->HasData());
  EXPECT_FALSE(data->NeedsData());
  // The copy is its own: changing the source leaves it.
  source->SetBytes("x", 1);
  EXPECT_EQ(Text(data->Stream()), "payload");

  TOwnedObject<TTestFormatB> target(NewObject<TTestFormatB>());
  // Eleven bytes against the seven of "payload": overwriting without cutting the stream would
  // leave "payloadtale".
  target->SetBytes("stale stale", 11);
  ASSERT_TRUE(data->AssignTo(target.get()));
  EXPECT_EQ(Text(target->Stream()), "payload");

  // An empty source empties it.
  source->Clear();
  // Copying nothing is still a successful copy. The result of Assign therefore doesn't tell
  // whether there are data; only NeedsData or HasData does.
  ASSERT_TRUE(data->Assign(source.get()));
  EXPECT_TRUE(data->NeedsData());
  EXPECT_FALSE(data->Assign(nullptr));
}

TEST_F(StreamDragDropTest, DataFormatGoesThroughEveryPairedMimeType) {
  TOwnedObject<TTestData> source(NewObject<TTestData>());
  QMimeData data;
  EXPECT_FALSE(source->SetToMimeData(&data));  // empty
  Put(source->Stream(), "bytes");
  // One call stores the same bytes under the MIME types of both paired formats, so a receiver that
  // knows either of them can read the data.
  ASSERT_TRUE(source->SetToMimeData(&data));
  EXPECT_EQ(data.data(MimeA()), QByteArray("bytes"));
  EXPECT_EQ(data.data(MimeB()), QByteArray("bytes"));

  // The first paired format the data carry wins.
  QMimeData onlyB;
  onlyB.setData(MimeB(), "from b");
  TOwnedObject<TTestData> target(NewObject<TTestData>());
  ASSERT_TRUE(target->GetFromMimeData(&onlyB));
  EXPECT_EQ(Text(target->Stream()), "from b");
  QMimeData both;
  // B goes in before A on purpose. The target still takes A, so the choice follows the order of
  // registration and not the order in which the data were filled.
  both.setData(MimeB(), "from b");
  both.setData(MimeA(), "from a");
  ASSERT_TRUE(target->GetFromMimeData(&both));
  EXPECT_EQ(Text(target->Stream()), "from a");
  QMimeData none;
  none.setText("from a");
  // The target holds "from a" at this point; finding no paired format empties it instead of
  // keeping the earlier bytes.
  EXPECT_FALSE(target->GetFromMimeData(&none));
  EXPECT_TRUE(target->NeedsData());
}

TEST_F(StreamDragDropTest, FormatMapKeepsPairsOnceAndInOrder) {
  // SetUp has registered this pair already. The repeat must neither add a third entry nor move A
  // behind B.
  RegisterFormatPair(ClassOf<TTestData>(), ClassOf<TTestFormatA>());  // again
  ASSERT_EQ(ClipboardFormatClassesOf(ClassOf<TTestData>()).size(), 2u);
  EXPECT_EQ(ClipboardFormatClassesOf(ClassOf<TTestData>())[0], ClassOf<TTestFormatA>());
  EXPECT_EQ(MimeTypesOf(ClassOf<TTestData>()), (std::vector<QString>{MimeA(), MimeB()}));
  EXPECT_TRUE(ClipboardFormatClassesOf(ClassOf<TCustomStreamDataFormat>()).empty());

  UnregisterFormatPair(ClassOf<TTestData>(), ClassOf<TTestFormatA>());
  EXPECT_EQ(MimeTypesOf(ClassOf<TTestData>()), (std::vector<QString>{MimeB()}));
  // A class that is no stream clipboard format makes nothing.
  EXPECT_FALSE(CreateClipboardFormat(ClassOf<TTestData>()));
  EXPECT_FALSE(CreateClipboardFormat(nullptr));
}

TEST_F(StreamDragDropTest, ReaderChecksTheHeaderAgainstTheBytes) {
  TOwnedObject<TTestData> data(NewObject<TTestData>());
  // An empty stream is answered with a null reader, while bytes that are present but wrong raise
  // EOrvError, as the cases below expect.
  EXPECT_FALSE(data->CreateReader());  // empty

  Put(data->Stream(), Container(36, 36, "abcd"));
  TOwnedObject<TOrvStreamWinTypes> reader = data->CreateReader();
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->GetFileType(), 1281);
  EXPECT_EQ(reader->GetFileVersion(), 778);
  // The header is consumed, so the reader stands on the first content byte, right behind the 32
  // header bytes.
  EXPECT_EQ(reader->GetPosition(), 32);
  reader.reset();

  struct Case {
    std::string Bytes;
    std::int32_t Code;
  };
  // The size cases keep the magic right and break the length: "ab" makes 34 bytes where the header
  // claims 36, and a claim of 34 meets 36 bytes. A bad magic or too few bytes for a header counts
  // as no container at all and gets the other code.
  const Case cases[] = {
      {Container(36, 36, "abcd", 'X'), orvNoOrvFile},
      {"ORVF", orvNoOrvFile},                                   // shorter than a header
      {Container(36, 36, "ab"), orvWrongFormat},                 // cut off
      {Container(34, 34, "abcd"), orvWrongFormat},               // padded
      {Container(36, 0x100000024LL, "abcd"), orvWrongFormat},    // 64-bit size off
      {Container(-1, 36, "abcd"), orvWrongFormat},               // 32-bit size off
  };
  for (const Case& c : cases) {
    Put(data->Stream(), c.Bytes);
    try {
      data->CreateReader();
      // ADD_FAILURE doesn't leave the test, so the remaining cases still run. The loop variable is
      // a reference into the array, which is what makes the subtraction yield the case number.
      ADD_FAILURE() << "case " << (&c - cases) << " was read";
    } catch (const EOrvError& e) {
      EXPECT_EQ(e.Code(), c.Code) << "case " << (&c - cases);
    }
  }
}

}  // namespace
