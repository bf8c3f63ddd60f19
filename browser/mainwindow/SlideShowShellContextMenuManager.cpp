/*
 * Shows a popup menu for file objects, taken either from the shell or from the program's own popup
 * menu. ShowForObjectsAt leads the way: Prepare turns the objects into FNamespace (one path) and
 * FNamespaces (the files of one common folder), then the inherited ShowForObjects takes over, and
 * Popup picks the menu from what Prepare left. ShellMenuEnabled is both a setting and working
 * state: collecting files of two folders clears it, and ShowForObjectsAt puts it back afterwards.
 */
#include "browser/mainwindow/SlideShowShellContextMenuManager.h"

#include "browser/mainwindow/ShellMenu.h"
#include "framework/ApplicationInfoInt.h"
#include "framework/FileNameInt.h"
#include "framework/FilenameTools.h"
#include "framework/GlobalPaths.h"
#include "framework/Localizer.h"
#include "slideshow/SlideShowObject.h"
#include "slideshow/SlideShowObjectList.h"

#include <QAction>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QWidgetAction>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <utility>

namespace {

// The heading over the desktop's items; the key keeps the name of the
// system it once named.
constexpr TResourceString SWindowsHeading{"SlideShowShellContextMenuManager.SWindows", "System"};

// The file an object stands for when it exists; empty otherwise.
std::string ExistingFileOfObject(TSlideShowObject* obj) {
  if (obj == nullptr) return std::string();
  IPtr<IFilename> file = Query<IFilename>(static_cast<ISlideShowObject*>(obj));
  if (!file) return std::string();
  std::string name;
  // An object that fails to give its name counts as one without a file, so it does not stop the
  // menu for the others.
  try {
    name = file->GetFileName();
  } catch (const std::exception&) {
    return std::string();
  }
  // With an error code exists does not throw: a path that cannot be examined counts as missing.
  // Folders pass as well as files.
  std::error_code error;
  if (name.empty() || !std::filesystem::exists(name, error)) return std::string();
  return name;
}

// A band across the menu with the caption in bold, centred: it only heads
// the items below it, so it is disabled, but drawn in the normal text colour.
void AddContextMenuHeading(QMenu* menu, const std::string& caption) {
  auto* label = new QLabel(QString::fromStdString(caption));
  label->setAlignment(Qt::AlignCenter);
  label->setContentsMargins(6, 3, 6, 3);
  QFont font = menu->font();
  font.setBold(true);
  label->setFont(font);
  QPalette palette = menu->palette();
  QLinearGradient band(0, 0, 1, 0);
  band.setCoordinateMode(QGradient::ObjectMode);
  band.setColorAt(0, palette.color(QPalette::Mid));
  // Read before the next step replaces the Window brush by the band itself.
  band.setColorAt(1, palette.color(QPalette::Window));
  palette.setBrush(QPalette::Window, band);
  // Disabling the action below disables the label too, which then paints with the Disabled
  // colours; hence the copy from the Active group.
  palette.setColor(QPalette::Disabled, QPalette::WindowText, palette.color(QPalette::Active, QPalette::WindowText));
  label->setPalette(palette);
  label->setAutoFillBackground(true);

  auto* heading = new QWidgetAction(menu);
  heading->setText(QString::fromStdString(caption));
  // The action takes over the label, which is why it was made without a parent; the menu in turn
  // owns the action.
  heading->setDefaultWidget(label);
  heading->setEnabled(false);
  menu->addAction(heading);
}

}  // namespace

TSlideShowShellContextMenuManager::TSlideShowShellContextMenuManager(IOldSlideShowMainApplication* mainApplication)
    : TSlideShowContextMenuManager(mainApplication) {}

TSlideShowShellContextMenuManager::~TSlideShowShellContextMenuManager() = default;

std::string TSlideShowShellContextMenuManager::ProgramHeading() {
  const IPtr<IApplicationInfo> info = FindApplicationInfo();
  return info ? info->GetCompanyName() + " " + info->GetProductName() : std::string();
}

std::string TSlideShowShellContextMenuManager::SystemHeading() { return LoadResString(SWindowsHeading); }

void TSlideShowShellContextMenuManager::Popup() {
  if (ShellMenuEnabled && !FNamespace.empty())
    ShowShellMenu();
  else if (FallbackEnabled)
    Inherited::Popup();
}

void TSlideShowShellContextMenuManager::CollectNamespaces(TSlideShowObjectList* objects,
                                                          std::vector<std::string>& namespaces) {
  if (objects == nullptr) return;
  std::vector<std::string> folders;
  for (int i = 0; i < objects->GetCount(); ++i) AddObjectNamespace(objects->Items(i), folders, namespaces);
}

void TSlideShowShellContextMenuManager::AddObjectNamespace(TSlideShowObject* obj, std::vector<std::string>& folders,
                                                           std::vector<std::string>& namespaces) {
  // Once the files lie in two folders, no later one makes them one again.
  if (FMixedFolders) return;
  const std::string file = ExistingFileOfObject(obj);
  if (file.empty()) return;
  const std::string folder = ExtractFilePath(file);
  // The list never holds more than the first file's folder. With /a/1.jpg, /a/2.jpg and /b/3.jpg
  // the first two are collected and the third empties namespaces; without FMixedFolders a
  // following /a/4.jpg would start them anew.
  if (folders.empty()) {
    folders.push_back(folder);
  } else if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
    namespaces.clear();
    ShellMenuEnabled = false;
    FMixedFolders = true;
    return;
  }
  namespaces.push_back(file);
}

// Needs at least one object, as Prepare makes sure. If the first has no existing file nothing is
// set, even when later ones have files.
void TSlideShowShellContextMenuManager::SetupForObjects(TSlideShowObjectList* objects) {
  const std::string file = ExistingFileOfObject(objects->Items(0));
  if (file.empty()) return;
  FNamespace = file;
  if (!ShellMenuEnabled) return;
  std::vector<std::string> namespaces;
  CollectNamespaces(objects, namespaces);
  FNamespaces = std::move(namespaces);
}

void TSlideShowShellContextMenuManager::Prepare(TSlideShowObjectList* objects) {
  FNamespace.clear();
  FNamespaces.clear();
  // Left set, it would make AddObjectNamespace turn away the files of this selection.
  FMixedFolders = false;
  if (objects != nullptr && objects->GetCount() > 0) {
    SetupForObjects(objects);
    return;
  }
  std::error_code error;
  if (FallbackEnabled && !FallbackPath.empty() && std::filesystem::is_directory(FallbackPath, error))
    FNamespace = FallbackPath;
}

void TSlideShowShellContextMenuManager::ShowShellMenu() {
  // One selected file gives a list of one, so MergeOwnItems alone decides there; MergeForSingle
  // counts when only FNamespace is set, as for FallbackPath.
  if (!FNamespaces.empty())
    ShowSystemMenu(FNamespaces, MergeOwnItems);
  else
    ShowSystemMenu({FNamespace}, MergeOwnItems && MergeForSingle);
}

void TSlideShowShellContextMenuManager::ShowSystemMenu(const std::vector<std::string>& paths, bool merge) {
  auto menu = std::make_unique<QMenu>();
  QMenu* own = GetPopupMenu();
  if (merge && own != nullptr && MenuMode == 0) {
    AddContextMenuHeading(menu.get(), ProgramHeading());
    // Adding an action to a second menu does not transfer its ownership, so the program's menu
    // keeps its actions when this one is freed.
    for (QAction* action : own->actions()) {
      if (!action->isVisible()) continue;
      if (action->isSeparator())
        menu->addSeparator();
      else
        menu->addAction(action);
    }
    AddContextMenuHeading(menu.get(), SystemHeading());
  } else if (merge && own != nullptr) {
    auto* submenu = new QAction(QString::fromStdString(ProgramHeading()), menu.get());
    submenu->setMenu(own);
    menu->addAction(submenu);
    menu->addSeparator();
  }
  AddShellMenuItems(menu.get(), paths);

  // The menu shown before may still be open (its action may be running):
  // it goes when the event loop is next free.
  if (FShellMenu) {
    FShellMenu->close();
    // Released first, since the assignment below would otherwise delete the old menu at once.
    FShellMenu.release()->deleteLater();
  }
  FShellMenu = std::move(menu);
  PopupMenuAtMouse(FShellMenu.get());
}

void TSlideShowShellContextMenuManager::ShowForObjectsAt(TSlideShowObjectList* objects, QWidget* control) {
  // Files of two folders switch the shell menu off for this showing only.
  const bool shellMenuEnabled = ShellMenuEnabled;
  Prepare(objects);
  FControl = control;
  ShowForObjects();
  // Restored after the showing, because Popup reads the switch that Prepare may have cleared.
  ShellMenuEnabled = shellMenuEnabled;
}

QWidget* TSlideShowShellContextMenuManager::GetControl() const { return FControl; }

int TSlideShowShellContextMenuManager::VisibleItemCount() const {
  QMenu* menu = GetPopupMenu();
  if (menu == nullptr) return 0;
  const QList<QAction*> actions = menu->actions();
  // Visible separators are actions too and count.
  return static_cast<int>(std::count_if(actions.begin(), actions.end(), [](QAction* a) { return a->isVisible(); }));
}
