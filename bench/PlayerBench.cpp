// The player at full screen: four pictures (1920 × 1080 and 12-megapixel
// JPEGs, made here), each entering with the alpha blend or the blinds over
// one second, played by the real-time player in its window on the screen.
// Beside it, in the same run, a bare loop draws the same prepared bitmaps with
// the same transitions at the same times into a buffer of the screen's size
// and pushes each frame to a plain widget.
//
// Printed: ms per frame during the transitions for both and their ratio (aim:
// the player within 1.2 × the bare loop), frames per second, the median and
// longest frame interval, frames missed during the transitions (intervals
// over twice the median of their transition kind, while the next large
// picture prepares), and the
// CPU the player takes per second while a still picture shows.
//
// Usage: PlayerBench   (bench/player.sh runs it under xvfb-run at
// 1920 × 1080 × 24; QT_QPA_PLATFORM=offscreen runs it without a screen)

#include "BenchTiming.h"

#include "framework/FrameworkUnits.h"
#include "framework/ui/FrameworkUiUnits.h"
#include "framework/vcl/ClassRegistry.h"
#include "pictures/Bitmap32.h"
#include "pictures/PicturesUnits.h"
#include "pictures/ui/WinPntBx32.h"
#include "platform/MainThread.h"
#include "playback/PlayerWindow.h"
#include "playback/RealTimeSlideShowPlayer.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTransitions.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SlideshowUnits.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kSlideDuration = 4000;
constexpr std::int32_t kTransitionDuration = 1000;

struct TFrameRecord {
  double End;       // wall ms since the start
  std::int64_t Show;  // show time of the step
};

// The real-time player in its window, noting every frame it put on screen.
class TBenchPlayer : public TRealTimeSlideShowPlayer {
  BV_CLASS(TBenchPlayer, TRealTimeSlideShowPlayer)
public:
  TBenchPlayer() = default;
  static TPlayerWindowFormClass GetWindowClass() { return &TPlayerWindowForm::CreateForm; }
  void FlushRect(const TRect& rect) override {
    Inherited::FlushRect(rect);
    Flushed = true;
  }
  void IdleStep() override {
    Flushed = false;
    Inherited::IdleStep();
    const std::int64_t show = GetShowTime();
    if (Flushed) Frames.push_back({MillisecondsSince(Start), show});
    // CPU over a still stretch of the first picture.
    if (StillCpuStart < 0 && show >= 1500) {
      StillCpuStart = CpuMilliseconds();
      StillWallStart = MillisecondsSince(Start);
    }
    if (StillCpuEnd < 0 && show >= 3500) {
      StillCpuEnd = CpuMilliseconds();
      StillWallEnd = MillisecondsSince(Start);
    }
  }

  BenchClock::time_point Start = BenchClock::now();
  bool Flushed = false;
  std::vector<TFrameRecord> Frames;
  double StillCpuStart = -1, StillCpuEnd = -1, StillWallStart = 0, StillWallEnd = 0;
};

// The bare loop's screen: a plain widget showing a 32-bit buffer.
class TBareScreen : public QWidget {
public:
  explicit TBareScreen(TBitmap32* frame) : FFrame(frame) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    FFrame->DrawToPainter(painter, 0, 0);
  }

private:
  TBitmap32* FFrame;
};

std::string WriteJpeg(const std::string& folder, const std::string& name, int width, int height, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = qRgb((x * 255 / width + seed * 60) & 255, (y * 255 / height) & 255, (x ^ y ^ seed) & 255);
  }
  const std::string path = folder + "/" + name;
  image.save(QString::fromStdString(path), "JPEG", 90);
  return path;
}

// The picture fitted into the output with its aspect, as a 32-bit bitmap of
// the output's size on black.
std::unique_ptr<TBitmap32> PreparedPicture(const std::string& file, int width, int height) {
  QImage image(QString::fromStdString(file));
  QImage scaled = image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32);
  auto bitmap = std::make_unique<TBitmap32>();
  bitmap->SetSize(width, height);
  bitmap->Clear(0xFF000000);
  const int left = (width - scaled.width()) / 2;
  const int top = (height - scaled.height()) / 2;
  for (int y = 0; y < scaled.height(); ++y) {
    const auto* source = reinterpret_cast<const TColor32*>(scaled.constScanLine(y));
    std::copy(source, source + scaled.width(), bitmap->ScanLine(top + y) + left);
  }
  return bitmap;
}

TTransitionPlugin* MakeTransition(int index) {
  TTransitionPlugin* transition;
  if (index % 2 == 1) {
    transition = NewObject<TAlphablendingTransitionPlugin>();
  } else {
    auto* blinds = NewObject<TBlindTransitionPlugin>();
    blinds->Direction = 0;
    transition = blinds;
  }
  transition->Duration = kTransitionDuration;
  return transition;
}

}  // namespace

int main(int argc, char** argv) {
  InitMainThread();
  QApplication app(argc, argv);
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
  InitializeFrameworkUi();
  RegisterSlideShowPlayerClasses();
  RegisterRealTimeSlideShowPlayerClasses();
  RegisterClass(ClassOf<TBenchPlayer>());

  char pattern[] = "/tmp/bvplayerbenchXXXXXX";
  const std::string folder = mkdtemp(pattern);
  const std::vector<std::string> files = {
      WriteJpeg(folder, "a.jpg", 1920, 1080, 0), WriteJpeg(folder, "b.jpg", 4000, 3000, 1),
      WriteJpeg(folder, "c.jpg", 1920, 1080, 2), WriteJpeg(folder, "d.jpg", 4000, 3000, 3)};

  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  show->LogoProperties()->LogoKind = lkNone;
  show->SlideShowProperties()->EndAction = 1;
  show->SlideShowProperties()->AspectX = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    auto* picture = NewObject<TExtPicSlideShowObject>();
    picture->SetFileName(files[i]);
    picture->SetDuration(kSlideDuration);
    picture->SetTransition(i == 0 ? nullptr : MakeTransition(int(i)));
    show->Objects()->Add(picture);
  }

  // --- the player ---
  TOwnedObject<TBenchPlayer> player(NewObject<TBenchPlayer>());
  player->Start = BenchClock::now();
  player->Play(show.get(), false);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const int width = screen.width();
  const int height = screen.height();

  std::vector<double> intervals, transitionIntervals;
  // Per transition kind (MakeTransition: odd slides blend, even ones blinds):
  // a blinds frame costs far less than a blended one, so each kind is
  // measured against its own median.
  std::vector<double> kindIntervals[2];
  std::vector<std::vector<std::int64_t>> transitionTimes(files.size());
  for (std::size_t i = 1; i < player->Frames.size(); ++i) {
    const double interval = player->Frames[i].End - player->Frames[i - 1].End;
    intervals.push_back(interval);
    const std::int64_t show = player->Frames[i].Show;
    const std::int64_t slide = show / kSlideDuration;
    const std::int64_t into = show % kSlideDuration;
    if (slide >= 1 && slide < std::int64_t(files.size()) && into < kTransitionDuration) {
      transitionIntervals.push_back(interval);
      kindIntervals[slide % 2].push_back(interval);
      transitionTimes[std::size_t(slide)].push_back(into);
    }
  }
  const double median = Median(intervals);
  const double longest = intervals.empty() ? 0 : *std::max_element(intervals.begin(), intervals.end());
  // Missed: a transition frame that came over twice as late as the usual
  // interval of its kind.
  const double transitionMedian = Median(transitionIntervals);
  double kindMedian[2] = {Median(kindIntervals[0]), Median(kindIntervals[1])};
  int kindMissed[2] = {0, 0};
  for (int kind = 0; kind < 2; ++kind)
    for (double interval : kindIntervals[kind])
      if (interval > 2 * kindMedian[kind]) ++kindMissed[kind];
  double transitionLongest = 0;
  for (double interval : transitionIntervals) transitionLongest = std::max(transitionLongest, interval);
  double transitionMs = 0;
  for (double interval : transitionIntervals) transitionMs += interval;
  transitionMs = transitionIntervals.empty() ? -1 : transitionMs / double(transitionIntervals.size());

  // --- the bare loop: the same bitmaps, transitions and times ---
  TBitmap32 frame;
  frame.SetSize(width, height);
  frame.Clear(0xFF000000);
  TBareScreen bare(&frame);
  bare.setGeometry(screen);
  bare.showFullScreen();
  QCoreApplication::processEvents();
  std::vector<std::unique_ptr<TBitmap32>> prepared;
  for (const std::string& file : files) prepared.push_back(PreparedPicture(file, width, height));
  double bareTotal = 0;
  int bareFrames = 0;
  prepared[0]->DrawTo(&frame);
  for (std::size_t i = 1; i < files.size(); ++i) {
    TTransitionPlugin* transition = MakeTransition(int(i));
    const TRect target = Rect(0, 0, width, height);
    transition->Setup(target, prepared[i].get(), false);
    for (std::int64_t t : transitionTimes[i]) {
      const BenchClock::time_point start = BenchClock::now();
      transition->SetRect(target);
      transition->SetSourceRect(prepared[i]->BoundsRect());
      transition->SetAlpha(255);
      transition->PrepareFrame(std::int32_t(t), &frame);
      transition->Draw(std::int32_t(t), &frame);
      bare.repaint();
      bareTotal += MillisecondsSince(start);
      ++bareFrames;
    }
    transition->Finish();
    transition->Free();
    prepared[i]->DrawTo(&frame);
  }
  const double bareMs = bareFrames ? bareTotal / bareFrames : -1;

  const double stillSeconds = (player->StillWallEnd - player->StillWallStart) / 1000.0;
  const double stillCpu = stillSeconds > 0 ? (player->StillCpuEnd - player->StillCpuStart) / stillSeconds : -1;
  std::printf("Player at %d x %d on %s: %zu frames, %zu during transitions\n", width, height,
              qPrintable(QGuiApplication::platformName()), player->Frames.size(), transitionIntervals.size());
  std::printf("%-34s %10s %8s\n", "", "ms/frame", "fps");
  std::printf("%-34s %10.2f %8.1f\n", "player during transitions", transitionMs, 1000.0 / transitionMs);
  std::printf("%-34s %10.2f %8.1f\n", "bare loop, same frames", bareMs, 1000.0 / bareMs);
  std::printf("ratio player / bare: %.2f (aim: 1.2 or below)\n", transitionMs / bareMs);
  std::printf("frame interval: median %.2f ms, longest %.2f ms (during transitions: median %.2f, longest %.2f)\n",
              median, longest, transitionMedian, transitionLongest);
  std::printf("missed frames during transitions (over twice the median of their kind):\n");
  const char* kindNames[2] = {"blinds", "alpha blend"};
  for (int kind = 1; kind >= 0; --kind)
    std::printf("  %-12s median %.2f ms, missed %d of %zu\n", kindNames[kind], kindMedian[kind], kindMissed[kind],
                kindIntervals[kind].size());
  std::printf("CPU while a still picture shows: %.0f ms per second\n", stillCpu);

  player.reset();
  show.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
