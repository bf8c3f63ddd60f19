// The settings dialog: Edit works on a clone that OK takes over and Cancel
// drops; the dialog fits itself around the chosen frame and keeps its
// buttons centred.

#include "framework/ui/PropertyFrameDialogUnit.h"

#include "ModalDialogDriver.h"
#include "SettingsFrameFixtures.h"
#include "framework/ui/DesignScaling.h"
#include "framework/vcl/OwnedObject.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <string>

namespace {

class PropertyFrameDialog : public ::testing::Test {
protected:
  PropertyFrameDialog() : Settings(NewObject<TEditedSettings>()) {}

  // Gives nullptr when the dialog shows another page, such as TSecondFrame.
  TEditedSettingsFrame* FrameOf(TPropertyFrameDialog& dialog) {
    return FindChildOfType<TEditedSettingsFrame>(dialog.MainPanel);
  }
  // What a user does: changes every control of the page.
  static void ChangeEveryControl(TEditedSettingsFrame& frame) {
    // Each value differs from the initial one (1, "alt", false), because Qt signals only real
    // changes and the frame writes to its object from those signals.
    frame.NumberEdit->setValue(42);
    frame.TextEdit->setText("neu");
    frame.FlagBox->setChecked(true);
  }
  void ExpectUnchanged() const {
    // These are the initial values of TEditedSettings, which the fixture leaves as they are.
    EXPECT_EQ(Settings->Number, 1);
    EXPECT_EQ(Settings->Text, "alt");
    EXPECT_FALSE(Settings->Flag);
  }

  // The settings name their pages as text, so the classes must be registered while a dialog looks
  // for them. Declared before Settings, the registration also outlives it.
  TRegisteredSettingsFrames Registered;
  TOwnedObject<TEditedSettings> Settings;
};

TEST_F(PropertyFrameDialog, CancelLeavesTheObjectUntouched) {
  TModalDialogDriver<TPropertyFrameDialog> user([&](TPropertyFrameDialog& dialog) {
    TEditedSettingsFrame* frame = FrameOf(dialog);
    ASSERT_NE(frame, nullptr);
    // The page edits a copy, filled from the object.
    EXPECT_NE(frame->Properties(), Settings.get());
    EXPECT_EQ(frame->TextEdit->text(), "alt");
    ChangeEveryControl(*frame);
    // Shows that the edit did reach the copy. Without this, unchanged settings after Cancel could
    // also mean that the controls wrote nothing.
    EXPECT_EQ(frame->Edited()->Text, "neu");
    dialog.CancelBtn->click();
  });
  // The arguments are the caption, the number handed to the frame, the index of the page and
  // whether the dialog stays on top.
  EXPECT_FALSE(Settings->Edit("", 0, 0, false));
  EXPECT_TRUE(user.Shown());
  ExpectUnchanged();
}

TEST_F(PropertyFrameDialog, OkTakesEveryChangeMadeInTheFrame) {
  TModalDialogDriver<TPropertyFrameDialog> user([&](TPropertyFrameDialog& dialog) {
    ChangeEveryControl(*FrameOf(dialog));
    dialog.OkBtn->click();
  });
  EXPECT_TRUE(Settings->Edit("", 0, 0, false));
  EXPECT_EQ(Settings->Number, 42);
  EXPECT_EQ(Settings->Text, "neu");
  EXPECT_TRUE(Settings->Flag);
}

TEST_F(PropertyFrameDialog, OkClosesOnlyWhenTheFrameCanApply) {
  bool stayedOpen = false;
  TModalDialogDriver<TPropertyFrameDialog> user([&](TPropertyFrameDialog& dialog) {
    TEditedSettingsFrame* frame = FrameOf(dialog);
    ChangeEveryControl(*frame);
    // CanApply now answers false, so the first OK must leave the dialog open. The click is handled
    // before it returns, so isVisible() tells the outcome at once.
    frame->AllowApply = false;
    dialog.OkBtn->click();
    stayedOpen = dialog.isVisible();
    frame->AllowApply = true;
    // Changed after the refused OK: the settings must receive what the copy holds at the OK that
    // closes, not at the first attempt.
    frame->TextEdit->setText("zuletzt");
    dialog.OkBtn->click();
  });
  EXPECT_TRUE(Settings->Edit("", 0, 0, false));
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(Settings->Text, "zuletzt");
}

TEST_F(PropertyFrameDialog, TheDialogFitsTheChosenFrame) {
  struct TCase {
    std::string Caption;
    std::int32_t FrameIndex;
    bool StayOnTop;
    // An empty caption gives the title "Einstellungen".
    std::string ExpectedTitle;
    const TClass* ExpectedFrame;
  };
  const TCase cases[] = {
      {"Meine Seite", 0, false, "Meine Seite", ClassOf<TEditedSettingsFrame>()},
      {"", 0, true, "Einstellungen", ClassOf<TEditedSettingsFrame>()},
      {"", 1, false, "Einstellungen", ClassOf<TSecondFrame>()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ExpectedTitle + " " + std::to_string(c.FrameIndex));
    TModalDialogDriver<TPropertyFrameDialog> user([&](TPropertyFrameDialog& dialog) {
      // Searches for the base class, because the last case shows a TSecondFrame, which FrameOf
      // would not find. The exact class is compared afterwards.
      auto* frame = FindChildOfType<TPropertyEditorFrame>(dialog.MainPanel);
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(frame->ClassType(), c.ExpectedFrame);
      EXPECT_EQ(frame->parentWidget(), dialog.MainPanel);
      EXPECT_EQ(frame->pos(), QPoint(1, 1));
      // MainPanel's client area is the frame plus one pixel on every side.
      EXPECT_EQ(dialog.MainPanel->width(), frame->width() + 2);
      EXPECT_EQ(dialog.MainPanel->height(), frame->height() + 2);
      // BorderPanel surrounds MainPanel by 6 design pixels on each side. At a scale of 1, a
      // MainPanel 122 wide therefore lies in a BorderPanel 134 wide.
      const int inset = ScaleDesignLength(6, DesignScaleFactor(&dialog));
      EXPECT_EQ(dialog.MainPanel->geometry(),
                QRect(inset, inset, dialog.BorderPanel->width() - 2 * inset, dialog.BorderPanel->height() - 2 * inset));
      EXPECT_EQ(dialog.Panel2->height(), ScaleDesignLength(41, DesignScaleFactor(&dialog)));
      // QRect::bottom() is the last row inside the rectangle, so a panel that ends flush with the
      // dialog gives height() - 1.
      EXPECT_EQ(dialog.Panel2->geometry().bottom(), dialog.height() - 1);
      EXPECT_EQ(dialog.windowTitle().toStdString(), c.ExpectedTitle);
      EXPECT_EQ(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.StayOnTop);
      EXPECT_EQ(dialog.OkBtn->text(), "OK");
      EXPECT_EQ(dialog.CancelBtn->text(), "Abbrechen");
      EXPECT_TRUE(dialog.OkBtn->isDefault());
      dialog.CancelBtn->click();
    });
    EXPECT_FALSE(Settings->Edit(c.Caption, 0, c.FrameIndex, c.StayOnTop));
    EXPECT_TRUE(user.Shown());
  }
}

TEST_F(PropertyFrameDialog, TheFrameGetsItsArgumentBeforeTheObject) {
  std::int32_t argument = 0;
  int updates = 0;
  TModalDialogDriver<TPropertyFrameDialog> user([&](TPropertyFrameDialog& dialog) {
    TEditedSettingsFrame* frame = FrameOf(dialog);
    // Argument starts at -1, so 77 can only come from SetFrameArgument. An UpdateCount of 1 means
    // that the controls were refreshed once by the time the dialog shows.
    argument = frame->Argument;
    updates = frame->UpdateCount;
    dialog.CancelBtn->click();
  });
  Settings->Edit("", 77, 0, false);
  EXPECT_EQ(argument, 77);
  EXPECT_EQ(updates, 1);
}

TEST_F(PropertyFrameDialog, WithoutAFrameAtTheIndexNothingIsShown) {
  // The settings have two pages, 0 and 1, so 2 is just past the end and -1 just before the start.
  for (std::int32_t index : {2, -1}) {
    TModalDialogDriver<TPropertyFrameDialog> user([](TPropertyFrameDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(Settings->Edit("", 0, index, false));
    EXPECT_FALSE(user.Shown());
  }
  // A settings class without pages.
  TOwnedObject<TProperties> plain(NewObject<TProperties>());
  // Without pages even index 0 is out of range, and Edit answers false as it does for Cancel.
  TModalDialogDriver<TPropertyFrameDialog> user([](TPropertyFrameDialog& dialog) { dialog.reject(); });
  EXPECT_FALSE(plain->Edit("", 0, 0, false));
  EXPECT_FALSE(user.Shown());
}

}  // namespace
