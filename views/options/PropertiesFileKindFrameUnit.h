/*
 * Declares the option page that edits a TFileKindProperties object. Its controls are public
 * members, while the click handling and the enabling of controls stay private. The two free
 * functions at the end come as a pair, one for start-up and one for shutdown.
 */
#pragma once
// The option page "Dateitypenauswahl": which kinds of files the catalog shows.

#include "framework/ui/PropertyEditorFrame.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TFileKindProperties;

class TPropertiesFileKindEditorFrame : public TPropertyEditorFrame {
  BV_CLASS(TPropertiesFileKindEditorFrame, TPropertyEditorFrame)
public:
  explicit TPropertiesFileKindEditorFrame(QWidget* parent);

  // "Dateitypenauswahl", translated.
  static std::string GetFrameCaption();

  void UpdateControls() override;

  // Const for the page itself, yet the returned object can be changed through the pointer.
  TFileKindProperties* Edited() const;

  QGroupBox* GroupBox1;
  QLabel* NoteLabel;
  QCheckBox* AllCheckBox;
  QWidget* KindPanel;
  QCheckBox* PicturesCheckBox;
  QCheckBox* SoundsCheckBox;
  QCheckBox* OwnCheckBox;
  QWidget* OwnPanel;
  QLineEdit* OwnExtensionsEdit;
  QLabel* ExampleLabel;

private:
  void KindClick(std::uint8_t bit, bool checked);
  void UpdateEnabling();
};

void InitializePropertiesFileKindFrame();
void FinalizePropertiesFileKindFrame();
