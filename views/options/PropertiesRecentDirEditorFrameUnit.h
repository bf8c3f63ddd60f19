#pragma once
// The option page "Besuchte Ordner": how many visited folders are kept for
// going back and forward.

#include "framework/ui/PropertyEditorFrame.h"

#include <string>

class QGroupBox;
class QLabel;
class TRecentDirProperties;
class TVantoSpinEdit;

class TPropertiesRecentDirEditorFrame : public TPropertyEditorFrame {
  BV_CLASS(TPropertiesRecentDirEditorFrame, TPropertyEditorFrame)
public:
  explicit TPropertiesRecentDirEditorFrame(QWidget* parent);

  // "Besuchte Ordner", translated.
  static std::string GetFrameCaption();

  void UpdateControls() override;
  // Takes over a count typed but not yet confirmed.
  bool CanApply() override;

  TRecentDirProperties* Edited() const;

  QGroupBox* GroupBox1;
  QLabel* NoteLabel;
  // Its spin buttons apply the shown count, and so does a typed count once
  // confirmed: Enter, leaving the field, OK or another page.
  TVantoSpinEdit* CountEdit;

private:
  void ApplyCount();
};

void InitializePropertiesRecentDirEditorFrame();
void FinalizePropertiesRecentDirEditorFrame();
