#pragma once
// The option page "Bestätigungen": which of the messages the user may silence
// are shown, one checkable row per message.

#include "framework/ui/PropertyEditorFrame.h"

#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class TDontShowAgainDialogProperties;
class TDontShowAgainDialogStatus;

class TDontShowAgainDialogPropertyEditorFrame : public TPropertyEditorFrame {
  BV_CLASS(TDontShowAgainDialogPropertyEditorFrame, TPropertyEditorFrame)
public:
  explicit TDontShowAgainDialogPropertyEditorFrame(QWidget* parent);

  // "Bestätigungen", translated.
  static std::string GetFrameCaption();

  void UpdateControls() override;

  TDontShowAgainDialogProperties* Edited() const;
  // The status a row stands for; nullptr for a row out of range.
  TDontShowAgainDialogStatus* RowStatus(int row) const;

  // Clears every set flag and checks its row; the filter is not applied
  // again, so the rows stay visible.
  void ResetAllButtonClick();
  // Hides the rows of shown messages while "Nur deaktivierte Dialoge
  // anzeigen" is on.
  void ApplyFilter();

  QGroupBox* GroupBox1;
  QLabel* NoteLabel;
  // A row is checked while its message is shown.
  QTreeView* DialogsTree;
  QStandardItemModel* DialogsModel;
  QCheckBox* OnlyDisabledCheckBox;
  QPushButton* ResetAllButton;

private:
  void ItemChanged(QStandardItem* item);

  bool FFilling = false;
};

void InitializeDontShowAgainDialogPropertyEditorFrame();
void FinalizeDontShowAgainDialogPropertyEditorFrame();
