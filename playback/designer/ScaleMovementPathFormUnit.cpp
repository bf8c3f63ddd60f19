/*
 * Keeps one number, Factor, as the truth behind two linked fields. A change in either field is
 * turned into Factor, and UpdateEdits then rewrites both fields from it with their change handlers
 * switched off. Each showing starts again from Factor 1, and ExecuteScaleMovementPath hands the
 * result out on acceptance.
 */
#include "playback/designer/ScaleMovementPathFormUnit.h"

#include "browser/widgets/VantoSpinEdit.h"
#include "framework/Localizer.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {
constexpr TResourceString SScalePathCaption{"ScaleMovementPathFormUnit.SScalePathCaption", "Dauer anpassen"};
constexpr TResourceString SScalePathInfo{
    "ScaleMovementPathFormUnit.SScalePathInfo",
    "Geben Sie hier die neue Dauer des Pfades an. Beachten Sie, dass Bewegungspfade und Kameraschwenks getrennt "
    "eingestellt werden."};
constexpr TResourceString SScalePathDuration{"ScaleMovementPathFormUnit.SScalePathDuration", "Neue Dauer:"};
constexpr TResourceString SScalePathSeconds{"ScaleMovementPathFormUnit.SScalePathSeconds", "s"};
constexpr TResourceString SScalePathPercent{"ScaleMovementPathFormUnit.SScalePathPercent", "%"};
constexpr TResourceString SScalePathOk{"ScaleMovementPathFormUnit.SScalePathOk", "&Ok"};
constexpr TResourceString SScalePathCancel{"ScaleMovementPathFormUnit.SScalePathCancel", "&Abbrechen"};

QString ScaleText(const TResourceString& s) { return QString::fromStdString(LoadResString(s)); }

// Takes the handler out while the value is set and puts it back afterwards. Otherwise UpdateEdits
// would trigger the change methods, which call UpdateEdits again and would recompute Factor from a
// displayed value.
void SetSpinValueQuietly(TVantoSpinEdit* edit, long double value) {
  auto handler = std::exchange(edit->OnChange, nullptr);
  edit->SetValue(value);
  edit->OnChange = std::move(handler);
}
}  // namespace

TScaleMovementPathForm::TScaleMovementPathForm(QWidget* owner, std::int32_t duration)
    : QDialog(owner), Duration(duration) {
  setObjectName("ScaleMovementPathForm");
  setWindowTitle(ScaleText(SScalePathCaption));
  auto* layout = new QVBoxLayout(this);
  InfoLabel = new QLabel(ScaleText(SScalePathInfo), this);
  InfoLabel->setWordWrap(true);
  layout->addWidget(InfoLabel);
  auto* form = new QFormLayout();
  DurationEdit = new TVantoSpinEdit(this);
  DurationEdit->setObjectName("DurationEdit");
  DurationEdit->SetValueType(vtFloat);
  DurationEdit->SetDecimal(4);
  // The smallest value four decimals can express, so the new duration stays above 0; the percent
  // field likewise starts at 1.
  DurationEdit->SetMinValue(0.0001L);
  DurationEdit->SetMaxValue(99999);
  DurationEdit->SetSuffix(LoadResString(SScalePathSeconds));
  PercentEdit = new TVantoSpinEdit(this);
  PercentEdit->setObjectName("PercentEdit");
  PercentEdit->SetValueType(vtFloat);
  PercentEdit->SetDecimal(0);
  PercentEdit->SetIncrement(25);
  PercentEdit->SetMinValue(1);
  PercentEdit->SetMaxValue(99999);
  PercentEdit->SetSuffix(LoadResString(SScalePathPercent));
  form->addRow(ScaleText(SScalePathDuration), DurationEdit);
  form->addRow(QString(), PercentEdit);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout();
  OkButton = new QPushButton(ScaleText(SScalePathOk), this);
  OkButton->setObjectName("OkButton");
  OkButton->setDefault(true);
  CancelButton = new QPushButton(ScaleText(SScalePathCancel), this);
  CancelButton->setObjectName("CancelButton");
  buttons->addStretch(1);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  // The handlers are attached once both fields exist, because each of them rewrites both; during
  // the setup above PercentEdit is still null for a while.
  DurationEdit->OnChange = [this](TJvSpinEdit*) { DurationEditChange(); };
  PercentEdit->OnChange = [this](TJvSpinEdit*) { PercentEditChange(); };
  connect(OkButton, &QPushButton::clicked, this, [this] {
    // A value typed but not yet confirmed counts.
    if (DurationEdit->hasFocus()) DurationEdit->ApplyValue(false);
    // Applied before accept(), since the caller reads Factor as soon as exec() returns.
    if (PercentEdit->hasFocus()) PercentEdit->ApplyValue(false);
    accept();
  });
  connect(CancelButton, &QPushButton::clicked, this, [this] { reject(); });
  UpdateEdits();
}

// A Factor set between construction and showing is lost here; the dialog opens at 100 % and the
// old duration.
void TScaleMovementPathForm::showEvent(QShowEvent* event) {
  Factor = 1;
  UpdateEdits();
  QDialog::showEvent(event);
}

// With Duration 8000 and Factor 1.25 the fields become 125 % and 8000 * 1.25 / 1000 = 10 s.
void TScaleMovementPathForm::UpdateEdits() {
  SetSpinValueQuietly(PercentEdit, static_cast<long double>(Factor) * 100);
  SetSpinValueQuietly(DurationEdit, static_cast<long double>(Duration) * Factor / 1000);
}

void TScaleMovementPathForm::DurationEditChange() {
  // Duration is the divisor below; without a positive one Factor stays as it is.
  if (Duration <= 0) return;
  // Seconds to milliseconds, then relative to the old duration: 6 s for a path of 8000 ms gives
  // 6000 / 8000 = 0.75, which UpdateEdits shows as 75 %.
  Factor = static_cast<double>(DurationEdit->GetValue()) * 1000 / Duration;
  UpdateEdits();
}

void TScaleMovementPathForm::PercentEditChange() {
  Factor = static_cast<double>(PercentEdit->GetValue()) / 100;
  UpdateEdits();
}

// factor is written on OK alone, so after false the caller's variable still has its earlier value.
bool ExecuteScaleMovementPath(std::int32_t duration, double& factor, QWidget* owner) {
  if (duration <= 0) return false;
  TScaleMovementPathForm form(owner, duration);
  if (form.exec() != QDialog::Accepted) return false;
  factor = form.Factor;
  return true;
}
