#pragma once
// The program's global folders, the resolution of stored file names and a
// unique-number counter. The folders are set by InitializeGlobalPaths and
// each ends in "/".

#include "framework/ApplicationInfoInt.h"

#include <cstdint>
#include <string>

extern std::string ProgramFolder;
extern std::string AppDataFolder;
extern std::string ProgramPresetsFolder;
extern std::string AppDataPresetsFolder;
extern std::string ProgramStylesFolder;
extern std::string AppDataStylesFolder;

class TExternalPluginManager;
// The program's loader of plug-in files, working on PluginRegistry; exists
// between InitializeGlobalPaths and FinalizeGlobalPaths.
extern TExternalPluginManager* ExternalPluginManager;

// The environment variable that names the program folder in place of the
// folder of the running executable (for tests and uninstalled builds).
constexpr const char* ProgramFolderVariable = "BRISVUE_PROGRAM_DIR";

// The application information; raises when the factory has none.
IPtr<IApplicationInfo> GetApplicationInfoFromFactory();
// The same, but nil when there is no factory or no entry.
IPtr<IApplicationInfo> FindApplicationInfo();

// The user's application-data folder plus the application's data sub-path,
// created with its parents when asked (a failure is ignored).
std::string GetApplicationDataDir(bool forceCreate);

// 1 at the first call, then one more at every call.
std::int32_t NextUniqueNumber();

// Finds a stored file name again: empty stays empty, a name beginning with
// "?" (a reference into a packed container) is returned unchanged, otherwise
// the file is looked for by name, beside baseFile (when baseFile is a
// symbolic link, then also beside the file its chain of links ends in) and in
// the program folder; empty when it is nowhere.
std::string ResolveFileName(const std::string& name, const std::string& baseFile);

// Sets the folders, makes PluginRegistry and the external plug-in manager on
// it, and adds the plug-in settings (TExternalPluginProperties) to the
// program-wide settings under "Grundeinstellungen", with the caption set
// again after initialization. Runs after the program-wide settings exist.
void InitializeGlobalPaths();
// Clears the shared image list (IBaseImageList) when the interface factory
// has one, frees the external plug-in manager (unloading every plug-in
// file), takes this module's temporary-folder service out of the interface
// factory, frees PluginRegistry and clears the folders.
void FinalizeGlobalPaths();
