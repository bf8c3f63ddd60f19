#include "framework/TempPropertiesUnit.h"

#include "framework/AfterInitializationInt.h"
#include "framework/FilenameTools.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/OrvStream.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/WinAPITools.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include <sys/stat.h>

const char* const TempPropertyEditorFrameName = "TTempPropertyEditorFrame";

namespace {
TTempProperties* tempProperties = nullptr;

constexpr int RandomNameLength = 6;  // as many as mkdtemp replaces

std::string RandomName() {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof alphabet) - 2);
  std::string name;
  for (int i = 0; i < RandomNameLength; ++i) name += alphabet[pick(engine)];
  return name;
}

// Any entry counts, a dangling symbolic link included.
bool EntryExists(const std::string& path) {
  struct stat st {};
  return lstat(RemoveBackslash(path).c_str(), &st) == 0;
}

void CreateFolders(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
}

void RefreshCaption() {
  if (TProgramProperties* list = ModuleProgramProperties())
    list->SetCaptionByClass(ClassOf<TTempProperties>(), SGrundeinstellungen);
}
}  // namespace

void TTempProperties::GetEditorFrameClassNames(std::string& names) { names = TempPropertyEditorFrameName; }

bool TTempProperties::SaveToOrvStream(TOrvStream* stream) {
  bool result = TProperties::SaveToOrvStream(stream);
  stream->BeginWriteSubChunk();
  stream->WriteBoolean(UseSystemTemp);
  stream->WriteString(CustomTempFolder);
  stream->EndWriteSubChunk();
  return result;
}

bool TTempProperties::LoadFromOrvStream(TOrvStream* stream) {
  bool result = TProperties::LoadFromOrvStream(stream);
  stream->BeginReadSubChunk();
  UseSystemTemp = stream->GetBoolean();
  CustomTempFolder = stream->GetString();
  stream->EndReadSubChunk();
  return result;
}

void TTempProperties::GetTempFolder(const std::string& subPath, bool forceCreate, std::string& folder) {
  // An empty custom folder would make every temporary path relative to
  // whatever the current folder is; the system's folder stands in for it.
  std::string base = UseSystemTemp || CustomTempFolder.empty() ? ::GetTempFolder()
                                                               : IncludeTrailingBackslash(CustomTempFolder);
  folder = subPath.empty() ? base : base + IncludeTrailingBackslash(subPath);
  if (forceCreate) CreateFolders(folder);
}

void TTempProperties::GetUniqueTempFolder(const std::string& prefix, bool forceCreate, std::string& folder) {
  if (!forceCreate) {
    do
      GetTempFolder(prefix + RandomName(), false, folder);
    while (EntryExists(folder));
    return;
  }
  std::string pattern;
  GetTempFolder(prefix + std::string(RandomNameLength, 'X'), false, pattern);
  pattern = RemoveBackslash(pattern);
  CreateFolders(std::filesystem::path(pattern).parent_path().string());
  if (mkdtemp(pattern.data()) == nullptr) {
    const int error = errno;
    throw Exception("Der temporäre Ordner \"" + pattern + "\" konnte nicht erstellt werden (" +
                    std::generic_category().message(error) + ")");
  }
  folder = IncludeTrailingBackslash(pattern);
}

void InitializeTempProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  if (list == nullptr || tempProperties) return;
  tempProperties = static_cast<TTempProperties*>(
      list->AddNew(ClassOf<TTempProperties>(), ClassOf<TTempProperties>(), SGrundeinstellungen, true));
  // The after-initialization list runs after the language set-up: the
  // caption then reads in the chosen language.
  GetAfterInitialization()->Add(&RefreshCaption);
}

void UnregisterTempFolderService() {
  if (tempProperties == nullptr || !IsInterfaceFactoryAssigned()) return;
  try {
    IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
    // Only this module's object: another module's service stays registered.
    IPtr<IInterface> registered = factory->FindInterface(IIDOf<ITempFolder>());
    if (registered && SameObject(registered.get(), static_cast<ITempFolder*>(tempProperties)))
      factory->UnregisterInterface(IIDOf<ITempFolder>());
  } catch (...) {
  }
}

void FinalizeTempProperties() {
  UnregisterTempFolderService();
  tempProperties = nullptr;
}

TTempProperties* GetTempProperties() { return tempProperties; }
