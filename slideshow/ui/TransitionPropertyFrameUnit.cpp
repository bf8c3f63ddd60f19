#include "slideshow/ui/TransitionPropertyFrameUnit.h"

#include "framework/Localizer.h"
#include "framework/vcl/ClassRegistry.h"
#include "slideshow/TransitionPlugin.h"

#include <QDoubleSpinBox>
#include <QLocale>
#include <QLabel>
#include <QSignalBlocker>

#include <cmath>

namespace {

constexpr TResourceString SDauerDerUeberblendung{"TransitionPropertyFrameUnit.SDauerDerUeberblendung",
                                                 "Dauer der Überblendung: "};
constexpr TResourceString SSekunden{"TransitionPropertyFrameUnit.SSekunden", "s"};

// Design-time metrics in pixels at 96 dots per inch.
constexpr int DesignWidth = 225;
constexpr int DesignHeight = 39;

QLabel* NewLabel(QWidget* parent, const char* name, const TResourceString& text, int left, int top) {
  auto* label = new QLabel(QString::fromStdString(LoadResString(text)), parent);
  label->setObjectName(name);
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

TTransitionPropertyFrame::TTransitionPropertyFrame(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  resize(DesignWidth, DesignHeight);
  Label1 = NewLabel(this, "Label1", SDauerDerUeberblendung, 8, 12);
  DurationEdit = new QDoubleSpinBox(this);
  DurationEdit->setObjectName("DurationEdit");
  DurationEdit->setGeometry(136, 8, 65, 21);
  // Three decimals show every whole millisecond a duration can have.
  DurationEdit->setDecimals(3);
  // Typed and shown with the user's own decimal separator, whatever the
  // program's language.
  DurationEdit->setLocale(QLocale::system());
  DurationEdit->setSingleStep(0.5);
  DurationEdit->setRange(0.1, 9999);
  // Typing alone changes nothing: the value is taken on Return, on leaving
  // the field and from the arrows, each time brought into the range.
  DurationEdit->setKeyboardTracking(false);
  connect(DurationEdit, &QDoubleSpinBox::valueChanged, this, [this](double) { DurationEditChange(); });
  Label2 = NewLabel(this, "Label2", SSekunden, 205, 12);
}

void TTransitionPropertyFrame::AfterConstruction() {
  TObject::AfterConstruction();
  // The class name is known only now that the most derived constructor has run.
  setObjectName(QString::fromUtf8(ClassName()));
}

void TTransitionPropertyFrame::SetTransition(TTransitionPlugin* transition) { FTransition = transition; }

void TTransitionPropertyFrame::LoadValues() {
  if (FTransition == nullptr) return;
  const QSignalBlocker quiet(DurationEdit);
  DurationEdit->setValue(FTransition->Duration / 1000.0);
}

void TTransitionPropertyFrame::DurationEditChange() {
  if (FTransition == nullptr) return;
  // Whole microseconds first: 1.005 s times 1000 is 1004.999... in binary,
  // which truncated would lose the millisecond the user typed.
  const double microseconds = std::nearbyint(DurationEdit->value() * 1e6);
  FTransition->Duration = static_cast<std::int32_t>(std::trunc(microseconds / 1000));
}

void InitializeTransitionPropertyFrameUnit() { RegisterClass(ClassOf<TTransitionPropertyFrame>()); }

void FinalizeTransitionPropertyFrameUnit() { UnRegisterClass(ClassOf<TTransitionPropertyFrame>()); }
