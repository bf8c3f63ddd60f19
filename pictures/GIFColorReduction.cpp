/*
 * Turns a bitmap into an 8-bit one with a fixed, given or computed palette. ReduceToPalette picks
 * the palette for the method, then a colour lookup and a dither engine, and passes the pixels from
 * a 24-bit reader through the engine into a writer. The engine asks the lookup for an index and
 * the colour it stands for; the error-diffusing engines carry the difference on to neighbouring
 * pixels. Computed palettes come from an octree that is filled in an earlier pass over the same
 * reader. Palette and lookup have to agree on the order of entries, because some lookups calculate
 * the index without seeing the palette.
 */
#include "pictures/GIFColorReduction.h"

#include "framework/vcl/PixelRows.h"
#include "pictures/GIFImage.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

std::uint8_t ClampChannel(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// The integer division of the dither engines: truncates towards zero.
int RoundedShare(int gathered, int divisor) { return (gathered + divisor / 2) / divisor; }

// Luminance weights of the grey and black-and-white lookups (sum 256).
int Luminance256(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // White gives 255 * 256 = 65280, so a shift by 8 brings the result back to 0..255.
  return 29 * blue + 150 * green + 77 * red;
}

TPaletteEntry Entry(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t flags = 0) {
  return TPaletteEntry{red, green, blue, flags};
}

// The 20 colours of the system's default palette: 10 at the start and 10 at
// the end of a 256-entry palette.
const std::array<TPaletteEntry, 20> kSystemColors = {{
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
}};

// Six levels per channel in steps of 51, blue running fastest, so a colour stands at red * 36 +
// green * 6 + blue. TNetscapeColorLookup calculates its index by that order: levels 1, 2, 3 are
// entry 51, the colour (51, 102, 153).
TPaletteEntries CubeEntries() {
  TPaletteEntries entries;
  entries.reserve(216);
  for (int red = 0; red < 6; ++red)
    for (int green = 0; green < 6; ++green)
      for (int blue = 0; blue < 6; ++blue)
        entries.push_back(Entry(static_cast<std::uint8_t>(red * 51), static_cast<std::uint8_t>(green * 51),
                                static_cast<std::uint8_t>(blue * 51)));
  return entries;
}

// Palette entries start with red and bitmap quads with blue, so the channels are named one by one.
// A null handle gives an empty list.
std::vector<TRGBQuad> ToRGBQuads(const TPaletteHandle& palette) {
  std::vector<TRGBQuad> quads;
  if (palette) {
    quads.reserve(palette->size());
    for (const TPaletteEntry& e : *palette) quads.push_back(TRGBQuad{e.peBlue, e.peGreen, e.peRed, 0});
  }
  return quads;
}

}  // namespace

// ---------------------------------------------------------------------------
// TDIBReader

TDIBReader::TDIBReader(TBitmap* bitmap, TPixelFormat pixelFormat) : TDIB(bitmap, pixelFormat) {
  const int sourceBits = bitmap->BitsPerPixel();
  const int bits = BitsPerPixelOf(pixelFormat);
  if (bits == 0) throw GIFException("Unsupported PixelFormat");
  // Equal depth needs no conversion. Both row buffers stay empty, which is how RowPointer knows to
  // return the bitmap's own row.
  if (bits == sourceBits) return;
  if (IsIndexedLayout(bits)) {
    // Indexed rows need a palette of their own: convert a private copy once.
    FConverted.reset(NewObject<TBitmap>());
    // The conversion works on the copy, so the caller's bitmap keeps its format.
    FConverted->Assign(bitmap);
    FConverted->SetPixelFormat(pixelFormat);
    return;
  }
  // The remaining formats are converted row by row through a 32-bit row, which takes far less
  // memory than a second bitmap.
  FBgra.resize(static_cast<std::size_t>(bitmap->Width()) * 4);
  FRow.resize(static_cast<std::size_t>(BytesPerScanline(bitmap->Width(), bits)));
}

TDIBReader::~TDIBReader() = default;

// A converted row lies in the one buffer FRow, so its pointer holds that row until the next call
// overwrites it. Callers finish with a row before they ask for another.
const std::uint8_t* TDIBReader::RowPointer(int row) {
  if (FConverted) return FConverted->ScanLine(row);
  const std::uint8_t* source = FBitmap->ScanLine(row);
  if (FRow.empty() && FBgra.empty()) return source;
  const int width = FBitmap->Width();
  RowToBgra32(source, width, FBitmap->BitsPerPixel(), FBitmap->GetPalette().data(), FBgra.data());
  Bgra32ToRow(FBgra.data(), width, BitsPerPixelOf(FPixelFormat), FRow.data(), nullptr);
  return FRow.data();
}

// ---------------------------------------------------------------------------
// TDIBWriter

TDIBWriter::TDIBWriter(TBitmap* target, TPixelFormat pixelFormat, int width, int height,
                       const TPaletteHandle& palette)
    : TDIB(target, pixelFormat) {
  if (pixelFormat != pf8bit && pixelFormat != pf24bit) throw GIFException("Unsupported PixelFormat");
  if (width <= 0 || height <= 0) throw GIFException("Invalid image dimensions");
  // Dropping the old pixels first means that the format change has nothing to convert, and that
  // the size is then allocated once in the new format.
  target->SetSize(0, 0);
  target->SetPixelFormat(pixelFormat);
  try {
    target->SetSize(width, height);
  } catch (const std::bad_alloc&) {
    // Both ways in which the allocation can fail reach the caller as the same GIF exception.
    // Dimensions that are not positive were refused above, before the target was changed.
    throw EGIFOutOfMemory("Failed to allocate memory for GIF DIB");
  } catch (const EInvalidGraphic&) {
    throw EGIFOutOfMemory("Failed to allocate memory for GIF DIB");
  }
  if (pixelFormat == pf8bit) target->SetPalette(ToRGBQuads(palette));
}

TDIBWriter::~TDIBWriter() = default;

std::uint8_t* TDIBWriter::RowPointer(int row) { return FBitmap->ScanLine(row); }

// ---------------------------------------------------------------------------
// Lookups

TFastColorLookup::TFastColorLookup(const TPaletteHandle& palette) : TColorLookup(0), FCells(32768, -1) {
  // At most 256 entries are kept, since the index has to fit in a byte. The table has one cell for
  // each combination of the top five bits of the channels, 32 * 32 * 32 = 32768, and -1 marks a
  // cell that has not been searched yet.
  if (palette) FPalette.assign(palette->begin(), palette->begin() + std::min<std::size_t>(palette->size(), 256));
  FColors = static_cast<int>(FPalette.size());
  for (int i = FColors - 1; i >= 0; --i) {
    const TPaletteEntry& e = FPalette[static_cast<std::size_t>(i)];
    // Counting down leaves the first entry of each cell in it.
    FCells[((e.peBlue >> 3) << 10) | ((e.peGreen >> 3) << 5) | (e.peRed >> 3)] = static_cast<std::int16_t>(i);
  }
}

// Finds the palette entry through the cell of the colour and searches the palette just the first
// time a cell is hit. The answer is then kept for the whole cell, so colours that differ in their
// low three bits share the entry found for whichever came first. An empty palette gives index 0
// and a blank colour.
std::uint8_t TFastColorLookup::MapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                        TPaletteEntry& chosen) {
  if (FPalette.empty()) {
    chosen = TPaletteEntry{};
    return 0;
  }
  std::int16_t& cell = FCells[((blue >> 3) << 10) | ((green >> 3) << 5) | (red >> 3)];
  if (cell < 0) {
    int best = 0;
    // The largest possible distance is 3 * 255 = 765, so the first entry is sure to be taken. The
    // strict comparison below leaves ties with the lower index.
    int bestDistance = 3 * 256;
    for (int i = 0; i < FColors; ++i) {
      const TPaletteEntry& e = FPalette[static_cast<std::size_t>(i)];
      const int distance = std::abs(e.peRed - red) + std::abs(e.peGreen - green) + std::abs(e.peBlue - blue);
      if (distance < bestDistance) {
        best = i;
        bestDistance = distance;
      }
    }
    cell = static_cast<std::int16_t>(best);
  }
  chosen = FPalette[static_cast<std::size_t>(cell)];
  return static_cast<std::uint8_t>(cell);
}

// Calculates the cube index directly. A channel moves up to a level when it is at most 3 below it:
// 47 gives level 0, 48 gives level 1, and 255 gives 258 / 51 = 5. The levels themselves map to
// themselves.
std::uint8_t TNetscapeColorLookup::MapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                            TPaletteEntry& chosen) {
  const int r = (red + 3) / 51;
  const int g = (green + 3) / 51;
  const int b = (blue + 3) / 51;
  chosen = Entry(static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                 static_cast<std::uint8_t>(b * 51));
  return static_cast<std::uint8_t>(r * 36 + g * 6 + b);
}

std::uint8_t TGrayScaleLookup::MapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                        TPaletteEntry& chosen) {
  // The grey value doubles as the palette index, which holds because entry i of GrayScalePalette
  // is the grey i.
  const auto grey = static_cast<std::uint8_t>(Luminance256(red, green, blue) >> 8);
  chosen = Entry(grey, grey, grey, 4);
  return grey;
}

std::uint8_t TMonochromeLookup::MapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                         TPaletteEntry& chosen) {
  // The limit lies just above grey 127: 127 * 256 = 32512 is black, while 128 * 256 = 32768 is
  // white. The indices 0 and 1 follow the order of BlackWhitePalette.
  if (Luminance256(red, green, blue) < 32513) {
    chosen = Entry(0, 0, 0, 4);
    return 0;
  }
  chosen = Entry(255, 255, 255, 4);
  return 1;
}

// ---------------------------------------------------------------------------
// Dither engines

TDitherEngine::TDitherEngine(int width, TColorLookup* lookup) : FLookup(lookup), FWidth(width) {}

// The plain engine takes the lookup's answer and drops the error. Its column still moves on,
// because the caller reads the position from the engine.
std::uint8_t TDitherEngine::DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                        TPaletteEntry& chosen) {
  const std::uint8_t index = FLookup->MapColor(red, green, blue, chosen);
  StepColumn();
  return index;
}

// Rows are walked in alternate directions so that diffused errors do not drift to one side. With a
// width of 5, a row going left starts at column 4.
void TDitherEngine::StartNextRow() {
  FDirection = -FDirection;
  FColumn = FDirection > 0 ? 0 : FWidth - 1;
}

// The margin adds spare columns at both ends of a row. Errors spread beyond the first or last
// pixel land there, so the kernels need no test for the edges.
TErrorRows::TErrorRows(int width, int rows, int margin)
    : FMargin(margin),
      FRows(static_cast<std::size_t>(rows),
            std::vector<int>(static_cast<std::size_t>(std::max(width, 0) + 2 * margin))) {}

// The finished row moves to the back and is cleared to serve as the furthest row ahead, while the
// others move up by one. No memory is allocated per row.
void TErrorRows::NextRow() {
  std::rotate(FRows.begin(), FRows.begin() + 1, FRows.end());
  std::fill(FRows.back().begin(), FRows.back().end(), 0);
}

// Each channel has its own error rows. The rows and margin have to cover the reach of the derived
// kernel: rows is how many lines it touches, counting the current one, and margin how many columns
// it goes sideways.
TErrorDiffusionDitherer::TErrorDiffusionDitherer(int width, TColorLookup* lookup, int divisor, int rows, int margin)
    : TDitherEngine(width, lookup),
      FDivisor(divisor),
      FErrors{TErrorRows(width, rows, margin), TErrorRows(width, rows, margin), TErrorRows(width, rows, margin)} {}

// Adds the gathered error to the pixel, looks up the result and spreads what is left. Errors are
// stored multiplied by their weights and divided on reading, so rounding happens once per pixel.
// Example with divisor 16: an error of 100 with weight 7 stores 700, and the neighbour gets (700 +
// 8) / 16 = 44 if nothing else was added.
std::uint8_t TErrorDiffusionDitherer::DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                                  TPaletteEntry& chosen) {
  const int x = FColumn;
  const std::uint8_t r = ClampChannel(red + RoundedShare(FErrors[0].Row(0)[x], FDivisor));
  const std::uint8_t g = ClampChannel(green + RoundedShare(FErrors[1].Row(0)[x], FDivisor));
  const std::uint8_t b = ClampChannel(blue + RoundedShare(FErrors[2].Row(0)[x], FDivisor));
  const std::uint8_t index = FLookup->MapColor(r, g, b, chosen);
  // The error is measured from the clamped value, so the part cut off by clamping is not passed on
  // and cannot build up. Spreading has to come before StepColumn, because the kernels place their
  // weights around FColumn.
  Spread(FErrors[0], r - chosen.peRed);
  Spread(FErrors[1], g - chosen.peGreen);
  Spread(FErrors[2], b - chosen.peBlue);
  StepColumn();
  return index;
}

void TErrorDiffusionDitherer::StartNextRow() {
  // The rows written as the next line become the current one, in step with the change of line in
  // the base class.
  for (TErrorRows& rows : FErrors) rows.NextRow();
  TDitherEngine::StartNextRow();
}

namespace {

// Adds weight × error at the columns x + d × direction of one row, for the
// offsets d = -half .. half (weights listed from left to right as seen on a
// left-to-right row).
template <std::size_t N>
void SpreadRow(int* row, int x, int direction, const std::array<int, N>& weights, int error) {
  constexpr int half = static_cast<int>(N / 2);
  for (int d = -half; d <= half; ++d) {
    const int weight = weights[static_cast<std::size_t>(d + half)];
    // Multiplying the offset by the direction mirrors the kernel on rows that run left: the weight
    // for d = 1 then goes to x - 1, the next pixel to be visited.
    if (weight != 0) row[x + d * direction] += weight * error;
  }
}

}  // namespace

// The divisor 16 is the sum of the weights 7 + 3 + 5 + 1, so the whole error is handed on. The
// kernel reaches one row down and one column sideways.
TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup* lookup)
    : TErrorDiffusionDitherer(width, lookup, 16, 2, 1) {}

void TFloydSteinbergDitherer::Spread(TErrorRows& rows, int error) {
  //        *  7
  //     3  5  1
  SpreadRow(rows.Row(0), FColumn, FDirection, std::array<int, 3>{0, 0, 7}, error);
  SpreadRow(rows.Row(1), FColumn, FDirection, std::array<int, 3>{3, 5, 1}, error);
}

// Holds the shape shared by the kernels that are five columns wide and three rows high, with a
// reach of two columns to either side. The divisor differs from kernel to kernel.
T5by3Ditherer::T5by3Ditherer(int width, TColorLookup* lookup, int divisor)
    : TErrorDiffusionDitherer(width, lookup, divisor, 3, 2) {}

// The weights add up to 12 + 20 + 10 = 42 over the three rows.
TStuckiDitherer::TStuckiDitherer(int width, TColorLookup* lookup) : T5by3Ditherer(width, lookup, 42) {}

void TStuckiDitherer::SpreadError(TErrorRows& rows, int error) {
  //           *  8  4
  //     2  4  8  4  2
  //     1  2  4  2  1
  SpreadRow(rows.Row(0), FColumn, FDirection, std::array<int, 5>{0, 0, 0, 8, 4}, error);
  SpreadRow(rows.Row(1), FColumn, FDirection, std::array<int, 5>{2, 4, 8, 4, 2}, error);
  SpreadRow(rows.Row(2), FColumn, FDirection, std::array<int, 5>{1, 2, 4, 2, 1}, error);
}

// The weights add up to 8 + 17 + 7 = 32; a change to one of them needs the divisor changed with
// it.
TSierraDitherer::TSierraDitherer(int width, TColorLookup* lookup) : T5by3Ditherer(width, lookup, 32) {}

void TSierraDitherer::SpreadError(TErrorRows& rows, int error) {
  //           *  5  3
  //     2  4  5  4  2
  //        2  3  2
  SpreadRow(rows.Row(0), FColumn, FDirection, std::array<int, 5>{0, 0, 0, 5, 3}, error);
  SpreadRow(rows.Row(1), FColumn, FDirection, std::array<int, 5>{2, 4, 5, 4, 2}, error);
  SpreadRow(rows.Row(2), FColumn, FDirection, std::array<int, 5>{0, 2, 3, 2, 0}, error);
}

// The weights add up to 12 + 23 + 13 = 48.
TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup* lookup) : T5by3Ditherer(width, lookup, 48) {}

void TJaJuNiDitherer::SpreadError(TErrorRows& rows, int error) {
  //           *  7  5
  //     3  5  7  5  3
  //     1  3  5  3  1
  SpreadRow(rows.Row(0), FColumn, FDirection, std::array<int, 5>{0, 0, 0, 7, 5}, error);
  SpreadRow(rows.Row(1), FColumn, FDirection, std::array<int, 5>{3, 5, 7, 5, 3}, error);
  SpreadRow(rows.Row(2), FColumn, FDirection, std::array<int, 5>{1, 3, 5, 3, 1}, error);
}

// The weights add up to 32 + 84 + 50 + 34 = 200. The kernel covers four rows and reaches three
// columns sideways, hence the last two arguments.
TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup* lookup)
    : TErrorDiffusionDitherer(width, lookup, 200, 4, 3) {}

// The weights sit on every other column, and the zeros hold the places between them. On the
// current row the error therefore skips the next pixel and goes to the one after it.
void TSteveArcheDitherer::Spread(TErrorRows& rows, int error) {
  //                    *     32
  //     12     26     30     16
  //         12     26     12
  //      5     12     12      5
  SpreadRow(rows.Row(0), FColumn, FDirection, std::array<int, 7>{0, 0, 0, 0, 0, 32, 0}, error);
  SpreadRow(rows.Row(1), FColumn, FDirection, std::array<int, 7>{12, 0, 26, 0, 30, 0, 16}, error);
  SpreadRow(rows.Row(2), FColumn, FDirection, std::array<int, 7>{0, 12, 0, 26, 0, 12, 0}, error);
  SpreadRow(rows.Row(3), FColumn, FDirection, std::array<int, 7>{5, 0, 12, 0, 12, 0, 5}, error);
}

// The weights add up to 12 + 20 = 32. Two rows are enough here, but the reach is still two
// columns.
TBurkesDitherer::TBurkesDitherer(int width, TColorLookup* lookup)
    : TErrorDiffusionDitherer(width, lookup, 32, 2, 2) {}

void TBurkesDitherer::Spread(TErrorRows& rows, int error) {
  //           *  8  4
  //     2  4  8  4  2
  SpreadRow(rows.Row(0), FColumn, FDirection, std::array<int, 5>{0, 0, 0, 8, 4}, error);
  SpreadRow(rows.Row(1), FColumn, FDirection, std::array<int, 5>{2, 4, 8, 4, 2}, error);
}

// ---------------------------------------------------------------------------
// Octree quantizer

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits)
    : FMaxColors(std::clamp(maxColors, 1, 256)), FColorBits(std::clamp(colorBits, 1, 8)) {}

TColorQuantizer::~TColorQuantizer() = default;

// Walks down the tree by one bit of each channel per level, creating missing nodes on the way, and
// adds the pixel to the leaf where the walk ends. That leaf is either at the full depth or a node
// that ReduceTree has merged earlier. Merging right after each pixel keeps the leaf count within
// FMaxColors while the image is still being read.
void TColorQuantizer::AddColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  auto makeNode = [this](int level) {
    auto node = std::make_unique<TOctreeNode>();
    if (level == FColorBits) {
      node->IsLeaf = true;
      ++FLeafCount;
    } else {
      // Inner nodes are chained per level so that ReduceTree finds one to merge without a search.
      // The chain does not own them; the parent's Children do, and FTree owns the root.
      node->Next = FReducibleNodes[static_cast<std::size_t>(level)];
      FReducibleNodes[static_cast<std::size_t>(level)] = node.get();
    }
    return node;
  };
  if (!FTree) FTree = makeNode(0);
  TOctreeNode* node = FTree.get();
  for (int level = 0; !node->IsLeaf; ++level) {
    const int shift = 7 - level;
    // Takes the same bit of the three channels as a child number from 0 to 7. At level 0, red 200,
    // green 100 and blue 150 have the top bits 1, 0, 1 and lead to child 5.
    const int index = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
    auto& child = node->Children[static_cast<std::size_t>(index)];
    if (!child) child = makeNode(level + 1);
    node = child.get();
  }
  ++node->PixelCount;
  node->RedSum += red;
  node->GreenSum += green;
  node->BlueSum += blue;
  while (FLeafCount > FMaxColors) ReduceTree();
}

// Merges the children of one inner node into it. The node comes from the deepest level that still
// has inner nodes, so its children are leaves and the closest colours are joined first.
void TColorQuantizer::ReduceTree() {
  int level = FColorBits - 1;
  while (level > 0 && FReducibleNodes[static_cast<std::size_t>(level)] == nullptr) --level;
  TOctreeNode* node = FReducibleNodes[static_cast<std::size_t>(level)];
  if (node == nullptr) return;
  // The node has to leave the chain now: it becomes a leaf, and merging it a second time would
  // spoil the leaf count.
  FReducibleNodes[static_cast<std::size_t>(level)] = node->Next;
  int children = 0;
  for (auto& child : node->Children) {
    if (!child) continue;
    // An inner node has no pixels of its own until now, so its sums become exactly those of its
    // children and the average stays weighted by pixel count.
    node->PixelCount += child->PixelCount;
    node->RedSum += child->RedSum;
    node->GreenSum += child->GreenSum;
    node->BlueSum += child->BlueSum;
    child.reset();
    ++children;
  }
  node->IsLeaf = true;
  // The children go and the node itself becomes a leaf: three children lower the count by two. A
  // single child changes nothing, which is why AddColor repeats the call until the count fits.
  FLeafCount -= children - 1;
}

// Reads three bytes per pixel in the order blue, green, red, so the reader has to deliver pf24bit
// rows.
void TColorQuantizer::ProcessImage(TDIBReader& reader) {
  const int width = reader.Width();
  for (int y = 0; y < reader.Height(); ++y) {
    const std::uint8_t* row = reader.RowPointer(y);
    for (int x = 0; x < width; ++x) AddColor(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
  }
}

// Collects the leaves depth first and gives each the average colour of its pixels, rounded down.
// The lambda receives itself as an argument, since it cannot call itself by name. Without any
// pixels the table is empty.
TPaletteEntries TColorQuantizer::ColorTable() const {
  TPaletteEntries table;
  auto visit = [&table](auto&& self, const TOctreeNode* node) -> void {
    if (node->IsLeaf) {
      // Keeps the divisions below from dividing by zero.
      if (node->PixelCount == 0) {
        table.push_back(TPaletteEntry{});
      } else {
        table.push_back(Entry(static_cast<std::uint8_t>(node->RedSum / node->PixelCount),
                              static_cast<std::uint8_t>(node->GreenSum / node->PixelCount),
                              static_cast<std::uint8_t>(node->BlueSum / node->PixelCount)));
      }
      return;
    }
    for (const auto& child : node->Children)
      if (child) self(self, child.get());
  };
  if (FTree) visit(visit, FTree.get());
  return table;
}

// ---------------------------------------------------------------------------
// Palettes

TPaletteHandle WebPalette() { return MakePaletteHandle(CubeEntries()); }

TPaletteHandle GrayScalePalette() {
  TPaletteEntries entries;
  for (int i = 0; i < 256; ++i) {
    const auto grey = static_cast<std::uint8_t>(i);
    entries.push_back(Entry(grey, grey, grey, 4));
  }
  return MakePaletteHandle(std::move(entries));
}

// Black has to come first, as TMonochromeLookup returns 0 for dark pixels and 1 for light ones.
TPaletteHandle BlackWhitePalette() { return MakePaletteHandle({Entry(0, 0, 0, 4), Entry(255, 255, 255, 4)}); }

TPaletteHandle WindowsGrayScalePalette() {
  return MakePaletteHandle({Entry(0, 0, 0, 4), Entry(128, 128, 128, 4), Entry(192, 192, 192, 4),
                            Entry(255, 255, 255, 4)});
}

TPaletteHandle SystemPalette() {
  return MakePaletteHandle(TPaletteEntries(kSystemColors.begin(), kSystemColors.end()));
}

// Builds exactly 256 entries: 10 system colours, 216 cube colours, 20 greys and the other 10
// system colours.
TPaletteHandle HalftonePalette() {
  TPaletteEntries entries(kSystemColors.begin(), kSystemColors.begin() + 10);
  const TPaletteEntries cube = CubeEntries();
  entries.insert(entries.end(), cube.begin(), cube.end());
  // Greys at every 25th of the range that the cube's six levels miss.
  for (int step = 1; step < 25; ++step) {
    // Multiples of 5 are the cube's own greys, such as step 5 = 51. Leaving out 5, 10, 15 and 20
    // makes 20 of the 24 steps remain; the first gives (255 + 12) / 25 = 10.
    if (step % 5 == 0) continue;
    const auto grey = static_cast<std::uint8_t>((step * 255 + 12) / 25);
    entries.push_back(Entry(grey, grey, grey));
  }
  entries.insert(entries.end(), kSystemColors.begin() + 10, kSystemColors.end());
  return MakePaletteHandle(std::move(entries));
}

// Makes a palette from the image's own colours. With the system colours kept, 256 - 20 = 236
// places are left for them, and the limit is applied before the tree is built so that no finished
// colour has to be thrown away.
TPaletteHandle QuantizedPalette(TDIBReader& reader, int colors, int colorDepth, bool keepSystemColors) {
  if (keepSystemColors) colors = std::min(colors, 236);
  TColorQuantizer quantizer(colors, colorDepth);
  quantizer.ProcessImage(reader);
  TPaletteEntries table = quantizer.ColorTable();
  if (!keepSystemColors) return MakePaletteHandle(std::move(table));
  // This form has 256 entries whatever the image holds: system colours at 0 to 9, image colours
  // from 10 on and system colours at 246 to 255. Places the image does not fill stay at their
  // initial value.
  TPaletteEntries entries(256);
  std::copy(kSystemColors.begin(), kSystemColors.begin() + 10, entries.begin());
  std::copy(table.begin(), table.begin() + std::min<std::size_t>(table.size(), 236), entries.begin() + 10);
  std::copy(kSystemColors.begin() + 10, kSystemColors.end(), entries.begin() + 246);
  return MakePaletteHandle(std::move(entries));
}

// ---------------------------------------------------------------------------
// ReduceToPalette

namespace {

// The first three lookups calculate their index without a palette, so ReduceToPalette has to pair
// them with the palette of the same method. The other methods search the palette given here.
std::unique_ptr<TColorLookup> MakeLookup(int method, const TPaletteHandle& palette) {
  switch (method) {
    case kGIFReductionMonochrome:
      return std::make_unique<TMonochromeLookup>();
    case kGIFReductionGrayScale:
      return std::make_unique<TGrayScaleLookup>();
    case kGIFReductionNetscape:
      return std::make_unique<TNetscapeColorLookup>();
    default:
      return std::make_unique<TFastColorLookup>(palette);
  }
}

// The engine keeps a plain pointer to the lookup, so the lookup has to outlive it. An unknown
// dither value gives null, which the caller tests.
std::unique_ptr<TDitherEngine> MakeDitherEngine(int dither, int width, TColorLookup* lookup) {
  switch (dither) {
    case kGIFDitherNearest:
      return std::make_unique<TDitherEngine>(width, lookup);
    case kGIFDitherFloydSteinberg:
      return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case kGIFDitherStucki:
      return std::make_unique<TStuckiDitherer>(width, lookup);
    case kGIFDitherSierra:
      return std::make_unique<TSierraDitherer>(width, lookup);
    case kGIFDitherJaJuNi:
      return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case kGIFDitherSteveArche:
      return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case kGIFDitherBurkes:
      return std::make_unique<TBurkesDitherer>(width, lookup);
    default:
      return nullptr;
  }
}

}  // namespace

// Returns a new bitmap that the caller owns, not a null pointer. It is empty when the source is
// null or empty, the method or dither value is unknown, or the palette has no colours.
std::unique_ptr<TBitmap> ReduceToPalette(TBitmap* source, int method, int dither, const TPaletteHandle& palette,
                                         int bits) {
  std::unique_ptr<TBitmap> result(NewObject<TBitmap>());
  if (source == nullptr || source->Empty()) return result;
  // Without a reduction the result is a 24-bit copy, and dither, palette and bits play no part.
  if (method == kGIFReductionNone) {
    result->Assign(source);
    result->SetPixelFormat(pf24bit);
    return result;
  }
  // Our bitmaps are plain memory, not screen bitmaps: a large picture needs
  // no detour through 1 bit per pixel here.
  TDIBReader reader(source, pf24bit);
  TPaletteHandle colors;
  switch (method) {
    case kGIFReductionWindows20:
      colors = SystemPalette();
      break;
    case kGIFReductionHalftone:
      colors = HalftonePalette();
      break;
    case kGIFReductionWindowsGray:
      colors = WindowsGrayScalePalette();
      break;
    case kGIFReductionMonochrome:
      colors = BlackWhitePalette();
      break;
    case kGIFReductionGrayScale:
      colors = GrayScalePalette();
      break;
    case kGIFReductionNetscape:
      colors = WebPalette();
      break;
    case kGIFReductionQuantize:
      // The bit count is held to 1..8, which gives 2 to 256 colours: 3 bits ask for at most 8. The
      // quantizer reads the whole image here, before the dithering loop reads it again.
      colors = QuantizedPalette(reader, 1 << std::clamp(bits, 1, 8), 8, false);
      break;
    case kGIFReductionQuantizeWindows:
      colors = QuantizedPalette(reader, 236, 8, true);
      break;
    case kGIFReductionPalette:
      colors = palette;
      break;
    default:
      return result;
  }
  std::unique_ptr<TColorLookup> lookup = MakeLookup(method, colors);
  // With no colours there is no valid index to write, so the result is handed back empty. A null
  // or empty palette passed in by the caller ends here.
  if (lookup->Colors() == 0) return result;
  const int width = source->Width();
  const int height = source->Height();
  std::unique_ptr<TDitherEngine> engine = MakeDitherEngine(dither, width, lookup.get());
  if (!engine) return result;

  // The writer sizes the result, so it is created after the last early return; before this point
  // the result is still empty.
  TDIBWriter writer(result.get(), pf8bit, width, height, colors);
  TPaletteEntry chosen;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = reader.RowPointer(y);
    std::uint8_t* out = writer.RowPointer(y);
    for (int i = 0; i < width; ++i) {
      // The engine decides which column comes next, as the row may run from right to left; i
      // merely counts the pixels. The column has to be read before DitherPixel, which moves it on.
      const int x = engine->Column();
      const std::uint8_t* pixel = in + 3 * x;
      out[x] = engine->DitherPixel(pixel[2], pixel[1], pixel[0], chosen);
    }
    // Needed after each row, also for the engine without dithering: it sets the column back to an
    // end of the row and, where errors are diffused, moves the error rows up.
    engine->StartNextRow();
  }
  return result;
}
