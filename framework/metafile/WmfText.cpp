#include "framework/metafile/WmfText.h"

#include "platform/StringConv.h"

#include <libwmf/defs.h>
#include <libwmf/font.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>
#include <libwmf/macro.h>

#include <freetype/ftbbox.h>
#include <freetype/ftoutln.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr unsigned char kAnsiCharset = 0;
constexpr unsigned char kDefaultCharset = 1;

// The Symbol font's encoding from 0x20 on, as Unicode (0: no character).
constexpr char16_t kSymbolFromSpace[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B,  // 20..27
    0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,  // 28..2F
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30..37
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38..3F
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,  // 40..47
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,  // 48..4F
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,  // 50..57
    0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,  // 58..5F
    0xF8E5, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,  // 60..67
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,  // 68..6F
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,  // 70..77
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,       // 78..7F
    0,      0,      0,      0,      0,      0,      0,      0,       // 80..87
    0,      0,      0,      0,      0,      0,      0,      0,       // 88..8F
    0,      0,      0,      0,      0,      0,      0,      0,       // 90..97
    0,      0,      0,      0,      0,      0,      0,      0,       // 98..9F
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,  // A0..A7
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,  // A8..AF
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,  // B0..B7
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,  // B8..BF
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,  // C0..C7
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,  // C8..CF
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,  // D0..D7
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,  // D8..DF
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,  // E0..E7
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,  // E8..EF
    0,      0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,  // F0..F7
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,       // F8..FF
};

enum class TTextCharset { Untouched, Windows1252, Symbol };

TTextCharset CharsetOf(const wmfFont* font) {
  const char* face = WMF_FONT_NAME(font);
  if (face != nullptr && strcasecmp(face, "Symbol") == 0) return TTextCharset::Symbol;
  const unsigned char charset = WMF_FONT_CHARSET(font);
  if (charset == kAnsiCharset || charset == kDefaultCharset) return TTextCharset::Windows1252;
  // Other character sets (Greek, Cyrillic, Central European, ...) are left
  // to libwmf as they are.
  return TTextCharset::Untouched;
}

char32_t CodePointOf(unsigned char byte, TTextCharset charset) {
  if (charset == TTextCharset::Symbol) return byte >= 0x20 ? kSymbolFromSpace[byte - 0x20] : 0;
  return Windows1252CodePoint(byte);
}

// The file libwmf opened a face from, as its font cache keeps it; "" when
// the cache does not hold the face.
std::string FontFileOf(wmfAPI* API, FT_Face face) {
  const auto* fonts = static_cast<const wmfFontData*>(API->font_data);
  const auto* map = fonts != nullptr ? static_cast<const wmfFontmapData*>(fonts->user_data) : nullptr;
  if (map == nullptr || map->cache == nullptr || face == nullptr) return {};
  for (const wmfFT_CacheEntry* entry = map->cache; entry->name != nullptr; ++entry)
    if (entry->face == face && entry->path != nullptr) return entry->path;
  return {};
}

// Faces of our own, opened from the files of libwmf's: its faces keep the
// size and encoding it set. The helper draws on one thread.
class TOwnFaces {
 public:
  ~TOwnFaces() {
    for (auto& [path, face] : FFaces)
      if (face != nullptr) FT_Done_Face(face);
    if (FLibrary != nullptr) FT_Done_FreeType(FLibrary);
  }
  FT_Face FaceFrom(const std::string& path, FT_Long index) {
    if (path.empty()) return nullptr;
    const auto known = FFaces.find(path);
    if (known != FFaces.end()) return known->second;
    FT_Face face = nullptr;
    if ((FLibrary == nullptr && FT_Init_FreeType(&FLibrary) != 0) ||
        FT_New_Face(FLibrary, path.c_str(), index, &face) != 0)
      face = nullptr;
    FFaces.emplace(path, face);
    return face;
  }

 private:
  FT_Library FLibrary = nullptr;
  std::map<std::string, FT_Face> FFaces;
};

TOwnFaces& OwnFaces() {
  static TOwnFaces faces;
  return faces;
}

// The glyph each byte stands for in the face: by its code point where the
// face maps Unicode, else by the byte in the face's own encoding (the
// Symbol font's).
std::vector<FT_UInt> GlyphsOf(FT_Face face, const std::string& bytes, TTextCharset charset) {
  FT_CharMap unicode = nullptr, own = nullptr;
  for (int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE)
      unicode = face->charmaps[i];
    else if (own == nullptr)
      own = face->charmaps[i];
  }
  std::vector<FT_UInt> glyphs(bytes.size(), 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (unicode != nullptr && FT_Set_Charmap(face, unicode) == 0)
      glyphs[i] = FT_Get_Char_Index(face, FT_ULong(CodePointOf(byte, charset)));
    if (glyphs[i] == 0 && own != nullptr && FT_Set_Charmap(face, own) == 0)
      glyphs[i] = FT_Get_Char_Index(face, FT_ULong(byte));
  }
  return glyphs;
}

// The gd image libwmf's raster layer draws into, and where its device
// coordinates fall on the image's pixels.
struct TTextCanvas {
  gdImagePtr Image = nullptr;
  double Left = 0, Top = 0;  // the device coordinates of the image's corner
  double ScaleX = 1, ScaleY = 1;  // pixels per device unit
};

bool CanvasOf(wmfAPI* API, TTextCanvas& canvas) {
  const wmf_gd_t* device = WMF_GD_GetData(API);
  // While it plays, the layer keeps its image as the first field of its own
  // data (libwmf 0.2); taken only when it is the true-colour image of the
  // size asked for.
  canvas.Image = static_cast<gdImagePtr>(device->gd_image);
  if (canvas.Image == nullptr && device->gd_data != nullptr) canvas.Image = *static_cast<gdImagePtr*>(device->gd_data);
  const double width = device->bbox.BR.x - device->bbox.TL.x, height = device->bbox.BR.y - device->bbox.TL.y;
  if (canvas.Image == nullptr || !canvas.Image->trueColor || canvas.Image->tpixels == nullptr ||
      canvas.Image->sx != int(device->width) || canvas.Image->sy != int(device->height) || !(width > 0) ||
      !(height > 0))
    return false;
  canvas.Left = device->bbox.TL.x;
  canvas.Top = device->bbox.TL.y;
  canvas.ScaleX = canvas.Image->sx / width;
  canvas.ScaleY = canvas.Image->sy / height;
  return true;
}

bool InsideClip(const gdImage& image, int x, int y) {
  if (image.clip == nullptr || image.clip->count <= 0) return true;
  for (int i = 0; i < image.clip->count; ++i) {
    const gdClipRectangle& r = image.clip->list[i];
    if (x >= r.x_min && x <= r.x_max && y >= r.y_min && y <= r.y_max) return true;
  }
  return false;
}

// Lays coverage (0 to 255 a pixel) in colour over the image, its top left
// at left, top.
void BlendCoverage(const TTextCanvas& canvas, const FT_Bitmap& coverage, int left, int top, const wmfRGB& color) {
  for (unsigned row = 0; row < coverage.rows; ++row) {
    const int y = top + int(row);
    if (y < 0 || y >= canvas.Image->sy) continue;
    const unsigned char* line = coverage.buffer + std::ptrdiff_t(row) * coverage.pitch;
    for (unsigned column = 0; column < coverage.width; ++column) {
      const unsigned amount = line[column];
      const int x = left + int(column);
      if (amount == 0 || x < 0 || x >= canvas.Image->sx || !InsideClip(*canvas.Image, x, y)) continue;
      int& pixel = canvas.Image->tpixels[y][x];
      const auto mix = [&](int shift, unsigned value) {
        const unsigned old = (unsigned(pixel) >> shift) & 0xFF;
        return ((value * amount + old * (255 - amount) + 127) / 255) << shift;
      };
      pixel = int((unsigned(pixel) & 0xFF000000u) | mix(16, color.r) | mix(8, color.g) | mix(0, color.b));
    }
  }
}

// How the text's em square lies on the image: FreeType draws the face at
// kEmPixels pixels an em, the matrix takes that to the text's size, slant
// and angle and to the image's scale.
constexpr int kEmPixels = 64;

struct TTextPlacement {
  FT_Matrix Matrix{};
  double AdvanceX = 0, AdvanceY = 0;  // device units an em of advance moves
};

TTextPlacement PlacementOf(const wmfDrawText_t& text, const wmfFont& font, const TTextCanvas& canvas) {
  const double angle = WMF_TEXT_ANGLE(&font);
  const double height = text.font_height, width = text.font_height * text.font_ratio;
  const double c = std::cos(angle), s = std::sin(angle);
  // Em units (y up) to image pixels (y up): the image's scale after the
  // rotation after the em's width and height.
  const double a = canvas.ScaleX * c * width, b = -canvas.ScaleX * s * height;
  const double d = canvas.ScaleY * s * width, e = canvas.ScaleY * c * height;
  const auto fixed = [](double v) { return FT_Fixed(std::lround(v / kEmPixels * 65536.0)); };
  TTextPlacement placement;
  placement.Matrix = {fixed(a), fixed(b), fixed(d), fixed(e)};
  placement.AdvanceX = c * width;
  placement.AdvanceY = -s * width;  // device y grows downward
  return placement;
}

// The pixel an origin at the device point falls in, and the point's place in
// it as FreeType takes it (26.6, y up).
struct TPixelOrigin {
  int X = 0, Y = 0;
  FT_Vector Within{};
};

TPixelOrigin PixelOriginOf(const TTextCanvas& canvas, const wmfD_Coord& at) {
  const double x = (at.x - canvas.Left) * canvas.ScaleX, y = (at.y - canvas.Top) * canvas.ScaleY;
  TPixelOrigin origin;
  origin.X = static_cast<int>(std::floor(x));
  origin.Y = static_cast<int>(std::floor(y));
  origin.Within = {FT_Pos(std::lround((x - origin.X) * 64)), FT_Pos(-std::lround((y - origin.Y) * 64))};
  return origin;
}

// Our face for a text of the font that libwmf would not draw whole: one
// with a byte from 0x80 on in a character set we know; nil for any other.
FT_Face OwnFaceFor(wmfAPI* API, wmfFont* font, const std::string& bytes, TTextCharset& charset) {
  charset = font != nullptr ? CharsetOf(font) : TTextCharset::Untouched;
  // libwmf draws every byte below 0x80 as the glyph it stands for, and none
  // from 0x80 on (nor does it measure them).
  const bool beyondAscii =
      std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  FT_Face theirs = font != nullptr ? WMF_FONT_FTFACE(font) : nullptr;
  if (!beyondAscii || charset == TTextCharset::Untouched || theirs == nullptr) return nullptr;
  FT_Face face = OwnFaces().FaceFrom(FontFileOf(API, theirs), theirs->face_index);
  if (face == nullptr || FT_Set_Char_Size(face, 0, kEmPixels * 64, 72, 72) != 0) return nullptr;
  return face;
}

// A glyph's advance in ems, loaded (with the face's transform) in its slot.
double LoadGlyph(FT_Face face, FT_UInt glyph) {
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return 0;
  return face->glyph->linearHoriAdvance / 65536.0 / kEmPixels;
}

}  // namespace

float WmfTextWidth(wmfAPI* API, wmfFont* font, char* text, wmfStringWidth layer) {
  const std::string bytes = text != nullptr ? text : "";
  TTextCharset charset = TTextCharset::Untouched;
  FT_Face face = OwnFaceFor(API, font, bytes, charset);
  if (face == nullptr) return layer(API, font, text);
  double ems = 0;
  FT_Set_Transform(face, nullptr, nullptr);
  for (const FT_UInt glyph : GlyphsOf(face, bytes, charset)) ems += LoadGlyph(face, glyph);
  return static_cast<float>(ems);
}

void DrawWmfTextInCharset(wmfAPI* API, wmfDrawText_t* text, TWmfTextDrawer layer) {
  wmfFont* font = text->dc != nullptr ? WMF_DC_FONT(text->dc) : nullptr;
  const std::string bytes = text->str != nullptr ? text->str : "";
  TTextCharset charset = TTextCharset::Untouched;
  FT_Face face = OwnFaceFor(API, font, bytes, charset);
  TTextCanvas canvas;
  if (face == nullptr || !CanvasOf(API, canvas)) {
    layer(API, text);
    return;
  }
  const std::vector<FT_UInt> glyphs = GlyphsOf(face, bytes, charset);

  // The background as libwmf fills it (over the box it works out from the
  // text's width), under as many blanks.
  if (WMF_DC_OPAQUE(text->dc) || (text->flags & ETO_OPAQUE)) {
    std::string blanks(bytes.size(), ' ');
    char* const own = text->str;
    text->str = blanks.data();
    layer(API, text);
    text->str = own;
  }

  const TTextPlacement placement = PlacementOf(*text, *font, canvas);
  const wmfRGB color = *WMF_DC_TEXTCOLOR(text->dc);
  wmfD_Coord at = text->pt;
  for (const FT_UInt glyph : glyphs) {
    TPixelOrigin origin = PixelOriginOf(canvas, at);
    FT_Set_Transform(face, const_cast<FT_Matrix*>(&placement.Matrix), &origin.Within);
    const double ems = LoadGlyph(face, glyph);
    if (ems > 0 && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0)
      BlendCoverage(canvas, face->glyph->bitmap, origin.X + face->glyph->bitmap_left,
                    origin.Y - face->glyph->bitmap_top, color);
    at.x += ems * placement.AdvanceX;
    at.y += ems * placement.AdvanceY;
  }
  FT_Set_Transform(face, nullptr, nullptr);
}

void ExtendByWmfText(wmfAPI* API, wmfDrawText_t* text, wmfD_Rect& bounds) {
  wmfFont* font = text->dc != nullptr ? WMF_DC_FONT(text->dc) : nullptr;
  if (font == nullptr || text->str == nullptr) return;
  const std::string bytes = text->str;
  TTextCharset charset = TTextCharset::Untouched;
  // The glyphs as they are drawn: ours where we draw the text, else
  // libwmf's, which leaves out every byte from 0x80 on.
  FT_Face face = OwnFaceFor(API, font, bytes, charset);
  const bool drawnByUs = face != nullptr;
  if (!drawnByUs) {
    FT_Face theirs = WMF_FONT_FTFACE(font);
    face = theirs != nullptr ? OwnFaces().FaceFrom(FontFileOf(API, theirs), theirs->face_index) : nullptr;
    if (face == nullptr || FT_Set_Char_Size(face, 0, kEmPixels * 64, 72, 72) != 0) return;
  }
  const double angle = WMF_TEXT_ANGLE(font);
  const double height = text->font_height, width = text->font_height * text->font_ratio;
  const double scale = std::max(std::abs(width), std::abs(height));
  if (!std::isfinite(angle) || !std::isfinite(scale) || !(scale > 0)) return;
  const double c = std::cos(angle), s = std::sin(angle);
  // Ems (y up) along and across the text, at its angle, in units of scale
  // device units (y up), so that the matrix stays within FreeType's range.
  const auto fixed = [](double v) { return FT_Fixed(std::lround(v * 65536.0)); };
  FT_Matrix along = {fixed(c * width / scale), fixed(-s * height / scale), fixed(s * width / scale),
                     fixed(c * height / scale)};
  // FreeType's outline units (26.6 at kEmPixels an em) per em.
  constexpr double kOutlineUnits = 64.0 * kEmPixels;
  const std::vector<FT_UInt> glyphs = GlyphsOf(face, bytes, charset);
  FT_Set_Transform(face, nullptr, nullptr);
  double pen = 0;  // ems along the text
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (!drawnByUs && static_cast<unsigned char>(bytes[i]) >= 0x80) continue;
    const double ems = LoadGlyph(face, glyphs[i]);
    FT_Outline& outline = face->glyph->outline;
    FT_BBox ink{};
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && outline.n_points > 0) {
      FT_Outline_Transform(&outline, &along);
      if (FT_Outline_Get_BBox(&outline, &ink) == 0)
        for (const FT_Pos u : {ink.xMin, ink.xMax})
          for (const FT_Pos v : {ink.yMin, ink.yMax}) {
            const double x = text->pt.x + c * width * pen + scale * (double(u) / kOutlineUnits);
            const double y = text->pt.y - s * width * pen - scale * (double(v) / kOutlineUnits);
            bounds.TL.x = std::min<float>(bounds.TL.x, float(x));
            bounds.TL.y = std::min<float>(bounds.TL.y, float(y));
            bounds.BR.x = std::max<float>(bounds.BR.x, float(x));
            bounds.BR.y = std::max<float>(bounds.BR.y, float(y));
          }
    }
    pen += ems;
  }
}
