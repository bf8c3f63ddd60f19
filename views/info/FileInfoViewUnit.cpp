/*
 * Fills a read-only panel with the facts of the current object's file and its EXIF capture date.
 * The constructor builds two group boxes with rows at fixed heights; ShowSelection later empties
 * the fields, fills those that apply and ends in UpdateHintsAndColumns, which renews the tooltips
 * and spreads each row's controls horizontally. The free functions turn a size, attribute bits or
 * an EXIF text into display values without touching a widget. sizeHint measures with the same
 * functions, so the reserved room follows the texts really shown.
 */
#include "views/info/FileInfoViewUnit.h"

#include "framework/DateTimeTools.h"
#include "framework/FileNameInt.h"
#include "framework/FilenameTools.h"
#include "framework/Localizer.h"
#include "framework/Plugins.h"
#include "framework/ui/ControlTools.h"
#include "pictures/ExifMetaData.h"
#include "pictures/FileInfoMetaData.h"
#include "pictures/MetaDataInt.h"
#include "pictures/MetaDataTexts.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/TextInterfaces.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

#include <algorithm>
#include <initializer_list>

namespace {

constexpr TResourceString SFileInfoCaption{"FileInfoViewUnit.SFileInfoCaption", "Datei - Informationen"};
constexpr TResourceString SFileInfoDescription{"FileInfoViewUnit.SFileInfoDescription",
                                               "Auswertung der Datei - Informationen "};
constexpr TResourceString SFileInfoFileGroup{"FileInfoViewUnit.SFileInfoFileGroup", " Datei - Attribute: "};
constexpr TResourceString SFileInfoFileName{"FileInfoViewUnit.SFileInfoFileName", "Dateiname:"};
constexpr TResourceString SFileInfoCreatedOn{"FileInfoViewUnit.SFileInfoCreatedOn", "Erstellung am:"};
constexpr TResourceString SFileInfoAt{"FileInfoViewUnit.SFileInfoAt", "um:"};
constexpr TResourceString SFileInfoFileSize{"FileInfoViewUnit.SFileInfoFileSize", "Dateigröße:"};
constexpr TResourceString SFileInfoAttributes{"FileInfoViewUnit.SFileInfoAttributes", "Attribute:"};
constexpr TResourceString SFileInfoExifGroup{"FileInfoViewUnit.SFileInfoExifGroup", " Exif - Daten "};
constexpr TResourceString SFileInfoCaptureDate{"FileInfoViewUnit.SFileInfoCaptureDate", "Aufnahmedatum:"};
constexpr TResourceString SFileInfoFileNotFound{"FileInfoViewUnit.SFileInfoFileNotFound", "Datei nicht gefunden"};
constexpr TResourceString SFileInfoByte{"FileInfoViewUnit.SFileInfoByte", "Byte"};
constexpr TResourceString SFileInfoReadOnly{"FileInfoViewUnit.SFileInfoReadOnly", " Schreibgeschützt"};
constexpr TResourceString SFileInfoHidden{"FileInfoViewUnit.SFileInfoHidden", " Versteckt"};
constexpr TResourceString SFileInfoArchive{"FileInfoViewUnit.SFileInfoArchive", " Archiv"};

constexpr int kFileInfoRowHeight = 24;
constexpr int kFileInfoLeft = 8;
constexpr int kFileInfoNameWidth = 200;
// Four rows give 20 + 4 * 24 + 6 = 122 pixels, the single row of the Exif group 50. The 20 above
// the first row is repeated in the helpers that place labels and edits, so they must change
// together, and a fifth row needs a larger factor here.
constexpr int kFileGroupHeight = 20 + 4 * kFileInfoRowHeight + 6;
constexpr int kExifGroupHeight = 20 + kFileInfoRowHeight + 6;

QString FileInfoText(const TResourceString& text) { return QString::fromStdString(LoadResString(text)); }

QLabel* NewFileInfoLabel(const TResourceString& text, QWidget* parent, int row) {
  auto* label = new QLabel(FileInfoText(text), parent);
  label->adjustSize();
  // The left position is provisional, as every control of a row starts at the same x until
  // UpdateHintsAndColumns spreads them. The extra 3 pixels lower the caption against the edit
  // beside it: in row 1 the edit starts at y = 44, the label at 47.
  label->move(kFileInfoLeft, 20 + row * kFileInfoRowHeight + 3);
  return label;
}

QLineEdit* NewFileInfoEdit(const char* name, QWidget* parent, int row, int width) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setGeometry(kFileInfoLeft, 20 + row * kFileInfoRowHeight, width, 21);
  return edit;
}

// Wide enough for the longest date or time the locale writes, beside the
// frame and the edit's margins; at least its designed width.
void FitFileInfoEditTo(QLineEdit* edit, const std::string& longest) {
  const int text = edit->fontMetrics().horizontalAdvance(QString::fromStdString(longest));
  // A text of 75 pixels widens an 80 pixel edit to 87, while one of 60 leaves it at 80.
  edit->resize(std::max(edit->width(), text + 12), edit->height());
}

// The 28th of December at 23:58:58 has two digits in day, month, hour, minute and second, so even
// a format without leading zeros reaches its full length.
TDateTime LongestFileInfoMoment() {
  TDateTime moment = 0;
  TryEncodeDateTime(2000, 12, 28, 23, 58, 58, 0, moment);
  return moment;
}

// Created without a text, so it gets its size only when UpdateHintsAndColumns adjusts it to the
// value it shows.
QLabel* NewFileInfoValueLabel(const char* name, QWidget* parent, int row) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->move(kFileInfoLeft, 20 + row * kFileInfoRowHeight + 3);
  return label;
}

}  // namespace

std::string FileInfoSizeText(std::int64_t size, const TNumberSeparators& separators) {
  return FormatWholeNumber(size, separators) + " " + LoadResString(SFileInfoByte);
}

// Bits other than these three leave no trace, and a file with none of them gives an empty text.
// The separating blanks are part of the resource strings: a translation that drops them runs the
// words together.
std::string FileInfoAttributeText(std::uint8_t attributes) {
  std::string text;
  if (attributes & faReadOnly) text += LoadResString(SFileInfoReadOnly);
  if (attributes & faHidden) text += LoadResString(SFileInfoHidden);
  if (attributes & faArchive) text += LoadResString(SFileInfoArchive);
  return text;
}

bool ReadExifDisplayDate(const std::string& text, TDateTime& result) {
  // The locale's own notation has precedence; the EXIF form is tried only for a text it rejects.
  if (TryStrToDateTime(text, result)) return true;
  // The length is tested first, so the positions up to 16 exist when they are read. "2004:07:15
  // 18:30:00" passes with 19 characters, colons at 4, 7, 13 and 16 and a blank at 10; whether the
  // rest makes a date is left to ExifDateToDateTime.
  const bool exifForm = text.size() == 19 && text[4] == ':' && text[7] == ':' && text[10] == ' ' &&
                        text[13] == ':' && text[16] == ':';
  return exifForm && ExifDateToDateTime(text, result);
}

// TFileInfoView

TFileInfoView::TFileInfoView(QWidget* parent) : TSlideShowObjectPropertyInterfaceBase(parent) {
  FileGroupBox = new QGroupBox(FileInfoText(SFileInfoFileGroup), MainPanel);
  FileGroupBox->setObjectName("FileGroupBox");
  FileNameLabel = NewFileInfoLabel(SFileInfoFileName, FileGroupBox, 0);
  FileNameEdit = NewFileInfoEdit("FileNameEdit", FileGroupBox, 0, kFileInfoNameWidth);
  FileNameEdit->setFrame(false);
  SetControlAnchors(FileNameEdit, AnchorBit(akLeft) | AnchorBit(akTop) | AnchorBit(akRight));
  CreationLabel = NewFileInfoLabel(SFileInfoCreatedOn, FileGroupBox, 1);
  CreationDateEdit = NewFileInfoEdit("CreationDateEdit", FileGroupBox, 1, 80);
  CreationTimeLabel = NewFileInfoLabel(SFileInfoAt, FileGroupBox, 1);
  CreationTimeEdit = NewFileInfoEdit("CreationTimeEdit", FileGroupBox, 1, 64);
  SizeLabel = NewFileInfoLabel(SFileInfoFileSize, FileGroupBox, 2);
  SizeValueLabel = NewFileInfoValueLabel("SizeValueLabel", FileGroupBox, 2);
  AttributeLabel = NewFileInfoLabel(SFileInfoAttributes, FileGroupBox, 3);
  AttributeValueLabel = NewFileInfoValueLabel("AttributeValueLabel", FileGroupBox, 3);

  ExifGroupBox = new QGroupBox(FileInfoText(SFileInfoExifGroup), MainPanel);
  ExifGroupBox->setObjectName("ExifGroupBox");
  ExifDateLabel = NewFileInfoLabel(SFileInfoCaptureDate, ExifGroupBox, 0);
  ExifDateEdit = NewFileInfoEdit("ExifDateEdit", ExifGroupBox, 0, 80);
  ExifTimeLabel = NewFileInfoLabel(SFileInfoAt, ExifGroupBox, 0);
  ExifTimeEdit = NewFileInfoEdit("ExifTimeEdit", ExifGroupBox, 0, 64);
  // The date and time edits get their lasting widths before the columns are laid out at the end of
  // the constructor. sizeHint reads these widths back instead of measuring dates again.
  const TDateTime longest = LongestFileInfoMoment();
  for (QLineEdit* edit : {CreationDateEdit, ExifDateEdit}) FitFileInfoEditTo(edit, DateToStr(longest));
  for (QLineEdit* edit : {CreationTimeEdit, ExifTimeEdit}) FitFileInfoEditTo(edit, TimeToStr(longest));

  // Needed even while the fields are empty: it moves the controls of a row apart, and sizeHint and
  // resizeEvent use the resulting x positions.
  UpdateHintsAndColumns();
}

QSize TFileInfoView::sizeHint() const {
  // Sized for the widest texts its fields can hold, whether an object shows
  // or not: a view opened empty keeps the size it opened at. The lines as
  // their columns were laid out (by the captions, not by the texts), the
  // file name's edit at its designed width, the dates' and times' edits
  // fitted to the longest date and time already.
  int right = FileNameEdit->x() + kFileInfoNameWidth;
  // These two edits end the lines that hold a date and a time, so their right edges stand for the
  // whole line.
  for (const QWidget* field : std::initializer_list<const QWidget*>{CreationTimeEdit, ExifTimeEdit})
    right = std::max(right, field->x() + field->width());
  const QString missing = FileInfoText(SFileInfoFileNotFound);
  const QFontMetrics metrics = SizeValueLabel->fontMetrics();
  const QString widestSize =
      QString::fromStdString(FileInfoSizeText(999'999'999'999, LocaleNumberSeparators()));
  const QString widestAttributes =
      QString::fromStdString(FileInfoAttributeText(faReadOnly | faHidden | faArchive));
  // Both value labels can show the "not found" text instead of a value, so each column must hold
  // the wider of the two.
  right = std::max(right, SizeValueLabel->x() +
                              std::max(metrics.horizontalAdvance(widestSize), metrics.horizontalAdvance(missing)));
  right = std::max(right, AttributeValueLabel->x() + std::max(metrics.horizontalAdvance(widestAttributes),
                                                              metrics.horizontalAdvance(missing)));
  const int frame = 2 * MainPanel->frameWidth();
  // The positions in "right" count from the group box's edge. Across, the three margins are left
  // and right of the box and one inside it after the fields; down, they lie above, between and
  // below the boxes, which makes 24 + 122 + 50 = 196 pixels plus the frame.
  return QSize(frame + 3 * kFileInfoLeft + right,
               frame + 3 * kFileInfoLeft + kFileGroupHeight + kExifGroupHeight);
}

std::string TFileInfoView::DefaultCaption() { return LoadResString(SFileInfoCaption); }

// Any object will do, even one with neither a file nor metadata: its fields then stay empty.
bool TFileInfoView::IsNotSupported(std::string& reason) {
  reason.clear();
  return GetCurrentObject() == nullptr;
}

// ShowSelection sets only the fields that apply to the object, so without this step values of the
// previous object would remain. The captions keep their texts.
void TFileInfoView::ClearFields() {
  for (QLineEdit* edit : {FileNameEdit, CreationDateEdit, CreationTimeEdit, ExifDateEdit, ExifTimeEdit}) edit->clear();
  for (QLabel* label : {SizeValueLabel, AttributeValueLabel}) label->clear();
}

void TFileInfoView::ShowSelection() {
  TSlideShowObjectPropertyInterfaceBase::ShowSelection();
  ClearFields();
  TSlideShowObject* obj = GetCurrentObject();
  if (obj != nullptr) {
    IPtr<IFilename> file = Query<IFilename>(obj);
    // The folder test comes before the file test, so a folder shows its text even if it also
    // offers IFilename. The root folder is left out here and handled like any other object.
    if (obj->InheritsFrom(ClassOf<TFolderSlideShowObject>()) &&
        !obj->InheritsFrom(ClassOf<TRootFolderSlideShowObject>())) {
      if (IPtr<IText> text = Query<IText>(obj)) FileNameEdit->setText(QString::fromStdString(text->GetText()));
    } else if (file) {
      const std::string fileName = file->GetFileName();
      // An empty name and a name without an existing file both end in the "not found" branch.
      if (!fileName.empty() && FileExistsNoDir(fileName)) {
        FileNameEdit->setText(QString::fromStdString(fileName));
        const TDateTime created = GetFileCreationDate(fileName);
        CreationDateEdit->setText(QString::fromStdString(DateToStr(created)));
        CreationTimeEdit->setText(QString::fromStdString(TimeToStr(created)));
        AttributeValueLabel->setText(QString::fromStdString(FileInfoAttributeText(GetFileAttributeFlags(fileName))));
        SizeValueLabel->setText(
            QString::fromStdString(FileInfoSizeText(GetFileSizeByFind(fileName), LocaleNumberSeparators())));
      } else {
        // The notice goes into name, attributes and size; the creation date and time stay empty
        // from ClearFields.
        const QString missing = FileInfoText(SFileInfoFileNotFound);
        FileNameEdit->setText(missing);
        AttributeValueLabel->setText(missing);
        SizeValueLabel->setText(missing);
      }
    }
    // Independent of the branches above: the capture date can show even when the file itself was
    // not found. The metadata are loaded before the value is asked for, and a text that is no
    // readable date leaves both Exif edits empty.
    if (IPtr<IMetaData> meta = Query<IMetaData>(obj)) {
      meta->Load(false);
      TDateTime taken = 0;
      if (ReadExifDisplayDate(meta->GetDisplayValue(SMetaExif, "DateTime"), taken)) {
        ExifDateEdit->setText(QString::fromStdString(DateToStr(taken)));
        ExifTimeEdit->setText(QString::fromStdString(TimeToStr(taken)));
      }
    }
  }
  // Runs without an object too, as the tooltips would otherwise still carry the previous object's
  // values.
  UpdateHintsAndColumns();
}

void TFileInfoView::UpdateHintsAndColumns() {
  const auto hint = [](QWidget* widget, const QString& text) { widget->setToolTip(text); };
  // The tooltip repeats the whole text, so a path longer than its edit can still be read.
  for (QLineEdit* edit : {FileNameEdit, CreationDateEdit, CreationTimeEdit, ExifDateEdit, ExifTimeEdit})
    hint(edit, edit->text());
  for (QLabel* label : {SizeValueLabel, AttributeValueLabel}) {
    hint(label, label->text());
    // The size must follow the new text before the rows are aligned below.
    label->adjustSize();
  }
  hint(FileNameLabel, FileNameLabel->text() + " " + FileNameEdit->text());
  hint(SizeLabel, SizeLabel->text() + " " + SizeValueLabel->text());
  hint(AttributeLabel, AttributeLabel->text() + " " + AttributeValueLabel->text());
  // Both captions of the line share one hint, such as "Erstellung am: 28.12.2000 um: 23:58:58".
  const QString created = CreationLabel->text() + " " + CreationDateEdit->text() + " " + CreationTimeLabel->text() +
                          " " + CreationTimeEdit->text();
  hint(CreationLabel, created);
  hint(CreationTimeLabel, created);
  const QString taken = ExifDateLabel->text() + " " + ExifDateEdit->text() + " " + ExifTimeLabel->text() + " " +
                        ExifTimeEdit->text();
  hint(ExifDateLabel, taken);
  hint(ExifTimeLabel, taken);

  // Each line is aligned on its own, with its controls passed from left to right.
  AlignControlColumns(MakeControlArray({FileNameLabel, FileNameEdit}));
  AlignControlColumns(MakeControlArray({CreationLabel, CreationDateEdit, CreationTimeLabel, CreationTimeEdit}));
  AlignControlColumns(MakeControlArray({SizeLabel, SizeValueLabel}));
  AlignControlColumns(MakeControlArray({AttributeLabel, AttributeValueLabel}));
  AlignControlColumns(MakeControlArray({ExifDateLabel, ExifDateEdit, ExifTimeLabel, ExifTimeEdit}));
}

void TFileInfoView::resizeEvent(QResizeEvent* event) {
  TSlideShowObjectPropertyInterfaceBase::resizeEvent(event);
  // A panel narrower than its two margins would give a negative width, hence the lower bound of 0.
  const int width = std::max(MainPanel->width() - 2 * kFileInfoLeft, 0);
  FileGroupBox->setGeometry(kFileInfoLeft, kFileInfoLeft, width, kFileGroupHeight);
  // QRect's bottom() is the last row inside the box: with a top of 8 and a height of 122 it is
  // 129, which puts this box at 137.
  ExifGroupBox->setGeometry(kFileInfoLeft, FileGroupBox->geometry().bottom() + kFileInfoLeft, width,
                            kExifGroupHeight);
  // Only the file name grows with the panel. In a box 300 wide with the edit at x = 80 it gets 300
  // - 80 - 8 = 212 pixels, and never less than 40.
  FileNameEdit->resize(std::max(width - FileNameEdit->x() - kFileInfoLeft, 40), FileNameEdit->height());
}

// TFileInfoViewPlugin

const TViewClass* TFileInfoViewPlugin::ViewClass() { return ClassOf<TFileInfoView>(); }

std::string TFileInfoViewPlugin::PluginDescription() { return LoadResString(SFileInfoDescription); }

// Without a registry nothing is registered; the view is then simply not offered through it.
void InitializeFileInfoViewUnit() {
  if (PluginRegistry != nullptr) PluginRegistry->RegisterPlugin(ClassOf<TFileInfoViewPlugin>());
}

// Takes the same class out again that was registered; the test allows a call when no registry
// exists.
void FinalizeFileInfoViewUnit() {
  if (PluginRegistry != nullptr) PluginRegistry->UnregisterPlugin(ClassOf<TFileInfoViewPlugin>());
}
