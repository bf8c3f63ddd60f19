/*
 * Builds a folder chooser whose path edit and folder tree follow each other, with FDirectory
 * holding the chosen path between them. Typing runs DirectoryEditChange into BrowseTo, which moves
 * the tree to the nearest existing folder and then hands the typed path to SetDirectory. A new
 * selection in the tree goes the other way, through TreeSelectionToDirectory into SetDirectory.
 * FBusy separates the two directions: while it is set, movements of the tree do not write back to
 * the edit. OK has to pass Validate, which may create the folder, before OnOK is called.
 */
#include "views/widgets/VETDirectoryFrameUnit.h"

#include "framework/FilenameTools.h"
#include "framework/Localizer.h"
#include "framework/WinAPITools.h"
#include "framework/ui/MessageBoxes.h"
#include "views/widgets/TreeRowKeeper.h"

#include <QEvent>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace {

constexpr TResourceString SVETDirectoryLabel{"VETDirectoryFrameUnit.SVETDirectoryLabel", "&Verzeichnis:"};
constexpr TResourceString SVETCancel{"VETDirectoryFrameUnit.SVETCancel", "Abbrechen"};
constexpr TResourceString SVETAskCreate{"VETDirectoryFrameUnit.SVETAskCreate",
                                        "Das Verzeichnis \"%s\" ist nicht vorhanden. Soll es erstellt werden?"};
constexpr TResourceString SVETCannotCreate{"VETDirectoryFrameUnit.SVETCannotCreate",
                                           "Das Verzeichnis \"%s\" kann nicht erstellt werden."};

// An empty path and a path whose status cannot be read both count as missing; the error_code
// overload keeps the check from throwing while the user types.
bool FolderExistsVET(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

// Hides the user's trash from the folder tree.
class TVETTreeFilter : public QSortFilterProxyModel {
public:
  explicit TVETTreeFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    const std::string data = GetAppDataFolder();
    if (!data.empty()) FTrash = QString::fromStdString(IncludeTrailingBackslash(data) + "Trash");
  }

protected:
  // The comparison takes the whole path, so a folder named "Trash" elsewhere stays visible.
  // Without an application data folder FTrash is empty and every row passes.
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    const auto* model = static_cast<const QFileSystemModel*>(sourceModel());
    const QModelIndex index = model->index(row, 0, parent);
    return FTrash.isEmpty() || model->filePath(index) != FTrash;
  }

private:
  QString FTrash;
};

}  // namespace

TVETDirectoryFrame::TVETDirectoryFrame(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("VETDirectoryFrame"));
  resize(320, 230);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* top = new QWidget(this);
  auto* topLayout = new QHBoxLayout(top);
  auto* label = new QLabel(QString::fromStdString(LoadResString(SVETDirectoryLabel)), top);
  DirectoryEdit = new QLineEdit(top);
  DirectoryEdit->setObjectName(QStringLiteral("DirectoryEdit"));
  label->setBuddy(DirectoryEdit);
  topLayout->addWidget(label);
  topLayout->addWidget(DirectoryEdit, 1);
  layout->addWidget(top);

  FModel = new QFileSystemModel(this);
  FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
  FModel->setRootPath(QStringLiteral("/"));
  FFilter = new TVETTreeFilter(this);
  FFilter->setSourceModel(FModel);
  VET = new QTreeView(this);
  VET->setObjectName(QStringLiteral("VET"));
  VET->setModel(FFilter);
  VET->setRootIndex(FFilter->mapFromSource(FModel->index(QStringLiteral("/"))));
  for (int column = 1; column < FModel->columnCount(); ++column) VET->setColumnHidden(column, true);
  VET->setHeaderHidden(true);
  layout->addWidget(VET, 1);

  FPanel3 = new QWidget(this);
  FPanel3->setMinimumHeight(41);
  OKBtn = new QPushButton(QStringLiteral("OK"), FPanel3);
  OKBtn->setDefault(true);
  OKBtn->setAutoDefault(true);
  CancelBtn = new QPushButton(QString::fromStdString(LoadResString(SVETCancel)), FPanel3);
  FPanel3->installEventFilter(this);
  layout->addWidget(FPanel3);

  FKeeper = new TTreeRowKeeper(VET, [this](const QString& folder) {
    return FFilter->mapFromSource(FModel->index(folder));
  });
  connect(FModel, &QFileSystemModel::directoryLoaded, this, [this] { FKeeper->Queue(); });
  connect(DirectoryEdit, &QLineEdit::textEdited, this, [this] { DirectoryEditChange(); });
  connect(VET, &QTreeView::clicked, this, [this] { VETClick(); });
  // The view gets a new selection model with setModel, so this connection has to come after it.
  connect(VET->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { VETChange(); });
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  OKBtn->setEnabled(false);
}

// Applies the current directory again, because vdoFullPath can change its text and vdoMustExist
// the state of OK.
void TVETDirectoryFrame::SetOptions(TVETDirectoryOptions value) {
  FOptions = value;
  SetDirectory(FDirectory);
}

bool TVETDirectoryFrame::SetDirectory(const std::string& path) {
  FDirectory = path;
  // With the working folder "/home/u", "a/../b" becomes "/home/u/b"; if the absolute path cannot
  // be made, the text stays as given.
  if ((FOptions & vdoFullPath) && !path.empty()) {
    // Made absolute, with "." and ".." resolved; a last part typed without a
    // trailing "/" stays (cutting it would erase what the user types).
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    if (!error) FDirectory = full.lexically_normal().string();
  }
  // Setting equal text would still send the cursor to the end, so the edit is written only when
  // the text differs.
  if (DirectoryEdit->text().toStdString() != FDirectory) {
    const QSignalBlocker blocker(DirectoryEdit);
    DirectoryEdit->setText(QString::fromStdString(FDirectory));
  }
  const bool exists = FolderExistsVET(FDirectory);
  OKBtn->setEnabled((FOptions & vdoMustExist) ? exists : !FDirectory.empty());
  return exists;
}

std::string TVETDirectoryFrame::GetDirectory() const {
  return FDirectory.empty() ? std::string() : IncludeTrailingBackslash(FDirectory);
}

void TVETDirectoryFrame::TreeBrowseTo(const std::string& folder) {
  const QModelIndex source = FModel->index(QString::fromStdString(folder));
  const QModelIndex index = FFilter->mapFromSource(source);
  // A path the model does not know or the filter hides has no row: the tree stays where it is.
  if (!index.isValid()) return;
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) VET->expand(up);
  // This can fire VETChange, which overwrites FDirectory unless BrowseTo has set FBusy.
  VET->setCurrentIndex(index);
  FKeeper->Keep(FModel->filePath(source));
}

void TVETDirectoryFrame::BrowseTo(const std::string& path) {
  FBusy = true;
  try {
    if (FolderExistsVET(path)) {
      TreeBrowseTo(path);
    } else {
      // Cuts one part at a time. For "/home/u/neu/x" with only "/home/u" present, "/home/u/neu/"
      // fails, its slash goes, and the next cut leaves "/home/u/", which exists.
      std::string up = path;
      while (!up.empty()) {
        while (!up.empty() && up.back() != '/') up.pop_back();
        if (up.empty() || FolderExistsVET(up)) break;
        up.pop_back();
      }
      if (up.empty()) up = path;
      TreeBrowseTo(IncludeTrailingBackslash(up));
    }
    SetDirectory(path);
  } catch (...) {
    // Left set, FBusy would make VETChange ignore the tree from then on.
    FBusy = false;
    throw;
  }
  FBusy = false;
}

std::string TVETDirectoryFrame::FocusedFolder() const {
  const QModelIndex index = VET->currentIndex();
  if (!index.isValid()) return {};
  return FModel->filePath(FFilter->mapToSource(index)).toStdString();
}

void TVETDirectoryFrame::ClickFolder(const std::string& folder) {
  if (folder.empty()) VET->setCurrentIndex(QModelIndex());
  else TreeBrowseTo(folder);
  VETClick();
}

void TVETDirectoryFrame::TreeSelectionToDirectory() {
  // Every row is a folder of the file system; only no row at all (the bare
  // root) names none.
  SetDirectory(FocusedFolder());
}

void TVETDirectoryFrame::DirectoryEditChange() { BrowseTo(DirectoryEdit->text().toStdString()); }

// Clicking the row that is already current changes no index, so VETChange stays silent; this
// handler still brings the row's folder into the edit, for instance after a longer path was typed.
void TVETDirectoryFrame::VETClick() {
  FKeeper->Release();
  TreeSelectionToDirectory();
}

void TVETDirectoryFrame::VETChange() {
  if (!FBusy) TreeSelectionToDirectory();
}

// vdoMustExist outranks the creating options. For a missing folder, vdoCreate alone (2) creates it
// silently, vdoCreate with vdoAskCreate (6) asks first, and vdoAskCreate alone (4) accepts the
// name without creating anything.
bool TVETDirectoryFrame::Validate() {
  if (FDirectory.empty()) return false;
  if (FOptions == 0) return true;
  if (FOptions & vdoMustExist) return FolderExistsVET(DirectoryEdit->text().toStdString());
  if (FolderExistsVET(FDirectory) || !(FOptions & vdoCreate)) return true;
  if (FOptions & vdoAskCreate) {
    if (ShowMessageBox(LoadResString(SVETAskCreate, FDirectory), mtConfirmation, mbOKCancel, this) != mrOk)
      return false;
  }
  std::error_code error;
  std::filesystem::create_directories(FDirectory, error);
  if (error || !FolderExistsVET(FDirectory)) {
    ShowMessageBox(LoadResString(SVETCannotCreate, FDirectory), mtError, MsgDlgButtons(mbOK), this);
    return false;
  }
  return true;
}

void TVETDirectoryFrame::OKBtnClick() {
  // Reset first, so a refused OK does not keep an earlier confirmation; set before OnOK, so the
  // handler can already read it.
  FConfirmed = false;
  if (!Validate()) return;
  FConfirmed = true;
  if (OnOK) OnOK(this);
}

void TVETDirectoryFrame::CancelBtnClick() {
  if (OnCancel) OnCancel(this);
}

void TVETDirectoryFrame::Panel3Resize() {
  // At a width of 320 with an OK button 80 wide, OK spans 60 to 140 and Cancel starts at 180, 40
  // apart.
  const int half = FPanel3->width() / 2;
  const int top = (FPanel3->height() - OKBtn->height()) / 2;
  OKBtn->move(half - OKBtn->width() - 20, top);
  CancelBtn->move(half + 20, top);
}

bool TVETDirectoryFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FPanel3 && event->type() == QEvent::Resize) Panel3Resize();
  return QWidget::eventFilter(watched, event);
}
