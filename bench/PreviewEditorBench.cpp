// Milliseconds per drag step of the layout designer: a path of 300 marks on
// a 1920 × 1080 show area in the picture editor's camera-pan mode, the
// right size grip of its middle mark dragged one pixel further per step. A
// step is what the preview does for one mouse move: the editor's MouseMove
// (ComputeDrag and ApplyDrag, the notification) and its Paint (the scene of
// the marks and frames, the trajectory, the marks' icons and time labels,
// the veil outside the selected frames) into the show bitmap. Beside it, in
// the same run, a plain copy of the same 1920 × 1080 bitmap, which the
// preview does for every frame anyway. A step should stay within 2× the copy.
//
// Usage: PreviewEditorBench [steps]   (steps per timed run, median of 5 runs
// after one warm-up; default 50)

#include "BenchTiming.h"

#include "browser/services/HostServices.h"
#include "framework/FrameworkUnits.h"
#include "pictures/Bitmap32Imp.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "playback/designer/MovePanPreviewEditor.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/TimeToValue.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::int32_t kWidth = 1920, kHeight = 1080;
constexpr int kMarks = 300;
constexpr int kRuns = 5;

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  InitMainThread();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
  // The image cache, bitmaps and resources the marks' icons come from.
  InitializeHostServices();
  int status = 0;
  {
    // The path: 300 marks on a 20 × 15 grid over the show area, 1 s apart.
    TOwnedObject<TTimeToRectValue> path(NewObject<TTimeToRectValue>());
    for (int i = 0; i < kMarks; ++i) {
      auto* key = NewObject<TTimeRectValue>();
      key->Time = i * 1000;
      key->X = (i % 20) * 50000 + 25000;
      key->Y = (i / 20) * 66000 + 33000;
      key->Width = key->Height = 100000;
      path->AddKey(key);
    }
    TOwnedObject<TMovePanPreviewEditor> editor(NewObject<TMovePanPreviewEditor>());
    editor->SetDisplaySize(kWidth, kHeight);
    editor->SetPaths(path.get(), path.get());
    editor->SetPanning(true);

    TOwnedObject<TBitmap32Imp> background(NewObject<TBitmap32Imp>());
    background->SetSize(kWidth, kHeight);
    for (std::int32_t y = 0; y < kHeight; ++y)
      for (std::int32_t x = 0; x < kWidth; ++x)
        background->SetPixel(x, y, 0xFF000000u | std::uint32_t((x * 7) & 0xFF) << 16 | std::uint32_t((y * 3) & 0xFF) << 8);
    TOwnedObject<TBitmap32Imp> show(NewObject<TBitmap32Imp>());
    show->SetSize(kWidth, kHeight);

    // The middle mark selected; the press on its right size grip, every
    // step one pixel further.
    const int middle = kMarks / 2;
    editor->SetSelection(&middle, 1);
    const auto* key = static_cast<const TTimeRectValue*>(path->GetKey(middle));
    const TPoint start{static_cast<std::int32_t>(std::int64_t(key->X + key->Width / 2) * kWidth / PathReferenceSize),
                       static_cast<std::int32_t>(std::int64_t(key->Y) * kHeight / PathReferenceSize)};
    TPreviewEditorInfo info;
    info.X = start.X;
    info.Y = start.Y;
    info.Shift = pesLeft;
    info.ShowBitmap = show.get();
    info.ShowTarget = show.get();
    editor->Paint(info);
    const std::int32_t startWidth = key->Width;
    const bool pressed = editor->MouseDown(info);
    int offset = 0;

    const TTiming copy = MedianTiming(kRuns, [&] {
      for (int i = 0; i < steps; ++i)
        std::memcpy(show->Bits(), background->Bits(), std::size_t(kWidth) * kHeight * sizeof(TColor32));
      return true;
    });
    const TTiming drag = MedianTiming(kRuns, [&] {
      for (int i = 0; i < steps; ++i) {
        info.X = start.X + 1 + (++offset % 200);
        editor->MouseMove(info);
        editor->Paint(info);
      }
      return pressed && editor->IsDragging() &&
             static_cast<const TTimeRectValue*>(path->GetKey(middle))->Width != startWidth;
    });
    editor->MouseUp(info);
    // Its parts: the scene rebuilt alone, the marks painted alone.
    const TTiming rebuild = MedianTiming(kRuns, [&] {
      for (int i = 0; i < steps; ++i) editor->RebuildScene();
      return true;
    });
    const TTiming paint = MedianTiming(kRuns, [&] {
      for (int i = 0; i < steps; ++i) editor->Paint(info);
      return true;
    });

    if (copy.Failed() || drag.Failed() || rebuild.Failed() || paint.Failed()) {
      std::printf("a run failed\n");
      status = 1;
    } else {
      std::printf("%d marks on %d x %d, %d steps per run, median of %d runs\n", kMarks, kWidth, kHeight, steps, kRuns);
      std::printf("plain copy of the bitmap: %8.3f ms per step (CPU %8.3f)\n", copy.Wall / steps, copy.Cpu / steps);
      std::printf("drag step (move + paint): %8.3f ms per step (CPU %8.3f)\n", drag.Wall / steps, drag.Cpu / steps);
      std::printf("  of which the scene rebuilt: %8.3f ms, the marks painted: %8.3f ms\n", rebuild.Wall / steps,
                  paint.Wall / steps);
      std::printf("ratio drag / copy: %.2f (wall), %.2f (CPU); aim: at most 2\n", drag.Wall / copy.Wall,
                  drag.Cpu / copy.Cpu);
    }
  }
  FinalizeHostServices();
  FinalizeSlideshow();
  FinalizePictures();
  FinalizeFramework();
  return status;
}
