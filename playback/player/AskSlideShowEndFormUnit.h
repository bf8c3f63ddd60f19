#pragma once
// The standard player's question at the end of a show: play it again or end.

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;

class TAskSlideShowEndForm : public QDialog {
public:
  explicit TAskSlideShowEndForm(QWidget* owner);

  // Shows the question modally over owner: 0 play again (also when the
  // window is closed otherwise), 1 end.
  static std::int32_t Ask(QWidget* owner);

  void Button1Click();
  void Button2Click();

  QLabel* Label1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  std::uint8_t Answer = 0;
};
