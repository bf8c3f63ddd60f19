#pragma once
// The strings of an EMF that libemf2svg copies into its SVG document as they
// are: a text into a CDATA section, a font's face name into a quoted
// attribute. A text whose written form holds "]]>" ends its section, and what
// follows it becomes markup of the document; a face name holding a quote
// ends its attribute. What follows can be made to look exactly like what
// libemf2svg writes, so it is told here, from the records, before the
// conversion, each text read as libemf2svg reads and writes it:
// - EXTTEXTOUTA: 8-bit characters up to the first NUL;
// - EXTTEXTOUTW: UTF-16 up to the first NUL, nothing when the whole count is
//   no valid UTF-16;
// - either drawn with glyph numbers (ETO_GLYPH_INDEX): 16-bit numbers turned
//   into the font's characters (EmfGlyphCharacters.h) up to the first NUL,
//   or for a right-to-left character set (Hebrew, Arabic) reversed, up to
//   the first NUL of the reversed text;
// - SMALLTEXTOUT: 8-bit UTF-8 (ETO_SMALL_CHARS) or UTF-16 right after the
//   record's fixed part (and its bounds unless ETO_NO_RECT), up to the first
//   NUL; a count of 0 reads up to the first NUL; "(null)" when the whole
//   count is not valid in its encoding.
// A text's count that runs past the file ends libemf2svg's conversion there
// with a failure: nothing after it is read. For SMALLTEXTOUT libemf2svg
// takes the record's fixed part (36 bytes) for a byte: its text ends the
// conversion unless 36 times its offset and count from the record's start
// lie within the file.

#include "framework/metafile/EmfGlyphCharacters.h"

#include <cstdint>
#include <string_view>

struct TEmfStrings {
  // A text or a face name brings markup of its own into the document (a
  // text's "]]>"; a face name's '"', '<' or '&', which end its attribute,
  // break the document or stand for another character than the name has),
  // or a text would end libemf2svg by a crash (glyph numbers of a
  // right-to-left character set whose font it cannot read).
  bool Refused = false;
  // The text elements libemf2svg writes: one a text record (EXTTEXTOUTA,
  // EXTTEXTOUTW, SMALLTEXTOUT) it reaches.
  std::uint64_t Texts = 0;
};

// The records walked as libemf2svg walks them: to the EOF record, a record
// size that cannot be walked on, or a text or font handle that ends its
// conversion; a face name of at most 32 characters up to its first NUL.
// libemf2svg reads a few fields past the end of a short file's last record:
// the converter is handed the file followed by kEmfReadPastEnd zero bytes,
// which is how they are read here too.
TEmfStrings ReadEmfStrings(std::string_view emf, TEmfGlyphFonts& fonts);

inline constexpr std::size_t kEmfReadPastEnd = 128;
