/*
 * Turns a text into one outline polygon per character with Qt's font classes, lays the characters
 * out in 16.16 fixed point and paints them on a bitmap. SetText builds the characters from the
 * font and scale set by then; the first Draw after that wraps, orders and aligns them, and later
 * calls reuse those positions. Layout works at the font's own size and scales the positions at the
 * end, while painting uses glyphs built at the scaled size. Painting takes a prepared glyph bitmap
 * where BuildCharBitmaps made one, otherwise the polygon. The last part stores a named pair of
 * text effects in chunked streams and reads it back.
 */
#include "slideshow/VectorText.h"

#include "framework/FontTools.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/GeometryTools.h"
#include "platform/StringConv.h"

#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <numeric>

namespace {

// Pieces of an outline curve are halved until their three control legs are
// this long together.
constexpr std::int64_t kFlattenLegs = 8 * std::int64_t(FixedOne);
// Pieces wholly beyond one edge of this square are not halved.
constexpr std::int64_t kFlattenClip = 10000 * std::int64_t(FixedOne);
// Halving stops here whatever the legs: 2^16 pieces per curve at most.
constexpr int kMaxFlattenDepth = 16;
// Glyphs larger than this many pixels would leave the fixed-point range.
constexpr std::int32_t kMaxPixelSize = 8192;
// Glyphs whose bitmap would hold more pixels than this (a font size read
// from a document can make glyphs of thousands of pixels) keep drawing from
// their polygons: a cache of such bitmaps would take gigabytes.
constexpr std::int64_t kMaxCharBitmapPixels = 1024 * 1024;
// The size GDI gives a font of height 0.
constexpr std::int32_t kDefaultPixelSize = 16;

// Saturates instead of wrapping: a coordinate sum too large for 32 bits sticks at the range's edge
// and does not reappear at the opposite side.
TFixed ClampFixed(std::int64_t value) {
  return static_cast<TFixed>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The arithmetic shift rounds towards minus infinity, also below zero: -1.5 gives -2.
std::int32_t FixedFloor(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value >> 16, INT32_MIN, INT32_MAX));
}
// Adding all fraction bits first moves any fraction up to the next whole pixel: exactly 1.0 stays
// 1, one raw unit more gives 2.
std::int32_t FixedCeil(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>((value + 0xFFFF) >> 16, INT32_MIN, INT32_MAX));
}
// Halves go upwards, so 1.5 gives 2 and -1.5 gives -1.
std::int32_t FixedRound(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>((value + FixedHalf) >> 16, INT32_MIN, INT32_MAX));
}

TRect RoundOut(const TFixedRect& r, TFixed dx, TFixed dy) {
  return Rect(FixedFloor(std::int64_t(r.Left) + dx), FixedFloor(std::int64_t(r.Top) + dy),
              FixedCeil(std::int64_t(r.Right) + dx), FixedCeil(std::int64_t(r.Bottom) + dy));
}

// Widened before adding, because the sum of two coordinates may not fit 32 bits.
TFixedPoint Midpoint(const TFixedPoint& a, const TFixedPoint& b) {
  return {static_cast<TFixed>((std::int64_t(a.X) + b.X) >> 1), static_cast<TFixed>((std::int64_t(a.Y) + b.Y) >> 1)};
}

// Horizontal plus vertical distance. It is never shorter than the straight distance, so the
// flattening test errs towards finer pieces.
std::int64_t Leg(const TFixedPoint& a, const TFixedPoint& b) {
  return std::llabs(std::int64_t(b.X) - a.X) + std::llabs(std::int64_t(b.Y) - a.Y);
}

// Turns an outline (y downwards, shifted into positive coordinates) into the
// contours of a polygon.
class TOutlineFlattener {
public:
  // Keeps a reference only; the polygon must outlive the flattener.
  explicit TOutlineFlattener(TPolygon32& polygon) : FPolygon(polygon) {}

  // Adds the curve without p0, which the caller must have put into the polygon already. The length
  // of the legs is tested in Half only, so a curve that passes the first test is split at least
  // once. Control points at 0, 10, 20 and 30 pixels on a line give halves with legs of 15, over
  // the limit of 8, and then quarters of 7.5: four pieces, twelve points.
  void Cubic(const TFixedPoint& p0, const TFixedPoint& p1, const TFixedPoint& p2, const TFixedPoint& p3, int depth) {
    // Control points that sit on their ends make the curve a straight line, and a curve wholly
    // outside the clip square needs no detail; in both cases the control points themselves serve
    // as vertices.
    if ((p0 == p1 && p2 == p3) || Beyond(p0, p1, p2, p3)) {
      AddPiece(p1, p2, p3);
      return;
    }
    // De Casteljau at one half.
    const TFixedPoint a = Midpoint(p0, p1), b = Midpoint(p1, p2), c = Midpoint(p2, p3);
    const TFixedPoint ab = Midpoint(a, b), bc = Midpoint(b, c);
    const TFixedPoint m = Midpoint(ab, bc);
    Half(p0, a, ab, m, depth);
    Half(m, bc, c, p3, depth);
  }

private:
  // Decides whether a half is split again or emitted as it is. The depth limit ends the recursion
  // even for control points at the edges of the number range.
  void Half(const TFixedPoint& p0, const TFixedPoint& p1, const TFixedPoint& p2, const TFixedPoint& p3, int depth) {
    if (Leg(p0, p1) + Leg(p1, p2) + Leg(p2, p3) > kFlattenLegs && depth < kMaxFlattenDepth)
      Cubic(p0, p1, p2, p3, depth + 1);
    else
      AddPiece(p1, p2, p3);
  }

  // The piece's control points become polygon vertices. Its first point is left out, being the
  // last vertex added before.
  void AddPiece(const TFixedPoint& p1, const TFixedPoint& p2, const TFixedPoint& p3) {
    FPolygon.Add(p1);
    FPolygon.Add(p2);
    FPolygon.Add(p3);
  }

  // All four points must lie beyond the same edge. A Bezier curve stays within the hull of its
  // control points, so then no part of it can enter the square; points beyond different edges
  // prove nothing, as the curve may cross between them.
  static bool Beyond(const TFixedPoint& p0, const TFixedPoint& p1, const TFixedPoint& p2, const TFixedPoint& p3) {
    const TFixedPoint* points[] = {&p0, &p1, &p2, &p3};
    const auto all = [&](auto test) { return std::all_of(std::begin(points), std::end(points), test); };
    return all([](const TFixedPoint* p) { return p->X < 0; }) || all([](const TFixedPoint* p) { return p->Y < 0; }) ||
           all([](const TFixedPoint* p) { return p->X > kFlattenClip; }) ||
           all([](const TFixedPoint* p) { return p->Y > kFlattenClip; });
  }

  TPolygon32& FPolygon;
};

// The glyph outline as polygon contours, each closed back to its start.
void OutlineToPolygon(const QPainterPath& path, TPolygon32& polygon) {
  polygon.Clear();
  const QRectF box = path.controlPointRect();
  // Flattening works on positive coordinates (its clip square starts at 0).
  const TFixed shiftX = FloatToFixed(std::ceil(box.width())), shiftY = FloatToFixed(std::ceil(box.height()));
  // Converts a path point and applies the shift in 64 bits before clamping.
  const auto point = [&](const QPointF& p) {
    return TFixedPoint{ClampFixed(std::int64_t(FloatToFixed(p.x())) + shiftX),
                       ClampFixed(std::int64_t(FloatToFixed(p.y())) + shiftY)};
  };
  TOutlineFlattener flattener(polygon);
  bool open = false;
  TFixedPoint start, last;
  // Ends the current contour. The start is repeated only when the last point is elsewhere, so an
  // outline that already returns to its start gets no doubled vertex. It runs before each new
  // contour and once after the loop.
  const auto close = [&] {
    if (open && !(last == start)) polygon.Add(start);
    open = false;
  };
  const int count = path.elementCount();
  for (int i = 0; i < count; ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        close();
        polygon.NewLine();
        start = last = point(e);
        polygon.Add(start);
        open = true;
        break;
      case QPainterPath::LineToElement: {
        const TFixedPoint p = point(e);
        if (!open) {
          start = last;
          open = true;
        }
        if (!(p == last)) polygon.Add(p);
        last = p;
        break;
      }
      case QPainterPath::CurveToElement: {
        // Qt keeps a cubic as three consecutive elements: first control point, second control
        // point, end. A curve cut short at the end of the path is dropped.
        if (i + 2 >= count) break;
        const TFixedPoint c1 = point(e), c2 = point(path.elementAt(i + 1)), end = point(path.elementAt(i + 2));
        flattener.Cubic(last, c1, c2, end, 0);
        last = end;
        // Steps over the two further elements of the curve; the loop's own increment takes the
        // remaining one.
        i += 2;
        break;
      }
      default:
        break;
    }
  }
  close();
  // Takes the shift back, so the points are again relative to the glyph's origin on the baseline.
  polygon.Offset(-shiftX, -shiftY);
}

// Characters that need no shaping: one glyph each, laid out left to right.
bool IsUnshapedCharacter(char32_t c) {
  // Characters outside the 16-bit range go to Qt's shaping whatever their script.
  if (c > 0xFFFF) return false;
  // A combining mark is positioned against its base character, which only shaping of both together
  // can do.
  switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
      return false;
    default:
      break;
  }
  // Right-to-left letters and the explicit direction controls change the visual order, so a
  // left-to-right row of glyphs would be wrong for them.
  switch (QChar::direction(c)) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
    case QChar::DirLRE:
    case QChar::DirLRO:
    case QChar::DirPDF:
    case QChar::DirRLI:
    case QChar::DirLRI:
    case QChar::DirFSI:
    case QChar::DirPDI:
      return false;
    default:
      break;
  }
  // A list of scripts that manage without shaping. A script that is not listed is shaped, so
  // leaving one out costs time but not correctness. Common covers digits, spaces and general
  // punctuation.
  switch (QChar::script(c)) {
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
    case QChar::Script_Armenian:
    case QChar::Script_Georgian:
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
      return true;
    default:
      return false;
  }
}

// The direction of a paragraph: that of its first strong character.
bool IsRightToLeftParagraph(const std::vector<char32_t>& codes) {
  // Digits, spaces and punctuation are not strong and are passed over, so "123 abc" is decided by
  // the "a". Without any strong character the answer is left to right.
  for (char32_t c : codes) {
    switch (QChar::direction(c)) {
      case QChar::DirL:
        return false;
      case QChar::DirR:
      case QChar::DirAL:
        return true;
      default:
        break;
    }
  }
  return false;
}

// The glyphs one character is drawn with.
struct TGlyphSource {
  // May be a fallback font and not the requested one; the glyph indexes have meaning only together
  // with it.
  QRawFont Font;
  // Empty when nothing was found to draw the character with.
  QList<quint32> Glyphs;
  // Of each glyph, relative to the first.
  QList<QPointF> Offsets;
  // The character shares the glyph of the one before it.
  bool Shared = false;
  // Where the glyph stands in the shaped line (for the visual order).
  double ShapedX = 0;
};

// Qt reports the glyphs of a whole cluster for each character in it, so equal glyphs at the same
// place mean one cluster. The two letters of "ll" have equal glyphs too, but at different x
// positions, and stay separate.
bool SameGlyphs(const TGlyphSource& a, const TGlyphSource& b) {
  return !a.Glyphs.isEmpty() && a.Glyphs == b.Glyphs && a.ShapedX == b.ShapedX && a.Font == b.Font;
}

// The family of a raw font, for glyph keys. Qt's stand-in for characters no
// installed font has (a box engine) keeps an empty family list, which
// familyName() reads past; it holds no font tables, so it is told by a
// missing "head" table and named by its metrics.
std::string RawFontFamily(const QRawFont& font) {
  // Sizes are taken in 64ths of a pixel: ascent 12.5, descent 3 and width 8 make "?800:192:512".
  if (!font.fontTable("head").isEmpty()) return font.familyName().toStdString();
  return "?" + std::to_string(std::lround(font.ascent() * 64)) + ":" + std::to_string(std::lround(font.descent() * 64)) +
         ":" + std::to_string(std::lround(font.averageCharWidth() * 64));
}

// Characters with equal keys share one outline and one cached bitmap. Glyph 36 of Arial Regular at
// 20 pixels gives "Arial|Regular|1280|36"; a second glyph 70, placed 2 right and 3 up, appends
// ",70@128:-192". Text style and colours are not part of the key, so a cached bitmap keeps the
// look it was made with until the bitmap list is cleared.
std::string GlyphKeyOf(const TGlyphSource& g, const std::string& family) {
  std::string key = family + "|" + g.Font.styleName().toStdString() + "|" +
                    std::to_string(std::lround(g.Font.pixelSize() * 64));
  for (int i = 0; i < g.Glyphs.size(); ++i) {
    key += (i == 0 ? "|" : ",") + std::to_string(g.Glyphs[i]);
    if (i > 0) key += "@" + std::to_string(std::lround(g.Offsets[i].x() * 64)) + ":" +
                      std::to_string(std::lround(g.Offsets[i].y() * 64));
  }
  return key;
}

// Qt's shaping of a run of text: per character (code units [starts[i],
// starts[i + 1]) of text) the glyphs of its cluster and where they stand.
std::vector<TGlyphSource> ShapeRun(const QString& text, const std::vector<int>& starts, const QFont& font, bool rtl) {
  // starts holds one entry more than there are characters, the last being the end of the text. The
  // result has one entry per character even when shaping fails, so callers can index it directly.
  std::vector<TGlyphSource> result(starts.empty() ? 0 : starts.size() - 1);
  QTextLayout layout(text, font);
  QTextOption option;
  // One unbroken line keeps the x positions of all characters comparable.
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  // Absolute alignment keeps left meaning left; without it Qt mirrors the alignment for
  // right-to-left text.
  option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  if (!line.isValid()) return result;
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    const QList<QGlyphRun> runs = line.glyphRuns(starts[i], starts[i + 1] - starts[i]);
    if (runs.isEmpty()) continue;
    const QGlyphRun& run = runs.first();
    TGlyphSource& g = result[i];
    g.Font = run.rawFont();
    g.Glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    // Glyphs and positions are paired by index. When their numbers differ the character is treated
    // as having no glyph.
    if (g.Glyphs.isEmpty() || positions.size() != g.Glyphs.size()) {
      g.Glyphs.clear();
      continue;
    }
    g.ShapedX = positions.first().x();
    // Offsets from the first glyph do not depend on where the cluster stands in the line, which
    // lets equal clusters share a key and an outline.
    for (const QPointF& p : positions) g.Offsets.append(p - positions.first());
    if (i > 0 && SameGlyphs(result[i - 1], g)) g.Shared = true;
  }
  return result;
}

// Joins the outlines of a cluster into one path. The font is passed apart from g so that the same
// glyphs can also be outlined at another size; an offset that is missing counts as zero.
QPainterPath GlyphOutline(const QRawFont& font, const TGlyphSource& g) {
  QPainterPath outline;
  for (int k = 0; k < g.Glyphs.size(); ++k) {
    QPainterPath part = font.pathForGlyph(g.Glyphs[k]);
    part.translate(g.Offsets.value(k));
    outline.addPath(part);
  }
  return outline;
}

TFixedRect BoxOf(const TPolygon32& polygon) {
  bool any = false;
  TFixedRect box;
  for (const auto& contour : polygon.Points())
    for (const TFixedPoint& p : contour) {
      // The first point starts the box, so the origin is not drawn into it. Without points the box
      // stays as default constructed.
      if (!any) {
        box = {p.X, p.Y, p.X, p.Y};
        any = true;
      }
      box = {std::min(box.Left, p.X), std::min(box.Top, p.Y), std::max(box.Right, p.X), std::max(box.Bottom, p.Y)};
    }
  return box;
}

// The box of the flattened outline and the unhinted advance of the glyphs.
TGlyphMetrics GlyphMetricsOf(const QRawFont& font, const TGlyphSource& g, const TFixedRect& box) {
  // The vertical origin is the box's bottom edge relative to the baseline, y pointing down, so
  // origin minus box height gives the top edge: a box from -10 to 2 has height 12, and 2 - 12 is
  // -10. Both Layout and DrawCharacter rely on this.
  double advance = 0;
  for (const QPointF& a : font.advancesForGlyphIndexes(g.Glyphs, QRawFont::UseDesignMetrics)) advance += a.x();
  return {ClampFixed(std::int64_t(box.Right) - box.Left), ClampFixed(std::int64_t(box.Bottom) - box.Top), box.Left,
          box.Bottom, FloatToFixed(advance), 0};
}

QFont MakeTextFont(const std::string& family, const TFont& font, std::int32_t pixelSize) {
  QFont result(QString::fromStdString(family));
  // Qt accepts only pixel sizes above zero.
  result.setPixelSize(std::max(1, pixelSize));
  result.setBold(font.Style.Contains(fsBold));
  result.setItalic(font.Style.Contains(fsItalic));
  // Characters are placed by their own advances alone, so kerning between pairs must not enter the
  // shaping.
  result.setKerning(false);
  // Unhinted outlines keep their proportions, so the same text wraps alike at different scales.
  result.setHintingPreference(QFont::PreferNoHinting);
  return result;
}

// Qt's font classes need a running QGuiApplication. Without one the characters are still created,
// but without glyphs, and the metrics stay zero.
bool GuiRunning() { return QGuiApplication::instance() != nullptr; }

TTextMetrics MetricsOf(const QRawFont& font) {
  if (!font.isValid()) return {};
  const auto ascent = static_cast<std::int32_t>(std::lround(font.ascent()));
  const auto descent = static_cast<std::int32_t>(std::lround(font.descent()));
  return {Fixed(ascent + descent), Fixed(ascent), Fixed(descent)};
}


}  // namespace

// --- TCharVector ---

TCharVector::TCharVector(std::uint8_t kind) : Kind(kind), Polygon(NewObject<TVectorTextPolygon32>()) {}

// Records the glyph's bounds, then moves the polygon so that its box is centred on the origin.
// Bounds from 2 to 10 give a half width of 4 and a shift of -6, which leaves -4 to 4. The Min and
// Max fields keep the values from before the shift, which the glyph metrics are made from;
// DrawCharacter adds the half sizes back when placing the polygon.
void TCharVector::ComputeBounds() {
  TFixedRect bounds;
  Polygon->GetFixedBounds(bounds);
  MinX = bounds.Left;
  MinY = bounds.Top;
  MaxX = bounds.Right;
  MaxY = bounds.Bottom;
  HalfWidth = ClampFixed((std::int64_t(MaxX) - MinX) / 2);
  HalfHeight = ClampFixed((std::int64_t(MaxY) - MinY) / 2);
  Polygon->Offset(ClampFixed(-(std::int64_t(MinX) + HalfWidth)), ClampFixed(-(std::int64_t(MinY) + HalfHeight)));
}

// --- TCharBitmapList ---

TCharBitmap* TCharBitmapList::Find(const std::string& glyphKey) const {
  // A linear search; the list keeps ownership of what it returns.
  for (const auto& item : FItems)
    if (item->GlyphKey == glyphKey) return item.get();
  return nullptr;
}

// --- TVectorText ---

struct TVectorText::TParagraph {
  // First and End are character indexes, End exclusive. The carriage return that ends the
  // paragraph is not part of it.
  std::size_t First = 0;
  std::size_t End = 0;
  // One character that needs shaping sets this for the whole paragraph.
  bool Shaped = false;
  bool RightToLeft = false;
};

// What one build of the characters works with.
struct TVectorText::TBuild {
  std::string Family;
  QFont ScaledFont;
  // The raw form of ScaledFont, from which characters that need no shaping take their glyphs
  // directly.
  QRawFont Primary;
  // The font's own pixel size, and that over the scaled pixel size.
  std::int32_t OwnSize = 1;
  double Ratio = 1;
  // Glyph key to the index in Characters of the first character built with it.
  std::map<std::string, std::size_t> Built;
  // The families of the raw fonts met so far (see RawFontFamily).
  std::vector<std::pair<QRawFont, std::string>> Families;

  // The reference holds only until the next call, which may grow the list and move its strings.
  const std::string& FamilyOf(const QRawFont& font) {
    for (const auto& [known, family] : Families)
      if (known == font) return family;
    Families.emplace_back(font, RawFontFamily(font));
    return Families.back().second;
  }
};

TVectorText::TVectorText() {
  FFont.Name = "Arial";
  FFont.Size = 16;
}

TVectorText::~TVectorText() = default;

// Characters already built stay as they are. The next SetText compares the scale with that of the
// last build and rebuilds on a difference, even for the same text.
void TVectorText::SetScale(float scale) {
  Scale = scale;
  FixedScale = FloatToFixed(scale);
}

void TVectorText::SetText(const std::string& text) {
  // Font and scale belong to the test because the glyphs were made for them. An empty text has no
  // characters and passes on to a rebuild, which costs little. Skipping the rebuild also keeps the
  // finished layout.
  const bool current = FBuilt && FBuiltFont == FFont && FBuiltScale == FixedScale;
  if (text == FText && !Characters.empty() && current) return;
  FText = text;
  LayoutValid = false;
  Bounds = {};
  BuildCharacters();
}

// The paragraph numbers and UTF-16 starts are indexed by character, so all of these lists must be
// emptied together.
void TVectorText::ClearCharacters() {
  Characters.clear();
  FParagraphs.clear();
  FParagraphOf.clear();
  FUtf16.clear();
  FUtf16Start.clear();
  FBuilt = false;
}

// Drops the glyph bitmaps as well. A rebuild calls ClearCharacters instead, so bitmaps of glyphs
// that occur in the next text are reused.
void TVectorText::Clear() {
  ClearCharacters();
  CharBitmaps.Clear();
}

std::int32_t TVectorText::PixelSize(double factor) const {
  const std::int32_t height = FFont.Height();
  double pixels = 0;
  if (height < 0) {
    pixels = -double(height);
  } else if (height > 0) {
    // A cell height: the character height follows from the font's own
    // proportion of em to ascent plus descent.
    double cell = 1;
    if (GuiRunning()) {
      // Probed at 100 pixels, so dividing by 100 gives the proportion for one em.
      const QRawFont probe = QRawFont::fromFont(MakeTextFont(MatchFontFamily(FFont.Name, FFont.Style.ToByte()), FFont, 100));
      if (probe.isValid() && probe.ascent() + probe.descent() > 0) cell = (probe.ascent() + probe.descent()) / 100;
    }
    pixels = double(height) / cell;
  } else {
    pixels = kDefaultPixelSize;
  }
  return static_cast<std::int32_t>(std::clamp(std::round(pixels * factor), 1.0, double(kMaxPixelSize)));
}

// Two sets are kept: Metrics at the font's own size for Layout, ScaledMetrics at the drawing size
// for DrawCharacter. Both are zero without a running application or with a scale of zero or less.
void TVectorText::RefreshMetrics() {
  Metrics = {};
  ScaledMetrics = {};
  if (!GuiRunning() || FixedScale <= 0) return;
  const std::string family = MatchFontFamily(FFont.Name, FFont.Style.ToByte());
  QRawFont font = QRawFont::fromFont(MakeTextFont(family, FFont, PixelSize(1)));
  Metrics = MetricsOf(font);
  if (FixedScale == FixedOne) {
    ScaledMetrics = Metrics;
  } else {
    font.setPixelSize(PixelSize(FixedToFloat(FixedScale)));
    ScaledMetrics = MetricsOf(font);
  }
}

void TVectorText::BuildCharacters() {
  ClearCharacters();
  LineBreakCount = 0;
  // Remembers what this build was made for; SetText compares against it.
  FBuiltFont = FFont;
  FBuiltScale = FixedScale;
  FBuilt = true;

  // The characters (code points) without line feeds, each with its place in
  // the text's UTF-16 form.
  std::vector<char32_t> codes;
  const std::u16string utf16 = Utf8ToUtf16(FText);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t code = utf16[i];
    std::size_t units = 1;
    // Only a complete surrogate pair is joined. A lone half stays a character of its own.
    if (QChar::isHighSurrogate(code) && i + 1 < utf16.size() && QChar::isLowSurrogate(utf16[i + 1])) {
      code = QChar::surrogateToUcs4(utf16[i], utf16[i + 1]);
      units = 2;
    }
    // Line feeds vanish here and carriage returns alone break lines, so "\r\n" makes one break and
    // not two.
    if (code != U'\n') {
      codes.push_back(code);
      // Points into FUtf16, which lacks the line feeds, and not into the local utf16. For "a", a
      // carriage return, a line feed, a character of two units and "b" the starts are 0, 1, 2 and
      // 4, and the closing entry below is 5.
      FUtf16Start.push_back(static_cast<std::int32_t>(FUtf16.size()));
      FUtf16.append(utf16, i, units);
    }
    i += units - 1;
  }
  // The closing entry lets the end of a character be read as the start of the next one, also for
  // the last.
  FUtf16Start.push_back(static_cast<std::int32_t>(FUtf16.size()));

  // Paragraphs: the runs between carriage returns.
  FParagraphOf.assign(codes.size(), -1);
  // Carriage returns keep paragraph number -1. Several in a row make no empty paragraphs, though
  // each still becomes a line break character below.
  for (std::size_t i = 0; i < codes.size();) {
    if (codes[i] == U'\r') {
      ++i;
      continue;
    }
    TParagraph paragraph;
    paragraph.First = i;
    while (i < codes.size() && codes[i] != U'\r') {
      if (!IsUnshapedCharacter(codes[i])) paragraph.Shaped = true;
      FParagraphOf[i] = static_cast<std::int32_t>(FParagraphs.size());
      ++i;
    }
    paragraph.End = i;
    // Decided once for the paragraph, so that a wrapped line that begins with Latin letters keeps
    // the direction of its paragraph in PlaceLine.
    paragraph.RightToLeft = IsRightToLeftParagraph(
        std::vector<char32_t>(codes.begin() + std::ptrdiff_t(paragraph.First), codes.begin() + std::ptrdiff_t(i)));
    FParagraphs.push_back(paragraph);
  }

  std::vector<TGlyphSource> glyphs(codes.size());
  TBuild build;
  const bool withGlyphs = GuiRunning() && FixedScale > 0;
  if (withGlyphs) {
    build.Family = MatchFontFamily(FFont.Name, FFont.Style.ToByte());
    const std::int32_t scaledSize = PixelSize(FixedToFloat(FixedScale));
    build.ScaledFont = MakeTextFont(build.Family, FFont, scaledSize);
    build.Primary = QRawFont::fromFont(build.ScaledFont);
    build.OwnSize = PixelSize(1);
    build.Ratio = double(build.OwnSize) / scaledSize;
    for (const TParagraph& paragraph : FParagraphs) {
      const int first = FUtf16Start[paragraph.First];
      const QString text = QString::fromStdU16String(
          FUtf16.substr(std::size_t(first), std::size_t(FUtf16Start[paragraph.End] - first)));
      // Runs up to and including End, because ShapeRun needs the end of the last character too.
      std::vector<int> starts;
      for (std::size_t i = paragraph.First; i <= paragraph.End; ++i) starts.push_back(FUtf16Start[i] - first);
      std::vector<TGlyphSource> shaped;
      if (paragraph.Shaped) shaped = ShapeRun(text, starts, build.ScaledFont, paragraph.RightToLeft);
      for (std::size_t i = paragraph.First; i < paragraph.End; ++i) {
        TGlyphSource& g = glyphs[i];
        const std::size_t k = i - paragraph.First;
        if (paragraph.Shaped) g = shaped[k];
        // A ligature of unshaped characters is not formed: each keeps its own glyph.
        const bool ligature = paragraph.Shaped && (g.Shared || (k + 1 < shaped.size() && shaped[k + 1].Shared));
        bool unshapedCluster = !paragraph.Shaped || ligature;
        if (ligature) {
          // Widens to the whole cluster, from a to b. It is split into single glyphs only when
          // none of its characters needs shaping: an "fi" ligature is taken apart, a base letter
          // with a combining mark is not.
          std::size_t a = k, b = k;
          while (a > 0 && shaped[a].Shared) --a;
          while (b + 1 < shaped.size() && shaped[b + 1].Shared) ++b;
          for (std::size_t j = a; j <= b; ++j)
            if (!IsUnshapedCharacter(codes[paragraph.First + j])) unshapedCluster = false;
        }
        if (!unshapedCluster) continue;
        const double shapedX = g.ShapedX;
        const QList<quint32> nominal = build.Primary.glyphIndexesForString(QString::fromStdU16String(
            FUtf16.substr(std::size_t(FUtf16Start[i]), std::size_t(FUtf16Start[i + 1] - FUtf16Start[i]))));
        // Index 0 is the font's glyph for missing characters, so it does not count as found.
        if (nominal.size() == 1 && nominal.first() != 0) {
          g = TGlyphSource{build.Primary, nominal, {QPointF()}, false, shapedX};
        } else if (!paragraph.Shaped) {
          // A character the font lacks: the glyph of Qt's fallback font.
          const QString one = QString::fromStdU16String(
              FUtf16.substr(std::size_t(FUtf16Start[i]), std::size_t(FUtf16Start[i + 1] - FUtf16Start[i])));
          std::vector<TGlyphSource> alone = ShapeRun(one, {0, int(one.size())}, build.ScaledFont, false);
          if (!alone.empty()) g = alone.front();
          g.Shared = false;
        }
      }
    }
  }

  // Exactly one entry is added per code, line breaks included, so an index into Characters also
  // fits FParagraphOf and FUtf16Start.
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const char32_t code = codes[i];
    if (code == U'\r') {
      auto c = TOwnedObject<TCharVector>(NewObject<TCharVector>(ckLineBreak));
      c->CharCode = code;
      Characters.push_back(std::move(c));
      ++LineBreakCount;
      continue;
    }
    // The kind steers wrapping in Layout: a line may break at a space or after a hyphen.
    const std::uint8_t kind = code == U' ' ? ckSpace : code == U'-' ? ckHyphen : ckCharacter;
    auto c = TOwnedObject<TCharVector>(NewObject<TCharVector>(kind));
    c->CharCode = code;
    const TGlyphSource& g = glyphs[i];
    // The later characters of a cluster get neither outline nor advance; the first one draws the
    // whole cluster.
    if (withGlyphs && !g.Shared && !g.Glyphs.isEmpty() && g.Font.isValid()) {
      c->GlyphKey = GlyphKeyOf(g, build.FamilyOf(g.Font));
      const auto same = build.Built.find(c->GlyphKey);
      if (same != build.Built.end()) {
        // The glyph was made for an earlier character already.
        const TCharVector& model = *Characters[same->second];
        c->Polygon->Assign(model.Polygon.get());
        c->SavedPoints = model.SavedPoints;
        c->SavedNormals = model.SavedNormals;
        c->ScaledGlyph = model.ScaledGlyph;
        c->Glyph = model.Glyph;
        c->MinX = model.MinX;
        c->MinY = model.MinY;
        c->MaxX = model.MaxX;
        c->MaxY = model.MaxY;
        c->HalfWidth = model.HalfWidth;
        c->HalfHeight = model.HalfHeight;
      } else {
        OutlineToPolygon(GlyphOutline(g.Font, g), *c->Polygon);
        c->Polygon->Closed = true;
        // With the winding rule, glyph parts of a cluster that overlap and run in the same
        // direction fill together and do not cut holes into each other.
        c->Polygon->FillMode = pfWinding;
        c->ComputeBounds();
        c->ScaledGlyph = GlyphMetricsOf(g.Font, g, TFixedRect{c->MinX, c->MinY, c->MaxX, c->MaxY});
        if (FixedScale == FixedOne) {
          c->Glyph = c->ScaledGlyph;
        } else {
          // The layout works at the font's own size: the same glyph, flattened
          // there for its box, with its advance there.
          QRawFont own = g.Font;
          // Only the size changes, so the glyph indexes stay valid. The offsets are in pixels and
          // must shrink or grow with the font.
          own.setPixelSize(build.OwnSize);
          TGlyphSource atOwnSize = g;
          for (QPointF& offset : atOwnSize.Offsets) offset *= build.Ratio;
          TVectorTextPolygon32 polygon;
          OutlineToPolygon(GlyphOutline(own, atOwnSize), polygon);
          c->Glyph = GlyphMetricsOf(own, atOwnSize, BoxOf(polygon));
        }
        c->Polygon->BuildNormals();
        // Drawing moves the polygon's points in place. This copy is what each drawing starts from,
        // so it has to be taken after the centring.
        c->SavedPoints = c->Polygon->Points();
        c->SavedNormals = c->Polygon->Normals();
        // The index this character is about to take; it is appended right after.
        build.Built.emplace(c->GlyphKey, Characters.size());
      }
    }
    Characters.push_back(std::move(c));
  }
}

void TVectorText::PlaceLine(std::size_t lineStart, std::size_t lineEnd) {
  // Lines of a shaped paragraph that holds right-to-left text are placed in
  // the visual order of Qt's shaping of the line itself.
  if (lineStart >= lineEnd || !GuiRunning()) return;
  // A line opened by a carriage return begins with that break character, which has no place in the
  // visual order.
  std::size_t first = lineStart;
  while (first < lineEnd && Characters[first]->Kind == ckLineBreak) ++first;
  if (first >= lineEnd || FParagraphOf[first] < 0) return;
  const TParagraph& paragraph = FParagraphs[std::size_t(FParagraphOf[first])];
  if (!paragraph.Shaped) return;
  // A left-to-right paragraph is reordered too when this line holds a right-to-left letter.
  bool anyRightToLeft = paragraph.RightToLeft;
  for (std::size_t i = first; i < lineEnd && !anyRightToLeft; ++i) {
    const QChar::Direction d = QChar::direction(Characters[i]->CharCode);
    anyRightToLeft = d == QChar::DirR || d == QChar::DirAL;
  }
  if (!anyRightToLeft) return;

  const int base = FUtf16Start[first];
  const QString text = QString::fromStdU16String(FUtf16.substr(std::size_t(base), std::size_t(FUtf16Start[lineEnd] - base)));
  std::vector<int> starts;
  for (std::size_t i = first; i <= lineEnd; ++i) starts.push_back(FUtf16Start[i] - base);
  // Shaping at the scaled size supplies only the order of the characters; their distances come
  // from the advances at the font's own size.
  const QFont font = MakeTextFont(MatchFontFamily(FFont.Name, FFont.Style.ToByte()), FFont,
                                  PixelSize(FixedToFloat(FixedScale)));
  const std::vector<TGlyphSource> shaped = ShapeRun(text, starts, font, paragraph.RightToLeft);

  std::vector<std::size_t> order;
  // Becomes the smallest X that Layout assigned, so the reordered line begins where the logical
  // one did.
  std::int64_t x = std::numeric_limits<std::int64_t>::max();
  for (std::size_t i = first; i < lineEnd; ++i) {
    TCharVector& c = *Characters[i];
    if (!c.Visible) continue;
    x = std::min<std::int64_t>(x, c.X);
    order.push_back(i);
  }
  if (order.empty()) return;
  // Stable, because members of a cluster have the same shaped position and must keep their order
  // in the text. Three right-to-left letters with advance 10, placed at 0, 10 and 20, end up at
  // 20, 10 and 0.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return shaped[a - first].ShapedX < shaped[b - first].ShapedX; });
  for (std::size_t i : order) {
    TCharVector& c = *Characters[i];
    c.X = ClampFixed(x);
    x += c.Glyph.CellIncX;
  }
}

TFixedRect TVectorText::Layout(TFixed Width) {
  // First, since the wrapping below needs the line height. Then the steps depend on each other in
  // this order: wrap in text order, reorder lines visually, measure the extent, align, scale.
  RefreshMetrics();
  const std::size_t count = Characters.size();
  if (FixedScale <= 0) {
    for (auto& c : Characters) c->Visible = false;
    return {};
  }
  std::int64_t width = Width;
  // Width is in target pixels but the lines are wrapped at the font's own size: 300 at scale 1.5
  // allows 200. A LayoutWidth other than zero is already in that size and takes precedence.
  if (FixedScale != FixedOne) {
    if (LayoutWidth != 0)
      width = LayoutWidth;
    else
      width = std::min<std::int64_t>((std::int64_t(Width) << 16) / FixedScale, INT32_MAX);
  }
  const std::int64_t lineHeight = Metrics.Height;
  std::int64_t x = 0, y = 0;
  // The index of the first character of each line. The character count is appended after the loop,
  // so line l spans lineStarts[l] up to lineStarts[l + 1].
  std::vector<std::size_t> lineStarts{0};
  bool firstVisible = true;
  bool lineHasVisible = false;
  for (std::size_t i = 0; i < count; ++i) {
    TCharVector& c = *Characters[i];
    if (c.Kind == ckLineBreak) {
      // The break is stored at the end of the line it closes, although it counts as the first
      // character of the next.
      c.X = ClampFixed(x);
      c.Y = ClampFixed(y);
      c.Visible = false;
      lineStarts.push_back(i);
      x = 0;
      y += lineHeight;
      lineHasVisible = false;
      continue;
    }
    c.Visible = true;
    // A character drawn with the one before it never starts a line, and a
    // line takes at least one character, however narrow the width.
    const bool joined = c.Glyph.CellIncX == 0 && c.Polygon->Points().front().empty() && c.Kind == ckCharacter;
    // A width of zero or less turns wrapping off.
    if (width > 0 && lineHasVisible && !joined) {
      bool wrap = false;
      if (c.Kind == ckSpace || (i > 0 && Characters[i - 1]->Kind == ckHyphen)) {
        // Looks ahead over the word that follows, up to the next space, hyphen or break, so the
        // word moves to the next line as a whole. With width 100, x 70, a space of 5 and three
        // letters 10 wide, the third letter needs 95 + 10 + 1 = 106, and the line wraps at the
        // space.
        std::int64_t wx = x;
        for (std::size_t j = i; j < count;) {
          const TCharVector& w = *Characters[j];
          if (wx + w.Glyph.OriginX + w.Glyph.BlackBoxX + FixedOne > width) {
            wrap = true;
            break;
          }
          wx += w.Glyph.CellIncX;
          if (++j >= count || Characters[j]->Kind != ckCharacter) break;
        }
      } else {
        // Within a word the break comes where the glyph no longer fits, which splits a word longer
        // than the line.
        wrap = x + c.Glyph.OriginX + c.Glyph.BlackBoxX + FixedOne > width;
      }
      if (wrap) {
        lineStarts.push_back(i);
        x = 0;
        y += lineHeight;
        lineHasVisible = false;
        // A space that causes the wrap is hidden and takes no room, so the next word starts at the
        // line's left edge.
        c.Visible = c.Kind != ckSpace;
      }
    }
    if (!c.Visible) {
      c.X = ClampFixed(x);
      c.Y = ClampFixed(y);
      continue;
    }
    // Applies to the first visible character of the whole text: an origin of -2 moves it to x = 2,
    // so its ink begins at 0.
    if (firstVisible) {
      firstVisible = false;
      if (c.Glyph.OriginX < 0) x -= c.Glyph.OriginX;
    }
    c.X = ClampFixed(x);
    c.Y = ClampFixed(y);
    lineHasVisible = true;
    x += c.Glyph.CellIncX;
  }
  lineStarts.push_back(count);

  // Must come before the extent and the alignment, as both read the X values it may change.
  for (std::size_t l = 0; l + 1 < lineStarts.size(); ++l) PlaceLine(lineStarts[l], lineStarts[l + 1]);

  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  for (const auto& c : Characters) {
    if (!c->Visible) continue;
    // One pixel of room on each side of the ink, since antialiased edges can touch the
    // neighbouring pixel.
    const std::int64_t boxLeft = std::int64_t(c->X) + c->Glyph.OriginX - FixedOne;
    const std::int64_t boxRight = std::int64_t(c->X) + c->Glyph.OriginX + c->Glyph.BlackBoxX + FixedOne;
    const std::int64_t boxTop =
        std::int64_t(c->Y) + Metrics.Ascent + c->Glyph.OriginY - c->Glyph.BlackBoxY - FixedOne;
    const std::int64_t boxBottom = std::int64_t(c->Y) + c->Glyph.OriginY + lineHeight + FixedOne;
    if (!any) {
      left = boxLeft, top = boxTop, right = boxRight, bottom = boxBottom;
      any = true;
    }
    left = std::min(left, boxLeft);
    top = std::min(top, boxTop);
    right = std::max(right, boxRight);
    bottom = std::max(bottom, boxBottom);
  }

  if (Alignment == vtaRight || Alignment == vtaCenter) {
    std::vector<std::int64_t> lineWidths;
    for (std::size_t l = 0; l + 1 < lineStarts.size(); ++l) {
      std::int64_t lineWidth = 0;
      // The greatest right end counts and not that of the last character, which need not be
      // rightmost after reordering. Spaces are left out, so trailing ones do not push the text
      // aside.
      for (std::size_t i = lineStarts[l]; i < lineStarts[l + 1]; ++i) {
        const TCharVector& c = *Characters[i];
        if (c.Visible && (c.Kind == ckCharacter || c.Kind == ckHyphen))
          lineWidth = std::max(lineWidth, std::int64_t(c.X) + c.Glyph.CellIncX);
      }
      lineWidths.push_back(lineWidth);
    }
    // Without a wrap width the lines align within the widest.
    const std::int64_t reference =
        width > 0 ? width : (lineWidths.empty() ? 0 : *std::max_element(lineWidths.begin(), lineWidths.end()));
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    for (std::size_t l = 0; l + 1 < lineStarts.size(); ++l) {
      std::int64_t offset = reference - lineWidths[l];
      if (Alignment == vtaCenter) offset /= 2;
      // The widest line has the smallest offset, and the extent moves by that. Lines of 80 and 50
      // aligned right within 100 move by 20 and 50; the extent moves by 20 and ends at the right
      // edge.
      smallest = std::min(smallest, offset);
      for (std::size_t i = lineStarts[l]; i < lineStarts[l + 1]; ++i)
        Characters[i]->X = ClampFixed(std::int64_t(Characters[i]->X) + offset);
    }
    if (any && smallest != std::numeric_limits<std::int64_t>::max()) {
      left += smallest;
      right += smallest;
    }
  }

  TFixedRect extent{ClampFixed(left), ClampFixed(top), ClampFixed(right), ClampFixed(bottom)};
  // From here on positions are in target pixels and match ScaledGlyph and ScaledMetrics: an X of
  // 40 at scale 1.5 becomes 60.
  if (FixedScale != FixedOne) {
    for (auto& c : Characters) {
      c->X = FixedMul(c->X, FixedScale);
      c->Y = FixedMul(c->Y, FixedScale);
    }
    extent = {FixedMul(extent.Left, FixedScale), FixedMul(extent.Top, FixedScale), FixedMul(extent.Right, FixedScale),
              FixedMul(extent.Bottom, FixedScale)};
  }
  return extent;
}

TOwnedObject<TRectList> TVectorText::Draw(TFixed X, TFixed Y, bool MeasureOnly, TFixed Width, TBitmap32* Target) {
  TOwnedObject<TRectList> list(NewObject<TRectList>());
  // Width matters only when the layout is made. While LayoutValid holds, the stored positions are
  // used and X and Y merely move them.
  if (!LayoutValid) {
    TFixed width = Width;
    // Room for the pixels the effect adds beside the glyphs.
    const TFixed reduction = Style == vtsOutlined || Style == vtsEmbossed ? FixedOne
                             : Style == vtsShadow                         ? 2 * FixedOne
                                                                          : 0;
    // Stays at least one raw unit, because zero would switch wrapping off.
    if (width > 0) width = std::max<TFixed>(width - reduction, 1);
    Bounds = Layout(width);
    LayoutValid = true;
    list->Add(RoundOut(Bounds, X, Y));
    if (MeasureOnly) return list;
  } else if (MeasureOnly) {
    list->Add(RoundOut(Bounds, X, Y));
    return list;
  }
  if (Target == nullptr || Target->Empty() || FixedScale <= 0) return list;
  const auto alphaOf = [this](TColor32 color) {
    // Opacity multiplies the colour's own alpha: 128 with alpha 128 gives 64.
    return static_cast<std::uint8_t>(std::lround(Opacity / 255.0 * AlphaComponent(color)));
  };
  const TColor32 fill = SetAlpha(TextColor, alphaOf(TextColor));
  const TColor32 effect = SetAlpha(EffectColor, alphaOf(EffectColor));
  // Characters without points, such as spaces and the later members of a cluster, are passed over.
  for (auto& c : Characters)
    if (c->Visible && !c->SavedPoints.empty() && !c->SavedPoints.front().empty())
      DrawCharacter(*c, X, Y, Target, fill, effect, *list);
  return list;
}

TOwnedObject<TRectList> TVectorText::DrawInRect(const TFixedRect& R, TBitmap32* Target, bool MeasureOnly) {
  // The extra pixel balances the one that the wrap test adds: in a rectangle 100 wide, ink that
  // ends at 100 still fits. The rectangle's bottom is not used, so taller text runs past it.
  return Draw(R.Left, R.Top, MeasureOnly, ClampFixed(std::int64_t(R.Right) - R.Left + FixedOne), Target);
}

void TVectorText::DrawStyled(TVectorTextPolygon32& polygon, TBitmap32& target, TColor32 fill, TColor32 effect,
                             std::int32_t embossStrength) {
  // Moves the polygon in place. The shadow case leaves it two pixels up and left, so callers
  // restore the saved points before using it again.
  switch (Style) {
    case vtsOutlined:
      // The edge is drawn at the glyph's place and one pixel up and left, then the fill covers the
      // inner part of both.
      polygon.DrawEdge(target, effect);
      polygon.Offset(-FixedOne, -FixedOne);
      polygon.DrawEdge(target, effect);
      polygon.Offset(FixedOne, FixedOne);
      polygon.DrawFill(target, fill);
      break;
    case vtsEmbossed:
      polygon.DrawFill(target, fill);
      EmbossPolygon(&target, polygon, embossStrength, -45);
      break;
    case vtsShadow:
      // The polygon arrives at the shadow's place, two pixels down and right. The face is drawn
      // second, on top, at the glyph's own place.
      polygon.DrawFill(target, effect);
      polygon.Offset(-2 * FixedOne, -2 * FixedOne);
      polygon.DrawFill(target, fill);
      break;
    default:
      polygon.DrawFill(target, fill);
      break;
  }
}

void TVectorText::DrawCharacter(TCharVector& c, TFixed X, TFixed Y, TBitmap32* Target, TColor32 fill,
                                TColor32 effect, TRectList& list) {
  const TGlyphMetrics& g = c.ScaledGlyph;
  // A prepared bitmap is upright and at the built size, so it cannot serve under a matrix.
  if (!UseMatrix) {
    if (TCharBitmap* cached = CharBitmaps.Find(c.GlyphKey); cached != nullptr && cached->Bitmap) {
      const std::int32_t px = FixedRound(std::int64_t(X) + c.X + g.OriginX + cached->OffsetX);
      const std::int32_t py =
          FixedRound(std::int64_t(Y) + c.Y + g.OriginY + cached->OffsetY + ScaledMetrics.Ascent - g.BlackBoxY);
      TBitmap32& bitmap = *cached->Bitmap;
      // The bitmap was painted without Opacity, which is applied here for each drawing.
      bitmap.SetMasterAlpha(Opacity);
      bitmap.SetCombineMode(Target->CombineMode());
      Target->Draw(px, py, &bitmap);
      list.Add(Rect(px, py, px + bitmap.Width(), py + bitmap.Height()));
      return;
    }
  }
  TVectorTextPolygon32& polygon = *c.Polygon;
  // Starts from the centred outline, whatever an earlier drawing left in the polygon.
  polygon.Points() = c.SavedPoints;
  polygon.Antialiased = Antialiased;
  // The centre of the glyph's box, since the polygon is centred on the origin. Vertically, ascent
  // 15, origin 2, box height 12 and half height 6 give 11: the box runs from 5 to 17, two below
  // the baseline at 15.
  std::int64_t tx = std::int64_t(c.X) + c.HalfWidth + g.OriginX;
  std::int64_t ty = std::int64_t(c.Y) + c.HalfHeight + ScaledMetrics.Ascent + g.OriginY - g.BlackBoxY;
  // DrawStyled draws the shadow first and then steps back by the same two pixels for the face.
  if (Style == vtsShadow) {
    tx += 2 * FixedOne;
    ty += 2 * FixedOne;
  }
  TFixedRect box{-c.HalfWidth, -c.HalfHeight, c.HalfWidth, c.HalfHeight};
  TFixedRect placed;
  if (UseMatrix) {
    // The character's place within the text goes in before Matrix, the text's X and Y after it.
    TFloatMatrix m = IdentityMatrix;
    TranslateMatrix(m, float(FixedToFloat(ClampFixed(tx))), float(FixedToFloat(ClampFixed(ty))));
    m = Mult(Matrix, m);
    TranslateMatrix(m, float(FixedToFloat(X)), float(FixedToFloat(Y)));
    const TFixedMatrix fm = FixedMatrixOf(m);
    for (TArrayOfFixedPoint& contour : polygon.Points()) TransformFixedPoints(contour, fm);
    // The bounds of the transformed box, which serve the visibility test and the reported
    // rectangle.
    TransformRectBounds(box, fm, placed);
  } else {
    const TFixed dx = ClampFixed(tx + X), dy = ClampFixed(ty + Y);
    polygon.Offset(dx, dy);
    placed = {ClampFixed(std::int64_t(box.Left) + dx), ClampFixed(std::int64_t(box.Top) + dy),
              ClampFixed(std::int64_t(box.Right) + dx), ClampFixed(std::int64_t(box.Bottom) + dy)};
  }
  const TRect r = RoundOut(placed, 0, 0);
  if (r.Right <= 0 || r.Bottom <= 0 || r.Left >= Target->Width() || r.Top >= Target->Height()) return;
  // Embossing fades with the text: full alpha gives 100, alpha 128 gives 50.
  const std::int32_t strength = static_cast<std::int32_t>(std::lround(AlphaComponent(fill) / 255.0 * 100));
  DrawStyled(polygon, *Target, fill, effect, strength);
  // Widens the reported rectangle by the pixels the effect puts outside the glyph's box.
  const std::int32_t grow = Style == vtsShadow ? 2 : Style == vtsOutlined || Style == vtsEmbossed ? 1 : 0;
  list.Add(Rect(r.Left - grow, r.Top - grow, r.Right + grow, r.Bottom + grow));
}

// Optional preparation after SetText: it paints each different glyph once, with the current style
// and colours, and DrawCharacter then copies the bitmaps. Keys already in the list are left alone.
void TVectorText::BuildCharBitmaps() {
  for (auto& item : Characters) {
    TCharVector& c = *item;
    if (c.SavedPoints.empty() || c.SavedPoints.front().empty() || c.GlyphKey.empty()) continue;
    if (CharBitmaps.Find(c.GlyphKey) != nullptr) continue;
    const TFixed margin = Style == vtsOutlined ? 4 * FixedOne : Style == vtsShadow ? 3 * FixedOne : FixedOne;
    // Where the glyph's box lies in the bitmap.
    const TFixed inset = Style == vtsOutlined ? FixedOne : 0;
    const std::int32_t width = FixedCeil(std::int64_t(c.ScaledGlyph.BlackBoxX) + margin);
    const std::int32_t height = FixedCeil(std::int64_t(c.ScaledGlyph.BlackBoxY) + margin);
    if (std::int64_t(width) * height > kMaxCharBitmapPixels) continue;
    auto* entry = NewObject<TCharBitmap>();
    // The list owns the entry from here on; the pointer only serves to fill it in.
    CharBitmaps.Add(entry);
    entry->CharCode = c.CharCode;
    entry->GlyphKey = c.GlyphKey;
    entry->OffsetX = -inset;
    entry->OffsetY = -inset;
    entry->Bitmap.reset(NewObject<TBitmap32>());
    TBitmap32& bitmap = *entry->Bitmap;
    bitmap.SetSize(width, height);
    bitmap.Clear(clTransparent32);
    bitmap.SetDrawMode(dmBlend);
    bitmap.SetCombineMode(cmMerge);
    TVectorTextPolygon32& polygon = *c.Polygon;
    polygon.Points() = c.SavedPoints;
    polygon.Antialiased = Antialiased;
    // For a shadow the polygon starts two pixels in, and DrawStyled moves the face back to the
    // bitmap's corner.
    const TFixed shift = Style == vtsShadow ? 2 * FixedOne : inset;
    polygon.Offset(ClampFixed(std::int64_t(c.HalfWidth) + shift), ClampFixed(std::int64_t(c.HalfHeight) + shift));
    DrawStyled(polygon, bitmap, TextColor, EffectColor, 250);
    // DrawStyled may have moved the points, and the polygon still belongs to the character.
    polygon.Points() = c.SavedPoints;
  }
}

// --- TComplexVectorTextEffect ---

namespace {

// The name comes from the stream being read. Only a registered, non-abstract descendant of
// TVectorTextEffect is accepted; any other name gives null and the slot stays empty.
const TClass* EffectClassNamed(const std::string& name) {
  const TClass* cls = GetClass(name);
  if (cls == nullptr || !cls->InheritsFrom(ClassOf<TVectorTextEffect>()) || cls->IsAbstract()) return nullptr;
  return cls;
}

}  // namespace

void TComplexVectorTextEffect::Assign(TComplexVectorTextEffect* source) {
  // Assigning null or the object itself changes nothing.
  if (source == nullptr || source == this) return;
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  // What an effect could not write reads back as far as it goes.
  source->SaveToStream(memory.get());
  // Back to the start, so that reading begins with what was just written.
  memory->SetPosition(0);
  LoadFromStream(memory.get());
}

TOwnedObject<TComplexVectorTextEffect> TComplexVectorTextEffect::Clone() {
  // Created from the runtime class, so a descendant is cloned as its own class. The caller owns
  // the copy.
  TOwnedObject<TComplexVectorTextEffect> copy(CreateAs<TComplexVectorTextEffect>(ClassType()));
  copy->Assign(this);
  return copy;
}

bool TComplexVectorTextEffect::WriteData(TOrvStreamWinTypes* stream) {
  // Writes the name, then one subchunk each for EffectA and EffectB. An effect that fails makes
  // the result false but does not keep the other from being written.
  try {
    bool result = true;
    stream->WriteString(Name);
    for (TVectorTextEffect* effect : {EffectA.get(), EffectB.get()}) {
      // Written for an empty slot too: ReadData tells the effects apart by their order alone.
      stream->BeginWriteSubChunk();
      if (effect != nullptr) {
        stream->WriteString(effect->ClassName());
        if (!effect->WriteData(stream)) result = false;
      }
      stream->EndWriteSubChunk();
    }
    return result;
  } catch (...) {
    return false;
  }
}

bool TComplexVectorTextEffect::ReadData(TOrvStreamWinTypes* stream) {
  // Both slots are emptied first, so after a failed read no effect of the former state remains.
  EffectA.reset();
  EffectB.reset();
  try {
    bool result = true;
    Name = stream->GetString();
    for (TOwnedObject<TVectorTextEffect>* slot : {&EffectA, &EffectB}) {
      // An empty subchunk stands for an empty slot.
      if (stream->BeginReadSubChunk() > 0) {
        try {
          // An unknown class leaves the slot empty without counting as a failure.
          if (const TClass* cls = EffectClassNamed(stream->GetString())) {
            slot->reset(CreateAs<TVectorTextEffect>(cls));
            if (!(*slot)->ReadData(stream)) {
              slot->reset();
              result = false;
            }
          }
        } catch (...) {
          // A half-read effect is dropped and the subchunk closed before the exception goes on, so
          // chunk begins and ends stay paired for the caller. The outer handler turns the
          // exception into false.
          slot->reset();
          stream->EndReadSubChunk();
          throw;
        }
      }
      stream->EndReadSubChunk();
    }
    return result;
  } catch (...) {
    return false;
  }
}

bool TComplexVectorTextEffect::SaveToStream(TStream* stream) {
  try {
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(stream, omEmbedded));
    container->SetFileType(VectorTextEffectFileType);
    container->SetFileVersion(VectorTextEffectFileVersion);
    const bool result = WriteData(container.get());
    // Closed inside the try, so an exception from it also ends in false.
    container->Close();
    return result;
  } catch (...) {
    return false;
  }
}

bool TComplexVectorTextEffect::LoadFromStream(TStream* stream) {
  try {
    TOwnedObject<TOrvStreamWinTypes> container(NewObject<TOrvStreamWinTypes>(stream, omEmbeddedRead));
    container->SetFileType(VectorTextEffectFileType);
    container->SetFileVersion(VectorTextEffectFileVersion);
    return ReadData(container.get());
  } catch (...) {
    return false;
  }
}

bool TComplexVectorTextEffect::SaveToFile(const std::string& fileName) {
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omCreate));
    file->SetFileType(VectorTextEffectFileType);
    file->SetFileVersion(VectorTextEffectFileVersion);
    // The file form wraps the data in a chunk of its own, which LoadFromContainer looks for; the
    // stream form has no such chunk.
    file->BeginWriteChunk(VectorTextEffectChunk);
    const bool result = WriteData(file.get());
    file->EndWriteChunk();
    // An incomplete write is abandoned before the file is closed.
    if (!result) file->Abandon();
    file->Close();
    return result;
  } catch (...) {
    return false;
  }
}

bool TComplexVectorTextEffect::LoadFromContainer(TOrvStreamWinTypes* container) {
  // Another type or version is refused before anything is read, so the present effects stay.
  if (container->GetFileType() != VectorTextEffectFileType ||
      container->GetFileVersion() != VectorTextEffectFileVersion)
    return false;
  bool result = true;
  try {
    // Each chunk takes at least its header's bytes: a count the data do not
    // hold ends in an error, not a long loop.
    for (std::int32_t i = 0; i < container->ChunkCount(); ++i) {
      TChunkHeader header;
      container->BeginReadChunk(header);
      try {
        // Chunks with another id are passed over. If several effect chunks follow each other, the
        // last one read stays.
        if (header.Id == VectorTextEffectChunk && !ReadData(container)) result = false;
      } catch (...) {
        container->EndReadChunk();
        throw;
      }
      container->EndReadChunk();
    }
  } catch (...) {
    return false;
  }
  return result;
}

bool TComplexVectorTextEffect::LoadFromFile(const std::string& fileName, const std::string& name) {
  bool result = false;
  try {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(fileName, omRead));
    result = LoadFromContainer(file.get());
  } catch (...) {
    return false;
  }
  // Replaces the name read from the data: the given one, or else the file name without folder and
  // extension, so "glow.dat" gives "glow". This also happens when the content was refused, but not
  // after an exception.
  Name = !name.empty() ? name : std::filesystem::path(fileName).stem().string();
  return result;
}
