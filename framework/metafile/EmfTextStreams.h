#pragma once
// The texts of an EMF read as streams of units over the whole file (bytes,
// 16-bit units from an even or an odd offset, glyph numbers through one
// font's characters), each indexed once when a text first needs it: a text
// is then judged in a few lookups however long it is and however many texts
// share its bytes, so that reading every text of a file stays linear in the
// file. Bytes past the file's end read as 0.

#include "framework/metafile/EmfGlyphCharacters.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

class TEmfTextStreams {
 public:
  explicit TEmfTextStreams(std::string_view bytes);
  ~TEmfTextStreams();

  // Whether the count bytes (16-bit units) from the offset, written up to
  // their first NUL, hold "]]>".
  bool EightBitEndsSection(std::uint64_t at, std::uint64_t count);
  bool WideEndsSection(std::uint64_t at, std::uint64_t count);
  // Whether they are UTF-8 (UTF-16) that iconv takes whole: every sequence
  // (surrogate pair) complete, none longer than needed, no surrogate in
  // UTF-8, nothing beyond U+10FFFF.
  bool Utf8Valid(std::uint64_t at, std::uint64_t count);
  bool Utf16Valid(std::uint64_t at, std::uint64_t count);
  // The bytes (16-bit units) from the offset up to their first NUL and that
  // NUL.
  std::uint64_t EightBitLength(std::uint64_t at);
  std::uint64_t WideLength(std::uint64_t at);
  // Whether count glyph numbers from the offset, turned into the table's
  // characters (a number beyond it writing nothing), hold "]]>" up to their
  // first NUL; reversed, whether those after their last NUL read ">]]".
  bool GlyphsEndSection(const TEmfGlyphTable& table, std::uint64_t at, std::uint64_t count, bool reversed);

 private:
  class TPositions;
  struct TUnits;
  struct TGlyphs;
  TUnits& Units(unsigned width, unsigned alignment);

  std::string_view FBytes;
  std::map<std::pair<unsigned, unsigned>, std::unique_ptr<TUnits>> FUnits;
  std::map<std::pair<const TEmfGlyphTable*, unsigned>, std::unique_ptr<TGlyphs>> FGlyphs;
};
