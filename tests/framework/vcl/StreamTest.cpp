/*
 * Checks exact transfers and CopyFrom on in-memory streams. Sources are filled with the counting
 * bytes of Bytes, so a copy can be compared with the part of the source it came from. A subclass
 * caps writes and records read sizes, which makes short writes and block-wise copying visible.
 * Position matters throughout: writing leaves a stream at its end, so tests set it before they
 * read.
 */
#include "framework/vcl/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// Values wrap after 255: byte 1000 of a long vector is 1000 mod 256 = 232.
std::vector<unsigned char> Bytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  std::iota(bytes.begin(), bytes.end(), static_cast<unsigned char>(0));
  return bytes;
}

std::unique_ptr<TMemoryStream> StreamOf(const std::vector<unsigned char>& bytes) {
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return stream;
}

// Takes at most Capacity bytes and records the largest single read asked of it.
class TLimitedStream : public TMemoryStream {
  BV_CLASS(TLimitedStream, TMemoryStream)
public:
  explicit TLimitedStream(std::int64_t capacity) : Capacity(capacity) {}
  std::int64_t Read(void* buffer, std::int64_t count) override {
    LargestRead = std::max(LargestRead, count);
    return TMemoryStream::Read(buffer, count);
  }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    // The room left is floored at 0, so a position beyond Capacity writes nothing instead of
    // passing a negative count. With Capacity 3 at position 0, a request for 4 moves 3.
    return TMemoryStream::Write(buffer, std::min(count, std::max<std::int64_t>(Capacity - GetPosition(), 0)));
  }
  std::int64_t Capacity;
  std::int64_t LargestRead = 0;
};

TEST(StreamTest, ReadBufferAndWriteBufferRaiseUnlessEveryByteMoves) {
  auto source = StreamOf(Bytes(4));
  char buffer[8];
  source->SetPosition(0);
  try {
    source->ReadBuffer(buffer, 5);
    FAIL() << "a short read must raise";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream-Lesefehler");
  }

  std::unique_ptr<TLimitedStream> small(NewObject<TLimitedStream>(3));
  try {
    small->WriteBuffer(buffer, 4);
    FAIL() << "a short write must raise";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream-Schreibfehler");
  }
  EXPECT_THROW(small->ReadBuffer(buffer, -1), EReadError);
  EXPECT_NO_THROW(small->ReadBuffer(buffer, 0));
}

TEST(StreamTest, CopyFromWithCountZeroCopiesTheWholeSourceEvenFromItsEnd) {
  auto source = StreamOf(Bytes(100));
  // From here a copy at the current position would find 0 bytes; the 100 expected below show that
  // count 0 rewinds the source.
  source->Seek(0, soEnd);
  std::unique_ptr<TMemoryStream> target(NewObject<TMemoryStream>());
  EXPECT_EQ(target->CopyFrom(source.get(), 0), 100);
  ASSERT_EQ(target->GetSize(), 100);
  EXPECT_EQ(std::memcmp(target->Memory(), source->Memory(), 100), 0);
}

TEST(StreamTest, CopyFromMovesLargeCountsInBoundedBlocksFromTheCurrentPosition) {
  auto bytes = Bytes(200000);
  // The capacity of 1048576 exceeds the 200000 bytes written, so only the read recording matters
  // here.
  std::unique_ptr<TLimitedStream> source(NewObject<TLimitedStream>(1 << 20));
  source->WriteBuffer(bytes.data(), 200000);
  source->SetPosition(1000);
  std::unique_ptr<TMemoryStream> target(NewObject<TMemoryStream>());
  EXPECT_EQ(target->CopyFrom(source.get(), 150000), 150000);
  EXPECT_EQ(source->LargestRead, TStream::MaxCopyBufferSize);
  EXPECT_EQ(std::memcmp(target->Memory(), bytes.data() + 1000, 150000), 0);

  // More than the source holds: the read error, not a short copy.
  source->SetPosition(199990);
  // Only 10 bytes remain after position 199990, so 11 is one too many.
  EXPECT_THROW(target->CopyFrom(source.get(), 11), EReadError);
  EXPECT_EQ(target->CopyFrom(source.get(), -5), 0);
}

}  // namespace
