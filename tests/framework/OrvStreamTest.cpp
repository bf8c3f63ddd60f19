/*
 * Pins down the container format byte by byte and checks that reading mirrors writing. Written
 * runs a writing function over a memory stream, and its result is compared with bytes put together
 * by helpers such as Hex, Le32 and HeaderBytes. Reader opens such bytes, correct or deliberately
 * damaged, and ErrorCode turns the expected exceptions into numbers. Lengths include their own
 * headers, 32 bytes for the container, 12 for a chunk and 4 for a sub-chunk; they are known when a
 * block ends, so a writer patches them in afterwards.
 */
#include "framework/OrvStream.h"
#include "framework/OrvStreamImp.h"
#include "framework/OrvStreamWinTypes.h"
#include "framework/StreamWrapper.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the hex digits in pairs and drops other characters, so expected bytes can be grouped with
// spaces: "6100 E900" gives 61 00 E9 00. A last digit without a partner is ignored.
Bytes Hex(const std::string& text) {
  Bytes out;
  std::string digits;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  for (size_t i = 0; i + 1 < digits.size(); i += 2) out.push_back(std::stoi(digits.substr(i, 2), nullptr, 16));
  return out;
}

Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Copies the value as it lies in memory, which matches the format's byte order on a little-endian
// host.
Bytes Le32(std::int32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

// The bytes a writer produces; the container stream is closed before they are taken.
Bytes Written(const std::function<void(TOrvStreamWinTypes&)>& write, std::int32_t type = 0, std::int32_t version = 0) {
  TMemoryStream* memory = NewObject<TMemoryStream>();
  auto* orv = NewObject<TOrvStreamWinTypes>(memory, omCreate);
  orv->SetFileType(type);
  orv->SetFileVersion(version);
  write(*orv);
  orv->Close();
  // The container goes before the memory stream it writes to, and the bytes are copied out before
  // that stream is freed in turn.
  orv->Free();
  const auto* data = static_cast<const std::uint8_t*>(memory->Memory());
  Bytes bytes(data, data + memory->GetSize());
  memory->Free();
  return bytes;
}

// Eight fields of 4 bytes. The size counts the header itself and stands twice: in 32 bits at
// offset 4, and at offset 24 as the low half of a 64-bit value whose high half is 0 here. 65538 at
// offset 8 is the container's own version, apart from the version argument at offset 20.
Bytes HeaderBytes(std::int32_t size, std::int32_t type, std::int32_t chunks, std::int32_t version) {
  return Cat({Ascii("ORVF"), Le32(size), Le32(65538), Le32(type), Le32(chunks), Le32(version),
              Le32(size), Le32(0)});
}

// A reader over the given bytes, for the lifetime of the object.
struct Reader {
  explicit Reader(const Bytes& bytes) {
    memory = NewObject<TMemoryStream>();
    memory->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    memory->Seek(0, soBeginning);
  }
  // orv is still null when Open was not called or threw. The container goes first because it works
  // on the memory stream.
  ~Reader() {
    if (orv) orv->Free();
    memory->Free();
  }
  // Separate from the constructor, so a test can catch the errors of opening. Call it once per
  // Reader: a second call would overwrite orv, and the first container would not be freed.
  TOrvStreamWinTypes& Open() {
    orv = NewObject<TOrvStreamWinTypes>(memory, omRead);
    return *orv;
  }
  TMemoryStream* memory;
  TOrvStreamWinTypes* orv = nullptr;
};

// 0 means no exception. The container's codes are negative, so 1 for the plain read error cannot
// collide with them. Other exceptions pass through and fail the test.
std::int32_t ErrorCode(const std::function<void()>& action) {
  try {
    action();
  } catch (const EOrvError& e) {
    return e.Code();
  } catch (const EReadError&) {
    return 1;  // the stream's own read error
  }
  return 0;
}

TEST(OrvStream, EmptyContainerIsExactlyTheHeader) {
  Bytes bytes = Written([](TOrvStreamWinTypes&) {}, 1281, 778);
  EXPECT_EQ(bytes, HeaderBytes(32, 1281, 0, 778));
}

TEST(OrvStream, ChunkWithOneInteger) {
  Bytes bytes = Written([](TOrvStreamWinTypes& s) {
    s.BeginWriteChunk(7);
    s.WriteInteger(5);
    s.EndWriteChunk();
  });
  EXPECT_EQ(bytes, Cat({HeaderBytes(48, 0, 1, 0), Ascii("CHNK"), Le32(7), Le32(16), Le32(5)}));
}

// A writer that frames its chunks with the public helpers (as the packed-file
// writer does) produces the same bytes and count as BeginWriteChunk/EndWriteChunk.
TEST(OrvStream, ChunkHelpersFrameAChunkLikeBeginAndEndWriteChunk) {
  auto byHelpers = [](TOrvStreamWinTypes& s) {
    for (std::int32_t id : {513, 514}) {
      // The placeholder reserves the 12 header bytes and returns where they start. The length must
      // be taken before Seek, while the position is still at the end: 12 + 4 + 3 + 1 = 20. The
      // header then goes over the placeholder, and SeekToEnd makes the next chunk follow instead
      // of overwriting this one.
      std::int64_t start = s.WriteChunkPlaceholder();
      EXPECT_EQ(s.DistanceFrom(start), 12);
      s.WriteString("jpg");
      s.WriteByte(1);
      std::int64_t length = s.DistanceFrom(start);
      s.Seek(start);
      s.WriteChunkHeader(id, length);
      s.IncChunkCount();
      s.SeekToEnd();
    }
  };
  auto byBeginEnd = [](TOrvStreamWinTypes& s) {
    for (std::int32_t id : {513, 514}) {
      s.BeginWriteChunk(id);
      s.WriteString("jpg");
      s.WriteByte(1);
      s.EndWriteChunk();
    }
  };
  Bytes helpers = Written(byHelpers, 1283, 257);
  EXPECT_EQ(helpers, Written(byBeginEnd, 1283, 257));
  EXPECT_EQ(Bytes(helpers.begin(), helpers.begin() + 32), HeaderBytes(32 + 2 * 20, 1283, 2, 257));

  // The placeholder is a chunk header with id 0 and length 0, starting where the stream stood.
  Bytes placeholder = Written([](TOrvStreamWinTypes& s) { EXPECT_EQ(s.WriteChunkPlaceholder(), 32); });
  EXPECT_EQ(Bytes(placeholder.begin() + 32, placeholder.end()), Cat({Ascii("CHNK"), Le32(0), Le32(0)}));

  Reader reader(helpers);
  TOrvStream& r = reader.Open();
  r.SkipHeader();
  TChunkHeader h;
  r.ReadChunkHeader(h);
  EXPECT_EQ(h.Magic, (std::array<char, 4>{'C', 'H', 'N', 'K'}));
  EXPECT_EQ(h.Id, 513);
  EXPECT_EQ(h.Length, 20);
  EXPECT_EQ(r.GetPosition(), 44);
}

TEST(OrvStream, ChunkHeaderHelpersRefuseWhatTheFieldsCannotHold) {
  Bytes bytes = Written([](TOrvStreamWinTypes& s) {
    // One more than the 32-bit length field can hold, then a negative length. Both must fail
    // before a byte is written, or the position would no longer be 32.
    EXPECT_EQ(ErrorCode([&] { s.WriteChunkHeader(1, std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1); }),
              orvWriteError);
    EXPECT_EQ(ErrorCode([&] { s.WriteChunkHeader(1, -1); }), orvWriteError);
    EXPECT_EQ(s.GetPosition(), 32);  // nothing written
  });
  EXPECT_EQ(bytes.size(), 32u);

  // The fourth magic letter is wrong. A refused header must leave the position where it started.
  Bytes wrongMagic = Cat({HeaderBytes(44, 0, 1, 0), Ascii("CHNX"), Le32(1), Le32(12)});
  Reader reader(wrongMagic);
  TOrvStream& r = reader.Open();
  r.SkipHeader();
  TChunkHeader h;
  EXPECT_EQ(ErrorCode([&] { r.ReadChunkHeader(h); }), orvBadChunkHeader);
  EXPECT_EQ(r.GetPosition(), 32);
  // 8 of the 12 header bytes are there, so the read itself fails and not the magic.
  Reader shortReader(Cat({HeaderBytes(40, 0, 1, 0), Ascii("CHNK"), Le32(1)}));
  TOrvStream& sr = shortReader.Open();
  sr.SkipHeader();
  EXPECT_EQ(ErrorCode([&] { sr.ReadChunkHeader(h); }), 1);  // the stream's own read error
}

TEST(OrvStream, EmptyChunkAndSubChunkLengths) {
  Bytes bytes = Written([](TOrvStreamWinTypes& s) {
    s.BeginWriteChunk(3);
    s.BeginWriteSubChunk();
    s.EndWriteSubChunk();
    s.EndWriteChunk();
    s.BeginWriteChunk(4);
    s.EndWriteChunk();
  });
  // A sub-chunk has a bare 4-byte length that counts itself, hence 4 when empty; the chunk around
  // it has 12 + 4 = 16 and the empty chunk 12.
  EXPECT_EQ(Bytes(bytes.begin() + 32, bytes.end()),
            Cat({Ascii("CHNK"), Le32(3), Le32(16), Le32(4), Ascii("CHNK"), Le32(4), Le32(12)}));
}

// One value seen three ways: write stores it, expected gives its exact bytes, and readBack fetches
// it again and checks it.
struct ValueCase {
  const char* name;
  std::function<void(TOrvStreamWinTypes&)> write;
  Bytes expected;
  std::function<void(TOrvStreamWinTypes&)> readBack;
};

TEST(OrvStream, EveryValueKindByteForByteAndBack) {
  // The font's expected bytes start with 22, the length of what follows: 4 for a second 22, 4 for
  // the color, 4 for the name length, 5 for Arial, 4 for the size and 1 for the style, where
  // fsBold gives 1.
  TFont arial;
  arial.Name = "Arial";
  arial.Size = 10;
  arial.Style = {fsBold};
  arial.Color = 0;
  const TGUID guid = TGUID::Literal("{6874AAFE-8A23-47DF-A987-5B4EB92B2D6F}");
  std::vector<ValueCase> cases = {
      {"Boolean", [](auto& s) { s.WriteBoolean(true); }, Hex("01"), [](auto& s) { EXPECT_TRUE(s.GetBoolean()); }},
      {"Byte", [](auto& s) { s.WriteByte(0xAB); }, Hex("AB"), [](auto& s) { EXPECT_EQ(s.GetByte(), 0xAB); }},
      {"Word", [](auto& s) { s.WriteWord(0x1234); }, Hex("3412"), [](auto& s) { EXPECT_EQ(s.GetWord(), 0x1234); }},
      {"Integer", [](auto& s) { s.WriteInteger(-2); }, Hex("FEFFFFFF"),
       [](auto& s) { EXPECT_EQ(s.GetInteger(), -2); }},
      {"Cardinal", [](auto& s) { s.WriteCardinal(0xDEADBEEF); }, Hex("EFBEADDE"),
       [](auto& s) { EXPECT_EQ(s.GetCardinal(), 0xDEADBEEFu); }},
      {"Int64", [](auto& s) { s.WriteInt64(5000000000LL); }, Hex("00F2052A01000000"),
       [](auto& s) { EXPECT_EQ(s.GetInt64(), 5000000000LL); }},
      {"Single", [](auto& s) { s.WriteSingle(1.5f); }, Hex("0000C03F"),
       [](auto& s) { EXPECT_EQ(s.GetSingle(), 1.5f); }},
      {"Double", [](auto& s) { s.WriteDouble(-2.0); }, Hex("00000000000000C0"),
       [](auto& s) { EXPECT_EQ(s.GetDouble(), -2.0); }},
      {"Float64", [](auto& s) { s.WriteFloat64(0.5); }, Hex("000000000000E03F"),
       [](auto& s) { EXPECT_EQ(s.GetFloat64(), 0.5); }},
      {"Extended", [](auto& s) { s.WriteExtended(1.0L); }, Hex("0000000000000080FF3F"),
       [](auto& s) { EXPECT_EQ(s.GetExtended(), 1.0L); }},
      {"String", [](auto& s) { s.WriteString("Bild"); }, Cat({Le32(4), Ascii("Bild")}),
       [](auto& s) { EXPECT_EQ(s.GetString(), "Bild"); }},
      {"EmptyString", [](auto& s) { s.WriteString(""); }, Hex("00000000"),
       [](auto& s) { EXPECT_EQ(s.GetString(), ""); }},
      {"WideString", [](auto& s) { s.WriteWideString("aé€"); }, Hex("03000000 6100 E900 AC20"),
       [](auto& s) { EXPECT_EQ(s.GetWideString(), "aé€"); }},
      {"Class", [](auto& s) { s.WriteClass(ClassOf<TOrvStream>()); }, Cat({Le32(10), Ascii("TOrvStream")}),
       [](auto& s) { EXPECT_EQ(s.GetString(), "TOrvStream"); }},
      {"NoClass", [](auto& s) { s.WriteClass(nullptr); }, Hex("00000000"),
       [](auto& s) { EXPECT_EQ(s.GetClassRef(), nullptr); }},
      {"Color", [](auto& s) { s.WriteColor(0x00FF8000); }, Hex("0080FF00"),
       [](auto& s) { EXPECT_EQ(s.GetColor(), 0x00FF8000u); }},
      {"Rect", [](auto& s) { s.WriteRect(Rect(1, -2, 3, 4)); }, Hex("01000000 FEFFFFFF 03000000 04000000"),
       [](auto& s) {
         TRect r;
         s.ReadRect(r);
         EXPECT_EQ(r, Rect(1, -2, 3, 4));
       }},
      {"DoubleRect", [](auto& s) { s.WriteDoubleRect(DoubleRect(0, 0.5, 1, 2)); },
       Hex("0000000000000000 000000000000E03F 000000000000F03F 0000000000000040"),
       [](auto& s) {
         TDoubleRect r;
         s.ReadRelativeRect(r);
         EXPECT_EQ(r, DoubleRect(0, 0.5, 1, 2));
       }},
      {"Font", [arial](auto& s) { s.WriteFont(&arial); },
       Cat({Hex("16000000 16000000 00000000 05000000"), Ascii("Arial"), Hex("0A000000 01")}),
       [arial](auto& s) {
         std::optional<TFont> font;
         s.ReadFont(font);
         ASSERT_TRUE(font);
         EXPECT_EQ(font->Name, "Arial");
         EXPECT_EQ(font->Size, 10);
         EXPECT_EQ(font->Style, arial.Style);
       }},
      {"NoFont", [](auto& s) { s.WriteFont(nullptr); }, Hex("FFFFFFFF"),
       [](auto& s) {
         // Starts with a font so that the check proves ReadFont clears it.
         std::optional<TFont> font = TFont{};
         s.ReadFont(font);
         EXPECT_FALSE(font);
       }},
      {"Buffer", [](auto& s) { s.WriteBuffer("xyz", 3); }, Ascii("xyz"),
       [](auto& s) {
         char b[3];
         s.ReadBuffer(b, 3);
         EXPECT_EQ(std::string(b, 3), "xyz");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = Written([&](TOrvStreamWinTypes& s) {
      // The chunk gives the reader a boundary: the value starts at 32 + 12 = 44, and EndOfChunk
      // after readBack shows that the getter took as many bytes as were written.
      s.BeginWriteChunk(1);
      c.write(s);
      s.EndWriteChunk();
    });
    ASSERT_EQ(bytes.size(), 44 + c.expected.size());
    EXPECT_EQ(Bytes(bytes.begin() + 44, bytes.end()), c.expected);
    Reader reader(bytes);
    TOrvStreamWinTypes& s = reader.Open();
    s.SkipHeader();
    TChunkHeader header;
    s.BeginReadChunk(header);
    c.readBack(s);
    EXPECT_TRUE(s.EndOfChunk());
    s.EndReadChunk();
    EXPECT_TRUE(s.EndOfStream());
  }
  (void)guid;
}

TEST(OrvStream, NegativeStringCountReadsEmptyButNegativeWideCountFails) {
  // A narrow count of -5 is taken as an empty string and uses up just its own 4 bytes, so the next
  // read meets the -1. The wide form treats a negative count as an error.
  Bytes bytes = Cat({HeaderBytes(40, 0, 0, 0), Le32(-5), Le32(-1)});
  Reader reader(bytes);
  TOrvStream& s = reader.Open();
  s.SkipHeader();
  EXPECT_EQ(s.GetString(), "");
  EXPECT_THROW(s.GetWideString(), EReadError);
}

TEST(OrvStream, WindowsEraTextIsReadAsWindows1252) {
  // 0x80 is the telling byte: it is the euro sign in Windows-1252 but a control character in ISO
  // 8859-1.
  Bytes bytes = Cat({HeaderBytes(38, 0, 0, 0), Le32(2), Hex("E480")});
  Reader reader(bytes);
  TOrvStream& s = reader.Open();
  s.SkipHeader();
  EXPECT_EQ(s.GetString(), "ä€");
}

TEST(OrvStream, OlderContainerVersionTakesThe32BitSize) {
  Bytes bytes = HeaderBytes(32, 9, 0, 1);
  // Offset 8 turns the container version into 65537, for which the bytes at offset 24 are not
  // taken as a size. They are filled with noise, so a Size64 of 100 must come from the 32-bit
  // field at offset 4.
  std::memcpy(&bytes[4], Le32(100).data(), 4);
  std::memcpy(&bytes[8], Le32(65537).data(), 4);
  std::memcpy(&bytes[24], Hex("1122334455667788").data(), 8);
  Reader reader(bytes);
  TOrvStream& s = reader.Open();
  EXPECT_EQ(s.Header().Size64, 100);
  EXPECT_EQ(s.GetFileType(), 9);
}

TEST(OrvStream, ReaderSkipsWhatItDoesNotReadAndUnknownChunks) {
  Bytes bytes = Written([](TOrvStreamWinTypes& s) {
    s.BeginWriteChunk(1);
    s.WriteInteger(10);
    s.WriteInteger(11);  // a newer writer's addition
    s.EndWriteChunk();
    s.BeginWriteChunk(999);
    s.WriteString("unbekannt");
    s.EndWriteChunk();
    s.BeginWriteChunk(2);
    s.WriteInteger(20);
    s.EndWriteChunk();
  });
  Reader reader(bytes);
  TOrvStream& s = reader.Open();
  std::vector<std::int32_t> unknown;
  s.OnUnknownChunk = [&](const TChunkHeader& h, TOrvStream*) { unknown.push_back(h.Id); };
  std::vector<std::int32_t> values;
  EXPECT_EQ(s.ChunkCount(), 3);
  // Starts without SkipHeader, relying on opening to leave the position behind the header.
  // EndReadChunk moves to the chunk's end by its length, which passes over the unread 11 in chunk
  // 1 and the whole text of chunk 999.
  for (int i = 0; i < s.ChunkCount() && !s.EndOfStream(); ++i) {
    TChunkHeader h;
    s.BeginReadChunk(h);
    if (h.Id == 1 || h.Id == 2)
      values.push_back(s.GetInteger());
    else
      s.DoUnknownChunk(h);
    s.EndReadChunk();
  }
  EXPECT_EQ(values, (std::vector<std::int32_t>{10, 20}));
  EXPECT_EQ(unknown, std::vector<std::int32_t>{999});
}

TEST(OrvStream, SubChunkOfLengthFourIsEmpty) {
  Bytes bytes = Cat({HeaderBytes(36, 0, 0, 0), Le32(4)});
  Reader reader(bytes);
  TOrvStream& s = reader.Open();
  s.SkipHeader();
  // Without an open sub-chunk the answer is false. The length 4 covers just itself, so the payload
  // is 0 and the end is reached as soon as the block is opened.
  EXPECT_FALSE(s.EndOfSubChunk());
  EXPECT_EQ(s.BeginReadSubChunk(), 0);
  EXPECT_TRUE(s.EndOfSubChunk());
  s.EndReadSubChunk();
  EXPECT_TRUE(s.EndOfStream());
}

TEST(OrvStream, DestroyingAWriterPatchesOpenBlocksAndHeader) {
  TMemoryStream* memory = NewObject<TMemoryStream>();
  auto* orv = NewObject<TOrvStream>(memory, omCreate);
  orv->BeginWriteChunk(1);
  orv->WriteInteger(1);
  orv->BeginWriteChunk(2);
  orv->BeginWriteSubChunk();
  orv->WriteByte(9);
  orv->Free();  // no Close: destruction finishes the container
  Bytes bytes(static_cast<std::uint8_t*>(memory->Memory()), static_cast<std::uint8_t*>(memory->Memory()) + memory->GetSize());
  memory->Free();
  // From the inside out: the sub-chunk is 4 + 1 = 5, chunk 2 is 12 + 5 = 17, chunk 1 is 12 + 4 +
  // 17 = 33, and the container 32 + 33 = 65. Both chunks are counted although one lies in the
  // other.
  EXPECT_EQ(bytes, Cat({HeaderBytes(65, 0, 2, 0), Ascii("CHNK"), Le32(1), Le32(33), Le32(1), Ascii("CHNK"), Le32(2),
                        Le32(17), Le32(5), Hex("09")}));
}

TEST(OrvStream, HeaderWriteReturnsToWhereTheStreamStood) {
  TMemoryStream* memory = NewObject<TMemoryStream>();
  auto* orv = NewObject<TOrvStream>(memory, omCreate);
  EXPECT_EQ(orv->GetPosition(), 32);  // written at position 0: stays behind the header
  orv->WriteInteger(1);
  orv->Close();
  // Close rewrites the header at offset 0 and then goes back to 32 + 4, so the stream's owner can
  // carry on behind the container.
  EXPECT_EQ(memory->GetPosition(), 36);
  orv->Free();
  memory->Free();
}

TEST(OrvStream, WithoutAStreamPositionsAreInert) {
  IPtr<IOrvStream> orv = Query<IOrvStream>(TIOrvStreamCreator().CreateInterface());
  ASSERT_TRUE(orv);
  EXPECT_EQ(orv->GetPosition(), -1);
  // Seek and Skip must do nothing here rather than fail. EndOfStream answers true, so a reading
  // loop that tests it ends at once.
  orv->Seek(10);
  orv->Skip(3);
  orv->SkipHeader();
  EXPECT_EQ(orv->GetPosition(), -1);
  EXPECT_TRUE(orv->EndOfStream());
  EXPECT_FALSE(orv->GetStreamInterface());
}

TEST(OrvStream, ErrorTexts) {
  struct {
    std::int32_t code;
    const char* text;
  } cases[] = {{0, "kein Fehler"},
               {-2, "Datei kann nicht geöffnet werden!"},
               {-3, "Datei kann nicht gefunden werden!"},
               {-4, "Keine Orv-Datei!"},
               {-5, "Falscher Chunkheader!"},
               {-6, "Falsches Dateiformat!"},
               {-7, "Datei konnte nicht erstellt werden!"},
               {-8, "Fehler beim Lesen der Datei!"},
               {-9, "Fehler beim Schreiben der Datei!"},
               {-1, "Unbekannter Fehler!"},
               {42, "Unbekannter Fehler!"}};
  // -1 and 42 share the fallback text, so an unlisted code still gives a message, and the
  // exception must carry the same one as the function.
  for (const auto& c : cases) {
    EXPECT_EQ(OrvErrorText(c.code), c.text);
    EXPECT_EQ(EOrvError(c.code).Message(), c.text);
  }
}

// Broken input: every case must fail with its code and never read outside the data.
TEST(OrvStream, BrokenInputIsRefusedWithTheRightCode) {
  const Bytes valid = Written([](TOrvStreamWinTypes& s) {
    s.BeginWriteChunk(1);
    s.BeginWriteSubChunk();
    s.WriteString("abc");
    s.EndWriteSubChunk();
    s.EndWriteChunk();
  });
  // Offsets patched below: 40 holds the chunk length 23, 44 the sub-chunk length 11, 48 the string
  // count 3, and the text runs from 52 to the end at 55.
  ASSERT_EQ(valid.size(), 32u + 12 + 4 + 7);
  auto patched = [&](size_t offset, std::int32_t value) {
    Bytes b = valid;
    std::memcpy(&b[offset], &value, 4);
    return b;
  };
  auto readAll = [](TOrvStream& s) {
    s.SkipHeader();
    TChunkHeader h;
    s.BeginReadChunk(h);
    s.BeginReadSubChunk();
    s.GetString();
  };
  // With chunk length 20 the chunk ends at 52, before its sub-chunk does at 55. With count 5 the
  // string would have to reach 57, past the block's end at 55. Cutting 2 bytes leaves 53, so the
  // chunk's claimed end of 55 already lies outside the data.
  struct Case {
    const char* name;
    Bytes bytes;
    std::int32_t code;
  } cases[] = {
      {"too short for a header", Bytes(valid.begin(), valid.begin() + 20), 1},
      {"wrong container magic", [&] { Bytes b = valid; b[0] = 'X'; return b; }(), orvNoOrvFile},
      {"wrong chunk magic", [&] { Bytes b = valid; b[32] = 'X'; return b; }(), orvBadChunkHeader},
      {"chunk shorter than its header", patched(40, 11), orvBadChunkHeader},
      {"negative chunk length", patched(40, -100), orvBadChunkHeader},
      {"chunk past the end", patched(40, 1000), orvReadError},
      {"sub-chunk shorter than its length", patched(44, 3), orvWrongFormat},
      {"sub-chunk longer than its chunk", patched(40, 20), orvWrongFormat},
      {"string longer than its block", patched(48, 5), orvReadError},
      {"huge string count", patched(48, std::numeric_limits<std::int32_t>::max()), orvReadError},
      {"truncated inside the chunk", Bytes(valid.begin(), valid.end() - 2), orvReadError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader reader(c.bytes);
    // Open belongs inside the action because a broken container header is refused during opening.
    EXPECT_EQ(ErrorCode([&] { readAll(reader.Open()); }), c.code);
  }
}

TEST(OrvStream, ChunkHeaderOutsideItsEnclosingChunkIsRefused) {
  Bytes bytes = Written([](TOrvStreamWinTypes& s) {
    s.BeginWriteChunk(1);
    s.BeginWriteChunk(2);
    s.WriteInteger(7);
    s.EndWriteChunk();
    s.EndWriteChunk();
    s.BeginWriteChunk(3);
    s.EndWriteChunk();
  });
  // The outer chunk starts at 32 and now ends at 48. The inner header starts at 44 and would have
  // to reach 56, so it does not fit whatever length it holds.
  std::int32_t shortOuter = 16;  // the outer chunk claims less than its inner chunk needs
  std::memcpy(&bytes[40], &shortOuter, 4);
  Reader reader(bytes);
  TOrvStream& s = reader.Open();
  s.SkipHeader();
  TChunkHeader h;
  s.BeginReadChunk(h);
  EXPECT_EQ(ErrorCode([&] { s.BeginReadChunk(h); }), orvWrongFormat);
  s.EndReadChunk();  // the outer chunk still ends where it said
  EXPECT_EQ(s.GetPosition(), 48);
}

TEST(OrvStream, NestedContainersAndHeaderlessData) {
  Bytes bytes = Written(
      [](TOrvStreamWinTypes& s) {
        s.BeginWriteChunk(1280);
        // The nested container gets no type or version here; the reader below expects the parent's
        // 1281 and 778. It must be closed before the parent writes on, so that the parent
        // continues behind it.
        TOrvStream* nested = s.OpenEmbedded(ekNewContainer, true);
        ASSERT_NE(nested, nullptr);
        nested->BeginWriteChunk(5);
        nested->WriteString("innen");
        nested->EndWriteChunk();
        s.CloseEmbedded(nested, true);
        // Headerless data adds no framing: the 77 is later read straight from the parent.
        IPtr<IOrvStream> plain = s.OpenEmbeddedStream(ekHeaderless, true);
        ASSERT_TRUE(plain);
        plain->WriteInteger(77);
        s.CloseEmbeddedStream(plain.get());
        s.WriteInteger(88);
        s.EndWriteChunk();
      },
      1281, 778);
  Reader reader(bytes);
  TOrvStreamWinTypes& s = reader.Open();
  s.SkipHeader();
  TChunkHeader h;
  s.BeginReadChunk(h);
  EXPECT_EQ(h.Id, 1280);
  TOrvStream* nested = s.OpenEmbedded(ekReadContainer, false);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->GetFileType(), 1281);
  EXPECT_EQ(nested->GetFileVersion(), 778);
  EXPECT_EQ(nested->ChunkCount(), 1);
  nested->SkipHeader();
  TChunkHeader inner;
  nested->BeginReadChunk(inner);
  EXPECT_EQ(inner.Id, 5);
  EXPECT_EQ(nested->GetString(), "innen");
  nested->EndReadChunk();
  // True although 77 and 88 still follow in the parent: the nested container ends at its own size.
  EXPECT_TRUE(nested->EndOfStream());
  s.CloseEmbedded(nested, true);
  EXPECT_EQ(s.GetInteger(), 77);
  EXPECT_EQ(s.GetInteger(), 88);
  EXPECT_TRUE(s.EndOfChunk());
}

TEST(OrvStream, NestedContainerWhereThereIsNoneAnswersNil) {
  Bytes bytes = Written([](TOrvStreamWinTypes& s) {
    s.BeginWriteChunk(1);
    s.WriteString("kein Container hier, aber lang genug");
    s.EndWriteChunk();
  });
  Reader reader(bytes);
  TOrvStream& s = reader.Open();
  s.SkipHeader();
  TChunkHeader h;
  s.BeginReadChunk(h);
  std::int64_t at = s.GetPosition();
  // Count and text take 4 + 36 = 40 bytes, enough for a 32-byte header, so the probe fails on the
  // content and not on the length. Both forms must answer with nothing and put the position back,
  // or the string below could not be read.
  EXPECT_EQ(s.OpenEmbedded(ekReadContainer, false), nullptr);
  EXPECT_FALSE(s.OpenEmbeddedStream(ekReadContainer, false));
  EXPECT_EQ(s.GetPosition(), at);
  EXPECT_EQ(s.GetString(), "kein Container hier, aber lang genug");
}

TEST(OrvStream, InterfaceFormOverAProgramStream) {
  IPtr<IOrvStream> orv = Query<IOrvStream>(TIOrvStreamCreator().CreateInterface());
  TMemoryStream* memory = NewObject<TMemoryStream>();
  {
    IPtr<IOrvStream> writer = Query<IOrvStream>(TIOrvStreamCreator().CreateInterface());
    // soReference leaves the memory stream alive when this wrapper goes. The second wrapper takes
    // it over with soOwned, which is why the test does not free it.
    IPtr<IStream> target(NewObject<TTStreamWrapper>(memory, soReference));
    writer->InitFromInterface(target.get(), omCreate);
    writer->SetFileType(1287);
    writer->BeginWriteChunk(257);
    writer->WriteWideString("Größe");
    writer->EndWriteChunk();
  }  // the last reference closes it
  EXPECT_EQ(memory->GetSize(), 32 + 12 + 4 + 10);
  IPtr<IStream> source(NewObject<TTStreamWrapper>(memory, soOwned));
  orv->InitFromInterface(source.get(), omRead);
  EXPECT_EQ(orv->GetFileType(), 1287);
  orv->SkipHeader();
  TChunkHeader h;
  orv->BeginReadChunk(h);
  EXPECT_EQ(orv->GetWideString(), "Größe");
}

}  // namespace
