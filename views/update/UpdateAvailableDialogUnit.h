#pragma once
// "Update verfügbar": offers the update page; its check box says whether the
// user wants to hear of updates again (the don't-show-again entry
// "UpdateDialog").

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TUpdateAvailableDialogForm : public QDialog {
public:
  explicit TUpdateAvailableDialogForm(QWidget* owner);

  // Closing stores the check box: unticked silences the dialog.
  void done(int result) override;

  QLabel* TitleLabel;
  QLabel* TextLabel;
  QPushButton* UpdateButton;
  QPushButton* CloseButton;
  QCheckBox* NotifyCheckBox;
};

// The don't-show-again key of the dialog.
inline constexpr const char* UpdateDialogKey = "UpdateDialog";
