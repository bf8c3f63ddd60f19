// The vector text renderer: its glyphs against QPainter's own text, the
// layout rules, the styles, missing fonts and characters, the character
// bitmaps, and the effect container with its file.
#include "framework/FontTools.h"
#include "framework/TempFolder.h"
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/MemoryStream.h"
#include "pictures/Bitmap32.h"
#include "slideshow/VectorText.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kHebrew = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d";
constexpr const char* kArabic =
    "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85";

bool HasFamily(const char* family) { return MatchFontFamily(family, 0) == family; }

#define REQUIRE_FONTS()                                                                                \
  if (!HasFamily("Liberation Sans") || !HasFamily("DejaVu Sans")) {                                    \
    GTEST_SKIP() << "the Liberation and DejaVu fonts are missing (fonts-liberation2, fonts-dejavu-core)"; \
  }

// A renderer of family at a character height of pixels.
void Prepare(TVectorText& text, const std::string& family, std::int32_t pixels, std::uint8_t style = vtsPlain) {
  text.SetFontName(family);
  text.GetFont().SetHeight(-pixels);
  text.SetStyle(style);
}

// Coverage of white text on black (the red channel) against a reference.
struct TCoverage {
  std::int64_t Ours = 0;
  std::int64_t Reference = 0;
  std::int64_t Difference = 0;
  // Pixels nearly full in one image and nearly empty in the other: more
  // than an edge's difference.
  int Solid = 0;
};

TCoverage Compare(const TBitmap32& ours, const QImage& reference) {
  TCoverage result;
  for (int y = 0; y < ours.Height(); ++y)
    for (int x = 0; x < ours.Width(); ++x) {
      const int a = RedComponent(ours.Pixel(x, y));
      const int b = qRed(reference.pixel(x, y));
      result.Ours += a;
      result.Reference += b;
      result.Difference += std::abs(a - b);
      if ((a > 200 && b < 56) || (b > 200 && a < 56)) ++result.Solid;
    }
  return result;
}

TCoverage Compare(const TBitmap32& ours, const TBitmap32& other) {
  TCoverage result;
  for (int y = 0; y < ours.Height(); ++y)
    for (int x = 0; x < ours.Width(); ++x) {
      const int a = RedComponent(ours.Pixel(x, y));
      const int b = RedComponent(other.Pixel(x, y));
      result.Ours += a;
      result.Reference += b;
      result.Difference += std::abs(a - b);
      if ((a > 200 && b < 56) || (b > 200 && a < 56)) ++result.Solid;
    }
  return result;
}

// QPainter's text at the same font and pixel size, kerning and hinting off,
// its baseline where the renderer puts it.
QImage Reference(const std::string& family, int pixels, const std::string& text, int width, int height,
                 int baseline) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  QFont font(QString::fromStdString(MatchFontFamily(family, 0)));
  font.setPixelSize(pixels);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QPointF(0, baseline), QString::fromStdString(text));
  return image;
}

std::unique_ptr<TBitmap32> Canvas(std::int32_t width, std::int32_t height) {
  auto bitmap = std::make_unique<TBitmap32>();
  bitmap->SetSize(width, height);
  bitmap->Clear(clBlack32);
  return bitmap;
}

// The visible characters of each laid-out line (by their Y), in the order
// they stand from left to right.
std::vector<std::u32string> Lines(const TVectorText& text) {
  std::map<TFixed, std::vector<const TCharVector*>> byLine;
  for (const auto& c : text.Characters)
    if (c->Visible) byLine[c->Y].push_back(c.get());
  std::vector<std::u32string> lines;
  for (auto& [y, chars] : byLine) {
    std::stable_sort(chars.begin(), chars.end(), [](auto* a, auto* b) { return a->X < b->X; });
    std::u32string line;
    for (const TCharVector* c : chars) line += c->CharCode;
    lines.push_back(line);
  }
  return lines;
}

std::int64_t RightEnd(const TCharVector& c) { return std::int64_t(c.X) + c.Glyph.OriginX + c.Glyph.BlackBoxX; }

// Every line starts at x 0; after its first character every character ends
// (plus the pixel of the wrap test) within width.
void ExpectLinesFit(const TVectorText& text, std::int64_t width) {
  std::map<TFixed, TFixed> starts;
  for (const auto& c : text.Characters)
    if (c->Visible) starts.try_emplace(c->Y, c->X).first->second = std::min(starts[c->Y], c->X);
  for (const auto& [y, x] : starts) EXPECT_EQ(x, 0) << "line at " << y / 65536.0;
  for (const auto& c : text.Characters)
    if (c->Visible && c->X != starts[c->Y]) {
      EXPECT_LE(RightEnd(*c) + FixedOne, width) << char(c->CharCode);
    }
}

// --- glyphs ---

// Style 0 against QPainter's text: differences only at edges (the outline
// is flattened by halving and Qt may round glyph positions to pixels), the
// same amount of ink, and right-to-left text in its visual order.
TEST(VectorText, PlainTextCoversWhatQPainterCovers) {
  REQUIRE_FONTS();
  const struct {
    const char* Family;
    std::string Text;
  } cases[] = {{"Liberation Sans", "Hamburg 1974, Quark"},
               {"Liberation Serif", "Bergwerk & Wasser"},
               {"Liberation Mono", "Mono {[x]} 42"},
               {"DejaVu Sans", "DejaVu Glyphen"},
               {"DejaVu Sans", kHebrew},
               {"DejaVu Sans", kArabic},
               {"DejaVu Sans", std::string("Hello ") + "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d" + " world"}};
  for (const auto& c : cases) {
    TVectorText text;
    Prepare(text, c.Family, 32);
    text.SetText(c.Text);
    const auto oursHolder = Canvas(520, 60);
    TBitmap32& ours = *oursHolder;
    text.Draw(0, 0, false, 0, &ours);
    const QImage reference = Reference(c.Family, 32, c.Text, 520, 60, text.ScaledMetrics.Ascent >> 16);
    const TCoverage coverage = Compare(ours, reference);
    EXPECT_EQ(coverage.Solid, 0) << c.Family << ": " << c.Text;
    EXPECT_NEAR(double(coverage.Ours) / double(coverage.Reference), 1.0, 0.03) << c.Text;
    EXPECT_LT(double(coverage.Difference) / double(coverage.Reference), 0.2) << c.Text;
  }
}

TEST(VectorText, OutlinesBecomeClosedContoursOfAGlyphSizedBox) {
  REQUIRE_FONTS();
  TVectorText text;
  Prepare(text, "Liberation Sans", 40);
  text.SetText("O I");
  ASSERT_EQ(text.Characters.size(), 3u);
  const TCharVector& o = *text.Characters[0];
  // Two closed contours, centred on the origin.
  ASSERT_EQ(o.SavedPoints.size(), 2u);
  for (const auto& contour : o.SavedPoints) {
    ASSERT_GT(contour.size(), 8u);
    EXPECT_EQ(contour.front(), contour.back());
  }
  EXPECT_EQ(o.HalfWidth, (o.MaxX - o.MinX) / 2);
  EXPECT_EQ(o.ScaledGlyph.BlackBoxX, o.MaxX - o.MinX);
  EXPECT_EQ(o.ScaledGlyph.OriginY, o.MaxY);
  // Halving ends once the three legs of a piece are 8 pixels together: an
  // "O" 40 pixels high needs more than its four quadrants' ends.
  EXPECT_GT(o.SavedPoints[0].size(), 12u);
  // A space has no outline, but its advance.
  const TCharVector& space = *text.Characters[1];
  EXPECT_EQ(space.Kind, ckSpace);
  EXPECT_TRUE(space.SavedPoints.empty() || space.SavedPoints.front().empty());
  EXPECT_GT(space.Glyph.CellIncX, 0);
  // The same glyph twice is built once and shared.
  text.SetText("OO");
  EXPECT_EQ(text.Characters[0]->SavedPoints, text.Characters[1]->SavedPoints);
  EXPECT_EQ(text.Characters[0]->GlyphKey, text.Characters[1]->GlyphKey);
}

TEST(VectorText, MissingFontsAndCharactersStillLayOutAndDraw) {
  REQUIRE_FONTS();
  TVectorText arial, twin;
  Prepare(arial, "Arial", 32);
  Prepare(twin, "Liberation Sans", 32);
  arial.SetText("Metrisch gleich");
  twin.SetText("Metrisch gleich");
  arial.Draw(0, 0, true, 0, nullptr);
  twin.Draw(0, 0, true, 0, nullptr);
  ASSERT_EQ(arial.Characters.size(), twin.Characters.size());
  for (std::size_t i = 0; i < arial.Characters.size(); ++i) {
    EXPECT_EQ(arial.Characters[i]->X, twin.Characters[i]->X);
    EXPECT_EQ(arial.Characters[i]->GlyphKey, twin.Characters[i]->GlyphKey);
  }
  EXPECT_EQ(arial.Bounds, twin.Bounds);

  // An unknown family takes the default one; a character of a script the
  // font lacks takes a fallback glyph; one no font has still takes a place,
  // also inside a shaped right-to-left line (a Syriac letter among Arabic
  // ones: Qt stands in a box that names no family).
  for (const std::string& sample :
       {std::string("Unbekannt"), std::string("A\xe2\x88\x9e\xe4\xb8\xad B"), std::string("x\xee\x84\xa3y"),
        std::string("\xd9\x85\xd8\xb1\xdc\xa8\xd8\xa7")}) {
    TVectorText text;
    Prepare(text, "No Such Family Brisvue 8472", 32);
    text.SetText(sample);
    const auto canvasHolder = Canvas(300, 50);
    TBitmap32& canvas = *canvasHolder;
    TOwnedObject<TRectList> drawn = text.Draw(0, 0, false, 0, &canvas);
    EXPECT_GT(drawn->Count(), 1) << sample;
    EXPECT_GT(text.Bounds.Right, text.Bounds.Left) << sample;
    // Each character a place of its own, right to left in the Arabic line.
    const bool rightToLeft = sample[0] == '\xd9';
    for (std::size_t i = 1; i < text.Characters.size(); ++i) {
      const TFixed before = text.Characters[i - 1]->X, here = text.Characters[i]->X;
      EXPECT_GT(rightToLeft ? before : here, rightToLeft ? here : before) << sample << " " << i;
    }
  }
  TVectorText latinOnly;
  Prepare(latinOnly, "Liberation Sans", 32);
  latinOnly.SetText("\xe2\x99\x94");  // a chess king: DejaVu Sans has it, Liberation Sans not
  ASSERT_EQ(latinOnly.Characters.size(), 1u);
  EXPECT_FALSE(latinOnly.Characters[0]->SavedPoints.front().empty());
  EXPECT_EQ(latinOnly.Characters[0]->GlyphKey.rfind("DejaVu", 0), 0u) << latinOnly.Characters[0]->GlyphKey;
}

// Joined scripts: each character takes its shaped form, a ligature of
// shaped characters is one glyph (the second character has none and no
// advance), and equal codes in different forms keep different bitmaps.
TEST(VectorText, ShapedFormsAndLigatures) {
  REQUIRE_FONTS();
  TVectorText text;
  Prepare(text, "DejaVu Sans", 32);
  // beh alone, then beh beh beh joined; lam alef makes one glyph.
  text.SetText("\xd8\xa8 \xd8\xa8\xd8\xa8\xd8\xa8 \xd9\x84\xd8\xa7");
  ASSERT_EQ(text.Characters.size(), 8u);
  const auto key = [&](int i) { return text.Characters[std::size_t(i)]->GlyphKey; };
  EXPECT_NE(key(0), key(2));  // isolated, initial
  EXPECT_NE(key(2), key(3));  // initial, medial
  EXPECT_NE(key(3), key(4));  // medial, final
  EXPECT_FALSE(key(6).empty());
  EXPECT_TRUE(key(7).empty());
  EXPECT_EQ(text.Characters[7]->Glyph.CellIncX, 0);
  // Latin ligatures are not formed: one glyph per character.
  text.SetText("fi fl");
  for (int i : {0, 1, 3, 4}) EXPECT_FALSE(key(i).empty()) << i;

  // The cached bitmaps draw what the polygons draw.
  text.SetText(std::string(kArabic) + " " + kHebrew);
  const auto directHolder = Canvas(520, 60);
  TBitmap32& direct = *directHolder;
  text.Draw(0, 0, false, 0, &direct);
  text.BuildCharBitmaps();
  EXPECT_GT(text.CharBitmaps.Count(), 10);
  const auto cachedHolder = Canvas(520, 60);
  TBitmap32& cached = *cachedHolder;
  text.Draw(0, 0, false, 0, &cached);
  const TCoverage coverage = Compare(cached, direct);
  EXPECT_EQ(coverage.Solid, 0);
  EXPECT_NEAR(double(coverage.Ours) / double(coverage.Reference), 1.0, 0.05);
}

// --- layout ---

TEST(VectorText, LineBreaksAndWrapping) {
  REQUIRE_FONTS();
  TVectorText text;
  Prepare(text, "Liberation Sans", 20);
  text.SetText("A\r\nB");
  ASSERT_EQ(text.Characters.size(), 3u);
  EXPECT_EQ(text.LineBreakCount, 1);
  EXPECT_EQ(text.Characters[1]->Kind, ckLineBreak);
  text.Draw(0, 0, true, 0, nullptr);
  EXPECT_FALSE(text.Characters[1]->Visible);
  EXPECT_EQ(text.Characters[2]->X, 0);
  EXPECT_EQ(text.Characters[2]->Y, text.Metrics.Height);
  EXPECT_EQ(Lines(text), (std::vector<std::u32string>{U"A", U"B"}));

  // The right end of "aaa" and of "aaa bbb" on one line, for the widths.
  text.SetText("aaa bbb ccc-ddd");
  text.Draw(0, 0, true, 0, nullptr);
  EXPECT_EQ(Lines(text), (std::vector<std::u32string>{U"aaa bbb ccc-ddd"}));  // width 0: one line
  const std::int64_t afterB = RightEnd(*text.Characters[6]) + FixedOne;
  const std::int64_t afterHyphen = RightEnd(*text.Characters[11]) + FixedOne;
  const std::int64_t hyphenWord = afterHyphen - text.Characters[8]->X;
  const struct {
    std::int64_t Width;
    std::vector<std::u32string> Lines;
  } cases[] = {
      // At a space the next word moves down; the space is not drawn.
      {afterB + FixedOne, {U"aaa bbb", U"ccc-ddd"}},
      // After a hyphen the rest of the word may move down.
      {afterHyphen + FixedOne, {U"aaa bbb ccc-", U"ddd"}},
      {hyphenWord + FixedHalf, {U"aaa", U"bbb", U"ccc-", U"ddd"}},
  };
  for (const auto& c : cases) {
    text.InvalidateLayout();
    text.Draw(0, 0, true, TFixed(c.Width), nullptr);  // plain style: no reduction of the width
    EXPECT_EQ(Lines(text), c.Lines) << c.Width / 65536.0;
    // A wrapped line starts at x 0, also after a space that is not drawn,
    // and what follows the first character fits the width.
    ExpectLinesFit(text, c.Width);
  }
  EXPECT_FALSE(text.Characters[3]->Visible);  // the space at the wrap

  // A word wider than the line breaks where it must, one character at
  // least on each line.
  text.SetText("Donaudampfschiff");
  text.InvalidateLayout();
  text.Draw(0, 0, true, 3 * ::Fixed(20), nullptr);
  const std::vector<std::u32string> pieces = Lines(text);
  EXPECT_GE(pieces.size(), 3u);
  std::u32string joined;
  for (const auto& piece : pieces) {
    EXPECT_FALSE(piece.empty());
    joined += piece;
  }
  EXPECT_EQ(joined, U"Donaudampfschiff");
  ExpectLinesFit(text, 3 * ::Fixed(20));
  // Narrower than any character: each character on a line of its own, no
  // empty lines.
  text.InvalidateLayout();
  text.Draw(0, 0, true, FixedOne, nullptr);
  EXPECT_EQ(Lines(text).size(), 16u);
}

TEST(VectorText, ScaleDoublesPositionsWithTheSameBreaks) {
  REQUIRE_FONTS();
  TVectorText one, two;
  Prepare(one, "Liberation Sans", 20);
  Prepare(two, "Liberation Sans", 20);
  two.SetScale(2);
  const std::string sample = "Zwei Zeilen mit\r\numbrochenen Worten am Rand";
  one.SetText(sample);
  two.SetText(sample);
  one.Draw(0, 0, true, ::Fixed(150), nullptr);
  two.Draw(0, 0, true, ::Fixed(300), nullptr);
  EXPECT_EQ(Lines(one), Lines(two));
  EXPECT_GT(Lines(one).size(), 2u);
  for (std::size_t i = 0; i < one.Characters.size(); ++i) {
    EXPECT_EQ(two.Characters[i]->X, 2 * one.Characters[i]->X) << i;
    EXPECT_EQ(two.Characters[i]->Y, 2 * one.Characters[i]->Y) << i;
  }
  EXPECT_EQ(two.Bounds.Right, 2 * one.Bounds.Right);
  // The glyphs themselves are drawn at the scaled size.
  EXPECT_NEAR(double(two.Characters[0]->ScaledGlyph.BlackBoxY) / one.Characters[0]->ScaledGlyph.BlackBoxY, 2.0, 0.05);
  EXPECT_EQ(two.ScaledMetrics.Height, 2 * one.ScaledMetrics.Height);

  // A scale of 0 lays out nothing and draws nothing.
  TVectorText none;
  Prepare(none, "Liberation Sans", 20);
  none.SetScale(0);
  none.SetText("nichts");
  const auto canvasHolder = Canvas(100, 40);
    TBitmap32& canvas = *canvasHolder;
  TOwnedObject<TRectList> drawn = none.Draw(::Fixed(3), ::Fixed(4), false, ::Fixed(100), &canvas);
  ASSERT_EQ(drawn->Count(), 1);
  TRect r;
  drawn->GetRect(0, r);
  EXPECT_EQ(r, Rect(3, 4, 3, 4));
  EXPECT_EQ(canvas.Pixel(10, 20), clBlack32);
}

TEST(VectorText, RightAndCentredAlignmentMoveEachLineByItsOwnFreeWidth) {
  REQUIRE_FONTS();
  for (const std::uint8_t alignment : {vtaRight, vtaCenter}) {
    TVectorText text;
    Prepare(text, "Liberation Sans", 20);
    text.SetAlignment(alignment);
    text.SetText("kurz\rdie lange Zeile");
    const TFixed width = ::Fixed(400);
    text.Draw(0, 0, true, width, nullptr);
    // Each line's end from its last character: the free width moves it.
    std::map<TFixed, std::int64_t> lineStart, lineEnd;
    for (const auto& c : text.Characters) {
      if (!c->Visible) continue;
      lineStart.try_emplace(c->Y, c->X);
      lineStart[c->Y] = std::min<std::int64_t>(lineStart[c->Y], c->X);
      lineEnd[c->Y] = std::max<std::int64_t>(lineEnd[c->Y], std::int64_t(c->X) + c->Glyph.CellIncX);
    }
    ASSERT_EQ(lineEnd.size(), 2u);
    std::int64_t smallest = INT64_MAX;
    for (const auto& [y, end] : lineEnd) {
      const std::int64_t free = width - (end - lineStart[y]);
      const std::int64_t expected = alignment == vtaRight ? free : free / 2;
      EXPECT_NEAR(double(lineStart[y]), double(expected), 2.0) << int(alignment);
      smallest = std::min(smallest, expected);
    }
    // The extent moves by the smallest offset.
    TVectorText left;
    Prepare(left, "Liberation Sans", 20);
    left.SetText("kurz\rdie lange Zeile");
    left.Draw(0, 0, true, width, nullptr);
    EXPECT_NEAR(double(text.Bounds.Left), double(left.Bounds.Left + smallest), 2.0);
    EXPECT_NEAR(double(text.Bounds.Right), double(left.Bounds.Right + smallest), 2.0);
  }
}

TEST(VectorText, RightToLeftLinesAreWrappedLogicallyAndPlacedVisually) {
  REQUIRE_FONTS();
  TVectorText text;
  Prepare(text, "DejaVu Sans", 24);
  // Three Hebrew words: the first stands rightmost on its line.
  text.SetText(kHebrew + std::string(" \xd7\x90\xd7\x91"));
  text.Draw(0, 0, true, 0, nullptr);
  ASSERT_EQ(Lines(text).size(), 1u);
  EXPECT_GT(text.Characters[0]->X, text.Characters[3]->X);
  EXPECT_GT(text.Characters[3]->X, text.Characters[5]->X);
  EXPECT_GT(text.Characters[5]->X, text.Characters[10]->X);
  // Wrapped before the third word: the first line keeps the first two, in
  // visual order, starting at x 0 (alignment 0 is left for every script).
  std::int64_t twoWords = 2 * FixedOne;
  for (int i = 0; i < 9; ++i) twoWords += text.Characters[std::size_t(i)]->Glyph.CellIncX;
  text.InvalidateLayout();
  text.Draw(0, 0, true, TFixed(twoWords), nullptr);
  const std::vector<std::u32string> lines = Lines(text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], U"\u05D1\u05D0");  // the third word, right to left
  TFixed leftmost = INT32_MAX;
  for (const auto& c : text.Characters)
    if (c->Visible && c->Y == 0) leftmost = std::min(leftmost, c->X);
  EXPECT_EQ(leftmost, 0);
}

// --- drawing ---

// A font size from a document may make glyphs of thousands of pixels: those
// are not cached (a bitmap each would take gigabytes) and draw from their
// polygons.
TEST(VectorText, GlyphsBeyondAMegapixelDrawFromTheirPolygons) {
  REQUIRE_FONTS();
  TVectorText text;
  Prepare(text, "Liberation Sans", 2000, vtsEmbossed);
  text.SetText("Hi");
  text.BuildCharBitmaps();
  ASSERT_EQ(text.CharBitmaps.Count(), 1);  // the narrow "i" alone
  EXPECT_EQ(text.CharBitmaps.Items(0)->CharCode, U'i');
  const auto canvasHolder = Canvas(600, 600);
  TBitmap32& canvas = *canvasHolder;
  text.Draw(0, -::Fixed(800), false, 0, &canvas);
  EXPECT_EQ(RedComponent(canvas.Pixel(300, 300)), 0xFF);  // within the left stem of the "H"
}

TEST(VectorText, MeasuringNeverDrawsAndAnswersTheBounds) {
  REQUIRE_FONTS();
  TVectorText text;
  Prepare(text, "Liberation Sans", 20);
  text.SetText("Maß");
  const auto canvasHolder = Canvas(100, 40);
    TBitmap32& canvas = *canvasHolder;
  for (int pass = 0; pass < 2; ++pass) {  // layout not valid, then valid
    TOwnedObject<TRectList> measured = text.Draw(::Fixed(5), FixedHalf, true, 0, &canvas);
    ASSERT_EQ(measured->Count(), 1);
    TRect r;
    measured->GetRect(0, r);
    EXPECT_EQ(r.Left, (std::int64_t(text.Bounds.Left) + ::Fixed(5)) >> 16);
    EXPECT_EQ(r.Bottom, (std::int64_t(text.Bounds.Bottom) + FixedHalf + 0xFFFF) >> 16);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 100; ++x) ASSERT_EQ(canvas.Pixel(x, y), clBlack32);
  }
  // Drawing with the layout valid answers the characters' rectangles.
  TOwnedObject<TRectList> drawn = text.Draw(0, 0, false, 0, &canvas);
  EXPECT_EQ(drawn->Count(), 3);
  EXPECT_TRUE(text.Draw(0, 0, false, 0, nullptr)->Count() == 0);
}

// The styles against their definitions on a glyph of straight edges.
TEST(VectorText, StylesOutlineEmbossAndShadowTheFill) {
  REQUIRE_FONTS();
  const TColor32 kText = 0xFFFF0000, kEffect = 0xFF0000FF;
  const auto draw = [&](std::uint8_t style, TColor32 textColor) {
    TVectorText text;
    Prepare(text, "Liberation Sans", 60, style);
    text.Antialiased = false;
    text.TextColor = textColor;
    text.EffectColor = kEffect;
    text.SetText("I");
    auto canvas = Canvas(60, 80);
    text.Draw(::Fixed(10), ::Fixed(5), false, 0, canvas.get());
    return canvas;
  };
  const auto plainHolder = draw(vtsPlain, kText);
  const TBitmap32& plain = *plainHolder;
  // The stem of the "I": its columns in the plain drawing, at mid height.
  const int row = 5 + 40;
  int first = -1, last = -1;
  for (int x = 0; x < 60; ++x)
    if (plain.Pixel(x, row) == kText) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GT(first, 0);
  ASSERT_GT(last - first, 2);
  EXPECT_EQ(plain.Pixel(first - 1, row), clBlack32);

  // Outlined: the effect colour round the fill, two pixels out on the left.
  const auto outlinedHolder = draw(vtsOutlined, kText);
  const TBitmap32& outlined = *outlinedHolder;
  EXPECT_EQ(outlined.Pixel(first + 1, row), kText);
  EXPECT_EQ(outlined.Pixel(first - 1, row), kEffect);
  EXPECT_EQ(outlined.Pixel(last + 1, row), kEffect);
  EXPECT_EQ(outlined.Pixel(last + 3, row), clBlack32);

  // Shadow: the effect colour two pixels right of and below the fill.
  const auto shadowHolder = draw(vtsShadow, kText);
  const TBitmap32& shadow = *shadowHolder;
  EXPECT_EQ(shadow.Pixel(first + 1, row), kText);
  EXPECT_EQ(shadow.Pixel(last + 2, row + 2), kEffect);
  EXPECT_EQ(shadow.Pixel(first - 1, row), clBlack32);

  // Embossed: the fill with its left edge lit and its right edge darkened.
  const auto embossedHolder = draw(vtsEmbossed, 0xFF808080);
  const TBitmap32& embossed = *embossedHolder;
  const auto red = [&](int x) { return RedComponent(embossed.Pixel(x, row)); };
  EXPECT_EQ(red((first + last) / 2), 0x80);
  EXPECT_NE(red(first), red(last));

  // Colours whose alpha is 0 are not drawn; Opacity scales both alphas.
  const auto invisibleHolder = draw(vtsOutlined, 0x00FF0000);
  const TBitmap32& invisible = *invisibleHolder;
  EXPECT_EQ(invisible.Pixel(first + 1, row), clBlack32);
  EXPECT_EQ(invisible.Pixel(first - 1, row), kEffect);
}

// --- the effect container ---

class TTestTextEffect : public TVectorTextEffect {
  BV_CLASS(TTestTextEffect, TVectorTextEffect)
public:
  TTestTextEffect() = default;
  std::int32_t GetDuration() override { return Duration; }
  bool WriteData(TOrvStreamWinTypes* stream) override {
    stream->WriteInteger(Duration);
    return true;
  }
  bool ReadData(TOrvStreamWinTypes* stream) override {
    try {
      Duration = stream->GetInteger();
      return Duration >= 0;
    } catch (...) {
      return false;
    }
  }
  std::int32_t Duration = 0;
};

// Known to the class registry, but no effect.
class TNotAnEffect : public TObject {
  BV_CLASS(TNotAnEffect, TObject)
public:
  TNotAnEffect() = default;
};

class VectorTextEffectTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterClass(ClassOf<TTestTextEffect>());
    RegisterClass(ClassOf<TNotAnEffect>());
  }
  void TearDown() override {
    UnRegisterClass(ClassOf<TNotAnEffect>());
    UnRegisterClass(ClassOf<TTestTextEffect>());
  }
  static TTestTextEffect* Effect(std::int32_t duration) {
    auto* effect = NewObject<TTestTextEffect>();
    effect->Duration = duration;
    return effect;
  }
  static std::int32_t DurationOf(const TOwnedObject<TVectorTextEffect>& effect) {
    return effect ? static_cast<TTestTextEffect*>(effect.get())->Duration : -1;
  }
  // An effect file written by hand: the header, then chunks.
  static void WriteFile(const std::string& path, std::int32_t type, std::int32_t version,
                        const std::function<void(TOrvStreamWinTypes&)>& chunks) {
    TOwnedObject<TOrvFileWinTypes> file(NewObject<TOrvFileWinTypes>(path, omCreate));
    file->SetFileType(type);
    file->SetFileVersion(version);
    chunks(*file);
    file->Close();
  }
};

TEST_F(VectorTextEffectTest, StoredAndCopiedWithBothEffects) {
  TComplexVectorTextEffect effects;
  effects.Name = "Einflug";
  effects.EffectA.reset(Effect(1200));
  TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
  ASSERT_TRUE(effects.SaveToStream(memory.get()));
  memory->SetPosition(0);
  TComplexVectorTextEffect read;
  read.EffectB.reset(Effect(5));
  ASSERT_TRUE(read.LoadFromStream(memory.get()));
  EXPECT_EQ(read.Name, "Einflug");
  EXPECT_EQ(DurationOf(read.EffectA), 1200);
  EXPECT_EQ(DurationOf(read.EffectB), -1);

  effects.EffectB.reset(Effect(800));
  TOwnedObject<TComplexVectorTextEffect> copy = effects.Clone();
  EXPECT_EQ(copy->Name, "Einflug");
  EXPECT_EQ(DurationOf(copy->EffectA), 1200);
  EXPECT_EQ(DurationOf(copy->EffectB), 800);
  EXPECT_NE(copy->EffectA.get(), effects.EffectA.get());
}

TEST_F(VectorTextEffectTest, EffectFiles) {
  TTempFolder folder;
  TComplexVectorTextEffect effects;
  effects.EffectA.reset(Effect(300));
  effects.EffectB.reset(Effect(400));
  ASSERT_TRUE(effects.SaveToFile(folder / "Wirbel.vte"));
  TComplexVectorTextEffect read;
  ASSERT_TRUE(read.LoadFromFile(folder / "Wirbel.vte"));
  EXPECT_EQ(read.Name, "Wirbel");
  EXPECT_EQ(DurationOf(read.EffectA), 300);
  EXPECT_EQ(DurationOf(read.EffectB), 400);
  ASSERT_TRUE(read.LoadFromFile(folder / "Wirbel.vte", "Strudel"));
  EXPECT_EQ(read.Name, "Strudel");

  // Another type or version, a missing file: False.
  for (const auto& [type, version] : {std::pair{1281, 256}, std::pair{1286, 257}}) {
    WriteFile(folder / "fremd.vte", type, version, [&](TOrvStreamWinTypes& file) {
      file.BeginWriteChunk(VectorTextEffectChunk);
      effects.WriteData(&file);
      file.EndWriteChunk();
    });
    EXPECT_FALSE(read.LoadFromFile(folder / "fremd.vte")) << type << " " << version;
  }
  EXPECT_FALSE(read.LoadFromFile(folder / "fehlt.vte"));

  // Other chunks are passed over; an effect whose data do not read leaves
  // its slot empty and the load False.
  WriteFile(folder / "gemischt.vte", 1286, 256, [&](TOrvStreamWinTypes& file) {
    file.BeginWriteChunk(999);
    file.WriteString("anderes");
    file.EndWriteChunk();
    file.BeginWriteChunk(VectorTextEffectChunk);
    file.WriteString("Gemischt");
    file.BeginWriteSubChunk();
    file.WriteString("TTestTextEffect");
    file.WriteInteger(250);
    file.EndWriteSubChunk();
    file.BeginWriteSubChunk();
    file.WriteString("TTestTextEffect");
    file.WriteInteger(-1);
    file.EndWriteSubChunk();
    file.EndWriteChunk();
  });
  EXPECT_FALSE(read.LoadFromFile(folder / "gemischt.vte"));
  EXPECT_EQ(DurationOf(read.EffectA), 250);
  EXPECT_EQ(DurationOf(read.EffectB), -1);

  // A damaged file is refused without harm.
  std::string bytes;
  {
    std::ifstream in(folder / "Wirbel.vte", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (std::size_t cut : {std::size_t(40), bytes.size() - 3}) {
    std::ofstream(folder / "kurz.vte", std::ios::binary).write(bytes.data(), std::streamsize(cut));
    EXPECT_FALSE(read.LoadFromFile(folder / "kurz.vte")) << cut;
  }
}

TEST_F(VectorTextEffectTest, UnknownAndForeignClassesLeaveTheSlotEmpty) {
  for (const char* name : {"TUnbekannterEffekt", "TNotAnEffect", "TVectorTextEffect2"}) {
    TOwnedObject<TMemoryStream> memory(NewObject<TMemoryStream>());
    {
      TOwnedObject<TOrvStreamWinTypes> stream(NewObject<TOrvStreamWinTypes>(memory.get(), omEmbedded));
      stream->WriteString("Fremd");
      stream->BeginWriteSubChunk();
      stream->WriteString(name);
      stream->WriteInteger(77);
      stream->EndWriteSubChunk();
      stream->BeginWriteSubChunk();
      stream->WriteString("TTestTextEffect");
      stream->WriteInteger(99);
      stream->EndWriteSubChunk();
    }
    memory->SetPosition(0);
    TComplexVectorTextEffect read;
    read.EffectA.reset(Effect(1));
    ASSERT_TRUE(read.LoadFromStream(memory.get())) << name;
    EXPECT_EQ(DurationOf(read.EffectA), -1) << name;
    EXPECT_EQ(DurationOf(read.EffectB), 99) << name;
  }
}

}  // namespace
