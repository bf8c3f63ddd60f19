/*
 * Builds the sound option page and keeps it in step with a TSoundSystemProperties object.
 * UpdateControls shows the stored choice through quiet setters, and the signal handlers write a
 * user's choice back at once. AutoDetect and OutputType are stored separately: switching the
 * automatic choice on disables the output buttons but leaves the chosen output as it was. Without
 * settings to edit, nothing is stored and UpdateControls leaves the page alone.
 */
#include "views/options/SoundSystemPropertyEditorFrameUnit.h"

#include "framework/Localizer.h"
#include "framework/ui/ControlTools.h"
#include "framework/vcl/ClassRegistry.h"
#include "views/settings/SoundSystemProperties.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr TResourceString SSoundsystemCaption{"SoundSystemPropertyEditorFrameUnit.SSoundsystemCaption", "Soundsystem"};
constexpr TResourceString SSoundsystemGroup{"SoundSystemPropertyEditorFrameUnit.SSoundsystemGroup", " Soundsystem: "};
constexpr TResourceString SSoundAutoDetect{"SoundSystemPropertyEditorFrameUnit.SSoundAutoDetect",
                                           "besten Ausgabemodus automatisch ermitteln"};
constexpr TResourceString SSoundOutputLabel{"SoundSystemPropertyEditorFrameUnit.SSoundOutputLabel",
                                            "Soundausgabemodus:"};
constexpr TResourceString SSoundDevice{"SoundSystemPropertyEditorFrameUnit.SSoundDevice",
                                       "Audiogerät des Systems (über SDL)"};
constexpr TResourceString SSoundNoSound{"SoundSystemPropertyEditorFrameUnit.SSoundNoSound", "Kein Sound"};
constexpr TResourceString SSoundRestartNote{
    "SoundSystemPropertyEditorFrameUnit.SSoundRestartNote",
    "Bitte beachten Sie, dass sich Änderungen des Ausgabemodus erst nach dem Neustart der Anwendung auswirken."};

}  // namespace

// Nests three layouts: the page holds the group box, the group box holds the check box, the output
// panel and the note, and the panel holds its label and buttons. The signals are connected last,
// when the controls their handlers use exist.
TSoundSystemPropertyEditorFrame::TSoundSystemPropertyEditorFrame(QWidget* parent) : TPropertyEditorFrame(parent) {
  resize(300, 248);
  SetHelpContext(HelpContext);
  // Laid out by the texts: each control as wide and as high as its text in
  // the fonts of the desktop.
  auto* pageLayout = new QVBoxLayout(this);
  pageLayout->setContentsMargins(8, 8, 8, 8);
  GroupBox1 = new QGroupBox(QString::fromStdString(LoadResString(SSoundsystemGroup)), this);
  GroupBox1->setObjectName("GroupBox1");
  pageLayout->addWidget(GroupBox1);
  auto* groupLayout = new QVBoxLayout(GroupBox1);
  groupLayout->setContentsMargins(12, 8, 12, 12);
  AutoDetectCheckBox = new QCheckBox(QString::fromStdString(LoadResString(SSoundAutoDetect)), GroupBox1);
  AutoDetectCheckBox->setObjectName("AutoDetectCheckBox");
  groupLayout->addWidget(AutoDetectCheckBox);
  // The output label and buttons get a panel of their own so that UpdateEnabling can switch them
  // together while the check box above stays usable.
  OutputPanel = new QWidget(GroupBox1);
  OutputPanel->setObjectName("OutputPanel");
  groupLayout->addWidget(OutputPanel);
  auto* outputLayout = new QVBoxLayout(OutputPanel);
  outputLayout->setContentsMargins(0, 4, 0, 4);
  OutputLabel = new QLabel(QString::fromStdString(LoadResString(SSoundOutputLabel)), OutputPanel);
  outputLayout->addWidget(OutputLabel);
  // The outputs the sound library has: the system's audio device (stored
  // output types 1 and 2 alike) and none.
  DeviceRadioButton = new QRadioButton(QString::fromStdString(LoadResString(SSoundDevice)), OutputPanel);
  DeviceRadioButton->setObjectName("DeviceRadioButton");
  NoSoundRadioButton = new QRadioButton(QString::fromStdString(LoadResString(SSoundNoSound)), OutputPanel);
  NoSoundRadioButton->setObjectName("NoSoundRadioButton");
  // The rows are plain layouts and not widgets, so both buttons keep OutputPanel as their parent.
  // Qt makes radio buttons of one parent exclude each other; a separate parent widget for each row
  // would end that.
  for (QRadioButton* button : {DeviceRadioButton, NoSoundRadioButton}) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 0, 0);
    row->addWidget(button);
    outputLayout->addLayout(row);
  }
  NoteLabel = new QLabel(QString::fromStdString(LoadResString(SSoundRestartNote)), GroupBox1);
  // The note is a full sentence; wrapping lets it take several lines instead of forcing the page
  // to its full width.
  NoteLabel->setWordWrap(true);
  groupLayout->addWidget(NoteLabel);
  // Takes up the spare height, so that the controls stay together at the top when the page is
  // taller than they need.
  groupLayout->addStretch(1);

  // Runs for a user's change. UpdateControls sets the box quietly and calls UpdateEnabling itself.
  connect(AutoDetectCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    if (Edited()) Edited()->AutoDetect = checked;
    UpdateEnabling();
  });
  // A change of output makes both buttons emit toggled, one with false and one with true.
  // OutputClick sorts them out by the checked argument.
  connect(DeviceRadioButton, &QRadioButton::toggled, this,
          [this](bool checked) { OutputClick(DeviceRadioButton, SoundOutputMultimedia, checked); });
  connect(NoSoundRadioButton, &QRadioButton::toggled, this,
          [this](bool checked) { OutputClick(NoSoundRadioButton, SoundOutputNone, checked); });
}

std::string TSoundSystemPropertyEditorFrame::GetFrameCaption() { return LoadResString(SSoundsystemCaption); }

TSoundSystemProperties* TSoundSystemPropertyEditorFrame::Edited() const {
  return dynamic_cast<TSoundSystemProperties*>(Properties());
}

// Only the button being switched on stores its type. Going from the device to no sound also
// reports false for the device button; if that were stored too, the result would depend on which
// signal came last. The button itself is not used.
void TSoundSystemPropertyEditorFrame::OutputClick(QRadioButton*, std::int32_t outputType, bool checked) {
  if (checked && Edited()) Edited()->OutputType = outputType;
}

// Showing the settings does not change them. A stored type 2 checks the device button and stays 2,
// because only OutputClick writes the type, and clicking a button that is already checked emits no
// toggled signal. Choosing no sound and then the device again stores type 1.
void TSoundSystemPropertyEditorFrame::UpdateControls() {
  TSoundSystemProperties* edited = Edited();
  if (!edited) return;
  SetCheckBoxCheckedQuiet(AutoDetectCheckBox, edited->AutoDetect);
  // Two stored types share one button, so the comparison has to name both; testing only the one
  // the button writes would leave it unchecked for the other.
  const bool device = edited->OutputType == SoundOutputMultimedia || edited->OutputType == SoundOutputDirectSound;
  SetRadioButtonCheckedQuiet(DeviceRadioButton, device);
  SetRadioButtonCheckedQuiet(NoSoundRadioButton, edited->OutputType == SoundOutputNone);
  UpdateEnabling();
}

void TSoundSystemPropertyEditorFrame::UpdateEnabling() {
  // Only the enabled state changes here, so the checked button is still the same one when the
  // automatic choice is switched off again.
  SetControlEnabledRecursive(OutputPanel, !AutoDetectCheckBox->isChecked());
}

void InitializeSoundSystemPropertyEditorFrame() { RegisterClass(ClassOf<TSoundSystemPropertyEditorFrame>()); }

void FinalizeSoundSystemPropertyEditorFrame() { UnRegisterClass(ClassOf<TSoundSystemPropertyEditorFrame>()); }
