#pragma once
// The program's folder chooser: a path edit above a folder tree, with OK and
// Cancel. The tree is the file system from "/" (hidden folders shown, the
// trash left out); its watcher and icon threads stay inside Qt.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

class QFileSystemModel;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QSortFilterProxyModel;
class QTreeView;
class TTreeRowKeeper;

// The chooser's options (the box's DialogOptions, the edit's Options).
enum TVETDirectoryOption : std::uint8_t {
  vdoMustExist = 1,     // OK only for an existing folder
  vdoCreate = 2,        // a missing folder may be created on OK
  vdoAskCreate = 4,     // ask before creating
  vdoFullPath = 8,      // the typed path is made absolute
};
using TVETDirectoryOptions = std::uint8_t;

class TVETDirectoryFrame : public QWidget {
public:
  explicit TVETDirectoryFrame(QWidget* parent = nullptr);

  TVETDirectoryOptions GetOptions() const { return FOptions; }
  void SetOptions(TVETDirectoryOptions value);
  // Shows path in the edit without its change handling; with vdoFullPath a
  // non-empty path is made absolute against the working folder. True when
  // the folder exists.
  bool SetDirectory(const std::string& path);
  // Moves the tree to the folder, or to its nearest existing parent, and
  // takes path as the directory as typed.
  void BrowseTo(const std::string& path);
  // The directory with a trailing "/" (empty while none is chosen).
  std::string GetDirectory() const;
  bool GetConfirmed() const { return FConfirmed; }

  void OKBtnClick();
  void CancelBtnClick();

  std::function<void(TVETDirectoryFrame*)> OnOK;
  std::function<void(TVETDirectoryFrame*)> OnCancel;

  QLineEdit* DirectoryEdit{};
  QTreeView* VET{};
  QPushButton* OKBtn{};
  QPushButton* CancelBtn{};
  // The folder the tree shows focused ("" for none).
  std::string FocusedFolder() const;
  // Focuses the tree's row of the folder ("" focuses nothing) as a click would.
  void ClickFolder(const std::string& folder);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void DirectoryEditChange();
  void VETClick();
  void VETChange();
  void Panel3Resize();
  void TreeBrowseTo(const std::string& folder);
  void TreeSelectionToDirectory();
  bool Validate();

  TVETDirectoryOptions FOptions = 0;
  std::string FDirectory;
  bool FConfirmed = false;
  bool FBusy = false;
  // The folder browsed to stays in view while the tree fills.
  TTreeRowKeeper* FKeeper{};
  QWidget* FPanel3{};
  QFileSystemModel* FModel{};
  QSortFilterProxyModel* FFilter{};
};
