/*
 * Builds a small fixed-size modal dialog in code and turns the button pressed into a number. Each
 * button's handler stores its number in Answer and then closes the dialog, which ends the exec
 * call in Ask, and Ask returns the stored value.
 */
#include "playback/player/AskSlideShowEndFormUnit.h"

#include "framework/Localizer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr TResourceString SAskEndCaption{"AskSlideShowEndFormUnit.SAskEndCaption", "Montra-Ende"};
constexpr TResourceString SAskEndText{"AskSlideShowEndFormUnit.SAskEndText",
                                      "Die Montra ist zu Ende oder wurde beendet."};
constexpr TResourceString SAskEndRepeat{"AskSlideShowEndFormUnit.SAskEndRepeat", "Wiederholen/Fortsetzen"};
constexpr TResourceString SAskEndQuit{"AskSlideShowEndFormUnit.SAskEndQuit", "Beenden"};

constexpr int AskEndClientWidth = 304;
constexpr int AskEndClientHeight = 108;
// Of the 108 pixels of height this row takes 41, which leaves 67 for the text.
constexpr int AskEndButtonPanelHeight = 41;
}  // namespace

TAskSlideShowEndForm::TAskSlideShowEndForm(QWidget* owner) : QDialog(owner) {
  setWindowTitle(QString::fromStdString(LoadResString(SAskEndCaption)));
  setFixedSize(AskEndClientWidth, AskEndClientHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The two line breaks count as text lines when the label is centred, so the visible sentence
  // sits above the middle.
  Label1 = new QLabel(QString::fromStdString(LoadResString(SAskEndText)) + "\n\n", this);
  Label1->setAlignment(Qt::AlignCenter);
  layout->addWidget(Label1, 1);
  auto* panel2 = new QWidget(this);
  panel2->setFixedHeight(AskEndButtonPanelHeight);
  auto* buttons = new QHBoxLayout(panel2);
  // Created before Button1, so it comes first in the tab order.
  Button2 = new QPushButton(QString::fromStdString(LoadResString(SAskEndRepeat)), panel2);
  Button1 = new QPushButton(QString::fromStdString(LoadResString(SAskEndQuit)), panel2);
  buttons->addWidget(Button2);
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  layout->addWidget(panel2);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

void TAskSlideShowEndForm::Button1Click() {
  Answer = 1;
  // Both handlers pass 1 to done, so the dialog's result cannot tell the buttons apart; only
  // Answer does.
  done(1);
}

void TAskSlideShowEndForm::Button2Click() {
  Answer = 0;
  done(1);
}

std::int32_t TAskSlideShowEndForm::Ask(QWidget* owner) {
  TAskSlideShowEndForm form(owner);
  form.exec();
  return form.Answer;
}
