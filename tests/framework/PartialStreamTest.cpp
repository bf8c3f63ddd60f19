/*
 * Tests TPartialStream, which shows a range of another stream as a stream with positions of its
 * own, counted from the start of the range. Source bytes equal their index, so a value read tells
 * which source position it came from. A window borrows the source and puts its position back after
 * use, even after an exception, so tests park the source somewhere and compare later. The source
 * is declared before its window and therefore outlives it.
 */
#include "framework/PartialStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// A source of `size` bytes 0, 1, 2, ... standing at position 7.
std::unique_ptr<TMemoryStream> Source(std::int64_t size) {
  std::unique_ptr<TMemoryStream> source(NewObject<TMemoryStream>());
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  // The values would wrap to 0 after 255; at the 120 bytes used here, value and index stay equal.
  std::iota(bytes.begin(), bytes.end(), static_cast<unsigned char>(0));
  source->WriteBuffer(bytes.data(), size);
  source->SetPosition(7);
  return source;
}

// Owned, as the container stream holds its windows.
struct WindowDeleter {
  void operator()(TPartialStream* window) const { window->Free(); }
};
using Window = std::unique_ptr<TPartialStream, WindowDeleter>;

Window MakeWindow(TStream* source, std::int64_t offset, std::int64_t size, bool limitOffset = false) {
  Window window(NewObject<TPartialStream>(source, offset, size, limitOffset));
  // The deleter ends the window with Free, so releasing an interface reference, as in the nested
  // test, must not end it earlier.
  window->MakeOwned();
  return window;
}

// Raises on every read.
class TBrokenStream : public TMemoryStream {
  BV_CLASS(TBrokenStream, TMemoryStream)
public:
  // Writing is left as inherited, so the stream can still be filled before a read fails.
  std::int64_t Read(void*, std::int64_t) override { throw EReadError(SReadError); }
};

TEST(PartialStreamTest, TheWindowIsCutToWhatTheSourceHolds) {
  auto source = Source(120);
  struct Case {
    std::int64_t offset, size;
    bool limit;
    std::int64_t wantOffset, wantSize;
  };
  // With 120 source bytes, 50 from offset 100 leave 20. An offset of 500 is pulled back to 120
  // just when limited, but the size is 0 either way. Negative values become 0, and the size is not
  // shortened for it: -20 with 10 gives 0 with 10.
  const Case cases[] = {
      {100, 50, false, 100, 20},
      {500, 10, true, 120, 0},
      {500, 10, false, 500, 0},
      {10, 30, false, 10, 30},
      {10, -5, false, 10, 0},
      {-20, 10, false, 0, 10},
  };
  for (const Case& c : cases) {
    auto window = MakeWindow(source.get(), c.offset, c.size, c.limit);
    EXPECT_EQ(window->Offset(), c.wantOffset) << c.offset << "/" << c.size;
    EXPECT_EQ(window->GetSize(), c.wantSize) << c.offset << "/" << c.size;
    EXPECT_EQ(window->GetPosition(), 0);
  }
}

TEST(PartialStreamTest, ReadsStopAtTheWindowsEndAndLeaveTheSourceAlone) {
  auto source = Source(120);
  auto window = MakeWindow(source.get(), 50, 4);
  unsigned char buffer[10] = {};
  EXPECT_EQ(window->Read(buffer, 10), 4);
  EXPECT_EQ(buffer[0], 50);
  EXPECT_EQ(buffer[3], 53);
  EXPECT_EQ(window->Read(buffer, 10), 0);
  EXPECT_EQ(source->GetPosition(), 7);

  EXPECT_EQ(window->Seek(-4, soEnd), 0);
  window->SetWindowSize(10);
  // Seeking from the end follows the new window size: 10 - 4 = 6. The next seek may pass the end,
  // 6 + 100 = 106, and reading there gives 0 bytes.
  EXPECT_EQ(window->Seek(-4, soEnd), 6);
  EXPECT_EQ(window->Seek(100, soCurrent), 106);
  EXPECT_EQ(window->Read(buffer, 10), 0);
}

TEST(PartialStreamTest, PositionsBeforeTheWindowReadAndWriteNothing) {
  auto source = Source(120);
  auto window = MakeWindow(source.get(), 50, 20);
  // Growable, so that the refused write below is due to the negative position and not to a fixed
  // size.
  window->SetGrowable(true);
  unsigned char buffer[10] = {};
  EXPECT_EQ(window->Seek(-5, soBeginning), -5);
  EXPECT_EQ(window->Read(buffer, 10), 0);
  EXPECT_EQ(window->Write("xxxxxxxxxx", 10), 0);
  EXPECT_EQ(window->Seek(-30, soEnd), -10);
  EXPECT_EQ(window->Read(buffer, 10), 0);
  // Window position -5 would be source byte 50 - 5 = 45, which must still hold its old value.
  EXPECT_EQ(static_cast<unsigned char*>(source->Memory())[45], 45);
  EXPECT_EQ(window->GetPosition(), -10);
  EXPECT_EQ(window->GetSize(), 20);
}

TEST(PartialStreamTest, AFixedWindowWritesNothingBeyondItsEnd) {
  auto source = Source(120);
  auto window = MakeWindow(source.get(), 10, 4);
  window->SetPosition(2);
  // Position 2 of 4 leaves room for two bytes, which land at source 12 and 13; byte 14 is the
  // first outside.
  EXPECT_EQ(window->Write("abcdef", 6), 2);
  EXPECT_EQ(window->Write("abcdef", 6), 0);
  const unsigned char* bytes = static_cast<unsigned char*>(source->Memory());
  EXPECT_EQ(bytes[12], 'a');
  EXPECT_EQ(bytes[13], 'b');
  EXPECT_EQ(bytes[14], 14);
  EXPECT_EQ(window->GetSize(), 4);
  EXPECT_EQ(source->GetSize(), 120);
}

TEST(PartialStreamTest, AGrowableWindowGrowsWithWhatIsWrittenAndKeepsTheSourcePosition) {
  auto source = Source(120);
  source->SetPosition(120);
  auto window = MakeWindow(source.get(), 120, 0);
  window->SetGrowable(true);
  std::vector<char> data(32, 'z');
  window->WriteBuffer(data.data(), 32);
  EXPECT_EQ(window->GetSize(), 32);
  EXPECT_EQ(window->GetPosition(), 32);
  EXPECT_EQ(source->GetPosition(), 120);
  EXPECT_EQ(source->GetSize(), 152);

  // The window's own size setter leaves it; SetWindowSize cuts it.
  window->SetSize(5);
  EXPECT_EQ(window->GetSize(), 32);
  // The source holds 152 bytes and the window starts at 120, so at most 32 remain.
  window->SetWindowSize(1000);
  EXPECT_EQ(window->GetSize(), 32);
}

TEST(PartialStreamTest, TheSourcePositionComesBackWhenTheSourceRaises) {
  std::unique_ptr<TBrokenStream> source(NewObject<TBrokenStream>());
  source->WriteBuffer("0123456789", 10);
  source->SetPosition(3);
  auto window = MakeWindow(source.get(), 5, 5);
  char buffer[5];
  EXPECT_THROW(window->Read(buffer, 5), EReadError);
  EXPECT_EQ(source->GetPosition(), 3);
  // A failed read does not advance the window either, so it can be repeated from the same place.
  EXPECT_EQ(window->GetPosition(), 0);
}

TEST(PartialStreamTest, NestedWindowsAndTheInterfaceSeeTheSameBytes) {
  auto source = Source(120);
  auto outer = MakeWindow(source.get(), 20, 50);
  // Offsets add up: 20 + 10 makes source byte 30 the first one of the inner window.
  auto inner = MakeWindow(outer.get(), 10, 5);
  IPtr<IPartialStream> stream = Query<IPartialStream>(inner.get());
  ASSERT_TRUE(stream);
  unsigned char buffer[8] = {};
  EXPECT_EQ(stream->Read(buffer, 8), 5);
  EXPECT_EQ(buffer[0], 30);
  EXPECT_EQ(stream->GetPosition(), 5);
  EXPECT_EQ(stream->GetSize(), 5);
  EXPECT_EQ(Query<IStreamAccess>(stream)->GetStream(), inner.get());
  EXPECT_EQ(outer->GetPosition(), 0);
}

}  // namespace
