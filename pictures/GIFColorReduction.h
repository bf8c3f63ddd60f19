#pragma once
// Colour reduction for GIF frames: access to bitmap rows, nearest-colour
// lookups, error-diffusion dithering, an octree quantizer and the palettes
// the reduction methods use.
//
// A GIF frame holds at most 256 colours, so a true-colour picture is reduced
// to a palette before it becomes a frame, and frames are dithered onto the
// 216-colour cube for displays with few colours.
//
// Reduction methods (ReduceToPalette):
//   0 none (a 24-bit copy)          5 256 greys
//   1 the 20 system colours         6 the 216-colour cube
//   2 the halftone palette          7 a quantized palette of 2^bits colours
//   3 four greys                    8 236 quantized colours framed by the
//   4 black and white                 20 system colours
//                                   9 the palette given
// Dither methods: 0 nearest colour, 1 Floyd-Steinberg, 2 Stucki, 3 Sierra,
// 4 Jarvis-Judice-Ninke, 5 Stevenson-Arce, 6 Burkes.

#include "framework/vcl/Bitmap.h"
#include "pictures/GIFPalette.h"
#include "platform/Exception.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Raised when the pixel memory of a new picture cannot be had.
class EGIFOutOfMemory : public Exception {
public:
  using Exception::Exception;
};

// Reduction and dither methods by number (see above).
inline constexpr int kGIFReductionNone = 0;
inline constexpr int kGIFReductionWindows20 = 1;
inline constexpr int kGIFReductionHalftone = 2;
inline constexpr int kGIFReductionWindowsGray = 3;
inline constexpr int kGIFReductionMonochrome = 4;
inline constexpr int kGIFReductionGrayScale = 5;
inline constexpr int kGIFReductionNetscape = 6;
inline constexpr int kGIFReductionQuantize = 7;
inline constexpr int kGIFReductionQuantizeWindows = 8;
inline constexpr int kGIFReductionPalette = 9;

inline constexpr int kGIFDitherNearest = 0;
inline constexpr int kGIFDitherFloydSteinberg = 1;
inline constexpr int kGIFDitherStucki = 2;
inline constexpr int kGIFDitherSierra = 3;
inline constexpr int kGIFDitherJaJuNi = 4;
inline constexpr int kGIFDitherSteveArche = 5;
inline constexpr int kGIFDitherBurkes = 6;

// ---------------------------------------------------------------------------
// Row access

// A bitmap (not owned) seen in one pixel format.
class TDIB {
public:
  TDIB(TBitmap* bitmap, TPixelFormat pixelFormat) : FBitmap(bitmap), FPixelFormat(pixelFormat) {}
  virtual ~TDIB() = default;
  TDIB(const TDIB&) = delete;
  TDIB& operator=(const TDIB&) = delete;

  TBitmap* Bitmap() const { return FBitmap; }
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  int Width() const { return FBitmap->Width(); }
  int Height() const { return FBitmap->Height(); }

protected:
  TBitmap* FBitmap;
  TPixelFormat FPixelFormat;
};

// Rows of a bitmap in a chosen pixel format. The bitmap itself is left as it
// is: rows in another format are converted into the reader's own buffer, so
// a row pointer is valid until the next call of RowPointer.
class TDIBReader : public TDIB {
public:
  TDIBReader(TBitmap* bitmap, TPixelFormat pixelFormat);
  ~TDIBReader() override;

  // Row `row` from the top; outside the picture EInvalidGraphicOperation.
  const std::uint8_t* RowPointer(int row);

private:
  std::vector<std::uint8_t> FBgra;
  std::vector<std::uint8_t> FRow;
  std::unique_ptr<TBitmap> FConverted;  // indexed formats read from another format
};

// Builds a new picture of 8 (with the palette as its colour table) or 24
// bits per pixel straight in the target bitmap, which it sets up at once.
// "Unsupported PixelFormat" for other formats, "Invalid image dimensions"
// for a zero width or height (GIFException).
class TDIBWriter : public TDIB {
public:
  TDIBWriter(TBitmap* target, TPixelFormat pixelFormat, int width, int height, const TPaletteHandle& palette);
  ~TDIBWriter() override;

  // Row `row` from the top; outside the picture EInvalidGraphicOperation.
  std::uint8_t* RowPointer(int row);
};

// ---------------------------------------------------------------------------
// Colour lookups: a colour to a palette index.

class TColorLookup {
public:
  explicit TColorLookup(int colors) : FColors(colors) {}
  virtual ~TColorLookup() = default;
  TColorLookup(const TColorLookup&) = delete;
  TColorLookup& operator=(const TColorLookup&) = delete;

  // Number of palette entries the lookup answers with.
  int Colors() const { return FColors; }
  // The palette index for the colour; `chosen` gets that entry's colour.
  virtual std::uint8_t MapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, TPaletteEntry& chosen) = 0;

protected:
  int FColors;
};

// Nearest colour of an arbitrary palette (up to 256 entries). Answers are
// cached per 15-bit colour cell: the first colour asked for in a cell
// decides the entry for the whole cell.
class TFastColorLookup : public TColorLookup {
public:
  explicit TFastColorLookup(const TPaletteHandle& palette);
  std::uint8_t MapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, TPaletteEntry& chosen) override;

private:
  TPaletteEntries FPalette;
  std::vector<std::int16_t> FCells;  // 32768 cells, -1 = not yet known
};

// The 216-colour cube: each channel to one of 6 levels (0, 51, ..., 255).
class TNetscapeColorLookup : public TColorLookup {
public:
  TNetscapeColorLookup() : TColorLookup(216) {}
  std::uint8_t MapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, TPaletteEntry& chosen) override;
};

// 256 greys by luminance.
class TGrayScaleLookup : public TColorLookup {
public:
  TGrayScaleLookup() : TColorLookup(256) {}
  std::uint8_t MapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, TPaletteEntry& chosen) override;
};

// Black (0) or white (1) by luminance.
class TMonochromeLookup : public TColorLookup {
public:
  TMonochromeLookup() : TColorLookup(2) {}
  std::uint8_t MapColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue, TPaletteEntry& chosen) override;
};

// ---------------------------------------------------------------------------
// Dithering. Rows are scanned serpentine: left to right, then right to
// left. A caller writes each row like this:
//
//   for (int i = 0; i < width; ++i) {
//     const int x = engine.Column();
//     row[x] = engine.DitherPixel(r[x], g[x], b[x], chosen);
//   }
//   engine.StartNextRow();

// The plain engine: nearest colour, no error spreading.
class TDitherEngine {
public:
  TDitherEngine(int width, TColorLookup* lookup);
  virtual ~TDitherEngine() = default;
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  // Maps the pixel at Column(), gives back the palette colour chosen and
  // steps to the next column.
  virtual std::uint8_t DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, TPaletteEntry& chosen);
  // Reverses the scan direction; the column starts at the new row's first
  // pixel in that direction.
  virtual void StartNextRow();
  void StepColumn() { FColumn += FDirection; }

  int Width() const { return FWidth; }
  int Column() const { return FColumn; }
  int Direction() const { return FDirection; }  // +1 or -1
  TColorLookup* Lookup() const { return FLookup; }

protected:
  TColorLookup* FLookup;  // not owned
  int FWidth;
  int FDirection = 1;
  int FColumn = 0;
};

// Integer error rows of one colour channel: row 0 is the current row, the
// others the rows below it. Each row has `margin` spare entries at both
// ends, so spreading past a row end needs no tests.
class TErrorRows {
public:
  TErrorRows(int width, int rows, int margin);
  // Column 0 of row k; columns -margin .. width-1+margin are valid.
  int* Row(int k) { return FRows[k].data() + FMargin; }
  // Moves every row up by one and clears the freed last row.
  void NextRow();

private:
  int FMargin;
  std::vector<std::vector<int>> FRows;
};

// Shared part of the error-diffusion engines: the gathered error is added
// to each channel as (gathered + divisor div 2) div divisor, the result is
// clamped to 0..255 and looked up, and the clamped value minus the colour
// chosen is spread with the engine's filter, mirrored on right-to-left rows.
class TErrorDiffusionDitherer : public TDitherEngine {
public:
  std::uint8_t DitherPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, TPaletteEntry& chosen) override;
  void StartNextRow() override;

protected:
  TErrorDiffusionDitherer(int width, TColorLookup* lookup, int divisor, int rows, int margin);
  // Spreads `error` of one channel from Column() over the error rows.
  virtual void Spread(TErrorRows& rows, int error) = 0;

  int FDivisor;
  std::array<TErrorRows, 3> FErrors;  // red, green, blue
};

// Floyd and Steinberg (divisor 16): 7 right; 3, 5, 1 below.
class TFloydSteinbergDitherer : public TErrorDiffusionDitherer {
public:
  TFloydSteinbergDitherer(int width, TColorLookup* lookup);

protected:
  void Spread(TErrorRows& rows, int error) override;
};

// Filters over five columns and three rows.
class T5by3Ditherer : public TErrorDiffusionDitherer {
protected:
  T5by3Ditherer(int width, TColorLookup* lookup, int divisor);
  void Spread(TErrorRows& rows, int error) override { SpreadError(rows, error); }
  virtual void SpreadError(TErrorRows& rows, int error) = 0;
};

// Stucki (divisor 42).
class TStuckiDitherer : public T5by3Ditherer {
public:
  TStuckiDitherer(int width, TColorLookup* lookup);

protected:
  void SpreadError(TErrorRows& rows, int error) override;
};

// Sierra, the three-row filter (divisor 32).
class TSierraDitherer : public T5by3Ditherer {
public:
  TSierraDitherer(int width, TColorLookup* lookup);

protected:
  void SpreadError(TErrorRows& rows, int error) override;
};

// Jarvis, Judice and Ninke (divisor 48).
class TJaJuNiDitherer : public T5by3Ditherer {
public:
  TJaJuNiDitherer(int width, TColorLookup* lookup);

protected:
  void SpreadError(TErrorRows& rows, int error) override;
};

// Stevenson and Arce (divisor 200, seven columns, four rows).
class TSteveArcheDitherer : public TErrorDiffusionDitherer {
public:
  TSteveArcheDitherer(int width, TColorLookup* lookup);

protected:
  void Spread(TErrorRows& rows, int error) override;
};

// Burkes (divisor 32, two rows).
class TBurkesDitherer : public TErrorDiffusionDitherer {
public:
  TBurkesDitherer(int width, TColorLookup* lookup);

protected:
  void Spread(TErrorRows& rows, int error) override;
};

// ---------------------------------------------------------------------------
// Octree quantization

struct TOctreeNode {
  std::int64_t PixelCount = 0;
  std::int64_t RedSum = 0;
  std::int64_t GreenSum = 0;
  std::int64_t BlueSum = 0;
  bool IsLeaf = false;
  TOctreeNode* Next = nullptr;  // next reducible node of the same depth
  std::array<std::unique_ptr<TOctreeNode>, 8> Children;
};

class TColorQuantizer {
public:
  // At most maxColors colours (1..256); colorBits tree levels (1..8).
  TColorQuantizer(int maxColors, int colorBits);
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  void AddColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  // Every pixel of a reader of 24-bit rows.
  void ProcessImage(TDIBReader& reader);
  int ColorCount() const { return FLeafCount; }
  // The leaves in depth-first child order, each as its average colour.
  TPaletteEntries ColorTable() const;

private:
  void ReduceTree();

  std::unique_ptr<TOctreeNode> FTree;
  int FLeafCount = 0;
  int FMaxColors;
  int FColorBits;
  std::array<TOctreeNode*, 9> FReducibleNodes{};
};

// ---------------------------------------------------------------------------
// Palettes

// The 216-colour cube: levels 0, 51, ..., 255, red varying slowest (flags 0).
TPaletteHandle WebPalette();
// 256 greys (flags 4).
TPaletteHandle GrayScalePalette();
// Black and white (flags 4).
TPaletteHandle BlackWhitePalette();
// The greys 0, 128, 192 and 255 (flags 4).
TPaletteHandle WindowsGrayScalePalette();
// The 20 colours of the system's default palette.
TPaletteHandle SystemPalette();
// The 256-entry halftone palette: the first 10 system colours, the cube, 20
// greys between the cube's grey levels, the last 10 system colours.
TPaletteHandle HalftonePalette();

// A palette of at most `colors` colours for the reader's picture (rows read
// as 24 bits). With keepSystemColors the first and last 10 of the 20 system
// colours frame 236 quantized colours (256 entries).
TPaletteHandle QuantizedPalette(TDIBReader& reader, int colors, int colorDepth, bool keepSystemColors);

// The source reduced to 8 bits per pixel by a reduction method and a dither
// method (see the top of this file); method 0 gives a 24-bit copy. Methods,
// dither methods and palettes that give no colours return an empty bitmap.
std::unique_ptr<TBitmap> ReduceToPalette(TBitmap* source, int method, int dither, const TPaletteHandle& palette,
                                         int bits);
