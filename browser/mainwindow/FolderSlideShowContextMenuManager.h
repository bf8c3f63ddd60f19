#pragma once
// The right-click menu the browser shows: the shell context menu of files
// (see SlideShowShellContextMenuManager), also for folder entries. A folder
// or the entry of the folder above shows the desktop's items alone, without
// the program's; both together show nothing. The browser application makes
// one and keeps it as long as it lives.
//
// Main thread only.

#include "browser/mainwindow/SlideShowShellContextMenuManager.h"

class TFolderSlideShowContextMenuManager : public TSlideShowShellContextMenuManager {
  BV_CLASS(TFolderSlideShowContextMenuManager, TSlideShowShellContextMenuManager)
public:
  explicit TFolderSlideShowContextMenuManager(IOldSlideShowMainApplication* mainApplication);

  // Also a folder entry's existing folder, and which kind of entry it was.
  void AddObjectNamespace(TSlideShowObject* obj, std::vector<std::string>& folders,
                          std::vector<std::string>& namespaces) override;
  // A first folder entry gives Namespace and Namespaces as a file does.
  void SetupForObjects(TSlideShowObjectList* objects) override;
  // Merges the program's items only when no folder entry is selected (for
  // this showing; MergeOwnItems keeps its value); nothing with both kinds.
  void Show() override;
  void ShowForObjectsAt(TSlideShowObjectList* objects, QWidget* control) override;

  bool FolderSelected = false;
  bool ParentFolderSelected = false;
};

// The manager of the module-wide main application (nil without one); the
// views that show right-click menus reach it this way.
TFolderSlideShowContextMenuManager* MainFolderContextMenuManager();
