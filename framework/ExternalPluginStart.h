#pragma once
// Loading the external plug-ins at the program's start: the start sequence
// calls this once with its plug-in folders, after the language set-up.

#include <string>
#include <vector>

class TExternalPluginManager;
class TExternalPluginProperties;

// The manager's ignore list := the settings' lines (when settings are given),
// cleaned. Then, folder by folder (empty names skipped), every "*.Plg" file
// and after them every shortcut ("*.lnk", "*.desktop"; see ShellLinks.h) in
// the folder and its sub-folders (those whose names start with "." skipped)
// is added and loaded, a shortcut as the file it points to; a failure with
// one file is swallowed and the next one follows. Finally the settings take
// over the cleaned ignore list (ReadFromManager). Answers HasFailedPlugins.
bool LoadPluginsFromFolders(TExternalPluginManager& manager, TExternalPluginProperties* properties,
                            const std::vector<std::string>& folders);
