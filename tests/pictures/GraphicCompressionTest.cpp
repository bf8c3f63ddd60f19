/*
 * Checks the picture decoders against small hand-made streams and against longer data packed
 * during the test. The helper Unpack copies the input into a block of its exact size, runs the
 * decoder on cursors into that block and the target, and returns the target with the distance both
 * cursors moved. Targets are filled with a marker first, so the comparisons also show where a
 * decoder stopped writing. Longer Targa data comes from the decoder's own Pack, GIF data from an
 * encoder written here and LZ77 data from zlib. The LZ77 decoder needs BeginUnpack before its
 * calls and EndUnpack after them.
 */
#include "pictures/GraphicCompression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

// Fills the target before a call; a byte that still holds it afterwards counts as not written. The
// decoded bytes in the hand-written cases do not use this value.
constexpr std::uint8_t kUntouched = 0xEE;

// The decoder's input and output in blocks of exactly their sizes, so that
// the address sanitizer reports any byte read or written beside them.
struct TUnpacked {
  TBytes Out;                      // the whole target, kUntouched where nothing was written
  std::ptrdiff_t SourceMoved = 0;  // how far Unpack moved the cursors
  // Among the decoders tested here, the LZ77 decoder is the one expected to move this cursor; for
  // the others the tests ask for 0.
  std::ptrdiff_t DestMoved = 0;
};

// unpackedSize goes to the decoder in its own unit, while targetBytes is the real size of the
// block. They differ for Targa, which counts pixels: 2 pixels of 24 bits need 6 bytes.
TUnpacked Unpack(TDecoder& decoder, const TBytes& packed, std::int64_t unpackedSize, std::size_t targetBytes) {
  std::unique_ptr<std::uint8_t[]> in(new std::uint8_t[packed.size()]);
  std::copy(packed.begin(), packed.end(), in.get());
  std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[targetBytes]);
  std::fill_n(out.get(), targetBytes, kUntouched);
  // The decoder takes both pointers by reference, so copies are handed over and the block starts
  // remain available for measuring the movement.
  const std::uint8_t* source = in.get();
  std::uint8_t* dest = out.get();
  decoder.Unpack(source, dest, static_cast<std::int64_t>(packed.size()), unpackedSize);
  TUnpacked result;
  result.Out.assign(out.get(), out.get() + targetBytes);
  result.SourceMoved = source - in.get();
  result.DestMoved = dest - out.get();
  return result;
}

// For decoders that count their output in bytes, where both sizes are the same number.
TUnpacked Unpack(TDecoder& decoder, const TBytes& packed, std::size_t unpackedSize) {
  return Unpack(decoder, packed, static_cast<std::int64_t>(unpackedSize), unpackedSize);
}

// The expected bytes followed by untouched ones up to size.
TBytes Padded(TBytes bytes, std::size_t size) {
  // resize fills only the added bytes with the marker. An expected value longer than size would be
  // cut, so cases must not list more bytes than their target holds.
  bytes.resize(size, kUntouched);
  return bytes;
}

struct TRleCase {
  const char* Name;
  TBytes Packed;
  std::size_t UnpackedSize;
  // Fewer bytes here than UnpackedSize mean that the decoder has to stop early.
  TBytes Expected;  // the rest of the target stays untouched
};

// One decoder object runs through the whole list, so a case also fails if something left over from
// the case before changes its result.
void ExpectCases(TDecoder& decoder, const std::vector<TRleCase>& cases) {
  for (const TRleCase& c : cases) {
    const TUnpacked r = Unpack(decoder, c.Packed, c.UnpackedSize);
    EXPECT_EQ(r.Out, Padded(c.Expected, c.UnpackedSize)) << c.Name;
  }
}

// ---------------------------------------------------------------------------

TEST(PackbitsRLEDecoder, RunsLiteralsAndTheNoOpHeader) {
  // A header above 128 repeats the next byte 257 - h times: 254 gives 3, 255 gives 2 and 253 gives
  // 4. A header below 128 copies the h + 1 bytes after it.
  TPackbitsRLEDecoder decoder;
  ExpectCases(decoder, {
                           {"header -2 repeats three times", {254, 7}, 3, {7, 7, 7}},
                           {"128 alone is a no-op", {128}, 4, {}},
                           {"128 between packets is skipped", {1, 5, 6, 128, 255, 9}, 4, {5, 6, 9, 9}},
                           {"literal of h + 1 bytes", {2, 1, 2, 3}, 3, {1, 2, 3}},
                           {"a run crossing the output end is cut", {253, 9, 0, 4}, 2, {9, 9}},
                           {"a literal crossing the output end is cut", {3, 1, 2, 3, 4}, 2, {1, 2}},
                           {"a literal running past the input stops there", {5, 1, 2}, 6, {1, 2}},
                           {"a run header without its byte", {0, 3, 254}, 4, {3}},
                       });
}

TEST(PackbitsRLEDecoder, LeavesBothCursors) {
  TPackbitsRLEDecoder decoder;
  // The call reads two bytes and writes three, yet both pointers stay at the start. A caller that
  // unpacks row after row has to move them itself.
  const TUnpacked r = Unpack(decoder, {254, 7}, 3);
  EXPECT_EQ(r.SourceMoved, 0);
  EXPECT_EQ(r.DestMoved, 0);
}

TEST(PCXRLEDecoder, RunsAndPlainBytes) {
  // A byte from 192 up is a run header with the count b - 192, so 195 repeats 3 times and 255 up
  // to 63 times. A pixel value of 192 or more therefore needs a run header of its own.
  TPCXRLEDecoder decoder;
  ExpectCases(decoder, {
                           {"195 repeats three times", {195, 9}, 3, {9, 9, 9}},
                           {"192 repeats nothing and takes its byte", {192, 9, 5}, 1, {5}},
                           {"bytes below 192 are themselves", {0, 191, 7}, 3, {0, 191, 7}},
                           {"a run crossing the output end is cut", {255, 1, 2}, 5, {1, 1, 1, 1, 1}},
                           {"a run byte without its value", {4, 200}, 3, {4}},
                       });
}

TEST(SGIRLEDecoder, EightBitRows) {
  // The low seven bits are the count. With the high bit set that many bytes are copied, otherwise
  // the next byte is repeated: 0x82 copies 2 and 0x03 repeats 3 times. A count of 0 ends the row.
  TSGIRLEDecoder decoder(8);
  ExpectCases(decoder, {
                           {"header 0 ends the row at once", {0, 0x83, 1, 2, 3}, 3, {}},
                           {"copy and repeat", {0x82, 1, 2, 0x03, 7, 0}, 5, {1, 2, 7, 7, 7}},
                           {"the end marker stops before the output is full", {0x01, 4, 0, 0x01, 5}, 3, {4}},
                           {"a copy crossing the output end is cut", {0x84, 1, 2, 3, 4, 0}, 2, {1, 2}},
                           {"a repeat crossing the output end is cut", {0x7F, 6, 0}, 4, {6, 6, 6, 6}},
                           {"a copy running past the input", {0x85, 1, 2}, 5, {1, 2}},
                       });
}

TEST(SGIRLEDecoder, SixteenBitRowsKeepTheStoredByteOrder) {
  // Headers are words with the high byte first, and the flag and count sit in the low byte. Counts
  // are in samples of two bytes, but the target size stays in bytes: two copied and three repeated
  // samples fill 10.
  TSGIRLEDecoder decoder(16);
  ExpectCases(decoder, {
                           // The Part's case: header word 0,130 copies two samples and goes on after them.
                           {"copy then repeat",
                            {0, 130, 1, 2, 3, 4, 0, 3, 5, 6, 0, 0},
                            10,
                            {1, 2, 3, 4, 5, 6, 5, 6, 5, 6}},
                           {"header word 0 ends the row", {0, 0, 0, 2, 1, 1}, 4, {}},
                           {"a copy crossing the output end is cut", {0, 0x83, 1, 2, 3, 4, 5, 6}, 4, {1, 2, 3, 4}},
                           {"no half sample at an odd end", {0, 0x02, 8, 9}, 3, {8, 9}},
                           {"a repeat without its sample", {0, 0x02, 8}, 4, {}},
                       });
}

TEST(CUTRLEDecoder, SkipsTheCountAndStopsAfterTheEndByte) {
  TCUTRLEDecoder decoder;
  // The two leading count bytes are passed over, then come a run of three 9s, a copy of 1 and 2,
  // and the end byte 0. The last two bytes already belong to the next line.
  const TBytes line = {8, 0, 0x83, 9, 2, 1, 2, 0, 0x81, 4};
  const TUnpacked r = Unpack(decoder, line, 8);
  EXPECT_EQ(r.Out, Padded({9, 9, 9, 1, 2}, 8));
  EXPECT_EQ(r.SourceMoved, 8);  // after the end byte, ready for the next line
  EXPECT_EQ(r.DestMoved, 0);

  // A line longer than the row fills the row and still ends after its end byte.
  const TUnpacked cut = Unpack(decoder, line, 4);
  EXPECT_EQ(cut.Out, (TBytes{9, 9, 9, 1}));
  // The row is full after the first copied byte, but the decoder still has to read on to the end
  // byte. Stopping at once would make the next line start in the middle of this one.
  EXPECT_EQ(cut.SourceMoved, 8);

  // Without an end byte the cursor stops at the end of the data.
  const TUnpacked open = Unpack(decoder, {2, 0, 3, 1, 2}, 3);
  // The header asks for three bytes and two are left: they are copied, and the cursor stops at 5,
  // the size of the input.
  EXPECT_EQ(open.Out, (TBytes{1, 2, kUntouched}));
  EXPECT_EQ(open.SourceMoved, 5);
  // Even the two count bytes may be incomplete; the cursor then moves by the one byte there is,
  // not by two.
  EXPECT_EQ(Unpack(decoder, {2}, 3).SourceMoved, 1);
}

TEST(PSPRLEDecoder, RunsAndCopies) {
  // Above 128 the header repeats the next byte h - 128 times, so 131 gives 3. Below 128 it copies
  // h bytes, without the extra one that Packbits adds. A header of 128 still uses up its byte.
  TPSPRLEDecoder decoder;
  ExpectCases(decoder, {
                           {"header 131 repeats three times, 2 copies two", {131, 9, 2, 1, 2}, 5, {9, 9, 9, 1, 2}},
                           {"header 128 repeats nothing", {128, 9, 1, 4}, 1, {4}},
                           {"header 0 copies nothing", {0, 1, 4}, 1, {4}},
                           {"a run crossing the output end is cut", {255, 3}, 4, {3, 3, 3, 3}},
                           {"a copy running past the input", {10, 1, 2}, 10, {1, 2}},
                       });
}

TEST(RLADecoder, NegativeHeadersCopy) {
  // The header is a signed byte: n from 0 up repeats n + 1 times, a negative one copies -n bytes,
  // so 0xFE copies 2. The count 128 for 0x80 does not fit a signed byte and needs a wider type.
  TRLADecoder decoder;
  ExpectCases(decoder, {
                           {"2 repeats three times, -2 copies two", {2, 9, 0xFE, 1, 2}, 5, {9, 9, 9, 1, 2}},
                           {"0 repeats once", {0, 5}, 1, {5}},
                           {"-128 copies 128", {0x80, 1, 2}, 2, {1, 2}},
                           {"a run crossing the output end is cut", {127, 8}, 3, {8, 8, 8}},
                           {"a run header without its byte", {0xFF, 4, 5}, 3, {4}},
                       });
}

// ---------------------------------------------------------------------------
// Targa

TEST(TargaRLEDecoder, UnpacksPixelsOfEveryDepth) {
  // Pixels is what the decoder is told; the size of Expected gives the bytes of the target block.
  struct TCase {
    int Depth;
    TBytes Packed;
    std::int64_t Pixels;
    TBytes Expected;
  };
  // With the high bit set a header repeats the next pixel h - 127 times, so 129 gives 2; otherwise
  // h + 1 pixels follow. Pixels of 15 bits take two bytes, just like those of 16.
  const TCase cases[] = {
      {24, {129, 1, 2, 3}, 2, {1, 2, 3, 1, 2, 3}},
      {8, {130, 7, 1, 4, 5}, 5, {7, 7, 7, 4, 5}},
      {15, {1, 1, 2, 3, 4, 128, 5, 6}, 3, {1, 2, 3, 4, 5, 6}},
      {16, {129, 0xAB, 0xCD}, 2, {0xAB, 0xCD, 0xAB, 0xCD}},
      {32, {0, 1, 2, 3, 4, 128, 5, 6, 7, 8}, 2, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const TCase& c : cases) {
    TTargaRLEDecoder decoder(c.Depth);
    const TUnpacked r = Unpack(decoder, c.Packed, c.Pixels, c.Expected.size());
    EXPECT_EQ(r.Out, c.Expected) << c.Depth;
    // Unlike the row decoders above that leave the source alone, this one moves it past the
    // packets it used, so the next call can go on from there.
    EXPECT_EQ(r.SourceMoved, static_cast<std::ptrdiff_t>(c.Packed.size())) << c.Depth;
    EXPECT_EQ(r.DestMoved, 0) << c.Depth;
  }
}

TEST(TargaRLEDecoder, PacketsCrossingTheLastPixelAreCutAndSkipped) {
  TTargaRLEDecoder decoder(24);
  // A run of four for two pixels, then a packet that belongs to the next call.
  const TUnpacked run = Unpack(decoder, {131, 1, 2, 3, 0, 9, 9, 9}, 2, 6);
  EXPECT_EQ(run.Out, (TBytes{1, 2, 3, 1, 2, 3}));
  // The run takes its header and one pixel, 4 bytes, however many of its repetitions fit the
  // target.
  EXPECT_EQ(run.SourceMoved, 4);
  // A literal packet of three for two pixels: the source moves past all three.
  const TUnpacked literal = Unpack(decoder, {2, 1, 1, 1, 2, 2, 2, 3, 3, 3, 129, 4, 4, 4}, 2, 6);
  EXPECT_EQ(literal.Out, (TBytes{1, 1, 1, 2, 2, 2}));
  // One header and three pixels of three bytes make 10, though only two pixels were written. The
  // cursor must land on the next header, 129, not on pixel data.
  EXPECT_EQ(literal.SourceMoved, 10);
}

TEST(TargaRLEDecoder, TruncatedInputEndsAtTheData) {
  TTargaRLEDecoder decoder(24);
  // The header promises two pixels, 6 bytes, but 4 are left. A literal is copied up to the last
  // byte there is, even in the middle of a pixel.
  const TUnpacked literal = Unpack(decoder, {1, 1, 2, 3, 4}, 2, 6);
  EXPECT_EQ(literal.Out, (TBytes{1, 2, 3, 4, kUntouched, kUntouched}));
  EXPECT_EQ(literal.SourceMoved, 5);
  // A run needs its whole pixel before it can repeat it. With two of three bytes present nothing
  // is written, and the cursor has passed just the header.
  const TUnpacked run = Unpack(decoder, {129, 1, 2}, 2, 6);
  EXPECT_EQ(run.Out, TBytes(6, kUntouched));
  EXPECT_EQ(run.SourceMoved, 1);
}

TEST(TargaRLEDecoder, UnsupportedDepthsDoNothing) {
  for (int depth : {0, 1, 4, 7, 12, 33}) {
    TTargaRLEDecoder decoder(depth);
    const TUnpacked r = Unpack(decoder, {129, 1, 2, 3, 4}, 2, 8);
    EXPECT_EQ(r.Out, TBytes(8, kUntouched)) << depth;
    EXPECT_EQ(r.SourceMoved, 0) << depth;
    // Starting at -1 proves that Pack sets the count to 0 itself instead of leaving it alone.
    std::int64_t written = -1;
    const std::uint8_t pixels[4] = {};
    std::uint8_t target[8];
    decoder.Pack(pixels, target, written, 2);
    EXPECT_EQ(written, 0) << depth;
  }
}

TBytes Pack(TTargaRLEDecoder& decoder, const TBytes& pixels) {
  // Adding 1 before dividing by 8 makes 15 bits count as two bytes; the other depths packed here,
  // 8, 16, 24 and 32, are not changed by it.
  const std::int64_t count = static_cast<std::int64_t>(pixels.size()) / ((decoder.ColorDepth() + 1) / 8);
  const std::int64_t limit = decoder.PackedSizeLimit(count);
  EXPECT_LE(limit, 2 * static_cast<std::int64_t>(pixels.size()));  // the Targa writer's buffer
  // The target has exactly the size PackedSizeLimit promises, so the address sanitizer reports a
  // packer that writes more than its own limit.
  std::unique_ptr<std::uint8_t[]> target(new std::uint8_t[static_cast<std::size_t>(limit)]);
  std::int64_t written = -1;
  decoder.Pack(pixels.data(), target.get(), written, count);
  EXPECT_GE(written, 0);
  EXPECT_LE(written, limit);
  return TBytes(target.get(), target.get() + written);
}

TEST(TargaRLEDecoder, PacksRunsAndLiterals) {
  TTargaRLEDecoder decoder24(24);
  TBytes sixEqual;
  for (int i = 0; i < 6; ++i) sixEqual.insert(sixEqual.end(), {10, 20, 30});
  // A run header is 127 plus the count: six equal pixels give 133.
  EXPECT_EQ(Pack(decoder24, sixEqual), (TBytes{133, 10, 20, 30}));

  TTargaRLEDecoder decoder8(8);
  struct TCase {
    const char* Name;
    TBytes Pixels;
    TBytes Packed;
  };
  const TCase cases[] = {
      {"one pixel", {5}, {0, 5}},
      {"a literal before a run", {1, 2, 2}, {0, 1, 129, 2}},
      {"a run before a literal", {2, 2, 1}, {129, 2, 0, 1}},
      {"a literal up to the end", {1, 2, 3}, {2, 1, 2, 3}},
      // The worst case: every single pixel needs a header of its own.
      {"single pixels between runs of two", {1, 2, 2, 3, 4, 4, 5}, {0, 1, 129, 2, 0, 3, 129, 4, 0, 5}},
      {"130 equal pixels: 128 and 2", TBytes(130, 4), {255, 4, 129, 4}},
      {"129 equal pixels: 128 and a single one", TBytes(129, 4), {255, 4, 0, 4}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Pack(decoder8, c.Pixels), c.Packed) << c.Name;

  // 130 different pixels: a literal of 128, then one of 2.
  TBytes different(130);
  for (std::size_t i = 0; i < different.size(); ++i) different[i] = static_cast<std::uint8_t>(i);
  const TBytes packed = Pack(decoder8, different);
  ASSERT_EQ(packed.size(), 1u + 128 + 1 + 2);
  EXPECT_EQ(packed[0], 127);
  // The first packet takes 129 bytes, header included, so the second header stands at index 129.
  // Its value 1 means two pixels.
  EXPECT_EQ(packed[129], 1);
}

TEST(TargaRLEDecoder, PackedPixelsUnpackToThemselves) {
  // The seed is fixed so that a failing round can be repeated.
  std::mt19937 random(7);
  for (int depth : {8, 15, 16, 24, 32}) {
    TTargaRLEDecoder decoder(depth);
    const int pixelSize = (depth + 1) / 8;
    for (int round = 0; round < 20; ++round) {
      // Runs of random length from a small set of pixel values, so that both
      // packet kinds and the 128 limits occur.
      TBytes pixels;
      const int count = std::uniform_int_distribution<int>(1, 700)(random);
      while (static_cast<int>(pixels.size()) < count * pixelSize) {
        const int value = std::uniform_int_distribution<int>(0, 3)(random);
        // About one draw in four makes a run of up to 300 pixels, which has to be split at 128.
        // The rest are single pixels, though equal neighbours may still form short runs.
        const int run = std::uniform_int_distribution<int>(0, 3)(random) == 0
                            ? std::uniform_int_distribution<int>(1, 300)(random)
                            : 1;
        for (int i = 0; i < run && static_cast<int>(pixels.size()) < count * pixelSize; ++i)
          for (int b = 0; b < pixelSize; ++b) pixels.push_back(static_cast<std::uint8_t>(value * 17 + b));
      }
      const TBytes packed = Pack(decoder, pixels);
      const TUnpacked r = Unpack(decoder, packed, count, pixels.size());
      ASSERT_EQ(r.Out, pixels) << depth << " round " << round;
      // Unpacking must also use up the packed bytes exactly, with no packet left over at the end.
      ASSERT_EQ(r.SourceMoved, static_cast<std::ptrdiff_t>(packed.size()));
    }
  }
}

// ---------------------------------------------------------------------------
// GIF LZW

// Codes packed from the least significant bit, as GIF stores them.
class TBitWriter {
public:
  // The new code goes above the bits still waiting, and full bytes leave from below, so fewer than
  // 8 bits remain. The 3-bit codes 4, 1 and 6 make 0x18C: 0x8C is written and one bit waits.
  void Put(int code, int width) {
    FBits |= std::uint64_t(code) << FCount;
    FCount += width;
    while (FCount >= 8) {
      FBytes.push_back(static_cast<std::uint8_t>(FBits));
      FBits >>= 8;
      FCount -= 8;
    }
  }
  // A last incomplete byte is filled up with zero bits. The bytes are kept in the writer, so one
  // writer serves for one stream.
  TBytes Finish() {
    if (FCount > 0) FBytes.push_back(static_cast<std::uint8_t>(FBits));
    FBits = 0;
    FCount = 0;
    return FBytes;
  }

private:
  TBytes FBytes;
  std::uint64_t FBits = 0;
  int FCount = 0;
};

// The width is given with each code, so a test can also write streams whose widths are wrong on
// purpose.
TBytes Codes(std::initializer_list<std::pair<int, int>> codesAndWidths) {
  TBitWriter writer;
  for (auto [code, width] : codesAndWidths) writer.Put(code, width);
  return writer.Finish();
}

// A plain GIF LZW encoder after the classic compress scheme: the width grows
// after the code that follows the entry 2^width - 1 was written. When the
// table is full it either sends a clear code or keeps the full table
// ("deferred clear"), which decoders must follow without adding entries.
TBytes EncodeLZW(const TBytes& data, int minSize, bool clearWhenFull) {
  // The byte values take the codes below clear. For size 2 clear is 4, end is 5, the first free
  // entry is 6 and codes start 3 bits wide.
  const int clear = 1 << minSize;
  const int end = clear + 1;
  int width = minSize + 1;
  int next = clear + 2;
  // Maps a known string's code and the byte after it to the code of the longer string.
  std::map<std::pair<int, int>, int> table;
  TBitWriter writer;
  auto emit = [&](int code) {
    writer.Put(code, width);
    // The check runs before the entry for this code is added, which keeps the encoder in step with
    // a decoder that makes its entries one code later. For 0, 1, 2, 3 at size 2, the code 2 is the
    // last with 3 bits.
    if (next > (1 << width) - 1 && width < 12) ++width;
  };
  writer.Put(clear, width);
  if (data.empty()) {
    writer.Put(end, width);
    return writer.Finish();
  }
  int prefix = data[0];
  for (std::size_t i = 1; i < data.size(); ++i) {
    const int c = data[i];
    const auto found = table.find({prefix, c});
    if (found != table.end()) {
      // The string is already known, so nothing is written yet and the search goes on with a
      // longer one.
      prefix = found->second;
      continue;
    }
    emit(prefix);
    if (next < 4096) {
      table[{prefix, c}] = next++;
    } else if (clearWhenFull) {
      // The clear code still goes out at the current width; resetting the width first would make
      // the decoder misread it. Without clearing, next stays at 4096 and the table stays as it is.
      writer.Put(clear, width);
      table.clear();
      next = clear + 2;
      width = minSize + 1;
    }
    // The byte that did not fit begins the next string, also right after a clear.
    prefix = c;
  }
  // The last string goes through emit because it may widen the codes once more, and the end code
  // must have the new width.
  emit(prefix);
  writer.Put(end, width);
  return writer.Finish();
}

TEST(GIFLZWDecoder, ThePartsExample) {
  // Code 6 arrives before the decoder has finished that entry. It can then only be the previous
  // string followed by its own first byte, here 1 1.
  TGIFLZWDecoder decoder(2);
  // clear, 1, the entry being made (1 1), end
  EXPECT_EQ(Unpack(decoder, Codes({{4, 3}, {1, 3}, {6, 3}, {5, 3}}), 3).Out, (TBytes{1, 1, 1}));
}

TEST(GIFLZWDecoder, TheEndCodeEndsTheData) {
  TGIFLZWDecoder decoder(2);
  // The codes 2 and 3 after the end code 5 must be ignored, although the target still has room for
  // them.
  const TUnpacked r = Unpack(decoder, Codes({{4, 3}, {1, 3}, {5, 3}, {2, 3}, {3, 3}}), 4);
  EXPECT_EQ(r.Out, (TBytes{1, kUntouched, kUntouched, kUntouched}));
  EXPECT_EQ(r.SourceMoved, 0);
}

TEST(GIFLZWDecoder, DamagedCodesEndTheData) {
  TGIFLZWDecoder decoder(2);
  // 7 is beyond the entry being made (6).
  EXPECT_EQ(Unpack(decoder, Codes({{4, 3}, {1, 3}, {7, 3}, {1, 3}}), 3).Out, (TBytes{1, kUntouched, kUntouched}));
  // The first code after a clear must be a single byte.
  EXPECT_EQ(Unpack(decoder, Codes({{4, 3}, {6, 3}, {1, 3}}), 2).Out, (TBytes{kUntouched, kUntouched}));
  // Data that starts without a clear code works as after one.
  EXPECT_EQ(Unpack(decoder, Codes({{2, 3}, {3, 3}, {5, 3}}), 2).Out, (TBytes{2, 3}));
}

TEST(GIFLZWDecoder, AClearCodeStartsAFreshTable) {
  TGIFLZWDecoder decoder(2);
  // 1, 1 1 (entry 6), clear, 2, 2 2 (entry 6 again, now 2 2), 6
  const TBytes packed = Codes({{4, 3}, {1, 3}, {6, 3}, {4, 3}, {2, 3}, {6, 3}, {6, 3}, {5, 3}});
  // The codes stand for eight bytes, so the target of seven also cuts the last string 2 2 after
  // its first byte.
  EXPECT_EQ(Unpack(decoder, packed, 7).Out, (TBytes{1, 1, 1, 2, 2, 2, 2}));
}

TEST(GIFLZWDecoder, CodeWidthGrowsAfterTheLargestCodeOfAWidth) {
  // Size 2: entries 6 and 7 fit 3 bits; the code read after entry 7 was made
  // is 4 bits wide.
  TGIFLZWDecoder decoder(2);
  const TBytes packed = Codes({{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {5, 4}});
  EXPECT_EQ(Unpack(decoder, packed, 4).Out, (TBytes{0, 1, 2, 3}));
  // The same codes all 3 bits wide are read differently.
  const TBytes narrow = Codes({{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 3}});
  // The fourth code is read with 4 bits and takes the lowest bit of the end code along: 3 becomes
  // 3 + 8 = 11, which is beyond the entries made so far.
  EXPECT_NE(Unpack(decoder, narrow, 4).Out, (TBytes{0, 1, 2, 3}));
}

TEST(GIFLZWDecoder, DecodesWhatAnEncoderMadeAtEveryCodeSize) {
  std::mt19937 random(11);
  for (int minSize = 2; minSize <= 8; ++minSize) {
    for (bool clearWhenFull : {true, false}) {
      // Long enough that the table fills several times (12-bit codes).
      TBytes data(30000);
      std::uniform_int_distribution<int> symbol(0, (1 << minSize) - 1);
      // Every seventh byte is random and the others repeat a byte from the first half of what is
      // there. Strings therefore come back, and long table entries get used.
      for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i % 7 == 0 ? symbol(random) : data[i / 2] % (1 << minSize));
      const TBytes packed = EncodeLZW(data, minSize, clearWhenFull);
      TGIFLZWDecoder decoder(minSize);
      ASSERT_EQ(Unpack(decoder, packed, data.size()).Out, data) << minSize << " clear when full " << clearWhenFull;
      // Any shorter target gets the same beginning and nothing beyond.
      const std::size_t shorter = data.size() / 3 + 1;
      // 10001 bytes end somewhere inside the stream, so the decoder has to stop at the target's
      // end and not at the end code.
      ASSERT_EQ(Unpack(decoder, packed, shorter).Out, TBytes(data.begin(), data.begin() + shorter)) << minSize;
    }
  }
}

TEST(GIFLZWDecoder, AFullTableAddsNoMoreEntries) {
  // Without clears the encoder uses the full table's codes, 4095 among them;
  // a decoder that went on writing entry 4095 would read it differently.
  TBytes data;
  std::mt19937 random(3);
  for (int i = 0; i < 60000; ++i) data.push_back(static_cast<std::uint8_t>(random() % 4));
  for (int i = 0; i < 2000; ++i) data.insert(data.end(), data.begin() + 100, data.begin() + 140);
  // With false no clear code follows the one at the start, so the table is filled once and used to
  // the end.
  const TBytes packed = EncodeLZW(data, 2, false);
  TGIFLZWDecoder decoder(2);
  EXPECT_EQ(Unpack(decoder, packed, data.size()).Out, data);
}

TEST(GIFLZWDecoder, CodeSizesWithoutRoomInTheTableUnpackNothing) {
  // A size of 12 would need 13-bit codes from the start, while GIF codes have at most 12 bits.
  for (int size : {0, 12, 13, -1}) {
    TGIFLZWDecoder decoder(size);
    EXPECT_EQ(Unpack(decoder, {0xFF, 0xFF, 0xFF, 0xFF}, 4).Out, TBytes(4, kUntouched)) << size;
  }
  // Size 1 (clear 2, end 3) still works.
  TGIFLZWDecoder decoder(1);
  // Here the first free entry, 4, is already too large for the starting width of 2 bits, so the
  // codes grow to 3 bits after the first one.
  const TBytes data = {1, 0, 1, 1, 0, 0, 1, 1, 1, 0};
  EXPECT_EQ(Unpack(decoder, EncodeLZW(data, 1, true), data.size()).Out, data);
}

TEST(GIFLZWDecoder, LongStringsAreCutAtTheTargetsEnd) {
  // One byte repeated: every new code is one byte longer than the one before.
  const TBytes data(5000, 3);
  // The strings have 1, 2, 3 and so on bytes. The first thirteen give 91, so a target of 100 ends
  // inside the fourteenth.
  const TBytes packed = EncodeLZW(data, 2, true);
  TGIFLZWDecoder decoder(2);
  for (std::size_t size : {std::size_t(1), std::size_t(2), std::size_t(100), std::size_t(4999)})
    EXPECT_EQ(Unpack(decoder, packed, size).Out, TBytes(size, 3)) << size;
}

// ---------------------------------------------------------------------------
// LZ77

TBytes Compress(const TBytes& data) {
  // compressBound gives room for the worst case. compress2 then replaces size with the real
  // length, and the vector is cut down to it.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  TBytes packed(size);
  EXPECT_EQ(compress2(packed.data(), &size, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
  packed.resize(size);
  return packed;
}

TBytes SomeData(std::size_t size) {
  TBytes data(size);
  // The bytes depend on the index alone, so the same size gives the same data in every run.
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<std::uint8_t>((i * i / 7) ^ (i >> 3));
  return data;
}

TEST(LZ77Decoder, UnpacksInPiecesAndMovesBothCursors) {
  const TBytes data = SomeData(5000);
  const TBytes packed = Compress(data);
  // With false as the second argument the stream is not reset between calls, which is what lets
  // the pieces below join into one.
  TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
  decoder.BeginUnpack();
  TBytes out(data.size());
  const std::uint8_t* source = packed.data();
  std::uint8_t* dest = out.data();
  // Input in pieces of 7 bytes (like IDAT chunks), output rows of 50 bytes.
  std::size_t fed = 0;
  // The call limit ends the loop should the decoder stop making progress without reporting an
  // error.
  for (int call = 0; call < 10000 && decoder.LastStatus() != Z_STREAM_END; ++call) {
    const std::size_t piece = std::min<std::size_t>(7, packed.size() - fed);
    const std::uint8_t* before = source;
    std::uint8_t* rowEnd = std::min(dest + 50, out.data() + out.size());
    decoder.Unpack(source, dest, static_cast<std::int64_t>(piece), rowEnd - dest);
    // The remaining counts must agree with the cursors: what was offered minus what was read or
    // written.
    EXPECT_EQ(decoder.AvailableInput(), static_cast<std::int64_t>(piece) - (source - before));
    EXPECT_EQ(decoder.AvailableOutput(), rowEnd - dest);
    // A full row can leave part of a piece unread. Only the bytes really used are counted, so the
    // next piece begins at the first unread one.
    fed += source - before;
    ASSERT_TRUE(decoder.LastStatus() == Z_OK || decoder.LastStatus() == Z_STREAM_END) << decoder.LastStatus();
  }
  decoder.EndUnpack();
  EXPECT_EQ(out, data);
  EXPECT_EQ(fed, packed.size());
}

TEST(LZ77Decoder, TruncatedStreamGivesWhatItCanAndNothingAfterTheEnd) {
  const TBytes data = SomeData(4000);
  const TBytes packed = Compress(data);
  TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
  decoder.BeginUnpack();
  const TBytes half(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
  const TUnpacked r = Unpack(decoder, half, data.size());
  // Running out of input is not an error: the status stays Z_OK and the stream waits for more.
  EXPECT_EQ(decoder.LastStatus(), Z_OK);
  EXPECT_GT(r.DestMoved, 0);
  EXPECT_LT(r.DestMoved, static_cast<std::ptrdiff_t>(data.size()));
  // Only the bytes up to the moved target cursor are compared; the rest of the block still holds
  // the marker.
  EXPECT_TRUE(std::equal(r.Out.begin(), r.Out.begin() + r.DestMoved, data.begin()));

  TLZ77Decoder whole(Z_PARTIAL_FLUSH, false);
  whole.BeginUnpack();
  EXPECT_EQ(Unpack(whole, packed, data.size()).Out, data);
  EXPECT_EQ(whole.LastStatus(), Z_STREAM_END);
  // Without the automatic reset a finished stream stays finished, so even a complete new stream is
  // left unread.
  const TUnpacked after = Unpack(whole, packed, 10);
  EXPECT_EQ(after.Out, TBytes(10, kUntouched));
  EXPECT_EQ(after.SourceMoved, 0);
  EXPECT_EQ(after.DestMoved, 0);
  whole.EndUnpack();
}

TEST(LZ77Decoder, AnEmptyCallDoesNotStopTheStream) {
  // A reader may pass an empty chunk; zlib answers Z_BUF_ERROR, which only
  // says there was nothing to do.
  const TBytes data = SomeData(300);
  const TBytes packed = Compress(data);
  TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
  decoder.BeginUnpack();
  EXPECT_EQ(Unpack(decoder, {}, data.size()).DestMoved, 0);
  EXPECT_EQ(decoder.LastStatus(), Z_BUF_ERROR);
  // The same stream takes the data without another BeginUnpack, so Z_BUF_ERROR must not be treated
  // as an end like Z_DATA_ERROR.
  EXPECT_EQ(Unpack(decoder, packed, data.size()).Out, data);
  EXPECT_EQ(decoder.LastStatus(), Z_STREAM_END);
  decoder.EndUnpack();
}

TEST(LZ77Decoder, DamagedDataStopsWithoutRaising) {
  TBytes packed = Compress(SomeData(1000));
  // zlib requires the first two bytes, read as one number with the high byte first, to be a
  // multiple of 31. 0x7800 is 30720 and leaves 30.
  packed[0] = 0x78;
  packed[1] = 0x00;  // a header whose check bits are wrong
  TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
  decoder.BeginUnpack();
  Unpack(decoder, packed, 1000);
  EXPECT_EQ(decoder.LastStatus(), Z_DATA_ERROR);
  // The error lasts: valid data in a later call is not unpacked either, since nothing has reset
  // the stream.
  EXPECT_EQ(Unpack(decoder, Compress(SomeData(10)), 10).Out, TBytes(10, kUntouched));
  decoder.EndUnpack();
}

TEST(LZ77Decoder, AutomaticResetStartsEveryCallAfresh) {
  const TBytes first = SomeData(200);
  const TBytes second(150, 42);
  // Each call gets a complete stream, and a single BeginUnpack serves both. Without the reset the
  // second call would find the stream ended and write nothing.
  TLZ77Decoder decoder(Z_FINISH, true);
  decoder.BeginUnpack();
  EXPECT_EQ(Unpack(decoder, Compress(first), first.size()).Out, first);
  EXPECT_EQ(decoder.LastStatus(), Z_STREAM_END);
  EXPECT_EQ(Unpack(decoder, Compress(second), second.size()).Out, second);
  decoder.EndUnpack();
}

TEST(LZ77Decoder, FailuresOfBeginAndEndRaise) {
  TLZ77Decoder decoder(Z_PARTIAL_FLUSH, false);
  try {
    decoder.EndUnpack();  // never begun
    FAIL() << "no exception";
  } catch (const EGraphicCompression& e) {
    // The text is compared literally, so changing the message in the decoder means changing it
    // here too.
    EXPECT_STREQ(e.what(), "LZ77 Dekompressionsfehler.");
  }
  // Unpacking without a stream does nothing.
  EXPECT_EQ(Unpack(decoder, Compress(SomeData(10)), 10).Out, TBytes(10, kUntouched));
  // zlib's error codes are negative, so this accepts whichever one the decoder reports for a
  // missing stream.
  EXPECT_LT(decoder.LastStatus(), 0);
  // Beginning twice does not leak the first stream (the sanitizer would say).
  decoder.BeginUnpack();
  decoder.BeginUnpack();
  decoder.EndUnpack();
  // EndUnpack gives up the stream, so a second one fails like one that was never begun.
  EXPECT_THROW(decoder.EndUnpack(), EGraphicCompression);
}

TEST(Decoders, OnlyTheTargaDecoderPacks) {
  TPackbitsRLEDecoder packbits;
  TPCXRLEDecoder pcx;
  TSGIRLEDecoder sgi(8);
  TCUTRLEDecoder cut;
  TPSPRLEDecoder psp;
  TGIFLZWDecoder lzw(8);
  TRLADecoder rla;
  TLZ77Decoder lz77(Z_PARTIAL_FLUSH, false);
  const std::uint8_t pixels[4] = {1, 1, 1, 1};
  // The Targa decoder is missing from this list because it does pack. The target is null, so a
  // decoder that tried to write one byte would crash.
  for (TDecoder* decoder : std::initializer_list<TDecoder*>{&packbits, &pcx, &sgi, &cut, &psp, &lzw, &rla, &lz77}) {
    std::int64_t written = -1;
    decoder->Pack(pixels, nullptr, written, 4);
    EXPECT_EQ(written, 0) << decoder->ClassName();
  }
}

// ---------------------------------------------------------------------------
// Bounds: random data into random target sizes never reads or writes beside
// its blocks (the sanitizer watches) and moves the cursors only within them.

TEST(Decoders, RandomDataStaysInsideBothBlocks) {
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> byte(0, 255);
  // Lengths start at 0, so empty inputs and empty targets can occur as well.
  std::uniform_int_distribution<int> length(0, 400);
  for (int round = 0; round < 400; ++round) {
    TBytes packed(static_cast<std::size_t>(length(random)));
    for (std::uint8_t& b : packed) b = static_cast<std::uint8_t>(byte(random));
    // A valid zlib stream now and then, so that the inflate paths are reached.
    if (round % 4 == 0) {
      packed = Compress(packed);
      // Every second compressed round is cut in half, so that streams breaking off in the middle
      // are tried too.
      if (!packed.empty() && round % 8 == 0) packed.resize(packed.size() / 2);
    }
    const std::size_t size = static_cast<std::size_t>(length(random));

    std::vector<std::unique_ptr<TDecoder>> decoders;
    decoders.push_back(std::make_unique<TPackbitsRLEDecoder>());
    decoders.push_back(std::make_unique<TPCXRLEDecoder>());
    decoders.push_back(std::make_unique<TSGIRLEDecoder>(8));
    decoders.push_back(std::make_unique<TSGIRLEDecoder>(16));
    decoders.push_back(std::make_unique<TCUTRLEDecoder>());
    decoders.push_back(std::make_unique<TPSPRLEDecoder>());
    decoders.push_back(std::make_unique<TRLADecoder>());
    // The code sizes run from 2 to 8 over the rounds.
    decoders.push_back(std::make_unique<TGIFLZWDecoder>(2 + round % 7));
    for (auto& decoder : decoders) {
      const TUnpacked r = Unpack(*decoder, packed, size);
      ASSERT_GE(r.SourceMoved, 0);
      ASSERT_LE(r.SourceMoved, static_cast<std::ptrdiff_t>(packed.size()));
      // These decoders leave the target cursor alone whatever the data holds; the source cursor
      // may move, as the CUT decoder's does.
      ASSERT_EQ(r.DestMoved, 0);
    }
    for (int depth : {8, 15, 16, 24, 32}) {
      TTargaRLEDecoder targa(depth);
      const std::size_t pixelSize = static_cast<std::size_t>((depth + 1) / 8);
      // Here size counts pixels, so the block has to be larger by the pixel size.
      const TUnpacked r = Unpack(targa, packed, static_cast<std::int64_t>(size), size * pixelSize);
      ASSERT_LE(r.SourceMoved, static_cast<std::ptrdiff_t>(packed.size()));
    }
    TLZ77Decoder lz77(Z_PARTIAL_FLUSH, round % 2 == 1);
    lz77.BeginUnpack();
    const TUnpacked r = Unpack(lz77, packed, size);
    ASSERT_LE(r.SourceMoved, static_cast<std::ptrdiff_t>(packed.size()));
    ASSERT_LE(r.DestMoved, static_cast<std::ptrdiff_t>(size));
    lz77.EndUnpack();
  }
}

}  // namespace
