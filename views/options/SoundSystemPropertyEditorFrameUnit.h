#pragma once
// The option page "Soundsystem": automatic choice of the sound output or one
// of the sound library's outputs chosen by hand: the system's audio device
// or no sound.

#include "framework/ui/PropertyEditorFrame.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class TSoundSystemProperties;

class TSoundSystemPropertyEditorFrame : public TPropertyEditorFrame {
  BV_CLASS(TSoundSystemPropertyEditorFrame, TPropertyEditorFrame)
public:
  static constexpr std::int32_t HelpContext = 13300;

  explicit TSoundSystemPropertyEditorFrame(QWidget* parent);

  // "Soundsystem", translated.
  static std::string GetFrameCaption();

  void UpdateControls() override;
  // The output panel is enabled only while the automatic choice is off.
  virtual void UpdateEnabling();

  TSoundSystemProperties* Edited() const;

  QGroupBox* GroupBox1;
  QCheckBox* AutoDetectCheckBox;
  QWidget* OutputPanel;
  QLabel* OutputLabel;
  // Output type 1; checked for a stored 2 as well, which plays the same way.
  QRadioButton* DeviceRadioButton;
  QRadioButton* NoSoundRadioButton;
  QLabel* NoteLabel;

private:
  void OutputClick(QRadioButton* button, std::int32_t outputType, bool checked);
};

void InitializeSoundSystemPropertyEditorFrame();
void FinalizeSoundSystemPropertyEditorFrame();
