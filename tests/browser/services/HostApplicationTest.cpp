/*
 * Drives THostApplication against the live Qt application and compares each property with Qt's own
 * global state in both directions. Activation is simulated by emitting the application state
 * signal, after which the handler and the change notifier leave their traces in one shared log.
 * Properties without a Qt counterpart are only set and read back. Title, tooltip palette, layout
 * direction and window icon belong to the whole process, so the tests that change them set them
 * back at their end for the tests that follow.
 */
#include "browser/services/HostApplicationImp.h"

#include "framework/vcl/Icon.h"
#include "framework/vcl/OwnedObject.h"

#include <QApplication>
#include <QMainWindow>
#include <QPalette>
#include <QToolTip>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Travels as the untyped data pointer of a subscription. Log is shared with the handler so that
// the order of the two can be compared, and Code starts at -1 so that an expected 0 can only come
// from a delivered notification. Sender is a plain pointer and keeps nothing alive.
struct TActivation {
  std::vector<std::string>* Log;
  IInterface* Sender = nullptr;
  std::intptr_t Code = -1;
};

// The cast back is unchecked, so whoever subscribes this function has to pass a TActivation, and
// it has to outlive the last notification.
void NoteActivation(void* data, IInterface* sender, std::intptr_t code, std::intptr_t) {
  auto* activation = static_cast<TActivation*>(data);
  activation->Log->push_back("notifier");
  activation->Sender = sender;
  activation->Code = code;
}

TEST(HostApplication, EachActivationRunsTheHandlerThenTellsTheNotifier) {
  IPtr<THostApplication> host = MakeRef<THostApplication>();
  std::vector<std::string> log;
  TActivation activation{&log};
  host->GetActivateNotifier()->Subscribe(TChangeHandler::OfFunction(&NoteActivation, &activation), 0);
  // Writes to the same log as the notifier; two separate flags could not show which of them ran
  // first.
  host->OnActivate = [&log] { log.push_back("handler"); };

  // Leaving the program tells nobody; coming back does, each time.
  emit qApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_TRUE(log.empty());
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  // Two active signals in a row give two full rounds, so an activation counts even when the state
  // before it was active too.
  EXPECT_EQ(log, (std::vector<std::string>{"handler", "notifier", "handler", "notifier"}));
  EXPECT_EQ(activation.Code, 0);
  // Compares object identity, because one object can have a different address for each interface
  // it is seen through.
  EXPECT_TRUE(SameObject(activation.Sender, static_cast<IHostApplication*>(host.get())));

  // Without a handler only the notifier hears of it.
  host->OnActivate = nullptr;
  log.clear();
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_EQ(log, std::vector<std::string>{"notifier"});
}

TEST(HostApplication, AnActivationAfterTheObjectIsGoneReachesNothing) {
  IPtr<THostApplication> host = MakeRef<THostApplication>();
  // This reference keeps the notifier and its subscriber alive beyond the host. The log would
  // therefore show an activation that still found its way to the notifier.
  IPtr<IChangeNotifier> notifier = host->GetActivateNotifier();
  std::vector<std::string> log;
  TActivation activation{&log};
  notifier->Subscribe(TChangeHandler::OfFunction(&NoteActivation, &activation), 0);
  host.reset();
  emit qApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_TRUE(log.empty());
}

// Properties the toolkit has no meaning for keep what was set.
TEST(HostApplication, KeepsThePropertiesWithoutAToolkitMeaning) {
  IPtr<THostApplication> host = MakeRef<THostApplication>();
  // Borrowed from host, which stays alive to the end of the test; the closures below reach the
  // object through this pointer.
  IHostApplication* app = host.get();
  struct TCase {
    const char* Name;
    std::function<void()> Set;
    std::function<bool()> Kept;
  };
  const std::vector<TCase> cases = {
      {"ActionUpdateDelay", [&] { app->SetActionUpdateDelay(250); }, [&] { return app->GetActionUpdateDelay() == 250; }},
      {"AutoDragDocking", [&] { app->SetAutoDragDocking(false); }, [&] { return !app->GetAutoDragDocking(); }},
      {"BiDiKeyboard", [&] { app->SetBiDiKeyboard("00000401"); }, [&] { return app->GetBiDiKeyboard() == "00000401"; }},
      {"NonBiDiKeyboard", [&] { app->SetNonBiDiKeyboard("00000407"); },
       [&] { return app->GetNonBiDiKeyboard() == "00000407"; }},
      {"Hint", [&] { app->SetHint("Öffnet den Ordner"); }, [&] { return app->GetHint() == "Öffnet den Ordner"; }},
      {"HintHidePause", [&] { app->SetHintHidePause(9000); }, [&] { return app->GetHintHidePause() == 9000; }},
      {"HintPause", [&] { app->SetHintPause(0); }, [&] { return app->GetHintPause() == 0; }},
      {"HintShortCuts", [&] { app->SetHintShortCuts(false); }, [&] { return !app->GetHintShortCuts(); }},
      {"HintShortPause", [&] { app->SetHintShortPause(7); }, [&] { return app->GetHintShortPause() == 7; }},
      {"ShowHint", [&] { app->SetShowHint(false); }, [&] { return !app->GetShowHint(); }},
      {"ShowMainForm", [&] { app->SetShowMainForm(false); }, [&] { return !app->GetShowMainForm(); }},
      {"UpdateFormatSettings", [&] { app->SetUpdateFormatSettings(false); },
       [&] { return !app->GetUpdateFormatSettings(); }},
      {"UpdateMetricSettings", [&] { app->SetUpdateMetricSettings(false); },
       [&] { return !app->GetUpdateMetricSettings(); }},
  };
  // Each differs from the start value, so a getter that ignores its setter fails.
  for (const TCase& c : cases) EXPECT_FALSE(c.Kept()) << c.Name << " starts at the value set";
  // All setters run before the first value is read back, so a setter that disturbed another
  // property's value would be noticed as well.
  for (const TCase& c : cases) c.Set();
  for (const TCase& c : cases) EXPECT_TRUE(c.Kept()) << c.Name;
  EXPECT_NO_THROW(app->NormalizeTopMosts());
  EXPECT_NO_THROW(app->NormalizeAllTopMosts());
}

TEST(HostApplication, TitleAndHintColourAreTheApplicationsOwn) {
  IPtr<THostApplication> host = MakeRef<THostApplication>();
  const QString oldTitle = QGuiApplication::applicationDisplayName();
  const QPalette oldPalette = QToolTip::palette();

  host->SetTitle("Brisvue – Test");
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString("Brisvue – Test"));
  // Changes the name behind the host's back. GetTitle has to answer "Anders", which a copy
  // remembered from SetTitle would not give.
  QGuiApplication::setApplicationDisplayName("Anders");
  EXPECT_EQ(host->GetTitle(), "Anders");

  host->SetHintColor(0x00336699);  // B 0x33, G 0x66, R 0x99
  // Red sits in the lowest byte of the number and blue in the third, while QColor takes red first.
  // So 0x00336699 becomes QColor(0x99, 0x66, 0x33).
  EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0x99, 0x66, 0x33));
  EXPECT_EQ(host->GetHintColor(), 0x00336699u);

  QGuiApplication::setApplicationDisplayName(oldTitle);
  QToolTip::setPalette(oldPalette);
}

TEST(HostApplication, BiDiModeFollowsTheLayoutDirection) {
  IPtr<THostApplication> host = MakeRef<THostApplication>();
  // The steps below start from left to right, so going on from another direction would make their
  // results meaningless.
  ASSERT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(host->GetBiDiMode(), 0);
  // The right-to-left variants share one direction; the one set is kept.
  for (std::int32_t mode : {1, 2, 3}) {
    // Qt knows only two directions, so modes 1, 2 and 3 look alike there. The host has to remember
    // the number itself to answer 2 after SetBiDiMode(2).
    host->SetBiDiMode(mode);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft) << mode;
    EXPECT_EQ(host->GetBiDiMode(), mode);
  }
  // Someone else turning the direction back is seen.
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  // The remembered mode is 3 at this point, but it must not be reported while Qt's direction
  // contradicts it.
  EXPECT_EQ(host->GetBiDiMode(), 0);
  // Back to right to left: the variant set last agrees again.
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  EXPECT_EQ(host->GetBiDiMode(), 3);
  // Ends the test in the direction it began with, besides checking that 0 turns Qt back.
  host->SetBiDiMode(0);
  EXPECT_EQ(host->GetBiDiMode(), 0);
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
}

TEST(HostApplication, TheIconGoesToTheApplicationAndComesBack) {
  IPtr<THostApplication> host = MakeRef<THostApplication>();
  const QIcon oldIcon = QGuiApplication::windowIcon();

  TOwnedObject<TIcon> icon(NewObject<TIcon>());
  icon->SetPixelFormat(pf32bit);
  icon->SetSize(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Four bytes per pixel in the 32-bit format: the pixel at x = 12 starts at byte 48 of its
      // row.
      std::uint8_t* p = icon->ScanLine(y) + x * 4;
      // B, G, R, A: red on the left half, half-transparent blue on the right.
      if (x < 8) {
        p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
      } else {
        p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 128;
      }
    }
  host->SetIcon(icon.get());
  ASSERT_FALSE(QGuiApplication::windowIcon().isNull());

  TOwnedObject<TIcon> back(NewObject<TIcon>());
  host->GetIcon(back.get());
  ASSERT_EQ(back->GetWidth(), 16);
  ASSERT_EQ(back->GetHeight(), 16);
  // Pixel (2, 3) lies in the red half and pixel (12, 3), read next, in the blue one, both away
  // from the border at x = 8.
  const std::uint8_t* left = back->ScanLine(3) + 2 * 4;
  const std::uint8_t* right = back->ScanLine(3) + 12 * 4;
  EXPECT_EQ((std::vector<int>{left[0], left[1], left[2], left[3]}), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(right[3], 128);
  // Alpha has to return exactly, but blue may be off by two, which leaves room for rounding where
  // a colour is kept multiplied by its alpha of 128.
  EXPECT_NEAR(right[0], 255, 2);

  // No icon clears the application's.
  host->SetIcon(nullptr);
  EXPECT_TRUE(QGuiApplication::windowIcon().isNull());
  // The target still holds the 16 by 16 picture from above, so GetIcon has to empty it and not
  // merely leave it alone.
  host->GetIcon(back.get());
  EXPECT_TRUE(back->GetEmpty());
  EXPECT_NO_THROW(host->GetIcon(nullptr));

  QGuiApplication::setWindowIcon(oldIcon);
}

TEST(HostApplication, TheMainFormIsTheProgramsMainWindow) {
  IPtr<THostApplication> host = MakeRef<THostApplication>();
  QWidget before;  // a top-level window that is not a main window
  // Null, or a main window that already existed when this test began. The later checks allow for
  // either.
  QWidget* existing = host->GetMainForm();
  EXPECT_NE(existing, &before);
  {
    QMainWindow window;
    QWidget* found = host->GetMainForm();
    ASSERT_TRUE(found);
    EXPECT_TRUE(qobject_cast<QMainWindow*>(found));
    // Only when no main window existed before is the new one certain to be the answer; otherwise
    // the host may pick the older one.
    if (!existing) {
      EXPECT_EQ(found, &window);
      EXPECT_EQ(host->GetHandle(), static_cast<std::uintptr_t>(window.winId()));
    }
  }
  // The window was destroyed at the end of the block, so the answer has to fall back to the
  // earlier state and not keep a pointer to it.
  EXPECT_EQ(host->GetMainForm(), existing);
  // Nothing has focus in the tests and no one asked to quit.
  EXPECT_EQ(host->GetActiveFormHandle(), 0u);
  EXPECT_FALSE(host->GetTerminated());
}

}  // namespace
