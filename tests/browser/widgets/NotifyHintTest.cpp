#include "browser/widgets/NotifyHintImp.h"
#include "browser/widgets/NotifyHintTools.h"
#include "browser/widgets/SimpleHintWindow.h"

#include "framework/ScratchFactories.h"
#include "framework/TimerManagerImp.h"
#include "framework/vcl/Colors.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Only a broken hand-over comes near it; the timers run on the test clock.
constexpr auto kPatience = 30s;

const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kStrip = qRgb(0xFF, 0xD2, 0x53);

// A factory of its own with the notify-hint creator and a timer manager, on
// the test clock.
class NotifyHintTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetTestClock(10000);
    Factories.Factory->RegisterSingleton(IIDOf<ITimerManager>(), static_cast<ITimerManager*>(Timers.get()),
                                         HInstance());
    IPtr<ICreator> creator(NewObject<TINotifyHintCreator>());
    Factories.Factory->RegisterCreator(IIDOf<INotifyHint>(), creator.get(), HInstance());
  }
  void TearDown() override {
    SetNotifyHintOwner(nullptr);
    for (QPointer<QWidget>& window : Windows) delete window.data();
    Factories.Factory->UnregisterInterface(IIDOf<INotifyHint>());
    Factories.Factory->UnregisterInterface(IIDOf<ITimerManager>());
    Timers = nullptr;
    ClearTestClock();
    Drain();
  }

  // Shows a hint and keeps its window for the clean-up.
  TSimpleHintArrowWindow* Show(TPoint position, const std::string& text, std::int32_t displayTime = 5000) {
    IPtr<INotifyHint> hint;
    ShowNotifyHint(position, "", text, hint, 4, displayTime);
    auto* window = static_cast<TNotifyHint*>(Query<INotifyHint>(hint).get())->GetHintWindow();
    Windows.emplace_back(window);
    return window;
  }

  // Lets the timers due within ms fire, their handlers run and closed
  // windows go.
  void Advance(std::int64_t ms) {
    AdvanceTestClock(ms);
    const std::int64_t now = TickCountMs();
    ASSERT_TRUE(WaitDrainingFor([&] { return Timers->IdleAt(now); }, kPatience));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static QImage Render(QWidget* window) { return window->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  TScratchFactories Factories;
  IPtr<TTimerManager> Timers = MakeRef<TTimerManager>();
  std::vector<QPointer<QWidget>> Windows;
};

TEST_F(NotifyHintTest, EveryRequestMakesAFreshHintThatKeepsWhatItIsGiven) {
  IPtr<INotifyHint> a = CreateInterfaceAs<INotifyHint>();
  IPtr<INotifyHint> b = CreateInterfaceAs<INotifyHint>();
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_NE(a.get(), b.get());

  EXPECT_EQ(a->GetPosition(), Point(0, 0));
  EXPECT_EQ(a->GetDisplayTime(), 5000);
  EXPECT_EQ(a->GetExtraFlag1(), 0);
  EXPECT_EQ(a->GetExtraFlag2(), 0);
  EXPECT_EQ(a->GetText(), "");
  EXPECT_EQ(a->GetExtraText1(), "");
  EXPECT_EQ(a->GetExtraText2(), "");
  EXPECT_FALSE(a->GetExtraData());

  IPtr<INotifyHintChangeNotifier> notifiers = Query<INotifyHintChangeNotifier>(a);
  ASSERT_TRUE(notifiers);
  ASSERT_TRUE(notifiers->GetChangeNotifier());
  EXPECT_EQ(notifiers->GetChangeNotifier().get(), notifiers->GetChangeNotifier().get());
  EXPECT_NE(notifiers->GetChangeNotifier().get(), Query<INotifyHintChangeNotifier>(b)->GetChangeNotifier().get());

  IPtr<IChangeNotifier> data = notifiers->GetChangeNotifier();
  a->SetPosition(Point(-20, 30));
  a->SetExtraFlag1(7);
  a->SetDisplayTime(1234);
  a->SetText("Zu groß");
  a->SetExtraText1("eins");
  a->SetExtraData(data.get());
  a->SetExtraText2("zwei");
  a->SetExtraFlag2(200);
  a->Hide();  // nothing to hide: the hint was never shown
  EXPECT_EQ(a->GetPosition(), Point(-20, 30));
  EXPECT_EQ(a->GetExtraFlag1(), 7);
  EXPECT_EQ(a->GetDisplayTime(), 1234);
  EXPECT_EQ(a->GetText(), "Zu groß");
  EXPECT_EQ(a->GetExtraText1(), "eins");
  EXPECT_TRUE(SameObject(a->GetExtraData().get(), data.get()));
  EXPECT_EQ(a->GetExtraText2(), "zwei");
  EXPECT_EQ(a->GetExtraFlag2(), 200);
  EXPECT_EQ(b->GetText(), "");  // the other hint is untouched
}

TEST_F(NotifyHintTest, ShowNotifyHintSetsUpTheHintItHandsBack) {
  IPtr<INotifyHint> hint;
  ShowNotifyHint(Point(100, 80), "extra", "Der Wert", hint, 4, 3000);
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->GetPosition(), Point(100, 80));
  EXPECT_EQ(hint->GetExtraText1(), "extra");
  EXPECT_EQ(hint->GetText(), "Der Wert");
  EXPECT_EQ(hint->GetExtraFlag2(), 4);
  EXPECT_EQ(hint->GetDisplayTime(), 3000);
  TSimpleHintArrowWindow* window = static_cast<TNotifyHint*>(hint.get())->GetHintWindow();
  Windows.emplace_back(window);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->GetHintText(), "Der Wert");

  Factories.Factory->UnregisterInterface(IIDOf<INotifyHint>());
  IPtr<INotifyHint> none;
  EXPECT_THROW(ShowNotifyHint(Point(0, 0), "", "x", none, 0, 100), Exception);
}

// Quadrants, split at half the screen, and where the balloon goes from the
// anchor: 12 pixels off towards the lower right from the upper-left quadrant,
// 5 pixels off diagonally towards the centre from the others.
TEST(HintArrowPlacement, QuadrantsOfTheAnchorsScreenDecideTheCorner) {
  const TRect first = Rect(0, 0, 1920, 1080);
  const TRect second = Rect(1920, -200, 1920 + 1280, -200 + 1024);  // beside, higher up
  const struct {
    const char* name;
    TRect screen;
    TPoint anchor;
    std::uint8_t orientation;
    TRect window;  // for a 100 x 40 balloon
  } cases[] = {
      {"upper left", first, {100, 100}, 1, {112, 112, 212, 152}},
      {"upper right", first, {1800, 100}, 0, {1695, 105, 1795, 145}},
      {"lower right", first, {1800, 1000}, 2, {1695, 955, 1795, 995}},
      {"lower left", first, {100, 1000}, 3, {105, 955, 205, 995}},
      {"just left of and above the middle", first, {959, 539}, 1, {971, 551, 1071, 591}},
      {"the middle counts as lower right", first, {960, 540}, 2, {855, 495, 955, 535}},
      {"second screen, its upper left", second, {2000, -100}, 1, {2012, -88, 2112, -48}},
      {"second screen, its lower right", second, {3000, 500}, 2, {2895, 455, 2995, 495}},
      {"second screen, lower left above the first's middle", second, {2100, 400}, 3, {2105, 355, 2205, 395}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint8_t orientation = HintArrowOrientation(c.anchor, c.screen);
    EXPECT_EQ(orientation, c.orientation);
    EXPECT_EQ(HintArrowWindowRect(c.anchor, 100, 40, orientation), c.window);
  }
}

// The balloon on the test screen, one per quadrant: its place, its strip on
// the anchor's side in the margin colour, the white text area, the black
// frame and the arrow whose tip sits in the corner nearest to the anchor.
TEST_F(NotifyHintTest, BalloonsPerQuadrantAreDrawnAsTheirCornerWants) {
  const TRect screen = ScreenRectAt(Point(0, 0));
  ASSERT_GT(screen.Width(), 400);
  ASSERT_GT(screen.Height(), 300);
  const std::int32_t x1 = screen.Left + screen.Width() / 4, x3 = screen.Left + screen.Width() * 3 / 4;
  const std::int32_t y1 = screen.Top + screen.Height() / 4, y3 = screen.Top + screen.Height() * 3 / 4;
  const struct {
    const char* name;
    TPoint anchor;
    std::uint8_t orientation;
    bool stripLeft;
    bool below;  // the balloon below the anchor
    bool right;  // the balloon right of the anchor
    std::int32_t gap;
  } cases[] = {
      {"upper left", {x1, y1}, 1, true, true, true, 12},
      {"upper right", {x3, y1}, 0, false, true, false, 5},
      {"lower right", {x3, y3}, 2, false, false, false, 5},
      {"lower left", {x1, y3}, 3, true, false, true, 5},
  };
  const std::string text = "Der Wert muss zwischen 1 und 100 liegen.";
  const QRect measured = QFontMetrics(TSimpleHintArrowWindow().font())
                             .boundingRect(QRect(0, 0, 178, 0), Qt::AlignLeft | Qt::TextWordWrap,
                                           QString::fromStdString(text));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSimpleHintArrowWindow* window = Show(c.anchor, text);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->GetOrientation(), c.orientation);

    const QRect frame = window->geometry();
    const std::int32_t w = frame.width(), h = frame.height();
    EXPECT_EQ(w, measured.width() + 22);
    EXPECT_EQ(h, measured.height() + 6);
    EXPECT_EQ(frame.left(), c.right ? c.anchor.X + c.gap : c.anchor.X - w - c.gap);
    EXPECT_EQ(frame.top(), c.below ? c.anchor.Y + c.gap : c.anchor.Y - h - c.gap);

    const QImage image = Render(window);
    ASSERT_EQ(image.size(), QSize(w, h));
    // The frame.
    for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
      EXPECT_EQ(image.pixel(corner), kBlack) << corner.x() << "," << corner.y();
    // The strip: 14 pixels inside the frame; beyond it the text area.
    const int stripIn = c.stripLeft ? 1 : w - 15;       // its first column
    const int stripOut = c.stripLeft ? 14 : w - 2;      // its last column
    const int textSide = c.stripLeft ? 15 : w - 16;     // the text area's column next to it
    const int farRow = c.below ? h - 2 : 1;             // the strip's end away from the arrow
    EXPECT_EQ(image.pixel(stripIn, farRow), kStrip);
    EXPECT_EQ(image.pixel(stripOut, farRow), kStrip);
    EXPECT_EQ(image.pixel(textSide, farRow), kWhite);
    EXPECT_EQ(image.pixel(c.stripLeft ? w - 2 : 1, h / 2), kWhite);  // the text area's far edge

    // The arrow: its tip 3 pixels in from the nearest corner's frame, its
    // points mirrored towards the balloon's inside.
    const TPoint tip = window->GetArrowAnchor();
    EXPECT_EQ(tip.X, c.stripLeft ? 3 : w - 4);
    EXPECT_EQ(tip.Y, c.below ? 3 : h - 4);
    const int sx = c.stripLeft ? -1 : 1, sy = c.below ? 1 : -1;
    for (const TPoint& p : TSimpleHintArrowWindow::ArrowPoints)
      EXPECT_EQ(image.pixel(tip.X + sx * p.X, tip.Y + sy * p.Y), kBlack) << p.X << "," << p.Y;
    // Between its strokes the strip shows through; along them it is black.
    EXPECT_EQ(image.pixel(tip.X + sx * -5, tip.Y + sy * 1), kBlack);  // from (-6,1) to (-2,1)
    EXPECT_EQ(image.pixel(tip.X + sx * -4, tip.Y + sy * 6), kBlack);  // from (-2,4) to (-5,7)
    EXPECT_EQ(image.pixel(tip.X + sx * -6, tip.Y + sy * 2), kStrip);
    EXPECT_EQ(image.pixel(tip.X + sx * -3, tip.Y + sy * 6), kStrip);
    EXPECT_EQ(image.pixel(tip.X + sx * -8, tip.Y + sy * 3), kStrip);
  }
}

// A long text wraps at 178 pixels: the balloon grows taller, not wider.
TEST_F(NotifyHintTest, LongTextsWrapAndMakeTheBalloonTaller) {
  const TRect screen = ScreenRectAt(Point(0, 0));
  const TPoint anchor = Point(screen.Left + 10, screen.Top + 10);
  TSimpleHintArrowWindow* shortHint = Show(anchor, "Kurz");
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += "Wort ";
  TSimpleHintArrowWindow* longHint = Show(anchor, longText);
  ASSERT_NE(shortHint, nullptr);
  ASSERT_NE(longHint, nullptr);
  const int lineHeight = QFontMetrics(longHint->font()).height();
  EXPECT_LE(longHint->width(), 178 + 22);
  EXPECT_GT(longHint->width(), 178 + 22 - QFontMetrics(longHint->font()).horizontalAdvance("Wort "));
  EXPECT_GE(longHint->height(), shortHint->height() + 2 * lineHeight);
  EXPECT_LT(shortHint->width(), longHint->width());
  EXPECT_EQ(shortHint->height(), lineHeight + 6);
}

TEST_F(NotifyHintTest, TheBalloonClosesAndGoesWhenItsTimeIsUpAndNeverTakesTheFocus) {
  const TRect screen = ScreenRectAt(Point(0, 0));
  QPointer<TSimpleHintArrowWindow> window = Show(Point(screen.Left + 50, screen.Top + 50), "Weg gleich", 3000);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->HasTimer());
  EXPECT_TRUE(window->isWindow());
  EXPECT_EQ(window->parentWidget(), nullptr);  // no main window yet
  EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(window->focusPolicy(), Qt::NoFocus);
  EXPECT_NE(QApplication::activeWindow(), window.data());
  EXPECT_EQ(Timers->TimerCount(), 1);

  Advance(2999);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  Advance(1);
  EXPECT_FALSE(window);  // closed and freed
  EXPECT_TRUE(WaitDrainingFor([&] { return Timers->TimerCount() == 0; }, kPatience));
}

// A display time of 0 or less closes the balloon at the next tick instead of
// keeping it for weeks.
TEST_F(NotifyHintTest, NoDisplayTimeClosesAtOnce) {
  for (const std::int32_t time : {0, -1, -100000}) {
    SCOPED_TRACE(time);
    QPointer<TSimpleHintArrowWindow> window = Show(Point(40, 40), "x", time);
    ASSERT_TRUE(window);
    Advance(1);
    EXPECT_FALSE(window);
  }
}

// Shown again, a window counts its time afresh: the first timer does not
// close it early.
TEST_F(NotifyHintTest, ActivatingAgainRestartsTheTime) {
  QPointer<TSimpleHintWindow> window = new TSimpleHintWindow;
  window->setAttribute(Qt::WA_DeleteOnClose);
  Windows.emplace_back(window.data());
  window->ActivateHintTimed(30, 30, "eins", 1000);
  Advance(600);
  window->ActivateHintTimed(30, 30, "zwei", 1000);
  EXPECT_EQ(window->GetHintText(), "zwei");
  EXPECT_EQ(window->pos(), QPoint(30, 30));
  Advance(600);
  ASSERT_TRUE(window);
  EXPECT_TRUE(window->isVisible());
  Advance(400);
  EXPECT_FALSE(window);
}

// Once the main window exists it owns the balloons: freeing it frees them,
// and their timers then find nothing to close.
TEST_F(NotifyHintTest, TheOwnerFreesItsBalloons) {
  auto* owner = new QWidget;
  SetNotifyHintOwner(owner);
  EXPECT_EQ(GetNotifyHintOwner(), owner);
  QPointer<TSimpleHintArrowWindow> window = Show(Point(60, 60), "Besitz", 2000);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->parentWidget(), owner);
  EXPECT_TRUE(window->isWindow());  // still a window of its own
  EXPECT_TRUE(window->isVisible());

  delete owner;
  EXPECT_FALSE(window);
  EXPECT_EQ(GetNotifyHintOwner(), nullptr);  // a freed owner is forgotten
  Advance(2000);
  EXPECT_TRUE(WaitDrainingFor([&] { return Timers->TimerCount() == 0; }, kPatience));

  // Without an owner the next balloon stands alone again.
  QPointer<TSimpleHintArrowWindow> next = Show(Point(60, 60), "allein", 2000);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->parentWidget(), nullptr);
}

}  // namespace
