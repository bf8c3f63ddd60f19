/*
 * Builds the option page for the automatic update check and keeps its widgets and the edited
 * TAutoUpdateProperties in step. UpdateControls copies AutoCheck and CheckInterval into the
 * widgets; the handlers connected in the constructor write the user's changes back and report them
 * through DoChange. Both directions fetch the object through Edited each time, so no pointer to it
 * is kept here. FUpdating separates the two directions: while the widgets are being filled, the
 * handlers leave the properties alone.
 */
#include "views/update/AutoUpdatePropertiesEditorFrameUnit.h"

#include "browser/widgets/VantoSpinEdit.h"
#include "framework/Localizer.h"
#include "framework/vcl/ClassRegistry.h"
#include "views/update/AutoUpdate.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr TResourceString SAutoUpdateCaption{"AutoUpdatePropertiesEditorFrameUnit.SAutoUpdateCaption",
                                             "Autom. Update"};
constexpr TResourceString SAutoUpdateGroup{"AutoUpdatePropertiesEditorFrameUnit.SAutoUpdateGroup",
                                           " Automatische Updateprüfung: "};
constexpr TResourceString SAutoUpdateExplanation{
    "AutoUpdatePropertiesEditorFrameUnit.SAutoUpdateExplanation",
    "Die automatische Updateprüfung prüft in regelmäßigen Abständen, ob neue Versionen der Software im Internet "
    "zum Download bereit stehen. Wenn es Updates gibt, werden Sie benachrichtigt."};
constexpr TResourceString SAutoUpdateCheckBox{"AutoUpdatePropertiesEditorFrameUnit.SAutoUpdateCheckBox",
                                              "Automatische Updateprüfung aktivieren"};
constexpr TResourceString SAutoUpdateEvery{"AutoUpdatePropertiesEditorFrameUnit.SAutoUpdateEvery",
                                           "Updateprüfung alle:"};
constexpr TResourceString SAutoUpdateDays{"AutoUpdatePropertiesEditorFrameUnit.SAutoUpdateDays", "Tage"};

}  // namespace

TAutoUpdatePropertiesEditorFrame::TAutoUpdatePropertiesEditorFrame(QWidget* parent) : TPropertyEditorFrame(parent) {
  resize(329, 170);
  // Laid out by the texts: the explanation as high as it wraps, each control
  // as wide as its text in the fonts of the desktop.
  auto* pageLayout = new QVBoxLayout(this);
  pageLayout->setContentsMargins(8, 8, 8, 8);
  GroupBox1 = new QGroupBox(QString::fromStdString(LoadResString(SAutoUpdateGroup)), this);
  GroupBox1->setObjectName("GroupBox1");
  pageLayout->addWidget(GroupBox1);
  auto* groupLayout = new QVBoxLayout(GroupBox1);
  groupLayout->setContentsMargins(12, 8, 12, 12);
  ExplanationLabel = new QLabel(QString::fromStdString(LoadResString(SAutoUpdateExplanation)), GroupBox1);
  ExplanationLabel->setObjectName("ExplanationLabel");
  ExplanationLabel->setWordWrap(true);
  groupLayout->addWidget(ExplanationLabel);
  AutoCheckBox = new QCheckBox(QString::fromStdString(LoadResString(SAutoUpdateCheckBox)), GroupBox1);
  AutoCheckBox->setObjectName("AutoCheckBox");
  groupLayout->addWidget(AutoCheckBox);
  // A panel of its own, so that label, edit and unit are enabled or greyed with one call: Qt
  // disables the children along with their parent.
  IntervalPanel = new QWidget(GroupBox1);
  IntervalPanel->setObjectName("IntervalPanel");
  groupLayout->addWidget(IntervalPanel);
  groupLayout->addStretch(1);
  auto* intervalLayout = new QHBoxLayout(IntervalPanel);
  intervalLayout->setContentsMargins(16, 0, 0, 0);
  IntervalLabel = new QLabel(QString::fromStdString(LoadResString(SAutoUpdateEvery)), IntervalPanel);
  IntervalLabel->setObjectName("IntervalLabel");
  intervalLayout->addWidget(IntervalLabel);
  IntervalEdit = new TVantoSpinEdit(IntervalPanel);
  IntervalEdit->setObjectName("IntervalEdit");
  IntervalEdit->setMinimumWidth(52);
  // The same range as the clamp in the handler below; a change here needs the same change there.
  IntervalEdit->SetMinValue(1);
  IntervalEdit->SetMaxValue(99);
  IntervalEdit->SetCheckMinValue(true);
  IntervalEdit->SetCheckMaxValue(true);
  intervalLayout->addWidget(IntervalEdit);
  DaysLabel = new QLabel(QString::fromStdString(LoadResString(SAutoUpdateDays)), IntervalPanel);
  DaysLabel->setObjectName("DaysLabel");
  intervalLayout->addWidget(DaysLabel);
  intervalLayout->addStretch(1);

  // toggled fires for changes by code as well as by the user. The panel follows the box in both
  // cases, which is why it is set before FUpdating is tested.
  connect(AutoCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    IntervalPanel->setEnabled(checked);
    if (FUpdating) return;
    if (TAutoUpdateProperties* edited = Edited()) edited->AutoCheck = checked;
    DoChange();
  });
  const auto apply = [this](TJvSpinEdit* edit) {
    if (FUpdating) return;
    const long double value = edit->GetValue();
    // A value that is not finite is dropped, as lround has no defined result for it. The clamp
    // keeps the cast in range whatever the edit delivers: 0 becomes 1, 150 becomes 99, and 2.5
    // becomes 3, since lround rounds halves away from zero.
    if (TAutoUpdateProperties* edited = Edited(); edited && std::isfinite(static_cast<double>(value)))
      edited->CheckInterval = static_cast<std::int32_t>(std::lround(std::clamp<double>(value, 1, 99)));
    DoChange();
  };
  IntervalEdit->OnChange = apply;
  IntervalEdit->OnTopClick = apply;
  IntervalEdit->OnBottomClick = apply;
}

std::string TAutoUpdatePropertiesEditorFrame::GetFrameCaption() { return LoadResString(SAutoUpdateCaption); }

// Null when no properties are set or when they are of another class, so the result is tested
// before each use here.
TAutoUpdateProperties* TAutoUpdatePropertiesEditorFrame::Edited() const {
  return dynamic_cast<TAutoUpdateProperties*>(Properties());
}

void TAutoUpdatePropertiesEditorFrame::UpdateControls() {
  TAutoUpdateProperties* edited = Edited();
  if (edited == nullptr) return;
  // Without the flag, the signals raised by filling the widgets would write back to the properties
  // and report a change the user never made.
  FUpdating = true;
  AutoCheckBox->setChecked(edited->AutoCheck);
  // Not left to the toggled handler, which runs only when the state changes. A new box is
  // unticked, so a first fill with AutoCheck false raises no signal and the panel would stay
  // enabled.
  IntervalPanel->setEnabled(edited->AutoCheck);
  IntervalEdit->SetValue(edited->CheckInterval);
  FUpdating = false;
}

void InitializeAutoUpdatePropertiesEditorFrame() { RegisterClass(ClassOf<TAutoUpdatePropertiesEditorFrame>()); }

void FinalizeAutoUpdatePropertiesEditorFrame() { UnRegisterClass(ClassOf<TAutoUpdatePropertiesEditorFrame>()); }
