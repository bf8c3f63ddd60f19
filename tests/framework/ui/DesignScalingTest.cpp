// Frames designed at 96 dots per inch scale their whole widget tree.

#include "framework/ui/DesignScaling.h"

#include <QFrame>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(DesignScaling, TheWholeTreeScalesRelativeToEachParent) {
  struct TCase {
    double Factor;
    QSize Frame;
    QRect Panel;
    QRect Button;
  };
  const TCase cases[] = {
      {1.0, {250, 178}, {8, 8, 100, 40}, {4, 4, 50, 21}},
      {1.5, {375, 267}, {12, 12, 150, 60}, {6, 6, 75, 32}},  // 31.5 rounds up
      {1.25, {313, 223}, {10, 10, 125, 50}, {5, 5, 63, 26}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Factor);
    // Scaling changes the widgets in place, so each factor needs a new tree; on a shared one 1.25
    // would multiply sizes already scaled by 1.5.
    QFrame frame;
    frame.resize(250, 178);
    auto* panel = new QFrame(&frame);
    panel->setGeometry(8, 8, 100, 40);
    auto* button = new QPushButton("OK", panel);
    button->setGeometry(4, 4, 50, 21);
    ScaleWidgetGeometry(&frame, c.Factor);
    EXPECT_EQ(frame.size(), c.Frame);
    EXPECT_EQ(panel->geometry(), c.Panel);
    EXPECT_EQ(button->geometry(), c.Button);
  }
}

TEST(DesignScaling, TheOffscreenScreenIsTheDesignResolution) {
  QFrame frame;
  EXPECT_EQ(frame.logicalDpiX(), DesignDpi);
  EXPECT_EQ(DesignScaleFactor(&frame), 1.0);
  EXPECT_EQ(ScaleDesignLength(41, 1.5), 62);  // 61.5
}

}  // namespace
