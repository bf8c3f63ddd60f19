// The full-size previews at full screen.
//
// 1. The picture frame over a 12-megapixel JPEG (made here), at 100 % and
//    fitted: ms per full repaint and per 50-pixel scroll step, against a bare
//    loop in the same run that blits the same prepared bitmap region to a
//    plain widget (a repaint: the whole screen; a scroll step: the widget's
//    pixels moved and the uncovered strip blitted).
// 2. A 4 × 4 page of 12-megapixel JPEGs: the time from filling the page to
//    the last frame loaded and painted, and the longest stretch without a
//    paint meanwhile, beside decoding the sixteen files alone through the
//    same bitmap class.
//
// Printed: the figures and their ratios (aims: a repaint within 1.2 × the
// bare blit, a scroll step well below a repaint).
//
// Usage: PreviewBench   (bench/preview.sh runs it under xvfb-run at
// 1920 × 1080 × 24; QT_QPA_PLATFORM=offscreen runs it without a screen)

#include "BenchTiming.h"

#include "browser/services/HostServices.h"
#include "framework/FrameworkUnits.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/ui/FrameworkUiUnits.h"
#include "pictures/Bitmap32.h"
#include "pictures/BitmapTools.h"
#include "pictures/PicturesUnits.h"
#include "pictures/ui/PicturesUiUnits.h"
#include "platform/MainThread.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/ui/SlideshowUiUnits.h"
#include "views/ViewsUnits.h"
#include "views/preview/FileTreePreviewFrameUnit.h"
#include "views/preview/PicturePreviewFrameUnit.h"
#include "views/widgets/ScrollerWinPaintBox32.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 15;
constexpr int kScrollStep = 50;

std::string WritePreviewJpeg(const std::string& folder, const std::string& name, int seed) {
  QImage image(4000, 3000, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      row[x] = qRgb((x * 255 / image.width() + seed * 60) & 255, (y * 255 / image.height()) & 255,
                    (x ^ y ^ seed) & 255);
  }
  const std::string path = folder + "/" + name;
  image.save(QString::fromStdString(path), "JPEG", 90);
  return path;
}

// Runs what is pending, so a scroll's exposed strip is painted and flushed.
void FlushScreen() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// Runs pending events until the widget's window is on the screen: until
// then a repaint draws nothing, and a timing of it would time nothing. False
// when that does not happen within seconds.
bool WaitUntilExposed(QWidget& widget) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 10000) {
    FlushScreen();
    QWindow* window = widget.window()->windowHandle();
    if (window && window->isExposed()) return true;
  }
  std::fprintf(stderr, "a window never came on the screen\n");
  return false;
}

// Counts the paint events a widget gets, so that a timed run that painted
// nothing fails instead of passing as a very fast one.
class TPaintCounter : public QObject {
public:
  explicit TPaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int Paints = 0;

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

// Runs step and lets the screen catch up; true when the widget painted.
bool PaintedBy(TPaintCounter& counter, const std::function<void()>& step) {
  const int before = counter.Paints;
  step();
  FlushScreen();
  return counter.Paints > before;
}

// The bare side: a plain widget blitting a region of a prepared bitmap.
class TBareBlit : public QWidget {
public:
  explicit TBareBlit(const TBitmap32* source) : FSource(source) { setAttribute(Qt::WA_OpaquePaintEvent); }
  QPoint Origin;  // the source pixel at the widget's top left

protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const QRect r = event->rect();
    FSource->DrawToPainter(painter, Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1),
                           Rect(r.left() + Origin.x(), r.top() + Origin.y(), r.right() + 1 + Origin.x(),
                                r.bottom() + 1 + Origin.y()));
  }

private:
  const TBitmap32* FSource;
};

std::unique_ptr<TBitmap32> ScaledBitmap(const TBitmap32& picture, int width, int height) {
  auto bitmap = std::make_unique<TBitmap32>();
  bitmap->SetSize(width, height);
  bitmap->Clear(0xFFFFFFFF);
  picture.DrawTo(bitmap.get(), Rect(0, 0, width, height), picture.BoundsRect());
  return bitmap;
}

struct TFrameFigures {
  TTiming Repaint, Scroll, BareRepaint, BareScroll;
};

void PrintRow(const char* what, const TTiming& ours, const TTiming& bare) {
  if (ours.Failed() || bare.Failed()) {
    std::printf("%-32s %10s %10s %8s\n", what, "n/a", "n/a", "");
    return;
  }
  std::printf("%-32s %10.2f %10.2f %8.2f\n", what, ours.Wall, bare.Wall, ours.Wall / bare.Wall);
}

}  // namespace

int main(int argc, char** argv) {
  InitMainThread();
  QApplication app(argc, argv);
  // The frames' pictures load in the background and come back through the
  // main-thread queue, drained from the event loop as in the program.
  SetMainThreadWakeup([] { QMetaObject::invokeMethod(qApp, [] { Drain(); }, Qt::QueuedConnection); });
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
  InitializeFrameworkUi();
  InitializePicturesUi();
  InitializeSlideshowUi();
  InitializeViews();
  InitializeHostServices();

  char pattern[] = "/tmp/bvpreviewbenchXXXXXX";
  const std::string folder = mkdtemp(pattern);
  std::vector<std::string> files;
  for (int i = 0; i < 16; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "p%02d.jpg", i);
    files.push_back(WritePreviewJpeg(folder, name, i));
  }

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  std::printf("Previews at %d x %d on %s, 4000 x 3000 JPEG files, medians of %d runs\n", screen.width(),
              screen.height(), qPrintable(QGuiApplication::platformName()), kRuns);

  // --- 1. the picture frame against the bare blit ---
  IPtr<IBitmap32> decoded = CreateInterfaceAs<IBitmap32>();
  decoded->LoadFromFile(files[0]);
  std::unique_ptr<TBitmap32> full = CopyToBitmap32(decoded.get());
  std::printf("%-32s %10s %10s %8s\n", "", "frame ms", "bare ms", "ratio");
  {
    TPicturePreviewFrame frame;
    frame.setGeometry(screen);
    frame.showFullScreen();
    WaitUntilExposed(frame);
    frame.SetFileName(files[0]);
    frame.LoadFile();
    WaitForPreviewLoads(std::chrono::minutes(5));
    frame.Prepare();
    TScrollerWinPaintBox32* box = frame.ScrollBox;
    TPaintCounter boxPaints(box);
    for (const double zoom : {1.0, 0.0}) {
      frame.SetZoom(zoom);
      FlushScreen();
      const QSize client = box->size();
      const double shown = frame.GetZoom();
      std::unique_ptr<TBitmap32> prepared;
      const TBitmap32* source = full.get();
      if (shown != 1.0) {
        prepared = ScaledBitmap(*full, int(full->Width() * shown), int(full->Height() * shown));
        source = prepared.get();
      }
      TFrameFigures f;
      f.Repaint = MedianTiming(kRuns, [&] {
        return PaintedBy(boxPaints, [&] {
          box->DirtyAll();
          box->repaint();
        });
      });
      const bool scrolls = box->HorzScrollBar->isVisible();
      if (scrolls) {
        box->ScrollTo(0, box->VertPosition());
        FlushScreen();
        f.Scroll = MedianTiming(kRuns, [&] {
          return PaintedBy(boxPaints, [&] {
            const std::int32_t x = box->HorzPosition() + kScrollStep;
            box->ScrollTo(x >= box->HorzScrollBar->maximum() ? 0 : x, box->VertPosition());
          });
        });
      }
      {
        // Drawn and waited for as the frame is: on the screen, each run
        // counted only when it painted.
        TBareBlit bare(source);
        bare.setGeometry(QRect(screen.topLeft(), client));
        bare.Origin = QPoint(0, 0);
        bare.show();
        bare.raise();
        TPaintCounter barePaints(&bare);
        if (WaitUntilExposed(bare)) {
          f.BareRepaint = MedianTiming(kRuns, [&] { return PaintedBy(barePaints, [&] { bare.repaint(); }); });
          if (scrolls) {
            f.BareScroll = MedianTiming(kRuns, [&] {
              return PaintedBy(barePaints, [&] {
                int x = bare.Origin.x() + kScrollStep;
                if (x + bare.width() > source->Width()) x = 0;
                const int dx = bare.Origin.x() - x;
                bare.Origin.setX(x);
                bare.scroll(dx, 0);
              });
            });
          }
        }
      }
      const std::string label = zoom == 1.0 ? "100 %" : "fit (" + std::to_string(int(shown * 100 + 0.5)) + " %)";
      PrintRow(("full repaint at " + label).c_str(), f.Repaint, f.BareRepaint);
      if (scrolls)
        PrintRow(("50-px scroll step at " + label).c_str(), f.Scroll, f.BareScroll);
      else
        std::printf("%-32s %10s\n", ("50-px scroll step at " + label).c_str(), "no bars");
      if (!f.Scroll.Failed() && !f.Repaint.Failed())
        std::printf("  scroll step / repaint at %s: %.2f (aim: well below 1)\n", label.c_str(),
                    f.Scroll.Wall / f.Repaint.Wall);
    }
  }

  // --- 2. a 4 x 4 page ---
  double decodeMs = 0;
  for (const std::string& file : files) {
    const BenchClock::time_point start = BenchClock::now();
    IPtr<IBitmap32> picture = CreateInterfaceAs<IBitmap32>();
    picture->LoadFromFile(file);
    decodeMs += MillisecondsSince(start);
  }

  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  std::vector<TPicSlideShowObject*> pictures;
  for (const std::string& file : files) {
    auto* picture = NewObject<TPicSlideShowObject>();
    picture->SetFileName(file);
    show->Objects()->Add(picture);
    pictures.push_back(picture);
  }
  double lastLoaded = -1, longestGap = 0;
  {
    TFileTreePreviewFrame page;
    page.SetRows(4);
    page.SetCols(4);
    page.SetRoot(show.get());
    page.SetStartItem(pictures[0]);
    page.setGeometry(screen);
    page.showFullScreen();
    FlushScreen();
    // Every paint of the page or a frame in it counts.
    std::vector<double> paints;
    BenchClock::time_point start = BenchClock::now();
    class TPaintRecorder : public QObject {
    public:
      TPaintRecorder(std::vector<double>& paints, BenchClock::time_point& start) : FPaints(paints), FStart(start) {}
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) FPaints.push_back(MillisecondsSince(FStart));
        return false;
      }

    private:
      std::vector<double>& FPaints;
      BenchClock::time_point& FStart;
    } recorder(paints, start);
    app.installEventFilter(&recorder);
    start = BenchClock::now();
    page.FillFromFirst();
    QElapsedTimer guard;
    guard.start();
    while (page.LoadIndex() < int(page.Frames().size()) && guard.elapsed() < 300000)
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    FlushScreen();
    lastLoaded = paints.empty() ? MillisecondsSince(start) : paints.back();
    double previous = 0;
    for (double at : paints) {
      longestGap = std::max(longestGap, at - previous);
      previous = at;
    }
    app.removeEventFilter(&recorder);
    std::printf("4 x 4 page: %zu frames, %zu paints\n", page.Frames().size(), paints.size());
  }
  std::printf("%-44s %10.1f ms\n", "page: last frame loaded and painted", lastLoaded);
  std::printf("%-44s %10.1f ms\n", "page: longest stretch without a paint", longestGap);
  std::printf("%-44s %10.1f ms (%.1f ms per file)\n", "decoding the sixteen files alone", decodeMs, decodeMs / 16);
  std::printf("page / decoding alone: %.2f\n", lastLoaded / decodeMs);

  show.reset();
  SetMainThreadWakeup({});
  FinalizeHostServices();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
