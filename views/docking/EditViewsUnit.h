#pragma once
// The dialog in which the user renames and deletes the saved layouts
// ("*.view" files in the user's "Views" folder and its sub-folders).
//
// Main thread only.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

class TEditViews : public QDialog {
public:
  // On the "Views" folder below the user's presets folder.
  explicit TEditViews(QWidget* parent = nullptr);
  // On the given folder.
  explicit TEditViews(const std::string& folder, QWidget* parent = nullptr);

  QLabel* Label1;
  QListWidget* ListBox;
  QPushButton* RenameBtn;
  QPushButton* DeleteBtn;
  QPushButton* CloseBtn;

  const std::string& Folder() const { return FFolder; }
  // The layout files listed, full paths, parallel to ListBox's items.
  const std::vector<std::string>& Files() const { return FFiles; }

  // Lists the folder's layouts anew (nothing selected), then UpdateButtons.
  void Refresh();
  // Rename and Delete are enabled exactly when an item is selected.
  void UpdateButtons();
  // Asks and deletes the selected layout, then refreshes.
  void DeleteBtnClick();
  // Asks for a new name of the selected layout and renames it, then refreshes.
  void RenameBtnClick();

private:
  int SelectedIndex() const;

  std::string FFolder;
  std::vector<std::string> FFiles;
};

// The "Views" folder below the user's presets folder, ending in "/".
std::string UserViewsFolder();

// Asks for a line of text in a small modal dialog with the caption and the
// prompt, offering value; true and the text in value when confirmed with OK.
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
// Replaces the dialog of InputQuery (an empty handler restores it), so that
// tests answer it without a modal loop; answers the handler before.
using TInputQueryHandler =
    std::function<bool(const std::string& caption, const std::string& prompt, std::string& value)>;
TInputQueryHandler SetInputQueryHandler(TInputQueryHandler handler);
