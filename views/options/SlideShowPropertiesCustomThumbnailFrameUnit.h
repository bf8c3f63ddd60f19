#pragma once
// The thumbnail page's base: the size of thumbnails, simply as one length or
// in expert mode as width and height (optionally held at a ratio), and the
// JPEG compression they are stored with.

#include "framework/ui/PropertyEditorFrame.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TJvSpinEdit;
class TThumbnailProperties;
class TVantoSpinEdit;

class TCustomThumbnailPropertyEditorFrame : public TPropertyEditorFrame {
  BV_CLASS(TCustomThumbnailPropertyEditorFrame, TPropertyEditorFrame)
public:
  static constexpr std::int32_t HelpContext = 12500;

  explicit TCustomThumbnailPropertyEditorFrame(QWidget* parent);

  // "Thumbnails", translated.
  static std::string GetFrameCaption();

  void UpdateControls() override;

  TThumbnailProperties* Edited() const;

  // Opens the options dialog of the settings' JPEG writer.
  void CompressionButtonClick();

  QGroupBox* SizeGroupBox;
  // Simple mode: one length.
  QWidget* SimplePanel;
  QLabel* SizeLabel;
  TVantoSpinEdit* SizeEdit;
  QCheckBox* ExpertCheckBox;
  // Expert mode: width and height, and the ratio they may be held at.
  QWidget* ExpertPanel;
  QLabel* WidthLabel;
  TVantoSpinEdit* WidthEdit;
  QLabel* WidthPixelLabel;
  QLabel* HeightLabel;
  TVantoSpinEdit* HeightEdit;
  QLabel* HeightPixelLabel;
  QCheckBox* KeepRatioCheckBox;
  QLabel* RatioXLabel;
  TVantoSpinEdit* RatioXEdit;
  QLabel* RatioYLabel;
  TVantoSpinEdit* RatioYEdit;
  QGroupBox* CompressionGroupBox;
  QLabel* CompressionNoteLabel;
  QPushButton* CompressionButton;

private:
  void WidthChange(TJvSpinEdit* edit);
  void HeightChange(TJvSpinEdit* edit);
  void UpdateEnabling();

  // While the controls are filled, their change events store nothing.
  bool FUpdating = false;
  // While one of width and height sets the other, that one stores its value
  // without recomputing the first.
  bool FInRatioChange = false;
};

void InitializeSlideShowPropertiesCustomThumbnailFrame();
void FinalizeSlideShowPropertiesCustomThumbnailFrame();
