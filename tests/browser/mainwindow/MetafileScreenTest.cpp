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
#include "platform/Registry.h"
#include "views/preview/FileTreePreviewFormUnit.h"
#include "views/preview/FileTreePreviewFrameUnit.h"

#include "ScreenPixels.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using start_fixture::WaitFor;

namespace {

using metafile_writer::ColorRef;

class MetafileScreenTest : public StartFixture {};

using screen_pixels::PixelsNear;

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
  {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(RegistryKey() + "TFileTreePreviewForm", true));
    registry.WriteInteger("Rows", 1);
    registry.WriteInteger("Cols", 2);
  }
  StartWith({"brisvue", folder.string()});
  TMainForm form;
  form.UserViewsFolderOverride = (Root / "data/views/").string();
  form.resize(1000, 720);
  form.move(0, 0);
  form.show();
  ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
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
  form.activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }));
  TSlideShowCatalog* catalog = view->Catalog;
  const TRect first = catalog->ContentToClientRect(catalog->GetNodeRect(catalog->GetFirst()));
  QTest::mouseClick(catalog, Qt::LeftButton, Qt::NoModifier,
                    QPoint((first.Left + first.Right) / 2, (first.Top + first.Bottom) / 2));
  ASSERT_TRUE(WaitFor([&] { return view->GetSelectedCount() == 1; }));
  ASSERT_TRUE(form.Action3->isEnabled());
  bool checked = false;
  QTimer::singleShot(0, &form, [&] {
    auto* preview = dynamic_cast<TFileTreePreviewForm*>(QApplication::activeModalWidget());
    if (!preview) return;
    checked = true;
    TFileTreePreviewFrame* frame = preview->Frame;
    ASSERT_TRUE(WaitFor([&] { return frame->Frames().size() == 2 && frame->LoadIndex() == 2; }));
    int orangeShown = 0, tealShown = 0;
    EXPECT_TRUE(WaitFor([&] {
      const QImage shot = screen->grabWindow(0).toImage();
      orangeShown = PixelsNear(shot, frame, orange);
      tealShown = PixelsNear(shot, frame, teal);
      return orangeShown > 2000 && tealShown > 2000;
    })) << orangeShown << " orange and " << tealShown << " teal pixels in the preview";
    QTest::keyClick(frame, Qt::Key_Escape);
  });
  form.Action3->trigger();
  EXPECT_TRUE(checked);
  form.close();
}
