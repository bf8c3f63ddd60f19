/*
 * Lists the external plug-ins with tick boxes and turns the unticked ones into the ignore list of
 * the edited properties. UpdateControls merges the manager's packages and the stored ignore lines
 * into FRows, from which FillList draws the tree. A click on a box goes through itemChanged to
 * SetRowLoaded, which changes the row and has RebuildIgnoreList write the whole list anew. FRows
 * and the top-level items of the tree must keep the same order, because one index is used for
 * both. FFilling keeps changes made by code from being taken for clicks.
 */
#include "views/update/ExternalPluginPropertiesEditorFrameUnit.h"

#include "framework/ExternalPluginManager.h"
#include "framework/ExternalPluginProperties.h"
#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/Plugins.h"
#include "framework/StringTools.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/ClassRegistry.h"
#include "views/update/PluginInfoFormUnit.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace {

constexpr TResourceString SPluginsCaption{"ExternalPluginPropertiesEditorFrameUnit.SPluginsCaption", "Plugins"};
constexpr TResourceString SPluginsGroup{"ExternalPluginPropertiesEditorFrameUnit.SPluginsGroup", " Pluginverwaltung "};
constexpr TResourceString SPluginsListNote{
    "ExternalPluginPropertiesEditorFrameUnit.SPluginsListNote",
    "Die Liste zeigt alle verfügbaren Plugins. Die Plugins, die geladen werden sollen, sind mit einem Häkchen "
    "gekennzeichnet."};
constexpr TResourceString SPluginsRestartNote{
    "ExternalPluginPropertiesEditorFrameUnit.SPluginsRestartNote",
    "Hinweis: Änderungen an den Plugin-Einstellungen wirken sich erst nach einem Neustart der Anwendung aus."};
constexpr TResourceString SPluginColumn{"ExternalPluginPropertiesEditorFrameUnit.SPluginColumn", "Plugin"};
constexpr TResourceString SFileNameColumn{"ExternalPluginPropertiesEditorFrameUnit.SFileNameColumn", "Dateiname"};
constexpr TResourceString SStatusColumn{"ExternalPluginPropertiesEditorFrameUnit.SStatusColumn", "Status"};
constexpr TResourceString SPluginOk{"ExternalPluginPropertiesEditorFrameUnit.SPluginOk", "Ok"};
constexpr TResourceString SPluginFailed{"ExternalPluginPropertiesEditorFrameUnit.SPluginFailed", "Fehler"};
constexpr TResourceString SPluginLoadError{"ExternalPluginPropertiesEditorFrameUnit.SPluginLoadError",
                                           "Fehlermeldung beim Laden des Plugins:"};
constexpr TResourceString SPluginInfoButton{"ExternalPluginPropertiesEditorFrameUnit.SPluginInfoButton",
                                            "Info über Plugins"};

// The path of an ignore-list line (path TAB age TAB size).
std::string IgnoreLinePath(const std::string& line) { return GetToken(line, "\t", 0); }

}  // namespace

TExternalPluginPropertiesEditorFrame::TExternalPluginPropertiesEditorFrame(QWidget* parent)
    : TPropertyEditorFrame(parent) {
  resize(329, 320);
  GroupBox1 = new QGroupBox(QString::fromStdString(LoadResString(SPluginsGroup)), this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(8, 8, 313, 304);
  ListLabel = new QLabel(QString::fromStdString(LoadResString(SPluginsListNote)), GroupBox1);
  ListLabel->setObjectName("ListLabel");
  ListLabel->setWordWrap(true);
  ListLabel->setGeometry(12, 18, 289, 42);
  PluginList = new QTreeWidget(GroupBox1);
  PluginList->setObjectName("PluginList");
  PluginList->setGeometry(12, 64, 289, 150);
  PluginList->setRootIsDecorated(false);
  PluginList->setHeaderLabels({QString::fromStdString(LoadResString(SPluginColumn)),
                               QString::fromStdString(LoadResString(SFileNameColumn)),
                               QString::fromStdString(LoadResString(SStatusColumn))});
  HintLabel = new QLabel(QString::fromStdString(LoadResString(SPluginsRestartNote)), GroupBox1);
  HintLabel->setObjectName("HintLabel");
  HintLabel->setWordWrap(true);
  HintLabel->setGeometry(12, 220, 289, 42);
  PluginInfoButton = new QPushButton(QString::fromStdString(LoadResString(SPluginInfoButton)), GroupBox1);
  PluginInfoButton->setObjectName("PluginInfoButton");
  PluginInfoButton->setGeometry(12, 268, 140, 25);

  connect(PluginList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // itemChanged reports changes in every column and also those made by code; only the box in
    // column 0, changed outside FillList and SetRowLoaded, counts as a choice of the user.
    if (FFilling || column != 0) return;
    SetRowLoaded(PluginList->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
  });
  connect(PluginList, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { ShowRowError(PluginList->indexOfTopLevelItem(item)); });
  connect(PluginInfoButton, &QPushButton::clicked, this, [this] { PluginInfoButtonClick(); });
}

std::string TExternalPluginPropertiesEditorFrame::GetFrameCaption() { return LoadResString(SPluginsCaption); }

TExternalPluginProperties* TExternalPluginPropertiesEditorFrame::Edited() const {
  return dynamic_cast<TExternalPluginProperties*>(Properties());
}

// Null when there is neither an override nor a program-wide manager; callers have to allow for
// that.
TExternalPluginManager* TExternalPluginPropertiesEditorFrame::Manager() const {
  return ManagerOverride != nullptr ? ManagerOverride : ExternalPluginManager;
}

// The manager's packages come first, in its order, followed by the ignored files it does not list.
// A missing manager or missing properties only leave out their part; without both, the list is
// empty.
void TExternalPluginPropertiesEditorFrame::UpdateControls() {
  FRows.clear();
  if (TExternalPluginManager* manager = Manager()) {
    for (int i = 0; i < manager->Packages->GetCount(); ++i) {
      const TPluginPackageListItem* package = manager->Packages->GetPackage(i);
      TExternalPluginRow row;
      row.Path = package->FileName;
      row.FileName = ExtractFileName(package->FileName);
      row.Failed = package->Failed;
      row.ErrorText = package->ErrorText;
      row.Status = LoadResString(package->Failed ? SPluginFailed : SPluginOk);
      FRows.push_back(row);
    }
  }
  if (TExternalPluginProperties* edited = Edited()) {
    for (int i = 0; i < edited->Lines.GetCount(); ++i) {
      const std::string path = IgnoreLinePath(edited->Lines.Get(i));
      // A line without a path names no file and gets no row.
      if (path.empty()) continue;
      // Paths compare as Linux compares file names: by their bytes.
      auto found = std::find_if(FRows.begin(), FRows.end(), [&](const TExternalPluginRow& r) { return r.Path == path; });
      // An ignored file that is not among the packages gets a row with an empty status. This lets
      // the user tick it again, and it keeps the entry alive: RebuildIgnoreList writes from FRows
      // alone and would otherwise drop it at the next click.
      if (found == FRows.end()) {
        TExternalPluginRow row;
        row.Path = path;
        row.FileName = ExtractFileName(path);
        FRows.push_back(row);
        // push_back may move the rows in memory and so makes the old iterator invalid; it is
        // pointed at the new last row before it is used again.
        found = FRows.end() - 1;
      }
      // A second line with the same path finds the row of the first, so duplicates end up in one
      // row and are written back once.
      found->Ignore = true;
    }
  }
  FillList();
}

void TExternalPluginPropertiesEditorFrame::FillList() {
  // Setting the boxes raises itemChanged. Without the flag, filling the tree would run
  // SetRowLoaded for its items and rebuild the ignore list while the tree is only half drawn.
  FFilling = true;
  PluginList->clear();
  for (const TExternalPluginRow& row : FRows) {
    auto* item = new QTreeWidgetItem(PluginList, {QString::fromStdString(row.FileName), QString::fromStdString(row.Path),
                                                  QString::fromStdString(row.Status)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, row.Ignore ? Qt::Unchecked : Qt::Checked);
  }
  FFilling = false;
}

// Serves clicks as well as direct calls. An index outside the rows is ignored, such as the -1 that
// indexOfTopLevelItem gives for an item it does not find.
void TExternalPluginPropertiesEditorFrame::SetRowLoaded(int row, bool loaded) {
  if (row < 0 || row >= static_cast<int>(FRows.size())) return;
  FRows[row].Ignore = !loaded;
  // After a click the box already shows the new state; it has to be moved only when the call came
  // from code. FFilling stops that move from leading back into this method.
  if (QTreeWidgetItem* item = PluginList->topLevelItem(row); item && (item->checkState(0) == Qt::Checked) != loaded) {
    FFilling = true;
    item->setCheckState(0, loaded ? Qt::Checked : Qt::Unchecked);
    FFilling = false;
  }
  RebuildIgnoreList();
}

void TExternalPluginPropertiesEditorFrame::RebuildIgnoreList() {
  TExternalPluginProperties* edited = Edited();
  // Without properties to edit there is no list to write, and no change is reported.
  if (edited == nullptr) return;
  // The stamps are the manager's; without one a manager of our own makes them.
  std::unique_ptr<TExternalPluginManager> own;
  TExternalPluginManager* manager = Manager();
  if (manager == nullptr) {
    // Held by own, so this manager is freed when the method ends.
    own.reset(NewObject<TExternalPluginManager>(nullptr));
    manager = own.get();
  }
  // Written anew as a whole, which is how a row that was ticked again leaves the list. With three
  // rows of which the first is ticked, the stamps of the second and third are added, in row order.
  edited->Lines.Clear();
  for (const TExternalPluginRow& row : FRows) {
    if (!row.Ignore) continue;
    std::string stamp;
    manager->MakeFileStamp(row.Path, stamp);
    edited->Lines.Add(stamp);
  }
  DoChange();
}

void TExternalPluginPropertiesEditorFrame::ShowRowError(int row) {
  // The range is tested before FRows is read. Rows without an error text, among them those that
  // come from the ignore list alone, show nothing.
  if (row < 0 || row >= static_cast<int>(FRows.size()) || FRows[row].ErrorText.empty()) return;
  ShowMessageBox(LoadResString(SPluginLoadError) + "\n" + FRows[row].ErrorText, mtError, MsgDlgButtons(mbOK), this);
}

void TExternalPluginPropertiesEditorFrame::PluginInfoButtonClick() {
  // Lives on the stack: exec returns only when the dialog is closed, and the form is gone with the
  // end of the method.
  TPluginInfoForm form(this, PluginRegistry);
  form.exec();
}

void InitializeExternalPluginPropertiesEditorFrame() {
  RegisterClass(ClassOf<TExternalPluginPropertiesEditorFrame>());
}

void FinalizeExternalPluginPropertiesEditorFrame() {
  UnRegisterClass(ClassOf<TExternalPluginPropertiesEditorFrame>());
}
