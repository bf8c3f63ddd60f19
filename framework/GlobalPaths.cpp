#include "framework/GlobalPaths.h"

#include "framework/AfterInitializationInt.h"
#include "framework/ExternalPluginManager.h"
#include "framework/ExternalPluginProperties.h"
#include "framework/FilenameTools.h"
#include "framework/ImageListInt.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Plugins.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/TempPropertiesUnit.h"
#include "framework/WinAPITools.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

std::string ProgramFolder;
std::string AppDataFolder;
std::string ProgramPresetsFolder;
std::string AppDataPresetsFolder;
std::string ProgramStylesFolder;
std::string AppDataStylesFolder;
TExternalPluginManager* ExternalPluginManager = nullptr;

namespace {
std::int32_t uniqueCounter = 0;

void RefreshExternalPluginCaption() {
  if (TProgramProperties* list = ModuleProgramProperties())
    list->SetCaptionByClass(ClassOf<TExternalPluginProperties>(), LoadResString(SGrundeinstellungen));
}

std::string FolderOfExecutable() {
  if (const char* forced = std::getenv(ProgramFolderVariable); forced && *forced)
    return IncludeTrailingBackslash(forced);
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return IncludeTrailingBackslash(exe.parent_path().string());
}
}  // namespace

IPtr<IApplicationInfo> GetApplicationInfoFromFactory() { return CreateInterfaceAs<IApplicationInfo>(); }

IPtr<IApplicationInfo> FindApplicationInfo() {
  if (!IsInterfaceFactoryAssigned()) return nullptr;
  return TryCreateInterface<IApplicationInfo>();
}

std::string GetApplicationDataDir(bool forceCreate) {
  std::string result = GetAppDataFolder();
  if (!result.empty())
    result = IncludeTrailingBackslash(result) + GetApplicationInfoFromFactory()->GetDataSubPath();
  else
    result = ProgramFolder + "Anwendungsdaten/";
  if (forceCreate) {
    std::error_code ignored;
    std::filesystem::create_directories(result, ignored);
  }
  return result;
}

std::int32_t NextUniqueNumber() { return ++uniqueCounter; }

std::string ResolveFileName(const std::string& name, const std::string& baseFile) {
  if (name.empty()) return {};
  if (name[0] == '?') return name;
  std::vector<std::string> folders;
  std::string baseFolder = ExtractFilePath(baseFile);
  if (!baseFolder.empty()) folders.push_back(baseFolder);
  // A document opened through a symbolic link (or a chain of them) finds its
  // files beside the link first, then beside the file the chain ends in.
  std::error_code error;
  if (!baseFile.empty() && std::filesystem::is_symlink(baseFile, error)) {
    const std::filesystem::path target = std::filesystem::canonical(baseFile, error);
    if (!error) {
      const std::string targetFolder = IncludeTrailingBackslash(target.parent_path().string());
      if (targetFolder != baseFolder) folders.push_back(targetFolder);
    }
  }
  folders.push_back(ProgramFolder);
  std::string found;
  return FindFileInDirs(name, ProgramFolder, &folders, found) ? found : std::string();
}

void InitializeGlobalPaths() {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  ProgramFolder = FolderOfExecutable();
  // A plug-in library starts before its host hands it the factories, so it
  // has no application information yet and no application-data folders.
  AppDataFolder = FindApplicationInfo() ? GetApplicationDataDir(false) : std::string();
  ProgramPresetsFolder = ProgramFolder + "Presets/";
  ProgramStylesFolder = ProgramPresetsFolder + "Styles/";
  if (!AppDataFolder.empty()) {
    AppDataPresetsFolder = AppDataFolder + "Presets/";
    AppDataStylesFolder = AppDataPresetsFolder + "Styles/";
  }
  PluginRegistry = NewObject<TPlugins>();
  ExternalPluginManager = NewObject<TExternalPluginManager>(PluginRegistry);
  if (TProgramProperties* list = ModuleProgramProperties()) {
    if (list->FindByClass(ClassOf<TExternalPluginProperties>()) == nullptr)
      list->AddNew(ClassOf<TExternalPluginProperties>(), ClassOf<TExternalPluginProperties>(), LoadResString(SGrundeinstellungen),
                   true);
    // The after-initialization list runs after the language set-up: the
    // caption then reads in the chosen language.
    GetAfterInitialization()->Add(&RefreshExternalPluginCaption);
  }
}

void FinalizeGlobalPaths() {
  // Images a module put into the shared list may hold code of that module.
  if (IPtr<IBaseImageList> images = TryCreateInterface<IBaseImageList>()) images->Clear();
  // The plug-ins go first, while the services they may still use exist.
  FreeAndNil(ExternalPluginManager);
  UnregisterTempFolderService();
  FreeAndNil(PluginRegistry);
  for (std::string* folder : {&ProgramFolder, &AppDataFolder, &ProgramPresetsFolder, &AppDataPresetsFolder,
                              &ProgramStylesFolder, &AppDataStylesFolder})
    folder->clear();
}
