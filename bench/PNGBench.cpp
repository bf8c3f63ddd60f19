// Decodes the same 12-megapixel PNG files with our reader and with libpng
// and prints the median time of several runs of each, and our time over
// libpng's. The files are made first, in memory, by libpng (its default
// compression level and row filters): 8-bit RGB, 8-bit RGB with alpha, an
// 8-bit palette, 16-bit RGB, and 8-bit RGB interlaced.
//
// Both sides read the file from memory and decode it whole into a picture
// they allocate in each run: ours loads a TPNGGraphic from a memory stream
// (read in place), libpng reads rows into one buffer, with the transforms
// that give the layout ours gives (blue first; 16-bit samples cut to 8
// bits; palette indexes kept). Each figure is the median of the runs after
// one untimed run, on the wall clock and in CPU time of the process, the
// two sides taking turns run by run. Where
// both sides give the same bytes (every 8-bit file) the pictures are
// compared once, so the benchmark never times a wrong decoder.
//
// Usage: PNGBench [runs [kind...]]   (default 7 runs of every kind; kinds by
// number from 1, in the order of the table printed)

#include "bench/BenchTiming.h"
#include "framework/FrameworkUnits.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/PNGGraphic.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"

#include <png.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;

// --- the files ---

// One sample of a picture with smooth gradients, a zone plate, sharp-edged
// blocks and hashed noise (so that it neither packs to nothing nor is noise
// alone), 0 to 65535.
std::uint32_t Sample(std::uint32_t x, std::uint32_t y, int channel) {
  const double cx = kWidth / 2.0, cy = kHeight / 2.0, k = std::numbers::pi / (2.0 * kWidth);
  const double dx = x - cx, dy = y - cy;
  std::uint32_t hash = x * 2654435761u ^ y * 40503u ^ static_cast<std::uint32_t>(channel) * 97u;
  hash ^= hash >> 15;
  const bool block = ((x / 37) + (y / 23)) % 2 == 0;
  switch (channel) {
    case 0: return static_cast<std::uint32_t>((x * 65535ull) / (kWidth - 1));
    case 1: return static_cast<std::uint32_t>(32767.5 + 32767.5 * std::cos(k * (dx * dx + dy * dy)));
    case 2: return (block ? 51200 : 10240) + (hash & 0x1FFF);
    default: return static_cast<std::uint32_t>((y * 65535ull) / (kHeight - 1)) ^ (block ? 0 : 0x3F00);
  }
}

struct TFileKind {
  const char* Name;
  int ColorType;
  int Depth;
  bool Interlaced;
};

const TFileKind kKinds[] = {
    {"RGB 8-bit", PNG_COLOR_TYPE_RGB, 8, false},
    {"RGBA 8-bit", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
    {"palette 8-bit", PNG_COLOR_TYPE_PALETTE, 8, false},
    {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16, false},
    {"RGB 8-bit interlaced", PNG_COLOR_TYPE_RGB, 8, true},
};

int Channels(int colorType) {
  return colorType == PNG_COLOR_TYPE_RGB ? 3 : colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

std::string MakeFile(const TFileKind& kind) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::string file;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fprintf(stderr, "libpng could not write the %s file\n", kind.Name);
    std::exit(1);
  }
  png_set_write_fn(png, &file, AppendBytes, nullptr);
  png_set_IHDR(png, info, kWidth, kHeight, kind.Depth, kind.ColorType,
               kind.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (kind.ColorType == PNG_COLOR_TYPE_PALETTE) {
    std::vector<png_color> palette(256);
    for (int i = 0; i < 256; ++i)
      palette[i] = {static_cast<png_byte>((i & 7) * 36), static_cast<png_byte>((i >> 3 & 7) * 36),
                    static_cast<png_byte>((i >> 6) * 85)};
    png_set_PLTE(png, info, palette.data(), 256);
  }
  png_write_info(png, info);
  const int channels = Channels(kind.ColorType);
  const int passes = kind.Interlaced ? png_set_interlace_handling(png) : 1;
  std::vector<png_byte> row(std::size_t(kWidth) * channels * kind.Depth / 8);
  for (int pass = 0; pass < passes; ++pass)
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x)
        for (int c = 0; c < channels; ++c) {
          const std::size_t at = std::size_t(x) * channels + c;
          if (kind.ColorType == PNG_COLOR_TYPE_PALETTE) {
            row[at] = static_cast<png_byte>((Sample(x, y, 0) >> 13) | (Sample(x, y, 1) >> 13) << 3 |
                                            (Sample(x, y, 2) >> 14) << 6);
          } else if (kind.Depth == 16) {
            const std::uint32_t v = Sample(x, y, c);
            row[at * 2] = static_cast<png_byte>(v >> 8);
            row[at * 2 + 1] = static_cast<png_byte>(v);
          } else {
            row[at] = static_cast<png_byte>(Sample(x, y, c) >> 8);
          }
        }
      png_write_row(png, row.data());
    }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

// --- the two decoders ---

// The stream holds the file; the reader reads it in place.
TOwnedObject<TPNGGraphic> DecodeOurs(TMemoryStream& stream) {
  TOwnedObject<TPNGGraphic> png(NewObject<TPNGGraphic>());
  png->LoadFromStream(&stream);
  return png;
}

struct TLibpngPicture {
  std::uint32_t Width = 0, Height = 0;
  std::size_t RowBytes = 0;
  std::vector<png_byte> Pixels;
};

struct TMemoryReader {
  const std::string* File;
  std::size_t Position;
};

void ReadBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* reader = static_cast<TMemoryReader*>(png_get_io_ptr(png));
  if (reader->File->size() - reader->Position < length) png_error(png, "read past the end");
  std::memcpy(data, reader->File->data() + reader->Position, length);
  reader->Position += length;
}

TLibpngPicture DecodeLibpng(const std::string& file) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  TLibpngPicture picture;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fprintf(stderr, "libpng could not read a file\n");
    std::exit(1);
  }
  TMemoryReader reader{&file, 0};
  png_set_read_fn(png, &reader, ReadBytes);
  png_read_info(png, info);
  picture.Width = png_get_image_width(png, info);
  picture.Height = png_get_image_height(png, info);
  png_set_bgr(png);
  png_set_strip_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  picture.RowBytes = png_get_rowbytes(png, info);
  picture.Pixels.resize(picture.RowBytes * picture.Height);
  rows.resize(picture.Height);
  for (std::uint32_t y = 0; y < picture.Height; ++y) rows[y] = picture.Pixels.data() + y * picture.RowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return picture;
}

bool SamePixels(const TPNGGraphic& ours, const TLibpngPicture& theirs) {
  if (ours.Width() != int(theirs.Width) || ours.Height() != int(theirs.Height)) return false;
  for (std::uint32_t y = 0; y < theirs.Height; ++y)
    if (std::memcmp(ours.ScanLine(int(y)), theirs.Pixels.data() + y * theirs.RowBytes, theirs.RowBytes) != 0)
      return false;
  return true;
}

// --- timing ---

// Times both sides run by run in turn, so that a busy spell of the machine
// falls on both alike; one untimed run of each warms caches and allocator.
std::pair<TTiming, TTiming> TimeBoth(int runs, const std::function<void()>& ours,
                                     const std::function<void()>& theirs) {
  ours();
  theirs();
  std::vector<double> wall[2], cpu[2];
  for (int i = 0; i < runs; ++i)
    for (int side = 0; side < 2; ++side) {
      const double cpuStart = CpuMilliseconds();
      const auto start = BenchClock::now();
      (side == 0 ? ours : theirs)();
      wall[side].push_back(MillisecondsSince(start));
      cpu[side].push_back(CpuMilliseconds() - cpuStart);
    }
  return {{Median(wall[0]), Median(cpu[0])}, {Median(wall[1]), Median(cpu[1])}};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::vector<bool> wanted(std::size(kKinds), argc <= 2);
  for (int i = 2; i < argc; ++i) {
    const int kind = std::atoi(argv[i]);
    if (kind >= 1 && kind <= int(std::size(kKinds))) wanted[kind - 1] = true;
  }
  InitMainThread();
  InitializeFramework();
  InitializePictures();

  std::printf("PNG decoding, %u x %u pixels, median of %d runs, libpng %s\n", kWidth, kHeight, runs,
              png_get_libpng_ver(nullptr));
  std::printf("%-22s %9s %9s %9s %9s %9s %9s  %s\n", "file", "size MB", "ours ms", "libpng ms", "ratio", "ours cpu",
              "png cpu", "cpu ratio");
  for (std::size_t k = 0; k < std::size(kKinds); ++k) {
    if (!wanted[k]) continue;
    const TFileKind& kind = kKinds[k];
    const std::string file = MakeFile(kind);
    TOwnedObject<TMemoryStream> stream(NewObject<TMemoryStream>());
    stream->WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
    if (kind.Depth == 8) {
      const TOwnedObject<TPNGGraphic> ours = DecodeOurs(*stream);
      if (!SamePixels(*ours, DecodeLibpng(file))) {
        std::fprintf(stderr, "%s: our pixels differ from libpng's\n", kind.Name);
        return 1;
      }
    }
    const auto [ours, theirs] = TimeBoth(runs, [&] { DecodeOurs(*stream); }, [&] { DecodeLibpng(file); });
    std::printf("%-22s %9.1f %9.1f %9.1f %9.2f %9.1f %9.1f  %9.2f\n", kind.Name, file.size() / 1e6, ours.Wall,
                theirs.Wall, ours.Wall / theirs.Wall, ours.Cpu, theirs.Cpu, ours.Cpu / theirs.Cpu);
  }
  FinalizePictures();
  FinalizeFramework();
  return 0;
}
