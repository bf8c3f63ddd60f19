// What one metafile costs, each case a process of its own (this program with
// --case), so that each has its own peak memory.
//
// First, against a picture's thumbnail: timed from the load to the
// thumbnail's JPEG bytes (as the catalog makes them: drawn or decoded at the
// thumbnail's size, fitted into 120 × 90, stored at quality 80) or to the
// 32-bit bitmap of the full-size preview; the processor time and the peak
// memory of the program's own process (the helper's process apart).
//
// Then, against the reference tools on the same file at the same size
// (wmf2gd; emf2svg-conv then rsvg-convert): the whole load as the program
// makes it, the helper's processor time counted with the program's, its
// peak memory (the same drawing asked of it directly, measured as the tools'
// by /usr/bin/time) added to the program's growth above what it took before
// the load (both run at once). A reference tool that runs past a minute is
// stopped.
//
// The files: a 12-megapixel JPEG (the picture to compare with), small WMF and
// EMF drawings of shapes, a bitmap and a word (ordinary), drawings of 100,000
// rectangles (large), and hostile files: headers claiming the largest
// pictures the limits allow (a WMF of 32767 × 8192, an EMF of 16384 × 16384,
// a few hundred bytes each), a WMF whose forged bitmap record libwmf decodes
// for minutes, an EMF of 12,000 texts that all read from one tail of 1 MB
// with counts that run past the file (libemf2svg's conversion ends at the
// first; the helper's check of the texts read each to the tail's end), a WMF
// and an EMF cut in their records and a file of nothing.
//
// Usage: MetafileBench
//        MetafileBench --case thumbnail|whole|metafile file   (one case; prints a line)

#include "bench/BenchPictures.h"
#include "bench/RunProgram.h"
#include "framework/FrameworkUnits.h"
#include "framework/vcl/FileStream.h"
#include "framework/vcl/Metafile.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/ExtJPEG.h"
#include "pictures/JPEGSavePlugin.h"
#include "pictures/JpegCodec.h"
#include "pictures/PicturesUnits.h"
#include "pictures/ThumbnailHelper.h"
#include "platform/MainThread.h"
#include "tests/framework/vcl/MetafileWriter.h"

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
constexpr int kLargeDrawing = 100000;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

double UsageSeconds(const rusage& usage) {
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  return 0;
}

// 12,000 texts (EXTTEXTOUTW) reading from a tail of 512 Ki UTF-16
// characters (a comment record) with counts that run past the file.
std::string SharedTailEmf() {
  TEmfWriter emf(800, 600);
  emf.Font(u"Arial", 24);
  constexpr int kTexts = 12000;
  for (int i = 0; i < kTexts; ++i) emf.TextUnits(20, 20, {'A'}, 0);
  std::string tail;
  PutLE(tail, 1 << 20, 4);
  for (int i = 0; i < (1 << 19); ++i) PutLE(tail, 'x', 2);
  std::string bytes = emf.RecordBytes(70, tail).Bytes();
  const auto field = [&](std::size_t at) {
    return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
           std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
  };
  std::size_t comment = 0;
  for (std::size_t record = 0; record + 8 <= bytes.size(); record += field(record + 4))
    if (field(record) == 70) comment = record;
  for (std::size_t record = 0; record + 8 <= bytes.size(); record += field(record + 4)) {
    if (field(record) != 84) continue;
    std::string fields;
    PutLE(fields, 0xFFFFFFFFu, 4);  // nChars
    PutLE(fields, comment + 12 - record, 4);  // offString
    bytes.replace(record + 44, 8, fields);
  }
  return bytes;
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
  write("large.wmf", BusyDrawing<TWmfWriter>(kLargeDrawing));
  write("large.emf", BusyDrawing<TEmfWriter>(kLargeDrawing));
  write("claim.wmf", LargestClaimWmf());
  write("claim.emf", LargestClaimEmf());
  write("forged.wmf", ReadWholeFile(std::string(BRISVUE_SOURCE_DIR) + "/tests/framework/vcl/MetafileHelperHang.wmf"));
  write("tail.emf", SharedTailEmf());
  const std::string drawing = DrawingWmf(), enhanced = DrawingEmf();
  write("cut.wmf", drawing.substr(0, drawing.size() * 2 / 3));
  write("cut.emf", enhanced.substr(0, enhanced.size() * 2 / 3));
  write("empty.wmf", "");
}

// --case: one load; prints "<made 0/1> <width> <height> <seconds> <CPU
// seconds> <KB before> <KB peak> <helper CPU seconds>".
int RunCase(const std::string& mode, const std::string& file) {
  InitMainThread();
  InitializeFramework();
  InitializePictures();
  TOwnedObject<TPicFormatSaveJPEGPlugin> saver(NewObject<TPicFormatSaveJPEGPlugin>());
  saver->SetQuality(80);
  // The peak from here on.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = StatusKilobytes("VmRSS");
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
    } else if (mode == "metafile") {
      TOwnedObject<TMetafile> metafile(NewObject<TMetafile>());
      metafile->LoadFromStream(std::unique_ptr<TFileStream>(NewObject<TFileStream>(file, fmOpenRead)).get());
      width = metafile->Width();
      height = metafile->Height();
      made = width > 0;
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
  rusage helpers{};
  getrusage(RUSAGE_CHILDREN, &helpers);
  std::printf("%d %d %d %.6f %.6f %ld %ld %.6f\n", made ? 1 : 0, width, height, seconds, CpuSeconds() - cpu, before,
              StatusKilobytes("VmHWM"), UsageSeconds(helpers));
  std::fflush(stdout);
  return 0;
}

struct TCaseResult {
  bool Ran = false;
  int Made = 0, Width = 0, Height = 0;
  double Seconds = 0, Cpu = 0, HelperCpu = 0;
  long Before = 0, Peak = 0;
};

TCaseResult RunCaseProcess(const std::string& mode, const std::string& path) {
  TCaseResult result;
  const TProgramRun run = RunProgram({"/proc/self/exe", "--case", mode, path});
  result.Ran = run.ExitCode == 0 &&
               std::sscanf(run.Output.c_str(), "%d %d %d %lf %lf %ld %ld %lf", &result.Made, &result.Width,
                           &result.Height, &result.Seconds, &result.Cpu, &result.Before, &result.Peak,
                           &result.HelperCpu) == 8;
  return result;
}

// A program's run: its wall time, processor time and peak memory.
struct TToolRun {
  bool Done = false;
  double Seconds = 0, Cpu = 0;
  long PeakKilobytes = 0;
};

// Runs command under /usr/bin/time, which reports the peak of the command
// alone (a child's own peak, as the kernel counts it, starts with what its
// parent held when it was forked), its messages (wmf2gd's progress) going
// nowhere; past a minute it is stopped.
TToolRun RunTool(const std::string& command, const std::string& scratch) {
  TToolRun tool;
  const std::string peakFile = scratch + "/peak.txt";
  const auto start = std::chrono::steady_clock::now();
  const TProgramRun run = RunProgram({"/bin/sh", "-c", "exec /usr/bin/time -q -o '" + peakFile +
                                                           "' -f %M timeout 60 " + command + " >/dev/null 2>&1"});
  tool.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  tool.Done = run.ExitCode == 0;
  tool.Cpu = UsageSeconds(run.Usage);
  std::ifstream(peakFile) >> tool.PeakKilobytes;
  return tool;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The helper the program runs: beside this benchmark.
std::string HelperBesideUs() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "brisvue-metafile").string();
}

// The reference tools on the file at width × height: wmf2gd, or emf2svg-conv
// then rsvg-convert (their times added, the larger peak: they run one after
// the other).
TToolRun RunReference(const std::string& path, bool enhanced, int width, int height, const std::string& scratch) {
  const std::string w = std::to_string(width), h = std::to_string(height);
  if (!enhanced)
    return RunTool("wmf2gd --maxwidth=" + w + " --maxheight=" + h + " --maxsize -o " + Quoted(path + ".ref.png") +
                       " " + Quoted(path),
                   scratch);
  TToolRun converted = RunTool("emf2svg-conv -i " + Quoted(path) + " -o " + Quoted(path + ".ref.svg"), scratch);
  if (!converted.Done) return converted;
  const TToolRun drawn = RunTool(
      "rsvg-convert -w " + w + " -h " + h + " -o " + Quoted(path + ".ref.png") + " " + Quoted(path + ".ref.svg"),
      scratch);
  converted.Done = drawn.Done;
  converted.Seconds += drawn.Seconds;
  converted.Cpu += drawn.Cpu;
  converted.PeakKilobytes = std::max(converted.PeakKilobytes, drawn.PeakKilobytes);
  return converted;
}

int ThumbnailTable(const std::string& folder) {
  std::printf("Each load a process of its own; thumbnails fitted into %d x %d and stored as JPEG, whole loads into a\n"
              "32-bit bitmap as the full-size preview loads; time from the load on, CPU time and peak memory of the\n"
              "program's process (the metafile helper's own process not counted)\n",
              kThumbWidth, kThumbHeight);
  std::printf("%-12s %-9s %9s %13s %9s %9s %11s\n", "file", "load", "bytes", "drawn at", "ms", "CPU ms", "peak MB");
  int status = 0;
  for (const char* file : {"picture.jpg", "drawing.wmf", "drawing.emf", "claim.wmf", "claim.emf", "large.wmf"})
    for (const char* mode : {"thumbnail", "whole"}) {
      const std::string path = folder + "/" + file;
      const TCaseResult run = RunCaseProcess(mode, path);
      if (!run.Ran) {
        std::printf("%-12s %-9s failed to run\n", file, mode);
        status = 1;
        continue;
      }
      const std::string size = std::to_string(run.Width) + " x " + std::to_string(run.Height);
      std::printf("%-12s %-9s %9ju %13s %9.1f %9.1f %11.1f%s\n", file, mode,
                  std::uintmax_t(std::filesystem::file_size(path)), size.c_str(), run.Seconds * 1000, run.Cpu * 1000,
                  (run.Peak - run.Before) / 1024.0, run.Made ? "" : "  (not made)");
    }
  return status;
}

int ReferenceTable(const std::string& folder) {
  std::printf("\nThe metafile's load (program and helper together, into the program's 24-bit picture) against the\n"
              "reference tools at the same size; ms wall time, CPU ms, peak MB (program above its idle size plus the\n"
              "helper; the tools' largest), the ratios of ours to theirs, and the program's own growth in MB\n");
  std::printf("%-12s %13s %9s %9s %9s %9s %9s %9s %7s %7s %7s\n", "file", "drawn at", "ours ms", "CPU ms", "MB",
              "tools ms", "CPU ms", "MB", "time x", "mem x", "own MB");
  int status = 0;
  for (const char* file : {"drawing.wmf", "drawing.emf", "large.wmf", "large.emf", "claim.wmf", "claim.emf",
                           "forged.wmf", "tail.emf", "cut.wmf", "cut.emf", "empty.wmf"}) {
    const std::string path = folder + "/" + file;
    const TCaseResult ours = RunCaseProcess("metafile", path);
    if (!ours.Ran) {
      std::printf("%-12s failed to run\n", file);
      status = 1;
      continue;
    }
    const bool enhanced = std::string(file).find(".emf") != std::string::npos;
    // The helper's own peak: the same drawing asked of it directly (spawned
    // by the program it would count the program's memory as its own).
    const TToolRun helper = RunTool(Quoted(HelperBesideUs()) + (enhanced ? " emf" : " wmf") + " 0 0 fit < " + Quoted(path),
                                    folder);
    // The tools at our size, or at the file's own when ours drew nothing
    // (the tools then mostly refuse it too).
    const TToolRun tools =
        RunReference(path, enhanced, ours.Made ? ours.Width : 200, ours.Made ? ours.Height : 150, folder);
    const double oursMegabytes = (ours.Peak - ours.Before + helper.PeakKilobytes) / 1024.0;
    const double toolsMegabytes = tools.PeakKilobytes / 1024.0;
    const std::string size =
        ours.Made ? std::to_string(ours.Width) + " x " + std::to_string(ours.Height) : std::string("not drawn");
    std::printf("%-12s %13s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %7.2f %7.2f %7.1f%s\n", file, size.c_str(),
                ours.Seconds * 1000, (ours.Cpu + ours.HelperCpu) * 1000, oursMegabytes, tools.Seconds * 1000,
                tools.Cpu * 1000, toolsMegabytes, ours.Seconds / std::max(tools.Seconds, 1e-3),
                oursMegabytes / std::max(toolsMegabytes, 1e-3), (ours.Peak - ours.Before) / 1024.0,
                tools.Done ? "" : "  (tools failed or stopped)");
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--case") return RunCase(argv[2], argv[3]);
  if (argc != 1) {
    std::fprintf(stderr, "usage: %s | --case thumbnail|whole|metafile file\n", argv[0]);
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
  int status = ThumbnailTable(folder);
  status |= ReferenceTable(folder);
  std::filesystem::remove_all(folder);
  return status;
}
