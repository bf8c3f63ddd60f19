#pragma once
// The dialog that renames the file behind a slideshow object ("Bild
// umbenennen"). The file stays in its folder and keeps its extension unless
// the user types another one; the move is one rename that replaces an
// existing file only after the user agreed, and never a file that appeared
// meanwhile. Afterwards every object of the slideshow naming the same file
// names the new one.
//
// Main thread only.

#include "framework/FileNameInt.h"
#include "framework/vcl/Dialogs.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TSlideShow;
class TSlideShowObject;

class TRenameObjectFilenameForm : public QDialog {
public:
  explicit TRenameObjectFilenameForm(QWidget* parent = nullptr);

  QLabel* Label1;
  // The new name; its button chooses a file in a file dialog.
  QLineEdit* FilenameEdit;
  QToolButton* FilenameBrowseBtn;
  QPushButton* RenameBtn;
  QPushButton* CancelBtn;

  // Takes the object and its slideshow and puts the file's name (with
  // extension) into the edit, all selected. False, after an information
  // message naming the object's kind, when the object has no file name.
  bool Prepare(TSlideShowObject* obj, TSlideShow* slideShow);

  // Renames as the edit says, asking about another extension, another
  // folder and an existing file (Yes goes on, No closes, Cancel stays). A
  // failed move keeps the dialog open with an error message. Also Enter.
  void RenameBtnClick();
  void CancelBtnClick();

  // mrNone while the dialog is open, else how it closed.
  TModalResult ModalResult = mrNone;
  // A file was renamed.
  bool Renamed = false;
  // The file as it was: the stored name made absolute through the
  // object's slideshow, else the stored name.
  const std::string& OldFileName() const { return FOldFileName; }

private:
  void CloseWith(TModalResult result);
  // The renamed object's stored name becomes newPath in the object and in
  // every object of the slideshow (all levels) that stored the same name or
  // the old full path.
  void UpdateObjects(const std::string& newPath);
  void BrowseForFile();

  IPtr<IFilename> FilenameOfObject() const;

  TSlideShow* FSlideShow = nullptr;
  // Not held: the object belongs to its list, which frees it.
  TSlideShowObject* FObject = nullptr;
  std::string FStoredName;
  std::string FOldFileName;
};

// Shows form modally for the object; whether a file was renamed. The
// caller makes and frees the form.
bool ExecuteRename(TRenameObjectFilenameForm* form, TSlideShowObject* obj, TSlideShow* slideShow);
