/*
 * Finds the font file fontconfig matches to a face name, weight and slant, and has FreeType read
 * from it a table from glyph number to character. The functions of both libraries are looked up at
 * run time through the handle given to the constructor. A request passes two caches: from face,
 * weight and slant to a file path, then from the path to its table. Failures are cached too, as an
 * empty path or a null table, and reach the caller as nullptr.
 */
#include "framework/metafile/EmfGlyphCharacters.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// libemf2svg's weights: lfWeight read as a PANOSE weight (2 to 11), any
// other one but 0 as bold; 0 asks for none.
int FontconfigWeight(std::int32_t weight) {
  // 5 gives FC_WEIGHT_BOOK, while 400 and 700 both fall to the default and give bold. 0 would end
  // there as well, so callers test for it first.
  switch (weight) {
    case 2:
      return FC_WEIGHT_EXTRALIGHT;
    case 3:
      return FC_WEIGHT_LIGHT;
    case 4:
      return FC_WEIGHT_THIN;
    case 5:
      return FC_WEIGHT_BOOK;
    case 6:
      return FC_WEIGHT_MEDIUM;
    case 7:
      return FC_WEIGHT_DEMIBOLD;
    case 8:
      return FC_WEIGHT_BOLD;
    case 9:
    case 10:
    case 11:
      return FC_WEIGHT_BLACK;
    default:
      return FC_WEIGHT_BOLD;
  }
}

// libemf2svg's table grows a thousand glyphs at a time.
constexpr std::size_t kTableStep = 1000;

}  // namespace

struct TEmfSystemGlyphFonts::TFunctions {
  decltype(&::FcNameParse) NameParse = nullptr;
  decltype(&::FcConfigSubstitute) ConfigSubstitute = nullptr;
  decltype(&::FcPatternAddInteger) PatternAddInteger = nullptr;
  decltype(&::FcFontMatch) FontMatch = nullptr;
  decltype(&::FcPatternGetString) PatternGetString = nullptr;
  decltype(&::FcPatternDestroy) PatternDestroy = nullptr;
  decltype(&::FT_Init_FreeType) InitFreeType = nullptr;
  decltype(&::FT_Done_FreeType) DoneFreeType = nullptr;
  decltype(&::FT_New_Face) NewFace = nullptr;
  decltype(&::FT_Done_Face) DoneFace = nullptr;
  decltype(&::FT_Select_Charmap) SelectCharmap = nullptr;
  decltype(&::FT_Get_First_Char) GetFirstChar = nullptr;
  decltype(&::FT_Get_Next_Char) GetNextChar = nullptr;
  FT_Library FreeType = nullptr;
  bool Loaded = false;

  template <typename Function>
  static bool Take(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
  }
  // The chain stops at the first name not found. InitFreeType comes last, so it runs only once
  // every pointer is set, DoneFreeType included.
  bool Load(void* library) {
    return library != nullptr && Take(library, NameParse, "FcNameParse") &&
           Take(library, ConfigSubstitute, "FcConfigSubstitute") &&
           Take(library, PatternAddInteger, "FcPatternAddInteger") && Take(library, FontMatch, "FcFontMatch") &&
           Take(library, PatternGetString, "FcPatternGetString") &&
           Take(library, PatternDestroy, "FcPatternDestroy") && Take(library, InitFreeType, "FT_Init_FreeType") &&
           Take(library, DoneFreeType, "FT_Done_FreeType") && Take(library, NewFace, "FT_New_Face") &&
           Take(library, DoneFace, "FT_Done_Face") && Take(library, SelectCharmap, "FT_Select_Charmap") &&
           Take(library, GetFirstChar, "FT_Get_First_Char") && Take(library, GetNextChar, "FT_Get_Next_Char") &&
           InitFreeType(&FreeType) == 0;
  }

  // The font file fontconfig matches, as libemf2svg asks for it (the
  // configuration's substitutions, not the defaults); empty for none.
  std::string File(const std::string& face, std::int32_t weight, bool italic) const {
    // The face is parsed as a fontconfig pattern, not taken as a bare family name: a ':' in it
    // starts properties.
    FcPattern* pattern = NameParse(reinterpret_cast<const FcChar8*>(face.c_str()));
    if (pattern == nullptr) return {};
    ConfigSubstitute(nullptr, pattern, FcMatchPattern);
    // Slant and weight are appended after the substitutions, so they stand behind any value the
    // pattern already has for them.
    if (italic) PatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
    if (weight != 0) PatternAddInteger(pattern, FC_WEIGHT, FontconfigWeight(weight));
    FcResult result = FcResultNoMatch;
    FcPattern* match = FontMatch(nullptr, pattern, &result);
    PatternDestroy(pattern);
    if (match == nullptr) return {};
    FcChar8* file = nullptr;
    std::string path;
    // The string belongs to the match, so it is copied before the match is destroyed.
    if (PatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
      path = reinterpret_cast<const char*>(file);
    PatternDestroy(match);
    return path;
  }

  // The first face's Unicode map reversed, walked in the order of its
  // characters, so that the last character of a glyph stands.
  std::unique_ptr<TEmfGlyphTable> Table(const std::string& file) const {
    FT_Face face = nullptr;
    if (NewFace(FreeType, file.c_str(), 0, &face) != 0) return nullptr;
    auto table = std::make_unique<TEmfGlyphTable>(kTableStep, 0);
    SelectCharmap(face, FT_ENCODING_UNICODE);
    FT_UInt glyph = 0;
    FT_ULong character = GetFirstChar(face, &glyph);
    // FreeType reports the end of the map as glyph 0, so place 0 of the table stays 0.
    while (glyph != 0) {
      // One step however far the glyph lies: libemf2svg writes a glyph
      // beyond that outside its table, where it never reads.
      if (glyph >= table->size()) table->resize(table->size() + kTableStep, 0);
      // With 1000 places, glyph 1500 grows the table to 2000 and is stored. Glyph 2500 also grows
      // it to 2000 but is dropped; a later character of that glyph grows it to 3000 and is stored.
      if (glyph < table->size()) (*table)[glyph] = static_cast<char32_t>(character);
      character = GetNextChar(face, character, &glyph);
    }
    DoneFace(face);
    return table;
  }
};

TEmfSystemGlyphFonts::TEmfSystemGlyphFonts(void* converter) : FFunctions(std::make_unique<TFunctions>()) {
  FFunctions->Loaded = FFunctions->Load(converter);
}

TEmfSystemGlyphFonts::~TEmfSystemGlyphFonts() {
  if (FFunctions->FreeType != nullptr) FFunctions->DoneFreeType(FFunctions->FreeType);
}

// The table stays owned by this object, and no entry is ever erased, so the pointer holds for the
// object's lifetime.
const TEmfGlyphTable* TEmfSystemGlyphFonts::Table(const std::string& face, std::int32_t weight, bool italic) {
  if (!FFunctions->Loaded) return nullptr;
  // The mapped weight is used, so 400 and 700 share an entry. No weight becomes -1 because
  // FC_WEIGHT_THIN is itself 0.
  const std::string key = face + '\0' + std::to_string(weight == 0 ? -1 : FontconfigWeight(weight)) + (italic ? "i" : "");
  auto file = FFiles.find(key);
  if (file == FFiles.end()) file = FFiles.emplace(key, FFunctions->File(face, weight, italic)).first;
  if (file->second.empty()) return nullptr;
  auto table = FTables.find(file->second);
  if (table == FTables.end()) table = FTables.emplace(file->second, FFunctions->Table(file->second)).first;
  return table->second.get();
}
