#pragma once
// The option page "Autom. Update": the automatic update check on or off, and
// every how many days it asks.

#include "framework/ui/PropertyEditorFrame.h"

#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QWidget;
class TAutoUpdateProperties;
class TVantoSpinEdit;

class TAutoUpdatePropertiesEditorFrame : public TPropertyEditorFrame {
  BV_CLASS(TAutoUpdatePropertiesEditorFrame, TPropertyEditorFrame)
public:
  explicit TAutoUpdatePropertiesEditorFrame(QWidget* parent);

  // "Autom. Update", translated.
  static std::string GetFrameCaption();

  void UpdateControls() override;
  TAutoUpdateProperties* Edited() const;

  QGroupBox* GroupBox1;
  QLabel* ExplanationLabel;
  QCheckBox* AutoCheckBox;
  // Enabled only while the box is ticked.
  QWidget* IntervalPanel;
  QLabel* IntervalLabel;
  // 1 to 99 days, taken over on Return and when it loses the focus.
  TVantoSpinEdit* IntervalEdit;
  QLabel* DaysLabel;

private:
  bool FUpdating = false;
};

void InitializeAutoUpdatePropertiesEditorFrame();
void FinalizeAutoUpdatePropertiesEditorFrame();
