#pragma once
// The bottom panel of the frame dialogs: OK and Cancel side by side in the
// middle, 10 pixels apart.

class QDialog;
class QFrame;
class QPushButton;
class QWidget;

inline constexpr int DesignButtonPanelHeight = 41;

struct TDialogButtonPanel {
  QFrame* Panel;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;
};

// Makes the panel (objectName panelName) with "OK" (the default button,
// accepts) and "Abbrechen" (rejects) in the dialog, sized for the scale
// factor. The dialog places the panel and centres the buttons.
TDialogButtonPanel NewDialogButtonPanel(QDialog* dialog, const char* panelName, double scale);

// OK ends 5 pixels left of the middle, Cancel starts 5 pixels right of it
// (the middle is half the panel width, rounded down).
void CentreDialogButtons(int panelWidth, QWidget* okBtn, QWidget* cancelBtn);
