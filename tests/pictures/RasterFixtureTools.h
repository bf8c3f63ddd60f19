#pragma once
// What the tests of the older raster readers (Targa, PCX, SGI, RLA, CUT,
// Autodesk, portable bitmaps, Photo CD) share: source pictures as colours,
// fixtures made by netpbm and ImageMagick from them, tools run with an
// argument vector, loading from a block of exactly the file's size, and the
// check that cut and damaged copies of a file raise or stay empty but never
// crash.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "framework/TempFolder.h"
#include "framework/vcl/PixelRows.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/GraphicEx.h"

namespace RasterFixture {

// A picture as 0xAARRGGBB colours, row after row, from the top.
struct TPixels {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Colors;

  std::uint32_t At(int x, int y) const { return Colors[static_cast<std::size_t>(y) * Width + x]; }
  std::uint32_t& At(int x, int y) { return Colors[static_cast<std::size_t>(y) * Width + x]; }
};

inline std::uint32_t Argb(int r, int g, int b, int a = 255) {
  return std::uint32_t(a) << 24 | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}
inline int Channel(std::uint32_t color, int shift) { return static_cast<int>(color >> shift & 0xFF); }

// The bitmap's colours; pixels without alpha (palette, 15 and 24 bits) count as opaque.
inline TPixels ColorsOf(const TBitmap& bitmap) {
  TPixels pixels{bitmap.GetWidth(), bitmap.GetHeight(), {}};
  pixels.Colors.resize(static_cast<std::size_t>(pixels.Width) * pixels.Height);
  const int bits = bitmap.BitsPerPixel();
  for (int y = 0; y < pixels.Height; ++y) {
    RowToBgra32(bitmap.ScanLine(y), pixels.Width, bits, bitmap.GetPalette().data(),
                reinterpret_cast<std::uint8_t*>(&pixels.At(0, y)));
    if (bits != 32)
      for (int x = 0; x < pixels.Width; ++x) pixels.At(x, y) |= 0xFF000000u;
  }
  return pixels;
}

inline std::uint32_t Rgb(int r, int g, int b) {
  return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// The bitmap's colours as 0xRRGGBB, row after row from the top.
inline std::vector<std::uint32_t> RgbColorsOf(const TBitmap& bitmap) {
  const int width = bitmap.GetWidth(), height = bitmap.GetHeight();
  std::vector<std::uint32_t> colors(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    RowToBgra32(bitmap.ScanLine(y), width, bitmap.BitsPerPixel(), bitmap.GetPalette().data(),
                reinterpret_cast<std::uint8_t*>(&colors[static_cast<std::size_t>(y) * width]));
    for (int x = 0; x < width; ++x) colors[static_cast<std::size_t>(y) * width + x] &= 0xFFFFFF;
  }
  return colors;
}

// Runs a tool on the PATH with its standard output in output; false (with
// the reason in why) when it is missing or fails.
inline bool RunTool(const std::string& tool, const std::vector<std::string>& args, std::string& output,
                    std::string& why) {
  const std::string path = FindInPath(tool);
  if (path.empty()) {
    why = tool + " is not installed";
    return false;
  }
  const TRunResult result = RunProgram(path, args);
  if (!result.Started || result.ExitCode != 0) {
    why = tool + " failed";
    return false;
  }
  output = result.Output;
  return true;
}

// Equal within tolerance per channel; on failure names the first pixel that differs.
inline ::testing::AssertionResult SamePixels(const TPixels& actual, const TPixels& expected, int tolerance = 0) {
  if (actual.Width != expected.Width || actual.Height != expected.Height)
    return ::testing::AssertionFailure() << "size " << actual.Width << " x " << actual.Height << ", expected "
                                         << expected.Width << " x " << expected.Height;
  for (int y = 0; y < actual.Height; ++y)
    for (int x = 0; x < actual.Width; ++x)
      for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(Channel(actual.At(x, y), shift) - Channel(expected.At(x, y), shift)) > tolerance)
          return ::testing::AssertionFailure() << "pixel " << x << ", " << y << ": " << std::hex << actual.At(x, y)
                                               << ", expected " << expected.At(x, y);
  return ::testing::AssertionSuccess();
}

inline TPixels FlippedVertically(const TPixels& pixels) {
  TPixels result = pixels;
  for (int y = 0; y < pixels.Height; ++y)
    for (int x = 0; x < pixels.Width; ++x) result.At(x, pixels.Height - 1 - y) = pixels.At(x, y);
  return result;
}

// A picture of width × height made of the given colours in a pattern that
// has runs (for the run-length coders) and changes from pixel to pixel.
inline TPixels Pattern(int width, int height, const std::vector<std::uint32_t>& palette, unsigned seed = 7) {
  TPixels pixels{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool run = (x / 5 + y) % 3 == 0;
      const std::size_t index = run ? static_cast<std::size_t>(y) % palette.size() : random() % palette.size();
      pixels.At(x, y) = palette[index] | 0xFF000000u;
    }
  return pixels;
}

// n distinct colours; greys only when grey is set.
inline std::vector<std::uint32_t> Colors(int n, bool grey = false) {
  std::vector<std::uint32_t> colors;
  std::mt19937 random(static_cast<unsigned>(n) * 31 + (grey ? 1 : 0));
  while (static_cast<int>(colors.size()) < n) {
    const int r = static_cast<int>(random() % 256);
    const std::uint32_t c =
        grey ? Argb(r, r, r) : Argb(r, static_cast<int>(random() % 256), static_cast<int>(random() % 256));
    if (std::find(colors.begin(), colors.end(), c) == colors.end()) colors.push_back(c);
  }
  return colors;
}

// The picture as a binary PPM (or PGM when grey).
inline std::string Pnm(const TPixels& pixels, bool grey = false) {
  std::string file = std::string(grey ? "P5\n" : "P6\n") + std::to_string(pixels.Width) + " " +
                     std::to_string(pixels.Height) + "\n255\n";
  for (std::uint32_t c : pixels.Colors) {
    if (grey) {
      file += static_cast<char>(Channel(c, 16));
    } else {
      file += static_cast<char>(Channel(c, 16));
      file += static_cast<char>(Channel(c, 8));
      file += static_cast<char>(Channel(c, 0));
    }
  }
  return file;
}

// Makes fixtures with outside tools in a folder of its own.
class TFixtureMaker {
 public:
  // Empty when every tool is there, else the name of the first missing one.
  static std::string Missing(const std::vector<std::string>& tools) {
    for (const std::string& tool : tools)
      if (FindInPath(tool).empty()) return tool;
    return {};
  }

  std::string Write(const std::string& name, const std::string& bytes) { return FFolder.Write(name, bytes); }

  // A netpbm tool's standard output, from the file given.
  std::string Netpbm(const std::string& tool, const std::vector<std::string>& args) {
    const TRunResult run = RunProgram(FindInPath(tool), args);
    EXPECT_TRUE(run.Started && run.ExitCode == 0) << tool << " failed";
    return run.Output;
  }

  // The fixture made from input by tool: a netpbm tool given its options
  // and then the input, or "convert" given the input, its options and a file
  // named output.
  std::string Made(const std::string& tool, const std::vector<std::string>& options, const std::string& input,
                   const std::string& output) {
    if (tool != "convert") {
      std::vector<std::string> args = options;
      args.push_back(input);
      return Netpbm(tool, args);
    }
    std::vector<std::string> args = {input};
    args.insert(args.end(), options.begin(), options.end());
    return Convert(args, output);
  }

  // ImageMagick's convert writing to a file of that name; the file's bytes.
  std::string Convert(std::vector<std::string> args, const std::string& output) {
    const std::string path = FFolder / output;
    args.push_back(path);
    const TRunResult run = RunProgram(FindInPath("convert"), args);
    EXPECT_TRUE(run.Started && run.ExitCode == 0) << "convert failed for " << output;
    return ReadWholeFile(path);
  }

 private:
  TTempFolder FFolder;
};

// The bytes in a block of exactly their size, so that the sanitizer sees any
// read beside them.
inline std::unique_ptr<std::uint8_t[]> ExactCopy(const std::string& bytes) {
  std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[std::max<std::size_t>(bytes.size(), 1)]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

template <class T>
std::unique_ptr<T> NewReader() {
  return std::unique_ptr<T>(NewObject<T>());
}

inline void Load(TGraphicExGraphic& reader, const std::string& bytes, std::uint32_t imageIndex = 0) {
  const auto copy = ExactCopy(bytes);
  reader.LoadImage(copy.get(), bytes.size(), imageIndex);
}

inline bool ReadInfo(TGraphicExGraphic& reader, const std::string& bytes, std::uint32_t imageIndex = 0) {
  const auto copy = ExactCopy(bytes);
  return reader.ReadInfo(copy.get(), bytes.size(), imageIndex);
}

template <class T>
std::unique_ptr<T> Loaded(const std::string& bytes) {
  auto reader = NewReader<T>();
  Load(*reader, bytes);
  return reader;
}

// The message a load raises; empty when it loads.
inline std::string LoadError(TGraphicExGraphic& reader, const std::string& bytes, std::uint32_t imageIndex = 0) {
  try {
    Load(reader, bytes, imageIndex);
  } catch (const Exception& e) {
    return e.what();
  }
  return {};
}

// Cut copies of a good file raise, or (emptyAllowed, for the readers that
// leave an empty bitmap for a header they do not know) load nothing; copies
// with bytes overwritten at random either raise or load, but never touch a
// byte outside the data (the sanitizer watches) or hang.
template <class T>
void ExpectDamagedCopiesRefused(const std::string& good, std::size_t headerSize, bool emptyAllowed) {
  ASSERT_EQ(LoadError(*NewReader<T>(), good), "");
  std::vector<std::size_t> cuts = {0,
                                   1,
                                   headerSize / 2,
                                   headerSize - 1,
                                   headerSize,
                                   headerSize + 1,
                                   (headerSize + good.size()) / 2,
                                   good.size() - 2,
                                   good.size() - 1};
  for (std::size_t cut : cuts) {
    if (cut >= good.size()) continue;
    SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(good.size()) + " bytes");
    auto reader = NewReader<T>();
    const std::string message = LoadError(*reader, good.substr(0, cut));
    if (message.empty()) {
      EXPECT_TRUE(emptyAllowed && reader->GetEmpty()) << "a cut file loaded";
    }
  }
  std::mt19937 random(11);
  for (int i = 0; i < 300; ++i) {
    std::string damaged = good;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < changes; ++k) {
      // Mostly the header, where the sizes and offsets are.
      const std::size_t limit = (i % 2 == 0) ? std::min(good.size(), headerSize + 64) : good.size();
      damaged[random() % limit] = static_cast<char>(random() % 256);
    }
    auto reader = NewReader<T>();
    LoadError(*reader, damaged);
  }
}

}  // namespace RasterFixture
