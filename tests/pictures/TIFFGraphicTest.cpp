// The TIFF reader and the EPS preview: files made by libtiff's own tools
// from pictures the tests write, files written by libtiff in this process,
// hand-made files for the edge cases, and the camera samples against
// ImageMagick.

#include "pictures/TIFFGraphic.h"

#include "ExifTestBuilder.h"
#include "TIFFTestWriter.h"
#include "ToolRun.h"
#include "framework/StreamWrapper.h"
#include "framework/TempFolder.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Picture.h"
#include "framework/vcl/PixelRows.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/JPEGSavePlugin.h"
#include "pictures/ThumbnailHelper.h"
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// --- pictures as colours ---

// A picture as 0xAARRGGBB colours, row after row.
struct TTiffPixels {
  // Colors holds Width × Height entries, top row first; the indexing in At depends on that.
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Colors;

  // The row is widened to size_t before the multiplication, so large pictures don't overflow int.
  // Nothing is range-checked: x and y must lie inside the picture.
  std::uint32_t At(int x, int y) const { return Colors[static_cast<std::size_t>(y) * Width + x]; }
  std::uint32_t& At(int x, int y) { return Colors[static_cast<std::size_t>(y) * Width + x]; }
};

// Each part is widened to unsigned before the shift, because 255 << 24 does not fit a signed int.
// The parts must be 0 to 255; a larger or negative one would spill into the channels above it.
std::uint32_t TiffArgb(int r, int g, int b, int a = 255) {
  return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}
// Shift 24 picks alpha, 16 red, 8 green and 0 blue. The int result lets callers subtract two
// channels without unsigned wrap-around.
int TiffChannel(std::uint32_t color, int shift) { return static_cast<int>(color >> shift & 0xFF); }

// The bitmap's colours; palette pixels count as opaque.
TTiffPixels TiffColorsOf(const TBitmap& bitmap) {
  TTiffPixels pixels{bitmap.GetWidth(), bitmap.GetHeight(), {}};
  pixels.Colors.resize(static_cast<std::size_t>(pixels.Width) * pixels.Height);
  const int bits = bitmap.BitsPerPixel();
  for (int y = 0; y < pixels.Height; ++y) {
    // The row is written straight into the colour array as bytes in the order blue, green, red,
    // alpha. Read back as a little-endian 32-bit number, that is 0xAARRGGBB, the form TiffArgb
    // builds.
    RowToBgra32(bitmap.ScanLine(y), pixels.Width, bits, bitmap.GetPalette().data(),
                reinterpret_cast<std::uint8_t*>(&pixels.At(0, y)));
    // Palette entries carry 0 in their fourth byte, so an indexed pixel would come out with alpha
    // 0. Setting the top byte makes it comparable with colours from TiffArgb, whose alpha defaults
    // to 255.
    if (IsIndexedLayout(bits))
      for (int x = 0; x < pixels.Width; ++x) pixels.At(x, y) |= 0xFF000000u;
  }
  return pixels;
}

// Equal within tolerance per channel; on failure names the first pixel that differs.
::testing::AssertionResult TiffSamePixels(const TTiffPixels& actual, const TTiffPixels& expected, int tolerance = 0) {
  // The sizes are compared first because the loops below index both pictures with the same x and
  // y; a smaller expected picture would be read past its end.
  if (actual.Width != expected.Width || actual.Height != expected.Height)
    return ::testing::AssertionFailure() << "size " << actual.Width << " x " << actual.Height << ", expected "
                                         << expected.Width << " x " << expected.Height;
  // Alpha is compared like the colour channels. The message gives the position in decimal and both
  // colours in hex, and the search ends at the first difference, so a shifted picture doesn't
  // flood the output.
  for (int y = 0; y < actual.Height; ++y)
    for (int x = 0; x < actual.Width; ++x)
      for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(TiffChannel(actual.At(x, y), shift) - TiffChannel(expected.At(x, y), shift)) > tolerance)
          return ::testing::AssertionFailure() << std::hex << "pixel " << std::dec << x << ", " << y << ": "
                                               << std::hex << actual.At(x, y) << ", expected " << expected.At(x, y);
  return ::testing::AssertionSuccess();
}

// Vertically, horizontally or both.
TTiffPixels Flipped(TTiffPixels pixels, bool vertical, bool horizontal) {
  // The copy only supplies the size, since the loop overwrites each pixel. With a width of 37 and
  // a horizontal flip, stored column 0 lands in column 36 and column 18 stays where it is.
  TTiffPixels result = pixels;
  for (int y = 0; y < pixels.Height; ++y)
    for (int x = 0; x < pixels.Width; ++x)
      result.At(horizontal ? pixels.Width - 1 - x : x, vertical ? pixels.Height - 1 - y : y) = pixels.At(x, y);
  return result;
}

// --- loading ---

std::unique_ptr<TTIFFGraphic> NewTIFF() { return std::unique_ptr<TTIFFGraphic>(NewObject<TTIFFGraphic>()); }
// NewObject hands back a raw pointer; the unique_ptr frees the reader even when an ASSERT leaves
// the test early or a load raises.
std::unique_ptr<TEPSGraphic> NewEPS() { return std::unique_ptr<TEPSGraphic>(NewObject<TEPSGraphic>()); }

// The bytes in a block of exactly their size, so that the sanitizer sees any
// read beside them.
std::unique_ptr<std::uint8_t[]> ExactCopy(const std::string& bytes) {
  // At least one byte is allocated, so an empty file still gives a pointer that may be passed on,
  // together with length 0.
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[std::max<std::size_t>(bytes.size(), 1)]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

// The copy dies when this returns, while the tests look at the pixels afterwards. A reader that
// kept pointing into the file's bytes would therefore be caught as a use after free.
void LoadTiff(TTIFFGraphic& reader, const std::string& bytes, std::uint32_t imageIndex = 0) {
  const auto copy = ExactCopy(bytes);
  reader.LoadImage(copy.get(), bytes.size(), imageIndex);
}

// Unlike LoadTiff this reports an unreadable file or a page that isn't there by answering false.
// The properties stay in the reader for the caller to look at.
bool TiffReadInfo(TTIFFGraphic& reader, const std::string& bytes, std::uint32_t imageIndex = 0) {
  const auto copy = ExactCopy(bytes);
  return reader.ReadInfo(copy.get(), bytes.size(), imageIndex);
}

// For files that must load: an EInvalidGraphic passes through to GoogleTest and fails the test.
// Use TiffLoadError where the message matters.
std::unique_ptr<TTIFFGraphic> LoadedTiff(const std::string& bytes, std::uint32_t imageIndex = 0) {
  auto reader = NewTIFF();
  LoadTiff(*reader, bytes, imageIndex);
  return reader;
}

// The message a load raises; empty when it loads.
std::string TiffLoadError(TTIFFGraphic& reader, const std::string& bytes, std::uint32_t imageIndex = 0) {
  // Just EInvalidGraphic is turned into a text. Another type of exception goes on to the test and
  // fails it, so a bad file that raises the wrong kind of error is noticed.
  try {
    LoadTiff(reader, bytes, imageIndex);
  } catch (const EInvalidGraphic& e) {
    return e.what();
  }
  return {};
}

// The tests compare these texts in full, so they must match the readers' messages byte for byte,
// umlauts included.
const std::string kNotATIFF = "Bild konnte nicht geladen werden. Ungültiges oder unerwartetes TIF/TIFF Bildformat.";
const std::string kNotAnEPS = "Bild konnte nicht geladen werden. Ungültiges oder unerwartetes EPS Bildformat.";

// --- source pictures ---

enum class TKind { Rgb, Grey, Bilevel, Grey16 };

// A picture as its samples: red, green, blue; grey; 1 for black (bilevel).
struct TSource {
  // Kind decides how many entries of Samples make a pixel and what their range is: 0 to 255 for
  // Rgb and Grey, 0 or 1 for Bilevel, 0 to 65535 for Grey16.
  TKind Kind = TKind::Rgb;
  int Width = 0;
  int Height = 0;
  std::vector<std::uint16_t> Samples;

  int SamplesPerPixel() const { return Kind == TKind::Rgb ? 3 : 1; }
};

// Busy patterns for lossless compressions, smooth ones for JPEG; seed varies them.
TSource MakeSource(TKind kind, int width, int height, bool smooth, int seed = 0) {
  // The result depends on nothing but the arguments, so ExpectedColors can be worked out from the
  // same source that was written to the file. Samples are appended row by row, with the three of
  // an Rgb pixel side by side.
  TSource source{kind, width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // For x = 1, y = 2 and seed 0 this is 73 + 302 + 22 = 397, modulo 256 = 141. The x * y term
      // keeps rows from being shifted copies of each other, so a misplaced row or tile shows up.
      const int noise = (x * 73 + y * 151 + seed * 37 + x * y * 11) % 256;
      // At width 48 the ramp runs from 0 at x = 0 through 130 at x = 24 to 255 at x = 47. The max
      // keeps a picture one pixel wide from dividing by zero.
      const int ramp = (x * 255 / std::max(width - 1, 1) + seed * 40) % 256;
      const int v = smooth ? ramp : noise;
      switch (kind) {
        case TKind::Rgb:
          source.Samples.push_back(static_cast<std::uint16_t>(v));
          source.Samples.push_back(static_cast<std::uint16_t>(smooth ? y * 255 / std::max(height - 1, 1)
                                                                     : (x * y + seed) % 256));
          // The mask also brings negative values into 0 to 255, where % would leave them negative:
          // x = 60, y = 0 gives -45, which becomes 211.
          source.Samples.push_back(static_cast<std::uint16_t>(smooth ? 128 : (255 - x * 5 + y * 9) & 255));
          break;
        case TKind::Grey:
          source.Samples.push_back(static_cast<std::uint16_t>(v));
          break;
        case TKind::Bilevel:
          // The blocks are 3 pixels wide and 2 rows high, so runs begin inside bytes. At seed 0
          // the pixel 6, 2 is black (2 + 1 is divisible by 3) and 3, 0 is white. The diagonal adds
          // single black pixels.
          source.Samples.push_back(static_cast<std::uint16_t>(((x / 3 + y / 2 + seed) % 3 == 0) || x == y));
          break;
        case TKind::Grey16:
          // v * 257 alone would repeat the same byte twice, and swapped bytes would go unnoticed.
          // The terms in x and y make the two bytes differ; the mask wraps sums above 65535.
          source.Samples.push_back(static_cast<std::uint16_t>((v * 257 + x * 31 + y) & 0xFFFF));
          break;
      }
    }
  return source;
}

// Turns the samples into the colours a reader should show, in the same pixel order, with alpha 255
// throughout. It must follow the meaning MakeSource gives each kind, above all that a bilevel 1 is
// black.
TTiffPixels ExpectedColors(const TSource& source) {
  TTiffPixels pixels{source.Width, source.Height, {}};
  const int n = source.SamplesPerPixel();
  for (std::size_t i = 0; i < source.Samples.size(); i += static_cast<std::size_t>(n)) {
    const std::uint16_t* s = &source.Samples[i];
    switch (source.Kind) {
      case TKind::Rgb: pixels.Colors.push_back(TiffArgb(s[0], s[1], s[2])); break;
      case TKind::Grey: pixels.Colors.push_back(TiffArgb(s[0], s[0], s[0])); break;
      case TKind::Bilevel: pixels.Colors.push_back(s[0] ? TiffArgb(0, 0, 0) : TiffArgb(255, 255, 255)); break;
      case TKind::Grey16: {
        // The division cuts off, it doesn't round: 65535 gives 255, but 65534 gives 254, where
        // taking the high byte would give 255.
        const int v = s[0] * 255 / 65535;  // the colour manager's 16-to-8 rule
        pixels.Colors.push_back(TiffArgb(v, v, v));
        break;
      }
    }
  }
  return pixels;
}

// PPM, PGM or PBM for ppm2tiff; little-endian 16-bit samples for raw2tiff.
std::string SourceFile(const TSource& source) {
  // The PNM formats want width and height as text in the header, followed directly by the binary
  // samples.
  const std::string size = std::to_string(source.Width) + " " + std::to_string(source.Height) + "\n";
  std::string file;
  switch (source.Kind) {
    case TKind::Rgb:
      file = "P6\n" + size + "255\n";
      for (std::uint16_t v : source.Samples) file += static_cast<char>(v);
      break;
    case TKind::Grey:
      file = "P5\n" + size + "255\n";
      for (std::uint16_t v : source.Samples) file += static_cast<char>(v);
      break;
    case TKind::Bilevel: {
      file = "P4\n" + size;
      // Rows are padded to whole bytes: 37 pixels take 5 bytes, the last 3 bits unused.
      const int rowBytes = (source.Width + 7) / 8;
      for (int y = 0; y < source.Height; ++y) {
        std::string row(static_cast<std::size_t>(rowBytes), '\0');
        // The leftmost pixel sits in the highest bit: x = 0 sets 0x80 and x = 9 sets 0x40 of the
        // second byte. PBM counts 1 as black, as the source does, so nothing is inverted.
        for (int x = 0; x < source.Width; ++x)
          if (source.Samples[static_cast<std::size_t>(y) * source.Width + x]) row[x / 8] |= static_cast<char>(0x80 >> (x % 8));
        file += row;
      }
      break;
    }
    // Raw samples have no header; Plain passes width, height and depth to raw2tiff on the command
    // line instead.
    case TKind::Grey16:
      for (std::uint16_t v : source.Samples) AppendLE(file, v);
      break;
  }
  return file;
}

// --- libtiff's tools ---

// Makes TIFF files with libtiff-tools in a folder of its own; skips the test
// when the tools are not installed.
class TIFFTools : public ::testing::Test {
protected:
  // GTEST_SKIP returns from SetUp at the first missing tool, and GoogleTest then leaves out the
  // test's body. The helpers below can therefore take the four tools for granted.
  void SetUp() override {
    for (const char* tool : {"ppm2tiff", "raw2tiff", "tiffcp", "tiffset"})
      if (FindInPath(tool).empty())
        GTEST_SKIP() << tool << " is missing: these fixtures need libtiff-tools (tools/install-deps.sh installs it)";
  }

  // Raises instead of using ASSERT, which would leave just this helper and let the test go on with
  // a file that was never made. The exception ends the whole test and shows the command line.
  void Run(const std::string& tool, const std::vector<std::string>& args) {
    const TRunResult run = RunProgram(FindInPath(tool), args);
    if (!run.Started || run.ExitCode != 0) {
      std::string line = tool;
      for (const std::string& arg : args) line += " " + arg;
      throw std::runtime_error("failed: " + line);
    }
  }

  // The source as an uncompressed TIFF; answers its path.
  std::string Plain(const TSource& source, const std::string& name) {
    // The extension matches what SourceFile produces: bare samples for Grey16, a PNM file for the
    // other kinds.
    const std::string from = FFolder.Write(name + (source.Kind == TKind::Grey16 ? ".raw" : ".pnm"), SourceFile(source));
    // Plain and Copy both write name + ".tif" into the same folder, so a source and its copy need
    // different names. The tests give one of them a suffix such as "-source" or "-lzw".
    const std::string to = FFolder / (name + ".tif");
    if (source.Kind == TKind::Grey16)
      Run("raw2tiff", {"-w", std::to_string(source.Width), "-l", std::to_string(source.Height), "-d", "short", "-b",
                       "1", "-p", "minisblack", "-c", "none", from, to});
    else
      Run("ppm2tiff", {"-c", "none", from, to});
    return to;
  }

  // tiffcp's copy with these options.
  std::string Copy(const std::vector<std::string>& inputs, const std::vector<std::string>& options,
                   const std::string& name) {
    // tiffcp takes its options first, then the inputs, and the output last. Several inputs become
    // the pages of one file, in the order given.
    const std::string to = FFolder / (name + ".tif");
    std::vector<std::string> args = options;
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.push_back(to);
    Run("tiffcp", args);
    return to;
  }

  // tiffset changes the file in place. Settings pile up over several calls, and a file already
  // read into a string doesn't change: call Read again after Set.
  void Set(const std::string& path, int tag, const std::string& value) {
    Run("tiffset", {"-s", std::to_string(tag), value, path});
  }

  static std::string Read(const std::string& path) { return ReadWholeFile(path); }

  // GoogleTest makes a new fixture object for each test, so file names have to be distinct within
  // one test and not across tests.
  TTempFolder FFolder;
};

struct TToolCase {
  TKind Kind;
  // Compression and Tiled go into tiffcp's options; Packing and Tolerance are what the reader must
  // report and how far a channel may be off.
  const char* Compression;  // tiffcp's -c
  bool Tiled;
  TPackingKind Packing;
  int Tolerance;
};

// Used in file names and traces. There is no default branch, so a compiler can warn when a kind is
// added and not named here; the return at the end covers values outside the enumeration.
const char* KindName(TKind kind) {
  switch (kind) {
    case TKind::Rgb: return "rgb";
    case TKind::Grey: return "grey";
    case TKind::Bilevel: return "bilevel";
    case TKind::Grey16: return "grey16";
  }
  return "";
}

TEST_F(TIFFTools, EveryCompressionInStripsAndTilesGivesTheSourcesPixels) {
  // The lossless rows have tolerance 0. JPEG is lossy and gets some room, less for grey, which has
  // no colour channels that could be subsampled.
  const std::vector<TToolCase> cases = {
      {TKind::Rgb, "none", false, pkNone, 0},         {TKind::Rgb, "lzw", false, pkLZW, 0},
      {TKind::Rgb, "zip", false, pkLZ77, 0},          {TKind::Rgb, "packbits", false, pkPackBits, 0},
      {TKind::Rgb, "jpeg", false, pkJPEG, 12},        {TKind::Rgb, "none", true, pkNone, 0},
      {TKind::Rgb, "lzw", true, pkLZW, 0},            {TKind::Rgb, "zip", true, pkLZ77, 0},
      {TKind::Rgb, "packbits", true, pkPackBits, 0},  {TKind::Rgb, "jpeg", true, pkJPEG, 12},
      {TKind::Grey, "none", false, pkNone, 0},        {TKind::Grey, "lzw", false, pkLZW, 0},
      {TKind::Grey, "zip", false, pkLZ77, 0},         {TKind::Grey, "packbits", false, pkPackBits, 0},
      {TKind::Grey, "jpeg", false, pkJPEG, 4},        {TKind::Grey, "none", true, pkNone, 0},
      {TKind::Grey, "lzw", true, pkLZW, 0},           {TKind::Grey, "zip", true, pkLZ77, 0},
      {TKind::Grey, "jpeg", true, pkJPEG, 4},         {TKind::Grey16, "none", false, pkNone, 0},
      {TKind::Grey16, "lzw", false, pkLZW, 0},        {TKind::Grey16, "zip", true, pkLZ77, 0},
      {TKind::Bilevel, "none", false, pkNone, 0},     {TKind::Bilevel, "packbits", false, pkPackBits, 0},
      {TKind::Bilevel, "lzw", true, pkLZW, 0},        {TKind::Bilevel, "g3", false, pkFax3, 0},
      {TKind::Bilevel, "g3:2d", false, pkFax3_2D, 0}, {TKind::Bilevel, "g4", false, pkFax4, 0},
  };
  for (const TToolCase& c : cases) {
    // Kind, compression and layout together are unique in the list, so no case overwrites
    // another's file in the shared folder.
    const std::string name = std::string(KindName(c.Kind)) + "-" + c.Compression + (c.Tiled ? "-tiled" : "");
    SCOPED_TRACE(name);
    // 37 × 23: tiles of 16 are cut at both edges; strips of 8 rows leave a
    // short last one. JPEG gets whole tiles (tiffcp fills the rest of an
    // edge tile with whatever it has, which bleeds into the edge pixels
    // through the blocks and the subsampled colour) and strips of 16 rows
    // (its subsampled colour needs them).
    const bool jpeg = c.Packing == pkJPEG;
    // At 37 × 23 the tile columns are 16, 16 and 5 pixels wide and the tile rows 16 and 7 high;
    // strips are 8, 8 and 7 rows. 48 × 32 divides into six whole tiles or two whole strips of 16.
    const TSource source = jpeg ? MakeSource(c.Kind, 48, 32, true) : MakeSource(c.Kind, 37, 23, false);
    std::vector<std::string> options = {"-c", c.Compression};
    if (c.Tiled) options.insert(options.end(), {"-t", "-w", "16", "-l", "16"});
    else options.insert(options.end(), {"-r", jpeg ? "16" : "8"});
    const std::string file = Read(Copy({Plain(source, name + "-source")}, options, name));

    auto reader = NewTIFF();
    // The load goes through TiffLoadError so that a failure prints the reader's message under the
    // case's name, and the ASSERT then stops before an empty bitmap is examined.
    const std::string error = TiffLoadError(*reader, file);
    ASSERT_EQ(error, "");
    EXPECT_TRUE(TiffSamePixels(TiffColorsOf(*reader), ExpectedColors(source), c.Tolerance));
    const TImageProperties& info = reader->ImageProperties();
    EXPECT_EQ(info.Packing, c.Packing);
    EXPECT_EQ((info.Flags & ifTiled) != 0, c.Tiled);
    EXPECT_EQ(info.FormatVersion, 42u);
    EXPECT_EQ(info.PageCount, 1u);
    EXPECT_EQ(info.Width, source.Width);
    EXPECT_EQ(info.Height, source.Height);
    switch (c.Kind) {
      case TKind::Rgb:
        // RGB files come out with 32 bits per pixel although they store three samples; SampleCount
        // describes the file, PixelFormat the bitmap.
        EXPECT_EQ(reader->PixelFormat(), pf32bit);
        EXPECT_EQ(info.SampleCount, 3);
        // Both schemes are accepted because a JPEG-compressed RGB picture may be stored as YCbCr.
        EXPECT_TRUE(info.Scheme == ssRGB || info.Scheme == ssYCbCr) << info.Scheme;
        break;
      case TKind::Grey:
      case TKind::Grey16:
        // 16-bit grey becomes an 8-bit palette bitmap with a grey palette.
        EXPECT_EQ(reader->PixelFormat(), pf8bit);
        EXPECT_EQ(info.Scheme, ssGray);
        EXPECT_EQ(info.SampleBits, c.Kind == TKind::Grey16 ? 16 : 8);
        // The size is asserted first, since entry 200 is read next. Entry 200 being 200, 200, 200
        // shows a ramp in which index and grey level agree.
        ASSERT_EQ(reader->GetPalette().size(), 256u);
        EXPECT_EQ(reader->GetPalette()[200], (TRGBQuad{200, 200, 200, 0}));
        break;
      case TKind::Bilevel:
        // A fax page is min-is-white: palette entry 0 is white.
        EXPECT_EQ(reader->PixelFormat(), pf1bit);
        EXPECT_EQ(info.Scheme, ssGray);
        // The flag and the palette go together: with min-is-white a stored 0 is white, so the bits
        // can be kept as they are while the palette gives them their meaning.
        EXPECT_NE(info.Flags & ifMinIsWhite, 0);
        ASSERT_EQ(reader->GetPalette().size(), 2u);
        EXPECT_EQ(reader->GetPalette()[0], (TRGBQuad{255, 255, 255, 0}));
        EXPECT_EQ(reader->GetPalette()[1], (TRGBQuad{0, 0, 0, 0}));
        break;
    }
  }
}

TEST_F(TIFFTools, PagesAreCountedAndTheIndexPicksOne) {
  // Three pages of 20 × 10, 21 × 11 and 22 × 12, the middle one grey. The page number is also the
  // seed, so a wrong page differs in content as well as in size.
  std::vector<TSource> sources;
  std::vector<std::string> inputs;
  for (int page = 0; page < 3; ++page) {
    // Different kinds, so a page's own layout is read for it.
    sources.push_back(MakeSource(page == 1 ? TKind::Grey : TKind::Rgb, 20 + page, 10 + page, false, page));
    inputs.push_back(Plain(sources.back(), "page" + std::to_string(page)));
  }
  const std::string file = Read(Copy(inputs, {"-c", "lzw"}, "pages"));

  // One reader loads all three pages in turn, so the bitmap and properties of one page must be
  // replaced fully by the next, also when the pixel format changes.
  auto reader = NewTIFF();
  for (std::uint32_t page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    LoadTiff(*reader, file, page);
    // The page count belongs to the file and is the same whichever page was loaded.
    EXPECT_EQ(reader->ImageProperties().PageCount, 3u);
    EXPECT_TRUE(TiffSamePixels(TiffColorsOf(*reader), ExpectedColors(sources[page])));
  }
  // Indexes start at 0, so 3 is the first one past the end. Loading raises, asking for information
  // answers false, and the reader is still usable afterwards, as the next lines check.
  EXPECT_EQ(TiffLoadError(*reader, file, 3), kNotATIFF);
  EXPECT_FALSE(TiffReadInfo(*reader, file, 3));
  ASSERT_TRUE(TiffReadInfo(*reader, file, 2));
  // Page 2 was made 20 + 2 pixels wide, which shows the index reached ReadInfo too.
  EXPECT_EQ(reader->ImageProperties().Width, 22);
}

TEST_F(TIFFTools, ResolutionInCentimetresIsReportedInInches) {
  const std::string path = Copy({Plain(MakeSource(TKind::Grey, 4, 3, false), "source")}, {"-c", "none"}, "dpi");
  auto reader = NewTIFF();
  ASSERT_TRUE(TiffReadInfo(*reader, Read(path)));
  EXPECT_EQ(reader->ImageProperties().DpiX, 0.0f);  // no resolution stored

  // Tags 282 and 283 are the horizontal and vertical resolution. They differ here so that mixing
  // them up would be seen.
  Set(path, 282, "100");
  Set(path, 283, "50");
  ASSERT_TRUE(TiffReadInfo(*reader, Read(path)));
  EXPECT_FLOAT_EQ(reader->ImageProperties().DpiX, 100.0f);  // unit: inch by default
  // Tag 296 is the unit, and 3 stands for centimetres. The stored values are multiplied by 2.54:
  // 100 becomes 254 and 50 becomes 127.
  Set(path, 296, "3");
  ASSERT_TRUE(TiffReadInfo(*reader, Read(path)));
  EXPECT_FLOAT_EQ(reader->ImageProperties().DpiX, 254.0f);
  EXPECT_FLOAT_EQ(reader->ImageProperties().DpiY, 127.0f);
}

TEST_F(TIFFTools, OrientationTurnsRowsAndColumnsTheSameWayInBothReadings) {
  struct TCase {
    std::uint16_t Orientation;
    bool Vertical;
    bool Horizontal;
    std::uint16_t Reported;  // the orientation the palette path keeps in the properties
  };
  // 3 is turned half round (as libtiff's RGBA reading shows it), 4 upside
  // down, 2 as stored.
  const std::vector<TCase> cases = {{1, false, false, 1}, {3, true, true, 3}, {4, true, false, 4}};
  // Grey goes through the palette reading and Rgb through libtiff's RGBA reading, so the two loops
  // cover both paths with strips and with tiles.
  for (TKind kind : {TKind::Grey, TKind::Rgb})
    for (bool tiled : {false, true}) {
      const TSource source = MakeSource(kind, 37, 23, false);
      const std::string name = std::string(KindName(kind)) + (tiled ? "-tiled" : "-strips");
      std::vector<std::string> options = {"-c", "lzw"};
      // Neither layout divides the height of 23 evenly: tile rows are 16 and 7 high, strips 5, 5,
      // 5, 5 and 3. When rows are turned over, the target row must come from the picture's height,
      // not from that of a full tile or strip.
      if (tiled) options.insert(options.end(), {"-t", "-w", "16", "-l", "16"});
      else options.insert(options.end(), {"-r", "5"});
      const std::string path = Copy({Plain(source, name + "-source")}, options, name);
      for (const TCase& c : cases) {
        SCOPED_TRACE(name + " orientation " + std::to_string(c.Orientation));
        // Tag 274 is the orientation. Each case sets it anew in the same file, so nothing is left
        // over from the case before; the samples themselves stay untouched and just the way of
        // showing them changes.
        Set(path, 274, std::to_string(c.Orientation));
        auto reader = LoadedTiff(Read(path));
        EXPECT_TRUE(TiffSamePixels(TiffColorsOf(*reader), Flipped(ExpectedColors(source), c.Vertical, c.Horizontal)));
        // The expected value in Reported holds for the palette path alone, so it isn't checked for
        // Rgb.
        if (kind == TKind::Grey) {
          EXPECT_EQ(reader->ImageProperties().Orientation, c.Reported);
        }
      }
      if (kind == TKind::Grey) {
        // Mirrored orientation is shown as stored, and stored back as 1.
        SCOPED_TRACE(name + " orientation 2");
        Set(path, 274, "2");
        auto reader = LoadedTiff(Read(path));
        EXPECT_TRUE(TiffSamePixels(TiffColorsOf(*reader), ExpectedColors(source)));
        EXPECT_EQ(reader->ImageProperties().Orientation, 1);
      }
    }
}

TEST_F(TIFFTools, AnEPSFileShowsItsTIFFPreview) {
  const TSource source = MakeSource(TKind::Rgb, 19, 7, false);
  const std::string tiff = Read(Copy({Plain(source, "preview")}, {"-c", "lzw"}, "preview-lzw"));
  const std::string postScript = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 19 7\nshowpage\n";
  // The length is given because these are four raw bytes, not text. They are the mark of an EPS
  // file with a binary header, which stands before the PostScript and the preview.
  std::string eps("\xC5\xD0\xD3\xC6", 4);
  // The PostScript begins at 30, the header's own size: 4 bytes of mark, six 32-bit fields and 2
  // closing bytes.
  AppendLE<std::uint32_t>(eps, 30);
  AppendLE<std::uint32_t>(eps, static_cast<std::uint32_t>(postScript.size()));
  AppendLE<std::uint32_t>(eps, 0);  // no metafile preview
  AppendLE<std::uint32_t>(eps, 0);
  // This field, the preview's offset, sits at byte 20 of the header and its length at byte 24. The
  // broken files below change exactly these two places.
  AppendLE<std::uint32_t>(eps, static_cast<std::uint32_t>(30 + postScript.size()));
  AppendLE<std::uint32_t>(eps, static_cast<std::uint32_t>(tiff.size()));
  // The two checksum bytes; 0xFFFF is the format's way of saying that none is given.
  eps += "\xFF\xFF";
  eps += postScript + tiff;

  TPicture picture;
  // The extension picks the graphic class here, and in capitals it must still be found.
  picture.LoadFromFile(FFolder.Write("Zeichnung.EPS", eps));
  ASSERT_NE(picture.GetGraphic(), nullptr);
  // The class is checked before the static_cast below, which relies on the graphic being a bitmap.
  ASSERT_EQ(picture.GetGraphic()->ClassType(), ClassOf<TEPSGraphic>());
  EXPECT_TRUE(TiffSamePixels(TiffColorsOf(*static_cast<TBitmap*>(picture.GetGraphic())), ExpectedColors(source)));

  const auto copy = ExactCopy(eps);
  // The two formats must not claim each other's files: the EPS begins with its own mark, and the
  // TIFF sits further inside.
  EXPECT_TRUE(TEPSGraphic::IsOwnFormat(copy.get(), eps.size()));
  EXPECT_FALSE(TTIFFGraphic::IsOwnFormat(copy.get(), eps.size()));
  auto reader = NewEPS();
  // The information describes the embedded preview, hence its width and its LZW packing.
  ASSERT_TRUE(reader->ReadInfo(copy.get(), eps.size(), 0));
  EXPECT_EQ(reader->ImageProperties().Width, 19);
  EXPECT_EQ(reader->ImageProperties().Packing, pkLZW);

  // Broken headers, each with what it raises.
  auto withField = [&](int at, std::uint32_t value) {
    std::string changed = eps;
    WriteLE<std::uint32_t>(reinterpret_cast<std::uint8_t*>(changed.data()) + at, value);
    return changed;
  };
  struct TBroken {
    const char* Name;
    std::string File;
    std::string Message;
  };
  // Raised when the header is accepted but the bytes it promises aren't there, as opposed to the
  // invalid-format text for a header that is wrong in itself.
  const std::string cutShort = "Stream Lesefehler in EPS Datei.";
  // Cutting at 22 ends the file inside the preview's offset field. The offset 0xFFFFFFF0 plus the
  // preview's length passes the end of 32 bits, so a check that adds them in 32 bits would see a
  // small number. Offset 30 points at the PostScript: the header is in order there, and the
  // complaint comes from the TIFF reading.
  const std::vector<TBroken> broken = {
      {"no magic", "%!PS" + eps.substr(4), kNotAnEPS},
      {"shorter than the magic", eps.substr(0, 3), kNotAnEPS},
      {"header cut short", eps.substr(0, 22), cutShort},
      {"no TIFF preview", withField(20, 0), kNotAnEPS},
      {"preview of length 0", withField(24, 0), kNotAnEPS},
      {"preview past the end", withField(24, static_cast<std::uint32_t>(tiff.size() + 1)), cutShort},
      {"preview offset past the end", withField(20, 0xFFFFFFF0u), cutShort},
      {"preview is not a TIFF", withField(20, 30), kNotATIFF},
  };
  for (const TBroken& b : broken) {
    SCOPED_TRACE(b.Name);
    // The EPS reader is passed as a TTIFFGraphic, yet its own messages are expected, so its load
    // has to be reached through the base class.
    EXPECT_EQ(TiffLoadError(*reader, b.File), b.Message);
    const auto bytes = ExactCopy(b.File);
    EXPECT_FALSE(reader->ReadInfo(bytes.get(), b.File.size(), 0));
  }
}

// --- ImageMagick's reading of real files ---

TEST(TIFFGraphicCorpus, TheCameraSamplesGiveImageMagicksPixels) {
  const std::filesystem::path folder = std::filesystem::path(BRISVUE_CORPORA_DIR) / "exif-samples" / "tiff";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << folder << " is missing (the public test corpora)";
  const std::string convert = FindInPath("convert");
  if (convert.empty()) GTEST_SKIP() << "ImageMagick's convert is missing (tools/install-deps.sh installs imagemagick)";
  int compared = 0;
  // The directory is walked in no fixed order; the path in the trace tells which file failed.
  // Files with other extensions are passed over.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".tif" && ext != ".tiff") continue;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    auto reader = NewTIFF();
    reader->LoadFromFile(path);
    const TTiffPixels ours = TiffColorsOf(*reader);

    // "[0]" limits ImageMagick to the first page, and "rgba:-" writes bare bytes to standard
    // output, four per pixel without a header.
    const TRunResult run = RunProgram(convert, {path + "[0]", "-depth", "8", "rgba:-"});
    ASSERT_TRUE(run.Started && run.ExitCode == 0);
    // With equal byte counts the loops below can index both pictures alike. The raw output carries
    // no width or height, so those are taken from our reading.
    ASSERT_EQ(run.Output.size(), ours.Colors.size() * 4);
    TTiffPixels theirs{ours.Width, ours.Height, {}};
    for (std::size_t i = 0; i < run.Output.size(); i += 4) {
      // The output is a string of char, which may be signed. Without the cast a byte above 127
      // would be negative and spoil the neighbouring channels in TiffArgb.
      auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(run.Output[i + k]); };
      theirs.Colors.push_back(TiffArgb(byte(0), byte(1), byte(2), byte(3)));
    }
    // These files hold premultiplied (associated) alpha. Where a pixel is
    // fully transparent its colour is meaningless; elsewhere straight colour
    // from 8-bit premultiplied samples is exact only to 255 ÷ alpha, and
    // ImageMagick divides in its 16-bit quantum where we round in 8 bits.
    int worst = 0;
    for (std::size_t i = 0; i < ours.Colors.size(); ++i) {
      const int alpha = TiffChannel(theirs.Colors[i], 24);
      // Alpha is stored directly and must agree exactly; the tolerance below is for colour, which
      // had to be divided by alpha.
      ASSERT_EQ(TiffChannel(ours.Colors[i], 24), alpha) << "pixel " << i;
      if (alpha == 0) continue;
      // Alpha 64 allows 255 / 64 + 1 = 4 and alpha 128 allows 2, while opaque pixels must match
      // exactly.
      const int tolerance = alpha == 255 ? 0 : 255 / alpha + 1;
      for (int shift = 0; shift < 24; shift += 8) {
        const int difference = std::abs(TiffChannel(ours.Colors[i], shift) - TiffChannel(theirs.Colors[i], shift));
        ASSERT_LE(difference, tolerance) << "pixel " << i << " alpha " << alpha;
        if (alpha == 255) worst = std::max(worst, difference);
      }
    }
    EXPECT_EQ(worst, 0);
    ++compared;
  }
  // Without a lower limit, a folder with hardly any TIFF files in it would pass with next to
  // nothing compared.
  EXPECT_GE(compared, 5);
}

// --- files written by libtiff in this process ---

// width × height pixels of samples per pixel from the function.
std::vector<std::uint16_t> SamplesFrom(int width, int height, int samples,
                                       const std::function<std::uint16_t(int x, int y, int sample)>& f) {
  // The samples of a pixel lie side by side, pixel after pixel and row after row. Files with
  // separate planes are also made from this order, so the callers needn't care how the writer
  // stores them.
  std::vector<std::uint16_t> result;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int s = 0; s < samples; ++s) result.push_back(f(x, y, s));
  return result;
}

// A colour map of 2^bits entries: entry i is (i × 37, 255 − i, i × 5) mod 256, as 16-bit values.
std::vector<std::uint16_t> ColorMap(int bits) {
  // A TIFF colour map lists all reds, then all greens, then all blues. With 4 bits, entry 3 has
  // its red at 3, its green at 19 and its blue at 35.
  const int n = 1 << bits;
  std::vector<std::uint16_t> map(static_cast<std::size_t>(3 * n));
  for (int i = 0; i < n; ++i) {
    // Multiplying by 257 spreads 0 to 255 over the full 16 bits, so 255 becomes 65535 and the high
    // byte is the 8-bit value again.
    map[i] = static_cast<std::uint16_t>((i * 37 % 256) * 257);
    map[n + i] = static_cast<std::uint16_t>((255 - i % 256) * 257);
    map[2 * n + i] = static_cast<std::uint16_t>((i * 5 % 256) * 257);
  }
  return map;
}
// The colour a reader should show for index i. It must follow the same formula as ColorMap: entry
// 3 is 111, 252, 15 in both.
std::uint32_t ColorMapEntry(int i) { return TiffArgb(i * 37 % 256, 255 - i % 256, i * 5 % 256); }

TEST(TIFFGraphic, PaletteAndLowDepthGreyFilesKeepTheirIndexes) {
  struct TCase {
    std::uint16_t Photometric;
    int Bits;
    bool Tiled;
    TPixelFormat Format;  // 2 bits are widened to 4
  };
  const std::vector<TCase> cases = {
      {PHOTOMETRIC_PALETTE, 1, false, pf1bit}, {PHOTOMETRIC_PALETTE, 2, false, pf4bit},
      {PHOTOMETRIC_PALETTE, 4, true, pf4bit},  {PHOTOMETRIC_PALETTE, 8, false, pf8bit},
      {PHOTOMETRIC_PALETTE, 8, true, pf8bit},  {PHOTOMETRIC_MINISBLACK, 2, false, pf4bit},
      {PHOTOMETRIC_MINISBLACK, 2, true, pf4bit}, {PHOTOMETRIC_MINISWHITE, 4, false, pf4bit},
      {PHOTOMETRIC_MINISBLACK, 1, true, pf1bit},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE("photometric " + std::to_string(c.Photometric) + ", " + std::to_string(c.Bits) + " bits" +
                 (c.Tiled ? ", tiled" : ""));
    // The highest index at this depth: 1, 3, 15 or 255. The width of 37 leaves the last byte of a
    // row partly used at the lower depths, and with tiles the last column is 5 pixels wide.
    const int width = 37, height = 21, top = (1 << c.Bits) - 1;
    TTIFFPageLayout layout;
    layout.Width = width;
    layout.Height = height;
    layout.SamplesPerPixel = 1;
    layout.BitsPerSample = static_cast<std::uint16_t>(c.Bits);
    layout.Photometric = c.Photometric;
    layout.TileSize = c.Tiled ? 16 : 0;
    layout.RowsPerStrip = 4;
    if (c.Photometric == PHOTOMETRIC_PALETTE) layout.ColorMap = ColorMap(c.Bits);
    // The modulo keeps each index within the depth: with 2 bits the pixel 5, 1 gives 15 + 7 + 5 =
    // 27 and thus index 3.
    auto index = [&](int x, int y) { return (x * 3 + y * 7 + x * y) % (top + 1); };
    auto reader = LoadedTiff(WriteTIFF(layout, SamplesFrom(width, height, 1, [&](int x, int y, int) {
                                     return static_cast<std::uint16_t>(index(x, y));
                                   })));
    EXPECT_EQ(reader->PixelFormat(), c.Format);
    TTiffPixels expected{width, height, {}};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int i = index(x, y);
        // Grey levels are spread over 0 to 255: 2 bits give 0, 85, 170 and 255, and 4 bits give
        // steps of 17. Min-is-white turns the scale round, so index 0 becomes 255.
        int grey = i * 255 / top;
        if (c.Photometric == PHOTOMETRIC_MINISWHITE) grey = 255 - grey;
        expected.Colors.push_back(c.Photometric == PHOTOMETRIC_PALETTE ? ColorMapEntry(i) : TiffArgb(grey, grey, grey));
      }
    EXPECT_TRUE(TiffSamePixels(TiffColorsOf(*reader), expected));
  }
}

TEST(TIFFGraphic, OrientationFlipsAPaletteImageStrippedOrTiledAlike) {
  for (bool tiled : {false, true})
    for (std::uint16_t orientation : {1, 2, 3, 4, 8}) {
      SCOPED_TRACE(std::string(tiled ? "tiled" : "strips") + ", orientation " + std::to_string(orientation));
      TTIFFPageLayout layout;
      layout.Width = 35;
      layout.Height = 18;
      layout.SamplesPerPixel = 1;
      layout.BitsPerSample = 4;
      layout.Photometric = PHOTOMETRIC_PALETTE;
      layout.ColorMap = ColorMap(4);
      // In tiles the picture is 16 + 16 + 3 columns by 16 + 2 rows, in strips 5 + 5 + 5 + 3 rows,
      // so both layouts end in partial pieces that have to be placed correctly when flipped.
      layout.TileSize = tiled ? 16 : 0;
      layout.RowsPerStrip = 5;
      layout.Orientation = orientation;
      auto index = [](int x, int y) { return (x + 3 * y) % 16; };
      auto reader = LoadedTiff(WriteTIFF(layout, SamplesFrom(35, 18, 1, [&](int x, int y, int) {
                                       return static_cast<std::uint16_t>(index(x, y));
                                     })));
      TTiffPixels stored{35, 18, {}};
      for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 35; ++x) stored.Colors.push_back(ColorMapEntry(index(x, y)));
      // Orientation 8 turns the rows over but does not swap width and height: the picture stays 35
      // × 18. Just 3 mirrors the columns as well, and 2 is shown as stored.
      const bool vertical = orientation == 3 || orientation == 4 || orientation == 8;
      EXPECT_TRUE(TiffSamePixels(TiffColorsOf(*reader), Flipped(stored, vertical, orientation == 3)));
    }
}

TEST(TIFFGraphic, AlphaComesOutStraightWhateverTheFileStores) {
  struct TCase {
    const char* Name;
    std::uint16_t Photometric;
    int Bits;
    std::uint16_t Planar;
    // Kind of the extra sample, or -1 to write the file without the tag that describes it.
    int Extra;
  };
  const std::vector<TCase> cases = {
      {"rgb8 contig assoc", PHOTOMETRIC_RGB, 8, PLANARCONFIG_CONTIG, EXTRASAMPLE_ASSOCALPHA},
      {"rgb8 contig unassoc", PHOTOMETRIC_RGB, 8, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA},
      {"rgb8 separate assoc", PHOTOMETRIC_RGB, 8, PLANARCONFIG_SEPARATE, EXTRASAMPLE_ASSOCALPHA},
      {"rgb8 separate unassoc", PHOTOMETRIC_RGB, 8, PLANARCONFIG_SEPARATE, EXTRASAMPLE_UNASSALPHA},
      {"rgb16 contig assoc", PHOTOMETRIC_RGB, 16, PLANARCONFIG_CONTIG, EXTRASAMPLE_ASSOCALPHA},
      {"rgb16 contig unassoc", PHOTOMETRIC_RGB, 16, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA},
      {"rgb16 separate unassoc", PHOTOMETRIC_RGB, 16, PLANARCONFIG_SEPARATE, EXTRASAMPLE_UNASSALPHA},
      {"rgb8 without extra-samples tag", PHOTOMETRIC_RGB, 8, PLANARCONFIG_CONTIG, -1},
      {"grey8 contig assoc", PHOTOMETRIC_MINISBLACK, 8, PLANARCONFIG_CONTIG, EXTRASAMPLE_ASSOCALPHA},
      {"grey8 contig unassoc", PHOTOMETRIC_MINISBLACK, 8, PLANARCONFIG_CONTIG, EXTRASAMPLE_UNASSALPHA},
      {"grey8 separate assoc", PHOTOMETRIC_MINISBLACK, 8, PLANARCONFIG_SEPARATE, EXTRASAMPLE_ASSOCALPHA},
      {"grey8 separate unassoc", PHOTOMETRIC_MINISBLACK, 8, PLANARCONFIG_SEPARATE, EXTRASAMPLE_UNASSALPHA},
      {"grey16 separate unassoc", PHOTOMETRIC_MINISBLACK, 16, PLANARCONFIG_SEPARATE, EXTRASAMPLE_UNASSALPHA},
  };
  // Straight colours and alpha, one pixel each.
  const std::vector<std::uint32_t> colors = {TiffArgb(200, 100, 50, 128), TiffArgb(10, 20, 30, 255), TiffArgb(255, 0, 128, 200),
                                             TiffArgb(90, 180, 45, 64),   TiffArgb(77, 66, 55, 0),   TiffArgb(255, 255, 255, 1)};
  // The pixels run from opaque to fully transparent, with low alphas between, so each file tests
  // both the straight result and the limits of undoing a premultiplication.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool grey = c.Photometric != PHOTOMETRIC_RGB;
    // Without the tag libtiff takes the fourth sample of RGB as premultiplied alpha.
    const bool premultiplied = c.Extra != EXTRASAMPLE_UNASSALPHA;
    const int colorSamples = grey ? 1 : 3;
    TTIFFPageLayout layout;
    layout.Width = static_cast<std::uint32_t>(colors.size());
    // Two equal rows, of which the second is examined, so the reader must also find where a row
    // begins in each layout.
    layout.Height = 2;
    layout.SamplesPerPixel = static_cast<std::uint16_t>(colorSamples + 1);
    layout.BitsPerSample = static_cast<std::uint16_t>(c.Bits);
    layout.Photometric = c.Photometric;
    layout.PlanarConfig = c.Planar;
    layout.ExtraSample = c.Extra;
    // The largest sample at this depth, 255 or 65535; the 8-bit colours are scaled to it.
    const int top = (1 << c.Bits) - 1;
    auto sample = [&](int x, int, int s) -> std::uint16_t {
      const std::uint32_t color = colors[static_cast<std::size_t>(x)];
      const int alpha = TiffChannel(color, 24);
      // The last sample of a pixel is its alpha: 128 is stored as 128 in 8 bits and as 128 × 65535
      // / 255 = 32896 in 16.
      if (s == colorSamples) return static_cast<std::uint16_t>(alpha * top / 255);
      // Samples 0, 1 and 2 take shifts 16, 8 and 0, that is red, green and blue. A grey file uses
      // the red channel as its level.
      const int value = grey ? TiffChannel(color, 16) : TiffChannel(color, 16 - 8 * s);
      const double scaled = value * top / 255.0;
      // At alpha 128 a premultiplied 200 is stored as 200 × 128 / 255 = 100.4, rounded to 100.
      // Undoing that gives about 199, which is why the comparison needs a tolerance.
      return static_cast<std::uint16_t>(std::lround(premultiplied ? scaled * alpha / 255 : scaled));
    };
    auto reader = LoadedTiff(WriteTIFF(layout, SamplesFrom(layout.Width, 2, colorSamples + 1, sample)));
    ASSERT_EQ(reader->PixelFormat(), pf32bit);
    // Without the tag the properties report no alpha, though the pixels still carry the fourth
    // sample as their alpha, which the loop below checks.
    EXPECT_EQ(reader->ImageProperties().WithAlpha, c.Extra == EXTRASAMPLE_ASSOCALPHA ||
                                                       c.Extra == EXTRASAMPLE_UNASSALPHA);
    const TTiffPixels pixels = TiffColorsOf(*reader);
    for (std::size_t x = 0; x < colors.size(); ++x) {
      // For grey files the expected colour repeats the red channel three times and keeps the
      // alpha. TiffArgb gets alpha 0 here so that it adds nothing to the alpha already in place.
      const std::uint32_t want = grey ? (colors[x] & 0xFF000000u) | TiffArgb(TiffChannel(colors[x], 16), TiffChannel(colors[x], 16),
                                                                         TiffChannel(colors[x], 16), 0)
                                      : colors[x];
      const std::uint32_t got = pixels.At(static_cast<int>(x), 1);
      const int alpha = TiffChannel(want, 24);
      EXPECT_EQ(TiffChannel(got, 24), alpha) << "pixel " << x;
      if (alpha <= 1) continue;  // colour cannot survive premultiplying by (almost) nothing
      // Premultiplied 8-bit colour is exact to 255 ÷ alpha.
      const int tolerance = 255 / (2 * alpha) + 1;
      // Rounding the stored sample is off by up to half a step, and dividing by alpha enlarges
      // that by 255 ÷ alpha: alpha 64 allows 255 / 128 + 1 = 2, alpha 128 allows 1.
      for (int shift = 0; shift < 24; shift += 8)
        EXPECT_NEAR(TiffChannel(got, shift), TiffChannel(want, shift), tolerance) << "pixel " << x << " channel " << shift;
    }
  }
}

TEST(TIFFGraphic, BigEndianFilesGiveTheSamePixelsAsLittleEndianOnes) {
  struct TCase {
    const char* Name;
    std::uint16_t Samples;
    std::uint16_t Bits;
    std::uint16_t Photometric;
  };
  const std::vector<TCase> cases = {{"grey16", 1, 16, PHOTOMETRIC_MINISBLACK},
                                    {"rgb16", 3, 16, PHOTOMETRIC_RGB},
                                    {"palette8", 1, 8, PHOTOMETRIC_PALETTE}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTIFFPageLayout layout;
    layout.Width = 23;
    layout.Height = 9;
    layout.SamplesPerPixel = c.Samples;
    layout.BitsPerSample = c.Bits;
    layout.Photometric = c.Photometric;
    layout.Compression = COMPRESSION_LZW;
    if (c.Photometric == PHOTOMETRIC_PALETTE) layout.ColorMap = ColorMap(8);
    // The product is wrapped to 16 bits and its top bits are kept, so the values fill each depth.
    // In 16 bits pixel 1, 0 is 2897 = 0x0B51; its bytes differ, and a missing swap would turn its
    // grey from 11 into 80.
    const std::vector<std::uint16_t> samples = SamplesFrom(23, 9, c.Samples, [&](int x, int y, int s) {
      return static_cast<std::uint16_t>(((x * 2897 + y * 7919 + s * 10007) & 0xFFFF) >> (16 - c.Bits));
    });
    const std::string little = WriteTIFF({{layout, samples}}, false), big = WriteTIFF({{layout, samples}}, true);
    // Makes sure the second file really is big-endian; two little-endian files would agree without
    // testing anything.
    ASSERT_EQ(big.substr(0, 2), "MM");
    const TTiffPixels expected = TiffColorsOf(*LoadedTiff(little));
    EXPECT_TRUE(TiffSamePixels(TiffColorsOf(*LoadedTiff(big)), expected));
    // Comparing the two readings would not notice a mistake common to both, so one pixel is also
    // checked against the sample that was written. With one sample per pixel, samples[1] belongs
    // to the pixel at x = 1.
    if (c.Samples == 1 && c.Bits == 16) {
      // Whole 16-bit samples in either order: the grey level of pixel 1 is its sample's, reduced.
      EXPECT_EQ(TiffChannel(expected.At(1, 0), 8), samples[1] * 255 / 65535);
    }
  }
}

// libtiff reads the data as a mapped file; it must never write there (the
// data may be a read-only resource or another reader's buffer): read-only
// pages would fault.
TEST(TIFFGraphic, TheDataIsOnlyRead) {
  TTIFFPageLayout swapped;  // big-endian 16-bit samples, swapped after decoding
  swapped.Width = 33;
  swapped.Height = 10;
  swapped.BitsPerSample = 16;
  TTIFFPageLayout reversed;  // bits stored in reversed order, put right after reading
  reversed.Width = 70;
  reversed.Height = 12;
  reversed.SamplesPerPixel = 1;
  reversed.BitsPerSample = 1;
  reversed.Photometric = PHOTOMETRIC_MINISWHITE;
  reversed.Compression = COMPRESSION_CCITTFAX4;
  reversed.FillOrder = FILLORDER_LSB2MSB;
  // The same reversed bits without a compression, so that the turning round of bits is tested with
  // and without a decoder behind it.
  TTIFFPageLayout reversedPlain = reversed;
  reversedPlain.Compression = COMPRESSION_NONE;
  TTIFFPageLayout tiles;
  tiles.Width = 40;
  tiles.Height = 20;
  tiles.TileSize = 16;
  TTIFFPageLayout jpeg;
  jpeg.Width = 32;
  jpeg.Height = 16;
  jpeg.Photometric = PHOTOMETRIC_YCBCR;
  jpeg.Compression = COMPRESSION_JPEG;
  jpeg.RowsPerStrip = 16;
  // The modulo is the number of values at the layout's depth: 2, 256 or 65536.
  auto samples = [](const TTIFFPageLayout& layout) {
    return SamplesFrom(layout.Width, layout.Height, layout.SamplesPerPixel, [&](int x, int y, int s) {
      return static_cast<std::uint16_t>((x * 31 + y * 17 + s * 5) % (1 << layout.BitsPerSample));
    });
  };
  // Each file with one of the same pixels that needs no such care.
  auto plain = [&](TTIFFPageLayout layout) {
    // The layout comes in by value, so clearing the fill order leaves the caller's alone. The
    // compression stays: a JPEG loses the same in both files, and they can be compared without
    // tolerance.
    layout.FillOrder = 0;
    return WriteTIFF(layout, samples(layout));
  };
  struct TFile {
    const char* Name;
    std::string File;
    std::string Reference;
  };
  const std::vector<TFile> files = {
      {"big-endian 16 bits", WriteTIFF({{swapped, samples(swapped)}}, true), plain(swapped)},
      {"reversed bits, G4", WriteTIFF(reversed, samples(reversed)), plain(reversed)},
      {"reversed bits, uncompressed", WriteTIFF(reversedPlain, samples(reversedPlain)), plain(reversedPlain)},
      {"uncompressed tiles", WriteTIFF(tiles, samples(tiles)), plain(tiles)},
      {"JPEG", WriteTIFF(jpeg, samples(jpeg)), plain(jpeg)},
  };
  for (const auto& [name, file, reference] : files) {
    SCOPED_TRACE(name);
    const TTiffPixels expected = TiffColorsOf(*LoadedTiff(reference));
    // mprotect works on whole pages, so the length is rounded up: with pages of 4096 bytes a file
    // of 5000 takes 8192.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t length = (file.size() + page - 1) / page * page;
    void* pages = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    // The copy has to come before mprotect takes away the right to write.
    std::memcpy(pages, file.data(), file.size());
    ASSERT_EQ(mprotect(pages, length, PROT_READ), 0);
    auto reader = NewTIFF();
    // The mapped pages are passed directly; LoadTiff would hand over a writable copy and prove
    // nothing. The size is the file's own, not the rounded length.
    reader->LoadImage(static_cast<const std::uint8_t*>(pages), file.size(), 0);
    EXPECT_TRUE(TiffSamePixels(TiffColorsOf(*reader), expected));
    // The names serve as data here: a row whose name begins with "reversed" must report reversed
    // bits, the others must not. Keep that in mind when renaming one.
    EXPECT_EQ((reader->ImageProperties().Flags & ifReversedBits) != 0, std::string(name).starts_with("reversed"));
    // Released last, after the reader's pixels and properties were looked at. A fault while
    // reading would already have ended the program above.
    munmap(pages, length);
  }
}

// --- hand-made files ---

struct THandMade {
  bool BigEndian = false;
  std::uint32_t Width = 4;
  std::uint32_t Height = 2;
  std::uint16_t Bits = 8;
  std::uint16_t Samples = 1;
  std::uint16_t Photometric = PHOTOMETRIC_MINISBLACK;
  std::uint16_t Compression = COMPRESSION_NONE;
  std::vector<std::uint16_t> ColorMap;  // written as given, however many values
  std::uint32_t TileWidth = 0;          // tiles of TileWidth × Height, else one strip
  std::string Data;                     // the strip's or the tiles' bytes, one after the other
  std::uint32_t ByteCount = 0;          // the strip's byte count when not 0 (else the data's size)
};

// The file as libtiff's directory reader wants it: tags ascending, the
// strip or tiles after the directory.
std::string Build(const THandMade& m) {
  // Rounded up, so a last partial tile counts: 7 pixels in tiles of 3 make 3 tiles. There is a
  // single row of tiles, because their height is the picture's.
  const std::uint32_t tiles = m.TileWidth ? (m.Width + m.TileWidth - 1) / m.TileWidth : 1;
  // Data is divided evenly among the tiles, so its size must be a multiple of their number: 12
  // bytes for 3 tiles are 4 each.
  const std::size_t tileBytes = m.Data.size() / tiles;
  auto build = [&](std::uint32_t dataAt) {
    TTiffBuilder b(m.BigEndian);
    b.Long(0, 256, {m.Width});
    b.Long(0, 257, {m.Height});
    // This tag holds one value per sample, so an RGB file gets the depth three times.
    b.Short(0, 258, std::vector<std::uint16_t>(m.Samples, m.Bits));
    b.Short(0, 259, {m.Compression});
    b.Short(0, 262, {m.Photometric});
    std::vector<std::uint32_t> offsets, counts;
    for (std::uint32_t t = 0; t < tiles; ++t) {
      offsets.push_back(dataAt + static_cast<std::uint32_t>(t * tileBytes));
      // A ByteCount that isn't 0 replaces the true size, which lets a test claim more data than
      // the file has.
      counts.push_back(m.ByteCount ? m.ByteCount : static_cast<std::uint32_t>(tileBytes));
    }
    if (!m.TileWidth) b.Long(0, 273, offsets);
    b.Short(0, 277, {m.Samples});
    // The strip tags are written in two places because 277 lies between 273 and 278 and the tags
    // must ascend.
    if (!m.TileWidth) {
      b.Long(0, 278, {m.Height});
      b.Long(0, 279, counts);
    }
    if (!m.ColorMap.empty()) b.Short(0, 320, m.ColorMap);
    if (m.TileWidth) {
      b.Long(0, 322, {m.TileWidth});
      b.Long(0, 323, {m.Height});
      b.Long(0, 324, offsets);
      b.Long(0, 325, counts);
    }
    return b.Build();
  };
  // The data's position is known only once the directory's size is, so the file is built twice.
  // The first pass with offset 0 just measures; the offsets are 32-bit numbers in both passes, so
  // the size doesn't change.
  const std::string head = build(0);
  return build(static_cast<std::uint32_t>(head.size())) + m.Data;
}

TEST(TIFFGraphic, TheFormatIsKnownByItsHeader) {
  // The first letter decides the byte order of the version and offset, so "IM" gets little-endian
  // numbers. resize fills up with zeros to the wanted size.
  auto header = [](const char* order, std::uint16_t version, std::uint32_t offset, std::size_t size) {
    TTiffBuilder put(order[0] == 'M');
    std::string bytes(order, 2);
    put.Put16(bytes, version);
    put.Put32(bytes, offset);
    bytes.resize(size, '\0');
    return bytes;
  };
  struct TCase {
    const char* Name;
    std::string Bytes;
    bool Own;
  };
  // The first directory must begin inside the file: in 20 bytes, offset 19 is accepted and 20 is
  // not. 42 << 8 written in Intel order gives the bytes 00 2A, which is 42 only to a Motorola
  // reader.
  const std::vector<TCase> cases = {
      {"Intel", header("II", 42, 8, 20), true},
      {"Motorola", header("MM", 42, 8, 20), true},
      {"Motorola, first directory at the size", header("MM", 42, 20, 20), false},
      {"Motorola, first directory just inside", header("MM", 42, 19, 20), true},
      {"Intel, version in the other byte order", header("II", 42 << 8, 8, 20), false},
      {"BigTIFF", header("II", 43, 8, 20), false},
      {"mixed byte order mark", header("IM", 42, 8, 20), false},
      {"only the header", header("II", 42, 0, 8), false},
  };
  for (const TCase& c : cases) {
    const auto bytes = ExactCopy(c.Bytes);
    EXPECT_EQ(TTIFFGraphic::IsOwnFormat(bytes.get(), c.Bytes.size()), c.Own) << c.Name;
  }
  // The class function answers through the class reference too.
  const std::string file = header("II", 42, 8, 20);
  EXPECT_TRUE(ClassOf<TTIFFGraphic>()->IsOwnFormat(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
}

TEST(TIFFGraphic, APaletteFileWithoutItsColourMapShowsGreyLevels) {
  THandMade m;
  m.Photometric = PHOTOMETRIC_PALETTE;
  // The length is given because the first byte is 0, where a plain C string would end. Eight bytes
  // fill the default 4 × 2 picture.
  m.Data = std::string("\x00\x40\x80\xFF\x01\x02\xFE\x10", 8);
  auto reader = LoadedTiff(Build(m));
  EXPECT_EQ(reader->PixelFormat(), pf8bit);
  // libtiff itself takes such a file as grey (below 8 bits it refuses it).
  EXPECT_EQ(reader->ImageProperties().Scheme, ssGray);
  const TTiffPixels pixels = TiffColorsOf(*reader);
  for (int i = 0; i < 8; ++i) {
    // Through an unsigned byte, so that 0xFF is taken as level 255 and not as -1.
    const int level = static_cast<std::uint8_t>(m.Data[static_cast<std::size_t>(i)]);
    EXPECT_EQ(pixels.Colors[static_cast<std::size_t>(i)], TiffArgb(level, level, level)) << i;
  }
  // A colour map of the wrong length is dropped by libtiff: grey again.
  m.ColorMap.assign(3 * 16, 0xFFFF);
  // 48 values are far from the 768 that 8 bits need. The result must equal the reading without any
  // map, not the white those entries would give.
  EXPECT_TRUE(TiffSamePixels(TiffColorsOf(*LoadedTiff(Build(m))), pixels));
}

TEST(TIFFGraphic, TilesThatStartInsideAByteStillLandInTheirColumns) {
  // 4-bit grey in tiles 3 pixels wide (TIFF wants multiples of 16; libtiff
  // only warns): the second tile starts in the middle of a bitmap byte.
  THandMade m;
  m.Width = 7;
  m.Height = 2;
  m.Bits = 4;
  m.TileWidth = 3;
  // Each tile row is 2 bytes (3 pixels and a pad nibble).
  const std::uint8_t tiles[3][2][2] = {{{0x01, 0x20}, {0x34, 0x50}},
                                       {{0x67, 0x80}, {0x9A, 0xB0}},
                                       {{0xCD, 0xE0}, {0xF0, 0x10}}};
  m.Data.assign(reinterpret_cast<const char*>(tiles), sizeof tiles);
  auto reader = LoadedTiff(Build(m));
  ASSERT_EQ(reader->PixelFormat(), pf4bit);
  // Each tile supplies three columns, but of the third just the first lies within a width of 7, so
  // its D, E, 0 and 1 must not appear. Column 3, where the second tile starts, is the low half of
  // the bitmap's second byte.
  const int expected[2][7] = {{0, 1, 2, 6, 7, 8, 12}, {3, 4, 5, 9, 10, 11, 15}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(GetPixelIndex(reader->ScanLine(y), x, 4), expected[y][x]) << x << ", " << y;
}

// Bytes packed by zlib, as a Deflate strip holds them.
std::string Deflated(const std::string& bytes) {
  // size goes in as the room available and comes back from compress as the bytes used, hence the
  // resize at the end.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
           static_cast<uLong>(bytes.size()));
  packed.resize(size);
  return packed;
}

// A 4 × 2 grey file with one Deflate strip.
THandMade DeflateGrey() {
  THandMade m;
  m.Compression = COMPRESSION_ADOBE_DEFLATE;
  // None of the eight bytes is 0, so the literal converts to a string of its full length, just
  // what 4 × 2 pixels of 8 bits need.
  m.Data = Deflated("\x10\x20\x30\x40\x50\x60\x70\x80");
  return m;
}

TEST(TIFFGraphic, BadFilesRaiseAndNothingIsReadOutsideTheData) {
  const THandMade good = DeflateGrey();
  const std::string file = Build(good);
  // The unchanged file must load; otherwise the cases below could fail for a reason other than the
  // one in their name.
  ASSERT_EQ(TiffLoadError(*NewTIFF(), file), "");

  struct TCase {
    const char* Name;
    std::string Bytes;
    bool LibraryText;  // libtiff's own message, else the reader's invalid-format text
  };
  THandMade cut = good;
  // Build puts the data at the very end of the file, so a count one too large already reaches past
  // the last byte.
  cut.ByteCount = static_cast<std::uint32_t>(good.Data.size() + 1);  // one byte more than the file holds
  THandMade huge = good;
  huge.ByteCount = 0xFFFFFF00u;
  THandMade tooWide = good;
  tooWide.Width = 70000;
  THandMade noRows = good;
  noRows.Height = 0;
  THandMade badDepth = good;
  badDepth.Compression = COMPRESSION_NONE;
  badDepth.Bits = 12;  // not a depth the rows are converted from: libtiff's RGBA reading declines it
  std::vector<TCase> cases = {
      {"empty", "", false},
      {"garbage", "Dies ist keine TIFF Datei, nur Text.", false},
      {"header only", file.substr(0, 8), false},
      {"directory cut", file.substr(0, 40), false},
      {"strip cut", file.substr(0, file.size() - 3), true},
      {"strip byte count past the end", Build(cut), true},
      {"strip byte count of 4 GB", Build(huge), true},
      {"wider than any picture", Build(tooWide), false},
      {"no rows", Build(noRows), false},
      {"12 bits per sample", Build(badDepth), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new reader for each case, so that nothing left from one failed load can affect the next.
    auto reader = NewTIFF();
    const std::string message = TiffLoadError(*reader, c.Bytes);
    EXPECT_FALSE(message.empty());
    // libtiff's wording isn't pinned down, as it belongs to the library; it only has to differ
    // from the reader's own text.
    if (c.LibraryText)
      EXPECT_NE(message, kNotATIFF);
    else
      EXPECT_EQ(message, kNotATIFF);
  }
}

TEST(TIFFGraphic, StripsAndTilesTooLargeToDecodeAtOnceRaiseBeforeAnythingIsAllocated) {
  // 16000 × 16000 is within the picture limits, but one strip of it is far
  // above what a strip may take, in the palette reading as in the RGBA one.
  for (std::uint16_t samples : {1, 3}) {
    SCOPED_TRACE(samples);
    THandMade m;
    // Height is also the rows per strip in Build, so the whole picture is one strip: 16000 × 16000
    // × 2 = 512 million bytes for grey and three times that for RGB, against 8 bytes of data.
    m.Width = 16000;
    m.Height = 16000;
    m.Bits = 16;
    m.Samples = samples;
    m.Photometric = samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    m.Compression = COMPRESSION_ADOBE_DEFLATE;
    m.Data = std::string("\x78\x9C\x03\x00\x00\x00\x00\x01", 8);
    auto reader = NewTIFF();
    const std::string message = TiffLoadError(*reader, Build(m));
    EXPECT_NE(message, "");
    EXPECT_NE(message, kNotATIFF);
    // The refused load must not leave a bitmap behind.
    EXPECT_TRUE(reader->GetEmpty());
  }
}

// --- through the picture lists ---

TEST(TIFFGraphic, TheExtensionsAreRegisteredInTheirRows) {
  ASSERT_NE(PictureFormats, nullptr);
  struct TRow {
    const char* Extension;
    const TClass* Class;
    const char* Description;  // as the class library's list shows it
    TFormatKinds Kinds;
  };
  const std::vector<TRow> rows = {{"tif", ClassOf<TTIFFGraphic>(), "PC TIF Bilder", 12},
                                  {"tiff", ClassOf<TTIFFGraphic>(), "Macintosh TIFF Bilder", 12},
                                  {"eps", ClassOf<TEPSGraphic>(), "Encapsulated Postscript Bilder", 8}};
  // After the class library's rows, one after the other.
  const int dib = PictureFormats->IndexOfExtension("dib");
  // The tests count from this row: tif, tiff and eps must follow one another directly, in the
  // order of the list above, so a registration pushed between them fails.
  const int tif = PictureFormats->IndexOfExtension("tif");
  EXPECT_GT(tif, dib);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TRow& row = rows[i];
    SCOPED_TRACE(row.Extension);
    const int index = PictureFormats->IndexOfExtension(row.Extension);
    EXPECT_EQ(index, tif + static_cast<int>(i));
    // Asked with a whole file name here, and with the bare extension through TPicture further
    // down; both must give the same class.
    EXPECT_EQ(PictureFormats->GraphicClassFromExtension(std::string("Bild.") + row.Extension), row.Class);
    EXPECT_EQ(PictureFormats->ExtensionAt(index).FormatKinds, row.Kinds);
    EXPECT_EQ(TPicture::FindGraphicClass(row.Extension), row.Class);
    // Stays false when the extension is not listed at all, so a missing row and a wrong
    // description both fail the check below.
    bool shown = false;
    for (const TPictureFileFormat& format : TPicture::FileFormats())
      if (format.Extension == row.Extension) shown = format.Description == row.Description;
    EXPECT_TRUE(shown);
  }
  const int tiffClass = PictureFormats->IndexOfClass(ClassOf<TTIFFGraphic>());
  ASSERT_GE(tiffClass, 0);
  EXPECT_EQ(PictureFormats->ClassAt(tiffClass).Description, "Tagged image file format");
  // The class is listed once for its two extensions, tif and tiff; eps has a class of its own.
  EXPECT_EQ(PictureFormats->ClassAt(tiffClass).ExtensionCount, 2u);
}

// A tile size of 0 gives strips. Three samples are written for each pixel, so this relies on the
// layout's defaults describing an RGB picture.
std::string WrittenRGB(int width, int height, std::uint16_t compression, std::uint32_t tile = 0) {
  TTIFFPageLayout layout;
  layout.Width = width;
  layout.Height = height;
  layout.Compression = compression;
  layout.TileSize = tile;
  return WriteTIFF(layout, SamplesFrom(width, height, 3, [](int x, int y, int s) {
                     return static_cast<std::uint16_t>((x * 9 + y * 5 + s * 80) % 256);
                   }));
}

TEST(TIFFGraphic, ReaderBitmapsOfEveryDepthReachTheBitmapObjectAndAThumbnail) {
  TTempFolder folder;
  // 1, 4, 8 and 32 bits per pixel.
  TTIFFPageLayout bilevel;
  bilevel.Width = 21;
  bilevel.Height = 9;
  bilevel.SamplesPerPixel = 1;
  bilevel.BitsPerSample = 1;
  bilevel.Photometric = PHOTOMETRIC_MINISWHITE;
  bilevel.Compression = COMPRESSION_CCITTFAX4;
  // The other layouts start as copies to keep the size of 21 × 9. They must replace the
  // compression too, because fax coding takes just 1-bit pixels.
  TTIFFPageLayout palette4 = bilevel;
  palette4.BitsPerSample = 4;
  palette4.Photometric = PHOTOMETRIC_PALETTE;
  palette4.ColorMap = ColorMap(4);
  palette4.Compression = COMPRESSION_LZW;
  TTIFFPageLayout grey8 = bilevel;
  grey8.BitsPerSample = 8;
  grey8.Photometric = PHOTOMETRIC_MINISBLACK;
  grey8.Compression = COMPRESSION_PACKBITS;
  auto pattern = [](int bits) {
    return SamplesFrom(21, 9, 1, [bits](int x, int y, int) {
      return static_cast<std::uint16_t>((x * 5 + y * 3) % (1 << bits));
    });
  };
  const std::vector<std::pair<std::string, TPixelFormat>> files = {
      {WriteTIFF(bilevel, pattern(1)), pf1bit},
      {WriteTIFF(palette4, pattern(4)), pf4bit},
      {WriteTIFF(grey8, pattern(8)), pf8bit},
      {WrittenRGB(21, 9, COMPRESSION_ADOBE_DEFLATE, 16), pf32bit},
  };
  // The plugin is made once and lent to CreateThumbnail as a raw pointer; it stays owned here for
  // the whole loop.
  std::unique_ptr<TPicFormatSaveJPEGPlugin> plugin(NewObject<TPicFormatSaveJPEGPlugin>());
  plugin->SetQuality(80);
  int n = 0;
  for (const auto& [file, format] : files) {
    SCOPED_TRACE(BitsPerPixelOf(format));
    // The names alternate between .tif and .TIFF, so both extensions are used, one of them in
    // capitals.
    const std::string path = folder.Write("Bild" + std::to_string(n) + (n % 2 ? ".TIFF" : ".tif"), file);
    ++n;
    TPicture picture;
    picture.LoadFromFile(path);
    ASSERT_NE(picture.GetGraphic(), nullptr);
    ASSERT_EQ(picture.GetGraphic()->ClassType(), ClassOf<TTIFFGraphic>());
    auto* reader = static_cast<TTIFFGraphic*>(picture.GetGraphic());
    ASSERT_EQ(reader->PixelFormat(), format);
    const TTiffPixels expected = TiffColorsOf(*reader);

    TOwnedObject<TBitmap32Imp> bitmap(NewObject<TBitmap32Imp>());
    auto* memory = NewObject<TMemoryStream>();
    memory->WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
    // Writing leaves the position at the end; without going back the loader would find nothing to
    // read.
    memory->SetPosition(0);
    // soOwned hands the memory stream over to the wrapper, so it must not be deleted here as well.
    IPtr<IStream> stream(NewObject<TTStreamWrapper>(memory, soOwned));
    // The path merely supplies the extension; the bytes come from the stream, and no such file
    // needs to exist.
    ASSERT_TRUE(bitmap->LoadFromStreamByExtension(stream.get(), "/Bilder/scan.tif"));
    TTiffPixels loaded{bitmap->Width(), bitmap->Height(), {}};
    loaded.Colors.assign(bitmap->Bits(), bitmap->Bits() + bitmap->Width() * bitmap->Height());
    EXPECT_TRUE(TiffSamePixels(loaded, expected));

    const TOwnedObject<TBitmap32Imp> small = ResampleThumbnail(reader, 14, 14);
    ASSERT_NE(small.get(), nullptr);
    // 21 × 9 fitted into 14 × 14 keeps its proportions: the width becomes 14 and the height 9 × 14
    // / 21 = 6.
    EXPECT_EQ(small->Width(), 14);
    EXPECT_EQ(small->Height(), 6);
    TOwnedObject<TPictureThumbnailHelper> thumbnail(NewObject<TPictureThumbnailHelper>());
    ASSERT_TRUE(thumbnail->CreateThumbnail(reader, plugin.get(), 14, 14));
    EXPECT_TRUE(thumbnail->HasData());
  }
}

// --- threads ---

TEST(TIFFGraphicThreads, ReadersOnSeveralThreadsKeepTheirOwnPixelsAndErrors) {
  TTIFFPageLayout ycbcr;
  ycbcr.Width = 64;
  ycbcr.Height = 48;
  ycbcr.Photometric = PHOTOMETRIC_YCBCR;
  ycbcr.Compression = COMPRESSION_JPEG;
  ycbcr.RowsPerStrip = 16;
  TTIFFPageLayout fax;
  fax.Width = 100;
  fax.Height = 30;
  fax.SamplesPerPixel = 1;
  fax.BitsPerSample = 1;
  fax.Photometric = PHOTOMETRIC_MINISWHITE;
  fax.Compression = COMPRESSION_CCITTFAX4;
  THandMade cut = DeflateGrey();
  // Far more than the few packed bytes at the file's end, so this file raises libtiff's error on
  // each load.
  cut.ByteCount = 100;
  // The broken file must stay last: the check after the single-threaded pass looks for its error
  // in errors.back().
  const std::vector<std::string> files = {
      WrittenRGB(80, 60, COMPRESSION_LZW),
      WrittenRGB(70, 50, COMPRESSION_ADOBE_DEFLATE, 32),
      WriteTIFF(ycbcr, SamplesFrom(64, 48, 3, [](int x, int y, int s) {
                  return static_cast<std::uint16_t>(s == 0 ? x * 4 : s == 1 ? y * 5 : 100);
                })),
      WriteTIFF(fax, SamplesFrom(100, 30, 1, [](int x, int y, int) { return std::uint16_t((x / 7 + y) % 2); })),
      Build(cut),
  };
  // What each file gives on this thread alone: its pixels or its error.
  std::vector<TTiffPixels> pixels(files.size());
  std::vector<std::string> errors(files.size());
  // These results are the measure for the threads below. They are complete before the first thread
  // starts and are only read afterwards, so they need no lock.
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto reader = NewTIFF();
    errors[i] = TiffLoadError(*reader, files[i]);
    if (errors[i].empty()) pixels[i] = TiffColorsOf(*reader);
  }
  ASSERT_NE(errors.back(), "");

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  // t is captured by value because the loop goes on changing it while the threads run; the rest is
  // shared by reference and outlives them thanks to the join.
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] {
      // Each thread keeps one reader for its four rounds, so good files are loaded right after the
      // failing one and must not show its error or old pixels.
      auto reader = NewTIFF();
      for (int round = 0; round < 4; ++round)
        for (std::size_t k = 0; k < files.size(); ++k) {
          // Each thread starts at a different place in the list, so different decoders run side by
          // side. With five files, thread 5 starts at file 0 again, together with thread 0.
          const std::size_t i = (k + static_cast<std::size_t>(t)) % files.size();
          const std::string error = TiffLoadError(*reader, files[i]);
          // Differences are counted here and checked once on the main thread. The pixels are
          // compared only when the load succeeded, since a failed one leaves none worth looking
          // at.
          if (error != errors[i] || (error.empty() && !TiffSamePixels(TiffColorsOf(*reader), pixels[i]))) ++mismatches;
        }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
