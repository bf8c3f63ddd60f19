#pragma once
// Saving the current arrangement of views as a named layout file, and the
// name rules the layout dialogs share.
//
// Main thread only.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class TViewManager;

// The dialog that asks for the layout's name; its list offers the names of
// the layouts already saved.
class TViewName : public QDialog {
public:
  explicit TViewName(QWidget* parent = nullptr);

  QLabel* Label1;
  QComboBox* NameEdit;  // editable
  QFrame* ButtonPanel;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

  // Selects the whole text of NameEdit, so typing replaces it.
  void SelectName();

protected:
  void showEvent(QShowEvent* event) override;
};

// Shows the dialog modally and answers whether the user confirmed with OK;
// replaceable so that tests answer the dialog without a modal loop.
using TViewNameShowHandler = std::function<bool(TViewName& dialog)>;
// Replaces the showing (an empty handler restores it); answers the handler before.
TViewNameShowHandler SetViewNameShowHandler(TViewNameShowHandler handler);

// A name a layout may carry: after trimming blanks and control characters
// it is neither empty nor ".", and it holds none of \ / : * ? " < > |.
bool IsValidViewName(const std::string& name);
// The message shown for a name IsValidViewName refuses.
std::string InvalidViewNameText();
// The question before a layout of that name is replaced.
std::string ReplaceViewQuestion();
// Blanks and control characters at both ends removed.
std::string TrimViewName(const std::string& name);
// The part after the last "/" or "\".
std::string LastNameComponent(const std::string& name);

// The files "*." + extension (extension without the dot, compared without
// regard to case) in folder and all its sub-folders, as full paths, sorted
// without regard to case (ties by their bytes). A missing or unreadable
// folder adds nothing.
std::vector<std::string> FindViewFiles(const std::string& folder, const std::string& extension);
// The file's name without folder and extension.
std::string ViewFileDisplayName(const std::string& fileName);
// Removes what saves of "*." + extension files killed before their end left
// in folder and its sub-folders (hidden temporary files beside the layouts);
// never the file of a save still at work.
void RemoveLeftoverViewFileTemps(const std::string& folder, const std::string& extension);

// "Die Datei "<file>" kann nicht gespeichert (geladen) werden.", followed by
// the reason after an empty line when there is one.
std::string CannotSaveViewText(const std::string& fileName, const std::string& reason);
std::string CannotLoadViewText(const std::string& fileName, const std::string& reason);

// Asks for a name and saves the manager's layout as folder/<name>.<extension>,
// creating the folder; the list offers the layouts already in the folder
// and its sub-folders. A refused name or a "No" to replacing an existing
// file shows the dialog again with the text kept. False when the user
// cancelled, or when the folder cannot be made or the file cannot be written
// (an error saying why is shown).
bool SaveViewAs(TViewManager* manager, const std::string& folder, const std::string& extension);
