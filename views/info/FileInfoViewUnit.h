#pragma once
// "Datei - Informationen": name, creation date and time, size and attributes
// of the first selected object's file, and the capture date its EXIF data
// give. Folder objects show their name only.
//
// Main thread only.

#include "framework/DateTimeTools.h"
#include "framework/StringTools.h"
#include "views/docking/ViewPlugin.h"
#include "views/info/SlideShowObjectPropertyInterfaceBaseUnit.h"

#include <cstdint>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;

class TFileInfoView : public TSlideShowObjectPropertyInterfaceBase {
  BV_CLASS(TFileInfoView, TSlideShowObjectPropertyInterfaceBase)
public:
  explicit TFileInfoView(QWidget* parent);

  static std::string DefaultCaption();

  QGroupBox* FileGroupBox;
  QLabel* FileNameLabel;
  QLineEdit* FileNameEdit;
  QLabel* CreationLabel;
  QLineEdit* CreationDateEdit;
  QLabel* CreationTimeLabel;
  QLineEdit* CreationTimeEdit;
  QLabel* SizeLabel;
  QLabel* SizeValueLabel;
  QLabel* AttributeLabel;
  QLabel* AttributeValueLabel;
  QGroupBox* ExifGroupBox;
  QLabel* ExifDateLabel;
  QLineEdit* ExifDateEdit;
  QLabel* ExifTimeLabel;
  QLineEdit* ExifTimeEdit;

  // Hidden without an object, with no reason given.
  bool IsNotSupported(std::string& reason) override;
  void ShowSelection() override;
  // Every line whole for the widest texts its fields hold, the file name's
  // at its designed width; the same with an object shown or none.
  QSize sizeHint() const override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void ClearFields();
  // Each caption's hint is its caption and the line's fields; each line's
  // label and field pairs are laid out as columns.
  void UpdateHintsAndColumns();
};

class TFileInfoViewPlugin : public TViewPlugin {
  BV_CLASS(TFileInfoViewPlugin, TViewPlugin)
public:
  TFileInfoViewPlugin() = default;
  static const TViewClass* ViewClass();
  static std::string PluginDescription();
};

// The size as the view shows it: "1.234.567 Byte" with German separators.
std::string FileInfoSizeText(std::int64_t size, const TNumberSeparators& separators);
// The attributes as the view shows them, each with a leading blank:
// " Schreibgeschützt", " Versteckt", " Archiv", in that order.
std::string FileInfoAttributeText(std::uint8_t attributes);
// The date and time of the EXIF date text the metadata give: the summary
// date's text ("dd.mm.yyyy", midnight, or "dd.mm.yyyy hh:nn:ss") or the raw
// tag's "yyyy:mm:dd hh:nn:ss"; False for anything else.
bool ReadExifDisplayDate(const std::string& text, TDateTime& result);

void InitializeFileInfoViewUnit();
void FinalizeFileInfoViewUnit();
