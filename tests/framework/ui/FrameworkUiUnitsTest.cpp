#include "framework/ui/FrameworkUiUnits.h"

#include "framework/PicFormatPlugin.h"
#include "framework/Properties.h"
#include "framework/ui/PicFormatOptionsDialogUnit.h"
#include "framework/ui/PropertyFrameDialogUnit.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// The widget tests run inside a QApplication on the offscreen platform.
TEST(FrameworkUiUnits, TestsRunInAWidgetApplication) {
  ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
}

void ExpectDialogsInstalled() {
  const auto* properties = PropertiesEditHandler.target<decltype(&EditPropertiesInFrameDialog)>();
  ASSERT_NE(properties, nullptr) << "no properties dialog installed";
  EXPECT_EQ(*properties, &EditPropertiesInFrameDialog);
  const auto* options = PicFormatOptionsEditHandler.target<decltype(&EditPicFormatOptionsInDialog)>();
  ASSERT_NE(options, nullptr) << "no picture-format options dialog installed";
  EXPECT_EQ(*options, &EditPicFormatOptionsInDialog);
}

// The test environment ran InitializeFrameworkUi before the tests; this test
// finalizes and initializes again, leaving the units as it found them.
TEST(FrameworkUiUnits, InstallTheEditDialogsAndRemoveThemAtTheEnd) {
  ExpectDialogsInstalled();

  FinalizeFrameworkUi();
  const bool propertiesDialogLeft = static_cast<bool>(PropertiesEditHandler);
  const bool optionsDialogLeft = static_cast<bool>(PicFormatOptionsEditHandler);
  InitializeFrameworkUi();

  EXPECT_FALSE(propertiesDialogLeft);
  EXPECT_FALSE(optionsDialogLeft);
  ExpectDialogsInstalled();
}

}  // namespace
