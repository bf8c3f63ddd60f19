// The frame that edits a transition's duration: found by name, shown quietly,
// and taking typed values only when they are confirmed.
#include "framework/vcl/ClassRegistry.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/TransitionPlugin.h"
#include "slideshow/ui/TransitionPropertyFrameUnit.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

void Key(QWidget* widget, int key, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(widget, &release);
}

// Replaces the field's text as a user would type it, without confirming.
void Type(QDoubleSpinBox* edit, const QString& text) {
  edit->selectAll();
  Key(edit, Qt::Key_Delete);
  for (QChar c : text) Key(edit, 0, QString(c));
}

class TransitionPropertyFrameTest : public ::testing::Test {
protected:
  void SetUp() override {
    Transition.reset(NewObject<TTransitionPlugin>());
    Frame = ClassOf<TTransitionPropertyFrame>()->CreateFrame(&Parent);
    // Typed numbers in the C locale, whatever the machine's.
    Frame->DurationEdit->setLocale(QLocale::c());
    Frame->SetTransition(Transition.get());
  }

  // The frame goes with its parent, before the transition it points at.
  TOwnedObject<TTransitionPlugin> Transition;
  QWidget Parent;
  TTransitionPropertyFrame* Frame = nullptr;
};

}  // namespace

TEST_F(TransitionPropertyFrameTest, TheFrameIsFoundByNameAndLaidOutAsDesigned) {
  // The transitions' own lookup finds the registered frame.
  const TClass* cls = TTransitionPlugin::GetPropertyFrameClass();
  ASSERT_EQ(cls, ClassOf<TTransitionPropertyFrame>());
  EXPECT_EQ(Transition->ResolvePropertyFrameClass(), cls);
  auto* frameClass = dynamic_cast<const TTransitionPropertyFrameClass*>(GetClass("TTransitionPropertyFrame"));
  ASSERT_NE(frameClass, nullptr);
  // Frames need a parent: the constructor without one is not available.
  EXPECT_THROW(cls->Create(), EClassError);

  EXPECT_EQ(Frame->parentWidget(), &Parent);
  EXPECT_EQ(Frame->objectName(), "TTransitionPropertyFrame");
  EXPECT_EQ(Frame->size(), QSize(225, 39));
  EXPECT_EQ(Frame->Label1->text(), QString::fromUtf8("Dauer der Überblendung: "));
  EXPECT_EQ(Frame->Label2->text(), "s");
  EXPECT_EQ(Frame->DurationEdit->minimum(), 0.1);
  EXPECT_EQ(Frame->DurationEdit->maximum(), 9999);
  EXPECT_EQ(Frame->DurationEdit->singleStep(), 0.5);
  EXPECT_EQ(Frame->findChild<QDoubleSpinBox*>("DurationEdit"), Frame->DurationEdit);
}

TEST_F(TransitionPropertyFrameTest, LoadValuesShowsSecondsWithoutStoringThem) {
  Transition->Duration = 2500;
  Frame->LoadValues();
  EXPECT_EQ(Frame->DurationEdit->value(), 2.5);
  // Below the edit's minimum: shown as 0.1, but nothing is written back.
  Transition->Duration = 50;
  Frame->LoadValues();
  EXPECT_EQ(Frame->DurationEdit->value(), 0.1);
  EXPECT_EQ(Transition->Duration, 50);
  // Without a transition there is nothing to show or store.
  Frame->SetTransition(nullptr);
  Frame->LoadValues();
  Frame->DurationEdit->setValue(3);
  EXPECT_EQ(Transition->Duration, 50);
}

TEST_F(TransitionPropertyFrameTest, ChangesAreStoredInWholeMilliseconds) {
  const std::pair<double, std::int32_t> cases[] = {{3.7, 3700}, {1.005, 1005}, {0.1, 100}, {9999, 9999000}, {2.3, 2300}};
  for (auto [seconds, ms] : cases) {
    SCOPED_TRACE(seconds);
    Frame->DurationEdit->setValue(seconds);
    EXPECT_EQ(Transition->Duration, ms);
  }
  // The arrows step by half a second.
  Frame->DurationEdit->stepUp();
  EXPECT_EQ(Transition->Duration, 2800);
}

TEST_F(TransitionPropertyFrameTest, TypedValuesAreTakenOnReturnAndOnLeavingTheField) {
  Transition->Duration = 2000;
  Frame->LoadValues();
  Type(Frame->DurationEdit, "4.5");
  EXPECT_EQ(Transition->Duration, 2000);
  Key(Frame->DurationEdit, Qt::Key_Return);
  EXPECT_EQ(Transition->Duration, 4500);

  // Leaving the field takes the typed value too.
  Type(Frame->DurationEdit, "7.25");
  EXPECT_EQ(Transition->Duration, 4500);
  QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(Frame->DurationEdit, &focusOut);
  EXPECT_EQ(Transition->Duration, 7250);

  // Digits that would leave the range are not taken.
  Type(Frame->DurationEdit, "99999");
  Key(Frame->DurationEdit, Qt::Key_Return);
  EXPECT_EQ(Transition->Duration, 9999000);
}
