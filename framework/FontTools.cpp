#include "framework/FontTools.h"

#include "platform/LittleEndian.h"
#include "platform/StringConv.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

namespace {

constexpr std::size_t kFixedBlockBytes = 17;  // size, colour, name length, size in points, style

}  // namespace

std::int32_t FontToBlock(const TFont* font, std::vector<std::uint8_t>& block) {
  block.clear();
  if (font == nullptr) return -1;
  const std::string name = Utf8ToAnsi(font->Name);
  if (name.size() > static_cast<std::size_t>(INT32_MAX) - kFixedBlockBytes)
    throw EFontBlockError("Der Schriftname ist zu lang");
  const auto total = static_cast<std::int32_t>(kFixedBlockBytes + name.size());
  block.reserve(static_cast<std::size_t>(total));
  AppendLE<std::int32_t>(block, total);
  AppendLE<std::uint32_t>(block, font->Color);
  AppendLE<std::int32_t>(block, static_cast<std::int32_t>(name.size()));
  block.insert(block.end(), name.begin(), name.end());
  AppendLE<std::int32_t>(block, font->Size);
  block.push_back(font->Style.ToByte());
  return total;
}

TFont BlockToFont(std::span<const std::uint8_t> block) {
  if (block.size() < kFixedBlockBytes) throw EFontBlockError("Der Schriftblock ist zu kurz");
  const std::int32_t nameLength = ReadLE<std::int32_t>(block.data() + 8);
  if (nameLength < 0 || static_cast<std::size_t>(nameLength) > block.size() - kFixedBlockBytes)
    throw EFontBlockError("Die Namenslänge im Schriftblock ist ungültig");
  const std::size_t n = static_cast<std::size_t>(nameLength);

  TFont font;
  font.Color = ReadLE<std::uint32_t>(block.data() + 4);
  font.Name = AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(block.data() + 12), n));
  font.Size = ReadLE<std::int32_t>(block.data() + 12 + n);
  font.Style = TFontStyles::FromByte(block[16 + n]);
  return font;
}

namespace {

struct FontCandidate {
  std::string File;
  int Index = 0;
  bool OpenType = false;  // TrueType or OpenType: a file the player can carry along
  double Weight = 400;  // OpenType scale: 400 regular, 700 bold
  bool Italic = false;
  double Width = FC_WIDTH_NORMAL;
};

// Weights and widths are integers in static fonts and doubles in the named
// instances of variable ones.
double NumberOf(FcPattern* pattern, const char* object, double fallback) {
  FcValue value;
  if (FcPatternGet(pattern, object, 0, &value) != FcResultMatch) return fallback;
  switch (value.type) {
    case FcTypeInteger:
      return value.u.i;
    case FcTypeDouble:
      return value.u.d;
    default:
      return fallback;
  }
}

// Our own configuration rather than fontconfig's process-wide one: that one
// cannot be released while Qt may use it (and leaks on creation), this one is
// released at exit. It is rebuilt when installed fonts changed, and when the
// private fonts (a show's own) change: it holds them as application fonts.
class FontConfiguration {
public:
  ~FontConfiguration() {
    if (FConfig != nullptr) FcConfigDestroy(FConfig);
  }

  // A reference the caller releases with FcConfigDestroy; nullptr when
  // fontconfig cannot load its configuration.
  FcConfig* Acquire() {
    std::lock_guard<std::mutex> guard(FLock);
    if (FConfig == nullptr || !FcConfigUptoDate(FConfig)) {
      FcConfig* fresh = FcInitLoadConfigAndFonts();
      if (fresh != nullptr) {
        // A file fontconfig cannot read as a font is simply not added.
        for (const std::string& file : FPrivateFiles)
          FcConfigAppFontAddFile(fresh, reinterpret_cast<const FcChar8*>(file.c_str()));
        if (FConfig != nullptr) FcConfigDestroy(FConfig);
        FConfig = fresh;
      }
    }
    return FConfig != nullptr ? FcConfigReference(FConfig) : nullptr;
  }

  // A change of the private fonts builds the configuration anew on the next
  // Acquire; callers keep the references they hold.
  void AddPrivate(const std::string& file) {
    std::lock_guard<std::mutex> guard(FLock);
    FPrivateFiles.push_back(file);
    Discard();
  }
  void RemovePrivate(const std::string& file) {
    std::lock_guard<std::mutex> guard(FLock);
    const auto found = std::find(FPrivateFiles.begin(), FPrivateFiles.end(), file);
    if (found == FPrivateFiles.end()) return;
    FPrivateFiles.erase(found);
    Discard();
  }

private:
  void Discard() {
    if (FConfig != nullptr) FcConfigDestroy(FConfig);
    FConfig = nullptr;
  }

  std::mutex FLock;
  FcConfig* FConfig = nullptr;
  // Each registration once, in order; a file registered twice is listed twice.
  std::vector<std::string> FPrivateFiles;
};

FontConfiguration& Configuration() {
  static FontConfiguration configuration;
  return configuration;
}

std::vector<FontCandidate> ListFamily(const std::string& family) {
  std::vector<FontCandidate> fonts;
  FcConfig* config = Configuration().Acquire();
  if (config == nullptr) return fonts;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FONTFORMAT, FC_WEIGHT, FC_SLANT, FC_WIDTH,
                                          FC_VARIABLE, static_cast<char*>(nullptr));
  FcFontSet* set = nullptr;
  if (pattern != nullptr && objects != nullptr &&
      FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str())))
    set = FcFontList(config, pattern, objects);
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      FcBool variable = FcFalse;
      // A variable font's whole-range entry; its named instances are listed too.
      if (FcPatternGetBool(font, FC_VARIABLE, 0, &variable) == FcResultMatch && variable) continue;
      FcChar8* file = nullptr;
      if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) continue;
      FontCandidate c;
      c.File = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(font, FC_INDEX, 0, &c.Index);
      // OpenType fonts with PostScript outlines are "CFF" to fontconfig.
      FcChar8* format = nullptr;
      const std::string_view formatName =
          FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch && format != nullptr
              ? std::string_view(reinterpret_cast<const char*>(format))
              : std::string_view();
      c.OpenType = formatName == "TrueType" || formatName == "CFF";
      c.Weight = FcWeightToOpenTypeDouble(NumberOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR));
      c.Italic = NumberOf(font, FC_SLANT, FC_SLANT_ROMAN) > FC_SLANT_ROMAN;
      c.Width = NumberOf(font, FC_WIDTH, FC_WIDTH_NORMAL);
      fonts.push_back(std::move(c));
    }
    FcFontSetDestroy(set);
  }
  if (objects != nullptr) FcObjectSetDestroy(objects);
  if (pattern != nullptr) FcPatternDestroy(pattern);
  FcConfigDestroy(config);

  // fontconfig lists in no particular order; this one makes the answer stable
  // and lets the plain member of a family win over condensed or light ones.
  auto key = [](const FontCandidate& c) {
    return std::make_tuple(std::fabs(c.Width - FC_WIDTH_NORMAL), std::fabs(c.Weight - 400), c.Italic, c.File,
                           c.Index);
  };
  std::sort(fonts.begin(), fonts.end(),
            [&](const FontCandidate& a, const FontCandidate& b) { return key(a) < key(b); });
  return fonts;
}

// Asking for bold alone accepts a bold italic font, and italic alone a bold
// italic one; only the plain request excludes both.
bool StyleMatches(const FontCandidate& font, bool bold, bool italic) {
  const bool heavy = font.Weight >= 700;
  if (bold && italic) return heavy && font.Italic;
  if (bold) return heavy;
  if (italic) return font.Italic;
  return !heavy && !font.Italic;
}

}  // namespace

void GetFontFileName(const std::string& faceName, std::uint8_t style, std::string& fileName) {
  fileName.clear();
  if (faceName.empty()) return;
  const bool bold = (style & 1) != 0;
  const bool italic = (style & 2) != 0;
  for (const FontCandidate& font : ListFamily(faceName)) {
    // A family may come as Type 1 and as OpenType files alike.
    if (!font.OpenType) continue;
    fileName = font.File;
    if (StyleMatches(font, bold, italic)) return;
  }
}

void AddPrivateFontFile(const std::string& fileName) { Configuration().AddPrivate(fileName); }

void RemovePrivateFontFile(const std::string& fileName) { Configuration().RemovePrivate(fileName); }

std::string MatchFontFamily(const std::string& faceName, std::uint8_t style) {
  std::string family;
  FcConfig* config = Configuration().Acquire();
  if (config == nullptr) return family;
  FcPattern* pattern = FcPatternCreate();
  if (pattern != nullptr && FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str())) &&
      FcPatternAddInteger(pattern, FC_WEIGHT, (style & 1) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR) &&
      FcPatternAddInteger(pattern, FC_SLANT, (style & 2) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN) &&
      FcPatternAddBool(pattern, FC_SCALABLE, FcTrue) && FcConfigSubstitute(config, pattern, FcMatchPattern)) {
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* name = nullptr;
      if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
        family = reinterpret_cast<const char*>(name);
      FcPatternDestroy(match);
    }
  }
  if (pattern != nullptr) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return family;
}
