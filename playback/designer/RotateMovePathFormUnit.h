#pragma once
// "Pfad drehen": asks for the angle by which a movement path turns about the
// centre of the show area, and its direction.

#include <QDialog>

class QPushButton;
class QRadioButton;
class TVantoSpinEdit;

class TRotateMovePathForm : public QDialog {
public:
  explicit TRotateMovePathForm(QWidget* owner);

  // Modal, the angle focused; true on OK.
  bool Execute();

  // Degrees, -359 to 359.
  double Angle();
  void SetAngle(double degrees);
  bool Clockwise() const;
  void SetClockwise(bool value);

  TVantoSpinEdit* DegreesEdit = nullptr;
  QRadioButton* ClockwiseRadioButton = nullptr;
  QRadioButton* CounterClockwiseRadioButton = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;
};
