#pragma once
// The option page "Montra": interval and start of the simple slideshow the
// browser plays from a folder.

#include "framework/ui/PropertyEditorFrame.h"

#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class TMontraProperties;
class TVantoSpinEdit;

class TPropertiesMontraEditorFrame : public TPropertyEditorFrame {
  BV_CLASS(TPropertiesMontraEditorFrame, TPropertyEditorFrame)
public:
  explicit TPropertiesMontraEditorFrame(QWidget* parent);

  // "Montra", translated.
  static std::string GetFrameCaption();

  void UpdateControls() override;

  TMontraProperties* Edited() const;

  QGroupBox* GroupBox1;
  QLabel* NoteLabel;
  QLabel* IntervalLabel;
  TVantoSpinEdit* IntervalEdit;
  QLabel* SecondsLabel;
  QCheckBox* StartPausedCheckBox;
  QCheckBox* TransitionsCheckBox;
  QCheckBox* FileNamesCheckBox;
};

void InitializePropertiesMontraEditorFrame();
void FinalizePropertiesMontraEditorFrame();
