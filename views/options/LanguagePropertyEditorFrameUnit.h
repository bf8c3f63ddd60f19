#pragma once
// The option page "Sprache": the language of the user interface, chosen from
// the installed languages and switched at once.

#include "framework/ui/PropertyEditorFrame.h"

#include <cstdint>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class TLanguageProperties;

class TLanguagePropertyEditorFrame : public TPropertyEditorFrame {
  BV_CLASS(TLanguagePropertyEditorFrame, TPropertyEditorFrame)
public:
  static constexpr std::int32_t HelpContext = 14000;

  explicit TLanguagePropertyEditorFrame(QWidget* parent);

  // "Sprache", translated.
  static std::string GetFrameCaption();

  // Sets the texts in the current language and fills the list with the
  // installed languages, the localizer's current one selected.
  void UpdateControls() override;
  // The user's choice: stored in LanguageId, applied at once, and the page
  // shown again in the new language.
  void LanguageComboBoxChange();
  // Opens the download address of the language information.
  void DownloadLinkClick();

  TLanguageProperties* Edited() const;

  QGroupBox* GroupBox1;
  QLabel* ExplanationLabel;
  QLabel* LanguageLabel;
  QComboBox* LanguageComboBox;
  QFrame* DownloadPanel;
  QLabel* DownloadLabel;
  QLabel* DownloadLink;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool FUpdating = false;
};

void InitializeLanguagePropertyEditorFrame();
void FinalizeLanguagePropertyEditorFrame();
