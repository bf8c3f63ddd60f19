/*
 * Edits a TMontraProperties object through a spin edit and three check boxes. A control writes to
 * its field as soon as it changes, so there is no separate step for applying. UpdateControls goes
 * the other way and fills the controls with their handlers held back, so that showing the page
 * alters nothing. Both directions reach the settings through Edited(), and both do nothing when it
 * returns nullptr.
 */
#include "views/options/PropertiesMontraEditorFrameUnit.h"

#include "browser/widgets/VantoSpinEdit.h"
#include "framework/Localizer.h"
#include "framework/ui/ControlTools.h"
#include "framework/vcl/ClassRegistry.h"
#include "views/settings/MontraProperties.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

#include <cmath>

namespace {

constexpr TResourceString SMontraCaption{"PropertiesMontraEditorFrameUnit.SMontraCaption", "Montra"};
constexpr TResourceString SMontraGroup{"PropertiesMontraEditorFrameUnit.SMontraGroup", " Montra - Einstellungen "};
constexpr TResourceString SMontraNote{"PropertiesMontraEditorFrameUnit.SMontraNote",
                                      "Hier können Sie Konfigurationen an dem Verhalten der Montra vornehmen."};
constexpr TResourceString SMontraInterval{"PropertiesMontraEditorFrameUnit.SMontraInterval",
                                          "Intervall zwischen Bildwechseln:"};
constexpr TResourceString SMontraSeconds{"PropertiesMontraEditorFrameUnit.SMontraSeconds", "s"};
constexpr TResourceString SMontraStartPaused{"PropertiesMontraEditorFrameUnit.SMontraStartPaused",
                                             "Im Pausemodus starten"};
constexpr TResourceString SMontraTransitions{"PropertiesMontraEditorFrameUnit.SMontraTransitions",
                                             "Überblendungen benutzen"};
constexpr TResourceString SMontraFileNames{"PropertiesMontraEditorFrameUnit.SMontraFileNames",
                                           "Dateinamen anzeigen"};

// fromStdString reads its input as UTF-8, which matters for the umlauts in these texts.
QString MontraText(const TResourceString& text) { return QString::fromStdString(LoadResString(text)); }

}  // namespace

// The controls are placed relative to the group box, not the page: the note at 12, 20 in a box at
// 8, 8 appears at 20, 28 of the page.
TPropertiesMontraEditorFrame::TPropertiesMontraEditorFrame(QWidget* parent) : TPropertyEditorFrame(parent) {
  resize(485, 370);
  GroupBox1 = new QGroupBox(MontraText(SMontraGroup), this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(8, 8, 469, 160);
  NoteLabel = new QLabel(MontraText(SMontraNote), GroupBox1);
  NoteLabel->setWordWrap(true);
  NoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  NoteLabel->setGeometry(12, 20, 445, 32);
  IntervalLabel = new QLabel(MontraText(SMontraInterval), GroupBox1);
  IntervalLabel->setGeometry(12, 62, 180, 18);
  // Fits the label to its translated text, whose width varies with the language.
  IntervalLabel->adjustSize();
  IntervalEdit = new TVantoSpinEdit(GroupBox1);
  IntervalEdit->setObjectName("IntervalEdit");
  IntervalEdit->setGeometry(196, 59, 64, 22);
  IntervalEdit->SetMinValue(1);
  IntervalEdit->SetMaxValue(1000);
  SecondsLabel = new QLabel(MontraText(SMontraSeconds), GroupBox1);
  SecondsLabel->setGeometry(264, 62, 20, 18);
  SecondsLabel->adjustSize();
  StartPausedCheckBox = new QCheckBox(MontraText(SMontraStartPaused), GroupBox1);
  StartPausedCheckBox->setObjectName("StartPausedCheckBox");
  StartPausedCheckBox->setGeometry(12, 88, 445, 20);
  TransitionsCheckBox = new QCheckBox(MontraText(SMontraTransitions), GroupBox1);
  TransitionsCheckBox->setObjectName("TransitionsCheckBox");
  TransitionsCheckBox->setGeometry(12, 110, 445, 20);
  FileNamesCheckBox = new QCheckBox(MontraText(SMontraFileNames), GroupBox1);
  FileNamesCheckBox->setObjectName("FileNamesCheckBox");
  FileNamesCheckBox->setGeometry(12, 132, 445, 20);

  // Attached after the range is set, so setting the limits cannot reach this handler.
  IntervalEdit->OnChange = [this](TJvSpinEdit* edit) {
    // The edit works with a floating-point value; lround takes the nearest whole number, so 2.5
    // becomes 3 where a plain cast would give 2.
    if (Edited()) Edited()->Interval = static_cast<std::int32_t>(std::lround(edit->GetValue()));
  };
  connect(StartPausedCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    if (Edited()) Edited()->StartPaused = checked;
  });
  connect(TransitionsCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    if (Edited()) Edited()->UseTransitions = checked;
  });
  connect(FileNamesCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    if (Edited()) Edited()->ShowFileNames = checked;
  });
}

std::string TPropertiesMontraEditorFrame::GetFrameCaption() { return LoadResString(SMontraCaption); }

// Yields nullptr both when no settings object is set and when it is of another type, so callers
// must test the result.
TMontraProperties* TPropertiesMontraEditorFrame::Edited() const {
  return dynamic_cast<TMontraProperties*>(Properties());
}

void TPropertiesMontraEditorFrame::UpdateControls() {
  TMontraProperties* edited = Edited();
  if (!edited) return;
  // Filling must not store the shown value back: a stored interval out of
  // the edit's range stays as it is until the user changes it.
  auto onChange = std::move(IntervalEdit->OnChange);
  // A moved-from handler is not guaranteed to be empty, so it is cleared explicitly before
  // SetValue runs.
  IntervalEdit->OnChange = nullptr;
  IntervalEdit->SetValue(edited->Interval);
  IntervalEdit->OnChange = std::move(onChange);
  // The quiet setters keep toggled from firing, which would write the value just read back into
  // the settings.
  SetCheckBoxCheckedQuiet(StartPausedCheckBox, edited->StartPaused);
  SetCheckBoxCheckedQuiet(TransitionsCheckBox, edited->UseTransitions);
  SetCheckBoxCheckedQuiet(FileNamesCheckBox, edited->ShowFileNames);
  // The label is as wide as its translation, so the fixed positions 196 and 264 from the
  // constructor may not suit the spin edit and the unit.
  AlignControlColumns(MakeControlArray({IntervalLabel, IntervalEdit, SecondsLabel}));
}

// Makes the class known to the class registry; FinalizePropertiesMontraEditorFrame takes it out
// again, so the two calls belong together.
void InitializePropertiesMontraEditorFrame() { RegisterClass(ClassOf<TPropertiesMontraEditorFrame>()); }

void FinalizePropertiesMontraEditorFrame() { UnRegisterClass(ClassOf<TPropertiesMontraEditorFrame>()); }
