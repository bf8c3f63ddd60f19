// The search over slideshow files below a folder, against find(1) over the
// same tree, in the same run.
//
//   walk:   the search's listing of the "*.qelt"/"*.qelk" names below the
//           folder (sorted, each once), in this process.
//   find:   `find DIR ( -iname '*.qelt' -o -iname '*.qelk' )`, a process of
//           its own, its output read through a pipe.
//   search: the whole search as the dialog runs it: the worker lists and
//           reads the files, the main thread loads each slideshow, searches
//           it and groups the hits; given whole and per file.
//
// Each side runs once untimed to warm the page cache, then `runs` times; the
// median run is shown. The walk aims at no more than 1.5 × find.
//
// Usage: SearchBench --make folder [folders files documents]
//            (writes the tree unless it is there: folders nested three deep,
//            files empty non-document files spread over them, documents small
//            slideshow files with keywords; 3000, 30000 and 300 by default)
//        SearchBench folder [runs]   (5 runs by default)

#include "BenchTiming.h"
#include "RunProgram.h"
#include "browser/startup/BrowserUnits.h"
#include "framework/FrameworkUnits.h"
#include "framework/ui/FrameworkUiUnits.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/ui/SlideshowUiUnits.h"
#include "views/ViewsUnits.h"
#include "views/search/SearchPropertiesUnit.h"
#include "views/search/SimpleSearchUnit.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const char* const kSearchBenchKeywords[] = {"Strand Meer", "Berg Wald", "Stadt Nacht", "Hafen Boot"};

// The sub-folder of number i: three levels, so the tree is wide and deep.
fs::path SearchBenchFolder(const fs::path& root, int i) {
  return root / ("a" + std::to_string(i % 10)) / ("b" + std::to_string(i % 100)) / ("c" + std::to_string(i));
}

bool MakeSearchBenchTree(const fs::path& root, int folders, int files, int documents) {
  if (fs::exists(root / "complete")) return true;
  for (int i = 0; i < folders; ++i) fs::create_directories(SearchBenchFolder(root, i));
  for (int i = 0; i < files; ++i) {
    const char* extension = i % 3 == 0 ? ".jpg" : i % 3 == 1 ? ".txt" : ".qeltx";
    std::ofstream(SearchBenchFolder(root, i % folders) / ("file" + std::to_string(i) + extension));
  }
  for (int i = 0; i < documents; ++i) {
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    for (int j = 0; j < 8; ++j) {
      auto* picture = NewObject<TPicSlideShowObject>();
      picture->SetFileName("/pictures/p" + std::to_string(i) + "-" + std::to_string(j) + ".jpg");
      picture->SetKeywords(kSearchBenchKeywords[(i + j) % 4]);
      show->Objects()->Add(picture);
    }
    const char* extension = i % 10 == 0 ? ".QELK" : ".qelt";
    const fs::path file = SearchBenchFolder(root, (i * 7) % folders) / ("show" + std::to_string(i) + extension);
    if (!show->SaveSlideShowToFile(file.string())) {
      std::fprintf(stderr, "cannot write %s\n", file.c_str());
      return false;
    }
  }
  std::ofstream(root / "complete") << "made\n";
  return true;
}

int RunSearchBench(const std::string& folder, int runs) {
  std::size_t walked = 0;
  const TTiming walk = MedianTiming(runs, [&] {
    walked = CollectSearchFiles(ssFolder, folder + "/", std::string()).size();
    return walked > 0;
  });
  std::size_t found = 0;
  const TTiming find = MedianTiming(runs, [&] {
    const TProgramRun run = RunProgram({"find", folder, "(", "-iname", "*.qelt", "-o", "-iname", "*.qelk", ")"});
    found = 0;
    for (char c : run.Output) found += c == '\n';
    return run.ExitCode == 0;
  });
  int hits = 0;
  int searched = 0;
  TOwnedObject<TSearchProperties> settings(NewObject<TSearchProperties>());
  settings->SearchScope = ssFolder;
  settings->SearchFolder = folder + "/";
  settings->SearchText = "strand";
  settings->SearchOptions = 0;
  const TTiming search = MedianTiming(runs, [&] {
    TSearchRun run(*settings, nullptr);
    run.StartFileSearch();
    WaitDraining([&] { return !run.Running(); });
    hits = run.HitCount();
    searched = run.FilesSearched();
    return searched > 0;
  });
  if (walk.Failed() || find.Failed() || search.Failed()) {
    std::fprintf(stderr, "a side failed (walk %zu files, find %zu, search %d)\n", walked, found, searched);
    return 1;
  }
  std::printf("files: walk %zu, find %zu; search: %d files, %d hits\n", walked, found, searched, hits);
  std::printf("walk    %9.1f ms wall %9.1f ms cpu\n", walk.Wall, walk.Cpu);
  std::printf("find    %9.1f ms wall (a process of its own)\n", find.Wall);
  std::printf("search  %9.1f ms wall %9.1f ms cpu, %.3f ms per file\n", search.Wall, search.Cpu,
              search.Wall / double(searched));
  std::printf("walk / find = %.2f (aim: <= 1.5)\n", walk.Wall / find.Wall);
  return walked == found ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  InitMainThread();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
  InitializeFrameworkUi();
  InitializeSlideshowUi();
  InitializeViews();
  InitializeBrowser();
  int result = 2;
  if (argc >= 3 && std::string(argv[1]) == "--make") {
    const int folders = argc > 3 ? std::atoi(argv[3]) : 3000;
    const int files = argc > 4 ? std::atoi(argv[4]) : 30000;
    const int documents = argc > 5 ? std::atoi(argv[5]) : 300;
    result = folders > 0 && files >= 0 && documents > 0 && MakeSearchBenchTree(argv[2], folders, files, documents)
                 ? 0
                 : 1;
  } else if (argc >= 2) {
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    result = RunSearchBench(fs::absolute(argv[1]).lexically_normal().string(), runs > 0 ? runs : 1);
  } else {
    std::fprintf(stderr, "usage: SearchBench --make folder [folders files documents] | SearchBench folder [runs]\n");
  }
  FinalizeBrowser();
  FinalizeViews();
  FinalizeSlideshowUi();
  FinalizeFrameworkUi();
  FinalizeSlideshow();
  FinalizePictures();
  FinalizeFramework();
  return result;
}
