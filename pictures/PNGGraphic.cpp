/*
 * Tells whether data is PNG, reports its properties and decodes it into the bitmap. LoadImage runs
 * ReadInfo and then a TLoad, which lives for one load and walks the chunks in file order. Palette,
 * gamma, background and transparency have to be known when the first IDAT chunk arrives, because
 * the bitmap is prepared then. The image data goes through the zlib decoder a row at a time, has
 * its filter undone against the row before and passes through the colour manager into the bitmap.
 * Chunks are spans into the caller's memory, which must stay in place for the whole load.
 */
#include "pictures/PNGGraphic.h"

#include "framework/vcl/PictureLimits.h"
#include "platform/StringConv.h"

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr const char* kFormat = "PNG";
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// --- chunks ---

constexpr std::uint32_t ChunkType(const char (&name)[5]) {
  // The first letter goes into the top byte, so "IHDR" is 0x49484452, the same number NextChunk
  // builds from the file's bytes.
  return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
         std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint8_t(name[3]);
}

constexpr std::uint32_t kIHDR = ChunkType("IHDR");
constexpr std::uint32_t kPLTE = ChunkType("PLTE");
constexpr std::uint32_t kIDAT = ChunkType("IDAT");
constexpr std::uint32_t kIEND = ChunkType("IEND");
constexpr std::uint32_t kgAMA = ChunkType("gAMA");
constexpr std::uint32_t kbKGD = ChunkType("bKGD");
constexpr std::uint32_t ktRNS = ChunkType("tRNS");
constexpr std::uint32_t ktEXt = ChunkType("tEXt");

// Types are told apart without the case bit (bit 5) of their letters.
bool IsType(std::uint32_t type, std::uint32_t known) { return (type | 0x20202020) == (known | 0x20202020); }
// A chunk a reader must understand has an upper-case first letter.
bool IsCritical(std::uint32_t type) { return (type & 0x20000000) == 0; }

struct TChunk {
  std::uint32_t Type = 0;
  // Both spans point into the file's memory; copying a chunk, as FPending does, copies no data.
  std::span<const std::uint8_t> TypeAndData;  // what the CRC covers
  std::span<const std::uint8_t> Data;
  std::uint32_t Crc = 0;
};

// The next whole chunk, or nothing when the file ends before its end.
std::optional<TChunk> NextChunk(TByteCursor& file) {
  if (!file.Has(4)) return std::nullopt;
  const std::uint64_t start = file.Position();
  // Kept in 64 bits so that the additions below cannot wrap, even for a length of 0xFFFFFFFF.
  const std::uint64_t length = file.ReadBE<std::uint32_t>();
  // Behind the length come 4 bytes of type, the data and 4 bytes of CRC. When they are not all
  // there, the cursor goes back to the chunk's start.
  if (!file.Has(length + 8)) {
    file.Seek(start);
    return std::nullopt;
  }
  TChunk chunk;
  chunk.TypeAndData = file.ReadBytes(length + 4);
  chunk.Data = chunk.TypeAndData.subspan(4);
  const std::uint8_t* type = chunk.TypeAndData.data();
  chunk.Type = std::uint32_t(type[0]) << 24 | std::uint32_t(type[1]) << 16 | std::uint32_t(type[2]) << 8 | type[3];
  chunk.Crc = file.ReadBE<std::uint32_t>();
  return chunk;
}

// The next chunk; a file cut inside it raises the stream read error.
TChunk ReadChunk(TByteCursor& file) {
  std::optional<TChunk> chunk = NextChunk(file);
  if (!chunk) RaiseStreamReadError(kFormat);
  return *chunk;
}

void CheckCrc(const TChunk& chunk) {
  // The length field is not part of the sum. Data can be empty, but the four type bytes are always
  // covered.
  const uLong crc = crc32_z(0, chunk.TypeAndData.data(), chunk.TypeAndData.size());
  if (crc != chunk.Crc) GraphicExError(SInvalidCRC, kFormat);
}

struct THeader {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint8_t BitDepth = 0;
  std::uint8_t ColorType = 0;
  std::uint8_t Compression = 0;
  std::uint8_t Filter = 0;
  std::uint8_t Interlace = 0;
};

THeader ParseHeader(const TChunk& chunk) {
  TByteCursor data(chunk.Data, kFormat);
  THeader header;
  header.Width = data.ReadBE<std::uint32_t>();
  header.Height = data.ReadBE<std::uint32_t>();
  header.BitDepth = data.ReadByte();
  header.ColorType = data.ReadByte();
  header.Compression = data.ReadByte();
  header.Filter = data.ReadByte();
  header.Interlace = data.ReadByte();
  return header;
}

// 16-bit samples to 8 bits, as the colour manager scales them.
std::uint8_t Scale16To8(std::uint32_t value) { return static_cast<std::uint8_t>(value * 255 / 65535); }

// A grey sample of a background or transparent colour as the index of its
// level in the bitmap's grey palette: 2-bit samples become 4-bit ones,
// 16-bit samples 8-bit ones.
std::uint32_t GreyIndex(std::uint32_t sample, int bitDepth) {
  // The four levels are spread over the sixteen of a 4-bit palette: 0, 1, 2, 3 become 0, 5, 10,
  // 15. The result is not limited to the palette, so PrepareBitmap compares it with the palette's
  // size.
  if (bitDepth == 2) return sample * 15 / 3;
  if (bitDepth == 16) return Scale16To8(sample);
  return sample;
}

// An RGB sample of a background or transparent colour in 8 bits.
std::uint8_t ColorSample(std::uint32_t sample, int bitDepth) {
  // These chunks store a sample in 16 bits at any depth; at 8 bits the value is in the low byte.
  return bitDepth == 16 ? Scale16To8(sample) : static_cast<std::uint8_t>(sample);
}

// --- filters ---
//
// Sub, Average and Paeth take the pixel on the left, so a row is undone
// pixel by pixel. The bytes of the left and upper-left pixels stay in
// registers from one pixel to the next: reading them back from the row just
// written would put a store and a load into every step of the chain.

// The Paeth predictor; ties go to the left, then up, then upper left.
inline int Paeth(int a, int b, int c) {
  // With the estimate a + b - c, its distance to a is |b - c|, to b |a - c| and to c |a + b - 2c|,
  // which is p + q. For a = 10, b = 20, c = 10 the distances are 10, 0 and 10, so b is chosen.
  const int p = b - c, q = a - c;
  const int pa = std::abs(p), pb = std::abs(q), pc = std::abs(p + q);
  int predictor = c;
  if (pb <= pc) predictor = b;
  if (pa <= pb && pa <= pc) predictor = a;
  return predictor;
}

// Undoes Sub (1), Average (3) or Paeth (any other Filter) for pixels of Bpp bytes. Filter is a
// template argument so that the choice is made at compile time and not for each byte.
template <std::size_t Bpp, int Filter>
void UnfilterPixels(std::uint8_t* row, const std::uint8_t* previous, std::size_t size) {
  // The first pixel has nothing to its left, and zeros stand in for the missing neighbours.
  int left[Bpp] = {}, upperLeft[Bpp] = {};
  for (std::size_t i = 0; i + Bpp <= size; i += Bpp)
    for (std::size_t k = 0; k < Bpp; ++k) {
      const int up = previous[i + k];
      int predictor;
      if constexpr (Filter == 1)
        predictor = left[k];
      else if constexpr (Filter == 3)
        predictor = (left[k] + up) >> 1;  // halved and rounded down
      else
        predictor = Paeth(left[k], up, upperLeft[k]);
      // Filtered bytes are differences modulo 256: 250 with a predictor of 10 gives 260, stored as
      // 4. The wrapped value has to go into left, since the next pixel is predicted from it.
      left[k] = (row[i + k] + predictor) & 0xFF;
      row[i + k] = static_cast<std::uint8_t>(left[k]);
      // The byte above this pixel is the upper left one of the next. It is stored only now because
      // the Paeth predictor has just used the old value.
      upperLeft[k] = up;
    }
}

#if defined(__SSE2__)
// Paeth for pixels of 4 and 8 bytes, each byte in a 16-bit lane of one register.
template <std::size_t Bpp>
__m128i LoadPixel(const std::uint8_t* p) {
  std::conditional_t<Bpp == 4, std::uint32_t, std::uint64_t> bytes;
  // The pixel may lie at any address, so it is copied instead of being read through a wider
  // pointer.
  std::memcpy(&bytes, p, Bpp);
  const __m128i packed = Bpp == 4 ? _mm_cvtsi32_si128(static_cast<int>(bytes))
                                  : _mm_cvtsi64_si128(static_cast<long long>(bytes));
  // Widened to 16 bits because the predictor works with signed differences, which reach from -510
  // to 510.
  return _mm_unpacklo_epi8(packed, _mm_setzero_si128());
}

template <std::size_t Bpp>
void StorePixel(std::uint8_t* p, __m128i pixel) {
  // Packing clamps to 0 to 255, but the caller has masked the lanes to that range, so nothing is
  // changed by it.
  const __m128i packed = _mm_packus_epi16(pixel, pixel);
  if constexpr (Bpp == 4) {
    const auto bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
    std::memcpy(p, &bytes, Bpp);
  } else {
    const auto bytes = static_cast<std::uint64_t>(_mm_cvtsi128_si64(packed));
    std::memcpy(p, &bytes, Bpp);
  }
}

__m128i Select(__m128i mask, __m128i yes, __m128i no) {
  // Expects each lane of mask to be all ones or all zeros, as the compare instructions leave it.
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// SSE2 has no absolute value for 16-bit lanes, so the larger of v and -v is taken. -32768 would
// stay negative, but the differences here stay far from it.
__m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// The same result as Paeth with a whole pixel at a time: a is the pixel on the left, b the one
// above and c the upper left. Pixels still have to follow one another, since each needs the
// finished one before it.
template <std::size_t Bpp>
void UnfilterPaethWide(std::uint8_t* row, const std::uint8_t* previous, std::size_t size) {
  const __m128i low = _mm_set1_epi16(0xFF);
  __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
  for (std::size_t i = 0; i + Bpp <= size; i += Bpp) {
    const __m128i b = LoadPixel<Bpp>(previous + i);
    const __m128i p = _mm_sub_epi16(b, c), q = _mm_sub_epi16(a, c);
    const __m128i pa = Abs16(p), pb = Abs16(q), pc = Abs16(_mm_add_epi16(p, q));
    const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    // The left pixel is tested first, then the one above, which keeps the order of ties in Paeth.
    const __m128i predictor = Select(_mm_cmpeq_epi16(pa, smallest), a, Select(_mm_cmpeq_epi16(pb, smallest), b, c));
    // The mask does the wrap modulo 256 that the wider lanes do not do by themselves.
    a = _mm_and_si128(_mm_add_epi16(LoadPixel<Bpp>(row + i), predictor), low);
    StorePixel<Bpp>(row + i, a);
    c = b;
  }
}
#endif

template <std::size_t Bpp>
void UnfilterRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t size) {
  // Takes filters 1, 3 and 4 only: Unfilter has dealt with 0, 2 and unknown numbers, so the
  // default case is Paeth.
  switch (filter) {
    case 1: return UnfilterPixels<Bpp, 1>(row, previous, size);
    case 3: return UnfilterPixels<Bpp, 3>(row, previous, size);
    default:
#if defined(__SSE2__)
      // Pixels of 4 or 8 bytes fill a load exactly; other sizes take the byte loop below.
      if constexpr (Bpp == 4 || Bpp == 8) return UnfilterPaethWide<Bpp>(row, previous, size);
#endif
      return UnfilterPixels<Bpp, 4>(row, previous, size);
  }
}

// Undoes the row's filter in place against the previous row (both without
// their filter byte); bpp is the distance to the corresponding byte of the
// pixel on the left (1, 2, 3, 4, 6 or 8; the row is whole pixels of it). An
// unknown filter leaves the bytes as they are.
void Unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t size, std::size_t bpp) {
  if (filter == 0 || filter > 4) return;
  if (filter == 2) {  // Up
    // Up looks only at the row above, so the pixel size plays no part.
    for (std::size_t i = 0; i < size; ++i) row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
    return;
  }
  // Turns the run-time distance into a template argument, so that the inner loops have a fixed
  // length. SetUpColors produces no distance but these six, which leaves 8 for the default case.
  switch (bpp) {
    case 1: return UnfilterRow<1>(filter, row, previous, size);
    case 2: return UnfilterRow<2>(filter, row, previous, size);
    case 3: return UnfilterRow<3>(filter, row, previous, size);
    case 4: return UnfilterRow<4>(filter, row, previous, size);
    case 6: return UnfilterRow<6>(filter, row, previous, size);
    default: return UnfilterRow<8>(filter, row, previous, size);
  }
}

// --- Adam7 ---

struct TPass {
  // A pass holds the pixels of every RowStep-th row from RowStart on, and in them every
  // ColumnStep-th column from ColumnStart on.
  std::uint32_t RowStart, RowStep, ColumnStart, ColumnStep;
  std::uint8_t Mask;  // the pass's columns among every 8 pixels, first pixel in bit 7
};

// The mask follows from the column numbers: the fourth pass starts at column 2 with step 4, so it
// has columns 2 and 6 of every eight, bits 5 and 1, which is 0x22.
constexpr TPass kPasses[7] = {
    {0, 8, 0, 8, 0x80}, {0, 8, 4, 8, 0x08}, {4, 8, 0, 4, 0x88}, {0, 4, 2, 4, 0x22},
    {2, 4, 0, 2, 0xAA}, {0, 2, 1, 2, 0x55}, {1, 2, 0, 1, 0xFF},
};

}  // namespace

// --- one load ---

class TPNGGraphic::TLoad {
public:
  // Keeps references to the graphic, its colour manager and the memory and owns none of them, so
  // it must not outlive the call that made it.
  TLoad(TPNGGraphic& graphic, const std::uint8_t* memory, std::uint64_t size)
      : FGraphic(graphic), FColors(*graphic.FColorManager), FFile(memory, size, kFormat) {}

  void Run();

private:
  // What fills the bitmap where no row was drawn: a palette index for the
  // indexed bitmaps, else a colour.
  struct TBackground {
    // Without a bKGD chunk these defaults hold, and an indexed bitmap gets the palette entry
    // matched to white.
    bool IsIndex = false;
    std::uint32_t Index = 0;
    TColor Color = clWhite;
  };

  void ReadHeader();
  void HandlePalette(const TChunk& chunk);
  void HandleGamma(const TChunk& chunk);
  void HandleBackground(const TChunk& chunk);
  void HandleTransparency(const TChunk& chunk);
  void SetUpColors();
  void ReadImage(std::span<const std::uint8_t> firstData);
  void PrepareBitmap();
  void DecodeRows();
  bool ReadRow(std::span<std::uint8_t> row);
  bool NextImageData();
  void TranslateRow(std::span<const std::uint8_t> row, int y, std::uint8_t mask);
  void FillRows(int first, int last);

  TPNGGraphic& FGraphic;
  TColorManager& FColors;
  TByteCursor FFile;
  THeader FHeader;
  // Owned by the graphic's FDecoder; this pointer is for use during the load.
  TLZ77Decoder* FDecoder = nullptr;

  // The colour set-up.
  bool FColorsSetUp = false;
  int FSamples = 1;                // samples per pixel in the file
  std::size_t FBytesPerPixel = 1;  // the filters' distance to the pixel on the left
  TPixelFormat FFormat = pf24bit;
  std::vector<TRGBQuad> FPalette;
  TBackground FBackground;
  std::optional<std::uint32_t> FTransparentGrey;  // index into the grey palette
  std::optional<TColor> FTransparentColor;        // before gamma

  // The image data.
  bool FRowsRead = false;
  std::span<const std::uint8_t> FImageData;  // what is left of the current IDAT chunk
  // Set once zlib has reported the end of its stream. A row asked for after that is an error.
  bool FStreamEnded = false;
  std::optional<TChunk> FPending;  // the chunk after the image data, not yet handled
  std::uint8_t FFill[4] = {};      // the background as pixel bytes
  int FFillBytes = 1;
  int FRowsDrawn = 0;  // rows that are final (all of them once the passes have begun)
};

// Goes through the chunks up to IEND. The whole picture is decoded inside the first IDAT branch,
// where ReadRow fetches the following IDAT chunks itself, so the loop goes on with whatever chunk
// comes after them.
void TPNGGraphic::TLoad::Run() {
  // PNG stores 16-bit samples with the high byte first. Setting the flags outright also drops a
  // gamma flag left in the output flags before this load.
  FColors.SetInputFlags(sfSwapBytes);
  FColors.SetOutputFlags(0);
  // Back to opaque, so that nothing of an earlier picture's transparency stays when this one has
  // no tRNS chunk.
  FGraphic.FPaletteAlpha.fill(255);
  FGraphic.SetTransparent(false);
  FGraphic.SetTransparentMode(tmAuto);

  // ReadInfo has compared the signature already.
  FFile.Skip(sizeof kSignature);
  ReadHeader();

  // One decoder serves the whole image: the IDAT chunks carry a single zlib stream, cut at
  // arbitrary places.
  FDecoder = NewObject<TLZ77Decoder>(Z_PARTIAL_FLUSH, false);
  FGraphic.FDecoder.reset(FDecoder);
  FDecoder->BeginUnpack();

  for (;;) {
    TChunk chunk;
    // The chunk that ended the image data has been taken from the file already. It comes first
    // here, or it would be lost, and with it perhaps IEND.
    if (FPending) {
      chunk = *FPending;
      FPending.reset();
    } else {
      chunk = ReadChunk(FFile);
    }
    // Nothing behind IEND is read, and its own CRC is not checked.
    if (IsType(chunk.Type, kIEND)) break;
    if (IsType(chunk.Type, kIDAT)) {
      CheckCrc(chunk);
      // Image data after the rows (the zlib stream's tail) is passed over.
      if (!FRowsRead) ReadImage(chunk.Data);
    } else if (IsType(chunk.Type, kPLTE)) {
      HandlePalette(chunk);
    } else if (IsType(chunk.Type, kgAMA)) {
      HandleGamma(chunk);
    } else if (IsType(chunk.Type, kbKGD)) {
      HandleBackground(chunk);
    } else if (IsType(chunk.Type, ktRNS)) {
      HandleTransparency(chunk);
    } else if (IsCritical(chunk.Type)) {
      GraphicExError(SUnknownCriticalChunk);
    }
  }
  // IEND came without any IDAT chunk before it.
  if (!FRowsRead) RaiseStreamReadError(kFormat);
  FDecoder->EndUnpack();
}

void TPNGGraphic::TLoad::ReadHeader() {
  const TChunk chunk = ReadChunk(FFile);
  // IHDR has to be the first chunk, since all the others are read according to its colour type and
  // depth.
  if (!IsType(chunk.Type, kIHDR)) GraphicExError(SInvalidImage, kFormat);
  CheckCrc(chunk);
  FHeader = ParseHeader(chunk);
  if (FHeader.Compression != 0) GraphicExError(SUnsupportedFeature, LoadResString(SCompressionFormat), kFormat);
  // Tested here, before the bitmap and the row buffers are allocated from these numbers.
  if (FHeader.Width == 0 || FHeader.Height == 0 || !PictureSizeAllowed(FHeader.Width, FHeader.Height))
    GraphicExError(SInvalidImage, kFormat);
}

void TPNGGraphic::TLoad::HandlePalette(const TChunk& chunk) {
  CheckCrc(chunk);
  // An entry is three bytes: red, green, blue.
  if (chunk.Data.size() % 3 != 0) GraphicExError(SInvalidPalette, kFormat);
  // Other colour types may suggest a palette for display; the bitmap does
  // not need it. Once the rows are drawn a palette comes too late.
  if (FHeader.ColorType != 3 || FRowsRead) return;
  // The colour manager must know the depths before it makes the palette. This call also sets
  // FColorsSetUp, by which ReadImage tells that an indexed picture had its PLTE chunk.
  SetUpColors();
  // Entries past 256 are ignored, as an index has at most 8 bits.
  const int count = static_cast<int>(std::min<std::size_t>(chunk.Data.size() / 3, 256));
  FPalette = FColors.MakeColorPalette(chunk.Data, 0, count, false);
}

void TPNGGraphic::TLoad::HandleGamma(const TChunk& chunk) {
  CheckCrc(chunk);
  TByteCursor data(chunk.Data, kFormat);
  const std::uint32_t gamma = data.ReadBE<std::uint32_t>();
  // The chunk holds the gamma times 100000: 45455 stands for 0.45455.
  FColors.ChangeGamma(2.2f, static_cast<float>(gamma / 100000.0));
  // Added to the flags already set. PrepareBitmap looks at this flag to bring the transparent
  // colour through the same table.
  FColors.SetOutputFlags(FColors.GetOutputFlags() | sfGamma);
  FGraphic.FImageProperties.Flags |= ifGamma;
}

// Stores the background for PrepareBitmap, so a bKGD chunk behind the image data has no effect on
// the bitmap.
void TPNGGraphic::TLoad::HandleBackground(const TChunk& chunk) {
  CheckCrc(chunk);
  TByteCursor data(chunk.Data, kFormat);
  const int depth = FHeader.BitDepth;
  switch (FHeader.ColorType) {
    case 0:
    case 4:
      FBackground.IsIndex = true;
      // Grey pictures end up with a grey palette, in which the level is the index.
      FBackground.Index = GreyIndex(data.ReadBE<std::uint16_t>(), depth);
      break;
    case 2:
    case 6: {
      const std::uint8_t red = ColorSample(data.ReadBE<std::uint16_t>(), depth);
      const std::uint8_t green = ColorSample(data.ReadBE<std::uint16_t>(), depth);
      const std::uint8_t blue = ColorSample(data.ReadBE<std::uint16_t>(), depth);
      FBackground.IsIndex = false;
      FBackground.Color = RGBToColor(red, green, blue);
      break;
    }
    case 3:
      FBackground.IsIndex = true;
      FBackground.Index = data.ReadByte();
      break;
    default: break;
  }
}

// Grey and RGB pictures name one transparent value, which PrepareBitmap turns into the bitmap's
// transparent colour. Indexed ones list an alpha for each palette entry, kept in FPaletteAlpha.
void TPNGGraphic::TLoad::HandleTransparency(const TChunk& chunk) {
  CheckCrc(chunk);
  TByteCursor data(chunk.Data, kFormat);
  const int depth = FHeader.BitDepth;
  switch (FHeader.ColorType) {
    // 16-bit values are reduced like the pixels, so the samples that fall on the same 8-bit level
    // become transparent together.
    case 0: FTransparentGrey = GreyIndex(data.ReadBE<std::uint16_t>(), depth); break;
    case 2: {
      const std::uint8_t red = ColorSample(data.ReadBE<std::uint16_t>(), depth);
      const std::uint8_t green = ColorSample(data.ReadBE<std::uint16_t>(), depth);
      const std::uint8_t blue = ColorSample(data.ReadBE<std::uint16_t>(), depth);
      FTransparentColor = RGBToColor(red, green, blue);
      break;
    }
    case 3: {
      auto& alpha = FGraphic.FPaletteAlpha;
      alpha.fill(255);
      // The list may be shorter than the palette: three bytes set entries 0 to 2, and the rest
      // stay at 255. Bytes beyond the array are ignored.
      std::copy_n(chunk.Data.begin(), std::min(chunk.Data.size(), alpha.size()), alpha.begin());
      break;
    }
    default:  // the alpha types carry their own transparency
      break;
  }
}

// Sets the colour manager and the row geometry from colour type and depth. HandlePalette calls it
// for indexed pictures and ReadImage for the others, so it has run before PrepareBitmap in either
// case.
void TPNGGraphic::TLoad::SetUpColors() {
  const int depth = FHeader.BitDepth;
  // Raises for a depth the colour type does not have, such as RGB with 4 bits.
  auto allowed = [depth](std::initializer_list<int> depths) {
    if (std::find(depths.begin(), depths.end(), depth) == depths.end()) GraphicExError(SInvalidColorFormat, kFormat);
  };
  TSampleScheme input = ssUnknown, output = ssUnknown;
  int outputSamples = 1, outputBits = 8;
  switch (FHeader.ColorType) {
    case 0:
      allowed({1, 2, 4, 8, 16});
      input = output = ssGray;
      FSamples = 1;
      // 2-bit greys are widened to 4 bits and 16-bit ones reduced to 8; GreyIndex converts single
      // samples in the same way.
      outputBits = depth == 2 ? 4 : depth == 16 ? 8 : depth;
      break;
    case 2:
      allowed({8, 16});
      input = ssRGB;
      output = ssBGR;
      FSamples = outputSamples = 3;
      break;
    case 3:
      allowed({1, 2, 4, 8});
      input = output = ssIndexed;
      FSamples = 1;
      outputBits = depth == 2 ? 4 : depth;
      break;
    case 4:
      allowed({8, 16});
      input = ssGrayAlpha;
      // The bitmap gets one 8-bit sample a pixel, an index into the grey palette made below, so it
      // has no place for the alpha.
      output = ssIndexed;
      FSamples = 2;
      break;
    case 6:
      allowed({8, 16});
      input = ssRGBA;
      output = ssBGRA;
      FSamples = outputSamples = 4;
      break;
    default: GraphicExError(SInvalidColorFormat, kFormat);
  }
  FColors.SetInputScheme(input);
  FColors.SetOutputScheme(output);
  FColors.SetInputSamples(FSamples);
  FColors.SetOutputSamples(outputSamples);
  FColors.SetInputBits(depth);
  FColors.SetOutputBits(outputBits);
  // RGB with 16 bits gives 48 / 8 = 6. Pixels smaller than a byte give 0 and are raised to 1,
  // since the filters then refer to the byte before.
  FBytesPerPixel = std::max<std::size_t>(std::size_t(depth) * FSamples / 8, 1);
  FFormat = FColors.PixelFormatFor(TColorSide::Output);
  // An indexed picture's palette came from its PLTE chunk and must not be replaced here.
  if (FHeader.ColorType == 0 || FHeader.ColorType == 4) FPalette = FColors.MakeGrayPalette(false);
  FColorsSetUp = true;
}

void TPNGGraphic::TLoad::ReadImage(std::span<const std::uint8_t> firstData) {
  // Set before the decoding, so Run passes over later IDAT chunks and HandlePalette ignores a
  // later palette.
  FRowsRead = true;
  if (!FColorsSetUp) {
    if (FHeader.ColorType == 3) GraphicExError(SInvalidPalette, kFormat);  // no PLTE before the image
    SetUpColors();
  }
  PrepareBitmap();
  FImageData = firstData;
  // When decoding fails halfway, the rows drawn so far stay, the rest get the background, and the
  // error still reaches the caller.
  try {
    DecodeRows();
  } catch (...) {
    FillRows(FRowsDrawn, static_cast<int>(FHeader.Height));
    throw;
  }
  // Does something when the image data ended early; after a complete or an interlaced picture the
  // range is empty.
  FillRows(FRowsDrawn, static_cast<int>(FHeader.Height));
}

// Gives the bitmap its format, palette and size, and then settles the transparent colour and the
// fill bytes. Both look into the bitmap's palette, so they have to come after SetPalette.
void TPNGGraphic::TLoad::PrepareBitmap() {
  const int width = static_cast<int>(FHeader.Width), height = static_cast<int>(FHeader.Height);
  FGraphic.SetPixelFormat(FFormat);
  const int bits = BitsPerPixelOf(FFormat);
  if (IsIndexedLayout(bits)) FGraphic.SetPalette(FPalette);
  FGraphic.SetSize(width, height);

  // The transparent colour as the pixels of that value come out.
  std::optional<TColor> transparent;
  const std::vector<TRGBQuad>& palette = FGraphic.GetPalette();
  // A level outside the palette matches no pixel and sets no transparent colour.
  if (FTransparentGrey && *FTransparentGrey < palette.size()) {
    const TRGBQuad& entry = palette[*FTransparentGrey];
    transparent = RGBToColor(entry.rgbRed, entry.rgbGreen, entry.rgbBlue);
  } else if (FTransparentColor) {
    transparent = *FTransparentColor;
    // The pixels go through the gamma table on their way into the bitmap, and the unchanged colour
    // would no longer match them.
    if (FColors.GetOutputFlags() & sfGamma) {
      const auto& gamma = FColors.GetGammaTable();
      transparent =
          RGBToColor(gamma[GetRValue(*transparent)], gamma[GetGValue(*transparent)], gamma[GetBValue(*transparent)]);
    }
  }
  if (transparent) {
    FGraphic.SetTransparentColor(*transparent);
    FGraphic.SetTransparent(true);
  }

  if (IsIndexedLayout(bits)) {
    std::uint32_t index = 0;
    // An index outside the palette is not used. FBackground.Color is still white then, and the
    // entry matched to white is taken.
    if (FBackground.IsIndex && FBackground.Index < palette.size()) {
      index = FBackground.Index;
    } else {
      TPaletteMatcher matcher(palette);
      index = matcher.IndexOf(GetBValue(FBackground.Color), GetGValue(FBackground.Color), GetRValue(FBackground.Color));
    }
    // Makes a byte full of the same pixel: a 1-bit index becomes 0x00 or 0xFF, and a 4-bit index
    // of 5 becomes 0x55.
    FFill[0] = static_cast<std::uint8_t>(bits == 1 ? (index ? 0xFF : 0) : bits == 4 ? index * 0x11 : index);
    FFillBytes = 1;
  } else {
    const TColor color = FBackground.IsIndex ? clWhite : FBackground.Color;
    // Pixels lie in memory as blue, green, red and, with 32 bits, alpha. The fourth byte goes
    // unused when FFillBytes is 3.
    FFill[0] = GetBValue(color);
    FFill[1] = GetGValue(color);
    FFill[2] = GetRValue(color);
    FFill[3] = 255;
    FFillBytes = bits / 8;
  }
  // Interlaced rows fill in pass by pass, so the background goes first.
  if (FHeader.Interlace != 0) {
    FillRows(0, height);
    // Counting all rows as drawn keeps ReadImage's final FillRows from painting over the pixels of
    // the passes.
    FRowsDrawn = height;
  }
}

// Fills the rows from first up to but not including last.
void TPNGGraphic::TLoad::FillRows(int first, int last) {
  if (first >= last) return;
  const std::int64_t pitch = FGraphic.RowPitch();
  // The bytes that hold pixels, rounded up: 5 pixels of 24 bits use 15 bytes, whatever the row's
  // padding.
  const std::int64_t used = (std::int64_t(FHeader.Width) * BitsPerPixelOf(FFormat) + 7) / 8;
  for (int y = first; y < last; ++y) {
    std::uint8_t* row = FGraphic.ScanLine(y);
    if (FFillBytes == 1) {
      std::memset(row, FFill[0], static_cast<std::size_t>(pitch));
    } else {
      for (std::int64_t x = 0; x + FFillBytes <= used; x += FFillBytes) std::memcpy(row + x, FFill, FFillBytes);
    }
  }
}

// Draws rows until the picture is complete or the image data ends. Two buffers take turns, because
// undoing a filter needs the finished bytes of the row before.
void TPNGGraphic::TLoad::DecodeRows() {
  const std::uint64_t width = FHeader.Width;
  const std::uint64_t pixelBits = std::uint64_t(FHeader.BitDepth) * FSamples;
  const auto rowBytes = [pixelBits](std::uint64_t pixels) {
    // Rounded up to whole bytes: 10 pixels of 1 bit give 17 / 8 = 2.
    return static_cast<std::size_t>((pixels * pixelBits + 7) / 8);
  };
  // Each row with its filter byte; the previous row starts as zeros.
  std::vector<std::uint8_t> current(rowBytes(width) + 1), previous(rowBytes(width) + 1);
  const int height = static_cast<int>(FHeader.Height);

  // Handles one row of the picture or of a pass. The first byte is the filter's number; the pixels
  // follow it.
  auto decodeRow = [&](std::size_t bytes, int y, std::uint8_t mask) {
    const std::span<std::uint8_t> row(current.data(), bytes + 1);
    if (!ReadRow(row)) return false;
    Unfilter(row[0], row.data() + 1, previous.data() + 1, bytes, FBytesPerPixel);
    TranslateRow(row.subspan(1), y, mask);
    // The unfiltered row becomes the previous one, and the older buffer is free for the next.
    std::swap(current, previous);
    return true;
  };

  if (FHeader.Interlace == 0) {
    const std::size_t bytes = rowBytes(width);
    for (int y = 0; y < height; ++y) {
      if (!decodeRow(bytes, y, 0xFF)) return;
      // Counted after the row is complete, so a failure in the next one leaves the fill to start
      // in the right place.
      FRowsDrawn = y + 1;
    }
    return;
  }
  for (const TPass& pass : kPasses) {
    // A pass without columns has no rows in the data, not even filter bytes. A picture 4 pixels
    // wide has no second pass, which starts at column 4.
    if (pass.ColumnStart >= width) continue;
    // The number of the pass's pixels in a row, rounded up: for width 10 the first pass has (10 -
    // 0 + 7) / 8 = 2, columns 0 and 8.
    const std::size_t bytes = rowBytes((width - pass.ColumnStart + pass.ColumnStep - 1) / pass.ColumnStep);
    // Each pass is filtered as a picture of its own, so its first row has zeros above it and not
    // the last row of the pass before.
    std::fill_n(previous.begin(), bytes + 1, 0);
    for (std::uint64_t y = pass.RowStart; y < FHeader.Height; y += pass.RowStep)
      if (!decodeRow(bytes, static_cast<int>(y), pass.Mask)) return;
  }
}

// Inflates one row with its filter byte, taking IDAT chunk after chunk.
// False when the image data ends first (the row and those after it stay
// blank).
bool TPNGGraphic::TLoad::ReadRow(std::span<std::uint8_t> row) {
  std::uint8_t* dest = row.data();
  std::int64_t left = static_cast<std::int64_t>(row.size());
  while (left > 0) {
    // The stream ended exactly with an earlier row, but the picture needs more.
    if (FStreamEnded) GraphicExError(SExtraCompressedData, kFormat);
    // The loop starts over after fetching a chunk, so empty IDAT chunks are passed by.
    if (FImageData.empty()) {
      if (!NextImageData()) return false;
      continue;
    }
    const std::uint8_t* source = FImageData.data();
    std::uint8_t* const before = dest;
    // Moves source and dest past what it read and wrote. Both the input and the room for output
    // are nonempty here, so the decoder can make progress.
    FDecoder->Unpack(source, dest, static_cast<std::int64_t>(FImageData.size()), left);
    // The unread rest of the chunk is kept for the next row, as rows and chunks end independently
    // of each other.
    FImageData = FImageData.subspan(static_cast<std::size_t>(source - FImageData.data()));
    left -= dest - before;
    const int status = FDecoder->LastStatus();
    if (status == Z_STREAM_END) {
      FStreamEnded = true;
      // The stream ended inside the image, or compressed bytes follow it.
      if (left > 0 || !FImageData.empty()) GraphicExError(SExtraCompressedData, kFormat);
    } else if (status != Z_OK) {
      GraphicExError(SDecompressionError, kFormat);
    }
  }
  return true;
}

bool TPNGGraphic::TLoad::NextImageData() {
  TChunk chunk = ReadChunk(FFile);
  if (!IsType(chunk.Type, kIDAT)) {
    // Kept for Run, which handles it after the rows.
    FPending = chunk;
    return false;
  }
  // Checked before any of the chunk's bytes reach the decoder.
  CheckCrc(chunk);
  FImageData = chunk.Data;
  return true;
}

void TPNGGraphic::TLoad::TranslateRow(std::span<const std::uint8_t> row, int y, std::uint8_t mask) {
  const std::span<std::uint8_t> target(FGraphic.ScanLine(y), static_cast<std::size_t>(FGraphic.RowPitch()));
  // The row of a pass holds its own pixels closely packed, while the width is that of the whole
  // picture: the mask says which pixels of every eight take the next sample.
  FColors.TranslateRow(row, target, FHeader.Width, mask);
}

// --- the reader ---

TPNGGraphic::TPNGGraphic() { FPaletteAlpha.fill(255); }

bool TPNGGraphic::IsOwnFormat(const std::uint8_t* memory, std::uint64_t size) {
  if (memory == nullptr || size < 18) return false;
  for (std::size_t i = 0; i < sizeof kSignature; ++i) {
    const std::uint8_t expected = kSignature[i];
    const bool letter = (expected >= 'A' && expected <= 'Z');
    // Letters match in either case: 'p' is 0x70, and without bit 5 it is 0x50, 'P'. The other
    // bytes have to match exactly.
    if (letter ? (memory[i] & ~0x20) != expected : memory[i] != expected) return false;
  }
  return true;
}

// Fills the properties from IHDR and then looks through the other chunks for gamma and comments. A
// file cut short ends the search without an error, but a wrong CRC in a chunk used here raises.
bool TPNGGraphic::ReadInfo(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::ReadInfo(memory, size, imageIndex);
  if (memory == nullptr || size < sizeof kSignature || std::memcmp(memory, kSignature, sizeof kSignature) != 0)
    return false;
  TByteCursor file(memory, size, kFormat);
  file.Skip(sizeof kSignature);

  const std::optional<TChunk> first = NextChunk(file);
  // The signature is enough for true. Without a whole IHDR the properties stay as the base class
  // set them, and it is left to LoadImage to raise.
  if (!first || !IsType(first->Type, kIHDR)) return true;
  CheckCrc(*first);
  const THeader header = ParseHeader(*first);
  TImageProperties& info = FImageProperties;
  info.Width = static_cast<std::int32_t>(header.Width);
  info.Height = static_cast<std::int32_t>(header.Height);
  info.SampleBits = header.BitDepth;
  switch (header.ColorType) {
    case 0:
      info.Scheme = ssGray;
      info.SampleCount = 1;
      break;
    case 2:
      info.Scheme = ssRGB;
      info.SampleCount = 3;
      break;
    case 3:
      info.Scheme = ssIndexed;
      info.SampleCount = 1;
      break;
    case 4:
      info.Scheme = ssGrayAlpha;
      info.SampleCount = 2;
      break;
    case 6:
      info.Scheme = ssRGBA;
      info.SampleCount = 4;
      break;
    default: info.Scheme = ssUnknown; break;
  }
  // At most 4 samples of 16 bits, 64, for the depths PNG knows.
  info.PixelBits = static_cast<std::uint8_t>(info.SampleCount * header.BitDepth);
  info.Packing = header.Compression == 0 ? pkLZ77 : pkUnknown;
  info.RowFilter = header.Filter;
  info.IsInterlaced = header.Interlace != 0;
  info.WithAlpha = info.Scheme == ssGrayAlpha || info.Scheme == ssRGBA;
  info.Flags |= ifBigEndian;
  // An empty picture is reported as such; LoadImage rejects it when it reads the header.
  if (header.Width == 0 || header.Height == 0) return true;

  while (const std::optional<TChunk> chunk = NextChunk(file)) {
    if (IsType(chunk->Type, kIEND)) break;
    if (IsType(chunk->Type, kgAMA)) {
      CheckCrc(*chunk);
      TByteCursor data(chunk->Data, kFormat);
      info.SourceGamma = static_cast<float>(data.ReadBE<std::uint32_t>() / 100000.0);
    } else if (IsType(chunk->Type, ktEXt)) {
      CheckCrc(*chunk);
      const std::string_view text(reinterpret_cast<const char*>(chunk->Data.data()), chunk->Data.size());
      // A zero byte separates the keyword from its text. A chunk without one is passed over.
      const std::size_t end = text.find('\0');
      // The keyword has to be exactly "Comment". The texts of several such chunks are joined in
      // file order with nothing between them.
      if (end != std::string_view::npos && text.substr(0, end) == "Comment")
        info.CommentText += AnsiToUtf8(text.substr(end + 1));
    }
  }
  return true;
}

void TPNGGraphic::LoadImage(const std::uint8_t* memory, std::uint64_t size, std::uint32_t imageIndex) {
  TGraphicExGraphic::LoadImage(memory, size, imageIndex);
  // Data without the PNG signature raises here and does not leave an empty bitmap behind silently.
  if (!ReadInfo(memory, size, imageIndex)) GraphicExError(SInvalidImage, kFormat);
  TLoad(*this, memory, size).Run();
}
