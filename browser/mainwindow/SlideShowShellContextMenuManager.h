#pragma once
// The right-click menu of objects that stand for files: the desktop's items
// for those files (browser/mainwindow/ShellMenu) with the program's objects popup menu
// merged in, either on top under two headings (mode 0) or as a submenu
// titled with the program's name (mode 3).
//
// A merged item is the objects popup menu's own action, so choosing it runs
// exactly what the program's menu runs. Files of different folders have no
// common desktop menu: that showing falls back to the program's menu (when
// FallbackEnabled) and the next showing tries again.
//
// Main thread only.

#include "browser/mainwindow/SlideShowContextMenuManager.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TSlideShowObject;
class TSlideShowObjectList;

class TSlideShowShellContextMenuManager : public TSlideShowContextMenuManager {
  BV_CLASS(TSlideShowShellContextMenuManager, TSlideShowContextMenuManager)
public:
  explicit TSlideShowShellContextMenuManager(IOldSlideShowMainApplication* mainApplication);
  ~TSlideShowShellContextMenuManager() override;

  // The shell menu when ShellMenuEnabled and there is a Namespace; else the
  // program's menu when FallbackEnabled; else nothing.
  void Popup() override;

  // Appends the files of objects to namespaces as AddObjectNamespace does,
  // with one shared list of folders.
  virtual void CollectNamespaces(TSlideShowObjectList* objects, std::vector<std::string>& namespaces);
  // An object with an existing file adds it when it lies in the folder of
  // those before (or is the first); a file of another folder empties
  // namespaces and switches the shell menu off for this showing.
  virtual void AddObjectNamespace(TSlideShowObject* obj, std::vector<std::string>& folders,
                                  std::vector<std::string>& namespaces);
  // Namespace from the first object's existing file; Namespaces collected
  // when ShellMenuEnabled.
  virtual void SetupForObjects(TSlideShowObjectList* objects);
  // Namespace and Namespaces anew for objects (nil or empty: the folder
  // FallbackPath when FallbackEnabled).
  virtual void Prepare(TSlideShowObjectList* objects);
  virtual void ShowShellMenu();
  // Prepare, take control, ShowForObjects. ShellMenuEnabled keeps the value
  // it had before.
  virtual void ShowForObjectsAt(TSlideShowObjectList* objects, QWidget* control);

  // The visible items of the popup menu.
  int VisibleItemCount() const;
  // The heading over the program's items: company name, a blank, product name.
  static std::string ProgramHeading();
  // The heading over the desktop's items.
  static std::string SystemHeading();

  bool ShellMenuEnabled = false;
  bool MergeOwnItems = false;
  bool MergeForSingle = false;
  bool FallbackEnabled = false;
  std::string FallbackPath;
  // 0: the program's items merged on top; 3: as a titled submenu.
  std::uint8_t MenuMode = 3;

  QWidget* GetControl() const;
  const std::string& GetNamespace() const { return FNamespace; }
  const std::vector<std::string>& GetNamespaces() const { return FNamespaces; }

protected:
  void SetNamespace(const std::string& path) { FNamespace = path; }
  void SetNamespaces(std::vector<std::string> paths) { FNamespaces = std::move(paths); }
  // Files of two folders were met while collecting.
  bool HasMixedFolders() const { return FMixedFolders; }

private:
  // The menu of paths with the program's items as the mode says.
  void ShowSystemMenu(const std::vector<std::string>& paths, bool merge);

  QPointer<QWidget> FControl;
  // The file or folder of the first object (or FallbackPath); empty when none.
  std::string FNamespace;
  // The files of all objects of one folder.
  std::vector<std::string> FNamespaces;
  bool FMixedFolders = false;
  std::unique_ptr<QMenu> FShellMenu;
};
