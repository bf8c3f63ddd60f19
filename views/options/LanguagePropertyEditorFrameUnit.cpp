/*
 * Lets the user pick one of the installed languages and switches the program to it at once.
 * UpdateControls takes the languages from the localizer, and the prompt and download address from
 * the language information when there is one. A choice in the combo box passes through
 * LanguageComboBoxChange into the edited settings, is applied, and ends in UpdateControls again,
 * which reloads the page's texts. The download link is a plain label whose mouse release reaches
 * DownloadLinkClick through the event filter.
 */
#include "views/options/LanguagePropertyEditorFrameUnit.h"

#include "framework/LanguageCodes.h"
#include "framework/Localizer.h"
#include "framework/SetApplication.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/QtText.h"
#include "framework/vcl/ClassRegistry.h"
#include "views/settings/LanguagePropertiesUnit.h"
#include "views/settings/StartLanguageSelectionUnit.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>

namespace {

constexpr TResourceString SSprache{"LanguagePropertyEditorFrameUnit.SSprache", "Sprache"};
constexpr TResourceString SExplanation{
    "LanguagePropertyEditorFrameUnit.SExplanation",
    "Wählen Sie die Sprache der Benutzeroberfläche aus. Die Spracheinstellung wirkt sich auch auf den Montra-Player "
    "aus, wenn Sie Montra-CDs mit dem CD-Assistenten erstellen."};
constexpr TResourceString SMoreLanguages{
    "LanguagePropertyEditorFrameUnit.SMoreLanguages",
    "Ist Ihre Sprache nicht vorhanden? Evtl. gibt es schon weitere Sprachen auf unserer Homepage zum kostenlosen "
    "Download."};
constexpr TResourceString SDownloadLink{"LanguagePropertyEditorFrameUnit.SDownloadLink", "Download more Languages"};

// Gives an empty pointer when no language information is assigned, so callers test it before use.
IPtr<ILanguageInfo> LanguageInfo() { return IsLanguageInfoAssigned() ? GetLanguageInfo() : IPtr<ILanguageInfo>(); }

// An empty result covers both missing language information and an empty address; DownloadLinkClick
// then opens nothing.
std::string DownloadAddress() {
  IPtr<ILanguageInfo> info = LanguageInfo();
  return info ? info->GetLanguageDownloadAddress() : std::string();
}

}  // namespace

// Creates the controls without their texts: UpdateControls sets these, as they must change with
// the language while the page is open.
TLanguagePropertyEditorFrame::TLanguagePropertyEditorFrame(QWidget* parent) : TPropertyEditorFrame(parent) {
  resize(400, 230);
  SetHelpContext(HelpContext);
  GroupBox1 = new QGroupBox(this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(8, 8, 384, 214);
  ExplanationLabel = new QLabel(GroupBox1);
  ExplanationLabel->setObjectName("ExplanationLabel");
  ExplanationLabel->setWordWrap(true);
  // Plain text keeps characters such as < in a translation or prompt from being read as markup.
  ExplanationLabel->setTextFormat(Qt::PlainText);
  ExplanationLabel->setGeometry(12, 22, 360, 60);
  LanguageLabel = new QLabel(GroupBox1);
  LanguageLabel->setObjectName("LanguageLabel");
  LanguageLabel->setGeometry(12, 94, 64, 16);
  LanguageComboBox = new QComboBox(GroupBox1);
  LanguageComboBox->setObjectName("LanguageComboBox");
  LanguageComboBox->setGeometry(80, 90, 292, 22);
  LanguageLabel->setBuddy(LanguageComboBox);
  DownloadPanel = new QFrame(GroupBox1);
  DownloadPanel->setObjectName("DownloadPanel");
  DownloadPanel->setGeometry(12, 126, 360, 80);
  DownloadLabel = new QLabel(DownloadPanel);
  DownloadLabel->setObjectName("DownloadLabel");
  DownloadLabel->setWordWrap(true);
  DownloadLabel->setTextFormat(Qt::PlainText);
  DownloadLabel->setGeometry(0, 0, 360, 44);
  DownloadLink = new QLabel(DownloadPanel);
  DownloadLink->setObjectName("DownloadLink");
  DownloadLink->setTextFormat(Qt::PlainText);
  DownloadLink->setCursor(Qt::PointingHandCursor);
  DownloadLink->setStyleSheet("color: blue; text-decoration: underline;");
  DownloadLink->setGeometry(0, 52, 240, 16);
  // QLabel has no signal for a click on plain text, so the page watches the label's events itself.
  DownloadLink->installEventFilter(this);
  // activated fires only for a choice by the user, not for setCurrentIndex. It also fires when the
  // current entry is picked again, which applies the language once more.
  QObject::connect(LanguageComboBox, &QComboBox::activated, this, [this](int) { LanguageComboBoxChange(); });
}

std::string TLanguagePropertyEditorFrame::GetFrameCaption() { return LoadResString(SSprache); }

// The class test is what makes the static_cast valid; missing settings or another class give
// nullptr.
TLanguageProperties* TLanguagePropertyEditorFrame::Edited() const {
  TProperties* properties = Properties();
  if (properties == nullptr || !properties->InheritsFrom(ClassOf<TLanguageProperties>())) return nullptr;
  return static_cast<TLanguageProperties*>(properties);
}

void TLanguagePropertyEditorFrame::UpdateControls() {
  FUpdating = true;
  // Blocks the combo box's signals until the method returns, as clearing and filling it would
  // otherwise report index changes.
  const QSignalBlocker quiet(LanguageComboBox);
  GroupBox1->setTitle(Q(LoadResString(SSprache)));
  LanguageLabel->setText(Q(LoadResString(SSprache)));
  IPtr<ILanguageInfo> info = LanguageInfo();
  const std::string prompt = info ? info->GetLanguageSelectionPrompt() : std::string();
  // A prompt from the language information replaces the built-in explanation; an empty one does
  // not.
  ExplanationLabel->setText(Q(prompt.empty() ? LoadResString(SExplanation) : prompt));
  DownloadLabel->setText(Q(LoadResString(SMoreLanguages)));
  DownloadLink->setText(Q(LoadResString(SDownloadLink)));
  DownloadPanel->setVisible(info && info->AskLanguageAtFirstStart() && !info->GetLanguageDownloadAddress().empty());

  LanguageComboBox->clear();
  const std::int32_t current = GetLocalizer().GetCurrentLanguage();
  // -1 means not found yet. An exact id match wins, since the search by language alone runs only
  // while this is negative. That search takes the first entry of the same language, provided one
  // of the two ids has no region; two different regions never match.
  int selected = -1;
  for (std::int32_t id : GetLocalizer().GetInstalledLanguages()) {
    std::string name = LanguageDisplayName(id);
    // A language without a display name is listed by its number and can still be chosen.
    if (name.empty()) name = std::to_string(id);
    LanguageComboBox->addItem(Q(name), id);
    if (id == current) selected = LanguageComboBox->count() - 1;
  }
  // An id without region selects the entry of its language.
  for (int i = 0; i < LanguageComboBox->count() && selected < 0; ++i)
    if (PrimaryLanguageId(LanguageComboBox->itemData(i).toInt()) == PrimaryLanguageId(current) &&
        (SubLanguageId(current) == 0 || SubLanguageId(LanguageComboBox->itemData(i).toInt()) == 0))
      selected = i;
  // If nothing matched, -1 leaves the box without a selection, an index LanguageComboBoxChange
  // ignores.
  LanguageComboBox->setCurrentIndex(selected);
  FUpdating = false;
}

// The order matters: the id is stored before Apply uses the settings, and UpdateControls comes
// last so that it loads the texts after the switch.
void TLanguagePropertyEditorFrame::LanguageComboBoxChange() {
  TLanguageProperties* settings = Edited();
  if (FUpdating || settings == nullptr || LanguageComboBox->currentIndex() < 0) return;
  settings->LanguageId = static_cast<std::uint32_t>(LanguageComboBox->currentData().toInt());
  settings->Apply();
  DoChange();
  UpdateControls();
}

void TLanguagePropertyEditorFrame::DownloadLinkClick() {
  if (const std::string address = DownloadAddress(); !address.empty()) OpenUrl(address);
}

bool TLanguagePropertyEditorFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DownloadLink && event->type() == QEvent::MouseButtonRelease) DownloadLinkClick();
  // The event is passed on, so the label still gets its mouse release.
  return TPropertyEditorFrame::eventFilter(watched, event);
}

void InitializeLanguagePropertyEditorFrame() { RegisterClass(ClassOf<TLanguagePropertyEditorFrame>()); }

void FinalizeLanguagePropertyEditorFrame() { UnRegisterClass(ClassOf<TLanguagePropertyEditorFrame>()); }
