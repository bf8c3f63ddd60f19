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
// the bare loop, or to the screen's frame interval where that is longer (the
// players draw no more often than the screen shows; aim: within 1.2 ×), frames per second, the median and
// longest frame interval, frames missed during the transitions (intervals
// over twice the median of their transition kind, while the next large
// picture prepares, or late after a frame-step wait), and the CPU taken per second while a still
// picture shows. Last, the time from the browser player's play command to
// its first frame for a show of one 12-megapixel JPEG, beside decoding and
// scaling that picture alone.
//
// Then the pacing of what moves, in both players: slides entering with a
// transition back to back, and a moving text; printed are the frames put on
// screen per second beside the screen's refresh rate, and the CPU-seconds the
// process took per second, over the same stretch.
//
// With the player program's file as its argument, and a screen, it then
// weighs how the program rests: the CPU-seconds brisvue-player takes in 10 s
// of a still picture, paused, with the storyboard open and during
// transitions, beside a bare event loop showing the same picture and a bare
// loop drawing the same transitions back to back (aim: still and paused
// under 2 % of a core; transitions as busy as the bare loop).
//
// Usage: PlayerBench [brisvue-player]   (bench/player.sh runs it under
// xvfb-run at 1920 × 1080 × 24; QT_QPA_PLATFORM=offscreen runs it without a
// screen, and without the program's part)

#include "BenchTiming.h"
#include "RunProgram.h"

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
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/TimeToValue.h"
#include "slideshow/BaseBitmapSlideShowObject.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr std::int32_t kSlideDuration = 4000;
constexpr std::int32_t kTransitionDuration = 1000;

struct TFrameRecord {
  double End;       // wall ms since the start
  std::int64_t Show;  // show time of the step
};

// The CPU taken and the frames put on screen over a stretch of show time.
struct TStretch {
  std::int64_t From = 0, To = 0;
  double CpuStart = -1, CpuEnd = -1, WallStart = 0, WallEnd = 0;
  int Frames = 0;
  double Seconds() const { return (WallEnd - WallStart) / 1000.0; }
};

// What a player noted of its frames.
struct TBenchRecord {
  BenchClock::time_point Start = BenchClock::now();
  bool Flushed = false;
  std::vector<TFrameRecord> Frames;
  double StillCpuStart = -1, StillCpuEnd = -1, StillWallStart = 0, StillWallEnd = 0;
  std::vector<TStretch> Stretches;

  void Step(std::int64_t show) {
    if (Flushed) Frames.push_back({MillisecondsSince(Start), show});
    for (TStretch& stretch : Stretches) {
      if (stretch.CpuStart < 0) {
        if (show >= stretch.From) {
          stretch.CpuStart = CpuMilliseconds();
          stretch.WallStart = MillisecondsSince(Start);
        }
      } else if (stretch.CpuEnd < 0) {
        if (show >= stretch.To) {
          stretch.CpuEnd = CpuMilliseconds();
          stretch.WallEnd = MillisecondsSince(Start);
        } else if (Flushed) {
          ++stretch.Frames;
        }
      }
    }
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
    // Both frames in the transition: the interval into it measures how long
    // the player rested on the still picture before, not a frame.
    if (slide >= 1 && slide < std::int64_t(slides) && into < kTransitionDuration &&
        record.Frames[i - 1].Show / kSlideDuration == slide) {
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

// A show of the pictures, the files in turn, each on for the duration; from
// the slide firstEntering on each enters with a transition (MakeTransition).
TOwnedObject<TSlideShow> BenchShow(const std::vector<std::string>& files, int slides, std::int32_t duration,
                                   int firstEntering, std::uint8_t endAction) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  show->LogoProperties()->LogoKind = lkNone;
  show->SlideShowProperties()->EndAction = endAction;
  show->SlideShowProperties()->AspectX = 0;
  for (int i = 0; i < slides; ++i) {
    auto* picture = NewObject<TExtPicSlideShowObject>();
    picture->SetFileName(files[std::size_t(i) % files.size()]);
    picture->SetDuration(duration);
    picture->SetTransition(i < firstEntering ? nullptr : MakeTransition(i));
    show->Objects()->Add(picture);
  }
  return show;
}

// --- pacing: what moves, drawn no more often than the screen shows ---

// A text moving across the output for the duration, white on black.
TOwnedObject<TSlideShow> MovingTextShow(std::int32_t duration) {
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  show->LogoProperties()->LogoKind = lkNone;
  show->SlideShowProperties()->EndAction = 1;
  show->SlideShowProperties()->AspectX = 0;
  auto* text = NewObject<TTextSlideShowObject>();
  text->SetText("Montra");
  text->SetStyle(vtsPlain);
  text->SetTextColor(clWhite32);
  text->SetPlacementMode(tpmLayoutRect);
  text->SetDuration(duration);
  const auto key = [](std::int32_t time, double left) {
    auto* value = NewObject<TTimeRectValue>();
    value->Time = time;
    RelativeToRectKey(TDoubleRect{left, 0.4, left + 0.2, 0.6}, value);
    return value;
  };
  text->GetMovementPath()->ClearKeys();
  text->GetMovementPath()->AddKey(key(0, 0.0));
  TTimeRectValue* later = key(duration, 0.8);
  later->Width = rsInheritPrevious;
  later->Height = rsInheritPrevious;
  text->GetMovementPath()->AddKey(later);
  show->Objects()->Add(text);
  return show;
}

struct TPacingFigures {
  double FramesPerSecond = -1, CpuPerSecond = -1;
};

// Plays the show in a player of the class and measures the stretch.
template <class P>
TPacingFigures MeasurePacing(TSlideShow* show, std::int64_t from, std::int64_t to) {
  TOwnedObject<P> player(NewObject<P>());
  if (auto* settings = dynamic_cast<TStandardSlideShowPlayerProperties*>(player->Properties.get()))
    settings->NavigationMode = 3;
  player->Record.Stretches.push_back({from, to});
  player->Record.Start = BenchClock::now();
  player->Play(show, false);
  const TStretch& stretch = player->Record.Stretches.front();
  TPacingFigures f;
  if (stretch.CpuEnd >= 0 && stretch.Seconds() > 0) {
    f.FramesPerSecond = stretch.Frames / stretch.Seconds();
    f.CpuPerSecond = (stretch.CpuEnd - stretch.CpuStart) / 1000.0 / stretch.Seconds();
  }
  return f;
}

// --- the player program at rest ---

constexpr double kRestSeconds = 10;

// The player program as a process of its own, with its settings in a
// scratch folder, and the CPU it used so far.
class TPlayerProcess {
public:
  TPlayerProcess(const std::string& program, const std::string& show, const std::string& home) {
    std::vector<std::string> environment;
    const char* replaced[] = {"XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=", "BRISVUE_REGISTRY_DIR="};
    for (char** entry = environ; *entry != nullptr; ++entry)
      if (std::none_of(std::begin(replaced), std::end(replaced),
                       [&](const char* name) { return std::string(*entry).rfind(name, 0) == 0; }))
        environment.emplace_back(*entry);
    const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME=", "config"}, {"XDG_DATA_HOME=", "data"},
                                                           {"XDG_CACHE_HOME=", "cache"},
                                                           {"BRISVUE_REGISTRY_DIR=", "registry"}};
    for (const auto& [name, folder] : folders) {
      std::filesystem::create_directories(home + "/" + folder);
      environment.push_back(std::string(name) + home + "/" + folder);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string programArgument = program, showArgument = show;
    char* argv[] = {programArgument.data(), showArgument.data(), nullptr};
    if (posix_spawn(&FPid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) FPid = -1;
  }
  ~TPlayerProcess() {
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  TPlayerProcess(const TPlayerProcess&) = delete;
  TPlayerProcess& operator=(const TPlayerProcess&) = delete;

  pid_t Pid() const { return FPid; }
  // User and system CPU of every thread, in seconds; -1 once it is gone.
  double CpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(FPid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return -1;
    // Fields after the command's closing parenthesis: utime and stime are
    // the 12th and 13th.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i)
      if (i >= 12) ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
  }
  // The CPU it takes over the seconds from now.
  double CpuOver(double seconds) const {
    const double before = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double after = CpuSeconds();
    return before < 0 || after < 0 ? -1 : after - before;
  }
  // A key into the player's window (or the storyboard), once xdotool sees it
  // mapped and focused.
  bool Key(const std::string& title, const std::string& key) const {
    return RunProgram({"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(FPid), "--name", title,
                       "windowfocus", "--sync"})
                   .ExitCode == 0 &&
           RunProgram({"xdotool", "key", key}).ExitCode == 0;
  }
  // Escape, and until the program has ended.
  void Close() {
    Key("^Montra-Player$", "Escape");
    for (int i = 0; i < 300 && !Ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  bool Ended() {
    if (FPid <= 0) return true;
    if (waitpid(FPid, nullptr, WNOHANG) != FPid) return false;
    FPid = -1;
    return true;
  }

private:
  pid_t FPid = -1;
};

// Until the screen's centre shows something other than black.
bool WaitForPicture(TPlayerProcess& player) {
  QScreen* screen = QGuiApplication::primaryScreen();
  for (int i = 0; i < 1200 && !player.Ended(); ++i) {
    const QImage shot = screen->grabWindow(0).toImage();
    if (!shot.isNull() && (shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFF) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::string SaveShow(TSlideShow* show, const std::string& file) {
  show->SetFileName(file);
  return show->SaveSlideShowToFile(file) ? file : std::string();
}

struct TRestFigures {
  double Still = -1, Paused = -1, Storyboard = -1, Transitions = -1;
  double BareStill = -1, BareTransitions = -1, BareFramesPerSecond = -1;
};

// The bench process's own CPU over a bare event loop of the seconds.
double BareEventLoopCpu(double seconds) {
  QEventLoop loop;
  QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
  const double before = CpuMilliseconds();
  loop.exec();
  return (CpuMilliseconds() - before) / 1000.0;
}

TRestFigures MeasureRest(const std::string& program, const std::string& folder, const std::vector<std::string>& files,
                         int width, int height) {
  TRestFigures f;
  const std::string home = folder + "/home";
  const std::vector<std::string> two = {files[0], files[2]};
  // Two still pictures of a minute each.
  {
    TOwnedObject<TSlideShow> show = BenchShow(two, 2, 60000, 2, 1);
    const std::string file = SaveShow(show.get(), folder + "/still.qelt");
    TPlayerProcess player(program, file, home);
    if (!file.empty() && WaitForPicture(player)) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      f.Still = player.CpuOver(kRestSeconds);
      if (player.Key("^Montra-Player$", "space")) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        f.Paused = player.CpuOver(kRestSeconds);
      }
      // The storyboard over the playing show (it pauses the show), once its
      // thumbnails are made.
      if (player.Key("^Montra-Player$", "space") && player.Key("^Montra-Player$", "a") &&
          RunProgram({"xdotool", "search", "--sync", "--onlyvisible", "--name", "Storyboard$"}).ExitCode == 0) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        f.Storyboard = player.CpuOver(kRestSeconds);
        player.Key("Storyboard$", "Escape");
      }
      player.Close();
    }
  }
  // Transitions back to back: every slide enters over its whole second, and
  // the show starts again at its end.
  {
    TOwnedObject<TSlideShow> show = BenchShow(two, 20, kTransitionDuration, 0, 0);
    const std::string file = SaveShow(show.get(), folder + "/transitions.qelt");
    TPlayerProcess player(program, file, home);
    if (!file.empty() && WaitForPicture(player)) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      f.Transitions = player.CpuOver(kRestSeconds);
      player.Close();
    }
  }
  // The bare loops: the same picture on a plain widget in an idle event
  // loop; the same transitions drawn and shown back to back.
  TBitmap32 frame;
  frame.SetSize(width, height);
  const std::unique_ptr<TBitmap32> pictures[2] = {PreparedPicture(files[0], width, height),
                                                 PreparedPicture(files[2], width, height)};
  pictures[0]->DrawTo(&frame);
  TBareScreen bare(&frame);
  bare.setGeometry(QGuiApplication::primaryScreen()->geometry());
  bare.showFullScreen();
  QCoreApplication::processEvents();
  f.BareStill = BareEventLoopCpu(kRestSeconds);
  const double cpuBefore = CpuMilliseconds();
  const BenchClock::time_point start = BenchClock::now();
  int frames = 0;
  for (int slide = 1; MillisecondsSince(start) < kRestSeconds * 1000; ++slide) {
    TTransitionPlugin* transition = MakeTransition(slide);
    const TRect target = Rect(0, 0, width, height);
    TBitmap32* entering = pictures[slide % 2].get();
    transition->Setup(target, entering, false);
    const BenchClock::time_point slideStart = BenchClock::now();
    for (double t = 0; t < kTransitionDuration && MillisecondsSince(start) < kRestSeconds * 1000;
         t = MillisecondsSince(slideStart)) {
      transition->SetRect(target);
      transition->SetSourceRect(entering->BoundsRect());
      transition->SetAlpha(255);
      transition->PrepareFrame(std::int32_t(t), &frame);
      transition->Draw(std::int32_t(t), &frame);
      bare.repaint();
      QCoreApplication::processEvents();
      ++frames;
    }
    transition->Finish();
    transition->Free();
    entering->DrawTo(&frame);
  }
  const double wall = MillisecondsSince(start) / 1000.0;
  f.BareTransitions = (CpuMilliseconds() - cpuBefore) / 1000.0 * kRestSeconds / wall;
  f.BareFramesPerSecond = frames / wall;
  bare.hide();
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

  TOwnedObject<TSlideShow> show = BenchShow(files, int(files.size()), kSlideDuration, 1, 1);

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
  // The players draw no more often than the screen shows: a frame interval
  // shorter than the screen's is no aim for them.
  const double screenFrameMs = 1000.0 / PlayerScreenRate(QGuiApplication::primaryScreen()->refreshRate());
  const double aimMs = std::max(bareMs, screenFrameMs);
  const double aimFollowedMs = std::max(bareFollowedMs, screenFrameMs);
  bare.hide();

  // --- play command to first frame, one 12-megapixel picture ---
  TOwnedObject<TSlideShow> single = BenchShow({files[1]}, 1, 1500, 1, 1);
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
                f.TransitionMs, 1000.0 / f.TransitionMs, f.TransitionMs / aimMs, f.Median, f.Longest, f.Missed,
                f.TransitionFrames, f.StillCpu);
  std::printf("(ms/frame during transitions; ratio to the bare loop, or to the screen's frame interval of %.2f ms\n"
              " where that is longer, aim 1.2 or below; frame intervals in ms;\n",
              screenFrameMs);
  std::printf(" missed: transition frames over twice the median interval of their kind; CPU in ms per second on a\n"
              " still picture)\n");
  for (const auto& [name, f] : players)
    std::printf("%-28s alpha blend: median %.2f ms, missed %d of %zu; blinds: median %.2f ms, missed %d of %zu\n",
                name.c_str(), f.KindMedian[1], f.KindMissed[1], f.KindFrames[1], f.KindMedian[0], f.KindMissed[0],
                f.KindFrames[0]);
  std::printf("Transitions that another slide follows (slides 2 to %zu): bare loop %.2f ms/frame\n", files.size() - 1,
              bareFollowedMs);
  for (const auto& [name, f] : players) {
    std::printf("%-28s %.2f ms/frame, ratio %.2f; frames per 1 s transition:", name.c_str(), f.FollowedMs,
                f.FollowedMs / aimFollowedMs);
    for (std::size_t slide = 1; slide < f.TransitionTimes.size(); ++slide)
      std::printf("%s %zu", slide == 1 ? "" : " /", f.TransitionTimes[slide].size());
    std::printf("\n");
  }
  std::printf("12-megapixel JPEG: play command to first frame %.0f ms; decoding and scaling it alone %.0f ms\n",
              firstFrame, decodeAlone);

  // What moves: slides of one second each entering with a transition over
  // all of it, and a text moving across for six seconds; measured from the
  // second to the fifth second.
  {
    TOwnedObject<TSlideShow> transitions = BenchShow({files[0], files[2]}, 6, kTransitionDuration, 0, 1);
    TOwnedObject<TSlideShow> text = MovingTextShow(6000);
    const double rate = PlayerScreenRate(QGuiApplication::primaryScreen()->refreshRate());
    std::printf("Pacing: the screen shows %.1f frames/s; frames shown and CPU-seconds per second\n", rate);
    const std::pair<const char*, TPacingFigures> rows[] = {
        {"real-time player, transitions", MeasurePacing<TBenchPlayer>(transitions.get(), 1000, 5000)},
        {"real-time player, moving text", MeasurePacing<TBenchPlayer>(text.get(), 1000, 5000)},
        {"browser player, transitions", MeasurePacing<TBrowserBenchPlayer>(transitions.get(), 1000, 5000)},
        {"browser player, moving text", MeasurePacing<TBrowserBenchPlayer>(text.get(), 1000, 5000)}};
    for (const auto& [name, f] : rows)
      std::printf("  %-32s %7.1f frames/s %6.2f CPU-s/s\n", name, f.FramesPerSecond, f.CpuPerSecond);
    std::printf("  (aim: no more frames per second than the screen shows)\n");
  }

  if (argc > 1 && QGuiApplication::platformName() == QStringLiteral("xcb")) {
    const TRestFigures rest = MeasureRest(argv[1], folder, files, width, height);
    const auto share = [](double seconds) { return seconds < 0 ? -1.0 : seconds / kRestSeconds * 100.0; };
    std::printf("brisvue-player at rest: CPU-seconds per %.0f s (share of one core)\n", kRestSeconds);
    std::printf("  %-44s %6.2f s (%5.1f %%)\n", "still picture", rest.Still, share(rest.Still));
    std::printf("  %-44s %6.2f s (%5.1f %%)\n", "paused", rest.Paused, share(rest.Paused));
    std::printf("  %-44s %6.2f s (%5.1f %%)\n", "storyboard open", rest.Storyboard, share(rest.Storyboard));
    std::printf("  %-44s %6.2f s (%5.1f %%)\n", "bare event loop showing the same picture", rest.BareStill,
                share(rest.BareStill));
    std::printf("  %-44s %6.2f s (%5.1f %%)\n", "during transitions", rest.Transitions, share(rest.Transitions));
    std::printf("  %-44s %6.2f s (%5.1f %%), %.1f frames/s\n", "bare loop drawing the same transitions",
                rest.BareTransitions, share(rest.BareTransitions), rest.BareFramesPerSecond);
    std::printf("  (aim: still and paused under 2 %% of a core; during transitions as busy as the bare loop)\n");
  }

  single.reset();
  show.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
