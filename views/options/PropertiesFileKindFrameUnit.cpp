/*
 * Edits which file types the catalog shows, kept as a bit mask in Kinds and a text of the user's
 * own extensions. Each check box stands for one bit; toggling it runs KindClick, which changes the
 * bit at once and then updates which controls are enabled. UpdateControls goes the other way, from
 * the settings to the controls, and ends in the same UpdateEnabling.
 */
#include "views/options/PropertiesFileKindFrameUnit.h"

#include "framework/Localizer.h"
#include "framework/ui/ControlTools.h"
#include "framework/vcl/ClassRegistry.h"
#include "views/settings/FileKindProperties.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr TResourceString SFileKindCaption{"PropertiesFileKindFrameUnit.SFileKindCaption", "Dateitypenauswahl"};
constexpr TResourceString SFileKindGroup{"PropertiesFileKindFrameUnit.SFileKindGroup", " Dateitypen - Auswahl"};
constexpr TResourceString SFileKindNote{
    "PropertiesFileKindFrameUnit.SFileKindNote",
    "Hier können Sie die Dateitypen wählen, die Ihnen in der Katalogansicht dargestellt werden sollen."};
constexpr TResourceString SFileKindAll{"PropertiesFileKindFrameUnit.SFileKindAll", "Alle"};
constexpr TResourceString SFileKindPictures{"PropertiesFileKindFrameUnit.SFileKindPictures", "Bilder"};
constexpr TResourceString SFileKindSounds{"PropertiesFileKindFrameUnit.SFileKindSounds", "Sounds"};
constexpr TResourceString SFileKindOwn{"PropertiesFileKindFrameUnit.SFileKindOwn", "Eigene"};
constexpr TResourceString SFileKindExample{"PropertiesFileKindFrameUnit.SFileKindExample", "z.B. *.jpg;*.bmp"};

QString FileKindText(const TResourceString& text) { return QString::fromStdString(LoadResString(text)); }

}  // namespace

// The nesting of the panels matters: KindPanel holds everything that the check box for all files
// overrides, and OwnPanel inside it holds what depends on the box for own extensions.
// UpdateEnabling switches whole panels on this basis.
TPropertiesFileKindEditorFrame::TPropertiesFileKindEditorFrame(QWidget* parent) : TPropertyEditorFrame(parent) {
  resize(387, 174);
  GroupBox1 = new QGroupBox(FileKindText(SFileKindGroup), this);
  GroupBox1->setGeometry(8, 8, 371, 158);
  NoteLabel = new QLabel(FileKindText(SFileKindNote), GroupBox1);
  NoteLabel->setWordWrap(true);
  NoteLabel->setGeometry(12, 20, 347, 32);
  AllCheckBox = new QCheckBox(FileKindText(SFileKindAll), GroupBox1);
  AllCheckBox->setObjectName("AllCheckBox");
  AllCheckBox->setGeometry(12, 56, 200, 20);
  KindPanel = new QWidget(GroupBox1);
  KindPanel->setObjectName("KindPanel");
  KindPanel->setGeometry(12, 78, 347, 74);
  PicturesCheckBox = new QCheckBox(FileKindText(SFileKindPictures), KindPanel);
  PicturesCheckBox->setObjectName("PicturesCheckBox");
  PicturesCheckBox->setGeometry(0, 0, 200, 20);
  SoundsCheckBox = new QCheckBox(FileKindText(SFileKindSounds), KindPanel);
  SoundsCheckBox->setObjectName("SoundsCheckBox");
  SoundsCheckBox->setGeometry(0, 22, 200, 20);
  OwnCheckBox = new QCheckBox(FileKindText(SFileKindOwn), KindPanel);
  OwnCheckBox->setObjectName("OwnCheckBox");
  OwnCheckBox->setGeometry(0, 44, 80, 20);
  OwnPanel = new QWidget(KindPanel);
  OwnPanel->setObjectName("OwnPanel");
  OwnPanel->setGeometry(84, 44, 263, 24);
  OwnExtensionsEdit = new QLineEdit(OwnPanel);
  OwnExtensionsEdit->setObjectName("OwnExtensionsEdit");
  OwnExtensionsEdit->setGeometry(0, 0, 150, 22);
  ExampleLabel = new QLabel(FileKindText(SFileKindExample), OwnPanel);
  ExampleLabel->setGeometry(156, 3, 107, 18);

  connect(AllCheckBox, &QCheckBox::toggled, this, [this](bool checked) { KindClick(fkAllFiles, checked); });
  connect(PicturesCheckBox, &QCheckBox::toggled, this, [this](bool checked) { KindClick(fkPictureFiles, checked); });
  connect(SoundsCheckBox, &QCheckBox::toggled, this, [this](bool checked) { KindClick(fkSoundFiles, checked); });
  connect(OwnCheckBox, &QCheckBox::toggled, this, [this](bool checked) { KindClick(fkOwnExtensions, checked); });
  // The text is stored at every keystroke, exactly as typed and without a check of the patterns.
  connect(OwnExtensionsEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (Edited()) Edited()->OwnExtensions = text.toStdString();
  });
}

std::string TPropertiesFileKindEditorFrame::GetFrameCaption() { return LoadResString(SFileKindCaption); }

// Gives nullptr when there are no settings or they are of another class. The handlers then store
// nothing.
TFileKindProperties* TPropertiesFileKindEditorFrame::Edited() const {
  return dynamic_cast<TFileKindProperties*>(Properties());
}

// Sets or clears one bit and leaves the others alone: with Kinds at 5, checking bit 2 gives 7, and
// unchecking bit 4 then gives 3. The casts bring the int results of the bit operators back to
// eight bits.
void TPropertiesFileKindEditorFrame::KindClick(std::uint8_t bit, bool checked) {
  if (TFileKindProperties* edited = Edited())
    edited->Kinds = checked ? std::uint8_t(edited->Kinds | bit) : std::uint8_t(edited->Kinds & ~bit);
  // Runs for every box, even without settings, as two of the boxes decide what is enabled.
  UpdateEnabling();
}

// Only enables and disables; the ticks and bits of the single kinds survive while all files are
// chosen and count again afterwards.
void TPropertiesFileKindEditorFrame::UpdateEnabling() {
  const bool all = AllCheckBox->isChecked();
  SetControlEnabledRecursive(KindPanel, !all);
  // Must follow the call for KindPanel, which contains OwnPanel and would enable it along with the
  // rest. With both boxes unchecked, the first call enables the edit field and this one disables
  // it again.
  SetControlEnabledRecursive(OwnPanel, !all && OwnCheckBox->isChecked());
}

void TPropertiesFileKindEditorFrame::UpdateControls() {
  TFileKindProperties* edited = Edited();
  // Without settings the controls keep their last state.
  if (!edited) return;
  SetCheckBoxCheckedQuiet(AllCheckBox, edited->Kinds & fkAllFiles);
  SetCheckBoxCheckedQuiet(PicturesCheckBox, edited->Kinds & fkPictureFiles);
  SetCheckBoxCheckedQuiet(SoundsCheckBox, edited->Kinds & fkSoundFiles);
  SetCheckBoxCheckedQuiet(OwnCheckBox, edited->Kinds & fkOwnExtensions);
  SetEditTextQuiet(OwnExtensionsEdit, edited->OwnExtensions);
  // The enabling depends on two of the boxes, so it is worked out after all of them have their new
  // state.
  UpdateEnabling();
}

void InitializePropertiesFileKindFrame() { RegisterClass(ClassOf<TPropertiesFileKindEditorFrame>()); }

void FinalizePropertiesFileKindFrame() { UnRegisterClass(ClassOf<TPropertiesFileKindEditorFrame>()); }
