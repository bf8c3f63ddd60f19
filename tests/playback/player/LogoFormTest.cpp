// The logo windows: sized to their logo, white with an error text without
// one, closed by the timer on the test clock, by a click or by CloseLogo;
// the player's window for a show's logo settings.
#include "playback/player/LogoFormUnit.h"
#include "playback/player/PlayerLogoUnit.h"

#include "framework/DirManagerImp.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/ModuleInstance.h"
#include "framework/ui/ModalDialogDriver.h"
#include "framework/vcl/Bitmap.h"
#include "framework/vcl/OwnedObject.h"
#include "framework/vcl/Picture.h"
#include "platform/Clock.h"
#include "slideshow/SlideShow.h"
#include "slideshow/SlideShowLogoProperties.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A program folder of its own ("HomeDir") with a directory manager that
// names it, and the test clock, for each test.
class LogoForm : public ::testing::Test {
protected:
  void SetUp() override {
    char pattern[] = "/tmp/bvlogoXXXXXX";
    Folder = mkdtemp(pattern);
    Folder += "/";
    Dirs = TryCreateInterface<IDirManager>();
    if (!Dirs) {
      IPtr<IDirManager> dirs(NewObject<TDirManager>());
      ASSERT_TRUE(GetInterfaceFactory()->RegisterSingleton(IIDOf<IDirManager>(), dirs.get(), HInstance()));
      RegisteredDirs = true;
      Dirs = CreateInterfaceAs<IDirManager>();
    }
    OldHome = Dirs->GetDir("HomeDir", nullptr);
    Dirs->SetDir("HomeDir", Folder, nullptr);
    SetTestClock(10000);
  }
  void TearDown() override {
    ClearTestClock();
    // Logo windows a test left open go now.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (dynamic_cast<TLogoForm*>(widget)) delete widget;
    Dirs->SetDir("HomeDir", OldHome, nullptr);
    Dirs.reset();
    if (RegisteredDirs) GetInterfaceFactory()->UnregisterInterface(IIDOf<IDirManager>());
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }

  // The program's logo: a red picture of the size.
  void WriteProgramLogo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    ASSERT_TRUE(image.save(QString::fromStdString(Folder + "Brisvue.jpg"), "JPG"));
  }
  void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream(Folder + name, std::ios::binary) << bytes;
  }

  static QImage Shot(QWidget* widget) { return widget->grab().toImage(); }
  static void DeleteLater() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  static void Click(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
  }

  std::string Folder;
  IPtr<IDirManager> Dirs;
  std::string OldHome;
  bool RegisteredDirs = false;
};

// A class-library bitmap of the size in one colour.
std::unique_ptr<TGraphic> Plain(int width, int height, TColor color) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) bitmap->SetPixel(x, y, color);
  return bitmap;
}

bool IsDark(QRgb pixel) { return qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100; }

TEST_F(LogoForm, TheProgramsLogoSizesTheWindow) {
  WriteProgramLogo(60, 40);
  QPointer<TLogoForm> form = TLogoForm::ShowLogo(false, 2000, nullptr, false);
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(IsLogoWindowShowing());
  ASSERT_NE(form->LoadedPicture(), nullptr);
  EXPECT_EQ(form->Logo(), form->LoadedPicture()->GetGraphic());
  EXPECT_EQ(form->size(), QSize(60, 40));
  EXPECT_EQ(form->PaintBox->geometry(), QRect(0, 0, 60, 40));
  EXPECT_FALSE(form->AdditionalPanel->isVisible());
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  const QRgb centre = Shot(form->PaintBox).pixel(30, 20);
  EXPECT_GT(qRed(centre), 200);
  EXPECT_LT(qGreen(centre), 60);
  form->CloseLogo();
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(IsLogoWindowShowing());
  delete form.data();
}

TEST_F(LogoForm, AMissingOrDamagedLogoShowsTheErrorTextInTheDesignedSize) {
  const char* const cases[] = {"", "this is no JPEG file", "\xFF\xD8\xFF\xE0"};
  for (const char* content : cases) {
    SCOPED_TRACE(content);
    fs::remove(Folder + "Brisvue.jpg");
    if (*content) WriteBytes("Brisvue.jpg", content);
    TLogoForm* form = TLogoForm::ShowLogo(false, 2000, nullptr, false);
    EXPECT_EQ(form->Logo(), nullptr);
    EXPECT_EQ(form->LoadedPicture(), nullptr) << "a picture that failed is freed";
    EXPECT_EQ(form->size(), QSize(287, 224));
    const QImage shot = Shot(form->PaintBox);
    EXPECT_EQ(shot.pixel(200, 150), qRgb(255, 255, 255));
    // The text stands at the top left, black on white.
    bool text = false;
    for (int y = 2; y < 20 && !text; ++y)
      for (int x = 2; x < 120 && !text; ++x) text = IsDark(shot.pixel(x, y));
    EXPECT_TRUE(text);
    EXPECT_FALSE(IsDark(shot.pixel(0, 0))) << "the text starts at (2, 2)";
    delete form;
  }
}

TEST_F(LogoForm, AGivenBitmapIsShownAndOwned) {
  TLogoForm* form = TLogoForm::ShowLogo(false, 2000, Plain(30, 20, 0x00FF00), false);
  ASSERT_NE(form->Logo(), nullptr);
  EXPECT_EQ(form->LoadedPicture(), nullptr);
  EXPECT_EQ(form->size(), QSize(30, 20));
  EXPECT_EQ(Shot(form->PaintBox).pixel(15, 10), qRgb(0, 255, 0));
  delete form;  // frees the bitmap (the sanitizer would report a leak)
}

TEST_F(LogoForm, TheTimerClosesTheWindowOnceMoreThanTheDurationPassed) {
  QPointer<TLogoForm> form = TLogoForm::ShowLogo(false, 1000, Plain(10, 10, 0), true);
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->Timer->isActive());
  EXPECT_EQ(form->Timer->interval(), 100);
  EXPECT_TRUE(form->Started());
  EXPECT_EQ(form->StartTick, 10000);
  AdvanceTestClock(999);
  form->TimerTimer();
  EXPECT_TRUE(form->isVisible());
  AdvanceTestClock(1);
  form->TimerTimer();
  EXPECT_TRUE(form->isVisible()) << "exactly the duration is not more than it";
  AdvanceTestClock(1);
  form->TimerTimer();
  DeleteLater();
  EXPECT_TRUE(form.isNull()) << "the window closed and freed itself";
  EXPECT_FALSE(IsLogoWindowShowing());
}

// A logo not yet painted when the time it was shown for has passed (a
// window system that exposes it late, a main thread too busy to paint it) is
// on the screen for its whole time from its first paint: neither the timer
// nor the wait for the show's start ends it before it was painted; the wait
// paints it. One the window system never lets paint ends 10 s after its show.
TEST_F(LogoForm, TheDisplayTimeRunsFromTheLogosFirstPaint) {
  struct TShownLate : TLogoForm {
    static TLogoForm* Show() {
      auto* form = new TLogoForm;
      form->PaintBox->setUpdatesEnabled(false);  // not painted: as if not yet exposed
      ShowForm(form, false, 1000, Plain(10, 10, 0), false);
      return form;
    }
    static void Paint(TLogoForm* form) {
      form->PaintBox->setUpdatesEnabled(true);
      form->PaintBox->repaint();
    }
  };
  {
    SCOPED_TRACE("painted after its time from the show, between two looks of the timer");
    TLogoForm* form = TShownLate::Show();
    EXPECT_EQ(form->StartTick, 10000);
    AdvanceTestClock(1500);
    form->TimerTimer();
    EXPECT_TRUE(form->isVisible()) << "closed before it was ever painted";
    TShownLate::Paint(form);
    EXPECT_EQ(form->StartTick, 11500);
    AdvanceTestClock(1000);
    form->TimerTimer();
    EXPECT_TRUE(form->isVisible()) << "closed before its time on the screen";
    form->WaitUntilElapsed();  // its time is over: at once
    AdvanceTestClock(1);
    form->TimerTimer();
    EXPECT_FALSE(form->isVisible());
    delete form;
  }
  {
    SCOPED_TRACE("painted during the wait for the show's start");
    SetTestClock(10000);
    TLogoForm* form = TShownLate::Show();
    form->Timer->stop();  // only the wait looks at the clock here
    AdvanceTestClock(1500);
    bool paintedInTheWait = false, waitedAfterThePaint = false;
    QTimer::singleShot(0, form, [&] {
      paintedInTheWait = true;
      TShownLate::Paint(form);
      AdvanceTestClock(999);
      QTimer::singleShot(200, form, [&] {
        waitedAfterThePaint = true;
        AdvanceTestClock(1);
      });
    });
    form->WaitUntilElapsed();
    EXPECT_TRUE(paintedInTheWait) << "the wait ended before the logo was painted";
    EXPECT_TRUE(waitedAfterThePaint) << "the wait ended before the logo's time from its paint";
    EXPECT_EQ(form->StartTick, 11500);
    delete form;
  }
  {
    SCOPED_TRACE("never painted");
    SetTestClock(10000);
    TLogoForm* form = TShownLate::Show();
    form->Timer->stop();
    AdvanceTestClock(1500);
    QTimer::singleShot(0, form, [] { AdvanceTestClock(8500); });
    form->WaitUntilElapsed();
    EXPECT_EQ(TickCountMs(), 20000) << "the wait ended before the limit for the first paint";
    form->TimerTimer();
    EXPECT_TRUE(form->isVisible());
    AdvanceTestClock(1);
    form->TimerTimer();
    EXPECT_FALSE(form->isVisible()) << "a logo never painted held the show past the limit";
    delete form;
  }
}

TEST_F(LogoForm, WithDurationZeroOnlyAClickOrCloseLogoCloses) {
  QPointer<TLogoForm> form = TLogoForm::ShowLogo(false, 0, Plain(10, 10, 0), true);
  EXPECT_FALSE(form->Timer->isActive());
  AdvanceTestClock(1000000);
  form->TimerTimer();
  EXPECT_TRUE(form->isVisible());
  form->WaitUntilElapsed();  // returns at once
  Click(form->PaintBox);
  DeleteLater();
  EXPECT_TRUE(form.isNull());

  QPointer<TLogoForm> second = TLogoForm::ShowLogo(false, 0, Plain(10, 10, 0), true);
  second->CloseLogo();
  DeleteLater();
  EXPECT_TRUE(second.isNull());
}

TEST_F(LogoForm, CloseLogoOfAHiddenWindowClosesIt) {
  QPointer<TLogoForm> form = TLogoForm::ShowLogo(false, 500, Plain(10, 10, 0), false);
  form->hide();
  form->CloseLogo();
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(form->Timer->isActive());
  delete form.data();
}

TEST_F(LogoForm, WaitUntilElapsedReturnsWhenTheClockReachesTheDuration) {
  TLogoForm* form = TLogoForm::ShowLogo(false, 500, Plain(10, 10, 0), false);
  form->Timer->stop();  // only the wait looks at the clock here
  std::thread clock([] { AdvanceTestClock(500); });
  form->WaitUntilElapsed();
  EXPECT_GE(TickCountMs() - form->StartTick, 500);
  clock.join();
  // Already elapsed: at once.
  form->WaitUntilElapsed();
  delete form;

  // A window whose time never started has nothing to wait for.
  TLogoForm never;
  never.Duration = 5000;
  never.WaitUntilElapsed();
  EXPECT_FALSE(never.Started());
}

// The wait runs the event loop: timers fire and other windows paint; a click
// on the logo ends it long before its time; keys, and clicks on another
// window, are dropped rather than kept for later. The test clock stands
// still, so only the click can end the wait (a guard moves the clock after
// seconds of real time).
TEST_F(LogoForm, TheWaitRunsTheEventLoopEndsAtAClickAndDropsOtherInput) {
  QPointer<TLogoForm> form = TLogoForm::ShowLogo(false, 5000, Plain(10, 10, 0), false);
  ASSERT_TRUE(form);
  QLineEdit other;
  other.show();
  int timerCalls = 0;
  QTimer ticking;
  QObject::connect(&ticking, &QTimer::timeout, [&] { ++timerCalls; });
  ticking.start(10);
  QTimer::singleShot(100, &other, [&] {
    QTest::keyClicks(&other, "late");
    QTest::mouseClick(&other, Qt::LeftButton);
    QTest::keyClick(form.data(), Qt::Key_Escape);
    Click(form->PaintBox);
  });
  // The guard runs in a thread of its own: a wait that sleeps would keep a
  // timer from ever firing.
  std::atomic<bool> done{false};
  std::thread guard([&done] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done.load() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done.load()) AdvanceTestClock(5000);
  });
  const auto start = std::chrono::steady_clock::now();
  form->WaitUntilElapsed();
  const auto waited = std::chrono::steady_clock::now() - start;
  done = true;
  guard.join();
  EXPECT_LT(waited, std::chrono::seconds(3)) << "the click did not end the wait";
  EXPECT_GT(timerCalls, 3);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(other.text().isEmpty()) << "keys typed during the wait reached another window";
  // After the wait, input goes where it is sent again.
  QTest::keyClicks(&other, "now");
  EXPECT_EQ(other.text(), "now");
  delete form.data();
}

TEST_F(LogoForm, AModalLogoReturnsWhenClosedAndFreesItself) {
  bool shown = false;
  TModalDialogDriver<TLogoForm> user([&](TLogoForm& form) {
    shown = form.isVisible();
    form.PaintBoxClick();
  });
  EXPECT_EQ(TLogoForm::ShowLogo(true, 0, Plain(10, 10, 0), true), nullptr);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(IsLogoWindowShowing());
}

// --- the player's logo ---

class PlayerLogoForm : public LogoForm {
protected:
  void SetUp() override {
    LogoForm::SetUp();
    Show.reset(NewObject<TSlideShow>());
    Settings = Show->LogoProperties();
    ASSERT_NE(Settings, nullptr);
  }
  void TearDown() override {
    Show.reset();
    LogoForm::TearDown();
  }
  TOwnedObject<TSlideShow> Show;
  TSlideShowLogoProperties* Settings = nullptr;
};

TEST_F(PlayerLogoForm, TheDesignedWindowAsksToWait) {
  TPlayerLogoForm form;
  EXPECT_EQ(form.size(), QSize(247, 224));
  EXPECT_EQ(form.PaintBox->geometry(), QRect(0, 0, 247, 208));
  EXPECT_EQ(form.LogoPanel->geometry(), QRect(0, 0, 247, 208));
  EXPECT_TRUE(form.AdditionalPanel->isVisibleTo(&form));
  EXPECT_EQ(form.AdditionalPanel->geometry(), QRect(0, 208, 247, 16));
  EXPECT_EQ(form.Label1->text(), "Bitte warten, Montra wird vorbereitet...");
  EXPECT_EQ(form.Label1->geometry(), QRect(0, 0, 247, 16));
  EXPECT_EQ(form.Shape1->geometry(), QRect(0, 0, 247, 16));
}

TEST_F(PlayerLogoForm, KindNoneShowsNothing) {
  Settings->LogoKind = lkNone;
  Settings->LogoFileName = Folder + "logo.bmp";
  EXPECT_EQ(TPlayerLogoForm::ShowForShow(false, true, Show.get()), nullptr);
  EXPECT_EQ(TPlayerLogoForm::ShowForShow(false, true, nullptr), nullptr);
  EXPECT_FALSE(IsLogoWindowShowing());
}

TEST_F(PlayerLogoForm, ThePictureOfKindFileIsDrawnOnBlack) {
  // Left half transparent, right half opaque blue.
  QImage image(20, 10, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) image.setPixel(x, y, qRgba(0, 0, 255, 255));
  ASSERT_TRUE(image.save(QString::fromStdString(Folder + "logo.png"), "PNG"));
  Settings->LogoKind = lkFile;
  Settings->LogoFileName = Folder + "logo.png";
  Settings->LogoDuration = 1234;
  TLogoForm* form = TPlayerLogoForm::ShowForShow(false, false, Show.get());
  ASSERT_NE(form, nullptr);
  EXPECT_NE(dynamic_cast<TPlayerLogoForm*>(form), nullptr);
  EXPECT_EQ(form->Duration, 1234);
  EXPECT_EQ(form->LoadedPicture(), nullptr);
  ASSERT_NE(form->Logo(), nullptr);
  ASSERT_TRUE(form->Logo()->InheritsFrom(ClassOf<TBitmap>()));
  auto* bitmap = static_cast<TBitmap*>(form->Logo());
  EXPECT_EQ(bitmap->PixelFormat(), pf32bit);
  EXPECT_EQ(bitmap->GetPixel(2, 5), 0x000000);
  EXPECT_EQ(bitmap->GetPixel(15, 5), 0xFF0000);  // TColor: blue in the high byte
  // The window: the picture above the additional panel.
  EXPECT_EQ(form->size(), QSize(20, 10 + 16));
  EXPECT_EQ(form->AdditionalPanel->geometry(), QRect(0, 10, 20, 16));
  delete form;
}

TEST_F(PlayerLogoForm, AnUnloadableFileOrKindProgramShowsTheProgramsLogo) {
  WriteProgramLogo(50, 30);
  WriteBytes("broken.png", "no picture");
  struct Case {
    std::uint8_t Kind;
    std::string File;
  };
  const Case cases[] = {{lkFile, "missing.png"}, {lkFile, "broken.png"}, {lkFile, ""}, {lkProgram, "logo.png"},
                        {7, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Kind) + " " + c.File);
    Settings->LogoKind = c.Kind;
    Settings->LogoFileName = c.File.empty() ? "" : Folder + c.File;
    Settings->LogoDuration = 800;
    TLogoForm* form = TPlayerLogoForm::ShowForShow(false, false, Show.get());
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->LoadedPicture(), nullptr);
    EXPECT_EQ(form->Logo(), form->LoadedPicture()->GetGraphic());
    EXPECT_EQ(form->size(), QSize(50, 30 + 16));
    EXPECT_EQ(form->Duration, 800);
    delete form;
  }
}

}  // namespace
