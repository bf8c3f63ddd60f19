// Milliseconds per picture object: a TPicSlideShowObject of a 12-megapixel
// JPEG (4000 × 3000, made here) prepared for a 1920 × 1080 output (stage 1
// loads the file, 2 turns it into 32-bit pixels, 10 scales it to the
// output) and drawn once (PlayFrame), against decoding the same file alone
// at full size with TExtJPEGImage. Preparing and drawing should stay within
// 2× the decode alone.
//
// The object is played by a stand-in player as the real one would: a
// 1920 × 1080 back buffer, a cost table, and a document holding the object.
//
// Usage: PictureBench [runs]   (median of runs after one warm-up; default 5)

#include "BenchTiming.h"

#include "framework/FrameworkUnits.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/ExtJPEG.h"
#include "pictures/JpegCodec.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/Benchmark.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowPlayerInterface.h"
#include "slideshow/SlideshowUnits.h"

#include <QGuiApplication>

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kPictureWidth = 4000, kPictureHeight = 3000;
constexpr std::int32_t kOutputWidth = 1920, kOutputHeight = 1080;

// The player as the object sees it.
class TBenchPlayer : public TSlideShowPlayerInterface {
public:
  explicit TBenchPlayer(TSlideShow* show) : FShow(show) {
    BackBuffer->SetSize(kOutputWidth, kOutputHeight);
    BackBuffer->Clear(0xFF000000);
  }
  std::int64_t GetShowTime() override { return 0; }
  TRect GetOutputRect() override { return Rect(0, 0, kOutputWidth, kOutputHeight); }
  TBitmap32* GetBackBuffer() override { return BackBuffer.get(); }
  TBitmap32* GetStaticLayer() override { return nullptr; }
  TBenchmark* GetBenchmark() override { return Costs.get(); }
  TSlideShow* GetSlideShow() override { return FShow; }
  THighPriorityEventList* GetHighPriorityEvents() override { return nullptr; }
  TSoundSystem* GetSoundSystem() override { return nullptr; }
  void FadeSounds(std::int32_t, std::int32_t) override {}
  void FadeMusic(std::int32_t, std::int32_t) override {}
  void FadeAll(std::int32_t, std::int32_t) override {}

  TOwnedObject<TBitmap32Imp> BackBuffer{NewObject<TBitmap32Imp>()};
  TOwnedObject<TBenchmark> Costs{NewObject<TBenchmark>()};

private:
  TSlideShow* FShow;
};

// A busy photograph-like picture (gradients, edges, noise), so the codec has
// real work, written with our JPEG writer at quality 90.
void MakeJpeg(const std::string& path) {
  TOwnedObject<TBitmap> picture(NewObject<TBitmap>());
  picture->SetPixelFormat(pf24bit);
  picture->SetSize(kPictureWidth, kPictureHeight);
  for (int y = 0; y < kPictureHeight; ++y) {
    std::uint8_t* row = picture->ScanLine(y);
    for (int x = 0; x < kPictureWidth; ++x) {
      std::uint32_t hash = std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u;
      hash ^= hash >> 15;
      const bool block = ((x / 37) + (y / 23)) % 2 == 0;
      row[3 * x] = std::uint8_t(block ? 200 + (hash & 31) : 40 + (hash & 63));
      row[3 * x + 1] = std::uint8_t((x * 255) / (kPictureWidth - 1));
      row[3 * x + 2] = std::uint8_t(127.5 + 127.5 * std::sin((x * x + y * y) * 1e-5));
    }
  }
  TJpegEncodeSettings settings;
  settings.Quality = 90;
  std::ofstream(path, std::ios::binary) << EncodeJpeg(*picture, settings);
}

// Milliseconds of CPU per stage of the last run (1, 2, 10, then the frame).
struct TParts {
  double Load = 0, Pixels = 0, Scale = 0, Frame = 0;
};

// Runs the steps of one stage as the player does.
bool RunStage(TPicSlideShowObject* object, TBenchPlayer& player, std::int32_t stage) {
  object->BeginInitializationStage(&player, stage);
  TSlideShowObjectInitializationList* list = object->GetInitializationList();
  while (list != nullptr && list->GetCount() > 0) {
    const std::int32_t key = list->First()->Key;
    if (!object->ExecuteInitializationStep(nullptr, &player, key)) return false;
    list = object->GetInitializationList();
    if (list != nullptr) list->RemoveStep(key);
  }
  return list != nullptr;
}

bool PrepareAndDraw(TPicSlideShowObject* object, TBenchPlayer& player, TParts& parts) {
  object->StopPlaying();
  double mark = CpuMilliseconds();
  const auto lap = [&](double& into) {
    const double now = CpuMilliseconds();
    into = now - mark;
    mark = now;
  };
  if (!RunStage(object, player, 1) || object->GetPicture() == nullptr) return false;
  lap(parts.Load);
  if (!RunStage(object, player, 2)) return false;
  lap(parts.Pixels);
  if (!RunStage(object, player, 10)) return false;
  lap(parts.Scale);
  object->PlayFrame(&player, false);
  lap(parts.Frame);
  // A picture that failed on the way would draw the placeholder in no time.
  return !object->GetLoadFailed() && object->IsOutputReady();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  InitMainThread();
  // Drawing the placeholder text needs a font engine; no display wanted.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();

  std::string dir = (std::filesystem::temp_directory_path() / "bvpicbenchXXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string file = dir + "/picture.jpg";
  MakeJpeg(file);

  int status = 0;
  {
    // The decode alone, from the file like the object's load.
    TOwnedObject<TExtJPEGImage> image(NewObject<TExtJPEGImage>());
    const TTiming decode = MedianTiming(runs, [&] {
      image->LoadFromFileScaled(file, 0, 0);
      return image->Width() == kPictureWidth && image->Height() == kPictureHeight;
    });

    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    auto* object = NewObject<TPicSlideShowObject>();
    show->Objects()->Add(object);
    object->SetFileName(file);
    object->SetStartTime(0);
    object->SetDuration(5000);
    TBenchPlayer player(show.get());
    std::vector<TParts> parts;
    const TTiming object_timing = MedianTiming(runs, [&] {
      TParts run;
      const bool ok = PrepareAndDraw(object, player, run);
      parts.push_back(run);
      return ok;
    });
    object->StopPlaying();

    std::printf("Picture object, %d x %d JPEG (%.1f MB) for a %d x %d output (ms, median of %d)\n", kPictureWidth,
                kPictureHeight, double(std::filesystem::file_size(file)) / 1e6, kOutputWidth, kOutputHeight, runs);
    if (decode.Failed() || object_timing.Failed()) {
      std::printf("%s failed\n", decode.Failed() ? "decoding the JPEG" : "preparing the picture object");
      status = 1;
    } else {
      // The stage split, the medians over the timed runs (the first is the warm-up).
      std::vector<double> load, pixels, scale, frame;
      for (std::size_t i = 1; i < parts.size(); ++i) {
        load.push_back(parts[i].Load);
        pixels.push_back(parts[i].Pixels);
        scale.push_back(parts[i].Scale);
        frame.push_back(parts[i].Frame);
      }
      std::printf("%-34s %10s %10s\n", "", "wall", "cpu");
      std::printf("%-34s %10.1f %10.1f\n", "JPEG decode alone (TExtJPEGImage)", decode.Wall, decode.Cpu);
      std::printf("%-34s %10.1f %10.1f\n", "object: prepare and draw", object_timing.Wall, object_timing.Cpu);
      std::printf("%-34s %10s %10.1f\n", "  stage 1, load", "", Median(load));
      std::printf("%-34s %10s %10.1f\n", "  stage 2, into pixels", "", Median(pixels));
      std::printf("%-34s %10s %10.1f\n", "  stage 10, scale to output", "", Median(scale));
      std::printf("%-34s %10s %10.1f\n", "  PlayFrame", "", Median(frame));
      const double ratio = object_timing.Cpu / decode.Cpu;
      std::printf("ratio object / decode: %.2f (cpu), %.2f (wall); aim: at most 2.0\n", ratio,
                  object_timing.Wall / decode.Wall);
    }
  }

  std::error_code error;
  std::filesystem::remove_all(dir, error);
  FinalizeSlideshow();
  FinalizePictures();
  FinalizeFramework();
  return status;
}
