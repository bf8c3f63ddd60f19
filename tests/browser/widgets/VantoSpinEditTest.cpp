/*
 * Drives a spin edit with key clicks, focus events and direct calls, and checks the clamped value,
 * the change events and the hint that names the allowed range. The fixture registers the timer
 * manager and the hint creator before it builds the field, and fixes the clock and the numeric
 * locale so that results don't depend on the machine. Typed text stays unapplied until Enter, loss
 * of focus or a spin step. The last two tests need no window and check how number texts are parsed
 * and formatted.
 */
#include "browser/widgets/VantoSpinEdit.h"

#include "browser/widgets/NotifyHintImp.h"
#include "browser/widgets/NotifyHintTools.h"
#include "browser/widgets/SimpleHintWindow.h"
#include "framework/ScratchFactories.h"
#include "framework/TimerManagerImp.h"
#include "platform/Clock.h"
#include "platform/MainThread.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

namespace {

// A window with the field (1 to 100, value 50), the
// notify hints made by the real creator on the test clock.
class VantoSpinEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the next setlocale call may overwrite the string that old points to.
    SavedLocale = old ? old : "C";
    std::setlocale(LC_NUMERIC, "C");
    SetTestClock(10000);
    Factories.Factory->RegisterSingleton(IIDOf<ITimerManager>(), static_cast<ITimerManager*>(Timers.get()),
                                         HInstance());
    IPtr<ICreator> creator(NewObject<TINotifyHintCreator>());
    Factories.Factory->RegisterCreator(IIDOf<INotifyHint>(), creator.get(), HInstance());
    Window = std::make_unique<QWidget>();
    Window->setGeometry(100, 100, 300, 100);
    Edit = new TVantoSpinEdit(Window.get());
    Edit->setGeometry(10, 10, 120, 24);
    Edit->SetMinValue(1);
    Edit->SetMaxValue(100);
    Edit->SetValue(50);
    // Connected after the starting value is set, so that Changes records only what a test causes.
    Edit->OnChange = [this](TJvSpinEdit* sender) { Changes.push_back(sender->GetValue()); };
    Window->show();
  }
  void TearDown() override {
    // Deletes the field along with its parent window. Hint windows are top-level widgets of their
    // own and survive this, so the loop below deletes them before the factory entries go.
    Window.reset();
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (dynamic_cast<TSimpleHintWindow*>(widget)) delete widget;
    Factories.Factory->UnregisterInterface(IIDOf<INotifyHint>());
    Factories.Factory->UnregisterInterface(IIDOf<ITimerManager>());
    Timers = nullptr;
    ClearTestClock();
    Drain();
    std::setlocale(LC_NUMERIC, SavedLocale.c_str());
  }

  // The texts of the open hint windows.
  static std::vector<const TSimpleHintArrowWindow*> Hints() {
    std::vector<const TSimpleHintArrowWindow*> hints;
    // Hidden windows are skipped, so the count covers only hints that are showing.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* hint = dynamic_cast<TSimpleHintArrowWindow*>(widget); hint && hint->isVisible()) hints.push_back(hint);
    return hints;
  }

  // The focus goes to another control of the window.
  void LeaveField() {
    // The event is sent straight to the field and handled before sendEvent returns; no real focus
    // has to move, so the test doesn't depend on which window is active.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Edit, &out);
  }

  void Type(const char* text) {
    // Selecting everything first makes the keys replace the old text instead of adding to it.
    Edit->selectAll();
    QTest::keyClicks(Edit, text);
  }

  std::string SavedLocale;
  TScratchFactories Factories;
  IPtr<TTimerManager> Timers = MakeRef<TTimerManager>();
  std::unique_ptr<QWidget> Window;
  // Owned by Window as its Qt parent; not to be deleted here.
  TVantoSpinEdit* Edit = nullptr;
  std::vector<long double> Changes;
};

TEST_F(VantoSpinEditTest, EnterClampsWithOneHintAndOneChange) {
  Type("150");
  EXPECT_TRUE(Changes.empty()) << "typing alone applies nothing";
  QTest::keyClick(Edit, Qt::Key_Return);
  EXPECT_EQ(Edit->GetValue(), 100);
  EXPECT_EQ(Edit->Text(), "100");
  ASSERT_EQ(Changes.size(), 1u);
  EXPECT_EQ(Changes[0], 100);
  const auto hints = Hints();
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0]->GetHintText(), "Der einzugebende Wert muß zwischen 1 und 100 liegen.");
  // QRect's bottomRight is the last pixel inside, (129, 33) for this field, so adding (1, 1) gives
  // the point just outside, (130, 34), which is then mapped to the screen.
  const QPoint corner = Window->mapToGlobal(Edit->geometry().bottomRight() + QPoint(1, 1));
  IPtr<INotifyHint> atCorner;
  // A second hint shown at that point serves as the reference: equal positions prove the corner
  // without repeating how a hint places its window.
  ShowNotifyHint(TPoint{corner.x(), corner.y()}, "", "", atCorner, 4, 3000);
  EXPECT_EQ(hints[0]->geometry().topLeft(),
            static_cast<TNotifyHint*>(Query<INotifyHint>(atCorner).get())->GetHintWindow()->geometry().topLeft());

  // Enter on an unchanged value still fires once, without a hint.
  Changes.clear();
  QTest::keyClick(Edit, Qt::Key_Return);
  EXPECT_EQ(Changes.size(), 1u);
  // The two are the range hint and the reference hint from above; a third would come from the
  // second Enter.
  EXPECT_EQ(Hints().size(), 2u) << "no hint of its own";
}

TEST_F(VantoSpinEditTest, LeavingTheFieldAppliesTheClampedValue) {
  // Typed within the range and equal to the last value: nothing fires.
  Type("50");
  LeaveField();
  EXPECT_TRUE(Changes.empty());
  EXPECT_TRUE(Hints().empty());

  Type("0");
  LeaveField();
  EXPECT_EQ(Edit->GetValue(), 1);
  EXPECT_EQ(Changes, std::vector<long double>{1});
  // The exit check and the kill-focus check both raise; the hint waits for
  // the focus change and shows once.
  EXPECT_TRUE(Hints().empty());
  // Delivers what is queued for the field, with 0 standing for every event type; the waiting hint
  // appears only now.
  QCoreApplication::sendPostedEvents(Edit, 0);
  const auto hints = Hints();
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0]->GetHintText(), "Der einzugebende Wert muß zwischen 1 und 100 liegen.");
}

TEST_F(VantoSpinEditTest, HexFieldClampsWithoutHint) {
  Edit->SetValueType(vtHex);
  Edit->SetMaxValue(255);
  Type("1FF");
  // GetValue reads the typed text as it stands, hex 1FF = 511, although it is above the maximum;
  // only Enter brings it down to 255.
  EXPECT_EQ(Edit->GetValue(), 511);
  QTest::keyClick(Edit, Qt::Key_Return);
  EXPECT_EQ(Edit->GetValue(), 255);
  EXPECT_EQ(Edit->Text(), "FF");
  Type("200");
  LeaveField();
  // Delivers queued events first, so that an empty hint list means no hint at all and not one
  // still waiting.
  QCoreApplication::sendPostedEvents(Edit, 0);
  EXPECT_EQ(Edit->GetValue(), 255);
  EXPECT_TRUE(Hints().empty());
}

TEST_F(VantoSpinEditTest, SpinStepsFireOncePerStepAfterUnappliedKeys) {
  Type("60");
  EXPECT_TRUE(Changes.empty());
  QTest::keyClick(Edit, Qt::Key_Up);
  QTest::keyClick(Edit, Qt::Key_Up);
  Edit->stepBy(-1);
  // The first step starts from the typed 60, not from the applied 50, and 60 itself is never
  // reported.
  EXPECT_EQ(Changes, (std::vector<long double>{61, 62, 61}));
  // A step beyond the bound is cropped.
  Edit->SetValue(100);
  Edit->stepBy(1);
  EXPECT_EQ(Edit->GetValue(), 100);
}

TEST_F(VantoSpinEditTest, FloatFieldWithSuffix) {
  Edit->SetValueType(vtFloat);
  Edit->SetDecimal(1);
  Edit->SetMaxValue(5000);
  Edit->SetSuffix("s");
  EXPECT_EQ(Edit->GetDisplayFormat(), ",0.0 s");
  Edit->SetValue(1234.5);
  EXPECT_EQ(Edit->Text(), "1234.5 s");  // the C locale groups nothing
  const struct {
    const char* Text;
    long double Value;
  } cases[] = {{"1234.5 s", 1234.5L}, {"-", 0}, {"", 0}, {"abc", 1}, {" 7,5s", 7.5L}, {"-2.5 s", -2.5L}};
  for (const auto& c : cases) {
    // SetText doesn't clamp, so -2.5 stays below the minimum of 1. Empty text and a lone minus
    // read as 0, text without digits gives 1, and a comma works as decimal point even in the C
    // locale.
    Edit->SetText(c.Text);
    EXPECT_EQ(Edit->GetValue(), c.Value) << c.Text;
  }
  Edit->SetText("9999 s");
  Edit->ShowRangeHint();
  ASSERT_EQ(Hints().size(), 1u);
  // The bounds are written with two decimals, although the field itself shows one.
  EXPECT_EQ(Hints()[0]->GetHintText(), "Der einzugebende Wert muß zwischen 1.00 und 5000.00 liegen.");
}

TEST(VantoSpinEditTextTest, NormalizeNumberText) {
  // The thousands separator comes first, then the decimal one.
  const TNumberSeparators german{".", ","};
  const TNumberSeparators plain{"", "."};
  const struct {
    const char* Text;
    const char* German;
    const char* Plain;
  } cases[] = {
      {"1.234,5 s", "1234,5", "1.234.5"},  // C: both points become decimal points and do not convert
      {"1234,5 s", "1234,5", "1234.5"},
      {"  12 % ", "12", "12"},
      {"", "0", "0"},
      {"-", "-0", "-0"},
      {"-3,25°", "-3,25", "-3.25"},
      {"abc", "", ""},
      {"+5", "5", "5"},
  };
  for (const auto& c : cases) {
    // Grouping and units drop out, and the decimal mark becomes the one of the given separators.
    // Empty text turns into "0" and a lone minus into "-0", but letters alone leave an empty
    // string.
    EXPECT_EQ(TVantoSpinEdit::NormalizeNumberText(c.Text, german), c.German) << c.Text;
    EXPECT_EQ(TVantoSpinEdit::NormalizeNumberText(c.Text, plain), c.Plain) << c.Text;
  }
}

TEST(VantoSpinEditTextTest, FormatFloatWithFormat) {
  const TNumberSeparators german{".", ","};
  const struct {
    const char* Format;
    long double Value;
    const char* Text;
  } cases[] = {
      {",0.0 s", 1234.5L, "1.234,5 s"}, {",0.0 \xC2\xB0", -0.04L, "0,0 \xC2\xB0"}, {"0.00", 3, "3,00"},
      {",0", 1234567, "1.234.567"},     {"#.##", 0.5L, ",5"},                       {"0 %", 99.6L, "100 %"},
  };
  // In the format a comma asks for grouping and a point marks the decimals, whatever the
  // separators are. -0.04 rounds to zero and loses its minus, "#" leaves out the leading zero, and
  // "%" is plain text that doesn't multiply: 99.6 gives "100 %".
  for (const auto& c : cases) EXPECT_EQ(FormatFloatWithFormat(c.Format, c.Value, german), c.Text) << c.Format;
}

}  // namespace
