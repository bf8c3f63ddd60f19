// Windows metafiles in the main window on a real X server, from the
// program's own start on a folder of a WMF and an EMF file: their
// thumbnails in the catalog, then both in the full-size preview
// ("Originalansicht ..."). Runs only on the xcb platform; CTest starts it
// through xvfb-run (see tests/CMakeLists.txt) and skips it where xvfb-run is
// missing.
#include "browser/StartFixture.h"

#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/MainUnit.h"
#include "framework/vcl/MetafileWriter.h"
#include "views/preview/FileTreePreviewFormUnit.h"
#include "views/preview/FileTreePreviewFrameUnit.h"

#include "ScreenPixels.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using start_fixture::WaitFor;

namespace {

using metafile_writer::ColorRef;

class MetafileScreenTest : public StartFixture {};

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
