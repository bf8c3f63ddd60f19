#pragma once
// The language choice at the first start: a small dialog that speaks the
// selected language itself (its texts are built in for German, English,
// French, Hungarian and Portuguese), since no translation is loaded yet
// when it is shown.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class TStartLanguageSelectionForm;

// The five built-in languages of the extra-language set, by bit.
enum TStartLanguageBit : std::uint32_t {
  slEnglish = 1u << 1,
  slFrench = 1u << 2,
  slGerman = 1u << 3,
  slHungarian = 1u << 4,
  slPortuguese = 1u << 5
};

// The dialog's texts, numbered as the dialog uses them.
enum TStartLanguageText {
  sltWelcome = 0,       // "%s": the maker's and the product's name
  sltDownloadText = 1,  // more languages on the homepage
  sltDownloadLink = 2,  // the link's caption
  sltDontShow = 3,      // the check box
  sltNotInstalled = 4,  // after a language that is not installed
  sltAskDownload = 5    // the question to download a missing language
};

// The text in the language: German for 7, French for 12, Hungarian for 1038,
// Portuguese for 2070, English for every other id.
std::string StartLanguageText(std::int32_t languageId, TStartLanguageText text);

// How ShowStartLanguageSelection makes its dialog (nullptr: this class).
using TStartLanguageSelectionFormClass = TStartLanguageSelectionForm* (*)();

class TStartLanguageSelectionForm : public QDialog {
public:
  // Its language is the localizer's current one; no extra languages.
  TStartLanguageSelectionForm();

  QLabel* WelcomeLabel;
  QListWidget* LanguageList;
  QLabel* DownloadLabel;
  QLabel* DownloadLink;
  QCheckBox* DontShowCheckBox;
  QPushButton* OkBtn;

  // The language the dialog speaks and that is chosen.
  std::int32_t SelectedLanguage() const { return FLanguage; }
  void SetLanguage(std::int32_t languageId) { FLanguage = languageId; }
  // Where further languages can be downloaded; empty hides the offer.
  const std::string& DownloadAddress() const { return FDownloadAddress; }
  void SetDownloadAddress(const std::string& address) { FDownloadAddress = address; }
  std::uint32_t ExtraLanguages() const { return FExtraLanguages; }
  void SetExtraLanguages(std::uint32_t languages) { FExtraLanguages = languages; }

  // The localizer's installed languages.
  virtual std::vector<std::int32_t> InstalledLanguages() const;
  bool IsInstalled(std::int32_t languageId) const;

  // Fills the list and sets the texts in the selected language; without an
  // entry for the selected language the first entry is taken as chosen.
  void FillList();
  void SetTexts();
  // The choice of a list entry: its language becomes the selected one.
  void SelectionChanged();
  // Once per selection: a language that is not installed asks whether to
  // download it; True when the dialog may close.
  bool CheckInstalled();

  // The confirmation of the download question (Yes: true); the download
  // address is then opened. A message box here.
  virtual bool AskDownload(const std::string& question);
  virtual void OpenDownloadAddress();

  void OkBtnClick();

protected:
  bool event(QEvent* event) override;
  // A click on the link opens the download address.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::int32_t FLanguage;
  std::string FDownloadAddress;
  std::uint32_t FExtraLanguages = 0;
  bool FAsked = false;
  bool FFilling = false;
};

// The list's text for a language: its name in itself, " / " and its English
// name; the English name alone when the table has no name in the language
// itself; "" for an id the table does not know.
std::string LanguageDisplayName(std::int32_t languageId);

// Shows the dialog modally in currentLanguage with the download address and
// the extra languages; its check box ("do not show at the next start") is
// the opposite of showAtStart. Afterwards showAtStart is the opposite of the
// check box and newLanguage the chosen language when it is installed, else
// currentLanguage. True when newLanguage differs from currentLanguage.
bool ShowStartLanguageSelection(TStartLanguageSelectionFormClass formClass, std::int32_t currentLanguage,
                                const std::string& downloadAddress, std::uint32_t extraLanguages, bool& showAtStart,
                                std::int32_t& newLanguage);
