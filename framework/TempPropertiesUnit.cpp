/*
 * Holds the settings that choose the base of the temporary folders and builds the paths below it.
 * GetUniqueTempFolder makes its names through GetTempFolder, so both follow the same setting.
 * InitializeTempProperties has the program-wide list create the one object and keeps a pointer to
 * it; it does nothing unless that list exists. At shut-down the service is unregistered while the
 * pointer is still set, and then the pointer is cleared.
 */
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


const char* const TempPropertyEditorFrameName = "TTempPropertyEditorFrame";

namespace {
// Borrowed from the program-wide list, so it is not deleted here.
TTempProperties* tempProperties = nullptr;

constexpr int RandomNameLength = 6;  // as many as mkdtemp replaces
constexpr std::int32_t UniqueNumberLimit = 268435455;  // names use 0 .. limit - 1

// Empty means random numbers. It is read without a lock, so it must not be replaced while another
// thread asks for a name.
std::function<std::int32_t()> uniqueNumberSource;

std::int32_t UniqueNumber() {
  if (uniqueNumberSource) return uniqueNumberSource();
  // Each thread seeds its own engine once, so drawing needs no lock.
  thread_local std::mt19937 engine{std::random_device{}()};
  return std::uniform_int_distribution<std::int32_t>(0, UniqueNumberLimit - 1)(engine);
}

// Existing folders are no error. A real failure shows later, for a unique folder when mkdtemp
// fails and the exception is raised.
void CreateFolders(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
}

// Runs later than the initialization, so the list is looked up again and may be gone.
void RefreshCaption() {
  if (TProgramProperties* list = ModuleProgramProperties())
    list->SetCaptionByClass(ClassOf<TTempProperties>(), LoadResString(SGrundeinstellungen));
}
}  // namespace

void TTempProperties::GetEditorFrameClassNames(std::string& names) { names = TempPropertyEditorFrameName; }

// LoadFromOrvStream reads the fields in this order; change both together. The result is that of
// the inherited part alone.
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
  // With "/tmp/" as base, "abc" gives "/tmp/abc/".
  folder = subPath.empty() ? base : base + IncludeTrailingBackslash(subPath);
  if (forceCreate) CreateFolders(folder);
}

void TTempProperties::GetUniqueTempFolder(const std::string& prefix, bool forceCreate, std::string& folder) {
  // The name is free only at the moment of the test; nothing reserves it until the caller creates
  // the folder.
  if (!forceCreate) {
    do
      GetTempFolder(prefix + std::to_string(UniqueNumber()), false, folder);
    while (EntryExists(RemoveBackslash(folder)));  // a dangling link counts too
    return;
  }
  std::string pattern;
  GetTempFolder(prefix + std::string(RandomNameLength, 'X'), false, pattern);
  // mkdtemp wants the six X at the very end, so the trailing slash has to go.
  pattern = RemoveBackslash(pattern);
  // mkdtemp makes only the last folder of the path, so those above it must exist first.
  CreateFolders(std::filesystem::path(pattern).parent_path().string());
  // Writes the chosen name into pattern itself, which then holds the path of the new folder.
  if (mkdtemp(pattern.data()) == nullptr) {
    // Saved at once, since building the message may change errno.
    const int error = errno;
    throw Exception("Der temporäre Ordner \"" + pattern + "\" konnte nicht erstellt werden (" +
                    std::generic_category().message(error) + ")");
  }
  folder = IncludeTrailingBackslash(pattern);
}

void SetUniqueTempNumberSource(std::function<std::int32_t()> source) { uniqueNumberSource = std::move(source); }

void InitializeTempProperties() {
  TProgramProperties* list = ModuleProgramProperties();
  // A second call adds neither another object nor another caption refresh.
  if (list == nullptr || tempProperties) return;
  tempProperties = static_cast<TTempProperties*>(
      list->AddNew(ClassOf<TTempProperties>(), ClassOf<TTempProperties>(), LoadResString(SGrundeinstellungen), true));
  // The after-initialization list runs after the language set-up: the
  // caption then reads in the chosen language.
  GetAfterInitialization()->Add(&RefreshCaption);
}

void UnregisterTempFolderService() {
  if (tempProperties == nullptr || !IsInterfaceFactoryAssigned()) return;
  // An exception here must not stop the shut-down: FinalizeTempProperties still has to clear the
  // pointer.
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
  // Must come before the pointer is cleared, as it compares the registered service with that
  // object. If the service was unregistered earlier, this changes nothing.
  UnregisterTempFolderService();
  tempProperties = nullptr;
}

TTempProperties* GetTempProperties() { return tempProperties; }
