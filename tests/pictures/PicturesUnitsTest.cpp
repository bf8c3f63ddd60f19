#include "pictures/PicturesUnits.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

TEST(PicturesUnits, RunHeadlessWithAGuiApplication) {
  ASSERT_NE(QGuiApplication::instance(), nullptr);
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}

}  // namespace
