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

  TRecentDirProperties* Edited() const;

  QGroupBox* GroupBox1;
  QLabel* NoteLabel;
  // Its spin buttons apply the shown count; typing alone does not.
  TVantoSpinEdit* CountEdit;
};

void InitializePropertiesRecentDirEditorFrame();
void FinalizePropertiesRecentDirEditorFrame();
