#pragma once
// "Verzeichnisbaum": the folder tree of the main window. Focusing a folder in
// it makes that folder the browser's current folder; when the current folder
// changes elsewhere, the browser asks the tree to show it.
//
// The tree shows one top node for the computer holding two branches, the
// file system's root and the user's home folder, each with its folders
// below (dot folders left out), sorted by name. The folders come from one
// QFileSystemModel, which reads them in its own thread and watches them
// while the change notifier is on; TExplorerTreeModel lays the two
// branches over it.
//
// Main thread only.

#include "views/docking/ViewPlugin.h"
#include "views/info/ExplorerViewInt.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QPersistentModelIndex>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QFileSystemModel;
class QMimeData;
class QSortFilterProxyModel;
class QTreeView;
class TTreeRowKeeper;

// Renames the folder (or file) at path to newName in the same folder with one
// rename that never replaces an existing entry. 0, else the errno; EINVAL for
// a name that is empty, ".", ".." or holds a "/".
int RenameFolderNoReplace(const std::string& path, const std::string& newName);

// The computer node, below it the branches "/" and the home folder (when the
// home folder exists and is not "/"), below each the source model's folders.
// One column. The same source folder can stand in both branches.
class TExplorerTreeModel : public QAbstractItemModel {
public:
  explicit TExplorerTreeModel(QObject* parent = nullptr);
  ~TExplorerTreeModel() override;

  // Takes the file-system model (not owned); nil detaches. Its folders are
  // shown sorted by name (case aside) through a sorting model of our own.
  void SetSourceModel(QFileSystemModel* source);
  QFileSystemModel* SourceModel() const { return FFileSystem; }

  QModelIndex ComputerIndex() const;
  int BranchCount() const { return static_cast<int>(FBranches.size()); }
  QModelIndex BranchIndex(int branch) const;
  // The folder's index in the home branch when it lies there, else in the
  // root branch; invalid when the source does not know it.
  QModelIndex IndexOfFolder(const std::string& path) const;
  // The folder a node stands for; empty for the computer node.
  std::string FolderOf(const QModelIndex& index) const;
  // The index in the sorting model.
  QModelIndex MapToSource(const QModelIndex& index) const;

  // Renames call this; without it (or when it answers false) nothing is
  // renamed. The old name, an empty one and one of blanks only do not call
  // it: the editing ends and the folder keeps its name.
  std::function<bool(const std::string& path, const std::string& newName)> OnRename;
  // Drops on a folder call this with the dropped paths.
  std::function<void(const std::string& folder, const std::vector<std::string>& paths, bool move)> OnDrop;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;

private:
  // What an index's internal pointer names: the list the node stands in.
  struct TMapping {
    enum TKind { Top, Computer, Source } Kind = Source;
    int Branch = -1;
    // Source: the source parent of the node's row.
    QPersistentModelIndex SourceParent;
  };

  TMapping* MappingOf(int branch, const QModelIndex& sourceParent) const;
  QModelIndex FromSource(int branch, const QModelIndex& source) const;
  // The branches the source index lies in (at or below their root).
  std::vector<int> BranchesOf(const QModelIndex& source) const;
  void Connect();
  void BeginSourceRowChange(const QModelIndex& parent, const std::function<void(const QModelIndex&)>& begin);
  void EndSourceRowChange(const std::function<void()>& end);
  void SourceRowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
  void SourceRowsInserted();
  void SourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
  void SourceRowsRemoved();
  void SourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
  void SourceLayoutAboutToBeChanged();
  void SourceLayoutChanged();

  QFileSystemModel* FFileSystem = nullptr;
  // The folder symbol of the catalog's folder entries, before every folder.
  QIcon FFolderIcon;
  // Sorts FFileSystem; the branches and mappings are in its indexes.
  QSortFilterProxyModel* FSource = nullptr;
  std::vector<QPersistentModelIndex> FBranches;
  mutable TMapping FTop;
  mutable TMapping FComputer;
  mutable std::map<std::pair<int, const void*>, std::unique_ptr<TMapping>> FMappings;
  // The branches whose rows are being inserted or removed.
  std::vector<int> FPendingBranches;
  // Persistent indexes across a source layout change.
  struct TSavedIndex {
    QModelIndex Proxy;
    TMapping::TKind Kind;
    int Branch;
    QPersistentModelIndex Source;
  };
  std::vector<TSavedIndex> FSavedIndexes;
  std::vector<QMetaObject::Connection> FConnections;
};

class TExplorerView : public TView, public IExplorerView {
  BV_CLASS(TExplorerView, TView)
  BV_INTERFACES(TView, IExplorerView)
public:
  explicit TExplorerView(QWidget* parent);
  // Stops watching, then frees the tree.
  ~TExplorerView() override;

  static std::string DefaultCaption();

  // IExplorerView. ShowCurrentFolder does nothing while the view hands its
  // own focus change to the browser.
  void ShowCurrentFolder() override;
  void RefreshTree() override;

  // Switches the model's watching of the listed folders on or off.
  virtual void SetChangeNotifier(bool on);
  bool GetChangeNotifier() const;

  // The right-click menu of a folder: the desktop's items for it.
  virtual void ShowShellContextMenu(const std::string& path);

  // The focus moved to another node: a folder goes to the browser's
  // SetFolder, the computer node changes nothing. Ignored while the view
  // moves the tree itself.
  void VETFocusChanged();
  // Before a node gets the focus: its folder is read again (also while the
  // model does not watch), so it shows its current sub-folders.
  void VETFocusChanging(const QModelIndex& next);

  // Renames the folder; a failure is shown to the user. True when renamed.
  bool RenameFolder(const std::string& path, const std::string& newName);
  // Copies or moves the dropped files and folders into folder.
  void DropOnFolder(const std::string& folder, const std::vector<std::string>& paths, bool move);

  // The focused node's folder; empty for the computer node or none.
  std::string FocusedFolder() const;
  // Expands the tree to the folder and focuses it, as a click would.
  void FocusFolder(const std::string& path);

  QTreeView* VET = nullptr;
  TExplorerTreeModel* Model() const { return FTreeModel; }
  QFileSystemModel* FileSystemModel() const { return FFileSystem; }

private:
  void MakeFileSystemModel();
  // Expands to the folder and makes it current without telling the browser;
  // the folder stays in view while the tree fills, until the user moves it.
  void BrowseTo(const std::string& path);

  TExplorerTreeModel* FTreeModel = nullptr;
  QFileSystemModel* FFileSystem = nullptr;
  // The folder browsed to stays in view while the tree fills.
  TTreeRowKeeper* FKeeper = nullptr;
  bool FWatching = true;
  bool FBrowsing = false;
  bool FChanging = false;
  bool FFocusChanging = false;
};

class TExplorerViewPlugin : public TViewPlugin {
  BV_CLASS(TExplorerViewPlugin, TViewPlugin)
public:
  TExplorerViewPlugin() = default;
  static TPluginVersion PluginVersion() { return {"1.0", "-1.00"}; }
  static const TViewClass* ViewClass();
  static std::string PluginDescription();
};

void InitializeExplorerViewUnit();
void FinalizeExplorerViewUnit();
