/*
 * Asks for a layout name, checks it and writes the view manager's layout under it. SaveViewAs
 * drives the work: each pass refills the list through FindViewFiles, shows the dialog, tests the
 * entry, makes the folder, asks before replacing and then saves. A refused name or a declined
 * replacement starts another pass on the same dialog, while a failed folder or save ends the call.
 * The show handler is the only state kept between calls.
 */
#include "views/docking/ViewNameUnit.h"

#include "framework/Localizer.h"
#include "framework/ui/DesignScaling.h"
#include "framework/ui/DialogButtons.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/QtText.h"
#include "framework/vcl/SafeFileStream.h"
#include "views/docking/ViewManager.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr TResourceString SCaption{"ViewNameUnit.SCaption", "Ansicht speichern"};
constexpr TResourceString SPrompt{"ViewNameUnit.SPrompt",
                                  "Bitte geben Sie einen beschreibenden Namen für die Ansicht ein:"};
constexpr TResourceString SInvalidName{"ViewNameUnit.SInvalidName",
                                       "Der Name darf keine der folgenden Zeichen beinhalten: %s"};
constexpr TResourceString SReplaceView{
    "ViewNameUnit.SReplaceView", "Eine Ansicht mit dem Namen existiert bereits, möchten Sie sie überschreiben?"};
constexpr TResourceString SCannotSave{"ViewNameUnit.SCannotSave", "Die Datei \"%s\" kann nicht gespeichert werden."};
constexpr TResourceString SCannotLoad{"ViewNameUnit.SCannotLoad", "Die Datei \"%s\" kann nicht geladen werden."};
constexpr TResourceString SCannotMakeFolder{"ViewNameUnit.SCannotMakeFolder",
                                            "Der Ordner \"%s\" kann nicht angelegt werden."};

std::string WithReason(std::string text, const std::string& reason) {
  if (!reason.empty()) text += "\n\n" + reason;
  return text;
}

// The characters no layout name may hold (none of them is safe in a file
// name on every system the layouts travel to).
constexpr char ForbiddenCharacters[] = {'\\', '/', ':', '*', '?', '"', '<', '>', '|'};

// Design-time metrics in pixels at 96 dots per inch.
constexpr int DesignClientWidth = 346;
constexpr int DesignClientHeight = 121;

TViewNameShowHandler& ShowHandler() {
  static TViewNameShowHandler handler;
  return handler;
}

bool ShowViewNameDialog(TViewName& dialog) {
  if (const TViewNameShowHandler& handler = ShowHandler()) return handler(dialog);
  return dialog.exec() == QDialog::Accepted;
}

// Refills the list of names, keeping what the user typed.
void FillNames(TViewName& dialog, const std::string& folder, const std::string& extension) {
  // Taken first, because clearing and refilling the list can change the edit text.
  const QString typed = dialog.NameEdit->currentText();
  dialog.NameEdit->clear();
  for (const std::string& file : FindViewFiles(folder, extension))
    dialog.NameEdit->addItem(Q(ViewFileDisplayName(file)));
  // Adding to an empty combo box makes the first entry current, which is undone here. The typed
  // text goes back last, since changing the index rewrites the edit.
  dialog.NameEdit->setCurrentIndex(-1);
  dialog.NameEdit->setEditText(typed);
}

std::string WithTrailingSlash(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

bool EndsWithNoCase(const std::string& text, const std::string& end) {
  // Without this test the iterator below would start before the beginning of a shorter text.
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()), [](char a, char b) {
    // tolower is defined only for unsigned char values and EOF, so bytes above 127 need the cast
    // where char is signed.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

TViewName::TViewName(QWidget* parent) : QDialog(parent) {
  setObjectName("ViewName");
  setWindowTitle(Q(LoadResString(SCaption)));
  const double scale = DesignScaleFactor(this);
  Label1 = new QLabel(Q(LoadResString(SPrompt)), this);
  Label1->setObjectName("Label1");
  Label1->setTextFormat(Qt::PlainText);
  // The prompt keeps its whole text on one line: where the font is wider than
  // the one the dialog was laid out for (or a translation longer), the label
  // and the dialog grow with it rather than cut the prompt off.
  const int margin = ScaleDesignLength(8, scale);
  const QSize prompt = Label1->sizeHint();
  // With lengths unscaled, a prompt 300 wide leaves the label at 346 - 16 = 330 and the dialog at
  // 346; a prompt 400 wide gives 400 and 400 + 2 * 8 = 416.
  const int labelWidth = std::max(ScaleDesignLength(DesignClientWidth - 16, scale), prompt.width());
  const int width = std::max(ScaleDesignLength(DesignClientWidth, scale), labelWidth + 2 * margin);
  Label1->setGeometry(margin, margin, labelWidth, std::max(ScaleDesignLength(16, scale), prompt.height()));
  NameEdit = new QComboBox(this);
  NameEdit->setObjectName("NameEdit");
  NameEdit->setEditable(true);
  // Choosing a name from the list fills the edit; Enter never adds an entry.
  NameEdit->setInsertPolicy(QComboBox::NoInsert);
  // QRect's bottom() is the last row inside the label, hence the + 1. Unscaled, a label at 8 with
  // height 16 ends in row 23, so the edit starts at 23 + 1 + 4 = 28; a height of 20 moves it to
  // 32.
  const int editTop =
      std::max(ScaleDesignLength(28, scale), Label1->geometry().bottom() + 1 + ScaleDesignLength(4, scale));
  NameEdit->setGeometry(margin, editTop, width - 2 * margin, ScaleDesignLength(22, scale));
  Label1->setBuddy(NameEdit);
  const TDialogButtonPanel buttons = NewDialogButtonPanel(this, "ButtonPanel", scale);
  ButtonPanel = buttons.Panel;
  OkBtn = buttons.OkBtn;
  CancelBtn = buttons.CancelBtn;
  const int height = ScaleDesignLength(DesignClientHeight, scale);
  ButtonPanel->setGeometry(0, height - ButtonPanel->height(), width, ButtonPanel->height());
  CentreDialogButtons(width, OkBtn, CancelBtn);
  setFixedSize(width, height);
}

void TViewName::SelectName() {
  if (QLineEdit* edit = NameEdit->lineEdit()) edit->selectAll();
  NameEdit->setFocus();
}

// Runs at each showing, so when SaveViewAs shows the dialog again the kept text is selected and
// can be typed over at once.
void TViewName::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  SelectName();
}

TViewNameShowHandler SetViewNameShowHandler(TViewNameShowHandler handler) {
  return std::exchange(ShowHandler(), std::move(handler));
}

std::string TrimViewName(const std::string& name) {
  // As the class library trims: every byte up to the blank (UTF-8 sequences
  // lie above it and stay whole).
  const auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  const auto first = std::find_if_not(name.begin(), name.end(), isBlank);
  // base() turns the reverse iterator into the position after the last character kept. For " ab "
  // first is 1 and last is 3, giving "ab".
  const auto last = std::find_if_not(name.rbegin(), name.rend(), isBlank).base();
  // With nothing but blanks, first is the end and last the beginning, a reversed range that must
  // not reach the string constructor.
  return first < last ? std::string(first, last) : std::string();
}

bool IsValidViewName(const std::string& name) {
  const std::string trimmed = TrimViewName(name);
  if (trimmed.empty() || trimmed == ".") return false;
  return std::none_of(std::begin(ForbiddenCharacters), std::end(ForbiddenCharacters),
                      [&](char c) { return trimmed.find(c) != std::string::npos; });
}

// Built from the same array IsValidViewName tests, so message and rule stay in step.
std::string InvalidViewNameText() {
  std::string list;
  for (char c : ForbiddenCharacters) {
    if (!list.empty()) list += ", ";
    list += c;
  }
  return LoadResString(SInvalidName, list);
}

std::string ReplaceViewQuestion() { return LoadResString(SReplaceView); }

std::string LastNameComponent(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::vector<std::string> FindViewFiles(const std::string& folder, const std::string& extension) {
  std::vector<std::string> files;
  if (folder.empty()) return files;
  const std::string suffix = "." + extension;
  std::error_code ec;
  // Links to folders are not followed: a link back up would never end.
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  // A missing folder sets ec and the loop never starts. A failed increment ends the walk without
  // throwing, and the files found until then are still returned.
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Kept apart from ec, so an entry whose type cannot be read is skipped and does not end the
    // walk.
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const std::string path = it->path().string();
    const std::string name = it->path().filename().string();
    // The name needs more than the extension itself.
    if (name.size() > suffix.size() && EndsWithNoCase(name, suffix)) files.push_back(path);
  }
  // Directory order is unspecified; comparing bytes where paths differ only in case makes the
  // result the same on each run.
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    const int order = Q(a).compare(Q(b), Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
  });
  return files;
}

std::string ViewFileDisplayName(const std::string& fileName) {
  const std::string name = LastNameComponent(fileName);
  // Only the last extension goes: "a.b.x" gives "a.b". A name whose only dot comes first, like
  // ".x", stays whole.
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void RemoveLeftoverViewFileTemps(const std::string& folder, const std::string& extension) {
  if (folder.empty()) return;
  const std::string ending = "." + extension;
  // The iterator yields what lies inside the folder but not the folder itself, so that is handled
  // first.
  RemoveLeftoverSafeFileTemps(folder, ending);
  std::error_code ec;
  // Links to folders are not followed, as in FindViewFiles.
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    // is_directory follows links, so a link to a folder answers true and has to be ruled out
    // separately.
    if (it->is_directory(typeError) && !it->is_symlink(typeError))
      RemoveLeftoverSafeFileTemps(it->path().string(), ending);
  }
}

bool SaveViewAs(TViewManager* manager, const std::string& folder, const std::string& extension) {
  if (manager == nullptr || folder.empty()) return false;
  TViewName dialog(manager->window());
  for (;;) {
    FillNames(dialog, folder, extension);
    if (!ShowViewNameDialog(dialog)) return false;
    const std::string entered = dialog.NameEdit->currentText().toStdString();
    if (!IsValidViewName(entered)) {
      ShowMessageBox(InvalidViewNameText(), mtError, MsgDlgButtons(mbOK));
      continue;
    }
    // IsValidViewName judged the trimmed text, so the path must be built from the trimmed text as
    // well.
    const std::string name = LastNameComponent(TrimViewName(entered));
    const std::string fileName = WithTrailingSlash(folder) + name + "." + extension;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // create_directories reports no error for a folder that exists already.
    if (ec || !fs::is_directory(folder, ec)) {
      ShowMessageBox(CannotSaveViewText(fileName, LoadResString(SCannotMakeFolder, folder)), mtError,
                     MsgDlgButtons(mbOK));
      return false;
    }
    if (fs::exists(fileName, ec) &&
        ShowFileLosingQuestion(ReplaceViewQuestion(), mtConfirmation, MsgDlgButtons(mbYes, mbNo)) != mrYes)
      continue;
    bool saved = false;
    std::string reason;
    try {
      // If SaveToFile throws, saved stays false and the exception's text becomes the reason, so
      // both kinds of failure reach the same message below.
      saved = manager->SaveToFile(fileName);
      reason = manager->LastLayoutError();
    } catch (const std::exception& error) {
      reason = error.what();
    }
    if (!saved) {
      ShowMessageBox(CannotSaveViewText(fileName, reason), mtError, MsgDlgButtons(mbOK));
      return false;
    }
    return true;
  }
}

// The reason can be a full sentence of its own, as when SaveViewAs passes the folder message.
std::string CannotSaveViewText(const std::string& fileName, const std::string& reason) {
  return WithReason(LoadResString(SCannotSave, fileName), reason);
}

std::string CannotLoadViewText(const std::string& fileName, const std::string& reason) {
  return WithReason(LoadResString(SCannotLoad, fileName), reason);
}
