/*
 * Lists the layout files of a folder and deletes or renames the selected one on disk. Refresh
 * reads the folder into FFiles and fills ListBox in the same order, so a row number is also the
 * index of its path. Both button handlers get that index from SelectedIndex and call Refresh after
 * trying the disk operation, whether or not it worked. Text is asked for through InputQuery, which
 * hands over to a replacement handler when one is set.
 */
#include "views/docking/EditViewsUnit.h"

#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/ui/DesignScaling.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/ui/QtText.h"
#include "views/docking/ViewNameUnit.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

constexpr TResourceString SCaption{"EditViewsUnit.SCaption", "Ansichten verwalten"};
constexpr TResourceString SListLabel{"EditViewsUnit.SListLabel", "Benutzerdefinierten Ansichten:"};
constexpr TResourceString SRename{"EditViewsUnit.SRename", "Umbenennen"};
constexpr TResourceString SDelete{"EditViewsUnit.SDelete", "Löschen"};
constexpr TResourceString SClose{"EditViewsUnit.SClose", "Schließen"};
constexpr TResourceString SReallyDelete{"EditViewsUnit.SReallyDelete", "Soll die Ansicht wirklich gelöscht werden?"};
constexpr TResourceString SCannotDelete{"EditViewsUnit.SCannotDelete", "Die Datei \"%s\" kann nicht gelöscht werden."};
constexpr TResourceString SRenameViewCaption{"EditViewsUnit.SRenameCaption", "Ansicht umbenennen"};
constexpr TResourceString SRenameViewPrompt{"EditViewsUnit.SRenamePrompt",
                                        "Bitte geben Sie einen neuen Namen für die Ansicht ein:"};
constexpr TResourceString SCannotRename{"EditViewsUnit.SCannotRename",
                                        "Die Datei \"%s\" kann nicht nach \"%s\" umbenannt werden."};

// Without the dot; RenameBtnClick puts it in when it builds the new path.
constexpr const char* ViewExtension = "view";

// Design-time metrics in pixels at 96 dots per inch.
constexpr int DesignClientWidth = 479;
// Leaves 8 pixels below the list and the Close button: 26 + 238 and 239 + 25 both end at 264.
constexpr int DesignClientHeight = 272;

// Built on first use, so a handler can be set at any time, even during static initialization. The
// reference lets SetInputQueryHandler swap the stored one.
TInputQueryHandler& InputHandler() {
  static TInputQueryHandler handler;
  return handler;
}

// The text with its first two "%s" replaced by first and second; a "%s"
// inside first stays as it is.
std::string FormatTwo(std::string text, std::string_view first, std::string_view second) {
  std::size_t at = text.find("%s");
  if (at == std::string::npos) return text;
  text.replace(at, 2, first);
  // The search resumes behind the inserted text: with "%s nach %s", first "a%s" and second "b" it
  // starts at 3 and gives "a%s nach b".
  at = text.find("%s", at + first.size());
  if (at != std::string::npos) text.replace(at, 2, second);
  return text;
}

// Both names lead to one file (also when they differ only in letter case on
// a file system that ignores case).
bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
  // Inode numbers are unique only within one device, so both must match. A path that cannot be
  // read counts as a different file, which makes RenameBtnClick ask before replacing.
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// left and top are unscaled design pixels; the parent owns the button.
QPushButton* NewButton(QWidget* parent, const char* name, const TResourceString& text, int left, int top,
                       double scale) {
  auto* button = new QPushButton(Q(LoadResString(text)), parent);
  button->setObjectName(name);
  button->setGeometry(ScaleDesignLength(left, scale), ScaleDesignLength(top, scale), ScaleDesignLength(85, scale),
                      ScaleDesignLength(25, scale));
  return button;
}

}  // namespace

// The name is appended directly, so the presets folder must already end in a separator.
std::string UserViewsFolder() { return AppDataPresetsFolder + "Views/"; }

TEditViews::TEditViews(QWidget* parent) : TEditViews(UserViewsFolder(), parent) {}

TEditViews::TEditViews(const std::string& folder, QWidget* parent) : QDialog(parent), FFolder(folder) {
  setObjectName("EditViews");
  setWindowTitle(Q(LoadResString(SCaption)));
  const double scale = DesignScaleFactor(this);
  Label1 = new QLabel(Q(LoadResString(SListLabel)), this);
  Label1->setObjectName("Label1");
  Label1->setTextFormat(Qt::PlainText);
  Label1->setGeometry(ScaleDesignLength(8, scale), ScaleDesignLength(8, scale), ScaleDesignLength(369, scale),
                      ScaleDesignLength(16, scale));
  ListBox = new QListWidget(this);
  ListBox->setObjectName("ListBox");
  ListBox->setGeometry(ScaleDesignLength(8, scale), ScaleDesignLength(26, scale), ScaleDesignLength(369, scale),
                       ScaleDesignLength(238, scale));
  Label1->setBuddy(ListBox);
  RenameBtn = NewButton(this, "RenameBtn", SRename, 386, 26, scale);
  DeleteBtn = NewButton(this, "DeleteBtn", SDelete, 386, 58, scale);
  CloseBtn = NewButton(this, "CloseBtn", SClose, 386, 239, scale);
  // The controls have fixed positions and no layout, so the window must not be resized.
  setFixedSize(ScaleDesignLength(DesignClientWidth, scale), ScaleDesignLength(DesignClientHeight, scale));

  QObject::connect(ListBox, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  QObject::connect(ListBox, &QListWidget::itemClicked, this, [this] { UpdateButtons(); });
  QObject::connect(RenameBtn, &QPushButton::clicked, this, [this] { RenameBtnClick(); });
  QObject::connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  QObject::connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
  // Must come after the controls are made, since it fills ListBox and switches RenameBtn and
  // DeleteBtn.
  Refresh();
}

void TEditViews::Refresh() {
  FFiles = FindViewFiles(FFolder, ViewExtension);
  ListBox->clear();
  for (const std::string& file : FFiles) ListBox->addItem(Q(ViewFileDisplayName(file)));
  ListBox->setCurrentRow(-1);
  // Called directly because no selection signal comes when nothing was selected before.
  UpdateButtons();
}

// Qt can keep a row current without its being selected, so both are checked. A result of 0 or more
// is a valid index into FFiles; -1 means no selection.
int TEditViews::SelectedIndex() const {
  const int row = ListBox->currentRow();
  if (row < 0 || row >= static_cast<int>(FFiles.size()) || !ListBox->item(row)->isSelected()) return -1;
  return row;
}

void TEditViews::UpdateButtons() {
  const bool selected = SelectedIndex() >= 0;
  RenameBtn->setEnabled(selected);
  DeleteBtn->setEnabled(selected);
}

void TEditViews::DeleteBtnClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  if (ShowFileLosingQuestion(LoadResString(SReallyDelete), mtConfirmation, MsgDlgButtons(mbYes, mbNo)) != mrYes)
    return;
  // Refers into FFiles, so it must not be used after Refresh, which replaces that list.
  const std::string& fileName = FFiles[static_cast<std::size_t>(index)];
  std::error_code ec;
  // remove also answers false, without an error, when the file is already gone; the user is told
  // then too.
  if (!fs::remove(fileName, ec) || ec)
    ShowMessageBox(LoadResString(SCannotDelete, fileName), mtError, MsgDlgButtons(mbOK));
  Refresh();
}

void TEditViews::RenameBtnClick() {
  const int index = SelectedIndex();
  if (index < 0) return;
  const std::string oldFile = FFiles[static_cast<std::size_t>(index)];
  const std::string oldName = ViewFileDisplayName(oldFile);
  std::string value = oldName;
  // Goes round again after an invalid name or a declined replacement, offering the text typed
  // last. Cancelling or leaving the name unchanged returns without touching the disk.
  for (;;) {
    if (!InputQuery(LoadResString(SRenameViewCaption), LoadResString(SRenameViewPrompt), value)) return;
    if (value == oldName) return;
    if (!IsValidViewName(value)) {
      ShowMessageBox(InvalidViewNameText(), mtError, MsgDlgButtons(mbOK));
      continue;
    }
    const std::string name = LastNameComponent(TrimViewName(value));
    // Built on the old file's own folder, so a layout in a sub-folder stays there:
    // "Views/A/x.view" renamed to "y" becomes "Views/A/y.view".
    const std::string newFile = fs::path(oldFile).parent_path().string() + "/" + name + "." + ViewExtension;
    // Replacing asks whenever the new name leads to another file; a change
    // of letter case on a file system that ignores case is the same file.
    std::error_code ec;
    if (fs::exists(newFile, ec) && !IsSameFile(oldFile, newFile) &&
        ShowFileLosingQuestion(ReplaceViewQuestion(), mtConfirmation, MsgDlgButtons(mbYes, mbNo)) != mrYes)
      continue;
    // On POSIX systems rename silently replaces an existing target, so the question has to come
    // first. A failure is reported and ends the loop rather than asking again.
    fs::rename(oldFile, newFile, ec);
    if (ec) ShowMessageBox(FormatTwo(LoadResString(SCannotRename), oldFile, newFile), mtError, MsgDlgButtons(mbOK));
    break;
  }
  Refresh();
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  // A handler's answer is passed on as it is, along with whatever it leaves in value.
  if (const TInputQueryHandler& handler = InputHandler()) return handler(caption, prompt, value);
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(Q(caption));
  dialog.setLabelText(Q(prompt));
  dialog.setTextValue(Q(value));
  // Cancelling leaves value as the caller passed it.
  if (dialog.exec() != QDialog::Accepted) return false;
  value = dialog.textValue().toStdString();
  return true;
}

// Handing the former handler back lets a caller put it in place again afterwards.
TInputQueryHandler SetInputQueryHandler(TInputQueryHandler handler) {
  return std::exchange(InputHandler(), std::move(handler));
}
