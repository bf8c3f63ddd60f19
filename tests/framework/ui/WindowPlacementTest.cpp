// The one rule by which every stored window placement comes back: fitted
// into the available area of the screen it meets, maximised when it was.

#include "framework/ui/WindowPlacement.h"

#include <QByteArray>
#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A placement in the layout QWidget::saveGeometry writes (version 3).
QByteArray Stored(const QRect& frame, const QRect& normal, const QRect& client, bool maximized, int screenWidth) {
  QByteArray data;
  QDataStream out(&data, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_4_0);
  out << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << frame << normal << qint32(0) << quint8(maximized)
      << quint8(0) << qint32(screenWidth) << client;
  return data;
}

std::string Text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + " x " +
         std::to_string(r.height());
}

// A frame of 1 pixel round the client area under a title bar of 20.
const QMargins kFrame(1, 20, 1, 1);

}  // namespace

// Each stored window (a main window, a floating view without a frame of its
// own stored, a dialog) on the screen it was stored on, a smaller one and a
// larger one: it stays where it was when its frame lies on the area, moves
// only as far as its frame leaves it, title bar first, and shrinks to the
// area where it is larger.
TEST(WindowPlacement, AStoredPlacementIsFittedIntoTheAreaItMeets) {
  const QRect large(0, 0, 1920, 1200);
  const QRect small(0, 0, 1280, 1024);
  const QRect panelled(0, 30, 1280, 994);  // a panel along the top
  const struct {
    const char* Name;
    QRect Client;
    QMargins Frame;
    QRect Area;
    QRect Fitted;
  } cases[] = {
      // The main window.
      {"main window, same screen", {101, 120, 1000, 720}, kFrame, large, {101, 120, 1000, 720}},
      {"main window left large, smaller screen", {1, 20, 1900, 1150}, kFrame, small, {1, 20, 1278, 1003}},
      {"main window near the bottom right, smaller screen", {1500, 880, 300, 200}, kFrame, small,
       {979, 823, 300, 200}},
      {"main window, larger screen", {101, 120, 1000, 720}, kFrame, large, {101, 120, 1000, 720}},
      {"main window, its title bar above the screen", {1, 10, 1000, 720}, kFrame, small, {1, 20, 1000, 720}},
      {"main window under a panel", {1, 20, 1000, 720}, kFrame, panelled, {1, 50, 1000, 720}},
      // A floating view ("Datei - Informationen" stored at 1500,880).
      {"floating view, same screen", {1500, 880, 320, 260}, kFrame, large, {1500, 880, 320, 260}},
      {"floating view, smaller screen", {1500, 880, 320, 260}, kFrame, small, {959, 763, 320, 260}},
      {"floating view, larger screen", {900, 700, 320, 260}, kFrame, large, {900, 700, 320, 260}},
      {"floating view without a window manager", {1500, 880, 320, 260}, QMargins(), small, {960, 764, 320, 260}},
      {"floating view left of the screen", {-200, 100, 320, 260}, kFrame, small, {1, 100, 320, 260}},
      // A dialog that remembers its place (the full-size preview).
      {"dialog, same screen", {200, 150, 735, 489}, kFrame, small, {200, 150, 735, 489}},
      {"dialog filling a larger screen, smaller screen", {1, 20, 1918, 1179}, kFrame, small, {1, 20, 1278, 1003}},
      {"dialog, larger screen", {200, 150, 735, 489}, kFrame, large, {200, 150, 735, 489}},
  };
  for (const auto& c : cases) {
    const QRect fitted = FitPlacementIntoArea(c.Client, c.Frame, c.Area);
    EXPECT_EQ(fitted, c.Fitted) << c.Name << ": " << Text(fitted);
    EXPECT_TRUE(c.Area.contains(fitted.marginsAdded(c.Frame))) << c.Name;
  }
}

TEST(WindowPlacement, OnlyAPlacementNoScreenCouldHaveHeldIsDamaged) {
  const struct {
    QRect Frame;
    bool Possible;
  } cases[] = {
      {{0, 0, 1280, 1024}, true},
      {{1500, 880, 320, 260}, true},    // off today's screen: fitted onto it
      {{-300, -10, 400, 300}, true},    // partly off the top left
      {{-5000, 10, 500, 400}, false},   // wholly left of the origin
      {{10, -900, 500, 400}, false},    // wholly above it
      {{40000, 300, 500, 400}, false},  // beyond X's coordinates
      {{300, 40000, 500, 400}, false},
      {QRect(QPoint(600, 500), QPoint(100, 100)), false},  // turned round
  };
  for (const auto& c : cases) EXPECT_EQ(PlacementCouldBeOnAScreen(c.Frame), c.Possible) << Text(c.Frame);
}

TEST(WindowPlacement, AStoredPlacementReadsBackWholeOrNotAtAll) {
  const QByteArray whole = Stored({0, 0, 1002, 741}, {1, 20, 1000, 720}, {1, 20, 1000, 720}, true, 1920);
  TStoredWindowPlacement placement;
  ASSERT_TRUE(ReadStoredWindowPlacement(whole, placement));
  EXPECT_TRUE(placement.Maximized);
  EXPECT_EQ(placement.ScreenWidth, 1920);
  EXPECT_EQ(placement.FrameMargins(), kFrame);
  for (qsizetype cut : {qsizetype(0), qsizetype(6), qsizetype(30), whole.size() - 1})
    EXPECT_FALSE(ReadStoredWindowPlacement(whole.left(cut), placement)) << cut;
  EXPECT_FALSE(ReadStoredWindowPlacement(QByteArray(66, 'x'), placement));
}

// Through a window: a normal and a maximised main window stored on this
// screen, on a larger one and on a smaller one. The maximised one comes back
// maximised on every screen (Qt's restoreGeometry dropped the state where
// the screen's width differed by a fifth), its normal geometry fitted for
// when it is made normal again.
TEST(WindowPlacement, AWindowComesBackMaximisedOrNormalAsItWasOnAnyScreen) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const int width = QGuiApplication::primaryScreen()->geometry().width();
  ASSERT_GE(area.width(), 400);
  ASSERT_GE(area.height(), 300);
  const QSize minimum(200, 150);
  const QRect inside(area.left() + 20, area.top() + 40, 300, 200);
  // Left large near the bottom right of a screen twice as large.
  const QRect offRight(area.right() + 100, area.bottom() - 50, area.width() + 200, 250);
  const QRect offRightFitted(area.left(), area.bottom() - 249, area.width(), 250);
  const struct {
    const char* Name;
    QRect Normal;
    bool Maximized;
    int ScreenWidth;
    QRect Expected;
  } cases[] = {
      {"normal, same screen", inside, false, width, inside},
      {"normal, from a larger screen", offRight, false, 2 * width, offRightFitted},
      {"normal, from a smaller screen", inside, false, width * 2 / 3, inside},
      {"maximised, same screen", inside, true, width, inside},
      {"maximised, from a larger screen", offRight, true, 2 * width, offRightFitted},
      {"maximised, from a smaller screen", inside, true, width * 2 / 3, inside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    QWidget window;
    window.setGeometry(area.left() + 5, area.top() + 5, 250, 180);
    const QRect frame = c.Maximized ? QRect(QPoint(0, 0), QSize(c.ScreenWidth, c.ScreenWidth * 5 / 8)) : c.Normal;
    ASSERT_TRUE(RestoreWindowPlacement(&window, Stored(frame, c.Normal, c.Maximized ? frame : c.Normal,
                                                        c.Maximized, c.ScreenWidth),
                                       minimum));
    EXPECT_EQ(window.isMaximized(), c.Maximized);
    // Where it goes when made normal (for a normal window: where it is).
    EXPECT_EQ(window.normalGeometry(), c.Expected) << Text(window.normalGeometry());
    if (!c.Maximized) EXPECT_EQ(window.geometry(), c.Expected) << Text(window.geometry());
  }
}

TEST(WindowPlacement, ADamagedOrTooSmallPlacementLeavesTheWindowAsItWas) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const QSize minimum(200, 150);
  const QRect start(area.left() + 5, area.top() + 5, 250, 180);
  const QRect good(area.left() + 20, area.top() + 40, 300, 200);
  const QByteArray whole = Stored(good, good, good, false, 800);
  const struct {
    const char* Name;
    QByteArray Data;
  } cases[] = {
      {"empty", QByteArray()},
      {"cut", whole.left(whole.size() - 1)},
      {"narrower than the minimum", Stored({10, 10, 199, 200}, {10, 10, 199, 200}, {10, 10, 199, 200}, false, 800)},
      {"wholly left of every screen", Stored({-5000, 10, 300, 200}, {-5000, 10, 300, 200}, {-5000, 10, 300, 200},
                                              true, 800)},
      {"beyond X's coordinates", Stored({40000, 30000, 300, 200}, {40000, 30000, 300, 200},
                                         {40000, 30000, 300, 200}, false, 800)},
  };
  for (const auto& c : cases) {
    QWidget window;
    window.setGeometry(start);
    EXPECT_FALSE(RestoreWindowPlacement(&window, c.Data, minimum)) << c.Name;
    EXPECT_EQ(window.geometry(), start) << c.Name;
    EXPECT_FALSE(window.isMaximized()) << c.Name;
  }
}
