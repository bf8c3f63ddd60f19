#pragma once
// The options frame of the JPEG writer: quality, progressive coding,
// smoothing, Huffman optimisation, colour space and DCT method, each written
// straight into the writer it edits.

#include "framework/ui/PicFormatOptionsFrameUnit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;
class TPicFormatSaveJPEGPlugin;

class TJPEGOptionsFrame : public TPicFormatOptionsFrame {
  BV_CLASS(TJPEGOptionsFrame, TPicFormatOptionsFrame)
public:
  explicit TJPEGOptionsFrame(QWidget* parent);

  // Fills the controls from a JPEG writer; another writer leaves them as they are.
  void SetPlugin(TPicFormatSavePlugin* plugin) override;
  TPicFormatSaveJPEGPlugin* Edited() const;

  QLabel* QualityLabel;
  // The edit and the track bar show the same quality; either sets the other.
  QSpinBox* QualityEdit;
  QSlider* QualityTrackBar;
  QCheckBox* ProgressiveCheckBox;
  QLabel* SmoothingLabel;
  QSpinBox* SmoothingEdit;
  QCheckBox* OptimalHuffmanCheckBox;
  QLabel* ColorSpaceLabel;
  QComboBox* ColorSpaceComboBox;
  QLabel* DCTMethodLabel;
  QComboBox* DCTMethodComboBox;

private:
  void QualityChange(int quality);
  void FitControlsToTheirTexts();

  bool FFilling = false;
};

// Registers the frame by name, so that the JPEG writer's options dialog finds it.
void InitializeJPEGOptionsFrame();
void FinalizeJPEGOptionsFrame();
