#pragma once
// The characters libemf2svg writes for a text drawn with glyph numbers
// (ETO_GLYPH_INDEX): it looks the text's font up through fontconfig by its
// face name, weight and slant, reads the first face of the file found with
// FreeType, and turns each glyph number into the last character the font's
// Unicode map gives that glyph. Its table of characters has room for whole
// thousands of glyphs; a number beyond the table writes nothing, a glyph
// no character maps to writes a NUL (which ends the text).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A glyph number's character by its place in the table (0: none).
using TEmfGlyphTable = std::vector<char32_t>;

class TEmfGlyphFonts {
 public:
  virtual ~TEmfGlyphFonts() = default;
  // The table libemf2svg makes for the face (UTF-8), the weight (the font's
  // lfWeight) and the slant; nullptr where it finds no font file it reads
  // (it then writes nothing of the text).
  virtual const TEmfGlyphTable* Table(const std::string& face, std::int32_t weight, bool italic) = 0;
};

// The fonts as libemf2svg finds them, through the fontconfig and FreeType
// that the library loaded (found from its handle, as dlsym finds what a
// library brought).
class TEmfSystemGlyphFonts : public TEmfGlyphFonts {
 public:
  explicit TEmfSystemGlyphFonts(void* converter);
  ~TEmfSystemGlyphFonts() override;

  const TEmfGlyphTable* Table(const std::string& face, std::int32_t weight, bool italic) override;

 private:
  struct TFunctions;
  std::unique_ptr<TFunctions> FFunctions;
  // By face, weight and slant; and by font file.
  std::map<std::string, std::string> FFiles;
  std::map<std::string, std::unique_ptr<TEmfGlyphTable>> FTables;
};
