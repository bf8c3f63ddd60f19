#pragma once
// The option page "Plugins": every plug-in file the external plug-in manager
// knows, with its load status; a ticked row is loaded at the next start, an
// unticked one goes on the ignore list of TExternalPluginProperties. A
// double click on a failed row shows why it failed; "Info über Plugins" lists
// the registered plug-in classes.

#include "framework/ui/PropertyEditorFrame.h"

#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TExternalPluginManager;
class TExternalPluginProperties;

// One listed plug-in file.
struct TExternalPluginRow {
  std::string FileName;  // without folder
  std::string Path;
  bool Ignore = false;
  bool Failed = false;
  std::string ErrorText;
  std::string Status;  // "Ok", "Fehler" or empty for a file not loaded
};

class TExternalPluginPropertiesEditorFrame : public TPropertyEditorFrame {
  BV_CLASS(TExternalPluginPropertiesEditorFrame, TPropertyEditorFrame)
public:
  explicit TExternalPluginPropertiesEditorFrame(QWidget* parent);

  // "Plugins", translated.
  static std::string GetFrameCaption();

  // Fills the rows from the manager and the edited ignore list.
  void UpdateControls() override;

  TExternalPluginProperties* Edited() const;
  const std::vector<TExternalPluginRow>& Rows() const { return FRows; }
  // The row's box is ticked (the file will load) or not: the ignore list is
  // built again.
  void SetRowLoaded(int row, bool loaded);
  // A double click on the row: its load error, when it has one.
  void ShowRowError(int row);
  // "Info über Plugins".
  void PluginInfoButtonClick();

  // The manager whose files are listed; the program's when nil (tests).
  TExternalPluginManager* ManagerOverride = nullptr;

  QGroupBox* GroupBox1;
  QLabel* ListLabel;
  QTreeWidget* PluginList;
  QLabel* HintLabel;
  QPushButton* PluginInfoButton;

private:
  TExternalPluginManager* Manager() const;
  void RebuildIgnoreList();
  void FillList();

  std::vector<TExternalPluginRow> FRows;
  bool FFilling = false;
};

void InitializeExternalPluginPropertiesEditorFrame();
void FinalizeExternalPluginPropertiesEditorFrame();
