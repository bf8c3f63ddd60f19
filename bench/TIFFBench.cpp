// Reads large TIFF files with our reader and with libtiff's own
// TIFFReadRGBAImage in the same process, and prints the median time of
// several runs of each and their ratio.
//
// The files are 4000 × 3000 photographs-to-be (gradients, a zone plate and
// some noise) written by libtiff into memory: RGB in strips with LZW,
// Deflate (both with the horizontal predictor) and JPEG (YCbCr 2 × 2), RGB
// in LZW tiles, RGB with unassociated alpha in Deflate tiles, and 8-bit grey
// with LZW, which our reader takes row by row into a palette bitmap. Both
// sides read the same bytes in memory through libtiff, each run opening the
// file, allocating the picture and reading it whole; each figure is the
// median of the runs after one untimed run, on the wall clock and in CPU
// time. The RGB pictures are compared once, pixel by pixel.
//
// Usage: TIFFBench [runs [kind...]]   (kinds by number, 1 to 6)

#include "bench/BenchTiming.h"
#include "pictures/PicturesUnits.h"
#include "pictures/TIFFGraphic.h"
#include "framework/FrameworkUnits.h"
#include "platform/MainThread.h"
#include "tests/pictures/TIFFTestWriter.h"

#include <tiffio.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 4000, kHeight = 3000;

struct TKind {
  const char* Name;
  std::uint16_t Samples;
  std::uint16_t Photometric;
  std::uint16_t Compression;
  std::uint32_t TileSize;
  int ExtraSample;
};

const TKind kKinds[] = {
    {"RGB, LZW, strips", 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, 0, -1},
    {"RGB, Deflate, strips", 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, 0, -1},
    {"RGB, JPEG (YCbCr), strips", 3, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG, 0, -1},
    {"RGB, LZW, 256 tiles", 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, 256, -1},
    {"RGBA, Deflate, 256 tiles", 4, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, 256, EXTRASAMPLE_UNASSALPHA},
    {"grey, LZW, strips", 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 0, -1},
};

std::string MakeFile(const TKind& kind) {
  TTIFFPageLayout layout;
  layout.Width = kWidth;
  layout.Height = kHeight;
  layout.SamplesPerPixel = kind.Samples;
  layout.Photometric = kind.Photometric;
  layout.Compression = kind.Compression;
  layout.TileSize = kind.TileSize;
  layout.ExtraSample = kind.ExtraSample;
  layout.RowsPerStrip = kind.Compression == COMPRESSION_JPEG ? 16 : 0;
  layout.JpegQuality = 85;
  std::vector<std::uint16_t> samples;
  samples.reserve(std::size_t(kWidth) * kHeight * kind.Samples);
  const double cx = kWidth / 2.0, cy = kHeight / 2.0, k = std::numbers::pi / (4.0 * kWidth);
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const double dx = x - cx, dy = y - cy;
      const int zone = static_cast<int>(127.5 + 127.5 * std::cos(k * (dx * dx + dy * dy)));
      std::uint32_t hash = x * 2654435761u ^ y * 40503u;
      hash ^= hash >> 15;
      const int noise = static_cast<int>(hash & 7);
      const int values[4] = {static_cast<int>(x * 255 / kWidth), zone, static_cast<int>(y * 255 / kHeight),
                             128 + static_cast<int>(x % 128)};
      for (int s = 0; s < kind.Samples; ++s)
        samples.push_back(static_cast<std::uint16_t>(std::min(values[kind.Samples == 1 ? 1 : s] + noise, 255)));
    }
  return WriteTIFF(layout, std::move(samples));
}

// --- libtiff on its own, over the same bytes ---

struct TMemory {
  const std::string* Bytes;
  std::uint64_t Position = 0;

  static TMemory* Of(thandle_t h) { return static_cast<TMemory*>(h); }
  static tmsize_t Read(thandle_t h, void* buffer, tmsize_t size) {
    TMemory* m = Of(h);
    const std::uint64_t n =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<tmsize_t>(size, 0)), m->Bytes->size() - m->Position);
    std::memcpy(buffer, m->Bytes->data() + m->Position, n);
    m->Position += n;
    return static_cast<tmsize_t>(n);
  }
  static tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }
  static toff_t Seek(thandle_t h, toff_t offset, int whence) {
    TMemory* m = Of(h);
    const std::int64_t base = whence == SEEK_CUR ? static_cast<std::int64_t>(m->Position)
                              : whence == SEEK_END ? static_cast<std::int64_t>(m->Bytes->size())
                                                   : 0;
    const std::int64_t target = base + static_cast<std::int64_t>(offset);
    if (target < 0 || static_cast<std::uint64_t>(target) > m->Bytes->size()) return static_cast<toff_t>(-1);
    m->Position = static_cast<std::uint64_t>(target);
    return m->Position;
  }
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t h) { return Of(h)->Bytes->size(); }
  // Mapped, as our reader has it.
  static int Map(thandle_t h, void** base, toff_t* size) {
    *base = const_cast<char*>(Of(h)->Bytes->data());
    *size = Of(h)->Bytes->size();
    return 1;
  }
  static void Unmap(thandle_t, void*, toff_t) {}
};

// The picture as libtiff's RGBA reading gives it: bottom row first, red in the lowest byte.
bool ReadWithLibtiff(const std::string& bytes, std::unique_ptr<std::uint32_t[]>& raster) {
  TMemory memory{&bytes};
  TIFF* tif = TIFFClientOpen("", "r", &memory, &TMemory::Read, &TMemory::Write, &TMemory::Seek, &TMemory::Close,
                             &TMemory::Size, &TMemory::Map, &TMemory::Unmap);
  if (tif == nullptr) return false;
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  raster.reset(new std::uint32_t[std::size_t(width) * height]);
  const int ok = TIFFReadRGBAImage(tif, width, height, raster.get(), 1);
  TIFFClose(tif);
  return ok != 0;
}

// --- timing ---


// The largest channel difference between our 32-bit picture and libtiff's raster.
int LargestDifference(TTIFFGraphic& ours, const std::uint32_t* raster) {
  int largest = 0;
  for (int y = 0; y < ours.GetHeight(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(ours.ScanLine(y));
    const std::uint32_t* theirs = raster + std::size_t(ours.GetHeight() - 1 - y) * ours.GetWidth();
    for (int x = 0; x < ours.GetWidth(); ++x) {
      const std::uint32_t a = row[x], b = theirs[x];
      const int ab[4][2] = {{int(a >> 16 & 0xFF), TIFFGetR(b)}, {int(a >> 8 & 0xFF), TIFFGetG(b)},
                            {int(a & 0xFF), TIFFGetB(b)}, {int(a >> 24), TIFFGetA(b)}};
      // libtiff's colour is premultiplied where there is alpha; ours is straight.
      const int alpha = ab[3][1];
      for (int c = 0; c < 3; ++c) {
        const int straight = alpha == 0 || alpha == 255 ? ab[c][1] : std::min(255, (ab[c][1] * 255 + alpha / 2) / alpha);
        largest = std::max(largest, std::abs(ab[c][0] - straight));
      }
      largest = std::max(largest, std::abs(ab[3][0] - ab[3][1]));
    }
  }
  return largest;
}

}  // namespace

int main(int argc, char** argv) {
  InitMainThread();
  InitializeFramework();
  InitializePictures();
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::vector<int> chosen;
  for (int i = 2; i < argc; ++i) chosen.push_back(std::atoi(argv[i]));
  if (chosen.empty())
    for (int i = 1; i <= static_cast<int>(std::size(kKinds)); ++i) chosen.push_back(i);

  std::printf("%u x %u, median of %d runs (wall / CPU ms)\n", kWidth, kHeight, runs);
  std::printf("%-28s %9s %19s %19s %13s\n", "kind", "file MB", "ours", "libtiff RGBA", "ratio (wall)");
  for (int number : chosen) {
    if (number < 1 || number > static_cast<int>(std::size(kKinds))) continue;
    const TKind& kind = kKinds[number - 1];
    const std::string file = MakeFile(kind);
    std::unique_ptr<TTIFFGraphic> reader(NewObject<TTIFFGraphic>());
    const TTiming ours = MedianTiming(runs, [&] {
      try {
        reader->LoadImage(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), 0);
        return true;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kind.Name, e.what());
        return false;
      }
    });
    std::unique_ptr<std::uint32_t[]> raster;
    const TTiming theirs = MedianTiming(runs, [&] { return ReadWithLibtiff(file, raster); });
    std::printf("%d %-26s %9.1f %9.1f / %7.1f %9.1f / %7.1f %13.2f", number, kind.Name, file.size() / 1e6, ours.Wall,
                ours.Cpu, theirs.Wall, theirs.Cpu, theirs.Wall > 0 ? ours.Wall / theirs.Wall : 0.0);
    if (reader->PixelFormat() == pf32bit && raster) std::printf("   largest difference %d", LargestDifference(*reader, raster.get()));
    std::printf("\n");
  }
  FinalizePictures();
  FinalizeFramework();
  return 0;
}
