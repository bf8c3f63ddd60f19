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
#include "framework/vcl/MetafileSvg.h"
#include "framework/vcl/MetafileWriter.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/SvgRaster.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/GraphicEx.h"
#include "pictures/ThumbnailHelper.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using RasterFixture::Channel;
using RasterFixture::ColorsOf;
using RasterFixture::RunTool;
using RasterFixture::TPixels;
using metafile_writer::ColorRef;
using metafile_writer::Dib24;
using metafile_writer::LargestClaimEmf;
using metafile_writer::LargestClaimWmf;
using metafile_writer::PutLE;
using metafile_writer::TEmfWriter;
using metafile_writer::TWmfWriter;

constexpr int kDrawingWidth = 200;
constexpr int kDrawingHeight = 150;

std::uint32_t CheckerColor(int x, int y) { return (x + y) % 2 ? ColorRef(255, 0, 255) : ColorRef(0, 255, 255); }

// The same drawing in both formats: a red rectangle, a green triangle with a
// blue outline, a yellow ellipse, a 4 × 2 checkerboard bitmap stretched to
// 80 × 40, and a word. The rectangle and the bitmap touch the frame's
// corners, so that libwmf's placement (the extent of what is drawn) is the
// frame.
std::string DrawingWmf() {
  TWmfWriter writer(kDrawingWidth, kDrawingHeight);
  writer.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 90, 70).DeleteObjects();
  writer.Pen(ColorRef(0, 0, 255), 3).Brush(ColorRef(0, 200, 0)).Polygon({{120, 10}, {190, 50}, {130, 90}}).DeleteObjects();
  writer.Pen(ColorRef(255, 255, 0)).Brush(ColorRef(255, 255, 0)).Ellipse(20, 90, 80, 140).DeleteObjects();
  writer.StretchDib(120, 110, 80, 40, 4, 2, Dib24(4, 2, &CheckerColor));
  writer.Text(10, 74, "Hallo", 14, ColorRef(0, 0, 0)).DeleteObjects();
  return writer.Bytes();
}

std::string DrawingEmf() {
  TEmfWriter writer(kDrawingWidth, kDrawingHeight);
  writer.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 90, 70);
  writer.Pen(ColorRef(0, 0, 255), 3).Brush(ColorRef(0, 200, 0)).Polygon({{120, 10}, {190, 50}, {130, 90}});
  writer.Pen(ColorRef(255, 255, 0)).Brush(ColorRef(255, 255, 0)).Ellipse(20, 90, 80, 140);
  writer.StretchDib(120, 110, 80, 40, 4, 2, Dib24(4, 2, &CheckerColor));
  writer.Text(10, 74, "Hallo", 14, ColorRef(0, 0, 0));
  return writer.Bytes();
}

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

// Edges, outlines and text are drawn a little differently by each renderer:
// at most 6 % of the pixels (outside the ignored box) may differ by more
// than 96 in a channel, and the middle of each filled shape must have the
// same colour.
::testing::AssertionResult DrawnAlike(const TPixels& actual, const TPixels& reference, TRect ignored = TRect{}) {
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
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{45, 35}, {145, 50}, {50, 115}, {170, 70}}) {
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
  // libwmf's raster layer draws an ellipse's outline without its filling.
  EXPECT_TRUE(DrawnAlike(ColorsOf(*metafile), reference, TRect{18, 88, 82, 142}));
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

// The word and the bitmap, which the reference comparison allows to differ
// most, are there: dark pixels where the word stands, the checkerboard's
// colours in the middle of its cells.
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

// An EMF at another device resolution: its frame (0.01 mm) at the device's
// pixels per millimetre.
std::string EmfOnDevice(int pixelsX, int millimetresX, int pixelsY, int millimetresY) {
  TEmfWriter writer(80, 60);
  writer.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 79, 59);
  std::string bytes = writer.Bytes();
  std::string device;
  for (int v : {pixelsX, pixelsY, millimetresX, millimetresY}) PutLE(device, std::uint32_t(v), 4);
  bytes.replace(72, 16, device);
  return bytes;
}

TEST(MetafileDrawing, TheSizeIsTheHeadersFrameAtItsResolution) {
  const struct {
    const char* Name;
    std::string Bytes;
    int Width, Height;
  } cases[] = {
      {"WMF at 96 units per inch", TWmfWriter(120, 90).Rectangle(0, 0, 120, 90).Bytes(), 120, 90},
      {"WMF in twips (1440 per inch)", TWmfWriter(2880, 1440, 1440).Rectangle(0, 0, 2880, 1440).Bytes(), 192, 96},
      {"EMF at 4 pixels per millimetre", EmfOnDevice(1200, 300, 800, 200), 80, 60},
      {"EMF at 8 and 2 pixels per millimetre", EmfOnDevice(2400, 300, 400, 200), 160, 30},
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

TEST(MetafileDrawing, TheConvertersDocumentIsCleanedBeforeItIsDrawn) {
  const std::string picture =
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC";
  const std::string cleaned = CleanMetafileSvg(
      "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY e \"x\">]>\n<svg width=\"4\" height=\"4\">"
      "<image xlink:href=\"/etc/passwd\" width=\"4\" height=\"4\"><desc>inner</desc></image>"
      "<image href=\"file:///tmp/a.png\"/><image xlink:href=\"" +
          picture + "\" width=\"4\" height=\"4\"/><text>a&lt;b</text></svg>",
      nullptr, SMetafileNotDrawn);
  EXPECT_EQ(cleaned.find("passwd"), std::string::npos);
  EXPECT_EQ(cleaned.find("file:"), std::string::npos);
  EXPECT_EQ(cleaned.find("inner"), std::string::npos);
  EXPECT_EQ(cleaned.find("DOCTYPE"), std::string::npos);
  EXPECT_NE(cleaned.find(picture), std::string::npos);
  EXPECT_NE(cleaned.find("xmlns:xlink=\"http://www.w3.org/1999/xlink\""), std::string::npos);
  EXPECT_NE(cleaned.find("a&lt;b"), std::string::npos);

  EXPECT_THROW(CleanMetafileSvg("<svg><g></svg>", nullptr, SMetafileNotDrawn), EInvalidGraphic);
  EXPECT_THROW(CleanMetafileSvg("", nullptr, SMetafileNotDrawn), EInvalidGraphic);
  std::string deep = "<svg>";
  for (int i = 0; i < 1000; ++i) deep += "<g>";
  for (int i = 0; i < 1000; ++i) deep += "</g>";
  EXPECT_THROW(CleanMetafileSvg(deep + "</svg>", nullptr, SMetafileNotDrawn), EInvalidGraphic);
  // What reading and drawing a document costs grows with its elements, of
  // which a few bytes of records make one.
  std::string busy = "<svg>";
  for (int i = 0; i < 100000; ++i) busy += "<rect width=\"1\" height=\"1\"/>";
  EXPECT_THROW(CleanMetafileSvg(busy + "</svg>", nullptr, SMetafileNotDrawn), EInvalidGraphic);
}

}  // namespace
