#include "framework/ui/FrameworkUiUnits.h"

#include <QApplication>
#include <gtest/gtest.h>

// The widget tests run inside a QApplication on the offscreen platform.
TEST(FrameworkUiUnits, TestsRunInAWidgetApplication) {
  ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}
