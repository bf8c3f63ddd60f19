// The CD/DVD wizard's folder sequence over a show of a few hundred pictures,
// copying and packing, against `cp -r` of the same files in the same run.
// Aim: within 1.5 × of the copy. Writing an image or a disc is xorriso's own
// time and is not measured.
//
// Usage: CDWizardBench [picture count, default 300] [kilobytes each, default 200]

#include "BenchTiming.h"
#include "RunProgram.h"

#include "browser/services/HostServices.h"
#include "browser/startup/BrowserUnits.h"
#include "framework/CDWizardInt.h"
#include "framework/ErrorCounterImp.h"
#include "framework/FrameworkUnits.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/ui/FrameworkUiUnits.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/ui/SlideshowUiUnits.h"
#include "views/ViewsUnits.h"
#include "views/wizards/CDWizardUnit.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// Files with a JPEG start and noise after it: the wizard copies bytes and
// never decodes them.
void MakeCDBenchPictures(const fs::path& folder, int count, int kilobytes) {
  fs::create_directories(folder);
  std::mt19937 random(7);
  std::string bytes(static_cast<std::size_t>(kilobytes) * 1024, '\0');
  for (int i = 0; i < count; ++i) {
    for (char& c : bytes) c = static_cast<char>(random());
    bytes[0] = static_cast<char>(0xFF);
    bytes[1] = static_cast<char>(0xD8);
    char name[32];
    std::snprintf(name, sizeof name, "bild%04d.jpg", i);
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
}

// One run of the wizard into a fresh output folder; false on any report.
bool RunCDBenchWizard(TSlideShow* show, const fs::path& output, std::uint8_t pack) {
  fs::remove_all(output);
  IPtr<ICDWizard> wizard = TryCreateInterface<ICDWizard>();
  if (!wizard) return false;
  IPtr<IErrorCounter> errors(NewObject<TErrorCounterImp>());
  wizard->SetErrorCounter(errors.get());
  wizard->SetOutputFolder(output.string());
  wizard->SetCopyPlayer(false);
  Query<ICDWizardSettings>(wizard)->SetPackFiles(pack);
  wizard->SetSlideShow(static_cast<ISlideShowSelf*>(show));
  wizard->Execute();
  return !errors->HasErrors();
}

int Main(int count, int kilobytes) {
  char pattern[] = "/tmp/bvcdbenchXXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  const fs::path shows = root / "shows";
  MakeCDBenchPictures(shows, count, kilobytes);
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  show->SetFileName((shows / "Bench.qelt").string());
  for (const auto& entry : fs::directory_iterator(shows)) {
    auto* object = NewObject<TPicSlideShowObject>();
    show->Objects()->Add(object);
    object->SetFileName(entry.path().string());
  }
  std::printf("%d pictures of %d KB\n", count, kilobytes);
  const TTiming copy = MedianTiming(5, [&] {
    fs::remove_all(root / "cp");
    return RunProgram({"cp", "-r", shows.string(), (root / "cp").string()}).ExitCode == 0;
  });
  const TTiming folder = MedianTiming(5, [&] { return RunCDBenchWizard(show.get(), root / "out", 0); });
  const TTiming packed = MedianTiming(5, [&] { return RunCDBenchWizard(show.get(), root / "out", 1); });
  std::printf("cp -r                %8.1f ms wall\n", copy.Wall);
  std::printf("wizard, copying      %8.1f ms wall %8.1f ms CPU  %.2f x cp\n", folder.Wall, folder.Cpu,
              folder.Wall / copy.Wall);
  std::printf("wizard, packing      %8.1f ms wall %8.1f ms CPU  %.2f x cp\n", packed.Wall, packed.Cpu,
              packed.Wall / copy.Wall);
  fs::remove_all(root);
  return folder.Failed() || packed.Failed() || copy.Failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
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
  const int result = Main(argc > 1 ? std::atoi(argv[1]) : 300, argc > 2 ? std::atoi(argv[2]) : 200);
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
