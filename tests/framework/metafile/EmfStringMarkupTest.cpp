// The metafile helper's check of the strings libemf2svg copies into its SVG
// document unescaped: a text that would end its CDATA section, a face name
// that would end its attribute. Read where and as far as libemf2svg reads
// them, never beyond the file.
#include "framework/metafile/EmfStringMarkup.h"

#include "framework/vcl/MetafileWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using metafile_writer::ColorRef;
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
      {"a text whose count runs past the file", EmfWithRecordField(EmfOf("ab]]"), kExtTextOutW, kCountField, ~0u),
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(EmfStringsBringMarkup(c.Emf), c.Markup);
  }
}

}  // namespace
