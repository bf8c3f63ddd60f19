// The metafile helper's check of the strings libemf2svg copies into its SVG
// document unescaped: a text whose written form would end its CDATA section
// (on each path libemf2svg writes a text: 8-bit, UTF-16, glyph numbers,
// SMALLTEXTOUT), a face name that would end its attribute. Read where and as
// far as libemf2svg reads them, never beyond the file; and the text elements
// it writes counted.
#include "framework/metafile/EmfStringMarkup.h"

#include "framework/vcl/MetafileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using metafile_writer::BusyDrawing;
using metafile_writer::ColorRef;
using metafile_writer::DrawingEmf;
using metafile_writer::EmfWithRecordField;
using metafile_writer::PutLE;
using metafile_writer::TEmfWriter;

constexpr std::uint32_t kExtTextOutW = 84;
// EMRTEXT's nChars and offString, counted from a record's parameters.
constexpr std::size_t kCountField = 36;
constexpr std::size_t kOffsetField = 40;

// An EMF of a word of the font.
std::string EmfOf(const std::string& text, const std::string& face = "Arial") {
  TEmfWriter emf(100, 50);
  emf.Text(2, 2, text, 12, ColorRef(0, 0, 0), face);
  return emf.Bytes();
}

// An EXTTEXTOUTA record of the 8-bit text.
std::string EmfOfNarrowText(const std::string& text) {
  TEmfWriter emf(100, 50);
  std::string record;
  for (int v : {2, 2, 60, 14, 1}) PutLE(record, std::uint32_t(v), 4);  // bounds, GM_COMPATIBLE
  PutLE(record, 0x3F800000, 4);  // scales of 1.0
  PutLE(record, 0x3F800000, 4);
  const std::uint32_t stringOffset = 76;
  for (std::uint32_t v : {2u, 2u, std::uint32_t(text.size()), stringOffset, 0u, 0u, 0u, ~0u, ~0u}) PutLE(record, v, 4);
  PutLE(record, stringOffset + (text.size() + 3) / 4 * 4, 4);  // offDx
  record += text;
  record.resize((record.size() + 3) / 4 * 4, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) PutLE(record, 8, 4);
  return emf.RecordBytes(83, record).Bytes();
}

std::vector<std::uint16_t> Units(const std::u16string& text) { return {text.begin(), text.end()}; }

std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> units, const std::vector<std::uint16_t>& more) {
  units.insert(units.end(), more.begin(), more.end());
  return units;
}

// An EMF of EXTTEXTOUTW of the units, as characters or with the options as
// glyph numbers, in the font of the face and character set.
std::string EmfOfUnits(const std::vector<std::uint16_t>& units, std::uint32_t options = 0,
                       const std::u16string& face = u"Glyphs", int charset = 0) {
  TEmfWriter emf(100, 50);
  emf.Font(face, 12, 400, charset).TextUnits(2, 2, units, options);
  return emf.Bytes();
}

// The glyph numbers of TTestGlyphFonts' characters.
std::vector<std::uint16_t> Glyphs(const std::string& text) {
  std::vector<std::uint16_t> glyphs;
  for (char c : text) glyphs.push_back(std::uint16_t(c - 29));
  return glyphs;
}

// An EMF of SMALLTEXTOUT of the bytes with the options, followed by room
// (a comment record) of the bytes given.
std::string EmfOfSmallText(const std::string& bytes, std::uint32_t options, std::uint32_t room = 4096,
                           std::int64_t count = -1) {
  TEmfWriter emf(100, 50);
  emf.Font(u"Arial", 12).SmallText(2, 2, bytes, options, count);
  std::string data;
  PutLE(data, room, 4);
  data.resize(4 + room, '\0');
  return emf.RecordBytes(70, data).Bytes();
}

std::string Utf16(const std::u16string& text) {
  std::string bytes;
  for (char16_t c : text) PutLE(bytes, c, 2);
  return bytes;
}

std::uint32_t Field(const std::string& bytes, std::size_t at) {
  return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
         std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
}

// Where the first record of the type starts.
std::size_t RecordOf(const std::string& bytes, std::uint32_t type) {
  std::size_t record = 0;
  while (Field(bytes, record) != type) record += Field(bytes, record + 4);
  return record;
}

// A word whose text record reads its characters from the comment record
// after it, which holds them as UTF-16.
std::string EmfReadingTheNextRecord(const std::u16string& text) {
  TEmfWriter emf(100, 50);
  emf.Text(2, 2, "AB", 12, ColorRef(0, 0, 0));
  std::string data;
  PutLE(data, text.size() * 2, 4);  // cbData
  for (char16_t c : text) PutLE(data, c, 2);
  const std::string bytes = emf.RecordBytes(70, data).Bytes();  // COMMENT
  const std::size_t word = RecordOf(bytes, kExtTextOutW), comment = RecordOf(bytes, 70);
  // The comment's data begin after its type, size and cbData.
  return EmfWithRecordField(EmfWithRecordField(bytes, kExtTextOutW, kOffsetField, std::uint32_t(comment + 12 - word)),
                            kExtTextOutW, kCountField, std::uint32_t(text.size()));
}

// The EMF with the size of its first record after the header set to 0.
std::string WithFirstRecordOfNoSize(std::string emf) { return emf.replace(88 + 4, 4, std::string(4, '\0')); }

// A font whose glyph n is the character n + 29 (as DejaVu Sans has the
// printable ASCII characters) for n from 3 to 97, glyph 1 no character, in a
// table of 1000 glyphs; any other face is not found.
class TTestGlyphFonts : public TEmfGlyphFonts {
 public:
  TTestGlyphFonts() : FTable(1000, 0) {
    for (char32_t glyph = 3; glyph < 98; ++glyph) FTable[glyph] = glyph + 29;
  }
  const TEmfGlyphTable* Table(const std::string& face, std::int32_t, bool) override {
    return face == "Glyphs" ? &FTable : nullptr;
  }

 private:
  TEmfGlyphTable FTable;
};

TEmfStrings Read(const std::string& emf) {
  TTestGlyphFonts fonts;
  return ReadEmfStrings(emf, fonts);
}

TEST(EmfStringMarkup, ATextThatWouldEndItsCdataSectionOrANameItsAttributeIsFound) {
  const struct {
    const char* Name;
    std::string Emf;
    bool Markup;
  } cases[] = {
      {"a word", EmfOf("Hallo <b> & \"Welt\""), false},
      {"a text holding ]]>", EmfOf("A]]></text><rect/><text><![CDATA[B"), true},
      {"a text ending in ]]>", EmfOf("]]>"), true},
      {"an 8-bit text holding ]]>", EmfOfNarrowText("A]]>B"), true},
      {"an 8-bit word", EmfOfNarrowText("A]]B>"), false},
      // libemf2svg ends a string at its first NUL.
      {"a text holding ]]> after a NUL", EmfOf(std::string("A\0]]>", 5)), false},
      {"a text holding ]], NUL, >", EmfOf(std::string("]]\0>", 4)), false},
      // libemf2svg reads from the record's start at its offset, however far.
      {"a text read from the next record", EmfReadingTheNextRecord(u"x]]>y"), true},
      {"a word read from the next record", EmfReadingTheNextRecord(u"x]]y>"), false},
      // libemf2svg's conversion ends there and fails.
      {"a text whose count runs past the file", EmfWithRecordField(EmfOf("ab]]>"), kExtTextOutW, kCountField, ~0u),
       false},
      {"a text whose offset lies past the file",
       EmfWithRecordField(EmfOf("A]]>B"), kExtTextOutW, kOffsetField, 0xFFFFFFF0u), false},
      {"a text after the EOF record", EmfOf("Hallo") + EmfOf("A]]>B").substr(88), false},
      {"a text after a record of no size", WithFirstRecordOfNoSize(EmfOf("A]]>B")), false},
      {"a face name holding a quote", EmfOf("Text", "Arial\" font-style=\"italic"), true},
      {"a face name holding markup", EmfOf("Text", "Arial<b>"), true},
      {"a face name holding an ampersand", EmfOf("Text", "Arial&amp;"), true},
      {"a face name of 32 characters ending in a quote", EmfOf("Text", std::string(31, 'A') + "\""), true},
      // What follows its NUL is not read: LOGFONTW's name is often followed
      // by whatever the writer's memory held.
      {"a face name with a quote after its NUL", EmfOf("Text", std::string("Arial\0\"<&", 9)), false},
      {"no EMF", "", false},
      // iconv turns nothing of a text that is no valid UTF-16.
      {"a text holding ]]> and a lone low surrogate", EmfOfUnits(Units(u"A]]>B") + std::vector<std::uint16_t>{0xDC00}),
       false},
      {"a text holding ]]> and a high surrogate at its end", EmfOfUnits(Units(u"A]]>B") + std::vector<std::uint16_t>{0xD800}),
       false},
      {"a text holding ]]> and a surrogate pair", EmfOfUnits(Units(u"A]]>B\U0001F600")), true},
      // The conversion ends at the first text that runs past the file.
      {"a text after one whose count runs past the file",
       EmfWithRecordField(TEmfWriter(100, 50).Text(2, 2, "ab", 12, 0).Text(2, 20, "A]]>B", 12, 0).Bytes(),
                          kExtTextOutW, kCountField, ~0u),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Read(c.Emf).Refused, c.Markup);
  }
}

// SMALLTEXTOUT: 8-bit characters (read as UTF-8) or UTF-16, right after
// the record's fixed part and bounds; libemf2svg takes the fixed part (36
// bytes) for a byte when it sees whether the text lies in the file.
TEST(EmfStringMarkup, AShortTextIsReadAsLibemf2svgWritesIt) {
  constexpr std::uint32_t kSmallChars = 0x200, kNoRect = 0x100;
  const struct {
    const char* Name;
    std::string Emf;
    bool Markup;
  } cases[] = {
      {"8-bit, holding ]]>", EmfOfSmallText("A]]></text><rect/><text><![CDATA[B", kSmallChars), true},
      {"UTF-16, holding ]]>", EmfOfSmallText(Utf16(u"A]]></text><rect/><text><![CDATA[B"), 0), true},
      {"8-bit without bounds, holding ]]>", EmfOfSmallText("A]]>B", kSmallChars | kNoRect), true},
      {"UTF-16 without bounds, holding ]]>", EmfOfSmallText(Utf16(u"A]]>B"), kNoRect), true},
      // ETO_GLYPH_INDEX means nothing to it.
      {"8-bit with glyph numbers, holding ]]>", EmfOfSmallText("A]]>B", kSmallChars | 0x10), true},
      {"8-bit, a word", EmfOfSmallText("A]]B>", kSmallChars), false},
      {"8-bit, ]]> after a NUL", EmfOfSmallText(std::string("A\0]]>", 5), kSmallChars), false},
      {"UTF-16, ]]> after a NUL", EmfOfSmallText(Utf16(std::u16string(u"A\0]]>", 5)), 0), false},
      // Converted to "(null)".
      {"8-bit of no valid UTF-8, holding ]]>", EmfOfSmallText("A]]>B\xC0", kSmallChars), false},
      {"8-bit with a surrogate in UTF-8, holding ]]>", EmfOfSmallText("A]]>B\xED\xA0\x80", kSmallChars), false},
      {"8-bit with UTF-8 beyond U+FFFF, holding ]]>", EmfOfSmallText("A]]>B\xF0\x9F\x98\x80", kSmallChars),
       true},
      {"UTF-16 with a lone surrogate, holding ]]>", EmfOfSmallText(Utf16(u"A]]>B") + std::string("\x00\xDC", 2), 0), false},
      // A count of 0 reads up to the first NUL, wherever it is.
      {"8-bit of count 0, holding ]]> before its NUL",
       EmfOfSmallText(std::string("A]]>B\0", 6), kSmallChars, 4096, 0), true},
      {"UTF-16 of count 0, holding ]]> before its NUL",
       EmfOfSmallText(Utf16(std::u16string(u"A]]>B\0", 6)), 0, 4096, 0), true},
      // 36 × (52 + 5) bytes from its start: its record (60 bytes), the
      // room's (12 and the room) and the EOF record (20) hold just as many
      // with a room of 1960 bytes; with less the conversion ends.
      {"8-bit, holding ]]>, with just 36 times its offset and count in the file",
       EmfOfSmallText("A]]>B", kSmallChars, 1960), true},
      {"8-bit, holding ]]>, without 36 times its offset and count in the file",
       EmfOfSmallText("A]]>B", kSmallChars, 1956), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Read(c.Emf).Refused, c.Markup);
  }
}

// Glyph numbers are written as the characters the font's map gives them
// (TTestGlyphFonts), never as the numbers: "Buzz[1]"'s numbers read "]]>".
TEST(EmfStringMarkup, AGlyphTextIsReadAsTheCharactersOfItsFont) {
  constexpr std::uint32_t kGlyphs = 0x10;
  constexpr int kHebrew = 177;
  const auto restored = [](const std::u16string& after) {
    TEmfWriter emf(100, 50);
    emf.Font(u"Glyphs", 12, 400, kHebrew).Record(33, {});  // SAVEDC
    emf.Font(after, 12).Record(34, {std::uint32_t(-1)});  // RESTOREDC
    return emf.TextUnits(2, 2, Glyphs("A>]]B"), kGlyphs).Bytes();
  };
  const struct {
    const char* Name;
    std::string Emf;
    bool Refused;
  } cases[] = {
      {"whose numbers read ]]>", EmfOfUnits(Glyphs("Buzz[1]"), kGlyphs), false},
      {"whose characters read ]]>", EmfOfUnits(Glyphs("A]]></text><rect/><text><![CDATA[B"), kGlyphs), true},
      {"through EXTTEXTOUTA, whose characters read ]]>", [] {
         TEmfWriter emf(100, 50);
         return emf.Font(u"Glyphs", 12).TextUnits(2, 2, Glyphs("A]]>B"), kGlyphs, false).Bytes();
       }(),
       true},
      // A number beyond the table writes nothing.
      {"whose characters read ]]> apart by numbers beyond the table",
       EmfOfUnits(Glyphs("A]") + std::vector<std::uint16_t>{1000} + Glyphs("]") +
                      std::vector<std::uint16_t>{65535} + Glyphs(">B"),
                  kGlyphs),
       true},
      // A glyph of no character writes a NUL.
      {"whose characters read ]]> after a glyph of no character",
       EmfOfUnits(std::vector<std::uint16_t>{1} + Glyphs("]]>"), kGlyphs), false},
      {"in a face libemf2svg finds no font for", EmfOfUnits(Glyphs("A]]>B"), kGlyphs, u"Other"), false},
      // Written reversed.
      {"right to left, whose characters read >]]", EmfOfUnits(Glyphs("A>]]B"), kGlyphs, u"Glyphs", kHebrew), true},
      {"right to left, whose characters read ]]>", EmfOfUnits(Glyphs("A]]>B"), kGlyphs, u"Glyphs", kHebrew), false},
      {"right to left, whose characters read >]] before a glyph of no character",
       EmfOfUnits(Glyphs("A>]]B") + std::vector<std::uint16_t>{1} + Glyphs("C"), kGlyphs, u"Glyphs", kHebrew),
       false},
      {"right to left, whose characters read >]] after a glyph of no character",
       EmfOfUnits(std::vector<std::uint16_t>{1} + Glyphs("A>]]B"), kGlyphs, u"Glyphs", kHebrew), true},
      // libemf2svg reverses the text it has not got through a null pointer.
      {"right to left, in a face libemf2svg finds no font for", EmfOfUnits(Glyphs("AB"), kGlyphs, u"Other", kHebrew),
       true},
      {"right to left, in a face of no valid UTF-16", EmfOfUnits(Glyphs("AB"), kGlyphs, u"A\xDC00", kHebrew), true},
      {"right to left, in a font RESTOREDC brought back", restored(u"Other"), true},
      {"in a font selected after a right-to-left one", [] {
         TEmfWriter emf(100, 50);
         emf.Font(u"Glyphs", 12, 400, kHebrew).Font(u"Glyphs", 12);
         return emf.TextUnits(2, 2, Glyphs("A>]]B"), kGlyphs).Bytes();
       }(),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Read(c.Emf).Refused, c.Refused);
  }
}

// One text element a text record libemf2svg reaches.
TEST(EmfStringMarkup, TheTextsLibemf2svgWritesAreCounted) {
  TEmfWriter emf(100, 50);
  emf.Text(2, 2, "Hallo", 12, 0).TextUnits(2, 20, Glyphs("Welt"), 0x10).SmallText(2, 30, "klein", 0x300);
  EXPECT_EQ(Read(emf.Bytes()).Texts, 3u);
  EXPECT_EQ(Read(DrawingEmf()).Texts, 1u);
  EXPECT_EQ(Read(BusyDrawing<TEmfWriter>(10)).Texts, 0u);
}

}  // namespace
