// The player at full screen: four pictures (1920 × 1080 and 12-megapixel
// JPEGs, made here), each entering with the alpha blend or the blinds over
// one second, played by the real-time player in its window on the screen.
// Beside it, in the same run, a bare loop draws the same prepared bitmaps with
// the same transitions at the same times into a buffer of the screen's size
// and pushes each frame to a plain widget.
//
// The same show then plays in the browser's player, with its navigation bar
// hidden and shown over the picture; its frame step lets the event loop wait
// while the next frame is far off.
//
// Printed per player: ms per frame during the transitions and their ratio to
// the bare loop (aim: within 1.2 ×), frames per second, the median and
// longest frame interval, frames missed during the transitions (intervals
// over twice the median of their transition kind, while the next large
// picture prepares, or late after a frame-step wait), and the CPU taken per second while a still
// picture shows. Last, the time from the browser player's play command to
// its first frame for a show of one 12-megapixel JPEG, beside decoding and
// scaling that picture alone.
//
// Usage: PlayerBench   (bench/player.sh runs it under xvfb-run at
// 1920 × 1080 × 24; QT_QPA_PLATFORM=offscreen runs it without a screen)

#include "BenchTiming.h"

#include "framework/FrameworkUnits.h"
#include "framework/ModuleInstance.h"
#include "framework/ui/FrameworkUiUnits.h"
#include "framework/vcl/ClassRegistry.h"
#include "pictures/Bitmap32.h"
#include "pictures/PicturesUnits.h"
#include "pictures/ui/WinPntBx32.h"
#include "platform/MainThread.h"
#include "platform/ModuleResources.h"
#include "playback/player/BrowserSlideShowPlayer.h"
#include "playback/player/PlayerWindow.h"
#include "playback/player/RealTimeSlideShowPlayer.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTransitions.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/StandardSlideShowPlayerProperties.h"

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
#include <utility>
#include <vector>

namespace {

constexpr std::int32_t kSlideDuration = 4000;
constexpr std::int32_t kTransitionDuration = 1000;

struct TFrameRecord {
  double End;       // wall ms since the start
  std::int64_t Show;  // show time of the step
};

// What a player noted of its frames.
struct TBenchRecord {
  BenchClock::time_point Start = BenchClock::now();
  bool Flushed = false;
  std::vector<TFrameRecord> Frames;
  double StillCpuStart = -1, StillCpuEnd = -1, StillWallStart = 0, StillWallEnd = 0;

  void Step(std::int64_t show) {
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
};

// The real-time player in its window, noting every frame it put on screen.
class TBenchPlayer : public TRealTimeSlideShowPlayer {
  BV_CLASS(TBenchPlayer, TRealTimeSlideShowPlayer)
public:
  TBenchPlayer() = default;
  static TPlayerWindowFormClass GetWindowClass() { return &TPlayerWindowForm::CreateForm; }
  void FlushRect(const TRect& rect) override {
    Inherited::FlushRect(rect);
    Record.Flushed = true;
  }
  void IdleStep() override {
    Record.Flushed = false;
    Inherited::IdleStep();
    Record.Step(GetShowTime());
  }
  TBenchRecord Record;
};

// The browser's player, noting the same.
class TBrowserBenchPlayer : public TBrowserSlideShowPlayer {
  BV_CLASS(TBrowserBenchPlayer, TBrowserSlideShowPlayer)
public:
  TBrowserBenchPlayer() = default;
  void FlushRect(const TRect& rect) override {
    Inherited::FlushRect(rect);
    Record.Flushed = true;
  }
  void IdleStep() override {
    Record.Flushed = false;
    Inherited::IdleStep();
    Record.Step(GetShowTime());
  }
  TBenchRecord Record;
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

// The figures of one player's run.
struct TPlayerFigures {
  std::size_t FrameCount = 0;
  std::size_t TransitionFrames = 0;
  double TransitionMs = -1, Median = -1, Longest = 0, TransitionMedian = -1, TransitionLongest = 0, StillCpu = -1;
  int Missed = 0;
  // Per transition kind (MakeTransition: odd slides blend, even ones blinds):
  // a blinds frame costs far less than a blended one, so each kind is
  // measured against its own median.
  double KindMedian[2] = {-1, -1};
  int KindMissed[2] = {0, 0};
  std::size_t KindFrames[2] = {0, 0};
  // Per slide, the times into its transition at which frames came, and the
  // sum of the frame intervals there.
  std::vector<std::vector<std::int64_t>> TransitionTimes;
  std::vector<double> TransitionWall;
  // ms per frame during the transitions that another slide follows (the
  // last slide's entry has nothing left to prepare after it).
  double FollowedMs = -1;
};

TPlayerFigures Figures(const TBenchRecord& record, std::size_t slides) {
  TPlayerFigures f;
  f.FrameCount = record.Frames.size();
  f.TransitionTimes.resize(slides);
  f.TransitionWall.assign(slides, 0.0);
  std::vector<double> intervals, transitionIntervals, kindIntervals[2];
  for (std::size_t i = 1; i < record.Frames.size(); ++i) {
    const double interval = record.Frames[i].End - record.Frames[i - 1].End;
    intervals.push_back(interval);
    const std::int64_t show = record.Frames[i].Show;
    const std::int64_t slide = show / kSlideDuration;
    const std::int64_t into = show % kSlideDuration;
    if (slide >= 1 && slide < std::int64_t(slides) && into < kTransitionDuration) {
      transitionIntervals.push_back(interval);
      kindIntervals[slide % 2].push_back(interval);
      f.TransitionTimes[std::size_t(slide)].push_back(into);
      f.TransitionWall[std::size_t(slide)] += interval;
    }
  }
  f.TransitionFrames = transitionIntervals.size();
  f.Median = Median(intervals);
  f.Longest = intervals.empty() ? 0 : *std::max_element(intervals.begin(), intervals.end());
  // Missed: a transition frame that came over twice as late as the usual
  // interval of its kind.
  f.TransitionMedian = Median(transitionIntervals);
  for (int kind = 0; kind < 2; ++kind) {
    f.KindMedian[kind] = Median(kindIntervals[kind]);
    f.KindFrames[kind] = kindIntervals[kind].size();
    for (double interval : kindIntervals[kind])
      if (interval > 2 * f.KindMedian[kind]) ++f.KindMissed[kind];
    f.Missed += f.KindMissed[kind];
  }
  for (double interval : transitionIntervals) f.TransitionLongest = std::max(f.TransitionLongest, interval);
  double total = 0;
  for (double interval : transitionIntervals) total += interval;
  f.TransitionMs = transitionIntervals.empty() ? -1 : total / double(transitionIntervals.size());
  double followedWall = 0;
  std::size_t followedFrames = 0;
  for (std::size_t slide = 1; slide + 1 < slides; ++slide) {
    followedWall += f.TransitionWall[slide];
    followedFrames += f.TransitionTimes[slide].size();
  }
  f.FollowedMs = followedFrames ? followedWall / double(followedFrames) : -1;
  const double stillSeconds = (record.StillWallEnd - record.StillWallStart) / 1000.0;
  f.StillCpu = stillSeconds > 0 ? (record.StillCpuEnd - record.StillCpuStart) / stillSeconds : -1;
  return f;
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
  RegisterBrowserSlideShowPlayerClasses();
  RegisterModuleResourcePrefix(HInstance(), "brisvue");
  RegisterClass(ClassOf<TBenchPlayer>());
  RegisterClass(ClassOf<TBrowserBenchPlayer>());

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

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const int width = screen.width();
  const int height = screen.height();

  // --- the players ---
  std::vector<std::pair<std::string, TPlayerFigures>> players;
  {
    TOwnedObject<TBenchPlayer> player(NewObject<TBenchPlayer>());
    player->Record.Start = BenchClock::now();
    player->Play(show.get(), false);
    players.emplace_back("real-time player", Figures(player->Record, files.size()));
  }
  for (bool barShown : {false, true}) {
    TOwnedObject<TBrowserBenchPlayer> player(NewObject<TBrowserBenchPlayer>());
    auto* settings = static_cast<TStandardSlideShowPlayerProperties*>(player->Properties.get());
    // Mode 3 keeps the bar hidden without a click; mode 1 shows it throughout.
    settings->NavigationMode = barShown ? 1 : 3;
    settings->ShowBarInMode3 = false;
    settings->BarOverPicture = true;
    player->Record.Start = BenchClock::now();
    player->Play(show.get(), false);
    players.emplace_back(barShown ? "browser player, bar shown" : "browser player, bar hidden",
                         Figures(player->Record, files.size()));
  }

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
  double bareTotal = 0, bareFollowedTotal = 0;
  int bareFrames = 0, bareFollowedFrames = 0;
  prepared[0]->DrawTo(&frame);
  const std::vector<std::vector<std::int64_t>>& transitionTimes = players.front().second.TransitionTimes;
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
      const double ms = MillisecondsSince(start);
      bareTotal += ms;
      ++bareFrames;
      if (i + 1 < files.size()) {
        bareFollowedTotal += ms;
        ++bareFollowedFrames;
      }
    }
    transition->Finish();
    transition->Free();
    prepared[i]->DrawTo(&frame);
  }
  const double bareMs = bareFrames ? bareTotal / bareFrames : -1;
  const double bareFollowedMs = bareFollowedFrames ? bareFollowedTotal / bareFollowedFrames : -1;
  bare.hide();

  // --- play command to first frame, one 12-megapixel picture ---
  TOwnedObject<TSlideShow> single(NewObject<TSlideShow>());
  single->LogoProperties()->LogoKind = lkNone;
  single->SlideShowProperties()->EndAction = 1;
  single->SlideShowProperties()->AspectX = 0;
  auto* large = NewObject<TExtPicSlideShowObject>();
  large->SetFileName(files[1]);
  large->SetDuration(1500);
  large->SetTransition(nullptr);
  single->Objects()->Add(large);
  double firstFrame = -1;
  {
    TOwnedObject<TBrowserBenchPlayer> player(NewObject<TBrowserBenchPlayer>());
    static_cast<TStandardSlideShowPlayerProperties*>(player->Properties.get())->NavigationMode = 3;
    player->Record.Start = BenchClock::now();
    player->Play(single.get(), false);
    if (!player->Record.Frames.empty()) firstFrame = player->Record.Frames.front().End;
  }
  const BenchClock::time_point decodeStart = BenchClock::now();
  PreparedPicture(files[1], width, height);
  const double decodeAlone = MillisecondsSince(decodeStart);

  std::printf("Players at %d x %d on %s\n", width, height, qPrintable(QGuiApplication::platformName()));
  std::printf("%-28s %7s %9s %6s %6s %9s %9s %12s %8s\n", "", "frames", "ms/frame", "fps", "ratio", "median",
              "longest", "missed", "CPU/s");
  std::printf("%-28s %7s %9.2f %6.1f %6s %9s %9s %12s %8s\n", "bare loop, same frames", "", bareMs, 1000.0 / bareMs,
              "1.00", "", "", "", "");
  for (const auto& [name, f] : players)
    std::printf("%-28s %7zu %9.2f %6.1f %6.2f %9.2f %9.2f %6d of %3zu %8.0f\n", name.c_str(), f.FrameCount,
                f.TransitionMs, 1000.0 / f.TransitionMs, f.TransitionMs / bareMs, f.Median, f.Longest, f.Missed,
                f.TransitionFrames, f.StillCpu);
  std::printf("(ms/frame during transitions; ratio to the bare loop, aim 1.2 or below; frame intervals in ms;\n"
              " missed: transition frames over twice the median interval of their kind; CPU in ms per second on a\n"
              " still picture)\n");
  for (const auto& [name, f] : players)
    std::printf("%-28s alpha blend: median %.2f ms, missed %d of %zu; blinds: median %.2f ms, missed %d of %zu\n",
                name.c_str(), f.KindMedian[1], f.KindMissed[1], f.KindFrames[1], f.KindMedian[0], f.KindMissed[0],
                f.KindFrames[0]);
  std::printf("Transitions that another slide follows (slides 2 to %zu): bare loop %.2f ms/frame\n", files.size() - 1,
              bareFollowedMs);
  for (const auto& [name, f] : players) {
    std::printf("%-28s %.2f ms/frame, ratio %.2f; frames per 1 s transition:", name.c_str(), f.FollowedMs,
                f.FollowedMs / bareFollowedMs);
    for (std::size_t slide = 1; slide < f.TransitionTimes.size(); ++slide)
      std::printf("%s %zu", slide == 1 ? "" : " /", f.TransitionTimes[slide].size());
    std::printf("\n");
  }
  std::printf("12-megapixel JPEG: play command to first frame %.0f ms; decoding and scaling it alone %.0f ms\n",
              firstFrame, decodeAlone);

  single.reset();
  show.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
