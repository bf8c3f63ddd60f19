#pragma once
// The modal dialog in which a settings object is edited through one of its
// editor frames, and the edit routine behind TProperties::Edit.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QFrame;
class QPushButton;
class TProperties;

class TPropertyFrameDialog : public QDialog {
public:
  explicit TPropertyFrameDialog(QWidget* parent = nullptr);

  // The buttons' panel at the bottom, 41 pixels high.
  QFrame* Panel2;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;
  // Fills the rest; MainPanel lies inside it 6 pixels from every edge and
  // holds the editor frame.
  QFrame* BorderPanel;
  QFrame* MainPanel;

  // Asked when the dialog is to close with OK; it stays open on false.
  std::function<bool()> OnCanApply;

  void Panel2Resize();
  void done(int result) override;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void AlignControls();
  double FScale;
};

// Edits a clone of properties in the frame of the given index and assigns the
// clone back when the user confirms with OK (true then); Cancel leaves the
// object untouched. OK closes only when the frame's CanApply agrees. Without
// a frame at that index nothing is shown and the answer is false. Exceptions
// pass; the dialog and the clone are freed.
bool EditPropertiesInFrameDialog(TProperties& properties, const std::string& caption, std::int32_t frameArgument,
                                 std::int32_t frameIndex, bool stayOnTop);

// Installs and removes EditPropertiesInFrameDialog as TProperties::Edit's dialog.
void InitializePropertyFrameDialogUnit();
void FinalizePropertyFrameDialogUnit();
