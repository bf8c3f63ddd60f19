#include "views/widgets/ActionFix.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QStyleOption>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

bool Highlighted(QWidget* button) {
  QStyleOptionToolButton option;
  option.initFrom(button);
  return (option.state & QStyle::State_MouseOver) != 0;
}

// What Qt leaves behind when the pointer rushes out: the button still
// counted as under the mouse and its button part as hovered.
void MarkUnderMouse(QWidget* button) {
  button->setAttribute(Qt::WA_UnderMouse, true);
  const QPointF inside(3, 3);
  QHoverEvent enter(QEvent::HoverEnter, inside, button->mapToGlobal(inside), QPointF(-1, -1));
  QApplication::sendEvent(button, &enter);
}

}  // namespace

TEST(ActionFix, LeavingTheBarLeavesNoButtonHighlighted) {
  TActionToolBar bar(QString::fromUtf8("Objektfunktionen"));
  EXPECT_EQ(bar.windowTitle(), QString::fromUtf8("Objektfunktionen"));
  QAction* first = bar.addAction(QString::fromUtf8("Eins"));
  QAction* second = bar.addAction(QString::fromUtf8("Zwei"));
  bar.addSeparator();
  QAction* disabled = bar.addAction(QString::fromUtf8("Drei"));
  disabled->setEnabled(false);
  bar.show();
  QApplication::processEvents();

  QWidget* buttons[] = {bar.widgetForAction(first), bar.widgetForAction(second), bar.widgetForAction(disabled)};
  for (QWidget* button : buttons) {
    ASSERT_NE(button, nullptr);
    MarkUnderMouse(button);
  }
  ASSERT_TRUE(Highlighted(buttons[0]));

  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&bar, &leave);
  for (QWidget* button : buttons) {
    EXPECT_FALSE(button->underMouse());
    EXPECT_FALSE(Highlighted(button));
  }
  // The bar itself goes on working: a later action gets a button.
  QAction* later = bar.addAction(QString::fromUtf8("Vier"));
  QApplication::processEvents();
  EXPECT_NE(bar.widgetForAction(later), nullptr);
}

// The same without leaving: nothing clears while the pointer stays in the bar.
TEST(ActionFix, InsideTheBarTheHighlightStays) {
  TActionToolBar bar;
  QAction* first = bar.addAction(QString::fromUtf8("Eins"));
  bar.show();
  QApplication::processEvents();
  QWidget* button = bar.widgetForAction(first);
  ASSERT_NE(button, nullptr);
  MarkUnderMouse(button);
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(&bar, &enter);
  EXPECT_TRUE(Highlighted(button));
  bar.ClearHighlight();
  EXPECT_FALSE(Highlighted(button));
}
