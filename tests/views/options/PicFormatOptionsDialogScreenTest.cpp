// The JPEG options, opened from the thumbnail page's compression button,
// under a window manager (openbox, whose title bars use a font of their own
// and carry the window's icon and buttons), on a real X server: the dialog's
// title bar shows the whole title, as a wide window's title bar shows it,
// with the program's name that Qt's X11 platform adds. Runs only on the xcb
// platform; CTest starts it through xvfb-run and skips it where xvfb-run is
// missing; without openbox (tools/install-deps.sh) it skips itself.
#include "browser/StartFixture.h"
#include "browser/mainwindow/WindowManagerSession.h"

#include "framework/ui/ModalDialogDriver.h"
#include "framework/ui/PicFormatOptionsDialogUnit.h"
#include "framework/vcl/OwnedObject.h"
#include "pictures/JPEGSavePlugin.h"
#include "views/options/RepositoryThumbnailPropertyEditorFrameUnit.h"
#include "views/settings/RepositoryThumbnailProperties.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

using namespace std::chrono_literals;
using start_fixture::WaitFor;

namespace {

bool TitlePixelsNear(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
         std::abs(qBlue(a) - qBlue(b)) <= 8;
}

bool TitleColumnsMatch(const QImage& a, int columnA, const QImage& b, int columnB) {
  for (int y = 0; y < a.height(); ++y)
    if (!TitlePixelsNear(a.pixel(columnA, y), b.pixel(columnB, y))) return false;
  return true;
}

// The window's title bar on the screen once the window is active and the
// window manager has done drawing it (the same for half a second); null
// when that never came.
QImage TitleBarOf(TWindowServerView& server, QWidget& window) {
  auto grab = [&]() -> QImage {
    const QRect client = server.ClientArea(window.winId());
    const QMargins frame = server.FrameExtents(window.winId());
    if (client.isEmpty() || frame.top() <= 0 || QApplication::activeWindow() != &window) return {};
    const QRect outer = client.marginsAdded(frame);
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, outer.left(), outer.top(), outer.width(), frame.top())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  auto since = std::chrono::steady_clock::now();
  QImage last;
  WaitFor([&] {
    const QImage now = grab();
    if (now.isNull() || now != last) {
      last = now;
      since = std::chrono::steady_clock::now();
    }
    const auto time = std::chrono::steady_clock::now();
    return time > deadline || (!last.isNull() && time - since > 500ms);
  });
  return last;
}

// The title's text in a title bar much wider than it: the columns between
// the icon at the left and the buttons at the right that differ from the
// empty bar.
QImage TitleTextOf(const QImage& bar) {
  const int empty = bar.width() / 4;
  int left = -1;
  int right = -1;
  for (int x = empty; x <= bar.width() * 3 / 4; ++x)
    if (!TitleColumnsMatch(bar, x, bar, empty)) {
      if (left < 0) left = x;
      right = x;
    }
  return left < 0 ? QImage() : bar.copy(left, 0, right - left + 1, bar.height());
}

bool ShowsText(const QImage& bar, const QImage& text) {
  if (bar.height() != text.height()) return false;
  for (int offset = 0; offset + text.width() <= bar.width(); ++offset) {
    bool all = true;
    for (int x = 0; all && x < text.width(); ++x) all = TitleColumnsMatch(bar, offset + x, text, x);
    if (all) return true;
  }
  return false;
}

}  // namespace

TEST(PicFormatOptionsDialogScreenTest, TheJpegOptionsShowTheirTitleWholeUnderAWindowManager) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  if (!TOpenboxSession::Available()) GTEST_SKIP() << "needs the window manager openbox (tools/install-deps.sh)";
  TWindowServerView server;
  ASSERT_TRUE(server.Connected());
  TOpenboxSession windowManager;
  ASSERT_TRUE(windowManager.Start(server)) << "openbox did not come up";
  // As the program's start names it; Qt's X11 platform adds it to every title.
  const QString oldName = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Vantora Brisvue"));
  const QString title = QString::fromStdString(ClassOf<TPicFormatSaveJPEGPlugin>()->PluginDescription());

  QImage text;
  {
    QDialog wide;
    wide.setWindowTitle(title);
    wide.resize(1000, 100);
    wide.show();
    wide.activateWindow();
    text = TitleTextOf(TitleBarOf(server, wide));
  }
  ASSERT_FALSE(text.isNull()) << "no title in a wide window's title bar";

  TOwnedObject<TRepositoryThumbnailProperties> settings(NewObject<TRepositoryThumbnailProperties>());
  QWidget host;
  auto* page = NewObject<TRepositoryThumbnailPropertyEditorFrame>(&host);
  page->SetProperties(settings.get());
  QImage bar;
  int width = 0;
  TModalDialogDriver<TPicFormatOptionsDialog> user([&](TPicFormatOptionsDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), title);
    dialog.activateWindow();
    bar = TitleBarOf(server, dialog);
    width = dialog.frameGeometry().width();
    dialog.CancelBtn->click();
  });
  page->CompressionButton->click();
  QGuiApplication::setApplicationDisplayName(oldName);
  ASSERT_TRUE(user.Shown());
  ASSERT_FALSE(bar.isNull()) << "the dialog was never framed and active";
  EXPECT_TRUE(ShowsText(bar, text)) << "the title (" << text.width() << " pixels) is cut in the dialog's title bar, "
                                    << width << " pixels wide";
}
