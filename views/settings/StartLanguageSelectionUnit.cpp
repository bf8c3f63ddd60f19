/*
 * Lets the user pick the program's language from a dialog that shows its own texts in the language
 * currently selected. ShowStartLanguageSelection configures the form, fills it, runs it and turns
 * the result into a language that is really installed. Inside the form FLanguage is the shared
 * state: a new selection stores it, then rebuilds the list, the texts and the installed check from
 * it. FFilling keeps the list's own rebuilding from counting as a user's selection, and FAsked
 * keeps the download question from being repeated once it is settled.
 */
#include "views/settings/StartLanguageSelectionUnit.h"

#include "framework/ApplicationInfoInt.h"
#include "framework/GlobalPaths.h"
#include "framework/LanguageCodes.h"
#include "framework/Localizer.h"
#include "framework/ui/DesignScaling.h"
#include "framework/ui/FormPosition.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/QtText.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <memory>

namespace {

// Design-time metrics in pixels at 96 dots per inch.
constexpr int DesignClientWidth = 385;
constexpr int DesignClientHeight = 227;

constexpr std::int32_t EnglishId = 9;
// Ids with no region part, like this one, match every regional id of their language in
// SameLanguage; the Hungarian and Portuguese ids carry a region and are matched more narrowly.
constexpr std::int32_t FrenchId = 12;
constexpr std::int32_t HungarianId = 1038;
constexpr std::int32_t PortugueseId = 2070;

using TTexts = std::array<const char*, 6>;

// The position of each text is its index in StartLanguageText, so all five tables must keep the
// same order as the values of TStartLanguageText. The first text holds the "%s" that SetTexts
// replaces with the product title.
constexpr TTexts GermanTexts = {
    "Bitte wählen Sie die Sprache aus, in der Sie %s benutzen möchten.",
    "Ist Ihre Sprache nicht vorhanden? Evtl. gibt es schon weitere Sprachen auf unserer Homepage zum kostenlosen "
    "Download.",
    "Weitere Sprachen herunterladen (Download more Languages)",
    "Beim nächsten Start nicht mehr anzeigen",
    "nicht installiert",
    "Die ausgewählte Sprache ist momentan nicht installiert. Möchten Sie die Sprach-Dateien von unserer Homepage "
    "herunterladen?"};

constexpr TTexts EnglishTexts = {
    "Please select the language you like to use with %s.",
    "Don't find your language? More languages are available for free download at our Homepage",
    "Download more Languages",
    "Don't show at next start up",
    "not installed",
    "The selected language is not installed. Do you want to download it from our homepage?"};

constexpr TTexts FrenchTexts = {
    "Choisissez la langue avec laquelle vous voulez utiliser %s.",
    "Si votre langue n´est pas disponible, peut-être pouvez-vous télécharger d´autres langues sur notre site "
    "internet.",
    "Télécharger d´autres langues (Download more Languages)",
    "Ne pas indiquer lors du prochain démarrage",
    "Non installé",
    "La langue choisie n´est pas encore installée. Souhaitez-vous télécharger les fichiers langues à partir de notre "
    "site internet ?"};

constexpr TTexts HungarianTexts = {
    "Kérem válassza ki azt a nyelvet, amelyet a(z) %s-hez használni szeretne.",
    "Nincs meg az Ön nyelve? Talán találhatók további ingyenesen letölthetõ nyelvek honlapunkon.",
    "További nyelvek letöltése  (Download more Languages)",
    "Következõ indításkor nem mutatni",
    "nincs telepítve",
    "A választott nyelv jelenleg nincs telepítve. Szeretné a nyelv-fájlokat letölteni honlapunkról?"};

constexpr TTexts PortugueseTexts = {
    "Por favor, escolha o seu idioma, para usar o  %s.",
    "Não encontrou seu idioma? Eventualmente encontra o seu idioma na nossa página, download-gratis.",
    "buscar outros idiomas  (Download more Languages)",
    "Na próxima vez não mostrar mais",
    "não instalado",
    "O idioma escolhido não está instalado ainda. Quer fazer o download da nossa página?"};

// The built-in languages in the order of their bits.
struct TBuiltInLanguage {
  // Tested against FExtraLanguages in FillList; a language whose bit is not set there is listed
  // only if it is installed.
  std::uint32_t Bit;
  std::int32_t Id;
};
constexpr TBuiltInLanguage BuiltInLanguages[] = {{slEnglish, EnglishId},
                                                 {slFrench, FrenchId},
                                                 {slGerman, GermanLanguageId},
                                                 {slHungarian, HungarianId},
                                                 {slPortuguese, PortugueseId}};

const TTexts& TextsOf(std::int32_t languageId) {
  switch (languageId) {
    case GermanLanguageId: return GermanTexts;
    case FrenchId: return FrenchTexts;
    case HungarianId: return HungarianTexts;
    case PortugueseId: return PortugueseTexts;
    // Serves the English id as well as ids without a table of their own, so there is a text for
    // whatever language is selected.
    default: return EnglishTexts;
  }
}

// The maker's name and the product's, as the caption and the welcome text show them.
std::string ProductTitle() {
  IPtr<IApplicationInfo> info = FindApplicationInfo();
  if (!info) return {};
  return info->GetCompanyName() + " " + info->GetProductName();
}

// Replaces the first "%s" only and does not scan the inserted value, so a "%s" inside a product
// name stays as it is. Text without the placeholder comes back unchanged.
std::string ReplacePlaceholder(std::string text, const std::string& value) {
  if (const std::size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// Two ids name the same list entry when they are equal or, for an id without
// region, of the same language (7 and 1031).
bool SameLanguage(std::int32_t a, std::int32_t b) {
  if (a == b) return true;
  // Two different ids that both name a region stay apart: 2070 and 1046 are both Portuguese but
  // get separate entries.
  if (SubLanguageId(a) != 0 && SubLanguageId(b) != 0) return false;
  return PrimaryLanguageId(a) == PrimaryLanguageId(b);
}

// Each list item carries its language id under this role, so a row leads back to its language
// however the entries were sorted.
constexpr int LanguageIdRole = Qt::UserRole;

}  // namespace

std::string StartLanguageText(std::int32_t languageId, TStartLanguageText text) {
  // The clamp keeps an out-of-range value inside the six texts: 9 would answer the last one.
  const int index = std::clamp(static_cast<int>(text), 0, 5);
  return TextsOf(languageId)[static_cast<std::size_t>(index)];
}

// Gives "native / English", as in "Deutsch / German", or the English name alone when there is no
// native one. An id without a table entry gives an empty string, which FillList replaces with a
// code or number.
std::string LanguageDisplayName(std::int32_t languageId) {
  const TLanguageCodeEntry* entry = FindLanguageEntry(languageId);
  if (entry == nullptr) return {};
  const std::string english = entry->EnglishName ? entry->EnglishName : "";
  if (entry->NativeName == nullptr || *entry->NativeName == '\0') return english;
  return std::string(entry->NativeName) + " / " + english;
}

TStartLanguageSelectionForm::TStartLanguageSelectionForm()
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("StartLanguageSelectionForm");
  const std::int32_t current = GetLocalizer().GetCurrentLanguage();
  // The localizer's 0 counts as no language chosen yet, and the form then starts in German.
  FLanguage = current != 0 ? current : GermanLanguageId;
  const double scale = DesignScaleFactor(this);
  // Takes design pixels and scales each of them, so the numbers below can be compared directly
  // with the design size of 385 by 227.
  const auto place = [scale](QWidget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(name);
    widget->setGeometry(ScaleDesignLength(left, scale), ScaleDesignLength(top, scale),
                        ScaleDesignLength(width, scale), ScaleDesignLength(height, scale));
  };
  WelcomeLabel = new QLabel(this);
  WelcomeLabel->setWordWrap(true);
  // Plain text keeps Qt from reading markup characters in the inserted product title as
  // formatting.
  WelcomeLabel->setTextFormat(Qt::PlainText);
  place(WelcomeLabel, "WelcomeLabel", 8, 8, 369, 32);
  LanguageList = new QListWidget(this);
  place(LanguageList, "LanguageList", 8, 44, 369, 97);
  DownloadLabel = new QLabel(this);
  DownloadLabel->setWordWrap(true);
  DownloadLabel->setTextFormat(Qt::PlainText);
  place(DownloadLabel, "DownloadLabel", 8, 146, 369, 30);
  DownloadLink = new QLabel(this);
  DownloadLink->setTextFormat(Qt::PlainText);
  DownloadLink->setCursor(Qt::PointingHandCursor);
  DownloadLink->setStyleSheet("color: blue; text-decoration: underline;");
  // A QLabel has no clicked signal, so the form watches the label's mouse events in eventFilter.
  DownloadLink->installEventFilter(this);
  place(DownloadLink, "DownloadLink", 8, 178, 369, 16);
  DontShowCheckBox = new QCheckBox(this);
  place(DontShowCheckBox, "DontShowCheckBox", 8, 200, 280, 19);
  OkBtn = new QPushButton("OK", this);
  OkBtn->setDefault(true);
  place(OkBtn, "OkBtn", 296, 196, 81, 25);
  setFixedSize(ScaleDesignLength(DesignClientWidth, scale), ScaleDesignLength(DesignClientHeight, scale));

  QObject::connect(LanguageList, &QListWidget::currentRowChanged, this, [this](int) {
    // Clearing and refilling the list also changes its current row. Without this guard FillList
    // would trigger SelectionChanged, which calls FillList again.
    if (!FFilling) SelectionChanged();
  });
  QObject::connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
}

std::vector<std::int32_t> TStartLanguageSelectionForm::InstalledLanguages() const {
  return GetLocalizer().GetInstalledLanguages();
}

// Compares whole ids, without the language matching of SameLanguage.
bool TStartLanguageSelectionForm::IsInstalled(std::int32_t languageId) const {
  const std::vector<std::int32_t> installed = InstalledLanguages();
  return std::find(installed.begin(), installed.end(), languageId) != installed.end();
}

// Rebuilds the list from the installed languages and the requested built-in ones, then restores
// the selection from FLanguage. It can run at any time, since it keeps nothing from the previous
// list.
void TStartLanguageSelectionForm::FillList() {
  struct TEntry {
    QString Text;
    std::int32_t Id;
  };
  std::vector<TEntry> entries;
  const auto listed = [&entries](std::int32_t id) {
    return std::any_of(entries.begin(), entries.end(), [id](const TEntry& e) { return SameLanguage(e.Id, id); });
  };
  // Installed languages go in first, so they win over a built-in entry for the same language: with
  // 1036 installed, the built-in French id 12 is skipped and no "not installed" line appears for
  // it.
  for (std::int32_t id : InstalledLanguages()) {
    if (listed(id)) continue;
    std::string name = LanguageDisplayName(id);
    // Without a display name the entry shows the language code, and without that the bare id, so
    // no row is blank.
    if (name.empty()) name = LanguageCodeOf(id).empty() ? std::to_string(id) : LanguageCodeOf(id);
    entries.push_back({Q(name), id});
  }
  for (const TBuiltInLanguage& language : BuiltInLanguages) {
    if ((FExtraLanguages & language.Bit) == 0 || listed(language.Id)) continue;
    const std::string name =
        LanguageDisplayName(language.Id) + " (" + StartLanguageText(FLanguage, sltNotInstalled) + ")";
    entries.push_back({Q(name), language.Id});
  }
  // Sorted before the items are made, so that a row number equals the index in entries; the
  // selection below relies on that.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TEntry& a, const TEntry& b) { return QString::localeAwareCompare(a.Text, b.Text) < 0; });

  int selected = -1;
  FFilling = true;
  LanguageList->clear();
  for (const TEntry& entry : entries) {
    auto* item = new QListWidgetItem(entry.Text, LanguageList);
    item->setData(LanguageIdRole, entry.Id);
  }
  // An exact id is preferred over a related one. With 9 and 1033 both unable to share the list,
  // the second loop finds whichever of them is present.
  for (std::size_t i = 0; i < entries.size() && selected < 0; ++i)
    if (entries[i].Id == FLanguage) selected = static_cast<int>(i);
  for (std::size_t i = 0; i < entries.size() && selected < 0; ++i)
    if (SameLanguage(entries[i].Id, FLanguage)) selected = static_cast<int>(i);
  if (selected >= 0) LanguageList->setCurrentRow(selected);
  FFilling = false;
  // FLanguage matches no entry, so the first row is taken. The signal is held back and
  // SelectionChanged called directly; it sets FLanguage to that row's id, so the FillList it calls
  // finds an exact match and the recursion ends there.
  if (selected < 0 && !entries.empty()) {
    FFilling = true;
    LanguageList->setCurrentRow(0);
    FFilling = false;
    SelectionChanged();
  }
}

void TStartLanguageSelectionForm::SetTexts() {
  const std::string title = ProductTitle();
  setWindowTitle(Q(title));
  WelcomeLabel->setText(Q(ReplacePlaceholder(StartLanguageText(FLanguage, sltWelcome), title)));
  DownloadLabel->setText(Q(StartLanguageText(FLanguage, sltDownloadText)));
  DownloadLink->setText(Q(StartLanguageText(FLanguage, sltDownloadLink)));
  DontShowCheckBox->setText(Q(StartLanguageText(FLanguage, sltDontShow)));
  // Without an address there is nothing to open, so the hint and the link are both hidden.
  const bool offerDownload = !FDownloadAddress.empty();
  DownloadLabel->setVisible(offerDownload);
  DownloadLink->setVisible(offerDownload);
}

void TStartLanguageSelectionForm::SelectionChanged() {
  QListWidgetItem* item = LanguageList->currentItem();
  if (item == nullptr) return;
  // The id must be read before FillList runs, because clearing the list deletes the item.
  FLanguage = item->data(LanguageIdRole).toInt();
  // A new selection deserves its own question, even if the one for the previous language was
  // settled.
  FAsked = false;
  // The entries' "not installed" texts change with the language.
  FillList();
  SetTexts();
  // Comes last so that the question and its window title appear in the newly selected language.
  CheckInstalled();
}

// True means the matter is settled: the language is installed, the user agreed to the download, or
// FAsked was already set. After a refusal FAsked is cleared again, so pressing OK on the same
// language asks once more.
bool TStartLanguageSelectionForm::CheckInstalled() {
  if (FAsked) return true;
  FAsked = true;
  if (IsInstalled(FLanguage)) return true;
  if (AskDownload(StartLanguageText(FLanguage, sltAskDownload))) {
    OpenDownloadAddress();
    return true;
  }
  FAsked = false;
  return false;
}

bool TStartLanguageSelectionForm::AskDownload(const std::string& question) {
  // Cancelling or closing the box counts as a refusal; the Enter key accepts.
  return QMessageBox::question(this, windowTitle(), Q(question), QMessageBox::Yes | QMessageBox::Cancel,
                               QMessageBox::Yes) == QMessageBox::Yes;
}

void TStartLanguageSelectionForm::OpenDownloadAddress() {
  if (!FDownloadAddress.empty()) OpenUrl(FDownloadAddress);
}

void TStartLanguageSelectionForm::OkBtnClick() {
  // The answer is not used: the dialog closes either way, and ShowStartLanguageSelection deals
  // with a language that is not installed.
  CheckInstalled();
  accept();
}

bool TStartLanguageSelectionForm::event(QEvent* event) {
  // Refilling whenever the window is shown or activated asks the localizer again, so a language it
  // has come to report while the user was in another window loses its "not installed" mark.
  if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) {
    FillList();
    SetTexts();
  }
  return QDialog::event(event);
}

bool TStartLanguageSelectionForm::eventFilter(QObject* watched, QEvent* event) {
  // Acts on the release of any mouse button, then passes the event on to the base as usual.
  if (watched == DownloadLink && event->type() == QEvent::MouseButtonRelease) OpenDownloadAddress();
  return QDialog::eventFilter(watched, event);
}

bool ShowStartLanguageSelection(TStartLanguageSelectionFormClass formClass, std::int32_t currentLanguage,
                                const std::string& downloadAddress, std::uint32_t extraLanguages, bool& showAtStart,
                                std::int32_t& newLanguage) {
  // A form class supplied by the caller replaces the standard form; the pointer destroys either
  // one on return.
  std::unique_ptr<TStartLanguageSelectionForm> form(formClass != nullptr ? formClass()
                                                                         : new TStartLanguageSelectionForm());
  // Address, language and extra languages must be set before the first FillList and SetTexts,
  // which build the entries, the selection and the visible texts from them.
  form->SetDownloadAddress(downloadAddress);
  form->SetLanguage(currentLanguage);
  form->SetExtraLanguages(extraLanguages);
  form->DontShowCheckBox->setChecked(!showAtStart);
  form->FillList();
  form->SetTexts();
  CentreOnScreen(form.get());
  // The result of exec is ignored, so closing the dialog without OK still takes over the check box
  // and the selected language.
  form->exec();
  showAtStart = !form->DontShowCheckBox->isChecked();
  const std::int32_t chosen = form->SelectedLanguage();
  // An uninstalled choice falls back to the current language: with 9 current and 1038 chosen but
  // not installed, newLanguage is 9 and the answer is false.
  newLanguage = form->IsInstalled(chosen) ? chosen : currentLanguage;
  return newLanguage != currentLanguage;
}
