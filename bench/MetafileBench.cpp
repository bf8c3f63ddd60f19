// What one metafile costs the program's own process, against a picture's
// thumbnail: each case runs as a process of its own (this program with
// --case), so that each has its own peak memory, and is timed from the load
// to the thumbnail's JPEG bytes (as the catalog makes them: drawn or decoded
// at the thumbnail's size, fitted into 120 × 90, stored at quality 80) or to
// the 32-bit bitmap of the full-size preview. The metafile helper runs as a
// process of its own either way: its time counts on the wall clock, not in
// the processor time or the peak memory shown, which are this process's.
//
// The files: a 12-megapixel JPEG (the picture to compare with), small WMF and
// EMF drawings of shapes, a bitmap and a word, the headers that claim the
// largest pictures the limits allow (a WMF of 32767 × 8192, an EMF of
// 16384 × 16384, a few hundred bytes each), and WMFs of 20000 rectangles and
// of 100000 (more elements than a drawing may have: refused).
//
// Usage: MetafileBench
//        MetafileBench --case thumbnail|whole file   (one case; prints a line)

#include "bench/BenchPictures.h"
#include "bench/RunProgram.h"
#include "framework/FrameworkUnits.h"
#include "framework/vcl/Metafile.h"
#include "framework/vcl/MemoryStream.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/ExtJPEG.h"
#include "pictures/JPEGSavePlugin.h"
#include "pictures/JpegCodec.h"
#include "pictures/PicturesUnits.h"
#include "pictures/ThumbnailHelper.h"
#include "platform/MainThread.h"
#include "tests/framework/vcl/MetafileWriter.h"

#include <QGuiApplication>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace metafile_writer;

constexpr std::int32_t kThumbWidth = 120, kThumbHeight = 90;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

std::uint32_t Checker(int x, int y) { return (x + y) % 2 ? ColorRef(255, 0, 255) : ColorRef(0, 255, 255); }

std::string DrawingWmf() {
  TWmfWriter writer(200, 150);
  writer.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 90, 70).DeleteObjects();
  writer.Pen(ColorRef(0, 0, 255), 3).Brush(ColorRef(0, 200, 0)).Polygon({{120, 10}, {190, 50}, {130, 90}});
  writer.DeleteObjects();
  writer.Pen(ColorRef(255, 255, 0)).Brush(ColorRef(255, 255, 0)).Ellipse(20, 90, 80, 140).DeleteObjects();
  writer.StretchDib(120, 110, 80, 40, 4, 2, Dib24(4, 2, &Checker));
  writer.Text(10, 74, "Hallo", 14, ColorRef(0, 0, 0)).DeleteObjects();
  return writer.Bytes();
}

std::string DrawingEmf() {
  TEmfWriter writer(200, 150);
  writer.Pen(ColorRef(255, 0, 0)).Brush(ColorRef(255, 0, 0)).Rectangle(0, 0, 90, 70);
  writer.Pen(ColorRef(0, 0, 255), 3).Brush(ColorRef(0, 200, 0)).Polygon({{120, 10}, {190, 50}, {130, 90}});
  writer.Pen(ColorRef(255, 255, 0)).Brush(ColorRef(255, 255, 0)).Ellipse(20, 90, 80, 140);
  writer.StretchDib(120, 110, 80, 40, 4, 2, Dib24(4, 2, &Checker));
  writer.Text(10, 74, "Hallo", 14, ColorRef(0, 0, 0));
  return writer.Bytes();
}

std::string BusyWmf(int rectangles) {
  TWmfWriter writer(800, 600);
  writer.Pen(ColorRef(0, 0, 0)).Brush(ColorRef(0, 128, 255));
  for (int i = 0; i < rectangles; ++i) {
    const int x = (i * 37) % 760, y = (i * 53) % 560;
    writer.Rectangle(x, y, x + 40, y + 40);
  }
  return writer.DeleteObjects().Bytes();
}

void MakeFiles(const std::string& folder) {
  std::filesystem::create_directories(folder);
  const auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
  };
  TOwnedObject<TBitmap> picture(NewObject<TBitmap>());
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(4000, 3000);
  PaintBenchPicture(*picture, 0);
  TJpegEncodeSettings settings;
  settings.Quality = 90;
  write("picture.jpg", EncodeJpeg(*picture, settings));
  write("drawing.wmf", DrawingWmf());
  write("drawing.emf", DrawingEmf());
  write("claim.wmf", LargestClaimWmf());
  write("claim.emf", LargestClaimEmf());
  write("busy.wmf", BusyWmf(20000));
  write("busier.wmf", BusyWmf(100000));
}

// --case: one load; prints "<made 0/1> <width> <height> <seconds> <CPU seconds> <KB before>".
int RunCase(const std::string& mode, const std::string& file) {
  InitMainThread();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "MetafileBench";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  InitializeFramework();
  InitializePictures();
  TOwnedObject<TPicFormatSaveJPEGPlugin> saver(NewObject<TPicFormatSaveJPEGPlugin>());
  saver->SetQuality(80);
  const long before = ResidentKilobytes();
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  bool made = false;
  int width = 0, height = 0;
  try {
    if (mode == "thumbnail") {
      std::unique_ptr<TExtJPEGImage> jpeg;
      std::unique_ptr<TMetafile> metafile;
      TBitmap* loaded = nullptr;
      if (LoadThumbnailJPEG(file, jpeg, kThumbWidth, kThumbHeight))
        loaded = jpeg.get();
      else if (LoadThumbnailMetafile(file, metafile, kThumbWidth, kThumbHeight))
        loaded = metafile.get();
      TOwnedObject<TPictureThumbnailHelper> thumbnail(NewObject<TPictureThumbnailHelper>());
      if (loaded != nullptr) {
        width = loaded->GetWidth();
        height = loaded->GetHeight();
        made = thumbnail->CreateThumbnail(loaded, saver.get(), kThumbWidth, kThumbHeight) && thumbnail->HasData();
      }
    } else {
      TOwnedObject<TBitmap32Imp> bitmap(NewObject<TBitmap32Imp>());
      bitmap->LoadFromFile(file);
      width = bitmap->Width();
      height = bitmap->Height();
      made = width > 0;
    }
  } catch (...) {
    made = false;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d %d %d %.6f %.6f %ld\n", made ? 1 : 0, width, height, seconds, CpuSeconds() - cpu, before);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--case") return RunCase(argv[2], argv[3]);
  if (argc != 1) {
    std::fprintf(stderr, "usage: %s | --case thumbnail|whole file\n", argv[0]);
    return 2;
  }
  std::string folder = (std::filesystem::temp_directory_path() / "bvmetabenchXXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  InitMainThread();
  InitializeFramework();
  InitializePictures();
  MakeFiles(folder);

  std::printf("Each load a process of its own; thumbnails fitted into %d x %d and stored as JPEG, whole loads into a\n"
              "32-bit bitmap as the full-size preview loads; time from the load on, CPU time and peak memory of the\n"
              "program's process (the metafile helper's own process not counted)\n",
              kThumbWidth, kThumbHeight);
  std::printf("%-12s %-9s %7s %13s %9s %9s %11s\n", "file", "load", "bytes", "drawn at", "ms", "CPU ms", "peak MB");
  int status = 0;
  for (const char* file :
       {"picture.jpg", "drawing.wmf", "drawing.emf", "claim.wmf", "claim.emf", "busy.wmf", "busier.wmf"})
    for (const char* mode : {"thumbnail", "whole"}) {
      const std::string path = folder + "/" + file;
      const TProgramRun run = RunProgram({"/proc/self/exe", "--case", mode, path});
      int made = 0, width = 0, height = 0;
      double seconds = 0, cpu = 0;
      long before = 0;
      if (run.ExitCode != 0 || std::sscanf(run.Output.c_str(), "%d %d %d %lf %lf %ld", &made, &width, &height,
                                           &seconds, &cpu, &before) != 6) {
        std::printf("%-12s %-9s failed to run\n", file, mode);
        status = 1;
        continue;
      }
      const std::string size = std::to_string(width) + " x " + std::to_string(height);
      std::printf("%-12s %-9s %7ju %13s %9.1f %9.1f %11.1f%s\n", file, mode,
                  std::uintmax_t(std::filesystem::file_size(path)), size.c_str(), seconds * 1000, cpu * 1000,
                  (run.Usage.ru_maxrss - before) / 1024.0, made ? "" : "  (not made)");
    }
  std::filesystem::remove_all(folder);
  return status;
}
