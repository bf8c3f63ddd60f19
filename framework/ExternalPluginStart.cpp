/*
 * Hands the stored ignore list to the plug-in manager, has it add the plug-in files found in the
 * folders, and copies the list back into the settings. The list is in place before the first file
 * is added and is copied back after the last.
 */
#include "framework/ExternalPluginStart.h"

#include "framework/ExternalPluginManager.h"
#include "framework/ExternalPluginProperties.h"
#include "framework/FilenameTools.h"
#include "framework/ShellLinks.h"

bool LoadPluginsFromFolders(TExternalPluginManager& manager, TExternalPluginProperties* properties,
                            const std::vector<std::string>& folders) {
  if (properties) manager.IgnoreList.Assign(&properties->Lines);
  manager.CleanIgnoreList();

  std::vector<std::string> files;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    for (const char* masks : {"*.Plg", "*.lnk\r\n*.desktop"}) {
      std::vector<std::string> found = FindFilesByMasks(folder, masks, true);
      files.insert(files.end(), found.begin(), found.end());
    }
  }
  for (const std::string& file : files) {
    try {
      // ResolveShortcut runs inside the try as well, so a shortcut that cannot be resolved costs
      // only itself.
      manager.AddPluginFile(IsShortcutFile(file) ? ResolveShortcut(file) : file, true);
    } catch (...) {
      // One broken file does not keep the others from loading.
    }
  }

  // Asked before ReadFromManager, which works on the manager again by cleaning its ignore list.
  const bool failed = manager.HasFailedPlugins();
  if (properties) properties->ReadFromManager(manager);
  return failed;
}
