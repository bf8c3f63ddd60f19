// Milliseconds per frame of a caption: a text object of 200 characters,
// placed at the bottom of a 1920 × 1080 output, prepared once (BuildText:
// characters, wrapping, measuring) and then drawn frame after frame, through
// its polygons and through the character-bitmap cache. Beside it QPainter
// drawing the same text, wrapped in the same box at the same font and pixel
// size, into a QImage of the same size in the same run. A cached frame
// should stay within 2× QPainter's.
//
// Both sides draw plain white text (style 0, antialiased) over the same
// frame again and again; clearing the frame is not timed on either side.
//
// Usage: TextBench [frames]   (frames per timed run, median of 5 runs after
// one warm-up; default 50)

#include "BenchTiming.h"

#include "framework/FontTools.h"
#include "framework/FrameworkUnits.h"
#include "pictures/Bitmap32.h"
#include "pictures/PicturesUnits.h"
#include "platform/MainThread.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SlideshowUnits.h"
#include "slideshow/TextSlideShowObject.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::int32_t kWidth = 1920, kHeight = 1080;
constexpr int kRuns = 5;

// 200 characters (code points) of a caption.
const char* const kCaption =
    "Am Abend zogen wir über die Brücke zur Altstadt, wo die Straßenmusiker schon spielten; "
    "später saßen wir am Hafen, sahen die Fähren kommen und gehen und warteten, bis die Lichter "
    "angingen. Schöne Zeit!";

std::int32_t CodePoints(const std::string& text) {
  std::int32_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

std::int32_t BenchPixelsPerInch() { return 96; }

// The ink of white text on black: the sum of the red channel, in pixels.
double Ink(const std::uint8_t* bits, std::int64_t stride, std::int32_t width, std::int32_t height) {
  std::int64_t sum = 0;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) sum += bits[y * stride + 4 * x + 2];
  return double(sum) / 255;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  InitMainThread();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  InitializeFramework();
  InitializePictures();
  InitializeSlideshow();
  // The scale must not depend on the machine's screen.
  SetPixelsPerInchSource(BenchPixelsPerInch);

  int status = 0;
  {
    TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
    auto* object = NewObject<TTextSlideShowObject>();
    show->Objects()->Add(object);
    object->SetText(kCaption);
    object->SetStyle(vtsPlain);
    object->SetTextColor(clWhite32);
    object->SetPlacementMode(tpmBottom);
    const TRect output = Rect(0, 0, kWidth, kHeight);

    TBitmap32 frame;
    frame.SetSize(kWidth, kHeight);
    frame.Clear(clBlack32);

    // Preparation without the cache (quality mode 0), then frames through
    // the polygons.
    show->SlideShowProperties()->QualityMode = 0;
    const TTiming build = MedianTiming(kRuns, [&] {
      object->GetRenderer()->Clear();
      return object->BuildText(output);
    });
    TFixedRect box;
    object->ComputeTextBox(output, box, object->GetTextExtent());
    const auto drawFrames = [&] {
      for (int i = 0; i < frames; ++i) object->DrawText(&frame, box, 0, kHeight, kWidth);
      return object->GetRenderer()->LayoutValid;
    };
    const TTiming polygons = MedianTiming(kRuns, drawFrames);
    const bool uncached = object->GetRenderer()->CharBitmaps.Count() == 0;

    // The character bitmaps, drawn once, then frames through them.
    const TTiming cacheBuild = MedianTiming(kRuns, [&] {
      object->GetRenderer()->CharBitmaps.Clear();
      object->GetRenderer()->BuildCharBitmaps();
      return object->GetRenderer()->CharBitmaps.Count() > 0;
    });
    const TTiming cached = MedianTiming(kRuns, drawFrames);
    // The scaled font height is negative: a character height, the pixel size.
    const std::int32_t pixelSize = std::abs(object->GetScaledFontHeight(kWidth, kHeight));
    const QRectF qbox(box.Left / 65536.0, box.Top / 65536.0, (box.Right - box.Left) / 65536.0,
                      (box.Bottom - box.Top) / 65536.0);

    // QPainter: the same family, pixel size, box and wrapping.
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QFont font(QString::fromStdString(MatchFontFamily(object->GetFont()->Name, 0)));
    font.setPixelSize(pixelSize);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    const QString caption = QString::fromUtf8(kCaption);
    const TTiming painter = MedianTiming(kRuns, [&] {
      for (int i = 0; i < frames; ++i) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(qbox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption);
      }
      return true;
    });

    // Both sides must have drawn the same text: one frame each on black.
    frame.Clear(clBlack32);
    object->DrawText(&frame, box, 0, kHeight, kWidth);
    image.fill(Qt::black);
    {
      QPainter p(&image);
      p.setFont(font);
      p.setPen(Qt::white);
      p.drawText(qbox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption);
    }
    const double ours = Ink(reinterpret_cast<const std::uint8_t*>(frame.ScanLine(0)), 4 * std::int64_t(kWidth), kWidth,
                            kHeight);
    const double theirs = Ink(image.constBits(), image.bytesPerLine(), kWidth, kHeight);

    std::printf("Caption of %d characters, %s at %d px, wrapped at the bottom of a %d x %d output\n",
                CodePoints(kCaption), MatchFontFamily(object->GetFont()->Name, 0).c_str(), pixelSize, kWidth,
                kHeight);
    std::printf("(ms, median of %d runs; per frame over %d frames)\n", kRuns, frames);
    if (build.Failed() || polygons.Failed() || cacheBuild.Failed() || cached.Failed() || !uncached) {
      std::printf("preparing or drawing the text failed\n");
      status = 1;
    } else {
      std::printf("%-40s %10s %10s\n", "", "wall", "cpu");
      std::printf("%-40s %10.2f %10.2f\n", "BuildText (characters, wrap, measure)", build.Wall, build.Cpu);
      std::printf("%-40s %10.2f %10.2f\n", "BuildCharBitmaps (the cache)", cacheBuild.Wall, cacheBuild.Cpu);
      std::printf("%-40s %10.3f %10.3f\n", "frame through the polygons", polygons.Wall / frames,
                  polygons.Cpu / frames);
      std::printf("%-40s %10.3f %10.3f\n", "frame through the character bitmaps", cached.Wall / frames,
                  cached.Cpu / frames);
      std::printf("%-40s %10.3f %10.3f\n", "QPainter::drawText into a QImage", painter.Wall / frames,
                  painter.Cpu / frames);
      std::printf("ratio cached / QPainter: %.2f (cpu), %.2f (wall); aim: at most 2.0\n", cached.Cpu / painter.Cpu,
                  cached.Wall / painter.Wall);
      std::printf("ratio polygons / QPainter: %.2f (cpu)\n", polygons.Cpu / painter.Cpu);
      std::printf("ink of one frame: %.0f pixels ours, %.0f QPainter's (ratio %.3f)\n", ours, theirs, ours / theirs);
    }
  }
  SetPixelsPerInchSource(nullptr);
  FinalizeSlideshow();
  FinalizePictures();
  FinalizeFramework();
  return status;
}
