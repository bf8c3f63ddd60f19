// Makes a catalog thumbnail (120 × 90) of every JPEG in a folder the way the
// program does: the file decoded scaled towards the thumbnail size, fitted,
// reduced (nearest to twice the size, then Lanczos) and stored as a JPEG at
// quality 80. Prints files per second and the peak memory of the process.
// In the same run it times `vipsthumbnail -s 120` with one thread
// (VIPS_CONCURRENCY=1) on the same files and prints the ratio.
//
// Usage: ThumbnailBench folder
//        ThumbnailBench --make count folder   (writes count 12-megapixel
//                                              JPEGs of a busy test picture)

#include "framework/vcl/Bitmap.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/ExtJPEG.h"
#include "pictures/JPEGSavePlugin.h"
#include "pictures/JpegCodec.h"
#include "pictures/ThumbnailHelper.h"
#include "platform/StringConv.h"
#include "RunProgram.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kWidth = 120, kHeight = 90;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long PeakKilobytes(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage.ru_maxrss;
}

std::vector<std::string> JpegFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string ext = LowerCase(entry.path().extension().string());
    if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif"))
      files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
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
    for (int y = 0; y < picture->Height(); ++y) {
      std::uint8_t* row = picture->ScanLine(y);
      for (int x = 0; x < picture->Width(); ++x) {
        std::uint32_t hash = std::uint32_t(x + n) * 2654435761u ^ std::uint32_t(y) * 40503u;
        hash ^= hash >> 15;
        const bool block = ((x / (37 + n)) + (y / 23)) % 2 == 0;
        row[3 * x] = std::uint8_t(block ? 200 + (hash & 31) : 40 + (hash & 63));
        row[3 * x + 1] = std::uint8_t((x * 255) / 3999);
        row[3 * x + 2] = std::uint8_t(127.5 + 127.5 * std::sin((x * x + y * y) * 1e-5 + n));
      }
    }
    char name[64];
    std::snprintf(name, sizeof name, "/picture-%03d.jpg", n);
    std::ofstream(folder + name, std::ios::binary) << EncodeJpeg(*picture, settings);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--make") {
    MakeFiles(std::atoi(argv[2]), argv[3]);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s folder | --make count folder\n", argv[0]);
    return 2;
  }
  const std::vector<std::string> files = JpegFiles(argv[1]);
  if (files.empty()) {
    std::fprintf(stderr, "no JPEG files in %s\n", argv[1]);
    return 1;
  }

  TOwnedObject<TPicFormatSaveJPEGPlugin> plugin(NewObject<TPicFormatSaveJPEGPlugin>());
  plugin->SetQuality(80);
  const long before = PeakKilobytes(RUSAGE_SELF);
  std::size_t bytes = 0;
  int made = 0, failed = 0;
  const Clock::time_point start = Clock::now();
  for (const std::string& file : files) {
    std::unique_ptr<TExtJPEGImage> image;
    LoadThumbnailJPEG(file, image, kWidth, kHeight);
    TOwnedObject<TPictureThumbnailHelper> thumbnail(NewObject<TPictureThumbnailHelper>());
    if (image && thumbnail->CreateThumbnail(image.get(), plugin.get(), kWidth, kHeight) && thumbnail->HasData()) {
      ++made;
      bytes += std::size_t(thumbnail->GetJPEGStream()->GetSize());
    } else {
      ++failed;
    }
  }
  const double ours = SecondsSince(start);
  std::printf("%zu JPEG files, thumbnails %dx%d at quality 80\n", files.size(), kWidth, kHeight);
  std::printf("  ours:          %7.1f files/s  (%d made, %d failed, %.1f KB per thumbnail)\n", files.size() / ours,
              made, failed, made ? bytes / 1024.0 / made : 0.0);
  std::printf("                 peak memory %.1f MB (%.1f MB before the first file)\n",
              PeakKilobytes(RUSAGE_SELF) / 1024.0, before / 1024.0);

  char scratch[] = "/tmp/brisvue-thumbbench-XXXXXX";
  if (!mkdtemp(scratch)) return 0;
  std::vector<std::string> args = {"vipsthumbnail", "-s", "120", "-o", std::string(scratch) + "/%s.jpg[Q=80]"};
  args.insert(args.end(), files.begin(), files.end());
  const Clock::time_point vipsStart = Clock::now();
  const int vipsExit = RunProgram(args, true);
  const double vips = SecondsSince(vipsStart);
  std::filesystem::remove_all(scratch);
  if (vipsExit < 0) {
    std::printf("  vipsthumbnail not found: no comparison\n");
    return 0;
  }
  std::printf("  vipsthumbnail: %7.1f files/s  (one thread, one process for all files%s)\n", files.size() / vips,
              vipsExit == 0 ? "" : "; it failed on some");
  std::printf("                 peak memory %.1f MB\n", PeakKilobytes(RUSAGE_CHILDREN) / 1024.0);
  std::printf("  ours/vips speed: %.2f\n", vips / ours);
  return 0;
}
