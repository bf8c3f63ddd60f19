/*
 * Checks the change list: records hold a sender, an object with its serial, an optional path, a
 * code and a kind. The fixture tests share one small object tree; they record changes with
 * AddChange, alter the tree or the list, and then look at what GetChange returns. The remaining
 * tests cover turning integer lists into paths and storing paths in chunked containers. There
 * Written yields the finished bytes and Reader opens them past the header, after which
 * BeginReadChunk has to come before ReadPath.
 */
#include "slideshow/UpdateList.h"

#include "SlideShowTestObjects.h"
#include "framework/OrvStream.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/vcl/InterfaceList.h"
#include "framework/vcl/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

// A tree a, c(x, d(y)) in a list that lives while the test runs.
class UpdateListTest : public ::testing::Test {
protected:
  // The order of the Add calls fixes the paths the tests expect: a {0}, c {1}, x {1, 0}, d {1, 1},
  // y {1, 1, 0}.
  void SetUp() override {
    List->Add(MakeNamed("a"));
    TTestCollection* c = MakeCollection("c");
    List->Add(c);
    c->CreateChildList()->Add(MakeNamed("x"));
    TTestCollection* d = MakeCollection("d");
    c->GetChildList()->Add(d);
    Y = MakeNamed("y");
    d->CreateChildList()->Add(Y);
  }

  TOwnedObject<TSlideShowObjectList> List{NewObject<TSlideShowObjectList>()};
  // Borrowed: the tree holds the object, so this pointer is good only while y is not deleted from
  // its list.
  TTestObject* Y = nullptr;
  TUpdateList Changes;
};

TEST_F(UpdateListTest, RecordsKeepEveryKindCodeAndSender) {
  // The document's kinds, the views' 5 and 6, and bytes nobody uses yet.
  struct Case {
    std::uint8_t kind;
    std::uint16_t code;
  };
  // 0xFFFF and 255 are the largest values of their types, so a record that kept them narrower or
  // signed would fail. Each case names the kind first, while AddChange takes the code before the
  // kind.
  const Case cases[] = {{ckChanged, 40}, {ckNew, 0},  {ckInserted, ccStructure}, {ckRemoved, 0},
                        {ckExpand, 1},   {ckCollapse, 0xFFFF}, {4, ccChildList},          {255, ccActive}};
  TSlideShowObject* a = List->Items(0);
  // AddChange answers the index of the new record, here 0 to 7.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(cases)); ++i)
    EXPECT_EQ(Changes.AddChange(List.get(), a, nullptr, cases[i].code, cases[i].kind), i);
  ASSERT_EQ(Changes.Count(), static_cast<std::int32_t>(std::size(cases)));
  for (std::int32_t i = 0; i < Changes.Count(); ++i) {
    SCOPED_TRACE(i);
    const TUpdateRecord record = Changes.GetChange(i);
    EXPECT_EQ(record.Kind, cases[i].kind);
    EXPECT_EQ(record.Code, cases[i].code);
    EXPECT_EQ(record.Sender, List.get());
    EXPECT_EQ(record.Obj, a);
    EXPECT_EQ(record.ObjSerial, a->GetSerial());
    // A null path pointer gives a record without a path, which is not the same as one with an
    // empty path.
    EXPECT_FALSE(record.Path.has_value());
  }
}

TEST_F(UpdateListTest, PathIsTheOneAtRecordingAndCopiesOutliveTheList) {
  // Has to be taken before the move, because GetPath tells the present position.
  const TPath before = Y->GetPath();
  ASSERT_EQ(before, (TPath{1, 1, 0}));
  Changes.AddChange(nullptr, Y, &before, ccStructure, ckRemoved);

  // The object moves to the top level; the record still tells where it was.
  TSlideShowObjectList* d = Y->GetOwnerList();
  // Extract takes y out without freeing it, so the same object can go into another list and keep
  // its serial.
  d->Extract(Y, false);
  // At index 0 y pushes a and c back to 1 and 2, and its own path becomes {0}.
  List->Insert(0, Y);
  const TPath after = Y->GetPath();
  Changes.AddChange(nullptr, Y, &after, ccStructure, ckInserted);

  const TUpdateRecord removed = Changes.GetChange(0);
  const TUpdateRecord inserted = Changes.GetChange(1);
  Changes.Clear();
  EXPECT_EQ(Changes.Count(), 0);
  ASSERT_TRUE(removed.Path.has_value());
  EXPECT_EQ(*removed.Path, (TPath{1, 1, 0}));
  ASSERT_TRUE(inserted.Path.has_value());
  EXPECT_EQ(*inserted.Path, (TPath{0}));
  // The kind ckRemoved does not matter here: the object still exists, so the record still answers
  // it.
  EXPECT_EQ(removed.LiveObject(), Y);
}

TEST_F(UpdateListTest, RecordOfAFreedObjectAnswersNoObject) {
  TSlideShowObject* x = List->Items(1)->GetChildList()->Items(0);
  const TPath path = x->GetPath();
  Changes.AddChange(nullptr, x, &path, 0, ckRemoved);
  EXPECT_TRUE(Changes.GetChange(0).ObjectAlive());
  EXPECT_EQ(Changes.GetChange(0).LiveObject(), x);

  List->Items(1)->GetChildList()->Delete(0);  // frees x
  // A new object may take the freed address; the serial still says "gone".
  TOwnedObject<TTestObject> newcomer(MakeNamed("n"));
  // From here on x dangles; the test asks only the record, whose path survives the object.
  const TUpdateRecord record = Changes.GetChange(0);
  EXPECT_FALSE(record.ObjectAlive());
  EXPECT_EQ(record.LiveObject(), nullptr);
  EXPECT_EQ(*record.Path, (TPath{1, 0}));

  // A record without object has no serial either.
  Changes.AddChange(nullptr, nullptr, nullptr, 9, ckChanged);
  EXPECT_EQ(Changes.GetChange(1).ObjSerial, NoObjectSerial);
  EXPECT_FALSE(Changes.GetChange(1).ObjectAlive());
  EXPECT_EQ(Changes.GetChange(1).LiveObject(), nullptr);
}

TEST_F(UpdateListTest, DeleteTakesOneRecordAndBadIndexesRaise) {
  // Three different kinds show which record went: without the middle one, kind 3 moves from index
  // 2 to 1.
  for (std::uint8_t kind : {0, 2, 3}) Changes.AddChange(nullptr, Y, nullptr, 0, kind);
  Changes.Delete(1);
  ASSERT_EQ(Changes.Count(), 2);
  EXPECT_EQ(Changes.GetChange(0).Kind, 0);
  EXPECT_EQ(Changes.GetChange(1).Kind, 3);
  // The nearest indexes outside the range 0 to 1; a failed Delete must leave both records in
  // place.
  for (std::int32_t bad : {-1, 2}) {
    EXPECT_THROW(Changes.GetChange(bad), EListError) << bad;
    EXPECT_THROW(Changes.Delete(bad), EListError) << bad;
  }
  EXPECT_EQ(Changes.Count(), 2);
}

TEST(PathFromList, CopiesTheIntegersInOrder) {
  TIntegerList list;
  for (std::int32_t value : {4, 0, 7}) list.Add(value);
  EXPECT_EQ(PathFromList(list), (TPath{4, 0, 7}));
  EXPECT_EQ(PathFromList(TIntegerList()), TPath());
}

// --- paths in containers ---

using Bytes = std::vector<std::uint8_t>;

// Bytes of a container written by write, closed.
Bytes Written(const std::function<void(TOrvStream&)>& write) {
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  {
    // The stream is closed and gone before the bytes are copied, so nothing it writes at its end
    // is missed.
    TOwnedObject<TOrvStreamWinTypes> orv(NewObject<TOrvStreamWinTypes>(memory.get(), omCreate));
    write(*orv);
    orv->Close();
  }
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  return Bytes(data, data + memory->GetSize());
}

// A reader over bytes for the lifetime of the object.
struct Reader {
  explicit Reader(const Bytes& bytes) {
    memory->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    memory->SetPosition(0);
    orv.reset(NewObject<TOrvStreamWinTypes>(memory.get(), omRead));
    orv->SkipHeader();
  }
  // Declared before orv, so it is built first and destroyed last; the stream works on this memory.
  TOwnedObject<TMemoryStream> memory{NewObject<TMemoryStream>()};
  TOwnedObject<TOrvStreamWinTypes> orv;
};

std::int32_t Le32At(const Bytes& bytes, std::size_t offset) {
  // memcpy because the offset need not be aligned. The caller must make sure that four bytes exist
  // there; the size check in the test below does so.
  std::int32_t value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

TEST(PathInContainer, WrittenAsCountThenIndexesAndReadBack) {
  const TPath paths[] = {TPath(), TPath{0}, TPath{3, 1, 4},
                         TPath{std::numeric_limits<std::int32_t>::max(), 0, -1, 2, 2}};
  for (const TPath& path : paths) {
    SCOPED_TRACE(path.Count());
    const Bytes bytes = Written([&](TOrvStream& s) {
      s.BeginWriteChunk(257);
      WritePath(&s, path);
      s.EndWriteChunk();
    });
    // Header (32), chunk header (12), count, indexes top level first.
    ASSERT_EQ(bytes.size(), 44u + 4u * (1 + path.Count()));
    // For {3, 1, 4} the size is 44 + 4 * 4 = 60, with the count at 44 and the indexes at 48, 52
    // and 56.
    EXPECT_EQ(Le32At(bytes, 44), path.Count());
    for (std::int32_t i = 0; i < path.Count(); ++i) EXPECT_EQ(Le32At(bytes, 48 + 4 * i), path.GetItem(i));

    Reader reader(bytes);
    TChunkHeader header;
    reader.orv->BeginReadChunk(header);
    TPath read{9, 9};  // cleared first
    ReadPath(reader.orv.get(), read);
    EXPECT_EQ(read, path);
    // ReadPath must use up exactly the count and its indexes.
    EXPECT_TRUE(reader.orv->EndOfChunk());
  }
}

TEST(PathInContainer, CountBeyondTheChunkIsRefusedBeforeReading) {
  // The count is checked against the indexes the chunk itself holds, not
  // against the data that follows it: here another chunk follows with plenty
  // of integers that a careless reader would take as indexes.
  struct Case {
    std::int32_t count;
    std::int32_t indexesInChunk;
  };
  // The first case needs 12 bytes of indexes where the chunk has 8. For the largest and smallest
  // counts, a byte size reckoned in 32 bits would wrap to -4 and 0 and seem to fit.
  const Case refused[] = {{3, 2}, {1, 0}, {1000000, 2}, {std::numeric_limits<std::int32_t>::max(), 1}, {-1, 0},
                          {std::numeric_limits<std::int32_t>::min(), 2}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.count);
    const Bytes bytes = Written([&](TOrvStream& s) {
      s.BeginWriteChunk(257);
      s.WriteInteger(c.count);
      for (std::int32_t i = 0; i < c.indexesInChunk; ++i) s.WriteInteger(i);
      s.EndWriteChunk();
      s.BeginWriteChunk(258);
      for (int i = 0; i < 64; ++i) s.WriteInteger(7);
      s.EndWriteChunk();
    });
    Reader reader(bytes);
    TChunkHeader header;
    reader.orv->BeginReadChunk(header);
    const std::int64_t afterCount = reader.orv->GetPosition() + 4;
    // Starts filled, to show that a refused count leaves the path empty and not with its old
    // contents.
    TPath path{5};
    try {
      ReadPath(reader.orv.get(), path);
      ADD_FAILURE() << "a forged count was accepted";
    } catch (const EOrvError& e) {
      EXPECT_EQ(e.Code(), orvReadError);
    }
    EXPECT_EQ(path.Count(), 0);
    // Only the count itself was consumed, no index.
    EXPECT_EQ(reader.orv->GetPosition(), afterCount);
  }

  // A count that the chunk holds exactly is fine.
  const Bytes exact = Written([](TOrvStream& s) {
    // The limit case: two indexes fill the remaining 8 bytes, so the check must refuse only counts
    // above what fits. The 7 in the next chunk must not reach the path.
    s.BeginWriteChunk(257);
    s.WriteInteger(2);
    s.WriteInteger(6);
    s.WriteInteger(1);
    s.EndWriteChunk();
    s.BeginWriteChunk(258);
    s.WriteInteger(7);
    s.EndWriteChunk();
  });
  Reader reader(exact);
  TChunkHeader header;
  reader.orv->BeginReadChunk(header);
  TPath path;
  ReadPath(reader.orv.get(), path);
  EXPECT_EQ(path, (TPath{6, 1}));
}

}  // namespace
