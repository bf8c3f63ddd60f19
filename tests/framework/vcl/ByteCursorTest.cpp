#include "framework/vcl/ByteCursor.h"

#include "framework/vcl/Graphic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

// The bytes in a block of exactly their size, so that the address sanitizer
// reports any read beside them.
class TExactBlock {
public:
  explicit TExactBlock(const TBytes& bytes) : FData(new std::uint8_t[bytes.size()]), FSize(bytes.size()) {
    std::copy(bytes.begin(), bytes.end(), FData.get());
  }
  TByteCursor Cursor(const char* format = "PNG") const { return TByteCursor(FData.get(), FSize, format); }

private:
  std::unique_ptr<std::uint8_t[]> FData;
  std::size_t FSize;
};

std::string ReadError(const std::function<void()>& read) {
  try {
    read();
  } catch (const EInvalidGraphic& e) {
    return e.what();
  }
  return "no error";
}

TEST(ByteCursor, ReadsBothByteOrders) {
  const TExactBlock block({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0xFF, 0xFE});
  TByteCursor c = block.Cursor();
  EXPECT_EQ(c.ReadBE<std::uint16_t>(), 0x1234);
  EXPECT_EQ(c.ReadLE<std::uint16_t>(), 0x7856);
  EXPECT_EQ(c.Position(), 4u);
  EXPECT_EQ(c.ReadBE<std::uint32_t>(), 0x9ABCDEF0u);
  EXPECT_EQ(c.ReadLE<std::int16_t>(), -257);  // 0xFEFF
  EXPECT_TRUE(c.AtEnd());

  c.Seek(0);
  EXPECT_EQ(c.ReadLE<std::uint32_t>(), 0x78563412u);
  EXPECT_EQ(c.ReadByte(), 0x9A);
  EXPECT_EQ(c.Read<std::uint16_t>(true), 0xBCDE);
  EXPECT_EQ(c.Read<std::uint16_t>(false), 0xFFF0);
  EXPECT_EQ(c.ReadBE<std::int8_t>(), -2);
}

TEST(ByteCursor, ReadsABigEndianDoubleWhole) {
  // 1.5 is 0x3FF8000000000000: the high half first, each half big-endian.
  const TExactBlock block({0x3F, 0xF8, 0, 0, 0, 0, 0, 0});
  TByteCursor c = block.Cursor();
  EXPECT_EQ(c.ReadBE<double>(), 1.5);
}

TEST(ByteCursor, EveryReadPastTheEndRaisesTheStreamReadError) {
  const TExactBlock block({1, 2, 3});
  const std::string expected = "Stream Lesefehler in TIF/TIFF Datei.";
  const std::vector<std::pair<const char*, std::function<void(TByteCursor&)>>> reads = {
      {"32-bit value", [](TByteCursor& c) { c.ReadLE<std::uint32_t>(); }},
      {"big-endian 32-bit value", [](TByteCursor& c) { c.ReadBE<std::uint32_t>(); }},
      {"bytes", [](TByteCursor& c) { c.ReadBytes(4); }},
      {"bytes into a buffer", [](TByteCursor& c) {
         std::uint8_t buffer[4];
         c.ReadInto(buffer);
       }},
      {"skip", [](TByteCursor& c) { c.Skip(4); }},
      {"seek", [](TByteCursor& c) { c.Seek(4); }},
      {"cursor at", [](TByteCursor& c) { c.At(4); }},
      {"take", [](TByteCursor& c) { c.Take(4); }},
      {"a count that wraps around", [](TByteCursor& c) { c.Skip(~std::uint64_t(0)); }},
      {"text", [](TByteCursor& c) { c.ReadUtf16BE(2); }},
  };
  for (const auto& [name, read] : reads) {
    TByteCursor c = block.Cursor("TIF/TIFF");
    EXPECT_EQ(ReadError([&] { read(c); }), expected) << name;
    EXPECT_EQ(c.Position(), 0u) << name << ": a failed read moves nothing";
  }
  // One byte from the end, the two-byte read fails as well.
  TByteCursor c = block.Cursor("TIF/TIFF");
  c.Skip(2);
  EXPECT_EQ(ReadError([&] { c.ReadBE<std::uint16_t>(); }), expected);
  EXPECT_EQ(c.ReadByte(), 3);
  EXPECT_EQ(ReadError([&] { c.ReadByte(); }), expected);
}

TEST(ByteCursor, AnEmptyBlockHasNothingToRead) {
  TByteCursor c(nullptr, 10, "PNG");  // no data, whatever the size says
  EXPECT_EQ(c.Size(), 0u);
  EXPECT_TRUE(c.AtEnd());
  EXPECT_TRUE(c.Rest().empty());
  EXPECT_TRUE(c.ReadBytes(0).empty());
  EXPECT_EQ(ReadError([&] { c.ReadByte(); }), "Stream Lesefehler in PNG Datei.");
}

TEST(ByteCursor, BlocksPositionsAndSubCursors) {
  const TExactBlock block({0, 0, 0, 3, 'a', 'b', 'c', 9, 8});
  TByteCursor file = block.Cursor();
  EXPECT_EQ(file.Size(), 9u);
  TByteCursor chunk = file.Take(file.ReadBE<std::uint32_t>());
  EXPECT_EQ(file.Position(), 7u);
  EXPECT_EQ(file.Remaining(), 2u);

  // The chunk counts from its own start and ends where it ends.
  EXPECT_EQ(chunk.Size(), 3u);
  EXPECT_TRUE(chunk.Has(3));
  EXPECT_FALSE(chunk.Has(4));
  const std::span<const std::uint8_t> text = chunk.ReadBytes(2);
  EXPECT_EQ(std::string(text.begin(), text.end()), "ab");
  EXPECT_EQ(chunk.Rest().size(), 1u);
  EXPECT_EQ(chunk.Rest()[0], 'c');
  EXPECT_EQ(ReadError([&] { chunk.ReadBE<std::uint16_t>(); }), "Stream Lesefehler in PNG Datei.");

  // A cursor elsewhere leaves this one where it was.
  EXPECT_EQ(file.At(3).ReadByte(), 3);
  EXPECT_EQ(file.Position(), 7u);
  file.Seek(9);  // the end itself is a place to be
  EXPECT_TRUE(file.AtEnd());
}

TEST(ByteCursor, ReadsBigEndianUtf16Texts) {
  // "Ä€" with its count in front, then "x" without one, then a lone surrogate.
  const TExactBlock block({0, 0, 0, 2, 0x00, 0xC4, 0x20, 0xAC, 0x00, 'x', 0xD8, 0x00});
  TByteCursor c = block.Cursor();
  EXPECT_EQ(c.ReadUtf16BEWithLength(), "Ä€");
  EXPECT_EQ(c.ReadUtf16BE(1), "x");
  EXPECT_EQ(c.ReadUtf16BE(1), "\xEF\xBF\xBD");
  EXPECT_TRUE(c.AtEnd());

  // A count far beyond the data raises before anything is allocated.
  const TExactBlock forged({0xFF, 0xFF, 0xFF, 0xFF, 0, 'a'});
  TByteCursor f = forged.Cursor("PSD or PDD");
  EXPECT_EQ(ReadError([&] { f.ReadUtf16BEWithLength(); }), "Stream Lesefehler in PSD or PDD Datei.");
}

class EOwnError : public Exception {
public:
  using Exception::Exception;
};

TEST(ByteCursor, AReaderCanRaiseItsOwnError) {
  const std::string bytes = "ab";
  TByteCursor c(bytes, "EXIF", [](std::string_view format) { throw EOwnError(std::string(format) + " zu kurz"); });
  EXPECT_EQ(c.ReadLE<std::uint16_t>(), 0x6261);
  try {
    c.ReadByte();
    FAIL() << "no error";
  } catch (const EOwnError& e) {
    EXPECT_STREQ(e.what(), "EXIF zu kurz");
  }
  // Sub-cursors keep the reaction.
  TByteCursor again(bytes, "EXIF", [](std::string_view) { throw EOwnError("eigen"); });
  EXPECT_THROW(again.Take(1).Skip(2), EOwnError);
  // A reaction that returns does not let the read go on.
  TByteCursor lax(bytes, "BMP", [](std::string_view) {});
  EXPECT_EQ(ReadError([&] { lax.Skip(3); }), "Stream Lesefehler in BMP Datei.");
}

TEST(ByteCursor, SwapsTheBytesOfEachValue) {
  std::vector<std::uint16_t> words = {0x1234, 0xFF00};
  SwapBytes(words);
  EXPECT_EQ(words, (std::vector<std::uint16_t>{0x3412, 0x00FF}));
  std::vector<std::uint32_t> longs = {0x12345678, 0xFF000080};
  SwapBytes(longs);
  EXPECT_EQ(longs, (std::vector<std::uint32_t>{0x78563412, 0x800000FF}));
}

}  // namespace
