/*
 * Edits a TThumbnailCachingProperties object: a check box for caching, two radio buttons for the
 * place and an edit for the cache folder. The handlers write each change straight into the
 * settings. UpdateEnabling then derives which controls are usable from the state of the buttons
 * alone, not from the settings. UpdateControls fills the controls quietly, so no handler runs, and
 * must therefore call UpdateEnabling itself at the end.
 */
#include "views/options/PropertiesThumbnailCachingEditorFrameUnit.h"

#include "framework/Localizer.h"
#include "framework/ui/ControlTools.h"
#include "framework/vcl/ClassRegistry.h"
#include "views/settings/ThumbnailCachingProperties.h"
#include "views/widgets/VETDirectoryEdit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

namespace {

constexpr TResourceString SCachingCaption{"PropertiesThumbnailCachingEditorFrameUnit.SCachingCaption",
                                          "Thumbnail - Caching"};
constexpr TResourceString SCachingGroup{"PropertiesThumbnailCachingEditorFrameUnit.SCachingGroup",
                                        " Thumbnail - Caching "};
constexpr TResourceString SCachingNote{
    "PropertiesThumbnailCachingEditorFrameUnit.SCachingNote",
    "Wenn Sie Thumbnail-Caching aktivieren, kann das den Arbeitsablauf stark beschleunigen. Dazu müssen jedoch "
    "zusätzliche Daten auf der Festplatte abgelegt werden."};
constexpr TResourceString SCachingActive{"PropertiesThumbnailCachingEditorFrameUnit.SCachingActive",
                                         "Thumbnail-Caching aktiv"};
constexpr TResourceString SCachingPlaceGroup{"PropertiesThumbnailCachingEditorFrameUnit.SCachingPlaceGroup",
                                             " Speicherort der Thumbnail - Daten "};
constexpr TResourceString SCachingPerFolder{"PropertiesThumbnailCachingEditorFrameUnit.SCachingPerFolder",
                                            "Dateien in den jeweiligen Ordner speichern"};
constexpr TResourceString SCachingCollected{"PropertiesThumbnailCachingEditorFrameUnit.SCachingCollected",
                                            "Dateien gesammelt speichern"};

// Converts from UTF-8, as the umlauts in the note require.
QString CachingText(const TResourceString& text) { return QString::fromStdString(LoadResString(text)); }

}  // namespace

TPropertiesThumbnailCachingEditorFrame::TPropertiesThumbnailCachingEditorFrame(QWidget* parent)
    : TPropertyEditorFrame(parent) {
  resize(402, 196);
  GroupBox1 = new QGroupBox(CachingText(SCachingGroup), this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(8, 8, 386, 92);
  NoteLabel = new QLabel(CachingText(SCachingNote), GroupBox1);
  NoteLabel->setWordWrap(true);
  NoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  NoteLabel->setGeometry(12, 20, 362, 46);
  CachingCheckBox = new QCheckBox(CachingText(SCachingActive), GroupBox1);
  CachingCheckBox->setObjectName("CachingCheckBox");
  CachingCheckBox->setGeometry(12, 68, 362, 20);
  GroupBox2 = new QGroupBox(CachingText(SCachingPlaceGroup), this);
  GroupBox2->setObjectName("GroupBox2");
  GroupBox2->setGeometry(8, 104, 386, 90);
  // Both radio buttons have GroupBox2 as parent, and Qt lets only one button of a common parent be
  // checked at a time.
  PerFolderRadioButton = new QRadioButton(CachingText(SCachingPerFolder), GroupBox2);
  PerFolderRadioButton->setObjectName("PerFolderRadioButton");
  PerFolderRadioButton->setGeometry(12, 18, 362, 20);
  CollectedRadioButton = new QRadioButton(CachingText(SCachingCollected), GroupBox2);
  CollectedRadioButton->setObjectName("CollectedRadioButton");
  CollectedRadioButton->setGeometry(12, 40, 362, 20);
  FolderEdit = new TVETDirectoryEdit(GroupBox2);
  FolderEdit->setObjectName("FolderEdit");
  FolderEdit->setGeometry(30, 62, 344, 22);

  connect(CachingCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    if (Edited()) Edited()->CachingActive = checked;
    // Runs even without a settings object, so the controls stay consistent with the check box.
    UpdateEnabling();
  });
  // One connection covers both buttons: choosing CollectedRadioButton unchecks this one, which
  // fires toggled with false and stores 0.
  connect(PerFolderRadioButton, &QRadioButton::toggled, this, [this](bool checked) {
    if (Edited()) Edited()->StorePerFolder = checked ? 1 : 0;
    UpdateEnabling();
  });
  FolderEdit->OnChange = [this](TVETDirectoryEdit* edit) {
    if (Edited()) Edited()->CacheFolder = edit->GetDirectory();
  };
}

std::string TPropertiesThumbnailCachingEditorFrame::GetFrameCaption() { return LoadResString(SCachingCaption); }

// Yields nullptr for a missing settings object or one of another type; the handlers then store
// nothing.
TThumbnailCachingProperties* TPropertiesThumbnailCachingEditorFrame::Edited() const {
  return dynamic_cast<TThumbnailCachingProperties*>(Properties());
}

void TPropertiesThumbnailCachingEditorFrame::UpdateEnabling() {
  // The order matters. Enabling the group recursively also enables FolderEdit, so the next step
  // has to disable it again when the data goes into each folder. With caching off the first step
  // has already disabled everything in the group, and the second must not run, or it could enable
  // the folder edit again.
  SetControlEnabledRecursive(GroupBox2, CachingCheckBox->isChecked());
  if (CachingCheckBox->isChecked()) SetControlEnabledRecursive(FolderEdit, !PerFolderRadioButton->isChecked());
}

void TPropertiesThumbnailCachingEditorFrame::UpdateControls() {
  TThumbnailCachingProperties* edited = Edited();
  if (!edited) return;
  SetCheckBoxCheckedQuiet(CachingCheckBox, edited->CachingActive);
  // Only the value 1 means storage per folder; 0 and any other number show as collected. Such a
  // number stays stored as it is until the user switches the buttons.
  SetRadioButtonCheckedQuiet(PerFolderRadioButton, edited->StorePerFolder == 1);
  // Set explicitly as well, so that one of the two buttons is checked whatever the stored value
  // is.
  SetRadioButtonCheckedQuiet(CollectedRadioButton, edited->StorePerFolder != 1);
  // Quiet like the setters above, so that OnChange does not write the folder back.
  FolderEdit->SetDirectoryQuiet(edited->CacheFolder);
  UpdateEnabling();
}

// Pairs with FinalizePropertiesThumbnailCachingEditorFrame, which removes the class from the
// registry again.
void InitializePropertiesThumbnailCachingEditorFrame() {
  RegisterClass(ClassOf<TPropertiesThumbnailCachingEditorFrame>());
}

void FinalizePropertiesThumbnailCachingEditorFrame() {
  UnRegisterClass(ClassOf<TPropertiesThumbnailCachingEditorFrame>());
}
