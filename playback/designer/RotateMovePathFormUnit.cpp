/*
 * Builds a small modal dialog with a degree field and two direction buttons, and hands out what
 * they hold. The widgets themselves are the only store: the setters write into them before
 * Execute, and the getters read them afterwards. Angle and direction are kept apart, so a caller
 * has to combine both.
 */
#include "playback/designer/RotateMovePathFormUnit.h"

#include "browser/widgets/VantoSpinEdit.h"
#include "framework/Localizer.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// In these texts the letter after & becomes the Alt shortcut: W, U, Z, O and A. They have to stay
// distinct within the dialog, or a key press becomes ambiguous.
constexpr TResourceString SRotatePathCaption{"RotateMovePathFormUnit.SRotatePathCaption", "Pfad drehen"};
constexpr TResourceString SRotatePathAngle{"RotateMovePathFormUnit.SRotatePathAngle", "&Winkel:"};
constexpr TResourceString SRotatePathClockwise{"RotateMovePathFormUnit.SRotatePathClockwise", "im &UZS"};
constexpr TResourceString SRotatePathCounterClockwise{"RotateMovePathFormUnit.SRotatePathCounterClockwise",
                                                      "gegen U&ZS"};
constexpr TResourceString SRotatePathOk{"RotateMovePathFormUnit.SRotatePathOk", "&Ok"};
constexpr TResourceString SRotatePathCancel{"RotateMovePathFormUnit.SRotatePathCancel", "&Abbrechen"};

QString RotateText(const TResourceString& s) { return QString::fromStdString(LoadResString(s)); }
}  // namespace

TRotateMovePathForm::TRotateMovePathForm(QWidget* owner) : QDialog(owner) {
  setObjectName("RotateMovePathForm");
  setWindowTitle(RotateText(SRotatePathCaption));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  DegreesEdit = new TVantoSpinEdit(this);
  DegreesEdit->setObjectName("DegreesEdit");
  DegreesEdit->SetValueType(vtFloat);
  DegreesEdit->SetDecimal(2);
  DegreesEdit->SetMinValue(-359);
  DegreesEdit->SetMaxValue(359);
  DegreesEdit->SetDisplayFormat(",0.00 °");
  DegreesEdit->SetSuffix("°");
  auto* label = new QLabel(RotateText(SRotatePathAngle), this);
  // The label cannot take input itself; as its buddy, the field gets the focus on Alt+W.
  label->setBuddy(DegreesEdit);
  form->addRow(label, DegreesEdit);
  layout->addLayout(form);
  ClockwiseRadioButton = new QRadioButton(RotateText(SRotatePathClockwise), this);
  ClockwiseRadioButton->setObjectName("ClockwiseRadioButton");
  CounterClockwiseRadioButton = new QRadioButton(RotateText(SRotatePathCounterClockwise), this);
  CounterClockwiseRadioButton->setObjectName("CounterClockwiseRadioButton");
  // One button is checked from the start, so Clockwise() has a definite answer even if the user
  // touches neither.
  ClockwiseRadioButton->setChecked(true);
  layout->addWidget(ClockwiseRadioButton);
  layout->addWidget(CounterClockwiseRadioButton);
  auto* buttons = new QHBoxLayout();
  OkButton = new QPushButton(RotateText(SRotatePathOk), this);
  OkButton->setObjectName("OkButton");
  OkButton->setDefault(true);
  CancelButton = new QPushButton(RotateText(SRotatePathCancel), this);
  CancelButton->setObjectName("CancelButton");
  buttons->addStretch(1);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  connect(OkButton, &QPushButton::clicked, this, [this] {
    // A value typed but not yet confirmed counts.
    DegreesEdit->ApplyValue(false);
    accept();
  });
  connect(CancelButton, &QPushButton::clicked, this, [this] { reject(); });
}

// Cancel does not put the widgets back, so after false the getters may return what was typed
// before cancelling.
bool TRotateMovePathForm::Execute() {
  DegreesEdit->setFocus();
  return exec() == QDialog::Accepted;
}

// The sign is passed on as entered and the direction buttons are not consulted: -90 stays -90 with
// either one checked.
double TRotateMovePathForm::Angle() { return static_cast<double>(DegreesEdit->GetValue()); }

void TRotateMovePathForm::SetAngle(double degrees) { DegreesEdit->SetValue(degrees); }

bool TRotateMovePathForm::Clockwise() const { return ClockwiseRadioButton->isChecked(); }

// Checks the wanted button rather than unchecking the other: the two share a parent and exclude
// each other, and Qt refuses to uncheck the checked one of such a group.
void TRotateMovePathForm::SetClockwise(bool value) {
  (value ? ClockwiseRadioButton : CounterClockwiseRadioButton)->setChecked(true);
}
