// The main window's placement across a restart under a window manager
// (openbox, which frames the window with a title bar), on a real X server,
// from the program's own start: on a screen of 1600 x 1000 the window is
// placed, closed (its state saved), made anew and activated, and lies where
// it was, as the X server has it: a window whose frame fills the screen, and
// a smaller one, under openbox's own title bars and under lower ones; a
// floating view open when the program ends floats where it was at the next
// start. On a screen of 1280 x 1024 a placement a larger screen stored comes
// back whole; a floating view a layout restores belongs to the main window
// and lies above it; the storyboard's floating views open within the
// screen. Runs only on the xcb platform; CTest starts each suite through
// xvfb-run with its screen (see tests/CMakeLists.txt) and skips it where
// xvfb-run is missing; without openbox (tools/install-deps.sh) it skips
// itself.
#include "browser/StartFixture.h"

#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/SlideShowCatalog.h"
#include "browser/mainwindow/MainUnit.h"
#include "browser/mainwindow/StoredPlacement.h"
#include "browser/mainwindow/WindowManagerSession.h"
#include "platform/MainThread.h"
#include "platform/Registry.h"
#include "playback/designer/SlideShowPreviewWindowView.h"
#include "playback/player/SlideShowPlayerCatalogUnit.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowObjectList.h"
#include "views/info/FileInfoViewUnit.h"
#include "views/preview/FileTreePreviewFormUnit.h"
#include "views/search/SimpleSearchUnit.h"
#include "views/docking/EditViewsUnit.h"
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
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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

  // The area stays the same for half a second, meeting the condition.
  static bool SettlesWhere(const std::function<QRect()>& area, const std::function<bool(const QRect&)>& good) {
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
      return time > deadline || (good(now) && time - since > 500ms);
    });
    return good(area());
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

// Every window whose placement the program stores, on a screen of 1280 x
// 1024, stored on this screen, on a larger one and on a smaller one.
class StoredPlacementScreenTest : public MainWindowPlacementScreenTest {
protected:
  // Replaces the rectangle a stored layout ("CurrentView") keeps for the
  // floating view of the class: a layout a screen of another size stored.
  bool MoveStoredFloatingView(const std::string& className, const QRect& rect) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey(RegistryKey(), false) || !registry.ValueExists("CurrentView")) return false;
    std::vector<std::uint8_t> layout = registry.ReadBinaryData("CurrentView");
    // The view's record: its class name and component name (each a 32-bit
    // count and the bytes), visible, floating, then left, top, right, bottom.
    std::string name(4, '\0');
    const std::uint32_t count = static_cast<std::uint32_t>(className.size());
    for (int i = 0; i < 4; ++i) name[i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    name += className;
    const std::string bytes(layout.begin(), layout.end());
    const std::size_t at = bytes.find(name);
    if (at == std::string::npos) return false;
    std::size_t pos = at + name.size();
    if (pos + 4 > bytes.size()) return false;
    std::uint32_t componentCount = 0;
    for (int i = 0; i < 4; ++i) componentCount |= std::uint32_t(layout[pos + i]) << (8 * i);
    pos += 4 + componentCount;
    if (pos + 2 + 16 > layout.size() || layout[pos + 1] != 1) return false;
    pos += 2;
    for (const std::int32_t value : {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()})
      for (int i = 0; i < 4; ++i) layout[pos++] = static_cast<std::uint8_t>((std::uint32_t(value) >> (8 * i)) & 0xFF);
    registry.WriteBinaryData("CurrentView", layout.data(), static_cast<int>(layout.size()));
    return true;
  }

  void WritePlacement(const std::string& key, const QByteArray& placement) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(RegistryKey() + key, true));
    registry.WriteBinaryData("Geometry", placement.constData(), static_cast<int>(placement.size()));
  }
};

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

// Each window whose placement the program stores (the main window normal and
// maximised, a floating view, the full-size preview "Originalansicht") x the
// screen it was stored on (this one of 1280 x 1024, a larger one of 1920 x
// 1200, a smaller one of 1024 x 768), from the program's own start. The
// placement of this screen the program stores itself; the others are
// written as those screens stored them. A window that lies on this screen
// comes back where it was; one stored at the bottom right of the larger
// screen comes back with its frame in this screen's bottom right corner; a
// maximised window comes back maximised on every screen, and made normal
// lies where its normal placement fits.
TEST_F(StoredPlacementScreenTest, EveryStoredWindowComesBackFittedToTheScreenItMeets) {
  const QRect screen(0, 0, 1280, 1024);
  if (const std::string unmet = Unmet(screen.size()); !unmet.empty()) GTEST_SKIP() << unmet;
  ASSERT_TRUE(Server.Connected());
  ASSERT_TRUE(WindowManager.Start(Server)) << "openbox did not come up";
  const QMargins frame = FrameOfAFirstWindow();
  ASSERT_FALSE(frame.isNull());
  // The client area of a window of the size whose frame fills this screen's
  // bottom right corner.
  const auto cornered = [&](const QSize& size) {
    return QRect(QPoint(screen.right() - frame.right() - size.width() + 1,
                        screen.bottom() - frame.bottom() - size.height() + 1),
                 size);
  };
  // A window at expected, or, fitted where its frame was not known to the
  // program (Qt learns no frame from a window manager started after it, as
  // here; a desktop's runs first), its title bar and client area on the
  // screen, its size kept, no further from expected than the frame is wide.
  const auto fitsAt = [&](const QRect& area, const QRect& expected) {
    return area == expected ||
           (area.size() == expected.size() && screen.contains(area) && area.top() - frame.top() >= screen.top() &&
            std::abs(area.x() - expected.x()) <= frame.left() + frame.right() &&
            std::abs(area.y() - expected.y()) <= frame.top() + frame.bottom());
  };
  const QRect mainNormal(101, 120, 1000, 720);
  const auto storeNormalMainWindow = [&] {
    WritePlacement("MainForm", StoredPlacement(mainNormal.marginsAdded(frame), mainNormal, screen.width()));
  };

  enum TStoredOn { SameScreen, LargerScreen, SmallerScreen };
  const struct {
    TStoredOn On;
    const char* Name;
    QSize Size;
  } screens[] = {
      {SameScreen, "stored on this screen", screen.size()},
      {LargerScreen, "stored on a larger screen (1920 x 1200)", {1920, 1200}},
      {SmallerScreen, "stored on a smaller screen (1024 x 768)", {1024, 768}},
  };
  // Where each window was on each screen, and where it comes back here.
  struct TPlaced {
    QRect Stored, Expected;
  };
  const auto placed = [&](TStoredOn on, const QRect& same, const QRect& larger, const QRect& smaller) {
    switch (on) {
      case SameScreen:
        return TPlaced{same, same};
      case LargerScreen:
        return TPlaced{larger, cornered(larger.size())};
      case SmallerScreen:
        break;
    }
    return TPlaced{smaller, smaller};
  };

  // --- the main window, normal and maximised ---
  for (const bool maximized : {false, true}) {
    for (const auto& on : screens) {
      SCOPED_TRACE(std::string(maximized ? "maximised main window, " : "normal main window, ") + on.Name);
      const TPlaced where =
          placed(on.On, mainNormal, QRect(1150, 600, 760, 560), QRect(150, 100, 760, 560));
      if (on.On == SameScreen) {
        RunProgram([&](TMainForm& form) {
          ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
          form.setWindowState(Qt::WindowNoState);
          form.setGeometry(where.Stored);
          ASSERT_TRUE(SettlesAt([&] { return Server.ClientArea(form.winId()); }, where.Stored))
              << "the first window is at " << PlacementText(Server.ClientArea(form.winId()));
          if (maximized) {
            form.setWindowState(Qt::WindowMaximized);
            ASSERT_TRUE(WaitFor([&] { return form.isMaximized(); }));
          }
        });
      } else {
        const QRect storedScreen(QPoint(0, 0), on.Size);
        const QRect maximizedClient = storedScreen.marginsRemoved(QMargins(0, frame.top(), 0, 0));
        WritePlacement("MainForm", maximized ? StoredPlacement(storedScreen, maximizedClient, where.Stored, true,
                                                               on.Size.width())
                                             : StoredPlacement(where.Stored.marginsAdded(frame), where.Stored,
                                                               on.Size.width()));
      }
      if (HasFatalFailure()) return;
      RunProgram([&](TMainForm& form) {
        ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
        if (maximized) {
          // Maximised: the client area as wide as the screen, as high as
          // the screen below the title bar.
          const bool whole = WaitFor([&] {
            const QRect area = Server.ClientArea(form.winId());
            return form.isMaximized() && area.width() >= screen.width() - frame.left() - frame.right() &&
                   area.height() >= screen.height() - frame.top() - frame.bottom();
          });
          EXPECT_TRUE(whole) << "the window came back " << (form.isMaximized() ? "maximised" : "normal") << " at "
                             << PlacementText(Server.ClientArea(form.winId()));
          form.setWindowState(Qt::WindowNoState);
        }
        const bool there = SettlesWhere([&] { return Server.ClientArea(form.winId()); },
                                        [&](const QRect& area) { return fitsAt(area, where.Expected); });
        EXPECT_TRUE(there) << "the normal window is at " << PlacementText(Server.ClientArea(form.winId()))
                           << ", expected " << PlacementText(where.Expected);
      });
      if (HasFatalFailure()) return;
    }
  }

  // --- a floating view ("Datei - Informationen") ---
  for (const auto& on : screens) {
    SCOPED_TRACE(std::string("floating view, ") + on.Name);
    storeNormalMainWindow();
    const TPlaced where =
        placed(on.On, QRect(700, 500, 330, 260), QRect(1500, 880, 330, 260), QRect(600, 400, 330, 260));
    RunProgram([&](TMainForm& form) {
      ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
      TView* view = form.GetViewManager()->FindView(ClassOf<TFileInfoView>());
      if (view == nullptr) {
        QAction* action = ViewActionOf(form, ClassOf<TFileInfoView>());
        ASSERT_NE(action, nullptr);
        action->trigger();
        view = form.GetViewManager()->FindView(ClassOf<TFileInfoView>());
      }
      ASSERT_NE(view, nullptr);
      ASSERT_TRUE(view->IsFloating());
      TFloatingViewForm* floating = view->FloatingForm();
      ASSERT_TRUE(WaitFor([&] { return !Server.FrameExtents(floating->winId()).isNull(); }));
      // On this screen the user's move and size, as the window manager
      // hands them over.
      const QRect here = on.On == SameScreen ? where.Stored : QRect(600, 400, 330, 260);
      floating->setGeometry(here);
      ASSERT_TRUE(SettlesAt([&] { return Server.ClientArea(floating->winId()); }, here))
          << "the floating view is at " << PlacementText(Server.ClientArea(floating->winId()));
    });
    if (HasFatalFailure()) return;
    if (on.On != SameScreen) {
      ASSERT_TRUE(MoveStoredFloatingView("TFileInfoView", where.Stored));
    }
    RunProgram([&](TMainForm& form) {
      ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
      TView* view = form.GetViewManager()->FindView(ClassOf<TFileInfoView>());
      ASSERT_NE(view, nullptr) << "the floating view did not come back";
      ASSERT_TRUE(view->IsFloating());
      QPointer<TFloatingViewForm> floating = view->FloatingForm();
      const bool there =
          SettlesWhere([&] { return floating ? Server.ClientArea(floating->winId()) : QRect(); },
                       [&](const QRect& area) { return fitsAt(area, where.Expected); });
      EXPECT_TRUE(there) << "the floating view came back at "
                         << PlacementText(floating ? Server.ClientArea(floating->winId()) : QRect())
                         << ", expected " << PlacementText(where.Expected);
      // Closed: the next case opens it anew.
      if (floating) floating->close();
    });
    if (HasFatalFailure()) return;
  }

  // --- the full-size preview ("Originalansicht ...") ---
  auto lastClick = std::chrono::steady_clock::now() - std::chrono::hours(1);
  for (const auto& on : screens) {
    SCOPED_TRACE(std::string("full-size preview, ") + on.Name);
    storeNormalMainWindow();
    const TPlaced where =
        placed(on.On, QRect(200, 150, 735, 489), QRect(1100, 650, 800, 520), QRect(150, 120, 735, 489));
    // Opens the preview of the first picture and runs check while it is up.
    const auto withPreview = [&](const std::function<void(TFileTreePreviewForm&)>& check) {
      RunProgram([&](TMainForm& form) {
        ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
        ASSERT_TRUE(WaitFor([&] { return AllThumbnailsDone(form, 4); }));
        // Clicks at one spot in windows started one after the other make a
        // double click (which opens the preview modally) unless the
        // double-click interval has passed.
        ASSERT_TRUE(WaitFor([&] {
          return std::chrono::steady_clock::now() - lastClick >
                 std::chrono::milliseconds(QApplication::doubleClickInterval() + 100);
        }));
        TBrowserCatalogView* view = CatalogOf(form);
        ASSERT_NE(view, nullptr);
        ASSERT_NO_FATAL_FAILURE(ClickFirstCell(form, view));
        lastClick = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitFor([&] { return view->GetSelectedCount() == 1 && form.Action3->isEnabled(); }));
        bool checked = false;
        // The preview runs its own event loop: the check runs from inside it.
        QTimer::singleShot(0, &form, [&] {
          auto* preview = dynamic_cast<TFileTreePreviewForm*>(QApplication::activeModalWidget());
          if (preview == nullptr) return;
          checked = true;
          if (WaitFor([&] { return !Server.FrameExtents(preview->winId()).isNull(); })) check(*preview);
          preview->close();
        });
        form.Action3->trigger();
        EXPECT_TRUE(checked) << "no preview opened";
      });
    };
    if (on.On == SameScreen) {
      withPreview([&](TFileTreePreviewForm& preview) {
        preview.setGeometry(where.Stored);
        ASSERT_TRUE(SettlesAt([&] { return Server.ClientArea(preview.winId()); }, where.Stored))
            << "the preview is at " << PlacementText(Server.ClientArea(preview.winId()));
      });
    } else {
      WritePlacement("TFileTreePreviewForm",
                     StoredPlacement(where.Stored.marginsAdded(frame), where.Stored, on.Size.width()));
    }
    if (HasFatalFailure()) return;
    withPreview([&](TFileTreePreviewForm& preview) {
      const bool there = SettlesWhere([&] { return Server.ClientArea(preview.winId()); },
                                      [&](const QRect& area) { return fitsAt(area, where.Expected); });
      EXPECT_TRUE(there) << "the preview came back at " << PlacementText(Server.ClientArea(preview.winId()))
                         << ", expected " << PlacementText(where.Expected);
    });
    if (HasFatalFailure()) return;
  }
}

// The main window stored maximised or full screen, its normal placement as
// large as the screen it was stored on allowed (a larger one of 1920 x 1200,
// this one of 1280 x 1024 with no frame known round it), started here and
// made normal: its frame, borders and title bar included as the window
// manager has them, lies within the screen.
TEST_F(StoredPlacementScreenTest, AWindowMadeNormalAfterARestartFitsWithItsFrame) {
  const QRect screen(0, 0, 1280, 1024);
  if (const std::string unmet = Unmet(screen.size()); !unmet.empty()) GTEST_SKIP() << unmet;
  ASSERT_TRUE(Server.Connected());
  ASSERT_TRUE(WindowManager.Start(Server)) << "openbox did not come up";
  const QMargins frame = FrameOfAFirstWindow();
  ASSERT_FALSE(frame.isNull());
  const struct {
    const char* Name;
    QSize StoredOn;
    QRect Normal;  // the client area it goes back to as it was stored
  } stored[] = {
      {"stored on a larger screen (1920 x 1200)", {1920, 1200}, QRect(4, 22, 1900, 1150)},
      {"stored on this screen without a frame", screen.size(), QRect(0, 20, 1280, 1004)},
  };
  for (const bool fullScreen : {false, true}) {
    for (const auto& row : stored) {
      SCOPED_TRACE(std::string(fullScreen ? "full screen, " : "maximised, ") + row.Name);
      const QRect storedScreen(QPoint(0, 0), row.StoredOn);
      const QRect client =
          fullScreen ? storedScreen : storedScreen.marginsRemoved(QMargins(0, frame.top(), 0, 0));
      WritePlacement("MainForm", StoredPlacement(storedScreen, client, row.Normal, !fullScreen,
                                                 row.StoredOn.width(), fullScreen));
      if (HasFatalFailure()) return;
      RunProgram([&](TMainForm& form) {
        ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
        // The window manager has made it maximised or full screen.
        ASSERT_TRUE(WaitFor([&] {
          const QRect area = Server.ClientArea(form.winId());
          return (fullScreen ? form.isFullScreen() : form.isMaximized()) &&
                 area.width() >= screen.width() - frame.left() - frame.right() &&
                 area.height() >= screen.height() - frame.top() - frame.bottom();
        })) << "the window came back at " << PlacementText(Server.ClientArea(form.winId()));
        form.setWindowState(Qt::WindowNoState);
        const auto outer = [&] {
          const QMargins extents = Server.FrameExtents(form.winId());
          // Normal again once the window manager has given the borders back.
          if (extents.left() < frame.left() || extents.bottom() < frame.bottom()) return QRect();
          return Server.ClientArea(form.winId()).marginsAdded(extents);
        };
        const bool within = SettlesWhere(outer, [&](const QRect& area) { return screen.contains(area); });
        EXPECT_TRUE(within) << "made normal, its frame is at " << PlacementText(outer());
        // Still large: fitted, not thrown back to a small window.
        EXPECT_GE(outer().width(), screen.width() * 3 / 4);
        EXPECT_GE(outer().height(), screen.height() * 3 / 4);
      });
      if (HasFatalFailure()) return;
    }
  }
  WindowManager.Stop();
}

// Floating views a layout brings back ("Datei - Informationen" and
// "Vorschau", opened from "Ansicht > Steuerelemente" over the main window),
// at the program's start after "Beenden" and from "Ansicht > Meine Ansicht"
// (saved while they floated), under openbox: each window belongs to the main
// window (WM_TRANSIENT_FOR names it, as for a view opened from the menu) and
// lies above it, also once the main window is activated again.
TEST_F(StoredPlacementScreenTest, ARestoredFloatingViewBelongsToTheMainWindowAndLiesAboveIt) {
  if (const std::string unmet = Unmet(QSize(1280, 1024)); !unmet.empty()) GTEST_SKIP() << unmet;
  ASSERT_TRUE(Server.Connected());
  ASSERT_TRUE(WindowManager.Start(Server)) << "openbox did not come up";
  StartWith({"brisvue", Pictures.string()});
  const std::vector<std::pair<const TClass*, const char*>> views{{ClassOf<TFileInfoView>(), "Datei - Informationen"},
                                                                 {ClassOf<TPreviewWindowView>(), "Vorschau"}};

  RunProgram([&](TMainForm& form) {
    ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
    // "Ansicht speichern" as "Meine Ansicht", in the user's folder of layouts.
    ASSERT_FALSE(UserViewsFolder().empty());
    const std::string myLayout = UserViewsFolder() + "Meine Ansicht.view";
    form.setWindowState(Qt::WindowNoState);
    form.setGeometry(QRect(101, 120, 1000, 720));
    for (const auto& [viewClass, name] : views) {
      QAction* action = ViewActionOf(form, viewClass);
      ASSERT_NE(action, nullptr) << name;
      ASSERT_EQ(form.GetViewManager()->FindView(viewClass), nullptr) << name << " is open at the first start";
      action->trigger();
      TView* view = form.GetViewManager()->FindView(viewClass);
      ASSERT_TRUE(view != nullptr && view->IsFloating()) << name << " did not open floating";
    }
    std::filesystem::create_directories(UserViewsFolder());
    ASSERT_TRUE(form.GetViewManager()->SaveToFile(myLayout));
  });
  if (HasFatalFailure()) return;

  const auto belongsAndLiesAbove = [&](TMainForm& form) {
    for (const auto& [viewClass, name] : views) {
      SCOPED_TRACE(name);
      QPointer<TFloatingViewForm> floating;
      ASSERT_TRUE(WaitFor([&] {
        TView* view = form.GetViewManager()->FindView(viewClass);
        floating = view != nullptr ? view->FloatingForm() : nullptr;
        return floating && floating->isVisible() && !Server.FrameExtents(floating->winId()).isNull();
      })) << "the view did not come back floating";
      EXPECT_EQ(Server.TransientFor(floating->winId()), xcb_window_t(form.winId()))
          << "its window belongs to another window than the main window";
      // The user brings the main window up: the view stays above it.
      ASSERT_TRUE(ActivateMainForm(form));
      const bool above = WaitFor([&] { return floating && Server.StackedAbove(floating->winId(), form.winId()); });
      EXPECT_TRUE(above) << "the view lies below the main window";
    }
  };
  RunProgram([&](TMainForm& form) {
    ASSERT_TRUE(WaitFor([&] { return !form.IsFormCreated(); }));
    {
      SCOPED_TRACE("restored at the start");
      belongsAndLiesAbove(form);
    }
    if (HasFatalFailure()) return;
    SCOPED_TRACE("Ansicht > Meine Ansicht");
    QAction* mine = nullptr;
    for (QAction* action : form.UserViewsActions())
      if (action->text() == "Meine Ansicht") mine = action;
    ASSERT_NE(mine, nullptr) << "no entry for the saved layout";
    mine->trigger();
    belongsAndLiesAbove(form);
  });
  WindowManager.Stop();
}

// The storyboard (the player's "Montra" catalog) near each edge of the
// screen and in its corners, under openbox: "nach Objekten Suchen" finds a
// picture, and the floating view "Suchergebnisse" it opens, centred on the
// storyboard, comes with its frame within the screen, as every stored
// window does.
TEST_F(StoredPlacementScreenTest, TheStoryboardsFloatingViewsOpenWithinTheScreen) {
  const QRect screen(0, 0, 1280, 1024);
  if (const std::string unmet = Unmet(screen.size()); !unmet.empty()) GTEST_SKIP() << unmet;
  ASSERT_TRUE(Server.Connected());
  ASSERT_TRUE(WindowManager.Start(Server)) << "openbox did not come up";
  const QMargins frame = FrameOfAFirstWindow();
  ASSERT_FALSE(frame.isNull());
  TOwnedObject<TSlideShow> show(NewObject<TSlideShow>());
  for (const auto& [name, colour] : start_fixture::FixtureColours()) {
    auto* picture = NewObject<TExtPicSlideShowObject>();
    picture->SetFileName((Pictures / name).string());
    show->Objects()->Add(picture);
  }
  // A small storyboard: the view is wider and higher than it.
  const QSize size(300, 200);
  const struct {
    const char* Name;
    QPoint At;  // the storyboard's client area
  } edges[] = {
      {"at the left edge", {frame.left(), 400}},
      {"at the right edge", {screen.right() - frame.right() - size.width() + 1, 400}},
      {"at the top left", {frame.left(), frame.top()}},
      {"at the bottom right",
       {screen.right() - frame.right() - size.width() + 1, screen.bottom() - frame.bottom() - size.height() + 1}},
  };
  for (const auto& edge : edges) {
    SCOPED_TRACE(std::string("the storyboard ") + edge.Name);
    auto storyboard = std::make_unique<TSlideShowPlayerCatalogForm>(nullptr);
    storyboard->SlideShow = show.get();
    storyboard->show();
    ASSERT_TRUE(WaitFor([&] { return !Server.FrameExtents(storyboard->winId()).isNull(); }));
    const QRect placed(edge.At, size);
    storyboard->setGeometry(placed);
    ASSERT_TRUE(SettlesAt([&] { return Server.ClientArea(storyboard->winId()); }, placed))
        << "the storyboard is at " << PlacementText(Server.ClientArea(storyboard->winId()));
    ASSERT_TRUE(storyboard->SearchAction->isVisible());
    // The search dialog is modal: it is answered from inside its loop.
    bool searched = false;
    QTimer::singleShot(0, storyboard.get(), [&] {
      WaitFor([&] { return dynamic_cast<TSimpleSearchForm*>(QApplication::activeModalWidget()) != nullptr; });
      if (auto* search = dynamic_cast<TSimpleSearchForm*>(QApplication::activeModalWidget())) {
        searched = true;
        search->SearchWordEdit->setCurrentText("green");
        search->OkClicked();
      }
    });
    storyboard->SearchAction->trigger();
    ASSERT_TRUE(searched) << "no search dialog opened";
    TView* results = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      results = storyboard->ViewManager->FindView("TSearchResultsView");
      return results != nullptr && results->IsFloating() && !Server.FrameExtents(results->FloatingForm()->winId()).isNull();
    })) << "\"Suchergebnisse\" did not open floating";
    QPointer<TFloatingViewForm> floating = results->FloatingForm();
    const auto outer = [&] {
      return floating ? Server.ClientArea(floating->winId()).marginsAdded(Server.FrameExtents(floating->winId()))
                      : QRect();
    };
    const bool within = SettlesWhere(outer, [&](const QRect& area) { return screen.contains(area); });
    EXPECT_TRUE(within) << "\"Suchergebnisse\" opened with its frame at " << PlacementText(outer());
    storyboard->close();
    storyboard.reset();
  }
  WindowManager.Stop();
}
