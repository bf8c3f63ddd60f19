// The main window's view layouts (the layout menus built from the layout
// files, loading and saving layouts) and the actions that open and close
// single views.
#include "browser/mainwindow/MainUnit.h"

#include "browser/mainwindow/ActionBandPluginManager.h"
#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "framework/Plugins.h"
#include "framework/SimpleTranslation.h"
#include "framework/ui/ControlTools.h"
#include "framework/ui/MessageBoxes.h"
#include "framework/vcl/OwnedObject.h"
#include "slideshow/SlideShowObject.h"
#include "views/docking/EditViewsUnit.h"
#include "views/docking/ViewManager.h"
#include "views/docking/ViewNameUnit.h"
#include "views/docking/ViewPlugin.h"
#include "views/info/ExplorerViewInt.h"
#include "views/settings/MainPropertiesUnit.h"

#include <QAction>
#include <QFileDialog>

namespace {

constexpr TResourceString SOpenViewTitle{"MainUnit.SOpenViewTitle", "Ansicht öffnen"};
constexpr TResourceString SSaveViewTitle{"MainUnit.SSaveViewTitle", "Ansicht speichern unter"};
constexpr TResourceString SViewFilter{"MainUnit.SViewFilter", "Ansichten (*.view)|*.view"};
constexpr TResourceString SCategoryViews{"MainUnit.SCategoryViews", "Ansichten"};

// The view is tested first because the cast in ViewActionExecute can yield null. A view that does
// not offer IExplorerView is left as it is.
void ShowCurrentFolderIn(TView* view) {
  if (IPtr<IExplorerView> explorer = Query<IExplorerView>(view ? view->AsIInterface() : nullptr))
    explorer->ShowCurrentFolder();
}

}  // namespace

// A non-empty override replaces the whole path. Otherwise ProgramFolder is joined as it stands, so
// it must end in a separator: "/app/" gives "/app/Presets/Views/".
std::string TMainForm::StandardViewsFolder() const {
  return StandardViewsFolderOverride.empty() ? ProgramFolder + "Presets/Views/" : StandardViewsFolderOverride;
}

// The leading :: is needed: without it the name finds this method again and the call recurses
// without end.
std::string TMainForm::UserViewsFolder() const {
  return UserViewsFolderOverride.empty() ? ::UserViewsFolder() : UserViewsFolderOverride;
}

// Appends to the list and never empties it. The form is the parent of the new actions, but
// RebuildLayoutMenus deletes them earlier through the lists.
void TMainForm::AddLayoutActions(const std::string& folder, QList<QAction*>& list) {
  for (const std::string& file : FindViewFiles(folder, "view")) {
    std::string caption = ViewFileDisplayName(file);
    // A layout may carry its title in the table beside it.
    if (TSimpleTranslation* translation = GetSimpleTranslation()) {
      // When no section loads for the file, the caption made from its name stays.
      if (translation->LoadSection(file, true, true, true)) translation->Translate("title", caption, caption);
    }
    auto* action = new QAction(QString::fromStdString(caption), this);
    action->setToolTip(action->text());
    action->setStatusTip(action->text());
    action->setProperty("Category", QString::fromStdString(LoadResString(SCategoryViews)));
    action->setData(QString::fromStdString(file));
    // The path is captured by value, since the loop's reference is gone by the time the user picks
    // the layout.
    QObject::connect(action, &QAction::triggered, this, [this, file] { LoadChosenLayout(file); });
    // Must follow the connect above: slots run in the order they were connected, and CommandDone
    // has to find the new layout already loaded.
    FollowCommand(action);
    list.append(action);
  }
}

// Deletes every layout action, so it must not run from the triggered slot of one of them. The
// lists are cleared right after, before new actions are appended, or they would keep dangling
// pointers.
void TMainForm::RebuildLayoutMenus() {
  qDeleteAll(StandardViewsActionList);
  StandardViewsActionList.clear();
  qDeleteAll(UserViewsActionList);
  UserViewsActionList.clear();
  AddLayoutActions(StandardViewsFolder(), StandardViewsActionList);
  AddLayoutActions(UserViewsFolder(), UserViewsActionList);
  ActionBandPluginManager->AddActionList("ViewsStandardViewsAnchor", StandardViewsActionList);
  ActionBandPluginManager->AddActionList("ViewsUserViewsAnchor", UserViewsActionList);
  // Only the user's own layouts count here; the standard ones cannot be edited through this
  // action.
  EditUserViewsAction->setEnabled(!UserViewsActionList.isEmpty());
}

void TMainForm::LoadLayout(const std::string& fileName) {
  if (!BrowserApplication) return;
  // Let go before the load, so that no tree of the outgoing layout stays the active one while the
  // views are exchanged.
  BrowserApplication->SetActiveTreeControl(nullptr);
  ViewManager->LoadFromFile(fileName);
  UpdateViewActionChecks();
  // Walks a copy, so a change to the manager's list while a folder is shown cannot upset the loop.
  for (TView* view : std::vector<TView*>(ViewManager->Views().ToVector())) ShowCurrentFolderIn(view);
}

// The file is checked before anything is touched: a refused one leaves the present views standing,
// and false tells the caller that the user has already seen the message.
bool TMainForm::LoadChosenLayout(const std::string& fileName) {
  if (!ViewManager->CheckLayoutFile(fileName)) {
    ShowMessageBox(CannotLoadViewText(fileName, ViewManager->LastLayoutError()), mtError, MsgDlgButtons(mbOK), this);
    return false;
  }
  // The new views start on what the catalog had selected and was on.
  TBrowserMainApplication::TCatalogPlace place;
  // Taken before LoadLayout, which drops the active tree and exchanges the views the place is read
  // from.
  if (BrowserApplication) place = BrowserApplication->TakePlace();
  LoadLayout(fileName);
  if (BrowserApplication) BrowserApplication->RestorePlace(place);
  return true;
}

// The ticks follow the manager's views, not earlier clicks. An action without a plugin or a view
// class ends up unticked.
void TMainForm::UpdateViewActionChecks() {
  for (QAction* action : ViewActionList) {
    TViewPlugin* plugin = ViewPluginOfAction(action);
    const TViewClass* viewClass = plugin ? plugin->ViewPluginClassType()->ViewClass() : nullptr;
    action->setChecked(viewClass && ViewManager->FindView(viewClass->ClassName()) != nullptr);
  }
  FixedGUIAction->setChecked(!ViewManager->GetAllowDocking());
}

void TMainForm::ViewActionExecute(QAction* action) {
  TViewPlugin* plugin = ViewPluginOfAction(action);
  if (!plugin || !BrowserApplication) return;
  const TViewClass* viewClass = plugin->ViewPluginClassType()->ViewClass();
  if (!viewClass) return;
  if (TView* view = ViewManager->FindView(viewClass->ClassName())) {
    view->SetVisible(false);
  } else {
    TComponent* shown = BrowserApplication->ShowViewOfClass(plugin->ClassType());
    ShowCurrentFolderIn(dynamic_cast<TView*>(shown));
  }
  // Asked afresh in both cases, because a checkable action flips its own tick on a click even if
  // no view could be opened.
  UpdateViewActionChecks();
}

// Answers through view, which stays null when no plugin fits. The first plugin whose view class
// has the wanted name decides, even if it fails to create the view.
void TMainForm::ViewManagerNeedView(const std::string& className, const std::string& componentName, TView*& view) {
  view = nullptr;
  if (PluginRegistry == nullptr) return;
  TOwnedObject<TPlugins> plugins(PluginRegistry->GetPluginsOfClass(ClassOf<TViewPlugin>()));
  for (int i = 0; plugins && i < plugins->GetCount(); ++i) {
    // The cast relies on the query above, which asked for plugins of TViewPlugin only.
    const auto* pluginClass = static_cast<const TViewPluginClass*>(plugins->GetItem(i)->PluginClass());
    const TViewClass* viewClass = pluginClass ? pluginClass->ViewClass() : nullptr;
    if (!viewClass || viewClass->ClassName() != className) continue;
    view = pluginClass->CreateView(this);
    if (!view) return;
    if (!componentName.empty()) view->setObjectName(QString::fromStdString(componentName));
    view->setParent(ViewManager);
    // Connected last, when the view already has its name and its parent.
    if (BrowserApplication) BrowserApplication->ConnectView(view);
    return;
  }
}

// Returns an empty string when the user cancels. A hook, if set, answers instead, and the
// remembered folder is then neither read nor changed.
std::string TMainForm::LayoutFileDialog(bool save) {
  if (LayoutFileDialogHook) return LayoutFileDialogHook(save);
  TMainProperties* mainProperties = GetMainProperties();
  const QString folder =
      mainProperties ? QString::fromStdString(RemoveBackslash(mainProperties->ViewsFolder)) : QString();
  const QString filter = QtFilter(LoadResString(SViewFilter));
  QString chosen;
  if (save) {
    QFileDialog dialog(this, QString::fromStdString(LoadResString(SSaveViewTitle)), folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Typing "mine" saves "mine.view". The suffix is why saving builds its own dialog instead of
    // using the static call, as opening does.
    dialog.setDefaultSuffix("view");
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      chosen = dialog.selectedFiles().first();
  } else {
    chosen = QFileDialog::getOpenFileName(this, QString::fromStdString(LoadResString(SOpenViewTitle)), folder, filter);
  }
  const std::string file = chosen.toStdString();
  // A cancelled dialog leaves the remembered folder alone.
  if (!file.empty() && mainProperties) mainProperties->ViewsFolder = IncludeTrailingBackslash(ExtractFilePath(file));
  return file;
}

void TMainForm::SaveViewActionExecute() {
  if (SaveViewAs(ViewManager, UserViewsFolder(), "view")) RebuildLayoutMenus();
}

void TMainForm::SaveViewAsActionExecute() {
  const std::string file = LayoutFileDialog(true);
  if (file.empty()) return;
  if (!ViewManager->SaveToFile(file))
    ShowMessageBox(CannotSaveViewText(file, ViewManager->LastLayoutError()), mtError, MsgDlgButtons(mbOK), this);
  // Read again even after a failed save, so the menus show what the folders hold now.
  RebuildLayoutMenus();
}

void TMainForm::LoadViewActionExecute() {
  const std::string file = LayoutFileDialog(false);
  if (file.empty() || !LoadChosenLayout(file)) return;
  // Reached only with a layout loaded and the catalog's place restored; a cancel or a refused file
  // has returned above.
  if (BrowserApplication) BrowserApplication->DispatchChanges();
}

void TMainForm::EditUserViewsActionExecute() {
  TEditViews dialog(UserViewsFolder(), this);
  dialog.exec();
  RebuildLayoutMenus();
}

// The tick means the reverse of docking: ticked passes false, matching how UpdateViewActionChecks
// sets it.
void TMainForm::FixedGUIActionExecute() { ViewManager->SetAllowDocking(!FixedGUIAction->isChecked()); }
