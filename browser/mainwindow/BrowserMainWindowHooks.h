#pragma once
// What the browser application asks of the main window: the status bar, the
// folder watch, the recent-folder box, back and forward, the object menu,
// help and the after-command step. The main window fills the hooks of its
// application; an empty hook does nothing and answers the neutral result,
// so the application also runs without a window.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>

class QMenu;
class TStringList;

// Marks an action (a QObject property) that runs the after-command step
// itself once triggered.
inline constexpr const char* CommandStepProperty = "BrisvueCommandStep";

struct TBrowserMainWindowHooks {
  // Shows the number of files and their total size in the status bar.
  std::function<void(std::int32_t fileCount, std::int64_t totalSize)> SetStatus;

  // True while the folder watch is on (it then keeps the totals itself).
  std::function<bool()> IsFolderWatchActive;
  // Switches the folder watch off or on again; on takes effect only while
  // the user has the watch enabled.
  std::function<void(bool active)> SetFolderWatchActive;
  // The folder the watch looks at, with its sub-folders when asked. May
  // raise for a folder that cannot be watched.
  std::function<void(const std::string& folder, bool withSubFolders)> SetFolderWatchFolder;

  // Refills the recent-folder box from the visited folders (oldest first),
  // adapts its drop-down width and selects current.
  std::function<void(TStringList* folders, const std::string& current)> FillRecentFolderBox;
  // Enables the back and forward actions for the current folder.
  std::function<void()> UpdateBackForward;

  // The context menu of the objects; nil without one.
  std::function<QMenu*()> ObjectsPopupMenu;
  // The program's help at a topic.
  std::function<void(std::int32_t helpContext, const std::string& keyword, const std::string& helpFile)> ShowHelp;
  // Runs after a command changed files (updates the window's actions).
  std::function<void()> AfterCommand;
};
