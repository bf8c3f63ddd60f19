// The fuzz target's reading routine: its seed corpus (representative
// containers, written and read back through it) and the inputs the fuzzer
// found, which must read without a fault and round-trip where they read in full.
//
// BRISVUE_WRITE_FUZZ_SEEDS=<folder> makes the seed test write the seed corpus
// there (fuzz/seeds/ holds the committed copy).

#include "fuzz/OrvReadAll.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace orv_read_all;

constexpr TModuleHandle kKindsOwner = 0x5EED;

// Keeps the reading routine's kinds registered for the length of one test. Both calls must name
// the same owner, or the registration would not be taken back.
class OrvReadAllTest : public ::testing::Test {
protected:
  void SetUp() override { Register(kKindsOwner); }
  void TearDown() override { Unregister(kKindsOwner); }
};

// Builds a leaf node. Code packs operation and variant into one byte: variant 2 gives op + 2 *
// kOpCount, so Code % kOpCount leads back to the operation as long as the sum stays below 256.
// Kind holds the operation without the variant.
TNode Op(TOp op, std::string data = {}, int variant = 0) {
  TNode n;
  n.Kind = op;
  n.Code = static_cast<std::uint8_t>(op + kOpCount * variant);
  n.Data = std::move(data);
  return n;
}

TNode Block(TOp op, std::vector<TNode> children, std::int32_t id = 0, int variant = 0) {
  TNode n = Op(op, {}, variant);
  n.Id = id;
  n.Children = std::move(children);
  return n;
}

// Leaves Code at its default, as a top-level chunk is not built through Op. The seed test compares
// whole nodes, so these builders must set the same fields that reading back produces.
TNode Top(std::int32_t id, std::vector<TNode> ops) {
  TNode n;
  n.Kind = opTopChunk;
  n.Id = id;
  n.Children = std::move(ops);
  return n;
}

// Carries its content as raw Data without children, in contrast to Top. Empty content is allowed
// and used by a seed.
TNode TopExtra(std::int32_t id, std::string data) {
  TNode n;
  n.Kind = opTopExtra;
  n.Id = id;
  n.Data = std::move(data);
  return n;
}

// std::nullopt stands for a written "no font", which must come back as no font and not as a
// default one.
TNode FontOp(std::optional<TFont> font, int variant = 0) {
  TNode n = Op(opFont, {}, variant);
  n.Font = std::move(font);
  return n;
}

// Data names the kind by its GUID text, and the children are fixed: the text, then the number.
// Both have Code 0 instead of the code Op would give them, so they are built directly to equal the
// nodes that come from reading.
TNode Note(const std::string& text, std::int32_t number, int variant = 0) {
  TNode n = Op(opInterface, GUIDToString(kNoteKind), variant);
  n.Children = {TNode{opString, 0, 0, text, {}, {}}, TNode{opInteger, 0, 0, Bytes(number), {}, {}}};
  return n;
}

// Overwrites the code of the direct items, so a variant given to an item is lost: Note("x", 1, 1)
// ends with variant 0, as the list itself is built without one. Deeper children keep their codes.
TNode List(std::vector<TNode> items) {
  TNode n = Op(opInterface, GUIDToString(kListKind));
  n.Children = std::move(items);
  for (TNode& item : n.Children) item.Code = n.Code;  // items carry the list's code
  return n;
}

TNode Container(std::vector<TNode> chunks, int variant = 0) { return Block(opContainer, std::move(chunks), 1, variant); }

TFont Font(const std::string& name, std::int32_t size, TFontStyles style, TColor color) {
  TFont f;
  f.Name = name;
  f.Size = size;
  f.Style = style;
  f.Color = color;
  return f;
}

// One container to write and read back. name also becomes the name of the written seed file, with
// .orv added, so it must be unique and fit for a path. fileVersion carries more than a version:
// bits from 16 up choose how the container is read.
struct Seed {
  const char* name;
  std::int32_t fileType;
  std::int32_t fileVersion;
  std::vector<TNode> chunks;
};

// Taken together the seeds must use each operation at least once, because the seed test fails for
// one that was not reached. The damage test repeats a read for each byte, so its cost grows with
// the square of a seed's size.
std::vector<Seed> Seeds() {
  // Data holds raw value bytes, so the comparison is bitwise and -0.0 differs from 0.0. The buffer
  // text passes its length 7 explicitly, since its first byte is zero and the plain literal would
  // give an empty string. In the version field 3 << 16 sets bits 16 and 17 together, while 1 << 16
  // sets the lower one alone.
  return {
      {"every-value-kind",
       1281,
       778,
       {Top(1026,
            {Op(opBoolean, Bytes<std::uint8_t>(1)), Op(opBoolean, Bytes<std::uint8_t>(0), 1),
             Op(opByte, Bytes<std::uint8_t>(0xAB)), Op(opWord, Bytes<std::uint16_t>(0x1234)),
             Op(opInteger, Bytes<std::int32_t>(-2)), Op(opCardinal, Bytes<std::uint32_t>(0xDEADBEEF)),
             Op(opInt64, Bytes<std::int64_t>(5000000000LL)), Op(opSingle, Bytes(1.5f)), Op(opDouble, Bytes(-2.25)),
             Op(opFloat64, Bytes(0.5)), Op(opExtended, ExtendedBytes(3.25L)), Op(opString, "Bild"),
             Op(opString, "", 1), Op(opString, "Grüße €"), Op(opWideString, "aé€😀"), Op(opWideString, "", 1),
             Op(opBuffer, std::string("\x00\x01\x02\xFFxyz", 7)), Op(opBuffer, "checked", 1),
             Op(opClass, "TOrvReadAllThing"), Op(opClass, ""), Op(opClass, "TMemoryStream"),
             Op(opColor, Bytes<TColor>(0x00FF8000)), Op(opColor, Bytes<TColor>(0x8000000F)),
             Op(opRect, Bytes<std::int32_t>(1) + Bytes<std::int32_t>(-2) + Bytes<std::int32_t>(3) +
                            Bytes<std::int32_t>(4)),
             Op(opDoubleRect, Bytes(0.0) + Bytes(0.5) + Bytes(1.0) + Bytes(2.0)),
             Op(opDoubleRect, Bytes(-1.0) + Bytes(0.25) + Bytes(1e300) + Bytes(-0.0), 1),
             Op(opGUID, [] {
               // Kept in a named variable because both iterators must come from the same object;
               // two ToBytes calls would not give that.
               auto b = TGUID::Literal("{6874AAFE-8A23-47DF-A987-5B4EB92B2D6F}").ToBytes();
               return std::string(b.begin(), b.end());
             }()),
             Op(opSkip, Bytes<std::uint8_t>(5)), Op(opStreamRead, "roh"), Op(opStreamRead, "", 1)})}},
      {"fonts-and-rects",
       1281,
       778,
       {Top(1040, {FontOp(Font("Arial", 10, {fsBold}, 0)), FontOp(std::nullopt),
                   FontOp(Font("Times New Roman", -12, {fsItalic, fsUnderline, fsStrikeOut}, 0x00FF00FF), 1),
                   FontOp(std::nullopt, 1), FontOp(Font("Schriftart Größe", 72, {}, 0x80000008)),
                   Op(opRect, std::string(16, '\xFF'))})}},
      {"settings-list",
       1287,
       256,
       {Top(257, {Block(opSubChunk, {Op(opString, "Ansicht"), Op(opInteger, Bytes<std::int32_t>(3))}),
                  Block(opSubChunk, {}), Block(opSubChunk, {Op(opBoolean, Bytes<std::uint8_t>(1))}, 0, 1),
                  Note("Einstellung", 42)}),
        Top(257, {Block(opSubChunk, {Block(opSubChunk, {Block(opSubChunk, {Op(opWideString, "tief")})})})}),
        TopExtra(999, "unbekannter Chunk"), TopExtra(3, ""), Top(257, {})}},
      {"interface-objects",
       1284,
       778,
       {Top(2049, {Note("Notiz", 7), Note("", -1, 1), Op(opInterface), List({Note("eins", 1), Note("zwei", 2)}),
                   List({List({Note("innen", 3)}), Op(opInterface), List({})})})}},
      {"nested-containers",
       1281,
       778,
       {Top(1280, {Container({Top(5, {Op(opString, "innen"), Op(opStreamRead, "im Fenster")}),
                              Top(6, {Container({Top(9, {Op(opInteger, Bytes<std::int32_t>(77))})}, 1)}),
                              TopExtra(11, "extra innen")}),
                   Op(opHeaderless), Op(opHeaderless, {}, 1), Op(opHeaderless, {}, 2), Op(opHeaderless, {}, 3),
                   Op(opInteger, Bytes<std::int32_t>(88))}),
        Top(1026, {Block(opChunk, {Op(opString, "Chunk im Chunk"), Block(opChunk, {}, 12)}, 10),
                   Block(opChunk, {Op(opByte, Bytes<std::uint8_t>(1))}, 13, 1),
                   [] {
                     // Op sets no id and Block takes no Data, so a node that needs both is
                     // completed by hand.
                     TNode n = Op(opExtraChunk, "gehalten");
                     n.Id = 900;
                     return n;
                   }(),
                   [] {
                     TNode n = Op(opExtraChunk, "");
                     n.Id = 5;
                     return n;
                   }()})}},
      // Bits 16 and 17 of the version: a tolerant and a sloppy reader.
      {"tolerant-reader", 1287, 256 | (1 << 16), {Top(257, {Op(opString, "a")}), Top(258, {Op(opString, "b")})}},
      {"sloppy-reader",
       1287,
       256 | (3 << 16),
       {Top(257, {Block(opSubChunk, {Op(opString, "a")})}), Top(258, {Op(opDouble, Bytes(1.0))})}},
      // Blocks read to a stored count of operations, wherever their end is.
      {"fixed-layout-reader",
       1281,
       778,
       {Top(1026, {Block(opSubChunk, {Op(opInteger, Bytes<std::int32_t>(1)), Op(opString, "zwei")}, 0, 2),
                   Block(opChunk, {Op(opWord, Bytes<std::uint16_t>(3))}, 20, 2), Block(opSubChunk, {}, 0, 2)})}},
      // Bits 18 and 19 of the version: read through the interface form, and in mode 3.
      {"interface-form-reader",
       1287,
       256 | (1 << 18),
       {Top(257, {Op(opString, "über IStream"), Container({Top(1, {Op(opInt64, Bytes<std::int64_t>(-1))})}),
                  Note("n", 1), Op(opStreamRead, "durch zwei Hüllen", 1)})}},
      {"read-write-reader", 1287, 256 | (1 << 19), {Top(257, {Op(opCardinal, Bytes<std::uint32_t>(9))})}},
      {"empty", 3073, 256, {}},
  };
}

TEST_F(OrvReadAllTest, SeedCorpusReadsBackWhatWasWrittenAndReachesEveryOperation) {
  const char* seedFolder = std::getenv("BRISVUE_WRITE_FUZZ_SEEDS");
  std::array<int, kOpCount> reached{};
  for (const Seed& seed : Seeds()) {
    SCOPED_TRACE(seed.name);
    TReadResult written;
    written.FileType = seed.fileType;
    written.FileVersion = seed.fileVersion;
    written.Chunks = seed.chunks;
    std::vector<std::uint8_t> bytes = WriteAll(written);
    TReadResult read = ReadAll(bytes.data(), bytes.size());
    EXPECT_TRUE(read.Complete) << read.Error;
    EXPECT_TRUE(read.Exact);
    EXPECT_EQ(read.FileType, seed.fileType);
    EXPECT_EQ(read.FileVersion, seed.fileVersion);
    // Compared by hand rather than with EXPECT_EQ, so that a difference is printed as two readable
    // descriptions.
    if (read.Chunks != seed.chunks) {
      std::string expected, actual;
      Describe(seed.chunks, expected);
      Describe(read.Chunks, actual);
      ADD_FAILURE() << "written:\n" << expected << "read:\n" << actual;
    }
    for (int op = 0; op < kOpCount; ++op) reached[op] += read.Reached[op];
    // An empty variable counts as unset. A failed EXPECT above does not stop the writing, so a
    // folder filled by a failing run can hold seeds that do not read back.
    if (seedFolder && *seedFolder) {
      std::filesystem::create_directories(seedFolder);
      std::ofstream out(std::filesystem::path(seedFolder) / (std::string(seed.name) + ".orv"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      EXPECT_TRUE(out.good());
    }
  }
  for (int op = 0; op < kOpCount; ++op) EXPECT_GT(reached[op], 0) << "operation " << op << " never reached";
}

// A damaged container may read in part or in full; either way RoundTripMismatch must answer with
// an empty text.
TEST_F(OrvReadAllTest, TruncatedOrDamagedSeedsFailCleanly) {
  for (const Seed& seed : Seeds()) {
    SCOPED_TRACE(seed.name);
    TReadResult written;
    written.FileType = seed.fileType;
    written.FileVersion = seed.fileVersion;
    written.Chunks = seed.chunks;
    const std::vector<std::uint8_t> bytes = WriteAll(written);
    // Every cut and a flipped byte at every offset: no fault, and what reads in full round-trips.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      // cut runs from 0, an empty input, to one byte short of the whole.
      TReadResult read = ReadAll(bytes.data(), cut);
      EXPECT_EQ(RoundTripMismatch(read), "");
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
      std::vector<std::uint8_t> damaged = bytes;
      // XOR with a nonzero value changes any byte, for example 0x00 to 0xA5 and 0xA5 to 0x00. The
      // copy is made anew for each offset, so that one byte differs at a time.
      damaged[at] ^= 0xA5;
      TReadResult read = ReadAll(damaged.data(), damaged.size());
      EXPECT_EQ(RoundTripMismatch(read), "") << "byte " << at;
    }
  }
}

}  // namespace
