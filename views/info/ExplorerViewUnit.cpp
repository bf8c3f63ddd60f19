/*
 * Shows the computer's folders in a tree and keeps that tree and the browser's current folder in
 * step. An index passes through three layers: the file-system model, the sorting model over it,
 * and the tree model, which can show one folder in two branches. A focus change first has its
 * folder read again, then goes to the browser; the other way round, the browser's folder is looked
 * up in the tree and made current. Two flags, FBrowsing and FChanging, stop these directions from
 * answering each other. Renames and drops leave the tree model through callbacks, so the view does
 * the file work.
 */
#include "views/info/ExplorerViewUnit.h"

#include "browser/application/BrowserMainApplication.h"
#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/mainwindow/FolderSlideShowContextMenuManager.h"
#include "browser/mainwindow/ShellFileOperations.h"
#include "framework/FileTools.h"
#include "framework/FilenameTools.h"
#include "framework/Localizer.h"
#include "framework/ui/MessageBoxes.h"
#include "slideshow/FolderSlideShowObject.h"
#include "views/info/SlideShowObjectIcon.h"
#include "views/widgets/TreeRowKeeper.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <system_error>

namespace {

constexpr TResourceString SVerzeichnisbaum{"ExplorerViewUnit.SVerzeichnisbaum", "Verzeichnisbaum"};
constexpr TResourceString SExplorerDescription{"ExplorerViewUnit.SExplorerDescription",
                                               "Die Ordner des Computers als Baum"};
constexpr TResourceString SExplorerComputer{"ExplorerViewUnit.SExplorerComputer", "Computer"};
// RenameFolder fills in the name the user asked for, not the old one.
constexpr TResourceString SExplorerRenameFailed{"ExplorerViewUnit.SExplorerRenameFailed",
                                                "Der Ordner kann nicht in \"%s\" umbenannt werden."};

// The folder without a trailing "/" ("/" itself stays).
QString ExplorerFolderKey(const std::string& path) {
  // Several trailing slashes go as well: "/tmp//" becomes "/tmp". An empty path stays empty.
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return QString::fromStdString(folder);
}

// The overload with an error code answers false instead of throwing, for example for a folder that
// is gone. The empty path, which FolderOf gives for the computer node, is no folder either.
bool ExplorerIsFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

// Alt with an arrow is back and forward through the visited folders, the
// main window's keys, never a step in the tree: the tree would take Alt+Left
// for Left and open the parent folder.
class TExplorerAltArrows final : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject*, QEvent* event) override {
    // Only key presses are held back; every other event goes on to the tree.
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool arrow = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right || key->key() == Qt::Key_Up ||
                       key->key() == Qt::Key_Down;
    // True keeps the event from the tree. The modifiers are tested by bit, so Alt together with
    // Shift or Ctrl is held back too.
    return arrow && (key->modifiers() & Qt::AltModifier);
  }
};

}  // namespace

int RenameFolderNoReplace(const std::string& path, const std::string& newName) {
  // A "/" in the name would turn the renaming into a move to another folder, and "." and ".." name
  // existing folders. A file name cannot hold a NUL.
  if (newName.empty() || newName == "." || newName == ".." || newName.find('/') != std::string::npos ||
      newName.find('\0') != std::string::npos)
    return EINVAL;
  // The trailing slash has to go before the last one is searched. "/a/b/" with the new name "c"
  // gives the source "/a/b" and the target "/a/c"; with the slash left on, the target would be
  // "/a/b/c".
  const std::string source = ExplorerFolderKey(path).toStdString();
  const std::size_t slash = source.rfind('/');
  // The root has no name to change, and a path without any slash does not say which folder it lies
  // in.
  if (source == "/" || slash == std::string::npos) return EINVAL;
  const std::string target = source.substr(0, slash + 1) + newName;
  return RenameNoReplace(source, target);
}

// --- TExplorerTreeModel ---

TExplorerTreeModel::TExplorerTreeModel(QObject* parent) : QAbstractItemModel(parent) {
  // The addresses of these two serve as internal pointers: FTop for the computer node, FComputer
  // for the branch nodes. The kind read through the pointer tells the level of a node, so both
  // must live as long as the model.
  FTop.Kind = TMapping::Top;
  FComputer.Kind = TMapping::Computer;
  FSource = new QSortFilterProxyModel(this);
  FSource->setSortCaseSensitivity(Qt::CaseInsensitive);
  FSource->setDynamicSortFilter(true);
  // The desktop's folder icons need an icon theme, which a desktop may lack.
  TOwnedObject<TFolderSlideShowObject> folder(NewObject<TFolderSlideShowObject>());
  const QImage folderImage = SlideShowObjectIconImage(folder.get());
  // Without an image the icon stays null, and data() then passes on the file-system model's own
  // icon.
  if (!folderImage.isNull()) FFolderIcon = QIcon(QPixmap::fromImage(folderImage));
}

TExplorerTreeModel::~TExplorerTreeModel() {
  // The sorting model is a child of this object and is deleted only by the QObject base, after the
  // members here are gone. Cutting the connections first keeps a late signal from reaching them.
  for (const QMetaObject::Connection& connection : FConnections) disconnect(connection);
}

void TExplorerTreeModel::SetSourceModel(QFileSystemModel* source) {
  beginResetModel();
  // The connections go before the sorting model changes its source. Its own reset would otherwise
  // be forwarded and start a second reset inside this one.
  for (const QMetaObject::Connection& connection : FConnections) disconnect(connection);
  FConnections.clear();
  FMappings.clear();
  FBranches.clear();
  FFileSystem = source;
  FSource->setSourceModel(source);
  if (FFileSystem != nullptr) {
    // Sorting comes before Connect(), so the changes it causes are not forwarded in the middle of
    // the reset.
    FSource->sort(0, Qt::AscendingOrder);
    // Branch 0 is the root. The branches are persistent indexes, so they follow their folders when
    // sorting or insertions move the rows.
    FBranches.emplace_back(FSource->mapFromSource(FFileSystem->index(QStringLiteral("/"))));
    const QString home = QDir::homePath();
    // A home folder of "/" would only repeat the first branch. When no home branch is added,
    // BranchCount() is 1.
    if (home != QStringLiteral("/") && QFileInfo(home).isDir()) {
      const QModelIndex homeIndex = FSource->mapFromSource(FFileSystem->index(home));
      if (homeIndex.isValid()) FBranches.emplace_back(homeIndex);
    }
    Connect();
  }
  endResetModel();
}

// Row changes arrive in pairs, one signal before and one after the change; FPendingBranches
// carries the state from the first to the second. The connections are kept so that SetSourceModel
// and the destructor can cut them.
void TExplorerTreeModel::Connect() {
  QSortFilterProxyModel* s = FSource;
  FConnections.push_back(connect(s, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                 [this](const QModelIndex& p, int first, int last) {
                                   SourceRowsAboutToBeInserted(p, first, last);
                                 }));
  FConnections.push_back(connect(s, &QAbstractItemModel::rowsInserted, this, [this] { SourceRowsInserted(); }));
  FConnections.push_back(connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                 [this](const QModelIndex& p, int first, int last) {
                                   SourceRowsAboutToBeRemoved(p, first, last);
                                 }));
  FConnections.push_back(connect(s, &QAbstractItemModel::rowsRemoved, this, [this] { SourceRowsRemoved(); }));
  FConnections.push_back(connect(s, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex& a, const QModelIndex& b) { SourceDataChanged(a, b); }));
  FConnections.push_back(
      connect(s, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { SourceLayoutAboutToBeChanged(); }));
  FConnections.push_back(connect(s, &QAbstractItemModel::layoutChanged, this, [this] { SourceLayoutChanged(); }));
  FConnections.push_back(connect(s, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); }));
  FConnections.push_back(connect(s, &QAbstractItemModel::modelReset, this, [this] {
    // The source parents held in the mappings do not survive a reset, and neither do the tree's
    // indexes that point to the mappings, so the entries can be freed here.
    FMappings.clear();
    endResetModel();
  }));
}

// Finds or makes the entry shared by all children of one source folder in one branch; the row
// alone tells the children apart. Indexes carry the entry's address, so it must not move: the map
// holds it by unique_ptr, and it is freed only when the source is changed or reset. A folder shown
// in both branches has two entries, one for each branch number.
TExplorerTreeModel::TMapping* TExplorerTreeModel::MappingOf(int branch, const QModelIndex& sourceParent) const {
  const QModelIndex parent = sourceParent.siblingAtColumn(0);
  // Keyed by the file-system node: the sorting model's own pointers are
  // shared by siblings.
  std::unique_ptr<TMapping>& slot = FMappings[{branch, FSource->mapToSource(parent).internalPointer()}];
  if (!slot) {
    slot = std::make_unique<TMapping>();
    slot->Branch = branch;
  }
  // A node freed since and another made at its address: the entry follows
  // the node now there.
  if (slot->SourceParent != parent) slot->SourceParent = parent;
  return slot.get();
}

QModelIndex TExplorerTreeModel::ComputerIndex() const { return createIndex(0, 0, &FTop); }

// The row of a branch node is its branch number; index() and SourceLayoutAboutToBeChanged read it
// back from there.
QModelIndex TExplorerTreeModel::BranchIndex(int branch) const {
  if (branch < 0 || branch >= BranchCount()) return {};
  return createIndex(branch, 0, &FComputer);
}

// Turns an index of the sorting model into the tree's index in the given branch. The caller must
// know that the folder lies in that branch, as this is not checked here; BranchesOf tells.
QModelIndex TExplorerTreeModel::FromSource(int branch, const QModelIndex& sourceIndex) const {
  const QModelIndex source = sourceIndex.siblingAtColumn(0);
  if (!source.isValid() || branch < 0 || branch >= BranchCount()) return {};
  // The branch's own folder stands directly below the computer node. Without this case the parents
  // of a folder in the home branch would lead on past the home folder up to "/".
  if (source == FBranches[branch]) return BranchIndex(branch);
  return createIndex(source.row(), 0, MappingOf(branch, source.parent()));
}

// Climbs from the folder to the top once for each branch and notes the branch when its root is
// met. With the home folder "/home/u", "/home/u/docs" gives 0 and 1, and "/etc" gives only 0. The
// numbers ascend, which IndexOfFolder relies on when it takes the last one. An invalid index lies
// in no branch.
std::vector<int> TExplorerTreeModel::BranchesOf(const QModelIndex& source) const {
  std::vector<int> result;
  for (int branch = 0; branch < BranchCount(); ++branch) {
    for (QModelIndex up = source.siblingAtColumn(0); up.isValid(); up = up.parent()) {
      if (up == FBranches[branch]) {
        result.push_back(branch);
        break;
      }
    }
  }
  return result;
}

QModelIndex TExplorerTreeModel::MapToSource(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || FFileSystem == nullptr) return {};
  const auto* mapping = static_cast<const TMapping*>(index.internalPointer());
  switch (mapping->Kind) {
    case TMapping::Top:
      return {};
    case TMapping::Computer:
      return index.row() < BranchCount() ? QModelIndex(FBranches[index.row()]) : QModelIndex();
    case TMapping::Source:
      // The source parent becomes invalid when its folder is removed. Asking the sorting model
      // with an invalid parent would give a top-level row instead of nothing.
      if (!mapping->SourceParent.isValid()) return {};
      return FSource->index(index.row(), 0, mapping->SourceParent);
  }
  return {};
}

QModelIndex TExplorerTreeModel::IndexOfFolder(const std::string& path) const {
  if (FFileSystem == nullptr || path.empty()) return {};
  const QModelIndex source = FSource->mapFromSource(FFileSystem->index(ExplorerFolderKey(path)));
  if (!source.isValid()) return {};
  const std::vector<int> branches = BranchesOf(source);
  if (branches.empty()) return {};
  // The home branch is the nearer way to the user's own folders.
  return FromSource(branches.back(), source);
}

std::string TExplorerTreeModel::FolderOf(const QModelIndex& index) const {
  // Two steps are needed: MapToSource gives an index of the sorting model, while filePath takes
  // only indexes of the file-system model.
  const QModelIndex source = MapToSource(index);
  return source.isValid() ? FFileSystem->filePath(FSource->mapToSource(source)).toStdString() : std::string();
}

QModelIndex TExplorerTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) return row == 0 ? ComputerIndex() : QModelIndex();
  if (parent.model() != this) return {};
  const auto* mapping = static_cast<const TMapping*>(parent.internalPointer());
  if (mapping->Kind == TMapping::Top) return BranchIndex(row);
  const QModelIndex source = MapToSource(parent);
  if (!source.isValid() || row >= FSource->rowCount(source)) return {};
  // Directly below a branch node the parent's row is the branch number; further down the number is
  // handed on from mapping to mapping.
  const int branch = mapping->Kind == TMapping::Computer ? parent.row() : mapping->Branch;
  return createIndex(row, 0, MappingOf(branch, source));
}

QModelIndex TExplorerTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.model() != this) return {};
  const auto* mapping = static_cast<const TMapping*>(child.internalPointer());
  switch (mapping->Kind) {
    case TMapping::Top:
      return {};
    case TMapping::Computer:
      return ComputerIndex();
    case TMapping::Source:
      if (!mapping->SourceParent.isValid()) return {};
      // FromSource ends the climb at the branch's root. In the home branch "/home/u", the parent
      // of "/home/u/docs" is branch node 1, its parent is the computer node, and that one has
      // none.
      return FromSource(mapping->Branch, mapping->SourceParent);
  }
  return {};
}

int TExplorerTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return 1;
  // By Qt's convention only the first column has children.
  if (parent.column() != 0) return 0;
  const auto* mapping = static_cast<const TMapping*>(parent.internalPointer());
  if (mapping->Kind == TMapping::Top) return BranchCount();
  const QModelIndex source = MapToSource(parent);
  return source.isValid() ? FSource->rowCount(source) : 0;
}

int TExplorerTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool TExplorerTreeModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return true;
  const auto* mapping = static_cast<const TMapping*>(parent.internalPointer());
  if (mapping->Kind == TMapping::Top) return BranchCount() > 0;
  const QModelIndex source = MapToSource(parent);
  // The source is asked instead of counting rows, so a folder not read yet can show its expander
  // while rowCount is still 0.
  return source.isValid() && FSource->hasChildren(source);
}

bool TExplorerTreeModel::canFetchMore(const QModelIndex& parent) const {
  // The computer node and the invalid index have no source index, so nothing is ever fetched for
  // them.
  const QModelIndex source = MapToSource(parent);
  return source.isValid() && FSource->canFetchMore(source);
}

// Only starts the reading. The file-system model reads in its own thread, and the folders arrive
// later as inserted rows.
void TExplorerTreeModel::fetchMore(const QModelIndex& parent) {
  const QModelIndex source = MapToSource(parent);
  if (source.isValid()) FSource->fetchMore(source);
}

QVariant TExplorerTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const auto* mapping = static_cast<const TMapping*>(index.internalPointer());
  if (mapping->Kind == TMapping::Top) {
    if (role == Qt::DisplayRole) return QString::fromStdString(LoadResString(SExplorerComputer));
    if (role == Qt::DecorationRole) return QFileIconProvider().icon(QFileIconProvider::Computer);
    return {};
  }
  const QModelIndex source = MapToSource(index);
  if (!source.isValid()) return {};
  if (role == Qt::DecorationRole && !FFolderIcon.isNull()) return FFolderIcon;
  // The branch nodes have no text of their own; like the folders below them they show what the
  // file-system model gives.
  return FSource->data(source, role);
}

bool TExplorerTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  const std::string path = FolderOf(index);
  const std::string newName = value.toString().toStdString();
  const QString oldName = FFileSystem->fileName(FSource->mapToSource(MapToSource(index)));
  // A name cleared or blanked out is no new name (a folder of blanks would
  // look nameless in every list), so nothing is renamed and nothing asked.
  if (path.empty() || newName == oldName.toStdString() || value.toString().trimmed().isEmpty()) return false;
  // No dataChanged is sent from here: the name shown belongs to the file-system model and changes
  // when that model learns of the renaming.
  return OnRename && OnRename(path, newName);
}

Qt::ItemFlags TExplorerTreeModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const auto* mapping = static_cast<const TMapping*>(index.internalPointer());
  if (mapping->Kind == TMapping::Top) return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const QModelIndex source = MapToSource(index);
  if (!source.isValid()) return Qt::NoItemFlags;
  // The file-system model is set writable in MakeFileSystemModel; otherwise it would offer neither
  // editing nor drops.
  Qt::ItemFlags result = FSource->flags(source);
  // The branches' own folders keep their names.
  if (mapping->Kind == TMapping::Computer) result &= ~(Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
  return result;
}

QStringList TExplorerTreeModel::mimeTypes() const { return {QStringLiteral("text/uri-list")}; }

QMimeData* TExplorerTreeModel::mimeData(const QModelIndexList& indexes) const {
  QList<QUrl> urls;
  for (const QModelIndex& index : indexes) {
    const std::string folder = FolderOf(index);
    if (!folder.empty()) urls.append(QUrl::fromLocalFile(QString::fromStdString(folder)));
  }
  // Without data Qt starts no drag, so the computer node cannot be dragged. Otherwise the caller
  // owns the object returned.
  if (urls.isEmpty()) return nullptr;
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

bool TExplorerTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                         const QModelIndex& parent) const {
  // Links are refused, since OnDrop knows only copy and move. In Qt's terms row -1 means the drop
  // landed on the parent itself, and 0 or more means between its children.
  if (data == nullptr || !data->hasUrls() || (action != Qt::CopyAction && action != Qt::MoveAction)) return false;
  // Only onto a folder, not between two.
  return row == -1 && !FolderOf(parent).empty();
}

bool TExplorerTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                      const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  std::vector<std::string> paths;
  // URLs that name no local file, such as web addresses, are left out; a drop with nothing else
  // does nothing.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  if (paths.empty() || !OnDrop) return false;
  OnDrop(FolderOf(parent), paths, action == Qt::MoveAction);
  // The operations moved the files themselves: no drag source may remove
  // rows after a move.
  return false;
}

Qt::DropActions TExplorerTreeModel::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }

Qt::DropActions TExplorerTreeModel::supportedDragActions() const { return Qt::CopyAction | Qt::MoveAction; }

// --- forwarding the source's changes to every branch that shows them ---

// Qt allows one pending insertion or removal per model: the source announces
// one parent at a time, but that parent may show in both branches. Rows under
// a parent shown twice are announced as a layout change instead.
void TExplorerTreeModel::BeginSourceRowChange(const QModelIndex& parent,
                                              const std::function<void(const QModelIndex&)>& begin) {
  // Taken before the source changes, while the parent can still be looked up. When no branch shows
  // the parent the list stays empty, and EndSourceRowChange then does nothing either.
  FPendingBranches = BranchesOf(parent);
  if (FPendingBranches.empty()) return;
  if (FPendingBranches.size() > 1) {
    FPendingBranches.clear();
    SourceLayoutAboutToBeChanged();
    // The entry -1 is no branch but the mark for a layout change. With the home folder "/home/u",
    // a new folder in "/home/u/docs" concerns branches 0 and 1 and leaves only -1 here; one in
    // "/etc" leaves 0 and goes through begin.
    FPendingBranches.push_back(-1);
    return;
  }
  begin(FromSource(FPendingBranches.front(), parent));
}

void TExplorerTreeModel::EndSourceRowChange(const std::function<void()>& end) {
  if (FPendingBranches.empty()) return;
  const bool asLayout = FPendingBranches.front() == -1;
  // Cleared before the closing signal goes out, so slots called by it find no change pending.
  FPendingBranches.clear();
  if (asLayout)
    SourceLayoutChanged();
  else
    end();
}

void TExplorerTreeModel::SourceRowsAboutToBeInserted(const QModelIndex& parent, int first, int last) {
  // The row numbers pass unchanged, because the tree shows a folder's children in the rows of the
  // sorting model.
  BeginSourceRowChange(parent, [&](const QModelIndex& shown) { beginInsertRows(shown, first, last); });
}

void TExplorerTreeModel::SourceRowsInserted() {
  EndSourceRowChange([this] { endInsertRows(); });
}

void TExplorerTreeModel::SourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
  BeginSourceRowChange(parent, [&](const QModelIndex& shown) { beginRemoveRows(shown, first, last); });
}

void TExplorerTreeModel::SourceRowsRemoved() {
  EndSourceRowChange([this] { endRemoveRows(); });
}

void TExplorerTreeModel::SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
  // Changes that start in a later column, such as size or date, concern nothing the tree shows.
  if (!topLeft.isValid() || topLeft.column() > 0) return;
  for (int branch : BranchesOf(topLeft.parent()))
    emit dataChanged(FromSource(branch, topLeft), FromSource(branch, bottomRight.siblingAtColumn(0)));
  // A branch's own folder changed.
  for (int branch = 0; branch < BranchCount(); ++branch) {
    // The loop above goes by the parent, and a branch's root has its parent outside the branch.
    // When "/home/u" changes, that loop reports the row below "/home" in branch 0, and this one
    // reports the home branch node.
    const QModelIndex root = FBranches[branch];
    if (root.parent() == topLeft.parent() && root.row() >= topLeft.row() && root.row() <= bottomRight.row())
      emit dataChanged(BranchIndex(branch), BranchIndex(branch));
  }
}

void TExplorerTreeModel::SourceLayoutAboutToBeChanged() {
  // The signal comes first because views and selection models may make persistent indexes in
  // answer to it, and those must be in the list read next.
  emit layoutAboutToBeChanged();
  FSavedIndexes.clear();
  for (const QModelIndex& proxy : persistentIndexList()) {
    const auto* mapping = static_cast<const TMapping*>(proxy.internalPointer());
    const int branch = mapping->Kind == TMapping::Computer ? proxy.row() : mapping->Branch;
    // The source index is saved as a persistent one and follows its folder through the change. If
    // "b" stands in row 0 and "a" is inserted before it, the saved index points to row 1
    // afterwards, and the tree's index is made from that.
    FSavedIndexes.push_back({proxy, mapping->Kind, branch, QPersistentModelIndex(MapToSource(proxy))});
  }
}

// Works out where each saved index stands now. The computer and branch nodes keep their places; a
// folder that was removed has an invalid source by now and so gets an invalid index.
void TExplorerTreeModel::SourceLayoutChanged() {
  QModelIndexList from;
  QModelIndexList to;
  for (const TSavedIndex& saved : FSavedIndexes) {
    from.append(saved.Proxy);
    if (saved.Kind == TMapping::Top)
      to.append(ComputerIndex());
    else if (saved.Kind == TMapping::Computer)
      to.append(BranchIndex(saved.Branch));
    else
      to.append(FromSource(saved.Branch, saved.Source));
  }
  FSavedIndexes.clear();
  // The two lists are matched by position, so each pass above must append to both. The exchange
  // has to be done before layoutChanged, when views use their indexes again.
  changePersistentIndexList(from, to);
  emit layoutChanged();
}

// --- TExplorerView ---

TExplorerView::TExplorerView(QWidget* parent) : TView(parent) {
  setObjectName(QStringLiteral("ExplorerView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  VET = new QTreeView(this);
  VET->setObjectName(QStringLiteral("VET"));
  // The filter is a child of the tree and goes with it.
  VET->installEventFilter(new TExplorerAltArrows(VET));
  layout->addWidget(VET);

  FTreeModel = new TExplorerTreeModel(this);
  VET->setModel(FTreeModel);
  FKeeper = new TTreeRowKeeper(VET, [this](const QString& folder) {
    return FTreeModel->IndexOfFolder(folder.toStdString());
  });
  // Needs both FTreeModel, which receives the new model as its source, and FKeeper, which is
  // connected to its loading signal.
  MakeFileSystemModel();
  VET->setHeaderHidden(true);
  // The view then measures one row instead of each, which counts in long folder lists.
  VET->setUniformRowHeights(true);
  VET->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  VET->setDragDropMode(QAbstractItemView::DragDrop);
  VET->setDefaultDropAction(Qt::CopyAction);
  VET->setDropIndicatorShown(true);
  VET->setContextMenuPolicy(Qt::CustomContextMenu);
  VET->expand(FTreeModel->ComputerIndex());

  FTreeModel->OnRename = [this](const std::string& path, const std::string& newName) {
    return RenameFolder(path, newName);
  };
  FTreeModel->OnDrop = [this](const std::string& folder, const std::vector<std::string>& paths, bool move) {
    DropOnFolder(folder, paths, move);
  };
  // The selection model exists only since setModel above. RefreshTree exchanges just the source
  // below FTreeModel, so this connection stays good. The order matters: the folder is read again
  // before the browser hears of it.
  connect(VET->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    VETFocusChanging(current);
    VETFocusChanged();
  });
  connect(VET, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A click beside the rows gives an invalid index, and the computer node has no folder; both
    // give an empty path and no menu.
    const std::string folder = FTreeModel->FolderOf(VET->indexAt(at));
    if (!folder.empty()) ShowShellContextMenu(folder);
  });
}

TExplorerView::~TExplorerView() {
  // The watching ends before the tree goes.
  if (FFileSystem != nullptr) FFileSystem->setOption(QFileSystemModel::DontWatchForChanges, true);
  // Both callbacks hold a pointer to this view, so they are dropped before the rest is taken
  // apart.
  FTreeModel->OnRename = nullptr;
  FTreeModel->OnDrop = nullptr;
  // The tree lets go of its model first, so the reset caused by the next line does not reach it.
  VET->setModel(nullptr);
  FTreeModel->SetSourceModel(nullptr);
}

std::string TExplorerView::DefaultCaption() { return LoadResString(SVerzeichnisbaum); }

void TExplorerView::MakeFileSystemModel() {
  QFileSystemModel* old = FFileSystem;
  FFileSystem = new QFileSystemModel(this);
  // Set before the root path, so that a model made while the notifier is off does not begin to
  // watch.
  FFileSystem->setOption(QFileSystemModel::DontWatchForChanges, !FWatching);
  // Folders only; without QDir::Hidden the dot folders stay out.
  FFileSystem->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  FFileSystem->setReadOnly(false);
  FFileSystem->setRootPath(QStringLiteral("/"));
  FTreeModel->SetSourceModel(FFileSystem);
  connect(FFileSystem, &QFileSystemModel::directoryLoaded, FKeeper, [this] { FKeeper->Queue(); });
  // Deleted only now that the tree model stands on the new one; until then its sorting model still
  // used the old. On the first call this is null, and deleting it does nothing.
  delete old;
}

namespace {

// Gives null when there is no catalog application; the callers then leave the browser out.
IPtr<IBrowserFolder> ExplorerBrowser() {
  IPtr<IBrowserFolder> browser;
  if (IInterface* application = GetBrowserCatalogApplication()) Supports(application, browser);
  return browser;
}

// Sets a flag for a scope, also when the scope is left by an exception.
class TExplorerFlag {
public:
  explicit TExplorerFlag(bool& flag) : FFlag(flag) { FFlag = true; }
  // Sets false and not the former value, so two scopes over the same flag must not nest. BrowseTo
  // sets no flag itself, which lets RefreshTree call it under FBrowsing.
  ~TExplorerFlag() { FFlag = false; }
  TExplorerFlag(const TExplorerFlag&) = delete;
  TExplorerFlag& operator=(const TExplorerFlag&) = delete;

private:
  bool& FFlag;
};

}  // namespace

// Raises no flag of its own, so the caller decides whether the browser hears of the move:
// ShowCurrentFolder and RefreshTree hold FBrowsing, FocusFolder does not. A folder the model does
// not know leaves the tree as it is.
void TExplorerView::BrowseTo(const std::string& path) {
  const QModelIndex index = FTreeModel->IndexOfFolder(path);
  if (!index.isValid()) return;
  // Expands the parents only; the folder itself stays open or closed as it was.
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) VET->expand(up);
  VET->setCurrentIndex(index);
  FKeeper->Keep(QString::fromStdString(path));
}

void TExplorerView::ShowCurrentFolder() {
  // The browser may ask for its folder from within SetFolder. Following it would move the focus: a
  // folder clicked in the root branch but lying below the home folder would jump to the home
  // branch, which IndexOfFolder prefers.
  if (FChanging) return;
  IPtr<IBrowserFolder> browser = ExplorerBrowser();
  if (!browser) return;
  TExplorerFlag browsing(FBrowsing);
  BrowseTo(browser->GetLastFolder());
}

void TExplorerView::FocusFolder(const std::string& path) { BrowseTo(path); }

std::string TExplorerView::FocusedFolder() const { return FTreeModel->FolderOf(VET->currentIndex()); }

void TExplorerView::VETFocusChanged() {
  if (FBrowsing) return;
  TExplorerFlag changing(FChanging);
  const std::string folder = FocusedFolder();
  // Stops the computer node, whose path is empty, and a folder deleted since the tree read it.
  if (!ExplorerIsFolder(folder)) return;
  if (IPtr<IBrowserFolder> browser = ExplorerBrowser()) browser->SetFolder(folder, false);
}

void TExplorerView::VETFocusChanging(const QModelIndex& next) {
  // While the model watches, it learns of changes by itself and nothing is read again here.
  // FFocusChanging keeps a focus change caused by the reading from starting another.
  if (FFocusChanging || FWatching) return;
  const std::string folder = FTreeModel->FolderOf(next);
  if (folder.empty()) return;
  TExplorerFlag changing(FFocusChanging);
  // The model reads a folder again only when it stops being the root: the
  // folder becomes the root for a moment, and "/" (or, for "/", the home
  // folder) takes that place back.
  const QString key = ExplorerFolderKey(folder);
  const QString root = QStringLiteral("/");
  // For "/tmp" the root goes to "/tmp" and back to "/"; for "/" it goes to the home folder and
  // back.
  FFileSystem->setRootPath(key != root ? key : QDir::homePath());
  FFileSystem->setRootPath(root);
  // Having stopped being the root, the folder counts as unread and has to be asked for. "/" needs
  // no such call, since it is the root again.
  if (key != root) FFileSystem->fetchMore(FFileSystem->index(key));
}

void TExplorerView::RefreshTree() {
  struct TOpen {
    int Branch;
    QString Path;
  };
  std::vector<TOpen> expanded;
  // Goes down only through expanded nodes and notes a parent before its children, so the tree is
  // opened again from the top down.
  std::function<void(const QModelIndex&, int)> collect = [&](const QModelIndex& parent, int branch) {
    for (int row = 0; row < FTreeModel->rowCount(parent); ++row) {
      const QModelIndex child = FTreeModel->index(row, 0, parent);
      if (!VET->isExpanded(child)) continue;
      // Paths are kept instead of indexes, because no index outlives the exchange of the model.
      expanded.push_back({branch, QString::fromStdString(FTreeModel->FolderOf(child))});
      collect(child, branch);
    }
  };
  for (int branch = 0; branch < FTreeModel->BranchCount(); ++branch) {
    const QModelIndex top = FTreeModel->BranchIndex(branch);
    if (!VET->isExpanded(top)) continue;
    expanded.push_back({branch, QString::fromStdString(FTreeModel->FolderOf(top))});
    collect(top, branch);
  }
  const std::string current = FocusedFolder();

  // Making the old folder current again would otherwise go to the browser as if the user had
  // clicked it.
  TExplorerFlag browsing(FBrowsing);
  MakeFileSystemModel();
  VET->expand(FTreeModel->ComputerIndex());
  for (const TOpen& open : expanded) {
    const std::string path = open.Path.toStdString();
    const QModelIndex branchTop = FTreeModel->BranchIndex(open.Branch);
    // A branch's own folder is opened as that branch's node. IndexOfFolder alone could not tell
    // the two apart, as it knows only the path.
    const QModelIndex index = FTreeModel->FolderOf(branchTop) == path ? branchTop : FTreeModel->IndexOfFolder(path);
    if (index.isValid()) VET->expand(index);
  }
  if (!current.empty()) BrowseTo(current);
}

void TExplorerView::SetChangeNotifier(bool on) {
  // Remembered apart from the model, because RefreshTree makes a new one that must start with the
  // same setting. VETFocusChanging goes by it too.
  FWatching = on;
  if (FFileSystem != nullptr) FFileSystem->setOption(QFileSystemModel::DontWatchForChanges, !on);
}

bool TExplorerView::GetChangeNotifier() const { return FWatching; }

void TExplorerView::ShowShellContextMenu(const std::string& path) {
  // A folder that is gone has no menu (the manager would fall back to the
  // objects' menu).
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return;
  TFolderSlideShowContextMenuManager* manager = MainFolderContextMenuManager();
  if (manager == nullptr) return;
  // The manager is not the view's own, so these settings are made anew before each menu.
  manager->ShellMenuEnabled = true;
  manager->MergeOwnItems = false;
  manager->FallbackEnabled = true;
  manager->FallbackPath = path;
  manager->ShowForObjectsAt(nullptr, this);
}

bool TExplorerView::RenameFolder(const std::string& path, const std::string& newName) {
  // The error number becomes the second part of the message, so the user sees the system's reason.
  // The false result goes back through OnRename to setData.
  const int error = RenameFolderNoReplace(path, newName);
  if (error != 0) {
    ShowMessageBox(LoadResString(SExplorerRenameFailed, newName) + "\n\n" + std::strerror(error), mtError,
                   MsgDlgButtons(mbOK), this);
    return false;
  }
  return true;
}

void TExplorerView::DropOnFolder(const std::string& folder, const std::vector<std::string>& paths, bool move) {
  // Nothing is reported to the tree model; copied or moved folders appear once the file-system
  // model has read them.
  if (move)
    MoveFilesTo(IncludeTrailingBackslash(folder), paths, 0);
  else
    CopyFilesTo(IncludeTrailingBackslash(folder), paths, 0);
}

// --- the plug-in and the unit ---

const TViewClass* TExplorerViewPlugin::ViewClass() { return ClassOf<TExplorerView>(); }

std::string TExplorerViewPlugin::PluginDescription() { return LoadResString(SExplorerDescription); }

void InitializeExplorerViewUnit() {
  if (PluginRegistry != nullptr) PluginRegistry->RegisterPlugin(ClassOf<TExplorerViewPlugin>());
}

void FinalizeExplorerViewUnit() {
  // Takes back what InitializeExplorerViewUnit registered, under the same class. Without a
  // registry there is nothing to undo.
  if (PluginRegistry != nullptr) PluginRegistry->UnregisterPlugin(ClassOf<TExplorerViewPlugin>());
}
