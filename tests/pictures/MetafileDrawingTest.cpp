// Windows metafiles drawn by the class library's metafile: against the
// reference renderers of the libraries that read them (libwmf's own raster
// converter wmf2gd; emf2svg-conv's SVG drawn by librsvg's rsvg-convert), at
// the size their headers give, and through the picture lists the way the
// catalog, the previews and the player load a picture file.
#include "framework/vcl/Metafile.h"

#include "RasterFixtureTools.h"
#include "ToolRun.h"
#include "framework/TempFolder.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/MetafileWriter.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/GraphicEx.h"
#include "pictures/ThumbnailHelper.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using RasterFixture::Channel;
using RasterFixture::ColorsOf;
using RasterFixture::RunTool;
using RasterFixture::TPixels;
using metafile_writer::CheckerColor;
using metafile_writer::ColorRef;
using metafile_writer::DrawingEmf;
using metafile_writer::DrawingWmf;
using metafile_writer::kDrawingHeight;
using metafile_writer::kDrawingWidth;
using metafile_writer::LargestClaimEmf;
using metafile_writer::LargestClaimWmf;
using metafile_writer::PutLE;
using metafile_writer::TEmfWriter;
using metafile_writer::TWmfWriter;

std::unique_ptr<TMemoryStream> MetafileBytes(const std::string& bytes) {
  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

std::unique_ptr<TMetafile> LoadMetafile(const std::string& bytes) {
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  metafile->LoadFromStream(MetafileBytes(bytes).get());
  return metafile;
}

// A metafile of width × height pixels drawn red in its left half and blue
// in its right half.
std::string HalvesEmf(int width, int height) {
  TEmfWriter writer(width, height);
  writer.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, width / 2, height);
  writer.Pen(ColorRef(0, 0, 255)).Brush(ColorRef(0, 0, 255)).Rectangle(width / 2, 0, width, height);
  return writer.Bytes();
}

std::string HalvesWmf(int width, int height) {
  TWmfWriter writer(width, height);
  writer.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, width / 2, height).DeleteObjects();
  writer.Pen(ColorRef(0, 0, 255)).Brush(ColorRef(0, 0, 255)).Rectangle(width / 2, 0, width, height).DeleteObjects();
  return writer.Bytes();
}

// The largest claims are drawn red in their left half, blue in their right.
::testing::AssertionResult RedLeftBlueRight(const TBitmap& picture) {
  const int y = picture.GetHeight() / 2;
  const TColor left = picture.GetPixel(picture.GetWidth() / 4, y);
  const TColor right = picture.GetPixel(picture.GetWidth() * 3 / 4, y);
  if (left == clRed && right == clBlue) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hex << "left " << left << ", right " << right;
}

// A PNG a reference tool wrote, over white.
TPixels PixelsOfPng(const std::string& fileName) {
  QImage image(QString::fromStdString(fileName));
  TPixels pixels{image.width(), image.height(), {}};
  if (image.isNull()) return pixels;
  QImage flat(image.size(), QImage::Format_RGB32);
  flat.fill(Qt::white);
  {
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
  }
  for (int y = 0; y < flat.height(); ++y)
    for (int x = 0; x < flat.width(); ++x) pixels.Colors.push_back(flat.pixel(x, y) | 0xFF000000u);
  return pixels;
}

// The middles of the drawing's filled shapes.
const std::vector<std::pair<int, int>> kDrawingMiddles = {{45, 35}, {145, 50}, {50, 115}, {170, 70}};

// Edges, outlines and text are drawn a little differently by each renderer:
// at most 6 % of the pixels (outside the ignored box) may differ by more
// than 96 in a channel, and the middles of filled shapes must have the same
// colour.
::testing::AssertionResult DrawnAlike(const TPixels& actual, const TPixels& reference, TRect ignored = TRect{},
                                      const std::vector<std::pair<int, int>>& middles = kDrawingMiddles) {
  if (actual.Width != reference.Width || actual.Height != reference.Height)
    return ::testing::AssertionFailure() << "size " << actual.Width << " x " << actual.Height << ", reference "
                                         << reference.Width << " x " << reference.Height;
  int differing = 0;
  for (int y = 0; y < actual.Height; ++y)
    for (int x = 0; x < actual.Width; ++x) {
      if (x >= ignored.Left && x < ignored.Right && y >= ignored.Top && y < ignored.Bottom) continue;
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(Channel(actual.At(x, y), shift) - Channel(reference.At(x, y), shift)) > 96) {
          ++differing;
          break;
        }
    }
  if (differing * 100 > actual.Width * actual.Height * 6)
    return ::testing::AssertionFailure() << differing << " pixels of " << actual.Width * actual.Height << " differ";
  for (const auto& [x, y] : middles) {
    if (x >= ignored.Left && x < ignored.Right && y >= ignored.Top && y < ignored.Bottom) continue;
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(Channel(actual.At(x, y), shift) - Channel(reference.At(x, y), shift)) > 40)
        return ::testing::AssertionFailure() << "pixel " << x << ", " << y << ": " << std::hex << actual.At(x, y)
                                             << ", reference " << reference.At(x, y);
  }
  return ::testing::AssertionSuccess();
}

TEST(MetafileDrawing, AWmfIsDrawnAsLibwmfsOwnRasterConverterDrawsIt) {
  TTempFolder folder;
  const std::string wmf = folder.Write("drawing.wmf", DrawingWmf());
  std::string output, why;
  if (!RunTool("wmf2gd", {"--maxwidth=200", "--maxheight=150", "--maxsize", "-o", folder / "ref.png", wmf}, output,
               why))
    GTEST_SKIP() << why << " (libwmf-bin)";
  const TPixels reference = PixelsOfPng(folder / "ref.png");
  std::unique_ptr<TMetafile> metafile = LoadMetafile(ReadWholeFile(wmf));
  EXPECT_TRUE(DrawnAlike(ColorsOf(*metafile), reference));
}

TEST(MetafileDrawing, AnEmfIsDrawnAsLibrsvgDrawsEmf2svgsDocument) {
  TTempFolder folder;
  const std::string emf = folder.Write("drawing.emf", DrawingEmf());
  std::string output, why;
  if (!RunTool("emf2svg-conv", {"-i", emf, "-o", folder / "ref.svg"}, output, why))
    GTEST_SKIP() << why << " (emf2svg)";
  if (!RunTool("rsvg-convert", {"-w", "200", "-h", "150", "-b", "white", "-o", folder / "ref.png", folder / "ref.svg"},
               output, why))
    GTEST_SKIP() << why << " (librsvg2-bin)";
  const TPixels reference = PixelsOfPng(folder / "ref.png");
  std::unique_ptr<TMetafile> metafile = LoadMetafile(ReadWholeFile(emf));
  EXPECT_TRUE(DrawnAlike(ColorsOf(*metafile), reference));
}

// A polyline is lines, never filled, whatever brush is selected.
TEST(MetafileDrawing, APolylineIsDrawnAsLinesAsLibwmfsOwnRasterConverterDrawsIt) {
  TWmfWriter writer(kDrawingWidth, kDrawingHeight);
  // The corners place the drawing on the frame (libwmf places what is drawn).
  writer.Pen(ColorRef(255, 255, 255)).Rectangle(0, 0, kDrawingWidth, kDrawingHeight).DeleteObjects();
  writer.Pen(ColorRef(0, 0, 0), 3).Brush(ColorRef(255, 0, 0)).Polyline({{10, 10}, {100, 140}, {190, 10}});
  const std::string wmf = writer.DeleteObjects().Bytes();
  std::unique_ptr<TMetafile> metafile = LoadMetafile(wmf);
  const TPixels pixels = ColorsOf(*metafile);
  ASSERT_EQ(pixels.Width, kDrawingWidth);
  EXPECT_EQ(pixels.At(100, 40) & 0xFFFFFF, 0xFFFFFFu) << "inside the V";
  EXPECT_LT(Channel(pixels.At(55, 75), 16), 100) << "on its first line";

  TTempFolder folder;
  const std::string file = folder.Write("polyline.wmf", wmf);
  std::string output, why;
  if (!RunTool("wmf2gd", {"--maxwidth=200", "--maxheight=150", "--maxsize", "-o", folder / "ref.png", file}, output,
               why))
    GTEST_SKIP() << why << " (libwmf-bin)";
  EXPECT_TRUE(DrawnAlike(pixels, PixelsOfPng(folder / "ref.png")));
}

// The reference tools' drawing of a metafile file at width × height, over
// white; empty pixels and the reason in why when a tool is missing or fails.
TPixels ReferenceDrawing(const std::string& file, bool enhanced, int width, int height,
                         std::string& why) {
  std::string output;
  const std::string png = file + ".png";
  if (!enhanced) {
    if (!RunTool("wmf2gd", {"--maxwidth=" + std::to_string(width), "--maxheight=" + std::to_string(height),
                            "--maxsize", "-o", png, file},
                 output, why))
      return {};
  } else {
    const std::string svg = file + ".svg";
    if (!RunTool("emf2svg-conv", {"-i", file, "-o", svg}, output, why) ||
        !RunTool("rsvg-convert", {"-w", std::to_string(width), "-h", std::to_string(height), "-b", "white", "-o",
                                  png, svg},
                 output, why))
      return {};
  }
  return PixelsOfPng(png);
}

// Styled pens, hatched brushes, opaque text backgrounds, Symbol text, clip
// paths, paths and long polygons drawn as the reference tools draw them.
TEST(MetafileDrawing, WhatTheReferenceToolsDrawIsDrawnAlike) {
  const auto white = ColorRef(255, 255, 255), black = ColorRef(0, 0, 0), red = ColorRef(255, 0, 0);
  // The white outline puts libwmf's placement (the extent of what is drawn)
  // on the frame.
  const auto framedWmf = [&](int width, int height) {
    TWmfWriter writer(width, height);
    writer.Pen(white).Rectangle(0, 0, width, height).DeleteObjects();
    return writer;
  };
  TWmfWriter symbol = framedWmf(200, 80);
  symbol.Text(10, 60, "abgpW", 30, black, "Symbol", 2).DeleteObjects();
  TWmfWriter styles = framedWmf(200, 150);
  styles.StyledPen(black, 1, 1).Polyline({{10, 10}, {190, 10}}).DeleteObjects();
  styles.StyledPen(black, 2, 1).Polyline({{10, 20}, {190, 20}}).DeleteObjects();
  styles.OpaqueBackground(ColorRef(255, 255, 0));
  styles.Pen(black).HatchBrush(ColorRef(0, 0, 255), 5).Rectangle(10, 30, 190, 90).DeleteObjects();
  styles.OpaqueBackground(red).Text(20, 100, "Weiss", 30, white).DeleteObjects();
  TEmfWriter clipped(200, 150);
  clipped.BeginPath().MoveTo(100, 10).LineTo(190, 140).LineTo(10, 140).CloseFigure().EndPath().SelectClipPath();
  clipped.Pen(red).Brush(red).Rectangle(0, 0, 200, 150);
  // libemf2svg writes the path without its start: no line at all (rather
  // than one from the corner).
  TEmfWriter lineFirst(200, 150);
  lineFirst.Pen(black, 8).MoveTo(150, 20).BeginPath().LineTo(150, 130).EndPath().StrokePath();
  // A filled polygon of 100,000 points whose left edge zigzags down the
  // frame, then closes along the right.
  TEmfWriter polygon(800, 600);
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i < 100000; ++i) points.emplace_back(10 + (i % 2) * 20, 10 + i * 580 / 100000);
  points.insert(points.end(), {{790, 590}, {790, 10}});
  polygon.Pen(black, 1, true).Brush(ColorRef(0, 128, 0)).Polygon(points);
  const struct {
    const char* Name;
    std::string Bytes;
    std::vector<std::pair<int, int>> Middles;
  } cases[] = {
      {"Symbol-font text", symbol.Bytes(), {}},
      {"dashed and dotted pens, a hatched brush, an opaque text background", styles.Bytes(), {{30, 95}}},
      {"an EMF clipped by a clip path", clipped.Bytes(), {{100, 100}, {20, 20}, {180, 20}}},
      {"an EMF path begun by a line", lineFirst.Bytes(), {{75, 65}, {40, 35}}},
      {"an EMF polygon of 100,000 points", polygon.Bytes(), {{400, 300}, {400, 500}, {100, 100}}},
  };
  TTempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool enhanced = IsEnhancedMetafile(reinterpret_cast<const std::uint8_t*>(c.Bytes.data()), c.Bytes.size());
    const std::string file = folder.Write(std::string("case") + (enhanced ? ".emf" : ".wmf"), c.Bytes);
    std::unique_ptr<TMetafile> metafile;
    try {
      metafile = LoadMetafile(c.Bytes);
    } catch (const EInvalidGraphic& e) {
      ADD_FAILURE() << "not drawn: " << e.Message();
      continue;
    }
    const TPixels pixels = ColorsOf(*metafile);
    std::string why;
    const TPixels reference = ReferenceDrawing(file, enhanced, pixels.Width, pixels.Height, why);
    if (reference.Colors.empty()) GTEST_SKIP() << why;
    EXPECT_TRUE(DrawnAlike(pixels, reference, TRect{}, c.Middles));
  }
}

// Text bytes are the font's character set (Windows-1252 for an ANSI font,
// the Symbol font's own encoding), drawn in the glyphs they stand for, which
// libwmf leaves out from 0x80 on. Umlauts cover what their letters without
// the dots cover where libwmf draws those (they are as wide), and more.
// A text alone on its top line (no frame around it): its extent is what it
// draws, the marks over its capitals too, not libwmf's, which ends about at
// the capitals' height: its first word (the capitals) begins with the dots
// in the top row, a clear row below them, then the capitals.
TEST(MetafileDrawing, TextIsDrawnInItsFontsCharacterSet) {
  const auto textDrawing = [](const std::string& text, const char* face, int charset, bool framed) {
    TWmfWriter writer(160, 80);
    if (framed) writer.Pen(ColorRef(255, 255, 255)).Rectangle(0, 0, 160, 80).DeleteObjects();
    writer.Text(10, framed ? 60 : 10, text, 36, ColorRef(0, 0, 0), face, charset).DeleteObjects();
    return writer.Bytes();
  };
  const auto darkPixels = [](const TPixels& pixels) {
    std::vector<bool> dark;
    for (const std::uint32_t color : pixels.Colors)
      dark.push_back(Channel(color, 16) < 128 && Channel(color, 8) < 128 && Channel(color, 0) < 128);
    return dark;
  };
  const struct {
    const char* Name;
    std::string Text;
    const char* Face;
    int Charset;
    std::string Letters;  // as wide, without the marks: "" to look for ink alone
    bool Framed = true;  // else alone on the top line
  } cases[] = {
      {"umlauts", "\xC4\xD6\xDC", "Arial", 0, "AOU"},
      {"umlauts in a serif face", "\xE4\xF6\xFC", "Times New Roman", 0, "aou"},
      {"sharp s, low and high quotes, a dash", "\xDF\x84\x96\x93", "Arial", 0, ""},
      {"Symbol's less-or-equal and infinity", "\xA3\xA5", "Symbol", 2, ""},
      {"umlauts on the top line, without a frame", "\xC4\xD6\xDC \xC4pfel", "Arial", 0, "", false},
      {"umlauts in a serif face, without a frame", "\xC4\xD6\xDC \xE4\xF6\xFC", "Times New Roman", 0, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TMetafile> metafile;
    try {
      metafile = LoadMetafile(textDrawing(c.Text, c.Face, c.Charset, c.Framed));
    } catch (const EInvalidGraphic& e) {
      ADD_FAILURE() << "not drawn: " << e.Message();
      continue;
    }
    const TPixels pixels = ColorsOf(*metafile);
    const std::vector<bool> dark = darkPixels(pixels);
    const auto inked = std::count(dark.begin(), dark.end(), true);
    EXPECT_GT(inked, 60) << "dark pixels where the glyphs stand";
    if (!c.Framed) {
      // The first word ends where a space's worth of clear columns begins.
      const auto clearColumn = [&](int x) {
        for (int y = 0; y < pixels.Height; ++y)
          if (dark[std::size_t(y) * pixels.Width + x]) return false;
        return true;
      };
      int left = 0;
      while (left < pixels.Width && clearColumn(left)) ++left;
      int right = left, clear = 0;
      while (right < pixels.Width && clear < 6) clear = clearColumn(right++) ? clear + 1 : 0;
      const auto darkInWord = [&](int y) {
        int count = 0;
        for (int x = left; x < right; ++x) count += dark[std::size_t(y) * pixels.Width + x] ? 1 : 0;
        return count;
      };
      int top = 0;
      while (top < pixels.Height && darkInWord(top) == 0) ++top;
      EXPECT_LE(top, 1) << "the dots in the top row";
      int gap = top, dots = 0;
      while (gap < pixels.Height && darkInWord(gap) > 0) dots += darkInWord(gap++);
      EXPECT_GT(dots, 10) << "dark pixels above the clear row " << gap;
      int capitals = 0;
      for (int y = gap; y < pixels.Height; ++y) capitals += darkInWord(y);
      EXPECT_GT(capitals, dots * 3) << "the capitals below the dots";
      continue;
    }
    if (c.Letters.empty()) continue;
    const std::vector<bool> letters =
        darkPixels(ColorsOf(*LoadMetafile(textDrawing(c.Letters, c.Face, c.Charset, c.Framed))));
    ASSERT_EQ(letters.size(), dark.size());
    // libwmf's own glyphs stand up to two pixels higher than ours.
    std::ptrdiff_t uncovered = PTRDIFF_MAX;
    for (int shift = -3; shift <= 3; ++shift) {
      std::ptrdiff_t missing = 0;
      for (int y = 0; y < pixels.Height; ++y)
        for (int x = 0; x < pixels.Width; ++x) {
          const int to = y + shift;
          if (letters[std::size_t(y) * pixels.Width + x] &&
              (to < 0 || to >= pixels.Height || !dark[std::size_t(to) * pixels.Width + x]))
            ++missing;
        }
      uncovered = std::min(uncovered, missing);
    }
    const auto letterInk = std::count(letters.begin(), letters.end(), true);
    EXPECT_LT(uncovered * 10, letterInk) << uncovered << " of the letters' " << letterInk << " pixels not covered";
    EXPECT_GT(inked, letterInk) << "the marks over the letters";
    // The marks stand above the letters' top, inside the picture.
    int lettersTop = pixels.Height;
    for (std::size_t i = 0; i < letters.size(); ++i)
      if (letters[i]) lettersTop = std::min(lettersTop, int(i / std::size_t(pixels.Width)));
    int marks = 0;
    for (int y = 0; y + 2 < lettersTop; ++y)
      for (int x = 0; x < pixels.Width; ++x) marks += dark[std::size_t(y) * pixels.Width + x] ? 1 : 0;
    EXPECT_GT(marks, 10) << "dark pixels above the letters' top (row " << lettersTop << ")";
  }
}

// The rows and columns of a drawing that are not all white: top, bottom,
// left, right.
std::array<int, 4> DrawnExtent(const TPixels& pixels) {
  std::array<int, 4> extent = {pixels.Height, -1, pixels.Width, -1};
  for (int y = 0; y < pixels.Height; ++y)
    for (int x = 0; x < pixels.Width; ++x)
      if ((pixels.At(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        extent[0] = std::min(extent[0], y), extent[1] = std::max(extent[1], y);
        extent[2] = std::min(extent[2], x), extent[3] = std::max(extent[3], x);
      }
  return extent;
}

// Pixels that differ by more than 32 in a channel.
int DifferingPixels(const TPixels& actual, const TPixels& reference) {
  int differing = 0;
  for (int y = 0; y < actual.Height; ++y)
    for (int x = 0; x < actual.Width; ++x)
      for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(Channel(actual.At(x, y), shift) - Channel(reference.At(x, y), shift)) > 32) {
          ++differing;
          break;
        }
  return differing;
}

// A WMF's texts widen its picture only by the ink their glyphs draw, not by
// their fonts' whole ascent and descent: a picture whose text stays inside
// its frame (a rectangle that fills it) is placed as wmf2gd places it, to
// the pixel where libwmf draws the text itself; umlaut capitals, which
// libwmf leaves out, have their dots inside the frame and the rectangle
// where wmf2gd draws it.
TEST(MetafileDrawing, TextWidensAWmfOnlyByTheInkOfItsGlyphs) {
  const auto framed = [](const std::string& text, int x, int baseline, int height) {
    TWmfWriter writer(200, 150);
    writer.Pen(ColorRef(0, 0, 0)).Brush(ColorRef(0, 128, 255)).Rectangle(0, 0, 200, 150).DeleteObjects();
    if (!text.empty()) writer.Text(x, baseline, text, height, ColorRef(0, 0, 0)).DeleteObjects();
    return writer.Bytes();
  };
  const struct {
    const char* Name;
    std::string Bytes;
    bool Umlauts;  // else drawn as wmf2gd draws it
  } cases[] = {
      {"no text", framed("", 0, 0, 0), false},
      {"a word near the top", framed("Wort", 10, 30, 40), false},
      {"a word whose descenders come near the bottom", framed("gypsy", 20, 146, 20), false},
      {"umlaut capitals whose dots come near the top", framed("\xC4\xD6\xDC", 20, 20, 20), true},
  };
  TTempFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPixels pixels = ColorsOf(*LoadMetafile(c.Bytes));
    ASSERT_EQ(pixels.Width, 200);
    ASSERT_EQ(pixels.Height, 150);
    std::string why;
    const TPixels reference = ReferenceDrawing(folder.Write("case.wmf", c.Bytes), false, 200, 150, why);
    if (reference.Colors.empty()) GTEST_SKIP() << why << " (libwmf-bin)";
    EXPECT_EQ(DrawnExtent(pixels), DrawnExtent(reference)) << "top, bottom, left, right";
    if (!c.Umlauts) {
      EXPECT_EQ(DifferingPixels(pixels, reference), 0);
      continue;
    }
    // The dots: dark between the outline's top row and the capitals' top.
    int dots = 0;
    for (int y = 1; y < 5; ++y)
      for (int x = 10; x < 150; ++x)
        dots += Channel(pixels.At(x, y), 16) < 100 && Channel(pixels.At(x, y), 0) < 100 ? 1 : 0;
    EXPECT_GT(dots, 6);
  }
}

// The header's bounds do not clip: a shape that lies outside them (here
// the right half of the frame beyond bounds of its left half) is drawn
// where it falls in the frame.
TEST(MetafileDrawing, AnEmfsShapeOutsideItsBoundsIsDrawn) {
  TEmfWriter writer(200, 100);
  writer.Bounds(0, 0, 99, 99);
  writer.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(120, 20, 180, 80);
  const std::unique_ptr<TMetafile> metafile = LoadMetafile(writer.Bytes());
  ASSERT_EQ(metafile->Width(), 200);
  EXPECT_EQ(metafile->GetPixel(150, 50), clRed);
  EXPECT_EQ(metafile->GetPixel(50, 50), clWhite);
}

// The frame is the picture; the records are placed by the device's pixels
// and millimetres, whatever extent the header's bounds give what is drawn.
// An ellipse of 147 × 100 device pixels keeps its proportions and its place.
TEST(MetafileDrawing, AnEmfKeepsItsProportionsWhenItsBoundsDifferFromItsFrame) {
  TEmfWriter writer(200, 150);
  writer.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Ellipse(20, 30, 167, 130);
  writer.Bounds(20, 30, 166, 129);
  // At its own size and at half of it, as a thumbnail box asks.
  for (const int box : {0, 100}) {
    SCOPED_TRACE(box);
    std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
    metafile->LoadFromStreamScaled(MetafileBytes(writer.Bytes()).get(), box, box);
    const double scale = box == 0 ? 1.0 : 0.5;
    const TPixels pixels = ColorsOf(*metafile);
    ASSERT_EQ(pixels.Width, int(200 * scale));
    ASSERT_EQ(pixels.Height, int(150 * scale));
    int left = pixels.Width, right = -1, top = pixels.Height, bottom = -1;
    for (int y = 0; y < pixels.Height; ++y)
      for (int x = 0; x < pixels.Width; ++x)
        if (Channel(pixels.At(x, y), 16) > 200 && Channel(pixels.At(x, y), 8) < 100) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    EXPECT_NEAR(left, 20 * scale, 2);
    EXPECT_NEAR(top, 30 * scale, 2);
    EXPECT_NEAR(right + 1 - left, 147 * scale, 3);
    EXPECT_NEAR(bottom + 1 - top, 100 * scale, 3);
  }
}

// The word and the bitmap, which the reference comparison allows to differ
// most, are there: dark pixels where the word stands, the checkerboard's
// colours in the middle of its cells (libwmf, as wmf2gd, blends a stretched
// bitmap's pixels from one to the next: there each colour somewhere in it).
TEST(MetafileDrawing, TextAndBitmapRecordsAreDrawn) {
  for (const bool enhanced : {false, true}) {
    SCOPED_TRACE(enhanced ? "EMF" : "WMF");
    std::unique_ptr<TMetafile> metafile = LoadMetafile(enhanced ? DrawingEmf() : DrawingWmf());
    const TPixels pixels = ColorsOf(*metafile);
    ASSERT_EQ(pixels.Width, kDrawingWidth);
    ASSERT_EQ(pixels.Height, kDrawingHeight);
    int dark = 0;
    for (int y = 72; y < 92; ++y)
      for (int x = 8; x < 60; ++x)
        if (Channel(pixels.At(x, y), 16) < 100 && Channel(pixels.At(x, y), 8) < 100) ++dark;
    EXPECT_GT(dark, 30);
    if (!enhanced) {
      int near[2] = {0, 0};
      for (int y = 110; y < 150; ++y)
        for (int x = 120; x < 200; ++x)
          for (int color = 0; color < 2; ++color) {
            const std::uint32_t expected = CheckerColor(color, 0), actual = pixels.At(x, y);
            if (std::abs(Channel(actual, 16) - int(expected & 0xFF)) < 40 &&
                std::abs(Channel(actual, 8) - int(expected >> 8 & 0xFF)) < 40 &&
                std::abs(Channel(actual, 0) - int(expected >> 16 & 0xFF)) < 40)
              ++near[color];
          }
      EXPECT_GT(near[0], 40) << "pixels of the first colour";
      EXPECT_GT(near[1], 40) << "pixels of the second colour";
      continue;
    }
    for (int cell = 0; cell < 8; ++cell) {
      const int column = cell % 4, row = cell / 4;
      const std::uint32_t expected = CheckerColor(column, row);
      const std::uint32_t actual = pixels.At(120 + column * 20 + 10, 110 + row * 20 + 10);
      EXPECT_NEAR(Channel(actual, 16), int(expected & 0xFF), 40) << "cell " << cell;
      EXPECT_NEAR(Channel(actual, 8), int(expected >> 8 & 0xFF), 40) << "cell " << cell;
      EXPECT_NEAR(Channel(actual, 0), int(expected >> 16 & 0xFF), 40) << "cell " << cell;
    }
  }
}

// An 80 × 60 EMF (its frame at 96 pixels per inch) recorded on another
// device.
std::string EmfOnDevice(int pixelsX, int millimetresX, int pixelsY, int millimetresY) {
  TEmfWriter writer(80, 60);
  writer.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 79, 59);
  std::string bytes = writer.Bytes();
  std::string device;
  for (int v : {pixelsX, pixelsY, millimetresX, millimetresY}) PutLE(device, std::uint32_t(v), 4);
  bytes.replace(72, 16, device);
  return bytes;
}

// A WMF's size is its frame in its units per inch, an EMF's its frame at 96
// pixels per inch whatever device recorded it: a printer's EMF is not
// thousands of pixels wide.
TEST(MetafileDrawing, TheSizeIsTheHeadersFrameAt96PixelsPerInch) {
  const struct {
    const char* Name;
    std::string Bytes;
    int Width, Height;
  } cases[] = {
      {"WMF at 96 units per inch", TWmfWriter(120, 90).Rectangle(0, 0, 120, 90).Bytes(), 120, 90},
      {"WMF in twips (1440 per inch)", TWmfWriter(2880, 1440, 1440).Rectangle(0, 0, 2880, 1440).Bytes(), 192, 96},
      {"EMF of a screen at 4 pixels per millimetre", EmfOnDevice(1200, 300, 800, 200), 80, 60},
      {"EMF of a printer's A4 page at 600 pixels per inch", EmfOnDevice(4960, 210, 7016, 297), 80, 60},
      {"EMF at 8 and 2 pixels per millimetre", EmfOnDevice(2400, 300, 400, 200), 80, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TMetafile> metafile = LoadMetafile(c.Bytes);
    EXPECT_EQ(metafile->Width(), c.Width);
    EXPECT_EQ(metafile->Height(), c.Height);
  }
}

TEST(MetafileDrawing, LoadsThroughThePictureListsLikeAnyPicture) {
  TTempFolder folder;
  for (const auto& [name, bytes] : {std::pair{"Grafik.WMF", DrawingWmf()}, std::pair{"Grafik.emf", DrawingEmf()}}) {
    SCOPED_TRACE(name);
    const std::string file = folder.Write(name, bytes);
    EXPECT_EQ(PictureFormats->GraphicClassFromExtension(file), ClassOf<TMetafile>());
    TPicture picture;
    picture.LoadFromFile(file);
    ASSERT_NE(picture.GetBitmap(), nullptr);
    EXPECT_EQ(picture.GetWidth(), kDrawingWidth);
    EXPECT_EQ(picture.GetBitmap()->GetPixel(45, 35), clRed);
    // The previews load a file into the program's 32-bit bitmap.
    TOwnedObject<TBitmap32Imp> bitmap(NewObject<TBitmap32Imp>());
    bitmap->LoadFromFile(file);
    EXPECT_EQ(bitmap->Width(), kDrawingWidth);
    EXPECT_EQ(bitmap->Height(), kDrawingHeight);
    EXPECT_EQ(bitmap->GetPixel(45, 35) & 0xFFFFFF, 0xFF0000u);
  }
}

// A header claims the largest picture there may be in a few bytes. The
// drawing is a vector: it is drawn whole into no more than
// kMaxMetafilePixels, keeping its aspect ratio, and a scaled load draws it
// straight at the size asked for, never larger than its own.
TEST(MetafileDrawing, IsDrawnAtTheSizeAskedForAndNeverLargerThanOneMetafileMayTake) {
  const struct {
    const char* Name;
    std::string Bytes;
    int BoxWidth, BoxHeight;
    int Width, Height;
    bool Halves;  // a largest claim, else the drawing
  } cases[] = {
      {"WMF claiming 32767 x 8192", LargestClaimWmf(), 0, 0, 8191, 2048, true},
      {"EMF claiming 16384 x 16384", LargestClaimEmf(), 0, 0, 4096, 4096, true},
      {"WMF claiming 32767 x 8192 as a thumbnail", LargestClaimWmf(), 120, 90, 120, 30, true},
      {"EMF claiming 16384 x 16384 as a thumbnail", LargestClaimEmf(), 120, 90, 90, 90, true},
      {"EMF claiming 16384 x 16384 in a box larger than it may be drawn", LargestClaimEmf(), 8000, 8000, 4096, 4096,
       true},
      {"the drawing as a thumbnail", DrawingWmf(), 120, 90, 120, 90, false},
      {"the drawing in a box larger than itself", DrawingEmf(), 400, 400, kDrawingWidth, kDrawingHeight, false},
      {"the drawing in a box without a height", DrawingEmf(), 120, 0, kDrawingWidth, kDrawingHeight, false},
      // Frames beyond the pictures a reader takes (4.4 m at 96 pixels per
      // inch, or longer than a picture's side) are drawn smaller all the
      // same, an EMF's within what cairo draws into.
      {"EMF of 16500 x 16500", HalvesEmf(16500, 16500), 0, 0, 4096, 4096, true},
      {"EMF of 70000 x 1000", HalvesEmf(70000, 1000), 0, 0, 32767, 468, true},
      {"EMF of 70000 x 1000 as a thumbnail", HalvesEmf(70000, 1000), 120, 90, 120, 2, true},
      {"WMF of 17000 x 17000", HalvesWmf(17000, 17000), 0, 0, 4096, 4096, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
    metafile->LoadFromStreamScaled(MetafileBytes(c.Bytes).get(), c.BoxWidth, c.BoxHeight);
    EXPECT_EQ(metafile->Width(), c.Width);
    EXPECT_EQ(metafile->Height(), c.Height);
    EXPECT_LE(std::int64_t(metafile->Width()) * metafile->Height(), kMaxMetafilePixels);
    if (c.Halves) {
      EXPECT_TRUE(RedLeftBlueRight(*metafile));
    } else {
      // The red rectangle in the top left, wherever the size put it.
      EXPECT_EQ(metafile->GetPixel(45 * c.Width / kDrawingWidth, 35 * c.Height / kDrawingHeight), clRed);
    }
  }
}

// Thumbnails ask a metafile file for their size, as they ask a JPEG.
TEST(MetafileDrawing, ThumbnailsOfMetafileFilesAreDrawnAtTheirSize) {
  TTempFolder folder;
  std::unique_ptr<TMetafile> image;
  EXPECT_TRUE(LoadThumbnailMetafile(folder.Write("gross.wmf", LargestClaimWmf()), image, 120, 90));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), 120);
  EXPECT_EQ(image->Height(), 30);
  EXPECT_TRUE(RedLeftBlueRight(*image));
  EXPECT_TRUE(LoadThumbnailMetafile(folder.Write("Gross.EMF", LargestClaimEmf()), image, 120, 90));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Width(), 90);
  EXPECT_TRUE(RedLeftBlueRight(*image));

  EXPECT_TRUE(LoadThumbnailMetafile(folder.Write("kaputt.emf", "no metafile"), image, 120, 90));
  EXPECT_EQ(image, nullptr);
  EXPECT_FALSE(LoadThumbnailMetafile(folder.Write("gross.bmp", LargestClaimWmf()), image, 120, 90));
  EXPECT_EQ(image, nullptr);
}

// The public EMF samples, libemf2svg's own test files (real documents of
// many producers, with texts, fonts, bitmaps, clipping, paths and EMF+
// records), are each drawn as a catalog's thumbnail: the helper's checks of
// the converter's document refuse none of them. Four at a time, as the
// catalog's thumbnail threads draw.
TEST(MetafileDrawing, EveryPublicEmfSampleIsDrawn) {
  const std::filesystem::path folder = std::filesystem::path(BRISVUE_CORPORA_DIR) / "emf-samples";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " is missing (the public test corpora)";
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".emf") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no EMF in " << folder;
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::vector<std::string> refused;
  const auto draw = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) {
      std::unique_ptr<TMetafile> image;
      std::string failure;
      if (LoadThumbnailMetafile(files[i], image, 120, 90, &failure) && image != nullptr) continue;
      const std::lock_guard<std::mutex> locked(lock);
      refused.push_back(std::filesystem::path(files[i]).filename().string() + " (" + failure + ")");
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back(draw);
  for (std::thread& thread : threads) thread.join();
  std::sort(refused.begin(), refused.end());
  std::string names;
  for (const std::string& name : refused) names += "\n  " + name;
  EXPECT_TRUE(refused.empty()) << refused.size() << " of " << files.size() << " not drawn:" << names;
}

}  // namespace
