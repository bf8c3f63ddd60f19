// Colour reduction for GIF frames: the lookups, the serpentine error
// diffusion of every filter against a plain reference, the octree quantizer,
// the palettes, ReduceToPalette, and turning bitmaps, icons and pictures into
// frames with their transparency.

#include "pictures/GIFColorReduction.h"

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/Icon.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/Metafile.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Picture.h"
#include "pictures/GIFImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using TPixelFunction = std::function<TColor(int x, int y)>;

// Builds a 24-bit test picture by asking the function for each pixel, row by row from the top.
// Format and size are set before the first ScanLine call, because the loop writes three bytes per
// pixel.
std::unique_ptr<TBitmap> MakeBitmap24(int width, int height, const TPixelFunction& pixel) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const TColor c = pixel(x, y);
      // Rows of a 24-bit bitmap hold blue, green, red in this order.
      row[3 * x] = GetBValue(c);
      row[3 * x + 1] = GetGValue(c);
      row[3 * x + 2] = GetRValue(c);
    }
  }
  return bitmap;
}

// Builds a palette bitmap from indexes instead of colours. SetPixelIndex packs them by the
// bitmap's depth, so one loop serves 1, 4 and 8 bits; each index must fit into that depth.
std::unique_ptr<TBitmap> MakeIndexedBitmap(TPixelFormat format, const std::vector<TRGBQuad>& palette, int width,
                                           int height, const std::function<int(int x, int y)>& index) {
  std::unique_ptr<TBitmap> bitmap(NewObject<TBitmap>());
  bitmap->SetPixelFormat(format);
  bitmap->SetSize(width, height);
  bitmap->SetPalette(palette);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      SetPixelIndex(bitmap->ScanLine(y), x, bitmap->BitsPerPixel(), static_cast<std::uint8_t>(index(x, y)));
  return bitmap;
}

// Takes one byte of the row as one index, so it works for 8-bit bitmaps only.
TColor PaletteColorAt(const TBitmap& bitmap, int x, int y) {
  const TRGBQuad& q = bitmap.GetPalette()[bitmap.ScanLine(y)[x]];
  return RGBToColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Leaves out the flags of the entry, so palettes that differ only in peFlags compare equal by
// colour.
TColor EntryColor(const TPaletteEntry& e) { return RGBToColor(e.peRed, e.peGreen, e.peBlue); }

// ---------------------------------------------------------------------------
// Lookups

struct LookupCase {
  const char* name;
  // A factory and not an object, so each case starts with a fresh lookup.
  std::function<std::unique_ptr<TColorLookup>()> make;
  int colors;
  std::uint8_t red, green, blue;
  int index;
  // The palette colour handed back, which is seldom the input: grey 47 in the cube gives black.
  TColor chosen;
};

// The cube index is 36 x red + 6 x green + blue, with levels from 0 to 5: (0, 102, 255) has the
// levels 0, 2, 5 and gives 12 + 5 = 17. Grey is the weighted sum divided by 256, rounded down:
// pure red gives 77 x 255 = 19635, so 76. The weights add up to 256, which is why a grey keeps its
// value. The monochrome lookup compares the same sum with 32513: red stays below it, green with
// 38250 does not.
TEST(GIFColorLookupTest, MapsColoursToTheDocumentedIndexes) {
  const auto netscape = [] { return std::make_unique<TNetscapeColorLookup>(); };
  const auto grey = [] { return std::make_unique<TGrayScaleLookup>(); };
  const auto mono = [] { return std::make_unique<TMonochromeLookup>(); };
  const LookupCase cases[] = {
      {"cube: pure red is level 5 red", netscape, 216, 255, 0, 0, 180, RGBToColor(255, 0, 0)},
      {"cube: white is the last entry", netscape, 216, 255, 255, 255, 215, clWhite},
      // (value + 3) div 51: 47 rounds down to level 0, 48 up to level 1.
      {"cube: 47 is level 0", netscape, 216, 47, 47, 47, 0, clBlack},
      {"cube: 48 is level 1", netscape, 216, 48, 48, 48, 43, RGBToColor(51, 51, 51)},
      {"cube: green and blue weights", netscape, 216, 0, 102, 255, 17, RGBToColor(0, 102, 255)},
      {"grey: a grey keeps its value", grey, 256, 200, 200, 200, 200, RGBToColor(200, 200, 200)},
      {"grey: red weighs 77", grey, 256, 255, 0, 0, 76, RGBToColor(76, 76, 76)},
      {"grey: green weighs 150", grey, 256, 0, 255, 0, 149, RGBToColor(149, 149, 149)},
      {"grey: blue weighs 29", grey, 256, 0, 0, 255, 28, RGBToColor(28, 28, 28)},
      // 256 x 128 = 32768 is not below 32513: mid grey turns white.
      {"mono: mid grey is white", mono, 2, 128, 128, 128, 1, clWhite},
      {"mono: 127 grey is black", mono, 2, 127, 127, 127, 0, clBlack},
      {"mono: pure red is black", mono, 2, 255, 0, 0, 0, clBlack},
      {"mono: pure green is white", mono, 2, 0, 255, 0, 1, clWhite},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto lookup = c.make();
    EXPECT_EQ(lookup->Colors(), c.colors);
    // Filled by MapColor. The dither code subtracts this colour from the wanted one to get the
    // error, so it has to agree with the returned index.
    TPaletteEntry chosen;
    EXPECT_EQ(lookup->MapColor(c.red, c.green, c.blue, chosen), c.index);
    EXPECT_EQ(EntryColor(chosen), c.chosen);
  }
}

TEST(GIFColorLookupTest, FastLookupFindsTheNearestEntryOncePerColourCell) {
  const TPaletteHandle palette = MakePaletteHandle({
      {0, 0, 0, 0},        // 0
      {200, 0, 0, 0},      // 1
      {0, 0, 200, 0},      // 2
      {100, 200, 100, 0},  // 3
      {100, 200, 100, 0},  // 4: a duplicate never wins
  });
  // The first query below is 20 + 20 + 10 = 50 away from entry 1 and 210 away from black, so entry
  // 1 wins clearly.
  TFastColorLookup lookup(palette);
  EXPECT_EQ(lookup.Colors(), 5);
  TPaletteEntry chosen;
  // Nearest by the sum of channel differences.
  EXPECT_EQ(lookup.MapColor(180, 20, 10, chosen), 1);
  EXPECT_EQ(EntryColor(chosen), RGBToColor(200, 0, 0));
  // Entries 3 and 4 are both 10 + 10 + 10 = 30 away; the earlier one is kept.
  EXPECT_EQ(lookup.MapColor(110, 190, 90, chosen), 3);
  // A tie (distance 200 to entries 1 and 2) goes to the first entry.
  EXPECT_EQ(lookup.MapColor(150, 0, 150, chosen), 1);
  // The cell of (150, 0, 150) now answers with entry 1 for every colour in
  // it, even where entry 2 is nearer.
  EXPECT_EQ(lookup.MapColor(144, 0, 151, chosen), 1);
  // A palette entry's own cell starts with the first such entry.
  EXPECT_EQ(lookup.MapColor(100, 200, 100, chosen), 3);
  EXPECT_EQ(EntryColor(chosen), RGBToColor(100, 200, 100));
}

// A null palette is accepted and simply counts no colours. MapColor is not called, so nothing is
// promised about it in this state.
TEST(GIFColorLookupTest, FastLookupWithoutAPaletteHasNoColours) {
  TFastColorLookup lookup(nullptr);
  EXPECT_EQ(lookup.Colors(), 0);
}

// ---------------------------------------------------------------------------
// Dithering

// Remembers the columns the engine maps, in order.
class TRecordingLookup : public TColorLookup {
public:
  TRecordingLookup() : TColorLookup(256) {}
  // Returns the red value as index and as chosen colour. With green and blue at 0 the error is
  // then always zero, so no diffused error can change the column numbers that later calls record.
  std::uint8_t MapColor(std::uint8_t red, std::uint8_t, std::uint8_t, TPaletteEntry& chosen) override {
    Seen.push_back(red);
    chosen = TPaletteEntry{red, 0, 0, 0};
    return red;
  }
  std::vector<int> Seen;
};

TEST(GIFDitherEngineTest, RowsAreScannedSerpentine) {
  constexpr int kWidth = 4;
  TRecordingLookup lookup;
  // The engine is given the row width because it turns around at the row ends by itself; the
  // lookup is handed over as a plain pointer and stays with the test.
  TDitherEngine engine(kWidth, &lookup);
  std::vector<int> columns;
  TPaletteEntry chosen;
  for (int row = 0; row < 3; ++row) {
    for (int i = 0; i < kWidth; ++i) {
      // Column() has to be read before DitherPixel, which moves on to the next pixel of the row.
      columns.push_back(engine.Column());
      // The red value names the column, so the lookup sees the order too.
      engine.DitherPixel(static_cast<std::uint8_t>(engine.Column()), 0, 0, chosen);
    }
    // Called after a full row; it turns the scan direction around and stays at the end where the
    // last row stopped, so row 1 begins at column 3.
    engine.StartNextRow();
  }
  const std::vector<int> expected = {0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3};
  EXPECT_EQ(columns, expected);
  EXPECT_EQ(lookup.Seen, expected);
  // Three turns, one after each row, leave the engine ready for a right-to-left row.
  EXPECT_EQ(engine.Direction(), -1);
}

// One weight of a published error-diffusion filter: dx to the right of the
// current pixel on a left-to-right row, dy rows below.
struct FilterWeight {
  // The weight is a numerator over the divisor of the filter. In dy = 0 the pixel to the right is
  // the next one to be scanned, so a row never sends error to a finished pixel.
  int dx, dy, weight;
};

struct FilterCase {
  const char* name;
  // The number that selects this filter in ReduceToPalette; 0 there means no dithering.
  int dither;
  // Equals the sum of the weights in each filter below, for example 7 + 3 + 5 + 1 = 16, so the
  // whole error is passed on as long as no target lies outside the picture.
  int divisor;
  std::vector<FilterWeight> weights;
};

// The table is built once at the first call and lives to the end of the program, so callers may
// keep the reference.
const std::vector<FilterCase>& PublishedFilters() {
  static const std::vector<FilterCase> filters = {
      {"Floyd-Steinberg", 1, 16, {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}},
      {"Stucki",
       2,
       42,
       {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
        {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}}},
      {"Sierra",
       3,
       32,
       {{1, 0, 5}, {2, 0, 3}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 5}, {1, 1, 4}, {2, 1, 2},
        {-1, 2, 2}, {0, 2, 3}, {1, 2, 2}}},
      {"Jarvis-Judice-Ninke",
       4,
       48,
       {{1, 0, 7}, {2, 0, 5}, {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},
        {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}}},
      {"Stevenson-Arce",
       5,
       200,
       {{2, 0, 32}, {-3, 1, 12}, {-1, 1, 26}, {1, 1, 30}, {3, 1, 16}, {-2, 2, 12}, {0, 2, 26},
        {2, 2, 12}, {-3, 3, 5}, {-1, 3, 12}, {1, 3, 12}, {3, 3, 5}}},
      {"Burkes", 6, 32, {{1, 0, 8}, {2, 0, 4}, {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2}}},
  };
  return filters;
}

// Error diffusion written the plain way: one error per pixel of the whole
// picture, serpentine rows, weights mirrored on right-to-left rows, the
// gathered error rounded with truncation towards zero.
std::vector<std::uint8_t> ReferenceDither(const TBitmap& source, const FilterCase& filter, TColorLookup& lookup) {
  const int width = source.Width();
  const int height = source.Height();
  // Holds sums of weight x error, not yet divided. Dividing once per pixel, when it is read,
  // avoids a rounding loss for each single share.
  std::vector<std::array<int, 3>> errors(static_cast<std::size_t>(width) * height, {0, 0, 0});
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Even rows run to the right, odd rows to the left, as the engine does after each
    // StartNextRow.
    const int direction = y % 2 == 0 ? 1 : -1;
    for (int i = 0; i < width; ++i) {
      const int x = direction > 0 ? i : width - 1 - i;
      const std::uint8_t* p = source.ScanLine(y) + 3 * x;
      // Turned from the blue, green, red of the row into red, green, blue, the order of the error
      // arrays and of MapColor.
      const int input[3] = {p[2], p[1], p[0]};
      int value[3];
      for (int c = 0; c < 3; ++c) {
        const int gathered = errors[static_cast<std::size_t>(y) * width + x][c];
        // Half the divisor is added to round, but C++ division cuts towards zero, so negative sums
        // round differently: with divisor 16, 20 gives 28 / 16 = 1, while -20 gives -12 / 16 = 0.
        const int share = (gathered + filter.divisor / 2) / filter.divisor;
        value[c] = std::min(255, std::max(0, input[c] + share));
      }
      TPaletteEntry chosen;
      // The pixels must be mapped in scan order, because a lookup that caches per colour cell
      // answers by the first colour it met there.
      out[static_cast<std::size_t>(y) * width + x] = lookup.MapColor(
          std::uint8_t(value[0]), std::uint8_t(value[1]), std::uint8_t(value[2]), chosen);
      // Measured from the clamped value, so what went beyond 0 or 255 is lost: 250 + 10 is cut to
      // 255, and the 5 above it reach no neighbour.
      const int error[3] = {value[0] - chosen.peRed, value[1] - chosen.peGreen, value[2] - chosen.peBlue};
      for (const FilterWeight& w : filter.weights) {
        // On a right-to-left row dx changes its sign. At x = 10 the Floyd-Steinberg weight 7 goes
        // to column 9 and the weight 3 of the next row to column 11.
        const int tx = x + w.dx * direction;
        const int ty = y + w.dy;
        // Shares that would land outside the picture are dropped and not given to other
        // neighbours. No check against row 0 is needed, since dy is never negative.
        if (tx < 0 || tx >= width || ty >= height) continue;
        for (int c = 0; c < 3; ++c) errors[static_cast<std::size_t>(ty) * width + tx][c] += w.weight * error[c];
      }
    }
  }
  return out;
}

TEST(GIFDitherEngineTest, EveryFilterMatchesThePlainReference) {
  // Odd width and enough rows for the four-row filter; random colours make
  // every weight and both scan directions matter.
  std::mt19937 random(20261214);
  std::vector<TColor> colours(29 * 9);
  // The mask keeps three colour bytes and leaves the top byte 0. With the fixed seed each run
  // tests the same picture.
  for (TColor& c : colours) c = random() & 0xFFFFFF;
  auto source = MakeBitmap24(29, 9, [&](int x, int y) { return colours[static_cast<std::size_t>(y) * 29 + x]; });

  struct MethodCase {
    // Has to select the same palette in ReduceToPalette that the lookup beside it uses, or the two
    // results could not match.
    int method;
    std::function<std::unique_ptr<TColorLookup>()> lookup;
  };
  const MethodCase methods[] = {
      {6, [] { return std::make_unique<TNetscapeColorLookup>(); }},
      {4, [] { return std::make_unique<TMonochromeLookup>(); }},
      {1, [] { return std::make_unique<TFastColorLookup>(SystemPalette()); }},
  };
  for (const MethodCase& m : methods) {
    for (const FilterCase& filter : PublishedFilters()) {
      SCOPED_TRACE(std::string(filter.name) + ", method " + std::to_string(m.method));
      auto lookup = m.lookup();
      // Uses its own new lookup. A lookup already used by another run would hold cached cells and
      // could answer differently.
      const std::vector<std::uint8_t> expected = ReferenceDither(*source, filter, *lookup);
      // No palette is passed, since the three methods bring their own.
      auto reduced = ReduceToPalette(source.get(), m.method, filter.dither, nullptr, 8);
      ASSERT_EQ(reduced->PixelFormat(), pf8bit);
      std::vector<std::uint8_t> actual;
      for (int y = 0; y < reduced->Height(); ++y)
        actual.insert(actual.end(), reduced->ScanLine(y), reduced->ScanLine(y) + reduced->Width());
      EXPECT_EQ(actual, expected);
    }
  }
}

TEST(GIFDitherEngineTest, DitheringAFlatGreyMixesTheNeighbouringLevels) {
  // Grey 128 between the black and white of the monochrome palette: about
  // half the pixels each way, and no long runs of one colour.
  auto source = MakeBitmap24(40, 40, [](int, int) { return RGBToColor(128, 128, 128); });
  // Each filter has to keep the average brightness. An error lost or counted twice would push the
  // share of white away from one half.
  for (const FilterCase& filter : PublishedFilters()) {
    SCOPED_TRACE(filter.name);
    auto reduced = ReduceToPalette(source.get(), 4, filter.dither, nullptr, 8);
    int white = 0;
    // Index 1 is white and 0 is black, so adding up the indexes counts the white pixels.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) white += reduced->ScanLine(y)[x];
    // Half of the 40 x 40 = 1600 pixels. The margin allows for the losses at the borders and for
    // 128 being slightly more than half of 255.
    EXPECT_NEAR(white, 800, 40);
  }
}

// ---------------------------------------------------------------------------
// Octree quantizer

TEST(GIFColorQuantizerTest, KeepsFewColoursExactlyInOctreeOrder) {
  // Room for 256 colours, so nothing is merged and the four colours must come back unchanged.
  TColorQuantizer quantizer(256, 8);
  // Each colour several times; the table lists them by the octree's
  // branches: blue (child 1), green (2), red (4), white (7).
  for (int i = 0; i < 3; ++i) {
    // White is added first but listed last: the table follows the tree and not the order of
    // arrival.
    quantizer.AddColor(255, 255, 255);
    quantizer.AddColor(255, 0, 0);
    quantizer.AddColor(0, 255, 0);
    quantizer.AddColor(0, 0, 255);
  }
  // Twelve pixels, four colours: a repeated colour adds to the count of its leaf and makes no new
  // one.
  EXPECT_EQ(quantizer.ColorCount(), 4);
  const TPaletteEntries table = quantizer.ColorTable();
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(EntryColor(table[0]), RGBToColor(0, 0, 255));
  EXPECT_EQ(EntryColor(table[1]), RGBToColor(0, 255, 0));
  EXPECT_EQ(EntryColor(table[2]), RGBToColor(255, 0, 0));
  EXPECT_EQ(EntryColor(table[3]), RGBToColor(255, 255, 255));
}

TEST(GIFColorQuantizerTest, MergesTheDeepestNodeIntoItsAverage) {
  // With room for two colours, the third one forces exactly one merge.
  TColorQuantizer quantizer(2, 8);
  // (10,0,0) and (11,0,0) differ only in the last bit: one node of depth 7
  // holds both and is merged first when a third colour arrives.
  quantizer.AddColor(10, 0, 0);
  // The repeats give 10 three times the weight of 11, so the average tells a weighted mean from
  // one over distinct colours.
  quantizer.AddColor(10, 0, 0);
  quantizer.AddColor(10, 0, 0);
  quantizer.AddColor(11, 0, 0);
  quantizer.AddColor(200, 200, 200);
  EXPECT_EQ(quantizer.ColorCount(), 2);
  const TPaletteEntries table = quantizer.ColorTable();
  ASSERT_EQ(table.size(), 2u);
  // (3 x 10 + 11) div 4 = 10.
  EXPECT_EQ(EntryColor(table[0]), RGBToColor(10, 0, 0));
  EXPECT_EQ(EntryColor(table[1]), RGBToColor(200, 200, 200));
}

TEST(GIFColorQuantizerTest, ManyColoursStayWithinTheLimit) {
  // The ends matter most: at 1 all colours have to fall into a single leaf, and 256 is the most a
  // GIF colour table can hold. 236 is the number that leaves room for the 20 system colours.
  for (int limit : {1, 2, 16, 236, 256}) {
    SCOPED_TRACE(limit);
    TColorQuantizer quantizer(limit, 8);
    // The steps give 52 x 37 x 24 = 46176 different colours, far above each limit, so merging goes
    // on through the whole loop.
    for (int r = 0; r < 256; r += 5)
      for (int g = 0; g < 256; g += 7)
        for (int b = 0; b < 256; b += 11) quantizer.AddColor(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
    // Only bounds are checked, because one merge can remove several leaves at once and leave the
    // count below the limit.
    EXPECT_LE(quantizer.ColorCount(), limit);
    EXPECT_GE(quantizer.ColorCount(), 1);
    EXPECT_EQ(static_cast<int>(quantizer.ColorTable().size()), quantizer.ColorCount());
  }
}

TEST(GIFColorQuantizerTest, QuantizedPaletteCanKeepTheSystemColours) {
  auto source = MakeBitmap24(16, 16, [](int x, int y) { return RGBToColor(x * 16, y * 16, 77); });
  // One reader serves both calls, so the quantizer must be able to start again at the top row.
  TDIBReader reader(source.get(), pf24bit);
  const TPaletteHandle plain = QuantizedPalette(reader, 8, 8, false);
  ASSERT_TRUE(plain);
  EXPECT_LE(plain->size(), 8u);

  // 236 picture colours and 20 system colours fill the 256 entries.
  const TPaletteHandle framed = QuantizedPalette(reader, 236, 8, true);
  ASSERT_TRUE(framed);
  ASSERT_EQ(framed->size(), 256u);
  const TPaletteHandle system = SystemPalette();
  // The system palette is split: its first ten entries open the table and its last ten close it at
  // 246 to 255, with the picture's colours in between.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ((*framed)[i], (*system)[i]) << i;
    EXPECT_EQ((*framed)[246 + i], (*system)[10 + i]) << i;
  }
}

// ---------------------------------------------------------------------------
// Palettes

TEST(GIFPaletteTest, FixedPalettesHaveTheirDocumentedEntries) {
  // Blue changes fastest, then green, then red, which gives the steps 1, 6 and 36 checked below.
  // The cube lookup calculates its indexes from this layout, so the two have to change together.
  const TPaletteHandle cube = WebPalette();
  ASSERT_EQ(cube->size(), 216u);
  EXPECT_EQ((*cube)[1], (TPaletteEntry{0, 0, 51, 0}));
  EXPECT_EQ((*cube)[6], (TPaletteEntry{0, 51, 0, 0}));
  EXPECT_EQ((*cube)[36], (TPaletteEntry{51, 0, 0, 0}));
  EXPECT_EQ((*cube)[180], (TPaletteEntry{255, 0, 0, 0}));
  EXPECT_EQ((*cube)[215], (TPaletteEntry{255, 255, 255, 0}));

  const TPaletteHandle greys = GrayScalePalette();
  ASSERT_EQ(greys->size(), 256u);
  // The flags are compared here too: the grey palettes carry 4, the cube and the system colours 0.
  EXPECT_EQ((*greys)[77], (TPaletteEntry{77, 77, 77, 4}));

  EXPECT_EQ(*BlackWhitePalette(), (TPaletteEntries{{0, 0, 0, 4}, {255, 255, 255, 4}}));
  EXPECT_EQ(*WindowsGrayScalePalette(),
            (TPaletteEntries{{0, 0, 0, 4}, {128, 128, 128, 4}, {192, 192, 192, 4}, {255, 255, 255, 4}}));

  const TPaletteHandle system = SystemPalette();
  ASSERT_EQ(system->size(), 20u);
  EXPECT_EQ((*system)[0], (TPaletteEntry{0, 0, 0, 0}));
  EXPECT_EQ((*system)[7], (TPaletteEntry{192, 192, 192, 0}));
  EXPECT_EQ((*system)[19], (TPaletteEntry{255, 255, 255, 0}));

  // The same frame of system colours as in a quantized palette, with the cube moved up by ten:
  // cube entry 180 is found at 190. Entries 226 to 245 are not checked.
  const TPaletteHandle halftone = HalftonePalette();
  ASSERT_EQ(halftone->size(), 256u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ((*halftone)[i], (*system)[i]);
    EXPECT_EQ((*halftone)[246 + i], (*system)[10 + i]);
  }
  for (int i = 0; i < 216; ++i) EXPECT_EQ((*halftone)[10 + i], (*cube)[i]);
}

// ---------------------------------------------------------------------------
// ReduceToPalette

TEST(GIFReduceToPaletteTest, PaletteColoursComeThroughExactly) {
  // A picture of every entry of the method's palette, reduced without
  // dithering, shows every entry unchanged.
  struct Case {
    // The method number and the palette it is expected to use. The methods that build their
    // palette from the picture have tests of their own.
    int method;
    TPaletteHandle palette;
  };
  const Case cases[] = {{1, SystemPalette()},           {3, WindowsGrayScalePalette()}, {4, BlackWhitePalette()},
                        {5, GrayScalePalette()},        {6, WebPalette()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    const int count = static_cast<int>(c.palette->size());
    // One row with a pixel for each entry, so the column is also the expected index.
    auto source = MakeBitmap24(count, 1, [&](int x, int) { return EntryColor((*c.palette)[x]); });
    auto reduced = ReduceToPalette(source.get(), c.method, 0, nullptr, 8);
    ASSERT_EQ(reduced->PixelFormat(), pf8bit);
    ASSERT_EQ(reduced->Width(), count);
    for (int x = 0; x < count; ++x) {
      // Equal indexes and not just equal colours: a palette that listed a colour twice would fail
      // here, since the first entry wins.
      EXPECT_EQ(reduced->ScanLine(0)[x], x);
      EXPECT_EQ(PaletteColorAt(*reduced, x, 0), EntryColor((*c.palette)[x]));
    }
  }
}

TEST(GIFReduceToPaletteTest, CubeWithoutDitherKeepsPureRedExact) {
  auto source = MakeBitmap24(3, 2, [](int, int) { return RGBToColor(255, 0, 0); });
  auto reduced = ReduceToPalette(source.get(), 6, 0, nullptr, 8);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Red level 5 with green and blue at 0: 5 x 36 = 180.
      EXPECT_EQ(reduced->ScanLine(y)[x], 180);
      EXPECT_EQ(PaletteColorAt(*reduced, x, y), RGBToColor(255, 0, 0));
    }
}

TEST(GIFReduceToPaletteTest, QuantizedMethodsFitThePicture) {
  const TColor colours[] = {RGBToColor(12, 34, 56), RGBToColor(250, 10, 10), RGBToColor(10, 250, 10),
                            RGBToColor(90, 90, 200), RGBToColor(60, 140, 30)};
  // The colours run in diagonals, so each row of five pixels shows all of them.
  auto source = MakeBitmap24(5, 4, [&](int x, int y) { return colours[(x + y) % 5]; });
  // Method 7 with 8 bits: five colours stay exact; with 2 bits at most four.
  auto exact = ReduceToPalette(source.get(), 7, 0, nullptr, 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PaletteColorAt(*exact, x, y), colours[(x + y) % 5]);
  // Two bits leave room for four entries, so at least two of the five colours must share one.
  auto four = ReduceToPalette(source.get(), 7, 0, nullptr, 2);
  std::set<int> used;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) used.insert(four->ScanLine(y)[x]);
  EXPECT_LE(used.size(), 4u);
  // The set is sorted, so its last element is the highest index used; it must fit into two bits.
  EXPECT_LT(*used.rbegin(), 4);
  // Method 8: the quantized colours between the system colours.
  auto framed = ReduceToPalette(source.get(), 8, 0, nullptr, 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PaletteColorAt(*framed, x, y), colours[(x + y) % 5]);
  // White closes the system colours, which shows that the picture's colours did not push them out
  // of their place.
  EXPECT_EQ(framed->GetPalette()[255], (TRGBQuad{255, 255, 255, 0}));
}

TEST(GIFReduceToPaletteTest, GivenPaletteAndOddArguments) {
  auto source =
      MakeBitmap24(4, 2, [](int x, int) { return x < 2 ? RGBToColor(10, 20, 30) : RGBToColor(240, 230, 220); });
  const TPaletteHandle two = MakePaletteHandle({{0, 0, 0, 0}, {255, 255, 255, 0}});
  auto given = ReduceToPalette(source.get(), 9, 0, two, 8);
  ASSERT_FALSE(given->Empty());
  // By the sum of differences the dark colour is 60 from black and 705 from white; the light one
  // is 690 and 75 away.
  EXPECT_EQ(given->ScanLine(1)[0], 0);
  EXPECT_EQ(given->ScanLine(1)[3], 1);

  // Method 0 is a 24-bit copy; the source keeps its own format.
  std::unique_ptr<TBitmap> source32(NewObject<TBitmap>());
  // A copy is converted, so the 24-bit source stays as it is for the checks that follow.
  source32->Assign(source.get());
  source32->SetPixelFormat(pf32bit);
  auto copy = ReduceToPalette(source32.get(), 0, 0, nullptr, 8);
  EXPECT_EQ(copy->PixelFormat(), pf24bit);
  EXPECT_EQ(copy->GetPixel(3, 1), RGBToColor(240, 230, 220));
  EXPECT_EQ(source32->PixelFormat(), pf32bit);

  // Reading a 32-bit source as 24-bit rows does not change the source.
  auto fromThirtyTwo = ReduceToPalette(source32.get(), 6, 1, nullptr, 8);
  EXPECT_EQ(fromThirtyTwo->PixelFormat(), pf8bit);
  EXPECT_EQ(source32->PixelFormat(), pf32bit);

  // Nothing to reduce to: an empty result.
  EXPECT_TRUE(ReduceToPalette(source.get(), 9, 0, nullptr, 8)->Empty());
  // An unknown method, and below it an unknown filter, give an empty bitmap too and no exception.
  // Assigning to a frame turns this empty result into an error, so callers of this function have
  // to check for it themselves.
  EXPECT_TRUE(ReduceToPalette(source.get(), 10, 0, nullptr, 8)->Empty());
  EXPECT_TRUE(ReduceToPalette(source.get(), 6, 7, nullptr, 8)->Empty());
  std::unique_ptr<TBitmap> empty(NewObject<TBitmap>());
  EXPECT_TRUE(ReduceToPalette(empty.get(), 6, 0, nullptr, 8)->Empty());
}

TEST(GIFDIBTest, WriterAndReaderCheckTheirArguments) {
  std::unique_ptr<TBitmap> target(NewObject<TBitmap>());
  try {
    // The size is valid, so only the format can be the reason for the exception.
    TDIBWriter writer(target.get(), pf4bit, 2, 2, nullptr);
    FAIL() << "4 bits accepted";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Unsupported PixelFormat");
  }
  // A zero in either direction is refused; the other value is valid each time, so both checks are
  // needed.
  for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}}) {
    try {
      TDIBWriter writer(target.get(), pf8bit, w, h, nullptr);
      FAIL() << "size " << w << "x" << h << " accepted";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Invalid image dimensions");
    }
  }

  // The writer prepares the target itself: format, size and palette are set when the constructor
  // returns.
  TDIBWriter writer(target.get(), pf8bit, 3, 2, WebPalette());
  EXPECT_EQ(target->PixelFormat(), pf8bit);
  // A TRGBQuad begins with blue, so the red of cube entry 180 stands in the third place.
  EXPECT_EQ(target->GetPalette()[180], (TRGBQuad{0, 0, 255, 0}));
  // The cube has 216 entries; the rest of the 8-bit palette is filled with zeros.
  EXPECT_EQ(target->GetPalette()[216], (TRGBQuad{}));
  // Writes straight into the bitmap. The next line sees the pixel while the writer still exists,
  // so there is no closing step to forget.
  writer.RowPointer(1)[2] = 180;
  EXPECT_EQ(target->GetPixel(2, 1), RGBToColor(255, 0, 0));
  EXPECT_THROW(writer.RowPointer(2), EInvalidGraphicOperation);

  // Asks for 24-bit rows of an 8-bit bitmap, so the reader has to translate the indexes through
  // the palette.
  TDIBReader reader(target.get(), pf24bit);
  const std::uint8_t* row = reader.RowPointer(1);
  // Pixel 2 starts at byte 2 x 3 = 6 with blue; its red is at byte 8.
  EXPECT_EQ(row[6], 0);
  EXPECT_EQ(row[8], 255);
  EXPECT_THROW(reader.RowPointer(-1), EInvalidGraphicOperation);
  EXPECT_EQ(target->PixelFormat(), pf8bit);
}

// ---------------------------------------------------------------------------
// Pictures into frames

class GIFFrameAssignTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The image comes first because the frame is constructed with it and takes the reduction and
    // dither methods from it when a picture is assigned.
    image.reset(NewObject<TGIFImage>());
    frame.reset(NewObject<TGIFSubImage>(image.get()));
  }

  // Frame data holds one byte per pixel without padding, so a row is exactly Width() bytes long.
  TColor FrameColor(int x, int y) const {
    const std::uint8_t index = frame->Data()[static_cast<std::size_t>(y) * frame->Width() + x];
    return GIFColorToColor(frame->ColorMap()->Colors()[index]);
  }

  // -1 when the frame is opaque.
  int TransparentIndex() const {
    // Transparency needs three things together: the mark on the frame, an extension block, and the
    // mark in that block.
    TGIFGraphicControlExtension* gce = frame->GraphicControlExtension();
    if (!frame->Transparent() || gce == nullptr || !gce->Transparent()) return -1;
    return gce->TransparentColorIndex();
  }

  bool PixelIsTransparent(int x, int y) const {
    // For an opaque frame TransparentIndex() is -1, which no byte can equal, so no pixel counts as
    // transparent.
    return frame->Data()[static_cast<std::size_t>(y) * frame->Width() + x] == TransparentIndex();
  }

  TOwnedObject<TGIFImage> image;
  // Declared after the image and so destroyed before it; the frame never outlives the image it
  // refers to.
  TOwnedObject<TGIFSubImage> frame;
};

TEST_F(GIFFrameAssignTest, IndexedBitmapsKeepTheirPaletteAndIndexes) {
  struct Case {
    TPixelFormat format;
    int colours;
  };
  for (const Case c : {Case{pf1bit, 2}, Case{pf4bit, 16}, Case{pf8bit, 256}}) {
    SCOPED_TRACE(c.colours);
    std::vector<TRGBQuad> palette;
    for (int i = 0; i < c.colours; ++i)
      palette.push_back(TRGBQuad{std::uint8_t(i * 3), std::uint8_t(255 - i), std::uint8_t(i), 0});
    // Odd width: the last byte of 1- and 4-bit rows is only partly used.
    const auto index = [&](int x, int y) { return (x * 7 + y * 3) % c.colours; };
    auto bitmap = MakeIndexedBitmap(c.format, palette, 13, 5, index);
    // Reduction would lose the indexes; it must not run for these.
    image->SetReductionMethod(4);
    // The method set above has only two colours, so running it would show at once in the table
    // size and the indexes.
    frame->Assign(bitmap.get());
    ASSERT_EQ(frame->Width(), 13);
    ASSERT_EQ(frame->Height(), 5);
    // The table keeps its full size even at 8 bits, where 65 pixels cannot use all 256 entries:
    // unused ones are not removed here.
    ASSERT_EQ(frame->ColorMap()->Count(), c.colours);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 13; ++x) EXPECT_EQ(frame->Data()[y * 13 + x], index(x, y)) << x << "," << y;
    for (int i = 0; i < c.colours; ++i)
      EXPECT_EQ(frame->ColorMap()->Colors()[i],
                (TGIFColor{palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue}));
    // A palette bitmap that is not marked transparent must not gain a transparent entry.
    EXPECT_EQ(TransparentIndex(), -1);
  }
}

TEST_F(GIFFrameAssignTest, TrueColourBitmapsAreReducedByTheImagesMethod) {
  auto bitmap = MakeBitmap24(6, 3, [](int x, int) { return x % 2 ? RGBToColor(255, 0, 0) : RGBToColor(0, 0, 255); });
  // The default: the 216-colour cube without dithering.
  frame->Assign(bitmap.get());
  // Blue level 5 with the other two at 0 is index 5.
  EXPECT_EQ(frame->Data()[0], 5);    // blue
  EXPECT_EQ(frame->Data()[1], 180);  // red
  EXPECT_EQ(FrameColor(3, 2), RGBToColor(255, 0, 0));

  // Method 0 keeps the colours as they are, in the order they appear.
  image->SetReductionMethod(0);
  frame->Assign(bitmap.get());
  ASSERT_EQ(frame->ColorMap()->Count(), 2);
  EXPECT_EQ(frame->ColorMap()->Colors()[0], (TGIFColor{0, 0, 255}));
  EXPECT_EQ(frame->ColorMap()->Colors()[1], (TGIFColor{255, 0, 0}));
  // The last row is checked with the new numbering: blue came first and is 0, red is 1.
  for (int x = 0; x < 6; ++x) EXPECT_EQ(frame->Data()[2 * 6 + x], x % 2);
}

TEST_F(GIFFrameAssignTest, MoreThan256ColoursWithoutReductionOverflow) {
  image->SetReductionMethod(0);
  // 16 x 16 pixels, each with its own colour, fill the table to the last entry and must still be
  // accepted.
  auto exact = MakeBitmap24(16, 16, [](int x, int y) { return RGBToColor(x, y, 0); });
  frame->Assign(exact.get());
  EXPECT_EQ(frame->ColorMap()->Count(), 256);

  // One column more makes 17 x 16 = 272 colours; the 257th finds no room.
  auto tooMany = MakeBitmap24(17, 16, [](int x, int y) { return RGBToColor(x, y, 0); });
  try {
    frame->Assign(tooMany.get());
    FAIL() << "257 colours accepted";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table overflow");
  }
  // A failed conversion leaves an empty frame, not half a picture.
  EXPECT_TRUE(frame->Empty());
  // The frame held a complete picture before this attempt, so the old colours must be gone as
  // well.
  EXPECT_EQ(frame->ColorMap()->Count(), 0);
}

TEST_F(GIFFrameAssignTest, ReductionThatGivesNoColoursIsAnError) {
  auto bitmap = MakeBitmap24(2, 2, [](int, int) { return clRed; });
  // The same three combinations for which ReduceToPalette returns an empty bitmap. In the last one
  // the method is valid and only the filter number is not.
  for (auto [method, dither] : {std::pair{9, 0}, std::pair{10, 0}, std::pair{6, 7}}) {
    SCOPED_TRACE(std::to_string(method) + "/" + std::to_string(dither));
    image->SetReductionMethod(method);
    image->SetDitherMethod(dither);
    EXPECT_THROW(frame->Assign(bitmap.get()), GIFException);
    EXPECT_TRUE(frame->Empty());
  }
}

TEST_F(GIFFrameAssignTest, TransparentBitmapGetsATransparentIndex) {
  image->SetReductionMethod(0);
  // Green background around a red and blue square.
  auto bitmap = MakeBitmap24(5, 4, [](int x, int y) {
    // The border is one pixel wide, which leaves columns 1 to 3 of rows 1 and 2 for red, blue,
    // red.
    if (x == 0 || y == 0 || x == 4 || y == 3) return clLime;
    return x == 2 ? clBlue : clRed;
  });
  bitmap->SetTransparent(true);  // automatic: the bottom-left pixel's colour
  frame->Assign(bitmap.get());
  ASSERT_NE(TransparentIndex(), -1);
  EXPECT_TRUE(frame->Transparent());
  // The transparent entry is black and not lime: the pixels point to an entry of their own, so a
  // visible pixel can never share it by having the same colour.
  EXPECT_EQ(frame->ColorMap()->Colors()[TransparentIndex()], (TGIFColor{0, 0, 0}));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const bool border = x == 0 || y == 0 || x == 4 || y == 3;
      EXPECT_EQ(PixelIsTransparent(x, y), border) << x << "," << y;
      if (!border) {
        EXPECT_EQ(FrameColor(x, y), x == 2 ? clBlue : clRed);
      }
    }

  // A fixed transparent colour the picture does not contain changes nothing.
  bitmap->SetTransparentColor(clYellow);
  // The frame was transparent a moment ago, so this also shows that Assign removes the old
  // extension. Three colours remain, with no additional entry.
  frame->Assign(bitmap.get());
  EXPECT_EQ(TransparentIndex(), -1);
  EXPECT_EQ(frame->Extensions()->Count(), 0);
  EXPECT_EQ(frame->ColorMap()->Count(), 3);
}

TEST_F(GIFFrameAssignTest, FullColourTableLeavesNoRoomForTransparency) {
  std::vector<TRGBQuad> palette;
  for (int i = 0; i < 256; ++i) palette.push_back(TRGBQuad{std::uint8_t(i), 0, 0, 0});
  // Each index is used exactly once, so no entry can be given up for transparency.
  auto bitmap = MakeIndexedBitmap(pf8bit, palette, 16, 16, [](int x, int y) { return y * 16 + x; });
  bitmap->SetTransparent(true);
  // The bitmap asks for transparency with the colour of index 15 x 16 = 240, but the table is
  // full. The frame then stays opaque: keeping all colours goes before transparency, and no
  // exception is thrown.
  frame->Assign(bitmap.get());
  EXPECT_EQ(TransparentIndex(), -1);
  EXPECT_EQ(frame->ColorMap()->Count(), 256);
  // The first member of the quad is blue, so entry i is the blue of strength i.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(FrameColor(i % 16, i / 16), RGBToColor(0, 0, i));
}

TEST_F(GIFFrameAssignTest, IconMaskBecomesTransparency) {
  std::unique_ptr<TIcon> icon(NewObject<TIcon>());
  icon->SetPixelFormat(pf32bit);
  icon->SetSize(4, 4);
  for (int y = 0; y < 4; ++y) {
    std::uint8_t* row = icon->ScanLine(y);
    for (int x = 0; x < 4; ++x) {
      // Left half opaque blue, right half transparent (alpha 0 and 100).
      row[4 * x] = 255;
      // Two alpha values on the right side, because a partly covered pixel has to become fully
      // transparent: GIF knows no steps between. Where the limit lies between 100 and 255 is left
      // open.
      row[4 * x + 3] = x < 2 ? 255 : (y % 2 ? 100 : 0);
    }
  }
  // Without reduction, and through the 256-entry cube table, whose unused
  // entries must make room for the transparent one.
  for (int method : {0, 6}) {
    SCOPED_TRACE(method);
    image->SetReductionMethod(method);
    frame->Assign(icon.get());
    ASSERT_NE(TransparentIndex(), -1);
    // With the cube this proves that unused entries were removed: a table left at its full size
    // would have no free place.
    EXPECT_LE(frame->ColorMap()->Count(), 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        // Rows with alpha 0 and with alpha 100 must look the same.
        EXPECT_EQ(PixelIsTransparent(x, y), x >= 2) << x << "," << y;
        if (x < 2) {
          EXPECT_EQ(FrameColor(x, y), clBlue);
        }
      }
  }
}

TEST_F(GIFFrameAssignTest, PicturesNilAndMetafiles) {
  auto bitmap = MakeBitmap24(3, 2, [](int, int) { return clWhite; });
  std::unique_ptr<TPicture> picture(NewObject<TPicture>());
  picture->SetGraphic(bitmap.get());
  // The picture is only a holder: the frame has to take the graphic inside it.
  frame->Assign(picture.get());
  EXPECT_EQ(frame->Width(), 3);
  EXPECT_EQ(FrameColor(2, 1), clWhite);

  // Assigning null is allowed and clears the frame.
  frame->Assign(nullptr);
  EXPECT_TRUE(frame->Empty());

  // A metafile is drawn into its pixels when it loads: one that holds none
  // gives an empty frame.
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  // The frame is filled again first; otherwise it would still be empty from the step before and
  // the check would prove nothing.
  frame->Assign(bitmap.get());
  frame->Assign(metafile.get());
  EXPECT_TRUE(frame->Empty());

  std::unique_ptr<TBitmap> empty(NewObject<TBitmap>());
  // Filled once more, for the same reason, before the empty bitmap is assigned.
  frame->Assign(bitmap.get());
  frame->Assign(empty.get());
  EXPECT_TRUE(frame->Empty());
}

TEST_F(GIFFrameAssignTest, ConversionReportsProgress) {
  std::vector<std::pair<TProgressStage, int>> reports;
  // The handler belongs to the image although the frame does the work, so the frame has to report
  // through its image.
  image->OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&,
                          const std::string& message) {
    EXPECT_EQ(message, "Converting...");
    reports.emplace_back(stage, percent);
  };
  // 64 rows bring only two running reports, at row 32 and at the end, so progress comes in blocks
  // and not for each row.
  auto bitmap = MakeBitmap24(2, 64, [](int, int) { return clBlack; });
  frame->Assign(bitmap.get());
  const std::vector<std::pair<TProgressStage, int>> expected = {
      {psStarting, 0}, {psRunning, 50}, {psRunning, 100}, {psEnding, 100}};
  EXPECT_EQ(reports, expected);
}

// ---------------------------------------------------------------------------
// Whole images from other pictures

TEST(GIFImageConversionTest, AssignAndAddFrameConvertPictures) {
  TOwnedObject<TGIFImage> image(NewObject<TGIFImage>());
  std::vector<std::string> warnings;
  // Collects what the image complains about; a plain conversion must stay silent.
  image->OnWarning = [&](TObject*, TGIFSeverity, const std::string& message) { warnings.push_back(message); };
  auto first = MakeBitmap24(7, 5, [](int x, int) { return x < 3 ? clRed : clBlue; });
  image->Assign(first.get());
  ASSERT_EQ(image->Count(), 1);
  EXPECT_EQ(image->Width(), 7);
  EXPECT_EQ(image->Height(), 5);
  EXPECT_EQ(image->Frame(0)->Data()[4], 5);  // blue in the cube
  // The message part runs only when the check fails, and then the list has at least one element,
  // so front() is valid.
  EXPECT_TRUE(warnings.empty()) << warnings.front();

  auto second = MakeBitmap24(3, 3, [](int, int) { return clLime; });
  // AddFrame returns the index of the new frame, here 1, behind the assigned one.
  EXPECT_EQ(image->AddFrame(second.get()), 1);
  ASSERT_EQ(image->Count(), 2);
  EXPECT_EQ(image->Frame(1)->Width(), 3);
  // A smaller frame leaves the size of the whole image alone.
  EXPECT_EQ(image->Width(), 7);

  // Assigning again replaces every frame.
  image->Assign(second.get());
  EXPECT_EQ(image->Count(), 1);

  // An empty metafile gives an image without frames.
  std::unique_ptr<TMetafile> metafile(NewObject<TMetafile>());
  // The image holds a frame at this point, so the count of 0 shows that Assign clears it even when
  // there is nothing to add.
  image->Assign(metafile.get());
  EXPECT_EQ(image->Count(), 0);
}

TEST(GIFImageConversionTest, ConvertedTransparencySurvivesSavingAndLoading) {
  // The second colour lies on the cube (153 = 3 x 51), so the default reduction keeps it exactly
  // and it can be compared after loading.
  auto bitmap = MakeBitmap24(9, 6, [](int x, int y) { return (x + y) % 3 == 0 ? clFuchsia : RGBToColor(0, 153, 255); });
  // Set by hand because the automatic choice would take the bottom-left pixel, and that one is not
  // fuchsia: (0 + 5) % 3 = 2.
  bitmap->SetTransparentColor(clFuchsia);
  bitmap->SetTransparent(true);
  TOwnedObject<TGIFImage> image(NewObject<TGIFImage>());
  image->Assign(bitmap.get());

  std::unique_ptr<TMemoryStream> stream(NewObject<TMemoryStream>());
  image->SaveToStream(stream.get());
  // Saving leaves the position at the end, so loading has to start again from 0.
  stream->SetPosition(0);
  TOwnedObject<TGIFImage> loaded(NewObject<TGIFImage>());
  loaded->LoadFromStream(stream.get());

  ASSERT_EQ(loaded->Count(), 1);
  TGIFSubImage* frame = loaded->Frame(0);
  ASSERT_TRUE(frame->Transparent());
  ASSERT_NE(frame->GraphicControlExtension(), nullptr);
  // Read from the loaded frame and not remembered from before saving, so the test does not depend
  // on which index was written.
  const int transparent = frame->GraphicControlExtension()->TransparentColorIndex();
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) {
      const std::uint8_t index = frame->Pixels(x, y);
      if ((x + y) % 3 == 0) {
        EXPECT_EQ(index, transparent) << x << "," << y;
      } else {
        // A GIF frame may use its own table or the shared one of the image; asking for the
        // effective one works in both cases.
        EXPECT_EQ(frame->EffectiveColorMap()->Colors(index), RGBToColor(0, 153, 255)) << x << "," << y;
      }
    }
}

TEST(GIFImageConversionTest, AnotherGIFPictureBecomesAFrameOfItsFirstPicture) {
  // Red and white are both colours of the cube, so reducing them, even a second time, changes
  // nothing.
  auto bitmap = MakeBitmap24(4, 3, [](int x, int y) { return x == y ? clRed : clWhite; });
  TOwnedObject<TGIFImage> source(NewObject<TGIFImage>());
  source->Assign(bitmap.get());
  TOwnedObject<TGIFImage> target(NewObject<TGIFImage>());
  // Gives the target a frame of its own, so the added one must get index 1.
  target->Assign(bitmap.get());
  ASSERT_EQ(target->AddFrame(source.get()), 1);
  TGIFSubImage* frame = target->Frame(1);
  ASSERT_EQ(frame->Width(), 4);
  ASSERT_EQ(frame->Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(frame->EffectiveColorMap()->Colors(frame->Pixels(x, y)), x == y ? clRed : clWhite) << x << "," << y;
}

}  // namespace
