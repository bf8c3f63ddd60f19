// Windows metafiles in the main window on a real X server, from the
// program's own start on a folder of a WMF and an EMF file: their
// thumbnails in the catalog, then both in the full-size preview
// ("Originalansicht ..."); and the window answering its keys while a
// drawing takes the helper long, in the full-size preview and in the
// "Vorschau" view. Runs only on the xcb platform; CTest starts it through
// xvfb-run (see tests/CMakeLists.txt) and skips it where xvfb-run is
// missing.
#include "browser/StartFixture.h"

#include "browser/application/BrowserMainApplication.h"
#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/MainUnit.h"
#include "framework/vcl/MetafileWriter.h"
#include "playback/designer/SlideShowPreviewWindowView.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/preview/FileTreePreviewFormUnit.h"
#include "views/preview/FileTreePreviewFrameUnit.h"
#include "views/preview/PreviewLoader.h"

#include "HeldMetafileHelper.h"
#include "ScreenPixels.h"
#include "XTestInput.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using start_fixture::WaitFor;
using namespace std::chrono_literals;

namespace {

using metafile_writer::ColorRef;

class MetafileScreenTest : public StartFixture {
protected:
  // Why the tests with a held drawing cannot run here; "" when they can.
  static std::string CannotHoldDrawings(const TXTestInput& input, const THeldMetafileHelper& helper) {
    if (QGuiApplication::platformName() != "xcb")
      return "needs an X server (the xcb platform); CTest runs it under xvfb-run";
    if (!input.IsValid()) return "needs the X libraries (libx11-6, libxtst6) and a display";
    if (!helper.IsValid()) return "BRISVUE_METAFILE_HELPER names no brisvue-metafile (CTest sets it)";
    return {};
  }
  // The window shown on a folder of the green picture and an orange WMF
  // under the names given, both with their thumbnails.
  void ShowOnPictureAndDrawing(TMainForm& form, const std::string& pictureName, const std::string& drawingName);
  // The browser's selection is the one file.
  static bool SelectionIs(TMainForm& form, const std::string& fileName);
};

using screen_pixels::PixelsNear;

// ThreadSanitizer keeps shadow memory of several times what the program
// touches and makes every thread several times slower: the memory and
// processor-time bounds stretch by this factor there.
#if defined(__SANITIZE_THREAD__)
constexpr int kSanitizerFactor = 5;
#else
constexpr int kSanitizerFactor = 1;
#endif

// A line of /proc/self/status in KB ("VmRSS", "VmHWM").
long ProcessStatusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

// The memory this process takes at most from now on, measured by
// PeakGrowthMegabytes: the kernel's peak starts over at the present (where
// it may not, the peak so far counts, which only makes the growth larger).
struct TPeakMemory {
  long StartKilobytes = ProcessStatusKilobytes("VmRSS");
  TPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
  long GrowthMegabytes() const { return (ProcessStatusKilobytes("VmHWM") - StartKilobytes) / 1024; }
};

// A key pressed through the X server as soon as a held drawing waits for the
// test, from a thread of its own: the thread the window runs on may be the
// one that waits for the drawing.
class TKeyWhileDrawingWaits {
public:
  TKeyWhileDrawingWaits(TXTestInput& input, THeldMetafileHelper& helper, unsigned long keysym)
      : FThread([this, &input, &helper, keysym] {
          const auto deadline = std::chrono::steady_clock::now() + 60s;
          while (helper.Waiting() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
          if (helper.Waiting() == 0) return;
          FPressedAt = std::chrono::steady_clock::now();
          input.KeyClick(keysym);
          FPressed = true;
        }) {}
  ~TKeyWhileDrawingWaits() { Join(); }
  TKeyWhileDrawingWaits(const TKeyWhileDrawingWaits&) = delete;
  TKeyWhileDrawingWaits& operator=(const TKeyWhileDrawingWaits&) = delete;

  // Waits for the thread; true when the key was pressed.
  bool Join() {
    if (FThread.joinable()) FThread.join();
    return FPressed;
  }
  std::chrono::steady_clock::time_point PressedAt() const { return FPressedAt; }

private:
  std::atomic<bool> FPressed{false};
  std::chrono::steady_clock::time_point FPressedAt;
  std::thread FThread;
};

// How long the window may take to answer a key. One that waits for a held
// drawing answers only after the stand-in's eight seconds; one that does
// not answers within a second, and on a machine loaded to the full (a
// sanitized build) within this.
constexpr auto kAnswerBound = 3s;

constexpr unsigned long kRightKey = 0xff53;
constexpr unsigned long kEscapeKey = 0xff1b;

// Processor time of every thread of this process, in seconds.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

TEST_F(MetafileScreenTest, WmfAndEmfFilesShowTheirThumbnailsAndFullSizePreviews) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  const QRgb orange = qRgb(240, 120, 0);
  const QRgb teal = qRgb(0, 128, 128);
  const std::filesystem::path folder = Root / "metafiles";
  std::filesystem::create_directories(folder);
  {
    metafile_writer::TWmfWriter wmf(160, 120);
    wmf.Pen(ColorRef(240, 120, 0)).Brush(ColorRef(240, 120, 0)).Rectangle(0, 0, 160, 120).DeleteObjects();
    std::ofstream(folder / "a-orange.wmf", std::ios::binary) << wmf.Bytes();
    metafile_writer::TEmfWriter emf(160, 120);
    emf.Pen(ColorRef(0, 128, 128)).Brush(ColorRef(0, 128, 128)).Rectangle(0, 0, 160, 120);
    std::ofstream(folder / "b-teal.emf", std::ios::binary) << emf.Bytes();
  }
  ASSERT_NO_FATAL_FAILURE(SetPreviewGrid(1, 2));
  StartWith({"brisvue", folder.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 2); }));
  TBrowserCatalogView* view = CatalogOf(form);
  ASSERT_NE(view, nullptr);

  // Both thumbnails in the catalog (a cell that failed shows no colour of
  // its picture).
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  int orangeCount = 0, tealCount = 0;
  EXPECT_TRUE(WaitFor([&] {
    const QImage shot = screen->grabWindow(0).toImage();
    orangeCount = PixelsNear(shot, view, orange);
    tealCount = PixelsNear(shot, view, teal);
    return orangeCount > 500 && tealCount > 500;
  })) << orangeCount << " orange and " << tealCount << " teal pixels in the catalog";

  // "Originalansicht ..." on the first: both pictures on its page.
  CheckOriginalViewOfFirstCell(form, view, [&](TFileTreePreviewForm& preview) {
    TFileTreePreviewFrame* frame = preview.Frame;
    ASSERT_TRUE(WaitFor([&] { return frame->Frames().size() == 2 && frame->LoadIndex() == 2; }));
    int orangeShown = 0, tealShown = 0;
    EXPECT_TRUE(WaitFor([&] {
      const QImage shot = screen->grabWindow(0).toImage();
      orangeShown = PixelsNear(shot, frame, orange);
      tealShown = PixelsNear(shot, frame, teal);
      return orangeShown > 2000 && tealShown > 2000;
    })) << orangeShown << " orange and " << tealShown << " teal pixels in the preview";
  });
  form.close();
}

// Headers that claim the largest pictures the limits allow (a WMF of
// 32767 × 8192 and an EMF of 16384 × 16384, a few hundred bytes each),
// browsed beside a picture: their thumbnails take what a picture's do, the
// picture's thumbnail does not wait behind them, and the full-size preview
// of both, at 100 %, stays within what one drawing may take.
TEST_F(MetafileScreenTest, HeadersClaimingTheLargestPicturesCostWhatAPictureDoes) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  const QRgb red = qRgb(255, 0, 0);
  const QRgb blue = qRgb(0, 0, 255);
  const QRgb green = start_fixture::FixtureColours().at("green.jpg");
  const std::filesystem::path folder = Root / "claims";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "a-claim.wmf", std::ios::binary) << metafile_writer::LargestClaimWmf();
  std::ofstream(folder / "b-claim.emf", std::ios::binary) << metafile_writer::LargestClaimEmf();
  std::filesystem::copy_file(Pictures / "green.jpg", folder / "c-green.jpg");
  ASSERT_NO_FATAL_FAILURE(SetPreviewGrid(1, 3));
  StartWith({"brisvue", folder.string()});
  TMainForm form;
  form.UserViewsFolderOverride = (Root / "data/views/").string();
  form.resize(1000, 720);
  form.move(0, 0);
  const TPeakMemory browsing;
  const double cpuBefore = ProcessCpuSeconds();
  form.show();
  ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 3); }));
  // Each claim drawn at its full size took about 2 GB and a minute of
  // processor time; the bounds leave room for a sanitized build on a busy
  // machine.
  EXPECT_LT(browsing.GrowthMegabytes(), 400 * kSanitizerFactor)
      << "MB more at the peak while the thumbnails were made";
  EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 20.0 * kSanitizerFactor)
      << "seconds of processor time for the thumbnails";
  TBrowserCatalogView* view = CatalogOf(form);
  ASSERT_NE(view, nullptr);
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  int redCount = 0, blueCount = 0, greenCount = 0;
  EXPECT_TRUE(WaitFor([&] {
    const QImage shot = screen->grabWindow(0).toImage();
    redCount = PixelsNear(shot, view, red);
    blueCount = PixelsNear(shot, view, blue);
    greenCount = PixelsNear(shot, view, green);
    return redCount > 1000 && blueCount > 1000 && greenCount > 1000;
  })) << redCount << " red, " << blueCount << " blue and " << greenCount << " green pixels in the catalog";

  CheckOriginalViewOfFirstCell(form, view, [&](TFileTreePreviewForm& preview) {
    const TPeakMemory previewing;
    TFileTreePreviewFrame* frame = preview.Frame;
    ASSERT_TRUE(WaitFor([&] { return frame->Frames().size() == 3 && frame->LoadIndex() == 3; }));
    frame->SetZoomAll(1.0);
    int redShown = 0, blueShown = 0;
    EXPECT_TRUE(WaitFor([&] {
      const QImage shot = screen->grabWindow(0).toImage();
      redShown = PixelsNear(shot, frame, red);
      blueShown = PixelsNear(shot, frame, blue);
      return redShown > 2000 && blueShown > 2000;
    })) << redShown << " red and " << blueShown << " blue pixels in the preview at 100 %";
    // The EMF drawn at its claimed size took 2.15 GB.
    EXPECT_LT(previewing.GrowthMegabytes(), 1000 * kSanitizerFactor)
        << "MB more at the peak while both claims were shown whole";
  });
  form.close();
}

void MetafileScreenTest::ShowOnPictureAndDrawing(TMainForm& form, const std::string& pictureName,
                                                 const std::string& drawingName) {
  const std::filesystem::path folder = Root / "drawings";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(Pictures / "green.jpg", folder / pictureName);
  metafile_writer::TWmfWriter wmf(160, 120);
  const std::uint32_t orange = metafile_writer::ColorRef(240, 120, 0);
  wmf.Pen(orange).Brush(orange).Rectangle(0, 0, 160, 120).DeleteObjects();
  std::ofstream(folder / drawingName, std::ios::binary) << wmf.Bytes();
  StartWith({"brisvue", folder.string()});
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 2); }));
}

bool MetafileScreenTest::SelectionIs(TMainForm& form, const std::string& fileName) {
  TSlideShowObjectList* selection = form.GetBrowserApplication()->GetSelection();
  return selection->GetCount() == 1 && FileNameOfObject(selection->Items(0)) == fileName;
}

// A metafile whose drawing takes the helper long, on the second page of the
// full-size preview: Escape closes the preview at once while the drawing
// still runs, and the browser's window goes on answering its keys; nothing
// waits for the drawing, which ends on its own.
TEST_F(MetafileScreenTest, EscapeClosesTheFullSizePreviewWhileADrawingLoads) {
  TXTestInput input;
  THeldMetafileHelper helper(Root);
  if (const std::string why = CannotHoldDrawings(input, helper); !why.empty()) GTEST_SKIP() << why;
  ASSERT_NO_FATAL_FAILURE(SetPreviewGrid(1, 1));
  TMainForm form;
  ASSERT_NO_FATAL_FAILURE(ShowOnPictureAndDrawing(form, "a-green.jpg", "b-orange.wmf"));
  TBrowserCatalogView* view = CatalogOf(form);
  ASSERT_NE(view, nullptr);

  helper.Hold();
  std::chrono::steady_clock::time_point escapePressed;
  CheckOriginalViewOfFirstCell(form, view, [&](TFileTreePreviewForm& preview) {
    TFileTreePreviewFrame* frame = preview.Frame;
    ASSERT_TRUE(WaitFor([&] { return frame->Frames().size() == 1 && frame->LoadIndex() == 1; }));
    preview.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &preview; }));
    // The next page holds the drawing; Escape comes while it loads.
    TKeyWhileDrawingWaits escape(input, helper, kEscapeKey);
    input.KeyClick(kRightKey);
    const bool closed = WaitFor([&] { return !preview.isVisible(); });
    const auto answered = std::chrono::steady_clock::now();
    const int waiting = helper.Waiting();
    ASSERT_TRUE(escape.Join()) << "the drawing never started";
    escapePressed = escape.PressedAt();
    ASSERT_TRUE(closed);
    EXPECT_LT(answered - escapePressed, kAnswerBound) << "the preview closed only after the drawing";
    EXPECT_EQ(waiting, 1) << "the drawing ended before the preview closed";
  });
  EXPECT_LT(std::chrono::steady_clock::now() - escapePressed, kAnswerBound) << "the preview's end waited";

  // The window, with the dropped drawing still held, moves to the next picture.
  ASSERT_TRUE(ActivateMainForm(form));
  const auto start = std::chrono::steady_clock::now();
  input.KeyClick(kRightKey);
  ASSERT_TRUE(WaitFor([&] { return SelectionIs(form, "b-orange.wmf"); }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, kAnswerBound);
  EXPECT_GE(helper.Waiting(), 1);
  helper.Release();
  WaitForPreviewLoads(60s);
  form.close();
}

// The "Vorschau" view reads the focused drawing while the helper takes long:
// the catalog answers the next key at once and the view shows that picture;
// the drawing, when it ends, changes nothing.
TEST_F(MetafileScreenTest, TheCatalogAnswersWhileThePreviewViewReadsADrawing) {
  TXTestInput input;
  THeldMetafileHelper helper(Root);
  if (const std::string why = CannotHoldDrawings(input, helper); !why.empty()) GTEST_SKIP() << why;
  TMainForm form;
  ASSERT_NO_FATAL_FAILURE(ShowOnPictureAndDrawing(form, "b-green.jpg", "a-orange.wmf"));
  TBrowserCatalogView* catalogView = CatalogOf(form);
  ASSERT_NE(catalogView, nullptr);
  TPreviewWindowView* view = DockPreviewView(form, catalogView);
  ASSERT_NE(view, nullptr);

  helper.Hold();
  TKeyWhileDrawingWaits right(input, helper, kRightKey);
  ASSERT_NO_FATAL_FAILURE(ClickFirstCell(form, catalogView));
  const bool moved = WaitFor([&] { return SelectionIs(form, "b-green.jpg"); });
  const auto answered = std::chrono::steady_clock::now();
  const int waiting = helper.Waiting();
  ASSERT_TRUE(right.Join()) << "the view never started reading the drawing";
  ASSERT_TRUE(moved);
  EXPECT_LT(answered - right.PressedAt(), kAnswerBound) << "the catalog answered only after the drawing";
  EXPECT_EQ(waiting, 1) << "the drawing ended before the catalog answered";

  // Picture loads take turns: the green picture follows the dropped drawing.
  helper.Release();
  const QRgb green = start_fixture::FixtureColours().at("green.jpg");
  const QRgb orange = qRgb(240, 120, 0);
  QScreen* screen = QGuiApplication::primaryScreen();
  int greenShown = 0, orangeShown = 0;
  EXPECT_TRUE(WaitFor([&] {
    const QImage shot = screen->grabWindow(0).toImage();
    greenShown = PixelsNear(shot, view->PaintBox, green);
    orangeShown = PixelsNear(shot, view->PaintBox, orange);
    return greenShown > 1000 && RunningPreviewLoads() == 0;
  })) << greenShown << " green pixels in the view";
  EXPECT_EQ(orangeShown, 0);
  form.close();
}
