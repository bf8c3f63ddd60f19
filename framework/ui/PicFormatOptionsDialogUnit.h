#pragma once
// The modal dialog in which a picture writer's save options are edited
// through its options frame, and the routine behind EditOptions.

#include <QDialog>

#include <cstdint>

class QFrame;
class QPushButton;
class TClass;
class TPicFormatSavePlugin;

class TPicFormatOptionsDialog : public QDialog {
public:
  explicit TPicFormatOptionsDialog(QWidget* parent = nullptr);

  // Fills the dialog above Panel2 and holds the options frame.
  QFrame* MainPanel;
  // The buttons' panel at the bottom, 41 pixels high.
  QFrame* Panel2;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

  void Panel2Resize();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void AlignControls();
};

// Shows the options frame of the given class for plugin, whose options the
// frame edits in place; true when the user confirms with OK. A class that is
// no options frame class shows nothing and answers false. EditOptions hands
// in a copy of the writer and takes it over on true.
bool EditPicFormatOptionsInDialog(TPicFormatSavePlugin& plugin, const TClass* frameClass, std::int32_t argument);

// Installs and removes EditPicFormatOptionsInDialog as EditOptions' dialog.
void InitializePicFormatOptionsDialogUnit();
void FinalizePicFormatOptionsDialogUnit();
