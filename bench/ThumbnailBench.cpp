// Makes a catalog thumbnail (120 × 90) of every JPEG in a folder the way the
// program does: the file decoded scaled towards the thumbnail size, fitted,
// reduced (nearest to twice the size, then Lanczos) and stored as a JPEG at
// quality 80. For comparison libvips makes the same thumbnails through its
// library: vips_thumbnail_buffer fitted into 120 × 90 (shrink-on-load, then
// its Lanczos 3 resize; no EXIF rotation, as ours does none) and
// vips_jpegsave_buffer at quality 80 without metadata, with one worker
// thread (vips_concurrency_set(1)) and its operation cache off.
//
// Both sides are timed alike. Each runs as a process of its own (this
// program with --side), one after the other, over the same sorted list of
// files, so each has its own peak memory. Each file is timed from reading
// its bytes (both sides read the whole file into memory first, ours inside
// LoadThumbnailJPEG) to the thumbnail's JPEG bytes in memory; start-up and
// an untimed warm-up (the first file the side makes) are left out. Every
// file is read once before either side runs, so both read from the page
// cache. A side's throughput counts only the files it made; the ratio is
// over the files both made, on the wall clock and in CPU time of the whole
// process (all threads; steadier on a busy machine).
//
// Usage: ThumbnailBench folder
//        ThumbnailBench --make count folder   (writes count 12-megapixel
//                                              JPEGs of a busy test picture)
//        ThumbnailBench --side ours|vips folder   (one side alone; prints a
//                                              line per file)

#ifdef BRISVUE_HAVE_VIPS
#include <vips/vips.h>  // before Qt's headers, whose keyword macros clash with GIO's
#endif

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/ExtJPEG.h"
#include "pictures/JPEGSavePlugin.h"
#include "pictures/JpegCodec.h"
#include "pictures/ThumbnailHelper.h"
#include "platform/StringConv.h"
#include "BenchPictures.h"
#include "RunProgram.h"

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kWidth = 120, kHeight = 90;
constexpr int kQuality = 80;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// CPU time of the whole process, every thread of it.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A 4000 × 3000 picture with gradients, edges and noise, so the encoder and
// decoder have real work; each file a little different.
void MakeFiles(int count, const std::string& folder) {
  std::filesystem::create_directories(folder);
  TOwnedObject<TBitmap> picture(NewObject<TBitmap>());
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(4000, 3000);
  TJpegEncodeSettings settings;
  settings.Quality = 90;
  for (int n = 0; n < count; ++n) {
    PaintBenchPicture(*picture, n);
    char name[64];
    std::snprintf(name, sizeof name, "/picture-%03d.jpg", n);
    std::ofstream(folder + name, std::ios::binary) << EncodeJpeg(*picture, settings);
  }
}

// One side's thumbnail of one file: the size of its JPEG bytes, 0 when the
// side made none.
class TThumbnailer {
 public:
  virtual ~TThumbnailer() = default;
  virtual std::size_t Make(const std::string& file) = 0;
};

class TOurThumbnailer : public TThumbnailer {
 public:
  TOurThumbnailer() : FPlugin(NewObject<TPicFormatSaveJPEGPlugin>()) { FPlugin->SetQuality(kQuality); }
  std::size_t Make(const std::string& file) override {
    try {
      std::unique_ptr<TExtJPEGImage> image;
      LoadThumbnailJPEG(file, image, kWidth, kHeight);
      TOwnedObject<TPictureThumbnailHelper> thumbnail(NewObject<TPictureThumbnailHelper>());
      if (image && thumbnail->CreateThumbnail(image.get(), FPlugin.get(), kWidth, kHeight) && thumbnail->HasData())
        return std::size_t(thumbnail->GetJPEGStream()->GetSize());
    } catch (...) {
      // A resampling error: no thumbnail.
    }
    return 0;
  }

 private:
  TOwnedObject<TPicFormatSaveJPEGPlugin> FPlugin;
};

#ifdef BRISVUE_HAVE_VIPS
class TVipsThumbnailer : public TThumbnailer {
 public:
  std::size_t Make(const std::string& file) override {
    std::string bytes;
    try {
      bytes = ReadWholeFile(file);
    } catch (...) {
      return 0;
    }
    VipsImage* thumbnail = nullptr;
    void* jpeg = nullptr;
    std::size_t length = 0;
    const bool made = vips_thumbnail_buffer(bytes.data(), bytes.size(), &thumbnail, kWidth, "height", kHeight,
                                            "no_rotate", TRUE, nullptr) == 0 &&
                      vips_jpegsave_buffer(thumbnail, &jpeg, &length, "Q", kQuality, "strip", TRUE, nullptr) == 0;
    if (thumbnail) g_object_unref(thumbnail);
    g_free(jpeg);
    if (!made) vips_error_clear();
    return made ? length : 0;
  }
};
#endif

// --side: makes the thumbnails of the folder's files and prints
//   files <count>
//   before <peak KB before the first file>
//   file <index> <JPEG bytes, 0 = not made> <seconds> <CPU seconds>
int RunSide(const std::string& side, const std::string& folder) {
  std::unique_ptr<TThumbnailer> thumbnailer;
  if (side == "ours") {
    thumbnailer = std::make_unique<TOurThumbnailer>();
#ifdef BRISVUE_HAVE_VIPS
  } else if (side == "vips") {
    setenv("VIPS_CONCURRENCY", "1", 1);
    setenv("VIPS_WARNING", "0", 1);  // its complaints about damaged files; they count as not made
    if (VIPS_INIT("ThumbnailBench") != 0) return 1;
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    thumbnailer = std::make_unique<TVipsThumbnailer>();
#endif
  } else {
    std::fprintf(stderr, "unknown side %s\n", side.c_str());
    return 2;
  }
  const std::vector<std::string> files = JpegFiles(folder);
  std::printf("files %zu\nbefore %ld\n", files.size(), PeakKilobytes());
  // Warm-up, untimed: the first file the side can make.
  for (const std::string& file : files)
    if (thumbnailer->Make(file) > 0) break;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const double cpu = CpuSeconds();
    const Clock::time_point start = Clock::now();
    const std::size_t bytes = thumbnailer->Make(files[i]);
    const double seconds = SecondsSince(start);
    std::printf("file %zu %zu %.9f %.9f\n", i, bytes, seconds, CpuSeconds() - cpu);
  }
  std::fflush(stdout);
#ifdef BRISVUE_HAVE_VIPS
  if (side == "vips") vips_shutdown();
#endif
  return 0;
}

struct TFileResult {
  std::size_t Bytes = 0;
  double Seconds = 0, Cpu = 0;
};

struct TSideResult {
  bool Ran = false;
  std::vector<TFileResult> Files;
  long BeforeKB = 0, PeakKB = 0;
};

TSideResult RunSideProcess(const std::string& side, const std::string& folder, std::size_t fileCount) {
  TSideResult result;
  const TProgramRun run = RunProgram({"/proc/self/exe", "--side", side, folder});
  if (run.ExitCode != 0) return result;
  result.Files.resize(fileCount);
  std::size_t reported = 0, files = 0;
  std::istringstream lines(run.Output);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t index = 0, bytes = 0;
    double seconds = 0, cpu = 0;
    if (std::sscanf(line.c_str(), "files %zu", &files) == 1) continue;
    if (std::sscanf(line.c_str(), "before %ld", &result.BeforeKB) == 1) continue;
    if (std::sscanf(line.c_str(), "file %zu %zu %lf %lf", &index, &bytes, &seconds, &cpu) == 4 && index < fileCount) {
      result.Files[index] = {bytes, seconds, cpu};
      ++reported;
    }
  }
  result.Ran = files == fileCount && reported == fileCount;
  result.PeakKB = run.Usage.ru_maxrss;
  return result;
}

void PrintSide(const char* label, const TSideResult& side) {
  std::size_t made = 0, bytes = 0;
  double seconds = 0, cpu = 0;
  for (const TFileResult& f : side.Files) {
    if (f.Bytes == 0) continue;
    ++made;
    bytes += f.Bytes;
    seconds += f.Seconds;
    cpu += f.Cpu;
  }
  const double perSecond = seconds > 0 ? made / seconds : 0.0;
  std::printf("  %-6s %7.1f files/s, %6.1f ms CPU per file  (%zu made, %zu failed, %.1f KB per thumbnail)\n", label,
              perSecond, made ? 1000 * cpu / made : 0.0, made, side.Files.size() - made,
              made ? bytes / 1024.0 / made : 0.0);
  std::printf("         peak memory %.1f MB (%.1f MB before the first file)\n", side.PeakKB / 1024.0,
              side.BeforeKB / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--make") {
    MakeFiles(std::atoi(argv[2]), argv[3]);
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--side") return RunSide(argv[2], argv[3]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder | --make count folder | --side ours|vips folder\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<std::string> files = JpegFiles(folder);
  if (files.empty()) {
    std::fprintf(stderr, "no JPEG files in %s\n", folder.c_str());
    return 1;
  }
  ReadIntoPageCache(files);

  std::printf("%zu JPEG files, thumbnails fitted into %dx%d, JPEG quality %d; one thread per side\n", files.size(),
              kWidth, kHeight, kQuality);
  std::printf("each side its own process; each file timed from reading it to the thumbnail's JPEG bytes in memory\n");
  const TSideResult ours = RunSideProcess("ours", folder, files.size());
  if (!ours.Ran) {
    std::fprintf(stderr, "our side failed\n");
    return 1;
  }
  PrintSide("ours:", ours);
#ifndef BRISVUE_HAVE_VIPS
  std::printf("  built without libvips (libvips-dev): no comparison\n");
  return 0;
#else
  const TSideResult vips = RunSideProcess("vips", folder, files.size());
  if (!vips.Ran) {
    std::printf("  libvips side failed: no comparison\n");
    return 1;
  }
  PrintSide("vips:", vips);

  std::size_t both = 0;
  double oursSeconds = 0, vipsSeconds = 0, oursCpu = 0, vipsCpu = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (ours.Files[i].Bytes == 0 || vips.Files[i].Bytes == 0) continue;
    ++both;
    oursSeconds += ours.Files[i].Seconds;
    vipsSeconds += vips.Files[i].Seconds;
    oursCpu += ours.Files[i].Cpu;
    vipsCpu += vips.Files[i].Cpu;
  }
  if (both == 0 || oursSeconds <= 0 || oursCpu <= 0) {
    std::printf("  no file that both made: no ratio\n");
    return 0;
  }
  std::printf("  ours/vips speed over the %zu files both made: %.2f (wall clock), %.2f (CPU time)\n", both,
              vipsSeconds / oursSeconds, vipsCpu / oursCpu);
  return 0;
#endif
}
