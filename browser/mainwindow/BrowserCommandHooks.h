#pragma once
// The browser's commands reach units that come later (the file actions, the
// options dialog, the full-size views, the older document format) through
// these hooks. Each is empty until its unit fills it at start-up, and an
// empty hook does nothing and answers the neutral result.
//
// Main thread only.

#include <functional>
#include <string>
#include <vector>

class QMenu;
class TClass;
class TInterfacedPlugin;
class TSlideShow;
class TSlideShowObject;
struct ISlideShowTreeControl;

struct TBrowserCommandHooks {
  // Runs the double-click plug-in chosen in the main settings on the object.
  std::function<void(TInterfacedPlugin* plugin, TSlideShowObject* obj)> RunDoubleClickPlugin;
  // Deletes the files: into the trash, or for good when permanently is set
  // (after the user confirmed).
  std::function<void(const std::vector<std::string>& files, bool permanently)> DeleteFiles;
  // The program options, modal, opened at the page of pageClass (nil: the
  // first); true when closed with OK.
  std::function<bool(const TClass* pageClass)> ShowProgramOptionsDialog;
  // The file actions on the objects of a tree control or one object.
  std::function<void(TSlideShow* show, ISlideShowTreeControl* control)> OpenObjectsInAssociatedApplication;
  std::function<void(TSlideShowObject* obj, TSlideShow* show)> RenameObjectFile;
  // True when the wallpaper was set.
  std::function<bool(TSlideShowObject* obj)> SetObjectAsWallpaper;
  std::function<void(ISlideShowTreeControl* control)> SendObjectsByEMail;
  // The full-size preview of an object.
  std::function<void(TSlideShowObject* obj)> ShowOriginalView;
  // The current object of the repository view when that view has the
  // focus; nil otherwise.
  std::function<TSlideShowObject*()> FocusedRepositoryObject;
  // The right-click menu of objects and folders while it is open; nil
  // otherwise.
  std::function<QMenu*()> FolderContextMenu;
  // The search form over a show (the player's storyboard offers it only
  // while the hook is set).
  std::function<void(TSlideShow* show)> SearchSlideShow;
  // Reads a file of the older slideshow format into show; true when it was
  // one and could be read.
  std::function<bool(const std::string& fileName, TSlideShow* show)> ImportOldSlideShow;
};

// The program's one set of hooks.
TBrowserCommandHooks& BrowserCommandHooks();
