// The main window's placement across a restart under a window manager
// (openbox, which frames the window with a title bar), on a real X server of
// 1600 x 1000 from the program's own start: the window is placed, closed
// (its state saved), made anew and activated, and lies where it was, as the
// X server has it: a window whose frame fills the screen, and a smaller one,
// under openbox's own title bars and under lower ones. A floating view open
// when the program ends floats where it was at the next start. Runs only on
// the xcb platform; CTest starts it through xvfb-run with that screen (see
// tests/CMakeLists.txt) and skips it where xvfb-run is missing; without
// openbox (tools/install-deps.sh) it skips itself.
#include "browser/StartFixture.h"

#include "browser/mainwindow/MainUnit.h"
#include "playback/designer/SlideShowPreviewWindowView.h"
#include "views/docking/FloatingViewForm.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewPlugin.h"

#include "MenuInput.h"
#include "XTestInput.h"

#include <QApplication>
#include <QPointer>
#include <QMargins>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace std::chrono_literals;
using start_fixture::WaitFor;

namespace {

// The X server's own view of windows, over a connection of the test's own.
class TPlacementServer {
public:
  TPlacementServer() {
    int screenNumber = 0;
    FConnection = xcb_connect(nullptr, &screenNumber);
    if (FConnection == nullptr || xcb_connection_has_error(FConnection)) return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (screens.rem) FRoot = screens.data->root;
  }
  ~TPlacementServer() {
    if (FConnection != nullptr) xcb_disconnect(FConnection);
  }
  TPlacementServer(const TPlacementServer&) = delete;
  TPlacementServer& operator=(const TPlacementServer&) = delete;

  bool Connected() const { return FRoot != 0; }

  // A window manager runs and manages new windows: the root names its check
  // window, that window names itself (a name left on the root by one that
  // ended names a window that is gone), and a window mapped now is taken
  // over within the time. Openbox names itself before it is through its
  // start: a window mapped just after the names appeared was seen to stay
  // unmapped and unmanaged for good.
  bool WindowManagerManages(std::chrono::milliseconds within) {
    const xcb_atom_t check = Atom("_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE) return false;
    const xcb_window_t named = WindowProperty(FRoot, check);
    if (named == XCB_WINDOW_NONE || WindowProperty(named, check) != named) return false;
    return TakesOverAWindow(within);
  }

  // The frame the window manager put round the window (left, top, right,
  // bottom); null until it did.
  QMargins FrameExtents(xcb_window_t window) {
    const xcb_atom_t extents = Atom("_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE) return {};
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        FConnection, xcb_get_property(FConnection, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    if (property == nullptr) return {};
    QMargins margins;
    if (xcb_get_property_value_length(property) == 16) {
      const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
      margins = QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
    }
    std::free(property);
    return margins;
  }

  // The window's client area on the screen; empty when the server does not
  // know the window.
  QRect ClientArea(xcb_window_t window) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, window), nullptr);
    if (geometry == nullptr) return {};
    const QSize size(geometry->width, geometry->height);
    std::free(geometry);
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        FConnection, xcb_translate_coordinates(FConnection, window, FRoot, 0, 0), nullptr);
    if (at == nullptr) return {};
    const QRect area(QPoint(at->dst_x, at->dst_y), size);
    std::free(at);
    return area;
  }

private:
  // The window a property of type WINDOW names; none without it.
  xcb_window_t WindowProperty(xcb_window_t window, xcb_atom_t name) {
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        FConnection, xcb_get_property(FConnection, 0, window, name, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (property == nullptr) return XCB_WINDOW_NONE;
    xcb_window_t result = XCB_WINDOW_NONE;
    if (xcb_get_property_value_length(property) == 4)
      result = *static_cast<const xcb_window_t*>(xcb_get_property_value(property));
    std::free(property);
    return result;
  }

  // Maps a small window of this connection and waits until the window
  // manager gives it WM_STATE; the window goes again either way.
  bool TakesOverAWindow(std::chrono::milliseconds within) {
    const xcb_atom_t state = Atom("WM_STATE");
    if (state == XCB_ATOM_NONE) return false;
    const xcb_window_t probe = xcb_generate_id(FConnection);
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, probe, FRoot, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(FConnection, probe);
    xcb_flush(FConnection);
    bool managed = false;
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!managed && std::chrono::steady_clock::now() < deadline) {
      xcb_get_property_reply_t* property = xcb_get_property_reply(
          FConnection, xcb_get_property(FConnection, 0, probe, state, XCB_ATOM_ANY, 0, 2), nullptr);
      managed = property != nullptr && xcb_get_property_value_length(property) > 0;
      std::free(property);
      if (!managed) std::this_thread::sleep_for(20ms);
    }
    xcb_destroy_window(FConnection, probe);
    xcb_flush(FConnection);
    return managed;
  }

  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        FConnection, xcb_intern_atom(FConnection, 1, std::strlen(name), name), nullptr);
    if (atom == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t result = atom->atom;
    std::free(atom);
    return result;
  }

  xcb_connection_t* FConnection = nullptr;
  xcb_window_t FRoot = 0;
};

std::string PlacementText(const QRect& area) {
  return std::to_string(area.x()) + "," + std::to_string(area.y()) + " " + std::to_string(area.width()) + " x " +
         std::to_string(area.height());
}

class MainWindowPlacementScreenTest : public StartFixture {
protected:
  void TearDown() override {
    StopWindowManager();
    StartFixture::TearDown();
  }

  // Starts openbox on the test's display with the configuration file (none:
  // its own); false when it does not come up.
  bool StartWindowManager(TPlacementServer& server, const std::string& configuration) {
    FWindowManager = std::make_unique<QProcess>();
    FWindowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments = {QStringLiteral("--sm-disable")};
    if (!configuration.empty()) arguments << QStringLiteral("--config-file") << QString::fromStdString(configuration);
    FWindowManager->start(QStringLiteral("openbox"), arguments);
    if (!FWindowManager->waitForStarted(10000)) return false;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    bool manages = false;
    WaitFor([&] {
      manages = server.WindowManagerManages(2s);
      return manages || std::chrono::steady_clock::now() > deadline;
    });
    return manages;
  }

  void StopWindowManager() {
    if (!FWindowManager) return;
    FWindowManager->terminate();
    if (!FWindowManager->waitForFinished(10000)) FWindowManager->kill();
    FWindowManager->waitForFinished(10000);
    FWindowManager.reset();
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

  std::unique_ptr<QProcess> FWindowManager;
};

// The action of "Ansicht > Steuerelemente" that opens the view class.
QAction* ViewActionOf(TMainForm& form, const TClass* viewClass) {
  for (QAction* action : form.ViewActions())
    if (TViewPlugin* plugin = ViewPluginOfAction(action);
        plugin != nullptr && plugin->ViewPluginClassType()->ViewClass() == viewClass)
      return action;
  return nullptr;
}

}  // namespace

// openbox's own title bar is 20 pixels high; with a small title font it is
// lower, and a window whose frame starts at the top of the screen has its
// client area higher than 20.
TEST_F(MainWindowPlacementScreenTest, ARestartedWindowLiesWhereItWas) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
    GTEST_SKIP() << "needs the window manager openbox (tools/install-deps.sh)";
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen->geometry() != QRect(0, 0, 1600, 1000))
    GTEST_SKIP() << "needs a screen of 1600 x 1000; CTest's xvfb-run gives one";
  TPlacementServer server;
  ASSERT_TRUE(server.Connected());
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
    ASSERT_TRUE(StartWindowManager(server, configuration)) << "openbox did not come up";
    // The frame's size, from a first window.
    QMargins frame;
    StartWith({"brisvue", Pictures.string()});
    {
      TMainForm form;
      form.UserViewsFolderOverride = (Root / "data/views/").string();
      form.show();
      form.activateWindow();
      ASSERT_TRUE(WaitFor([&] {
        frame = server.FrameExtents(form.winId());
        return !form.IsFormCreated() && !frame.isNull();
      }));
      form.close();
    }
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
        ASSERT_TRUE(SettlesAt([&] { return server.ClientArea(form.winId()); }, placed))
            << "the first window is at " << PlacementText(server.ClientArea(form.winId()));
        form.close();
      }
      // The next start.
      TMainForm form;
      form.UserViewsFolderOverride = (Root / "data/views/").string();
      form.show();
      form.activateWindow();
      ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
      const bool there = SettlesAt([&] { return server.ClientArea(form.winId()); }, placed);
      EXPECT_TRUE(there) << "the window came back at " << PlacementText(server.ClientArea(form.winId()));
      form.close();
    }
    StopWindowManager();
  }
}

// "Ansicht > Steuerelemente > Vorschau" opens the preview floating; the user
// moves its window; "Datei > Beenden" ends the program. At the next start
// the preview floats where it was, as the X server has it.
TEST_F(MainWindowPlacementScreenTest, AFloatingViewComesBackWhereItWasAfterBeenden) {
  if (QGuiApplication::platformName() != "xcb")
    GTEST_SKIP() << "needs an X server (the xcb platform); CTest runs it under xvfb-run";
  if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
    GTEST_SKIP() << "needs the window manager openbox (tools/install-deps.sh)";
  TPlacementServer server;
  ASSERT_TRUE(server.Connected());
  TXTestInput input;
  ASSERT_TRUE(input.IsValid()) << "needs the X libraries with XTest (libx11-6, libxtst6)";
  ASSERT_TRUE(StartWindowManager(server, std::string())) << "openbox did not come up";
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
      return floating != nullptr && !server.FrameExtents(floating->winId()).isNull();
    })) << "the preview did not open floating";
    // The user's move and size, as the window manager hands them over.
    floating->setGeometry(placed);
    ASSERT_TRUE(SettlesAt([&] { return server.ClientArea(floating->winId()); }, placed))
        << "the floating view is at " << PlacementText(server.ClientArea(floating->winId()));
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
        [&] { return floating ? server.ClientArea(floating->winId()) : QRect(); }, placed);
    EXPECT_TRUE(there) << "the floating view came back at "
                       << PlacementText(floating ? server.ClientArea(floating->winId()) : QRect());
  });
  StopWindowManager();
}
