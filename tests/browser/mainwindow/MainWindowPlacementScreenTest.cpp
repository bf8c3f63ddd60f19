// The main window's placement across a restart under a window manager
// (openbox, which frames the window with a title bar), on a real X server,
// from the program's own start: on a screen of 1600 x 1000 the window is
// placed, closed (its state saved), made anew and activated, and lies where
// it was, as the X server has it: a window whose frame fills the screen, and
// a smaller one, under openbox's own title bars and under lower ones; a
// floating view open when the program ends floats where it was at the next
// start. On a screen of 1280 x 1024 a placement a larger screen stored comes
// back whole. Runs only on the xcb platform; CTest starts each suite through
// xvfb-run with its screen (see tests/CMakeLists.txt) and skips it where
// xvfb-run is missing; without openbox (tools/install-deps.sh) it skips
// itself.
#include "browser/StartFixture.h"

#include "browser/mainwindow/MainUnit.h"
#include "browser/mainwindow/StoredPlacement.h"
#include "browser/mainwindow/WindowManagerSession.h"
#include "platform/MainThread.h"
#include "platform/Registry.h"
#include "playback/designer/SlideShowPreviewWindowView.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewPlugin.h"

#include "MenuInput.h"
#include "XTestInput.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>

using namespace std::chrono_literals;
using start_fixture::WaitFor;

namespace {

std::string PlacementText(const QRect& area) {
  return std::to_string(area.x()) + "," + std::to_string(area.y()) + " " + std::to_string(area.width()) + " x " +
         std::to_string(area.height());
}

class MainWindowPlacementScreenTest : public StartFixture {
protected:
  void TearDown() override {
    WindowManager.Stop();
    StartFixture::TearDown();
  }

  // The test's checks, or why it cannot run here: the xcb platform, openbox
  // and a screen of the size given.
  static std::string Unmet(const QSize& screenSize) {
    if (QGuiApplication::platformName() != "xcb")
      return "needs an X server (the xcb platform); CTest runs it under xvfb-run";
    if (!TOpenboxSession::Available()) return "needs the window manager openbox (tools/install-deps.sh)";
    if (QGuiApplication::primaryScreen()->geometry() != QRect(QPoint(0, 0), screenSize))
      return "needs a screen of " + std::to_string(screenSize.width()) + " x " +
             std::to_string(screenSize.height()) + "; CTest's xvfb-run gives one";
    return {};
  }

  // The frame openbox puts round the main window, from a first window.
  QMargins FrameOfAFirstWindow() {
    StartWith({"brisvue", Pictures.string()});
    TMainForm form;
    form.UserViewsFolderOverride = (Root / "data/views/").string();
    form.show();
    form.activateWindow();
    QMargins frame;
    const bool framed = WaitFor([&] {
      frame = Server.FrameExtents(form.winId());
      return !form.IsFormCreated() && !frame.isNull();
    });
    form.close();
    return framed ? frame : QMargins();
  }

  // A window made anew and activated, as at the next start, comes to rest
  // with its client area at expected.
  void ExpectTheNextStartAt(const QRect& expected) {
    TMainForm form;
    form.UserViewsFolderOverride = (Root / "data/views/").string();
    form.show();
    form.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
    const bool there = SettlesAt([&] { return Server.ClientArea(form.winId()); }, expected);
    EXPECT_TRUE(there) << "the window came back at " << PlacementText(Server.ClientArea(form.winId()));
    form.close();
  }

  // The area stays the same for half a second: the window manager is done.
  static bool SettlesAt(const std::function<QRect()>& area, const QRect& expected) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    auto since = std::chrono::steady_clock::now();
    QRect last = area();
    WaitFor([&] {
      const QRect now = area();
      if (now != last) {
        last = now;
        since = std::chrono::steady_clock::now();
      }
      const auto time = std::chrono::steady_clock::now();
      return time > deadline || (now == expected && time - since > 500ms);
    });
    return area() == expected;
  }

  TWindowServerView Server;
  TOpenboxSession WindowManager;
};

// The action of "Ansicht > Steuerelemente" that opens the view class.
QAction* ViewActionOf(TMainForm& form, const TClass* viewClass) {
  for (QAction* action : form.ViewActions())
    if (TViewPlugin* plugin = ViewPluginOfAction(action);
        plugin != nullptr && plugin->ViewPluginClassType()->ViewClass() == viewClass)
      return action;
  return nullptr;
}

// The same on a smaller screen (1280 x 1024: a laptop undocked), started
// with a placement that a larger one stored.
class MainWindowSmallerScreenPlacementScreenTest : public MainWindowPlacementScreenTest {};

}  // namespace

// openbox's own title bar is 20 pixels high; with a small title font it is
// lower, and a window whose frame starts at the top of the screen has its
// client area higher than 20.
TEST_F(MainWindowPlacementScreenTest, ARestartedWindowLiesWhereItWas) {
  if (const std::string unmet = Unmet(QSize(1600, 1000)); !unmet.empty()) GTEST_SKIP() << unmet;
  ASSERT_TRUE(Server.Connected());
  const std::string smallTitles = (Root / "openbox-small-titles.xml").string();
  {
    std::ofstream out(smallTitles);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><theme><name>Clearlooks</name>"
           "<font place=\"ActiveWindow\"><name>sans</name><size>5</size></font>"
           "<font place=\"InactiveWindow\"><name>sans</name><size>5</size></font></theme></openbox_config>\n";
  }

  for (const std::string& configuration : {std::string(), smallTitles}) {
    SCOPED_TRACE(configuration.empty() ? "openbox's own title bars" : "small title bars");
    ASSERT_TRUE(WindowManager.Start(Server, configuration)) << "openbox did not come up";
    const QMargins frame = FrameOfAFirstWindow();
    ASSERT_FALSE(frame.isNull());
    // Client areas: the frame filling the screen, and a smaller window.
    const QRect filling = QRect(0, 0, 1600, 1000).marginsRemoved(frame);
    for (const QRect& placed : {filling, QRect(101, 120, 1000, 720)}) {
      SCOPED_TRACE(PlacementText(placed));
      {
        TMainForm form;
        form.UserViewsFolderOverride = (Root / "data/views/").string();
        form.show();
        form.activateWindow();
        ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
        // The user's move and size, as the window manager hands them over.
        form.setGeometry(placed);
        ASSERT_TRUE(SettlesAt([&] { return Server.ClientArea(form.winId()); }, placed))
            << "the first window is at " << PlacementText(Server.ClientArea(form.winId()));
        form.close();
      }
      ExpectTheNextStartAt(placed);
    }
    WindowManager.Stop();
  }
}

// "Ansicht > Steuerelemente > Vorschau" opens the preview floating; the user
// moves its window; "Datei > Beenden" ends the program. At the next start
// the preview floats where it was, as the X server has it.
TEST_F(MainWindowPlacementScreenTest, AFloatingViewComesBackWhereItWasAfterBeenden) {
  if (const std::string unmet = Unmet(QSize(1600, 1000)); !unmet.empty()) GTEST_SKIP() << unmet;
  ASSERT_TRUE(Server.Connected());
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  ASSERT_TRUE(WindowManager.Start(Server)) << "openbox did not come up";
  StartWith({"brisvue", Pictures.string()});
  // Away from where a new floating view goes (over the main window's middle).
  const QRect placed(1150, 560, 380, 300);

  RunProgram([&](TMainForm& form) {
    ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated() && QApplication::activeWindow() == &form; }));
    QAction* previewAction = ViewActionOf(form, ClassOf<TPreviewWindowView>());
    ASSERT_NE(previewAction, nullptr);
    ASSERT_EQ(form.GetViewManager()->FindView(ClassOf<TPreviewWindowView>()), nullptr);
    ASSERT_TRUE(menu_input::ChooseFromMenuBar(input, form.GetMenuBar(), form.ViewMenuAction,
                                              {form.ControlsMenuAction, previewAction}));
    TFloatingViewForm* floating = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      TView* preview = form.GetViewManager()->FindView(ClassOf<TPreviewWindowView>());
      floating = preview != nullptr ? preview->FloatingForm() : nullptr;
      return floating != nullptr && !Server.FrameExtents(floating->winId()).isNull();
    })) << "the preview did not open floating";
    // The user's move and size, as the window manager hands them over.
    floating->setGeometry(placed);
    ASSERT_TRUE(SettlesAt([&] { return Server.ClientArea(floating->winId()); }, placed))
        << "the floating view is at " << PlacementText(Server.ClientArea(floating->winId()));
    form.activateWindow();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == &form; }));
    ASSERT_TRUE(menu_input::ChooseFromMenuBar(input, form.GetMenuBar(), form.FileMenuAction, {form.CloseAction}));
    ASSERT_TRUE(WaitFor([&] { return !form.isVisible(); }));
  });
  if (HasFatalFailure()) return;

  RunProgram([&](TMainForm& form) {
    ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
    TView* preview = form.GetViewManager()->FindView(ClassOf<TPreviewWindowView>());
    ASSERT_NE(preview, nullptr) << "the floating view did not come back";
    ASSERT_TRUE(preview->IsFloating());
    QPointer<TFloatingViewForm> floating = preview->FloatingForm();
    const bool there = SettlesAt(
        [&] { return floating ? Server.ClientArea(floating->winId()) : QRect(); }, placed);
    EXPECT_TRUE(there) << "the floating view came back at "
                       << PlacementText(floating ? Server.ClientArea(floating->winId()) : QRect());
  });
  WindowManager.Stop();
}

// A window left at 1900 x 1150 on a screen of 1920 x 1200 comes back whole
// on 1280 x 1024, its frame filling the screen; so does one whose title bar
// was above the larger screen, its title bar on this one.
TEST_F(MainWindowSmallerScreenPlacementScreenTest, AWindowLeftLargeOnALargerScreenComesBackWhole) {
  if (const std::string unmet = Unmet(QSize(1280, 1024)); !unmet.empty()) GTEST_SKIP() << unmet;
  ASSERT_TRUE(Server.Connected());
  ASSERT_TRUE(WindowManager.Start(Server)) << "openbox did not come up";
  const QMargins frame = FrameOfAFirstWindow();
  ASSERT_FALSE(frame.isNull());
  const QRect filling = QRect(0, 0, 1280, 1024).marginsRemoved(frame);
  for (const QPoint& at : {QPoint(frame.left(), frame.top()), QPoint(frame.left(), frame.top() - 30)}) {
    const QRect stored(at, QSize(1900, 1150));
    SCOPED_TRACE("stored at " + PlacementText(stored));
    {
      TRegistry registry;
      registry.SetRootKey(HKEY_CURRENT_USER);
      ASSERT_TRUE(registry.OpenKey(RegistryKey() + "MainForm", true));
      const QByteArray placement = StoredPlacement(stored.marginsAdded(frame), stored, 1920);
      registry.WriteBinaryData("Geometry", placement.constData(), static_cast<int>(placement.size()));
    }
    ExpectTheNextStartAt(filling);
  }
}
