/*
 * Builds the thumbnail option page and keeps its controls and a TThumbnailProperties object in
 * step. UpdateControls copies the settings into the controls; from then on each change handler
 * writes its value straight back, with no separate apply step here. Edited supplies the settings
 * and may give null, so the handlers test it before they store. Two flags steer the spin edits:
 * FUpdating mutes their handlers during a fill, and FInRatioChange stops width and height from
 * recomputing each other in turn. The expert check box decides which of the two size panels is
 * enabled.
 */
#include "views/options/SlideShowPropertiesCustomThumbnailFrameUnit.h"

#include "browser/widgets/VantoSpinEdit.h"
#include "framework/Localizer.h"
#include "framework/ui/ControlTools.h"
#include "framework/vcl/ClassRegistry.h"
#include "slideshow/ThumbnailProperties.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

constexpr TResourceString SThumbCaption{"SlideShowPropertiesCustomThumbnailFrameUnit.SThumbCaption", "Thumbnails"};
constexpr TResourceString SThumbSizeGroup{"SlideShowPropertiesCustomThumbnailFrameUnit.SThumbSizeGroup", " Größe: "};
constexpr TResourceString SThumbSize{"SlideShowPropertiesCustomThumbnailFrameUnit.SThumbSize", "Größe:"};
constexpr TResourceString SThumbExpert{"SlideShowPropertiesCustomThumbnailFrameUnit.SThumbExpert",
                                       "Experteneinstellungen"};
constexpr TResourceString SThumbWidth{"SlideShowPropertiesCustomThumbnailFrameUnit.SThumbWidth", "Breite:"};
constexpr TResourceString SThumbHeight{"SlideShowPropertiesCustomThumbnailFrameUnit.SThumbHeight", "Höhe:"};
constexpr TResourceString SThumbPixel{"SlideShowPropertiesCustomThumbnailFrameUnit.SThumbPixel", "Pixel"};
constexpr TResourceString SThumbKeepRatio{"SlideShowPropertiesCustomThumbnailFrameUnit.SThumbKeepRatio",
                                          "Verhältnis beibehalten"};
constexpr TResourceString SThumbCompressionGroup{"SlideShowPropertiesCustomThumbnailFrameUnit.SThumbCompressionGroup",
                                                 " Komprimierung: "};
constexpr TResourceString SThumbCompressionNote{
    "SlideShowPropertiesCustomThumbnailFrameUnit.SThumbCompressionNote",
    "Die Thumbnails werden intern als kleine JPEG-Bilder gespeichert. Daher können Sie wie bei normalen JPEG-Bildern "
    "die Komprimierung und andere Bildformatparameter einstellen.\nJe stärker die Komprimierung, desto weniger "
    "Speicherplatz wird für die Vorschau verwendet, aber desto schlechter ist auch die Bildqualität."};
constexpr TResourceString SThumbCompressionButton{
    "SlideShowPropertiesCustomThumbnailFrameUnit.SThumbCompressionButton", "Komprimierungsparameter einstellen"};

QString ThumbText(const TResourceString& text) { return QString::fromStdString(LoadResString(text)); }

// The label is placed by hand, without a layout, so adjustSize has to fit it to the translated
// text. It returns the label with its parent as owner.
QLabel* NewThumbLabel(const TResourceString& text, QWidget* parent, int x, int y) {
  auto* label = new QLabel(ThumbText(text), parent);
  label->move(x, y);
  label->adjustSize();
  return label;
}

// Each spin edit of the page comes from here, so the lengths and both ratio parts share the range
// 1 to 999. A different range for one of them has to be set after the call.
TVantoSpinEdit* NewThumbSpinEdit(QWidget* parent, const char* name, int x, int y) {
  auto* edit = new TVantoSpinEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(x, y, 56, 22);
  edit->SetMinValue(1);
  edit->SetMaxValue(999);
  return edit;
}

// The edit holds a floating-point value while the settings store whole numbers. lround takes
// halves away from zero, so 99.5 is stored as 100, where a plain cast would give 99.
std::int32_t ThumbSpinValue(TJvSpinEdit* edit) { return static_cast<std::int32_t>(std::lround(edit->GetValue())); }

}  // namespace

// Creates the controls at fixed positions first and connects them last. The order matters: the
// handlers use controls such as KeepRatioCheckBox and HeightEdit, which have to exist before a
// change can arrive. The page shows no settings until UpdateControls runs.
TCustomThumbnailPropertyEditorFrame::TCustomThumbnailPropertyEditorFrame(QWidget* parent)
    : TPropertyEditorFrame(parent) {
  resize(438, 303);
  SetHelpContext(HelpContext);
  SizeGroupBox = new QGroupBox(ThumbText(SThumbSizeGroup), this);
  SizeGroupBox->setObjectName("SizeGroupBox");
  SizeGroupBox->setGeometry(8, 8, 422, 132);
  SimplePanel = new QWidget(SizeGroupBox);
  SimplePanel->setObjectName("SimplePanel");
  SimplePanel->setGeometry(12, 20, 398, 26);
  SizeLabel = NewThumbLabel(SThumbSize, SimplePanel, 16, 4);
  SizeEdit = NewThumbSpinEdit(SimplePanel, "SizeEdit", 76, 1);
  // The check box belongs to the group box and not to either panel, so disabling a panel never
  // disables the switch between them.
  ExpertCheckBox = new QCheckBox(ThumbText(SThumbExpert), SizeGroupBox);
  ExpertCheckBox->setObjectName("ExpertCheckBox");
  ExpertCheckBox->setGeometry(12, 48, 398, 20);
  ExpertPanel = new QWidget(SizeGroupBox);
  ExpertPanel->setObjectName("ExpertPanel");
  ExpertPanel->setGeometry(12, 70, 398, 58);
  WidthLabel = NewThumbLabel(SThumbWidth, ExpertPanel, 16, 4);
  WidthEdit = NewThumbSpinEdit(ExpertPanel, "WidthEdit", 76, 1);
  WidthPixelLabel = NewThumbLabel(SThumbPixel, ExpertPanel, 136, 4);
  HeightLabel = NewThumbLabel(SThumbHeight, ExpertPanel, 16, 32);
  HeightEdit = NewThumbSpinEdit(ExpertPanel, "HeightEdit", 76, 29);
  HeightPixelLabel = NewThumbLabel(SThumbPixel, ExpertPanel, 136, 32);
  KeepRatioCheckBox = new QCheckBox(ThumbText(SThumbKeepRatio), ExpertPanel);
  KeepRatioCheckBox->setObjectName("KeepRatioCheckBox");
  KeepRatioCheckBox->setGeometry(210, 2, 188, 20);
  RatioXLabel = new QLabel(QStringLiteral("x:"), ExpertPanel);
  RatioXLabel->setGeometry(226, 32, 14, 18);
  RatioXEdit = NewThumbSpinEdit(ExpertPanel, "RatioXEdit", 242, 29);
  RatioYLabel = new QLabel(QStringLiteral("y:"), ExpertPanel);
  RatioYLabel->setGeometry(306, 32, 14, 18);
  RatioYEdit = NewThumbSpinEdit(ExpertPanel, "RatioYEdit", 322, 29);
  CompressionGroupBox = new QGroupBox(ThumbText(SThumbCompressionGroup), this);
  CompressionGroupBox->setObjectName("CompressionGroupBox");
  CompressionGroupBox->setGeometry(8, 146, 422, 150);
  CompressionNoteLabel = new QLabel(ThumbText(SThumbCompressionNote), CompressionGroupBox);
  CompressionNoteLabel->setWordWrap(true);
  CompressionNoteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  CompressionNoteLabel->setGeometry(12, 20, 398, 90);
  CompressionButton = new QPushButton(ThumbText(SThumbCompressionButton), CompressionGroupBox);
  CompressionButton->setObjectName("CompressionButton");
  CompressionButton->setGeometry(12, 116, 240, 25);
  // The positions given above suit one set of text widths only. The columns are aligned here,
  // after every label has its translated text and its size.
  AlignControlColumns(MakeControlArray({SizeLabel, SizeEdit}));
  AlignControlColumnGroups({MakeControlArray({WidthLabel, HeightLabel}), MakeControlArray({WidthEdit, HeightEdit}),
                            MakeControlArray({WidthPixelLabel, HeightPixelLabel})});

  // The size is independent of width and height: a change here stores Size alone. A value set by
  // UpdateControls is ignored through FUpdating, since it has just come from the settings.
  SizeEdit->OnChange = [this](TJvSpinEdit* edit) {
    if (!FUpdating && Edited()) Edited()->Size = ThumbSpinValue(edit);
  };
  WidthEdit->OnChange = [this](TJvSpinEdit* edit) { WidthChange(edit); };
  HeightEdit->OnChange = [this](TJvSpinEdit* edit) { HeightChange(edit); };
  // A new ratio part is only stored. Width and height keep their values until one of them is
  // edited, and that edit then uses the new ratio.
  RatioXEdit->OnChange = [this](TJvSpinEdit* edit) {
    if (!FUpdating && Edited()) Edited()->RatioX = ThumbSpinValue(edit);
  };
  RatioYEdit->OnChange = [this](TJvSpinEdit* edit) {
    if (!FUpdating && Edited()) Edited()->RatioY = ThumbSpinValue(edit);
  };
  // This handler does not look at FUpdating, so a fill must not reach it. The panels follow the
  // check box even when there are no settings to store to.
  connect(ExpertCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    if (Edited()) Edited()->Expert = checked;
    UpdateEnabling();
  });
  // Ticking the box leaves the present width and height alone; the ratio takes effect with the
  // next change of either one.
  connect(KeepRatioCheckBox, &QCheckBox::toggled, this, [this](bool checked) {
    if (Edited()) Edited()->KeepRatio = checked;
  });
  connect(CompressionButton, &QPushButton::clicked, this, [this] { CompressionButtonClick(); });
}

std::string TCustomThumbnailPropertyEditorFrame::GetFrameCaption() { return LoadResString(SThumbCaption); }

// The cast gives null when no properties are set as well as when they are of another type, so
// callers need only one test.
TThumbnailProperties* TCustomThumbnailPropertyEditorFrame::Edited() const {
  return dynamic_cast<TThumbnailProperties*>(Properties());
}

// Stores the width and, with the ratio kept, derives the height from it. With a ratio of 4 to 3, a
// width of 200 gives 200 * 3 / 4 = 150.
void TCustomThumbnailPropertyEditorFrame::WidthChange(TJvSpinEdit* edit) {
  TThumbnailProperties* edited = Edited();
  if (FUpdating || !edited) return;
  edited->SetThumbnailWidth(ThumbSpinValue(edit));
  if (FInRatioChange || !KeepRatioCheckBox->isChecked()) return;
  // A stored ratio of 0 has no height for the width: the height stays.
  if (edited->RatioX <= 0) return;
  // Setting the height can bring control back through HeightChange, which then stores its value
  // and stops at this flag. Without it, rounding would alter what the user typed: at 3 to 2, a
  // width of 100 gives the height 66, and 66 would give the width 99.
  FInRatioChange = true;
  try {
    // The product is formed in 64 bits so that it cannot overflow, and multiplied before dividing
    // so that only the final result loses its fraction.
    HeightEdit->SetValue(static_cast<long double>(std::int64_t{edited->Width} * edited->RatioY / edited->RatioX));
  } catch (...) {
    // The flag must be cleared on failure too, or later edits would no longer adjust the other
    // length.
    FInRatioChange = false;
    throw;
  }
  FInRatioChange = false;
}

// Mirror of WidthChange: the height leads and the width follows. With 4 to 3, a height of 150
// gives 150 * 4 / 3 = 200. Here RatioY is the divisor, so it is the part that must be above 0.
void TCustomThumbnailPropertyEditorFrame::HeightChange(TJvSpinEdit* edit) {
  TThumbnailProperties* edited = Edited();
  if (FUpdating || !edited) return;
  edited->SetThumbnailHeight(ThumbSpinValue(edit));
  if (FInRatioChange || !KeepRatioCheckBox->isChecked()) return;
  if (edited->RatioY <= 0) return;
  FInRatioChange = true;
  try {
    WidthEdit->SetValue(static_cast<long double>(std::int64_t{edited->Height} * edited->RatioX / edited->RatioY));
  } catch (...) {
    FInRatioChange = false;
    throw;
  }
  FInRatioChange = false;
}

// Exactly one of the panels is enabled at a time. The values of the disabled one stay in the
// controls and in the settings.
void TCustomThumbnailPropertyEditorFrame::UpdateEnabling() {
  const bool expert = ExpertCheckBox->isChecked();
  SetControlEnabledRecursive(ExpertPanel, expert);
  SetControlEnabledRecursive(SimplePanel, !expert);
}

void TCustomThumbnailPropertyEditorFrame::UpdateControls() {
  TThumbnailProperties* edited = Edited();
  if (!edited) return;
  // Without the flag, filling the width could recompute the height from the ratio and overwrite
  // the stored height before it is read two lines further on.
  FUpdating = true;
  try {
    SizeEdit->SetValue(edited->Size);
    WidthEdit->SetValue(edited->Width);
    HeightEdit->SetValue(edited->Height);
    RatioXEdit->SetValue(edited->RatioX);
    RatioYEdit->SetValue(edited->RatioY);
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
  // The check box handlers do not test FUpdating, hence the quiet setters. UpdateEnabling is then
  // called directly to bring the panels in line.
  SetCheckBoxCheckedQuiet(ExpertCheckBox, edited->Expert);
  SetCheckBoxCheckedQuiet(KeepRatioCheckBox, edited->KeepRatio);
  UpdateEnabling();
}

void TCustomThumbnailPropertyEditorFrame::CompressionButtonClick() {
  // A click does nothing when there are no settings or they have no JPEG writer.
  if (TThumbnailProperties* edited = Edited(); edited && edited->JpegSaver()) edited->JpegSaver()->EditOptions(0);
}

void InitializeSlideShowPropertiesCustomThumbnailFrame() {
  RegisterClass(ClassOf<TCustomThumbnailPropertyEditorFrame>());
}

// Counterpart of the registration above; the two are to be called as a pair.
void FinalizeSlideShowPropertiesCustomThumbnailFrame() {
  UnRegisterClass(ClassOf<TCustomThumbnailPropertyEditorFrame>());
}
