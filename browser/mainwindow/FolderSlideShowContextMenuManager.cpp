/*
 * Extends the shell context menu to folder entries. Two flags carry the state of one showing:
 * ShowForObjectsAt clears them, AddObjectNamespace raises them according to the entries it is
 * given, and Show reads them to decide whether a menu appears and whether the program's own items
 * are merged in.
 */
#include "browser/mainwindow/FolderSlideShowContextMenuManager.h"

#include "browser/application/MainApplicationLink.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/SlideShowObjectList.h"

#include <filesystem>

namespace {

// The folder of a folder entry when it exists; empty otherwise.
std::string ExistingFolderOfObject(TSlideShowObject* obj) {
  // The class check must come first, as the static_cast below relies on it.
  if (obj == nullptr || !obj->InheritsFrom(ClassOf<TFolderSlideShowObject>())) return std::string();
  const std::string& path = static_cast<TFolderSlideShowObject*>(obj)->FolderPath;
  // With an error_code, is_directory reports a path it cannot query as false instead of throwing.
  std::error_code error;
  if (path.empty() || !std::filesystem::is_directory(path, error)) return std::string();
  return path;
}

}  // namespace

TFolderSlideShowContextMenuManager::TFolderSlideShowContextMenuManager(IOldSlideShowMainApplication* mainApplication)
    : TSlideShowShellContextMenuManager(mainApplication) {}

void TFolderSlideShowContextMenuManager::AddObjectNamespace(TSlideShowObject* obj, std::vector<std::string>& folders,
                                                            std::vector<std::string>& namespaces) {
  Inherited::AddObjectNamespace(obj, folders, namespaces);
  if (obj == nullptr || !obj->InheritsFrom(ClassOf<TFolderSlideShowObject>())) return;
  // The root class passes the folder test above as well, so it has to be told apart here.
  if (obj->InheritsFrom(ClassOf<TRootFolderSlideShowObject>()))
    ParentFolderSelected = true;
  else
    FolderSelected = true;
  const std::string folder = ExistingFolderOfObject(obj);
  if (!folder.empty() && !HasMixedFolders()) namespaces.push_back(folder);
}

void TFolderSlideShowContextMenuManager::SetupForObjects(TSlideShowObjectList* objects) {
  Inherited::SetupForObjects(objects);
  // The first object decides: unless it is an existing folder, the inherited setup stands.
  const std::string folder = ExistingFolderOfObject(objects->Items(0));
  if (folder.empty()) return;
  SetNamespace(folder);
  std::vector<std::string> namespaces;
  CollectNamespaces(objects, namespaces);
  SetNamespaces(std::move(namespaces));
}

void TFolderSlideShowContextMenuManager::Show() {
  if (FolderSelected && ParentFolderSelected) return;
  if (!FolderSelected && !ParentFolderSelected) {
    Inherited::Show();
    return;
  }
  // Switched off for the inherited call only, then put back to the caller's value.
  const bool merge = MergeOwnItems;
  MergeOwnItems = false;
  Inherited::Show();
  MergeOwnItems = merge;
}

void TFolderSlideShowContextMenuManager::ShowForObjectsAt(TSlideShowObjectList* objects, QWidget* control) {
  // AddObjectNamespace only ever sets these, so values left from an earlier showing would suppress
  // or change this menu.
  FolderSelected = false;
  ParentFolderSelected = false;
  Inherited::ShowForObjectsAt(objects, control);
}

TFolderSlideShowContextMenuManager* MainFolderContextMenuManager() {
  IPtr<IOldSlideShowMainApplication> application = MainApplicationLinkGlobal();
  return application ? application->GetFolderContextMenuManager() : nullptr;
}
