// Windows metafiles in the main window on a real X server, from the
// program's own start on a folder of a WMF and an EMF file: their
// thumbnails in the catalog, then both in the full-size preview
// ("Originalansicht ..."); an EMF enlarged there and in the "Vorschau" view
// drawn at the size shown; and the window answering its keys while a
// drawing takes the helper long, in the full-size preview and in the
// "Vorschau" view, the helper of a drawing nobody waits for any more
// killed, also when the program ends. Runs only on the xcb platform; CTest
// starts it through xvfb-run (see tests/CMakeLists.txt) and skips it where
// xvfb-run is missing.
#include "browser/StartFixture.h"

#include "browser/application/BrowserMainApplication.h"
#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/MainUnit.h"
#include "browser/startup/ProgramMain.h"
#include "framework/vcl/Metafile.h"
#include "framework/vcl/MetafileWriter.h"
#include "framework/vcl/SharedMetafileDrawing.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"
#include "playback/designer/SlideShowPreviewWindowView.h"
#include "playback/player/PlayerWindow.h"
#include "playback/player/SlideShowPlayer.h"
#include "slideshow/BaseBitmapSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/preview/FileTreePreviewFormUnit.h"
#include "views/preview/FileTreePreviewFrameUnit.h"
#include "views/preview/PicturePreviewFrameUnit.h"
#include "views/preview/PreviewLoader.h"
#include "views/settings/MontraProperties.h"
#include "views/widgets/ScrollerWinPaintBox32.h"

#include "HeldMetafileHelper.h"
#include "MenuInput.h"
#include "ScreenPixels.h"
#include "XTestInput.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
  // The docked "Vorschau" view settled on the second object (the picture):
  // a reading of the drawing begun as the view docked has ended, so that
  // what the helper holds from now on is a reading the test starts, and
  // the helper counts the drawings killed from here.
  static void SettleOnThePicture(TMainForm& form, TPreviewWindowView& view, THeldMetafileHelper& helper);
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
  bool Pressed() const { return FPressed; }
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
// A held drawing's stand-in goes on by itself after this (the program's own
// limit for a helper is a minute).
constexpr int kLongHoldSeconds = 50;

constexpr unsigned long kRightKey = 0xff53;
constexpr unsigned long kEscapeKey = 0xff1b;
constexpr unsigned long kKeypadPlusKey = 0xffab;

// A small EMF (100 × 50) of a black shape on white whose right edge is
// slanted, one pixel across every five rows: drawn at any size, a row
// crosses it in a pixel or two of grey; its drawing at its own size
// enlarged four times crosses it in four or more.
std::string SlantedEdgeEmf() {
  metafile_writer::TEmfWriter emf(100, 50);
  const std::uint32_t white = ColorRef(255, 255, 255), black = ColorRef(0, 0, 0);
  emf.Pen(white).Brush(white).Rectangle(0, 0, 100, 50);
  emf.Pen(black, 1, true).Brush(black).Polygon({{0, 0}, {40, 0}, {50, 50}, {0, 50}});
  return emf.Bytes();
}

// The most grey pixels (neither near black nor near white) between black
// and the white after it, along the rows of the middle third of a part of
// the widget (all of it by default) on the grab; -1 while a row shows no
// such edge.
int GreyAcrossTheEdge(const QImage& shot, QWidget* widget, QRect part = QRect()) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const qreal scale = shot.width() / static_cast<qreal>(screen->geometry().width());
  if (part.isNull()) part = widget->rect();
  const QRect area =
      QRect((widget->mapToGlobal(part.topLeft()) - screen->geometry().topLeft()) * scale, part.size() * scale)
          .intersected(shot.rect());
  if (area.isEmpty()) return -1;
  int most = -1;
  for (int y = area.top() + area.height() / 3; y < area.top() + 2 * area.height() / 3; y += 7) {
    int x = area.left();
    const auto level = [&](int at) { return qGreen(shot.pixel(at, y)); };
    while (x <= area.right() && level(x) > 16) ++x;
    while (x <= area.right() && level(x) <= 16) ++x;
    int grey = 0;
    for (; x <= area.right() && level(x) < 240; ++x) ++grey;
    if (x > area.right()) return -1;
    most = std::max(most, grey);
  }
  return most;
}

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
  // its picture), drawn as they are: the first, selected from the start, is
  // unselected.
  form.GetBrowserApplication()->UnselectAll(true);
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
    // Two drawings of 16 megapixels: under ThreadSanitizer on a busy
    // machine they take minutes.
    bool loaded = false;
    for (int round = 0; round < kSanitizerFactor && !loaded; ++round)
      loaded = WaitFor([&] { return frame->Frames().size() == 3 && frame->LoadIndex() == 3; });
    ASSERT_TRUE(loaded);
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

void MetafileScreenTest::SettleOnThePicture(TMainForm& form, TPreviewWindowView& view, THeldMetafileHelper& helper) {
  TBrowserMainApplication* app = form.GetBrowserApplication();
  TSlideShowObject* picture = app->GetSlideShow()->Objects()->Items(1);
  app->KeepFocusAt(picture);
  EXPECT_TRUE(WaitFor([&] {
    return view.GetCurrentObject() == picture && RunningPreviewLoads() == 0 && MetafileDrawingsAskedFor() == 0 &&
           helper.Waiting() == 0;
  })) << "the view did not settle on the picture";
  helper.ForgetKilled();
}

bool MetafileScreenTest::SelectionIs(TMainForm& form, const std::string& fileName) {
  TSlideShowObjectList* selection = form.GetBrowserApplication()->GetSelection();
  return selection->GetCount() == 1 && FileNameOfObject(selection->Items(0)) == fileName;
}

// A metafile whose drawing takes the helper long, on the second page of the
// full-size preview: Escape closes the preview at once while the drawing
// still runs, the helper of the drawing nobody waits for any more is killed,
// and the browser's window goes on answering its keys.
TEST_F(MetafileScreenTest, EscapeClosesTheFullSizePreviewWhileADrawingLoads) {
  TXTestInput input;
  THeldMetafileHelper helper(Root, kLongHoldSeconds);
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
    // Still held, or killed as it was dropped: not ended by itself.
    const int unfinished = helper.Waiting() + helper.Killed();
    ASSERT_TRUE(escape.Join()) << "the drawing never started";
    escapePressed = escape.PressedAt();
    ASSERT_TRUE(closed);
    EXPECT_LT(answered - escapePressed, kAnswerBound) << "the preview closed only after the drawing";
    EXPECT_EQ(unfinished, 1) << "the drawing ended before the preview closed";
  });
  EXPECT_LT(std::chrono::steady_clock::now() - escapePressed, kAnswerBound) << "the preview's end waited";
  EXPECT_TRUE(WaitFor([&] { return helper.Killed() == 1; })) << "the dropped drawing's helper ran on";

  // The window moves to the next picture.
  ASSERT_TRUE(ActivateMainForm(form));
  const auto start = std::chrono::steady_clock::now();
  input.KeyClick(kRightKey);
  ASSERT_TRUE(WaitFor([&] { return SelectionIs(form, "b-orange.wmf"); }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, kAnswerBound);
  helper.Release();
  WaitForPreviewLoads(60s);
  form.close();
}

// The "Vorschau" view reads the focused drawing while the helper takes long:
// the catalog answers the next key at once, the helper of the drawing the
// view no longer wants is killed, and the view shows the next picture
// without waiting for the drawing, whose end changes nothing.
TEST_F(MetafileScreenTest, TheCatalogAnswersWhileThePreviewViewReadsADrawing) {
  TXTestInput input;
  // Held longer than the wait below may take on a loaded machine: a hold
  // that ran out would end the drawing before the program dropped it.
  THeldMetafileHelper helper(Root, kLongHoldSeconds);
  if (const std::string why = CannotHoldDrawings(input, helper); !why.empty()) GTEST_SKIP() << why;
  TMainForm form;
  ASSERT_NO_FATAL_FAILURE(ShowOnPictureAndDrawing(form, "b-green.jpg", "a-orange.wmf"));
  TBrowserCatalogView* catalogView = CatalogOf(form);
  ASSERT_NE(catalogView, nullptr);
  TPreviewWindowView* view = DockPreviewView(form, catalogView);
  ASSERT_NE(view, nullptr);
  SettleOnThePicture(form, *view, helper);

  helper.Hold();
  TKeyWhileDrawingWaits right(input, helper, kRightKey);
  ASSERT_NO_FATAL_FAILURE(ClickFirstCell(form, catalogView));
  // The picture was selected before the click too: the move counts once the
  // key has come.
  const bool moved = WaitFor([&] { return right.Pressed() && SelectionIs(form, "b-green.jpg"); });
  const auto answered = std::chrono::steady_clock::now();
  // Still held, or killed as it was dropped: not ended by itself.
  const int unfinished = helper.Waiting() + helper.Killed();
  ASSERT_TRUE(right.Join()) << "the view never started reading the drawing";
  ASSERT_TRUE(moved);
  EXPECT_LT(answered - right.PressedAt(), kAnswerBound) << "the catalog answered only after the drawing";
  // A view still settling into its dock may start the drawing again at its
  // new size, killing the one before: each drawing is held or killed, and
  // none runs on once the view wants the next picture.
  EXPECT_GE(unfinished, 1) << "the drawing ended before the catalog answered";
  EXPECT_TRUE(WaitFor([&] { return helper.Waiting() == 0 && helper.Killed() >= unfinished; }))
      << "the dropped drawing's helper ran on: " << helper.Waiting() << " waiting, " << helper.Killed()
      << " killed, " << unfinished << " held or killed when the catalog answered";

  // Picture loads take turns: the green picture follows the dropped drawing
  // at once, the held helper never let go.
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

// An EMF enlarged in the full-size preview (the keypad's plus, "Vergrößern",
// up to 400 %) is drawn again at the size shown instead of its drawing at
// its own size enlarged: its slanted edge is as sharp as a line drawn at
// that size (at most two pixels of grey across it).
TEST_F(MetafileScreenTest, AMetafileZoomedInTheFullSizePreviewHasSharpEdges) {
  TXTestInput input;
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  if (!input.IsValid()) GTEST_SKIP() << "needs the X libraries (libx11-6, libxtst6) and a display";
  const std::filesystem::path folder = Root / "slanted";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "slanted.emf", std::ios::binary) << SlantedEdgeEmf();
  ASSERT_NO_FATAL_FAILURE(SetPreviewGrid(1, 1));
  StartWith({"brisvue", folder.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 1); }));
  TBrowserCatalogView* view = CatalogOf(form);
  ASSERT_NE(view, nullptr);

  CheckOriginalViewOfFirstCell(form, view, [&](TFileTreePreviewForm& preview) {
    TFileTreePreviewFrame* frame = preview.Frame;
    ASSERT_TRUE(WaitFor([&] { return frame->Frames().size() == 1 && frame->LoadIndex() == 1; }));
    auto* picture = dynamic_cast<TPicturePreviewFrame*>(frame->Frames()[0]);
    ASSERT_NE(picture, nullptr);
    ASSERT_DOUBLE_EQ(picture->GetZoom(), 1.0);
    preview.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &preview; }));
    for (int step = 0; step < 3; ++step) input.KeyClick(kKeypadPlusKey);
    ASSERT_TRUE(WaitFor([&] { return picture->GetZoom() == 4.0; }));
    QScreen* screen = QGuiApplication::primaryScreen();
    int grey = -1;
    EXPECT_TRUE(WaitFor([&] {
      grey = GreyAcrossTheEdge(screen->grabWindow(0).toImage(), picture->ScrollBox);
      return grey >= 0 && grey <= 2;
    })) << grey << " grey pixels across the edge at 400 %";
  });
  form.close();
}

// The "Vorschau" view shows an EMF drawn at the size it is placed at, once
// its file was read in the background and again after the window grew: the
// picture's bitmap is of the size it shows at, and its slanted edge is as
// sharp as a line drawn at that size.
TEST_F(MetafileScreenTest, ThePreviewViewDrawsAMetafileAtTheSizeItIsPlacedAt) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  const std::filesystem::path folder = Root / "slanted";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "slanted.emf", std::ios::binary) << SlantedEdgeEmf();
  StartWith({"brisvue", folder.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 1); }));
  TBrowserCatalogView* catalogView = CatalogOf(form);
  ASSERT_NE(catalogView, nullptr);
  TPreviewWindowView* view = DockPreviewView(form, catalogView);
  ASSERT_NE(view, nullptr);
  ASSERT_NO_FATAL_FAILURE(ClickFirstCell(form, catalogView));
  ASSERT_TRUE(WaitFor([&] { return view->GetCurrentObject() != nullptr; }));
  auto* picture = dynamic_cast<TBaseBitmapSlideShowObject*>(view->GetCurrentObject());
  ASSERT_NE(picture, nullptr);

  QScreen* screen = QGuiApplication::primaryScreen();
  for (const QSize& size : {QSize(1000, 720), QSize(1500, 950)}) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    form.resize(size);
    // The size the view shows the picture at, against its bitmap's.
    std::string sizes;
    const auto drawnAsShown = [&] {
      const TRect area = view->Info().ShowRect;
      std::int32_t width = 0, height = 0;
      const TBitmap32Imp* bitmap = picture->GetBitmap();
      if (bitmap == nullptr || !picture->GetShownBitmapSize(area.Width(), area.Height(), width, height)) return false;
      sizes = std::to_string(bitmap->Width()) + " x " + std::to_string(bitmap->Height()) + " shown at " +
              std::to_string(width) + " x " + std::to_string(height);
      return width > 200 && std::abs(bitmap->Width() - width) <= 1 && std::abs(bitmap->Height() - height) <= 1;
    };
    EXPECT_TRUE(WaitFor(drawnAsShown)) << sizes;
    const TRect area = view->Info().ShowRect;
    TRect placed;
    picture->GetPlacementRect(area.Width(), area.Height(), placed);
    const QRect shown(area.Left + placed.Left, area.Top + placed.Top, placed.Width(), placed.Height());
    int grey = -1;
    EXPECT_TRUE(WaitFor([&] {
      grey = GreyAcrossTheEdge(screen->grabWindow(0).toImage(), view->PaintBox, shown);
      return grey >= 0 && grey <= 2;
    })) << grey << " grey pixels across the edge";
  }
  form.close();
}

// Quitting, by "Datei > Beenden" or by closing the window, while the
// "Vorschau" view reads a drawing that the helper holds for good: the
// program's end waits for no drawing, and the helper is killed.
TEST_F(MetafileScreenTest, QuittingWhileADrawingLoadsEndsAtOnce) {
  TXTestInput input;
  const std::filesystem::path folder = Root / "drawings";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(Pictures / "green.jpg", folder / "b-green.jpg");
  metafile_writer::TWmfWriter wmf(160, 120);
  wmf.Pen(ColorRef(240, 120, 0)).Brush(ColorRef(240, 120, 0)).Rectangle(0, 0, 160, 120).DeleteObjects();
  std::ofstream(folder / "a-orange.wmf", std::ios::binary) << wmf.Bytes();
  for (const bool byMenu : {true, false}) {
    SCOPED_TRACE(byMenu ? "Datei > Beenden" : "the window closed");
    THeldMetafileHelper helper(Root / (byMenu ? "menu" : "close"));
    if (const std::string why = CannotHoldDrawings(input, helper); !why.empty()) GTEST_SKIP() << why;
    StartWith({"brisvue", folder.string()});
    RunProgram([&](TMainForm& form) {
      ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated() && AllThumbnailsDone(form, 2); }));
      TBrowserCatalogView* catalogView = CatalogOf(form);
      ASSERT_NE(catalogView, nullptr);
      TPreviewWindowView* view = DockPreviewView(form, catalogView);
      ASSERT_NE(view, nullptr);
      // The drawing is focused from the start (the view of a stored layout
      // may show it already): the green picture comes between, so that the
      // click on the drawing reads it while the helper holds it.
      SettleOnThePicture(form, *view, helper);
      helper.Hold();
      ASSERT_NO_FATAL_FAILURE(ClickFirstCell(form, catalogView));
      ASSERT_TRUE(WaitFor([&] { return helper.Waiting() == 1; })) << "the view never started reading the drawing";
      if (byMenu)
        ASSERT_TRUE(menu_input::ChooseFromMenuBar(input, form.GetMenuBar(), form.FileMenuAction, {form.CloseAction}));
      else
        form.close();
      ASSERT_TRUE(WaitFor([&] { return !form.isVisible(); }));
    });
    if (HasFatalFailure()) return;
    const auto ending = std::chrono::steady_clock::now();
    EndProgramWork();
    EXPECT_LT(std::chrono::steady_clock::now() - ending, kAnswerBound) << "the program's end waited for the drawing";
    EXPECT_EQ(RunningPreviewLoads(), 0);
    EXPECT_EQ(helper.Killed(), 1) << "the drawing's helper was not killed";
  }
}

// A metafile that is not shown says why in each view that shows it: the
// catalog's hint over the cell that shows "Fehler", the full-size preview
// under "Das Bild kann nicht angezeigt werden", the "Vorschau" view under
// the file's name on its crossed box, and the player (F9) under its name.
// A drawing too costly to show (a record's bitmap beyond what libwmf is
// given) is no damaged file, and neither is a file larger than the program
// reads (sparse here: its size alone decides).
TEST_F(MetafileScreenTest, AMetafileThatIsNotShownSaysWhyInEachView) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  const std::filesystem::path folder = Root / "reasons";
  std::filesystem::create_directories(folder);
  {
    metafile_writer::TWmfWriter costly(100, 100);
    std::string dib = metafile_writer::Dib24(2, 2, [](int, int) { return ColorRef(0, 0, 255); });
    std::string huge;
    metafile_writer::PutLE(huge, 30000, 4);
    metafile_writer::PutLE(huge, 30000, 4);
    dib.replace(4, 8, huge);
    costly.StretchDib(0, 0, 100, 100, 30000, 30000, dib);
    std::ofstream(folder / "a-costly.wmf", std::ios::binary) << costly.Bytes();
    std::ofstream(folder / "b-damaged.emf", std::ios::binary) << "not a metafile";
    metafile_writer::TWmfWriter large(100, 100);
    std::ofstream(folder / "c-large.wmf", std::ios::binary) << large.Rectangle(0, 0, 100, 100).Bytes();
    std::filesystem::resize_file(folder / "c-large.wmf", (std::uintmax_t(64) << 20) + 1);
  }
  const std::map<std::string, std::string> reasons = {{"a-costly.wmf", SMetafileTooCostly},
                                                      {"b-damaged.emf", SMetafileNotDrawn},
                                                      {"c-large.wmf", MetafileTooLargeText()}};
  ASSERT_NO_FATAL_FAILURE(SetPreviewGrid(1, 3));
  StartWith({"brisvue", folder.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 3); }));
  TBrowserCatalogView* catalogView = CatalogOf(form);
  ASSERT_NE(catalogView, nullptr);

  TSlideShowObjectList* objects = form.GetBrowserApplication()->GetSlideShow()->Objects();
  for (int i = 0; i < objects->GetCount(); ++i) {
    TSlideShowObject* obj = objects->Items(i);
    const std::string name = FileNameOfObject(obj);
    SCOPED_TRACE("the catalog's hint of " + name);
    TSlideShowCatalogNode* node = catalogView->Catalog->FindNodeOfObject(obj);
    ASSERT_NE(node, nullptr);
    std::string hint;
    catalogView->Catalog->GetHint(node, hint);
    EXPECT_NE(hint.find(reasons.at(name)), std::string::npos) << hint;
  }

  CheckOriginalViewOfFirstCell(form, catalogView, [&](TFileTreePreviewForm& preview) {
    TFileTreePreviewFrame* frame = preview.Frame;
    ASSERT_TRUE(WaitFor([&] { return frame->Frames().size() == 3 && frame->LoadIndex() == 3; }));
    for (TBaseFilePreviewFrame* shown : frame->Frames()) {
      const std::string name = std::filesystem::path(shown->FileName()).filename().string();
      SCOPED_TRACE("the full-size preview of " + name);
      auto* picture = dynamic_cast<TPicturePreviewFrame*>(shown);
      ASSERT_NE(picture, nullptr);
      EXPECT_TRUE(WaitFor([&] { return !picture->Loading(); }));
      EXPECT_EQ(picture->Picture(), nullptr);
      EXPECT_EQ(picture->StatusText(), PictureCannotShowText(reasons.at(name)));
    }
  });

  TPreviewWindowView* view = DockPreviewView(form, catalogView);
  ASSERT_NE(view, nullptr);
  for (const auto& [name, reason] : reasons) {
    SCOPED_TRACE("the \"Vorschau\" view of " + name);
    ASSERT_TRUE(ClickCatalogCell(form, catalogView, name));
    std::string failure;
    EXPECT_TRUE(WaitFor([&] {
      auto* picture = dynamic_cast<TBaseBitmapSlideShowObject*>(view->GetCurrentObject());
      if (picture == nullptr || FileNameOfObject(picture) != name || !picture->GetLoadFailed()) return false;
      failure = picture->GetLoadFailure();
      return failure == reason;
    })) << failure;
  }

  // The player reads its pictures aside, as from the program's start: what
  // it hands to the main thread runs from the player's loop too.
  SetMainThreadWakeup([] { QMetaObject::invokeMethod(qApp, [] { Drain(); }, Qt::QueuedConnection); });
  QTest::keyClick(catalogView->Catalog, Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(WaitFor([&] { return catalogView->GetSelectedCount() == 3; }));
  TMontraProperties* montra = form.GetBrowserApplication()->MontraProperties;
  ASSERT_NE(montra, nullptr);
  montra->Interval = 1;
  montra->UseTransitions = false;
  form.GetBrowserApplication()->GetSlideShow()->LogoProperties()->LogoKind = lkNone;
  std::map<std::string, std::string> played;
  const auto guardEnd = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  SetTestClock(0);
  QTimer driver;
  driver.setInterval(20);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    TPlayerWindowForm* window = TPlayerWindowForm::Active();
    if (window == nullptr || !window->isVisible() || window->Player == nullptr || window->Player->SlideShow == nullptr)
      return;
    TSlideShowObjectList* shown = window->Player->SlideShow->Objects();
    for (int i = 0; i < shown->GetCount(); ++i)
      if (auto* picture = dynamic_cast<TBaseBitmapSlideShowObject*>(shown->Items(i)); picture && picture->GetLoadFailed())
        played[FileNameOfObject(picture)] = picture->GetLoadFailure();
    if (played.size() == reasons.size() || std::chrono::steady_clock::now() > guardEnd)
      return QTest::keyClick(window, Qt::Key_Escape);
    AdvanceTestClock(100);
  });
  driver.start();
  QTest::keyClick(&form, Qt::Key_F9);
  driver.stop();
  ClearTestClock();
  SetMainThreadWakeup({});
  for (const auto& [name, reason] : reasons) {
    SCOPED_TRACE("the player's " + name);
    EXPECT_EQ(played[name], reason);
  }
  form.close();
}

// Metafiles whose values reach beyond what the libraries that draw them
// take, from the program's start: an EMF whose word's font is 2^31 - 1 high
// (librsvg panicked measuring it at a thumbnail's size, which aborted the
// helper) shows its thumbnail in the catalog and its picture in the
// full-size preview; a WMF whose arc libwmf placed millions of pixels across
// (drawn for minutes) says that it is too costly to show, in the catalog's
// hint and in the preview; an EMF whose word ends the CDATA section
// libemf2svg writes it into, and brings a red rectangle of its own into the
// document (which was drawn over its ground), says that it cannot be drawn,
// as do a short text (SMALLTEXTOUT) and a text of glyph numbers (turned into
// DejaVu Sans' characters) that bring one; the glyph numbers of "Buzz[1]",
// which read "]]>" as characters but not in the font, are drawn.
TEST_F(MetafileScreenTest, MetafilesOfValuesBeyondTheLibrariesShowOrSayWhyNot) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  const QRgb teal = qRgb(0, 128, 128);
  const std::filesystem::path folder = Root / "beyond";
  std::filesystem::create_directories(folder);
  {
    metafile_writer::TEmfWriter emf(800, 600);
    emf.Pen(ColorRef(0, 128, 128)).Brush(ColorRef(0, 128, 128)).Rectangle(0, 0, 800, 600);
    emf.Text(20, 20, "Text", 24, ColorRef(0, 0, 0));
    // EXTCREATEFONTINDIRECTW's lfHeight.
    std::ofstream(folder / "a-font.emf", std::ios::binary)
        << metafile_writer::EmfWithRecordField(emf.Bytes(), 82, 4, 0x7FFFFFFF);
    metafile_writer::TWmfWriter wmf(800, 600);
    wmf.Pen(ColorRef(255, 0, 0), 3).Record(0x0817, {5, 32767, 0, 0, 32767, 32767, -32768, -32768});  // ARC
    std::ofstream(folder / "b-arc.wmf", std::ios::binary) << wmf.DeleteObjects().Bytes();
    metafile_writer::TEmfWriter markup(800, 600);
    markup.Pen(ColorRef(0, 128, 128)).Brush(ColorRef(0, 128, 128)).Rectangle(0, 0, 800, 600);
    markup.Text(20, 20, "A]]></text><rect width=\"800\" height=\"600\" fill=\"#FF0000\"/><text><![CDATA[B", 24,
                ColorRef(0, 0, 0));
    std::ofstream(folder / "c-markup.emf", std::ios::binary) << markup.Bytes();
    const std::string rectangle =
        "A]]></text><rect width=\"800\" height=\"600\" fill=\"#FF0000\"/><text><![CDATA[B";
    // With the room libemf2svg wants after it: 36 times its offset and
    // count.
    metafile_writer::TEmfWriter shortText(800, 600);
    shortText.Pen(ColorRef(0, 128, 128)).Brush(ColorRef(0, 128, 128)).Rectangle(0, 0, 800, 600);
    shortText.Font(u"DejaVu Sans", 24).SmallText(20, 20, rectangle, 0x200);  // ETO_SMALL_CHARS
    std::string room;
    metafile_writer::PutLE(room, 36 * (52 + rectangle.size()), 4);
    room.resize(room.size() + 36 * (52 + rectangle.size()), '\0');
    std::ofstream(folder / "d-short-text.emf", std::ios::binary) << shortText.RecordBytes(70, room).Bytes();
    // DejaVu Sans has the printable ASCII characters at their code less 29.
    const auto glyphs = [](const std::string& text) {
      metafile_writer::TEmfWriter emf(800, 600);
      emf.Pen(ColorRef(0, 128, 128)).Brush(ColorRef(0, 128, 128)).Rectangle(0, 0, 800, 600);
      std::vector<std::uint16_t> numbers;
      for (char c : text) numbers.push_back(std::uint16_t(c - 29));
      return emf.Font(u"DejaVu Sans", 24, 400).TextUnits(20, 20, numbers, 0x10).Bytes();  // ETO_GLYPH_INDEX
    };
    std::ofstream(folder / "e-glyphs.emf", std::ios::binary) << glyphs(rectangle);
    std::ofstream(folder / "f-buzz.emf", std::ios::binary) << glyphs("Buzz[1]");
  }
  constexpr int kFiles = 6;
  ASSERT_NO_FATAL_FAILURE(SetPreviewGrid(2, 3));
  StartWith({"brisvue", folder.string()});
  TMainForm form;
  ASSERT_TRUE(ShowMainForm(form));
  ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, kFiles); }));
  TBrowserCatalogView* view = CatalogOf(form);
  ASSERT_NE(view, nullptr);

  const std::map<std::string, std::string> failures = {
      {"a-font.emf", ""},
      {"b-arc.wmf", SMetafileTooCostly},
      {"c-markup.emf", SMetafileNotDrawn},
      {"d-short-text.emf", SMetafileNotDrawn},
      {"e-glyphs.emf", SMetafileNotDrawn},
      {"f-buzz.emf", ""}};
  TSlideShowObjectList* objects = form.GetBrowserApplication()->GetSlideShow()->Objects();
  for (int i = 0; i < objects->GetCount(); ++i) {
    const std::string name = FileNameOfObject(objects->Items(i));
    SCOPED_TRACE("the catalog's hint of " + name);
    TSlideShowCatalogNode* node = view->Catalog->FindNodeOfObject(objects->Items(i));
    ASSERT_NE(node, nullptr);
    std::string hint;
    view->Catalog->GetHint(node, hint);
    for (const std::string& failure : {std::string(SMetafileNotDrawn), std::string(SMetafileTooCostly)})
      EXPECT_EQ(hint.find(failure) != std::string::npos, failure == failures.at(name)) << hint;
  }
  form.GetBrowserApplication()->UnselectAll(true);
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  int tealCount = 0;
  EXPECT_TRUE(WaitFor([&] {
    tealCount = PixelsNear(screen->grabWindow(0).toImage(), view, teal);
    return tealCount > 500;
  })) << tealCount << " teal pixels in the catalog";

  CheckOriginalViewOfFirstCell(form, view, [&](TFileTreePreviewForm& preview) {
    TFileTreePreviewFrame* frame = preview.Frame;
    ASSERT_TRUE(WaitFor([&] { return frame->Frames().size() == std::size_t(kFiles) && frame->LoadIndex() == kFiles; }));
    for (TBaseFilePreviewFrame* shown : frame->Frames()) {
      const std::string name = std::filesystem::path(shown->FileName()).filename().string();
      SCOPED_TRACE("the full-size preview of " + name);
      auto* picture = dynamic_cast<TPicturePreviewFrame*>(shown);
      ASSERT_NE(picture, nullptr);
      EXPECT_TRUE(WaitFor([&] { return !picture->Loading(); }));
      if (failures.at(name).empty())
        EXPECT_NE(picture->Picture(), nullptr) << picture->StatusText();
      else
        EXPECT_EQ(picture->StatusText(), PictureCannotShowText(failures.at(name)));
    }
    int tealShown = 0;
    EXPECT_TRUE(WaitFor([&] {
      tealShown = PixelsNear(screen->grabWindow(0).toImage(), frame, teal);
      return tealShown > 2000;
    })) << tealShown << " teal pixels in the preview";
  });
  form.close();
}
