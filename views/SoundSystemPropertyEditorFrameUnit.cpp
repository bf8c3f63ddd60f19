/*
 * Builds the option page for the sound output and keeps it in step with a TSoundSystemProperties.
 * User changes go straight into the settings object: the check box writes AutoDetect, the radio
 * buttons write OutputType through OutputClick. UpdateControls goes the other way and fills the
 * controls from the object. UpdateEnabling runs after a change of the check box and after a
 * refresh, and turns the output choice off while automatic detection is checked.
 */
#include "views/SoundSystemPropertyEditorFrameUnit.h"

#include "framework/Localizer.h"
#include "framework/ui/ControlTools.h"
#include "framework/vcl/ClassRegistry.h"
#include "views/SoundSystemProperties.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace {

constexpr TResourceString SSoundsystemCaption{"SoundSystemPropertyEditorFrameUnit.SSoundsystemCaption", "Soundsystem"};
constexpr TResourceString SSoundsystemGroup{"SoundSystemPropertyEditorFrameUnit.SSoundsystemGroup", " Soundsystem: "};
constexpr TResourceString SSoundAutoDetect{"SoundSystemPropertyEditorFrameUnit.SSoundAutoDetect",
                                           "besten Ausgabemodus automatisch ermitteln"};
constexpr TResourceString SSoundOutputLabel{"SoundSystemPropertyEditorFrameUnit.SSoundOutputLabel",
                                            "Soundausgabemodus:"};
constexpr TResourceString SSoundNoSound{"SoundSystemPropertyEditorFrameUnit.SSoundNoSound", "Kein Sound"};
constexpr TResourceString SSoundRestartNote{
    "SoundSystemPropertyEditorFrameUnit.SSoundRestartNote",
    "Bitte beachten Sie, dass sich Änderungen des Ausgabemodus erst nach dem Neustart der Anwendung auswirken."};

}  // namespace

TSoundSystemPropertyEditorFrame::TSoundSystemPropertyEditorFrame(QWidget* parent) : TPropertyEditorFrame(parent) {
  resize(300, 248);
  SetHelpContext(HelpContext);
  GroupBox1 = new QGroupBox(QString::fromStdString(LoadResString(SSoundsystemGroup)), this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(8, 8, 284, 232);
  AutoDetectCheckBox = new QCheckBox(QString::fromStdString(LoadResString(SSoundAutoDetect)), GroupBox1);
  AutoDetectCheckBox->setObjectName("AutoDetectCheckBox");
  AutoDetectCheckBox->setGeometry(12, 24, 260, 20);
  // The three radio buttons have this panel as their parent, so Qt treats them as one exclusive
  // group and UpdateEnabling can switch them together with their label in one call.
  OutputPanel = new QWidget(GroupBox1);
  OutputPanel->setObjectName("OutputPanel");
  OutputPanel->setGeometry(12, 52, 260, 100);
  OutputLabel = new QLabel(QString::fromStdString(LoadResString(SSoundOutputLabel)), OutputPanel);
  OutputLabel->setGeometry(0, 0, 260, 18);
  // The output types keep their stored numbers; the sound system maps them
  // to its outputs.
  DirectSoundRadioButton = new QRadioButton(QStringLiteral("DirectSound"), OutputPanel);
  DirectSoundRadioButton->setObjectName("DirectSoundRadioButton");
  DirectSoundRadioButton->setGeometry(16, 22, 240, 20);
  MultimediaRadioButton = new QRadioButton(QStringLiteral("Windows Multimedia"), OutputPanel);
  MultimediaRadioButton->setObjectName("MultimediaRadioButton");
  MultimediaRadioButton->setGeometry(16, 46, 240, 20);
  NoSoundRadioButton = new QRadioButton(QString::fromStdString(LoadResString(SSoundNoSound)), OutputPanel);
  NoSoundRadioButton->setObjectName("NoSoundRadioButton");
  NoSoundRadioButton->setGeometry(16, 70, 240, 20);
  NoteLabel = new QLabel(QString::fromStdString(LoadResString(SSoundRestartNote)), GroupBox1);
  NoteLabel->setWordWrap(true);
  NoteLabel->setGeometry(12, 160, 260, 60);

  // The panel follows the check box even when there is no settings object to write to.
  connect(AutoDetectCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    if (Edited()) Edited()->AutoDetect = checked;
    UpdateEnabling();
  });
  // Moving from one radio button to another raises toggled twice, once for the button going off
  // and once for the one going on, so checked is passed along for OutputClick to tell them apart.
  connect(DirectSoundRadioButton, &QRadioButton::toggled, this,
          [this](bool checked) { OutputClick(DirectSoundRadioButton, SoundOutputDirectSound, checked); });
  connect(MultimediaRadioButton, &QRadioButton::toggled, this,
          [this](bool checked) { OutputClick(MultimediaRadioButton, SoundOutputMultimedia, checked); });
  connect(NoSoundRadioButton, &QRadioButton::toggled, this,
          [this](bool checked) { OutputClick(NoSoundRadioButton, SoundOutputNone, checked); });
}

std::string TSoundSystemPropertyEditorFrame::GetFrameCaption() { return LoadResString(SSoundsystemCaption); }

TSoundSystemProperties* TSoundSystemPropertyEditorFrame::Edited() const {
  return dynamic_cast<TSoundSystemProperties*>(Properties());
}

// Stores the type only for the button going on. Without the test of checked, the button going off
// would store its type as well, and the result would depend on the order of the two signals.
void TSoundSystemPropertyEditorFrame::OutputClick(QRadioButton*, std::int32_t outputType, bool checked) {
  if (checked && Edited()) Edited()->OutputType = outputType;
}

void TSoundSystemPropertyEditorFrame::UpdateControls() {
  TSoundSystemProperties* edited = Edited();
  if (!edited) return;
  SetCheckBoxCheckedQuiet(AutoDetectCheckBox, edited->AutoDetect);
  // An OutputType that equals none of the three constants passes false for all three buttons; the
  // stored number itself stays as it is.
  SetRadioButtonCheckedQuiet(DirectSoundRadioButton, edited->OutputType == SoundOutputDirectSound);
  SetRadioButtonCheckedQuiet(MultimediaRadioButton, edited->OutputType == SoundOutputMultimedia);
  SetRadioButtonCheckedQuiet(NoSoundRadioButton, edited->OutputType == SoundOutputNone);
  // Called outright because Qt raises toggled only when the state changes: if the box was already
  // clear and AutoDetect is false, no signal would come to set the panel.
  UpdateEnabling();
}

// Disabling the panel leaves OutputType untouched, so the manual choice still stands when
// automatic detection is unchecked again.
void TSoundSystemPropertyEditorFrame::UpdateEnabling() {
  SetControlEnabledRecursive(OutputPanel, !AutoDetectCheckBox->isChecked());
}

void InitializeSoundSystemPropertyEditorFrame() { RegisterClass(ClassOf<TSoundSystemPropertyEditorFrame>()); }

void FinalizeSoundSystemPropertyEditorFrame() { UnRegisterClass(ClassOf<TSoundSystemPropertyEditorFrame>()); }
