// The browser's folder visit as the user meets it: a folder of 12-megapixel
// JPEGs (or, for memory, many small ones) chosen in the browser application
// (headless, no views), cold and warm, against vipsthumbnail over the same
// files.
//
//   cold:  an empty thumbnail cache (a temporary cache folder, per-folder
//          storage off); timed until the scan has listed every file, the one
//          thumbnail thread has made every thumbnail it can and the cache is
//          saved.
//   warm:  a fresh process over the same folder and cache: the scan applies
//          the cached thumbnails, the thumbnail thread has nothing to make;
//          timed through the same steps, the save included.
//   vips:  `vipsthumbnail -s 120` with VIPS_CONCURRENCY=1 over the same
//          files, writing JPEGs at the catalog's quality without metadata.
//
// Like with like: every side is a whole process of its own (the browser side
// is this program with --scan), timed from its start to its end, and counts
// only the thumbnails it made (vips: the files it wrote; cold: the thumbnail
// thread's; warm: the objects that show a thumbnail without the thread
// making one). The files are read once before any side runs, so all read
// from the page cache. The browser side also reports its own phases (start-up,
// the folder visit, the save), which the warm-against-cold ratio is given on
// too, since start-up is the same fixed cost in both. Its peak memory is also
// given per file beyond that of the same process over an empty folder.
//
// Usage: BrowserScanBench folder [runs]   (each side runs runs times, 1 by
//            default; its median run is shown)
//        BrowserScanBench --make count folder [jobs [width height]]   (writes
//            the missing picture-NNNN.jpg, 0 <= N < count, 4000 × 3000 unless
//            given, in jobs processes)
//        BrowserScanBench --scan folder stateFolder   (the browser side once;
//            stateFolder holds its settings and its thumbnail cache)

#include "BenchPictures.h"
#include "BenchTiming.h"
#include "RunProgram.h"
#include "browser/application/BaseSlideShowMainApplication.h"
#include "browser/application/BrowserMainApplication.h"
#include "browser/scan/BrowserThread.h"
#include "browser/services/HostServices.h"
#include "browser/startup/BrowserUnits.h"
#include "framework/AfterInitializationInt.h"
#include "framework/FrameworkUnits.h"
#include "framework/ui/FrameworkUiUnits.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/WholeFile.h"
#include "pictures/JpegCodec.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "platform/StringConv.h"
#include "slideshow/FileKinds.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectInterfaces.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/ui/SlideshowUiUnits.h"
#include "views/ViewsUnits.h"
#include "views/settings/ThumbnailCachingProperties.h"

#include <QApplication>

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The catalog's thumbnail: fitted into 120 × 90, stored as a JPEG at quality 80.
constexpr int kThumbnailSize = 120;
constexpr int kThumbnailQuality = 80;
// A side that has not finished by then has hung.
constexpr auto kScanTimeout = std::chrono::minutes(30);

double CpuSeconds(const rusage& usage) {
  return double(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec * 1e-6 + double(usage.ru_stime.tv_sec) +
         usage.ru_stime.tv_usec * 1e-6;
}

std::string PictureName(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "picture-%04d.jpg", n);
  return name;
}

// --- the files ---

// A picture (4000 × 3000 by default) with gradients, edges and noise, so the
// decoder has real work; each file a little different. Makes the missing
// files from first on, every step-th. Each is written under a temporary name
// and renamed, so an interrupted run leaves no half file to be taken for a
// made one. False when a file could not be written.
bool MakeFiles(int count, const std::string& folder, int first, int step, int width, int height) {
  TOwnedObject<TBitmap> picture(NewObject<TBitmap>());
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(width, height);
  TJpegEncodeSettings settings;
  settings.Quality = 90;
  for (int n = first; n < count; n += step) {
    const fs::path file = fs::path(folder) / PictureName(n);
    if (fs::exists(file)) continue;
    PaintBenchPicture(*picture, n);
    const fs::path part = file.string() + ".part";
    std::ofstream out(part, std::ios::binary);
    out << EncodeJpeg(*picture, settings);
    out.close();
    std::error_code error;
    if (!out || (fs::rename(part, file, error), error)) {
      std::fprintf(stderr, "could not write %s\n", file.c_str());
      fs::remove(part, error);
      return false;
    }
  }
  return true;
}

// The missing files, made by jobs processes of this program side by side.
int MakeFilesInProcesses(int count, const std::string& folder, int jobs, int width, int height) {
  fs::create_directories(folder);
  jobs = std::max(1, std::min(jobs, count));
  std::vector<std::thread> workers;
  std::vector<int> exitCodes(jobs, -1);
  for (int k = 0; k < jobs; ++k) {
    workers.emplace_back([&, k] {
      exitCodes[k] = RunProgram({"/proc/self/exe", "--make-part", std::to_string(count), folder, std::to_string(k),
                                 std::to_string(jobs), std::to_string(width), std::to_string(height)})
                         .ExitCode;
    });
  }
  for (std::thread& worker : workers) worker.join();
  return std::all_of(exitCodes.begin(), exitCodes.end(), [](int code) { return code == 0; }) ? 0 : 1;
}

// --- the browser side (--scan) ---

// The browser application counting the thumbnails its thumbnail thread hands
// back, and when the batches and thumbnails arrive (seconds since VisitStart).
// It also keeps, as they come, the objects that hold a thumbnail (from the
// cache with their batch, or made by the thread), so that the completion
// check costs next to nothing however many files there are: the benchmark
// measures the program, not itself.
class TBenchBrowserApplication : public TBrowserMainApplication {
  BV_CLASS(TBenchBrowserApplication, TBrowserMainApplication)
public:
  using TBrowserMainApplication::TBrowserMainApplication;

  void MergeBatch(TBrowserThread* sender, const std::string& folder, TSlideShowObjectList* batch) override {
    std::vector<TObjectSerial> cached;
    if (batch)
      for (std::int32_t i = 0; i < batch->GetCount(); ++i)
        if (HoldsThumbnail(batch->Items(i))) cached.push_back(batch->Items(i)->GetSerial());
    TBrowserMainApplication::MergeBatch(sender, folder, batch);
    // Only what went in counts (a stale batch is dropped).
    for (TObjectSerial serial : cached)
      if (ObjectInSlideShow(serial)) FWithThumbnail.insert(serial);
    ++Batches;
    LastBatch = Since(VisitStart);
  }
  void ThumbnailReady(TObjectSerial objectSerial, TSlideShowObject* workCopy) override {
    if (workCopy) CountMade();
    TBrowserMainApplication::ThumbnailReady(objectSerial, workCopy);
    NoteThumbnail(objectSerial);
  }
  void ThumbnailThreadStopped(TObjectSerial currentSerial, TSlideShowObject* workCopy, bool done, bool finished,
                              TSlideShowObject*& next) override {
    if (done && workCopy) CountMade();
    TBrowserMainApplication::ThumbnailThreadStopped(currentSerial, workCopy, done, finished, next);
    NoteThumbnail(currentSerial);
  }

  // The top-level objects and how many of them hold a thumbnail, counted
  // over the whole list.
  void CountObjects(int& objects, int& withThumbnail) {
    objects = withThumbnail = 0;
    TSlideShow* show = GetSlideShow();
    if (!show) return;
    TSlideShowObjectList* list = show->Objects();
    for (std::int32_t i = 0; i < list->GetCount(); ++i) {
      ++objects;
      if (HoldsThumbnail(list->Items(i))) ++withThumbnail;
    }
  }

  // Whether every top-level object holds a thumbnail, from what was noted
  // as it came; only a claim of completeness is confirmed by a full count,
  // which also sets the noted objects right when they went astray.
  bool AllHoldThumbnails(int& objects, int& withThumbnail) {
    TSlideShow* show = GetSlideShow();
    objects = show ? show->Objects()->GetCount() : 0;
    withThumbnail = static_cast<int>(FWithThumbnail.size());
    if (withThumbnail < objects) return false;
    CountObjects(objects, withThumbnail);
    if (withThumbnail == objects) return true;
    FWithThumbnail.clear();
    TSlideShowObjectList* list = show->Objects();
    for (std::int32_t i = 0; i < list->GetCount(); ++i)
      if (HoldsThumbnail(list->Items(i))) FWithThumbnail.insert(list->Items(i)->GetSerial());
    return false;
  }

  BenchClock::time_point VisitStart = BenchClock::now();
  int Made = 0, Batches = 0;
  double LastBatch = 0, FirstMade = 0, LastMade = 0;

private:
  static double Since(BenchClock::time_point start) { return MillisecondsSince(start) / 1000; }
  static bool HoldsThumbnail(TSlideShowObject* obj) {
    IPtr<IThumbnail> thumbnail = Query<IThumbnail>(static_cast<ISlideShowObject*>(obj));
    return thumbnail && thumbnail->HasThumbnail();
  }
  void NoteThumbnail(TObjectSerial serial) {
    if (TSlideShowObject* obj = ObjectInSlideShow(serial))
      if (HoldsThumbnail(obj)) FWithThumbnail.insert(serial);
  }
  void CountMade() {
    if (Made++ == 0) FirstMade = Since(VisitStart);
    LastMade = Since(VisitStart);
  }

  std::unordered_set<TObjectSerial> FWithThumbnail;
};

void SetEnvironmentFolder(const char* name, const fs::path& folder) {
  fs::create_directories(folder);
  setenv(name, folder.c_str(), 1);
}

// Visits the folder once, headless, and prints
//   objects <top-level objects>
//   thumbnails <objects holding a thumbnail at the end>
//   made <thumbnails the thumbnail thread made>
//   start <s> visit <s> save <s>   (start-up; the folder from SetFolder until
//                                   every thumbnail is there; the cache save)
//   batches <n> last <s> made from <s> to <s> thread <s>
//                                  (seconds into the visit: the last batch,
//                                   the first and last thumbnail made, the
//                                   thumbnail thread's end)
int RunScan(int& argc, char** argv, const std::string& folderArgument, const std::string& stateFolder) {
  const BenchClock::time_point started = BenchClock::now();
  // Settings, recent lists, undo files and caches all go below the state
  // folder; the thumbnail cache is its "cache" folder.
  const fs::path state = fs::absolute(stateFolder);
  SetEnvironmentFolder("BRISVUE_REGISTRY_DIR", state / "registry");
  SetEnvironmentFolder("XDG_CONFIG_HOME", state / "config");
  SetEnvironmentFolder("XDG_DATA_HOME", state / "data");
  SetEnvironmentFolder("XDG_CACHE_HOME", state / "xdg-cache");
  SetEnvironmentFolder("TMPDIR", state / "tmp");
  SetEnvironmentFolder("XDG_RUNTIME_DIR", state / "runtime");
  fs::permissions(state / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  const fs::path cacheFolder = state / "cache";
  fs::create_directories(cacheFolder);
  std::string folder = fs::absolute(folderArgument).lexically_normal().string();
  if (folder.empty() || folder.back() != '/') folder += '/';

  InitMainThread();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
  InitializeFrameworkUi();
  InitializeSlideshowUi();
  InitializeViews();
  InitializeBrowser();
  InitializeHostServices();
  GetAfterInitialization()->Execute(true);
  BuildExtensionClassTable();

  TThumbnailCachingProperties* caching = RegisterThumbnailCachingProperties();
  caching->CachingActive = true;
  caching->StorePerFolder = 0;
  caching->CacheFolder = cacheFolder.string() + "/";

  int result = 0;
  {
    IPtr<TBenchBrowserApplication> browser = MakeRef<TBenchBrowserApplication>();
    browser->SetSlideShow(nullptr);
    const double startSeconds = std::chrono::duration<double>(BenchClock::now() - started).count();

    int objects = 0, withThumbnail = 0;
    const BenchClock::time_point visitStart = BenchClock::now();
    browser->VisitStart = visitStart;
    browser->SetFolder(folder, true);
    // Done when the scan has handed over its last batch and the thumbnail
    // thread has run out of objects (or every object holds a thumbnail, so
    // there is nothing left for it). The last batch restarts the thumbnail
    // thread in the same main-thread call that merges it.
    // The check runs every few milliseconds, in the main thread.
    const bool finished = WaitDrainingFor(
        [&] {
          TBrowserThread* scan = browser->GetScanThread();
          if (scan && !scan->Finished()) return false;
          if (!browser->ThumbnailThreadsRunning()) return true;
          return browser->AllHoldThumbnails(objects, withThumbnail);
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(kScanTimeout));
    const double visitSeconds = MillisecondsSince(visitStart) / 1000;

    const BenchClock::time_point saveStart = BenchClock::now();
    browser->SaveThumbnailCache();
    const double saveSeconds = MillisecondsSince(saveStart) / 1000;

    // Every object shows its thumbnail now, but the thumbnail thread may
    // still be walking the objects: when it runs out tells whether it did
    // work nobody waited for.
    WaitDrainingFor([&] { return !browser->ThumbnailThreadsRunning(); },
                    std::chrono::duration_cast<std::chrono::milliseconds>(kScanTimeout));
    const double threadSeconds = MillisecondsSince(visitStart) / 1000;

    browser->CountObjects(objects, withThumbnail);
    std::printf("objects %d\nthumbnails %d\nmade %d\nstart %.6f visit %.6f save %.6f\n", objects, withThumbnail,
                browser->Made, startSeconds, visitSeconds, saveSeconds);
    std::printf("batches %d last %.6f made from %.6f to %.6f thread %.6f\n", browser->Batches, browser->LastBatch,
                browser->FirstMade, browser->LastMade, threadSeconds);
    std::fflush(stdout);
    if (!finished) {
      std::fprintf(stderr, "the folder visit did not finish (%d objects, %d with a thumbnail)\n", objects,
                   withThumbnail);
      result = 1;
    }
    browser->StopThumbnailThreads();
    browser = nullptr;
  }
  EndLoop();
  FinalizeHostServices();
  FinalizeBrowser();
  FinalizeViews();
  FinalizeSlideshowUi();
  FinalizeFrameworkUi();
  FinalizeSlideshow();
  FinalizePictures();
  FinalizeFramework();
  return result;
}

// --- the driver ---

struct TSideResult {
  bool Ran = false;
  int Made = 0;           // thumbnails the side made (warm: showed from the cache)
  double Wall = 0;        // the whole process, seconds
  double Cpu = 0;         // the whole process, all threads, seconds
  long PeakKB = 0;
  // The browser side's own report.
  int Objects = 0, Thumbnails = 0, ThreadMade = 0, Batches = 0;
  double Start = 0, Visit = 0, Save = 0, LastBatch = 0, FirstMade = 0, LastMade = 0, ThreadEnd = 0;
};

TSideResult RunBrowserSide(const std::string& folder, const std::string& stateFolder) {
  TSideResult side;
  const BenchClock::time_point start = BenchClock::now();
  const TProgramRun run = RunProgram({"/proc/self/exe", "--scan", folder, stateFolder});
  side.Wall = MillisecondsSince(start) / 1000;
  side.Cpu = CpuSeconds(run.Usage);
  side.PeakKB = run.Usage.ru_maxrss;
  std::istringstream lines(run.Output);
  std::string line;
  int fields = 0;
  while (std::getline(lines, line)) {
    if (std::sscanf(line.c_str(), "objects %d", &side.Objects) == 1) ++fields;
    if (std::sscanf(line.c_str(), "thumbnails %d", &side.Thumbnails) == 1) ++fields;
    if (std::sscanf(line.c_str(), "made %d", &side.ThreadMade) == 1) ++fields;
    if (std::sscanf(line.c_str(), "start %lf visit %lf save %lf", &side.Start, &side.Visit, &side.Save) == 3) ++fields;
    if (std::sscanf(line.c_str(), "batches %d last %lf made from %lf to %lf thread %lf", &side.Batches,
                    &side.LastBatch, &side.FirstMade, &side.LastMade, &side.ThreadEnd) == 5)
      ++fields;
  }
  side.Ran = run.ExitCode == 0 && fields == 5;
  return side;
}

TSideResult RunVipsSide(const std::vector<std::string>& files, const std::string& outputFolder) {
  TSideResult side;
  fs::create_directories(outputFolder);
  std::vector<std::string> args = {"vipsthumbnail", "-s", std::to_string(kThumbnailSize), "-o",
                                   outputFolder + "/%s.jpg[Q=" + std::to_string(kThumbnailQuality) + ",strip]"};
  args.insert(args.end(), files.begin(), files.end());
  setenv("VIPS_CONCURRENCY", "1", 1);
  const BenchClock::time_point start = BenchClock::now();
  const TProgramRun run = RunProgram(args);
  side.Wall = MillisecondsSince(start) / 1000;
  side.Cpu = CpuSeconds(run.Usage);
  side.PeakKB = run.Usage.ru_maxrss;
  // It goes on past a file it cannot read (and then exits with 1): what it
  // wrote counts.
  side.Ran = run.ExitCode >= 0;
  for (const std::string& file : files) {
    std::error_code error;
    const fs::path made = fs::path(outputFolder) / (fs::path(file).stem().string() + ".jpg");
    if (fs::file_size(made, error) > 0 && !error) ++side.Made;
  }
  return side;
}

// The run with the median wall-clock time; a failed run counts as the
// slowest, and the result is a failure when any run failed.
TSideResult MedianRun(std::vector<TSideResult> runs) {
  const bool allRan = std::all_of(runs.begin(), runs.end(), [](const TSideResult& r) { return r.Ran; });
  std::sort(runs.begin(), runs.end(), [](const TSideResult& a, const TSideResult& b) {
    return a.Ran != b.Ran ? a.Ran : a.Wall < b.Wall;
  });
  TSideResult median = runs[runs.size() / 2];
  median.Ran = allRan;
  return median;
}

void PrintSide(const char* label, const TSideResult& side) {
  std::printf("  %-5s %8.1f files/s, %7.2f ms CPU per file  (%d made, %.2f s, %.2f s CPU, peak %.0f MB)\n", label,
              side.Wall > 0 ? side.Made / side.Wall : 0.0, side.Made ? 1000 * side.Cpu / side.Made : 0.0, side.Made,
              side.Wall, side.Cpu, side.PeakKB / 1024.0);
}

// The peak memory a browser side needs per listed file beyond the same
// process over an empty folder.
void PrintMemoryPerFile(const TSideResult& side, const TSideResult& empty) {
  if (!empty.Ran || side.Objects <= 0) return;
  std::printf("        peak %.1f MB, %.2f KB per file beyond the empty program's %.1f MB\n", side.PeakKB / 1024.0,
              double(side.PeakKB - empty.PeakKB) / side.Objects, empty.PeakKB / 1024.0);
}

void PrintBrowserPhases(const TSideResult& side) {
  std::printf("        start-up %.3f s, folder visit %.3f s, cache save %.3f s; %d objects, %d with a thumbnail, "
              "%d made by the thumbnail thread\n",
              side.Start, side.Visit, side.Save, side.Objects, side.Thumbnails, side.ThreadMade);
  std::printf("        %d batches, the last at %.3f s", side.Batches, side.LastBatch);
  if (side.ThreadMade > 0)
    std::printf("; thumbnails made from %.3f s to %.3f s of the visit", side.FirstMade, side.LastMade);
  std::printf("; the thumbnail thread ended at %.3f s\n", side.ThreadEnd);
}

int RunDriver(const std::string& folder, int runs) {
  const std::vector<std::string> files = JpegFiles(folder);
  if (files.empty()) {
    std::fprintf(stderr, "no JPEG files in %s\n", folder.c_str());
    return 1;
  }
  ReadIntoPageCache(files);
  std::string work = (fs::temp_directory_path() / "brisvue-scan-XXXXXX").string();
  if (!mkdtemp(work.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const int count = int(files.size());
  std::printf("%d JPEG files (%s), thumbnails fitted into %dx%d at JPEG quality %d\n", count, folder.c_str(),
              kThumbnailSize, kThumbnailSize * 3 / 4, kThumbnailQuality);
  std::printf("each side a whole process, timed from its start to its end; one thumbnail thread, VIPS_CONCURRENCY=1\n");

  // Each run: the browser over an empty folder (what the program needs
  // without files), vipsthumbnail, then the browser cold with an empty cache,
  // then warm from that cache. A side's figures are those of its run with the
  // median wall-clock time.
  std::vector<TSideResult> emptyRuns, vipsRuns, coldRuns, warmRuns;
  for (int run = 0; run < runs; ++run) {
    const std::string number = std::to_string(run);
    const std::string emptyFolder = work + "/empty-folder-" + number;
    fs::create_directories(emptyFolder);
    emptyRuns.push_back(RunBrowserSide(emptyFolder, work + "/empty-" + number));
    vipsRuns.push_back(RunVipsSide(files, work + "/vips-" + number));
    const std::string state = work + "/browser-" + number;
    TSideResult cold = RunBrowserSide(folder, state);
    cold.Made = cold.ThreadMade;
    coldRuns.push_back(cold);
    TSideResult warm = RunBrowserSide(folder, state);
    // Only the thumbnails that came from the cache count.
    warm.Made = warm.Thumbnails - warm.ThreadMade;
    warmRuns.push_back(warm);
  }
  const TSideResult empty = MedianRun(emptyRuns), vips = MedianRun(vipsRuns), cold = MedianRun(coldRuns),
                    warm = MedianRun(warmRuns);
  if (runs > 1) std::printf("the median of %d runs per side\n", runs);

  int exitCode = 0;
  if (!vips.Ran) std::printf("  vipsthumbnail did not run: no comparison\n");
  else PrintSide("vips:", vips);
  if (!cold.Ran) {
    std::printf("  cold: the browser side failed\n");
    exitCode = 1;
  } else {
    PrintSide("cold:", cold);
    PrintBrowserPhases(cold);
    PrintMemoryPerFile(cold, empty);
  }
  if (!warm.Ran) {
    std::printf("  warm: the browser side failed\n");
    exitCode = 1;
  } else {
    PrintSide("warm:", warm);
    PrintBrowserPhases(warm);
    PrintMemoryPerFile(warm, empty);
  }

  if (cold.Ran && cold.Made > 0 && vips.Ran && vips.Made > 0) {
    const double wallRatio = (cold.Made / cold.Wall) / (vips.Made / vips.Wall);
    const double cpuRatio = (cold.Made / cold.Cpu) / (vips.Made / vips.Cpu);
    std::printf("  cold / vipsthumbnail: %.2f x the files per second, %.2f x the files per CPU second (aim >= 1.5)\n",
                wallRatio, cpuRatio);
  }
  if (cold.Ran && warm.Ran && cold.Made > 0 && warm.Made > 0) {
    // Seconds per file of cold over those of warm.
    auto faster = [&](double coldSeconds, double warmSeconds) {
      return warmSeconds > 0 ? (coldSeconds / cold.Made) / (warmSeconds / warm.Made) : 0.0;
    };
    std::printf("  warm / cold per file (aim >= 100): %.1f x faster as whole processes, %.1f x for the folder visit "
                "and the save, %.1f x for the folder visit alone\n",
                faster(cold.Wall, warm.Wall), faster(cold.Visit + cold.Save, warm.Visit + warm.Save),
                faster(cold.Visit, warm.Visit));
  }
  if (warm.Ran && warm.ThreadMade > 0)
    std::printf("  the warm visit had %d thumbnails made by the thumbnail thread\n", warm.ThreadMade);

  std::error_code error;
  fs::remove_all(work, error);
  return exitCode;
}

// The modes by their arguments.
int Main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--make" && (argc == 4 || argc == 5 || argc == 7)) {
    const int width = argc == 7 ? std::atoi(argv[5]) : 4000, height = argc == 7 ? std::atoi(argv[6]) : 3000;
    if (width < 1 || height < 1) return 2;
    return MakeFilesInProcesses(std::atoi(argv[2]), argv[3], argc >= 5 ? std::atoi(argv[4]) : 3, width, height);
  }
  if (mode == "--make-part" && argc == 8) {
    return MakeFiles(std::atoi(argv[2]), argv[3], std::atoi(argv[4]), std::max(1, std::atoi(argv[5])),
                     std::atoi(argv[6]), std::atoi(argv[7]))
               ? 0
               : 1;
  }
  if (mode == "--scan" && argc == 4) {
    int qtArgc = 1;
    return RunScan(qtArgc, argv, argv[2], argv[3]);
  }
  const int runs = argc == 3 ? std::atoi(argv[2]) : 1;
  if (argc < 2 || argc > 3 || mode.rfind("--", 0) == 0 || runs < 1) {
    std::fprintf(stderr,
                 "usage: %s folder [runs] | --make count folder [jobs [width height]] | --scan folder stateFolder\n",
                 argv[0]);
    return 2;
  }
  return RunDriver(argv[1], runs);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    // A folder that cannot be listed or made.
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
