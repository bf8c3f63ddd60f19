/*
 * Checks, opens, connects and releases plug-in files, and decides by a stamped ignore list which
 * files to take. The manager appends an item to its list, which links the item back to the
 * manager; the item then opens its file, finds the module handle and calls the file's exports.
 * That module handle is the key for everything the file registered, so registrations are removed
 * before the handle is cleared. Cleanup carries on past exceptions: the paths that report keep the
 * first one and raise it at the end, the others drop it.
 */
#include "framework/ExternalPluginManager.h"

#include "framework/FileTools.h"
#include "framework/FilenameTools.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/Localizer.h"
#include "framework/ModuleInstance.h"
#include "framework/ObjectPluginsImp.h"
#include "framework/PluginExports.h"
#include "framework/Plugins.h"
#include "framework/vcl/FileAge.h"
#include "platform/StringConv.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <optional>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// RTLD_NOW makes a missing symbol fail in dlopen instead of in some later call; RTLD_LOCAL keeps a
// plug-in's symbols from satisfying references of libraries loaded after it.
constexpr int LoadFlags = RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE;

constexpr TResourceString SUnsafePlugin{"ExternalPluginManager.SUnsafePlugin",
                                        "Das Plugin wird aus Sicherheitsgründen nicht geladen: "};
constexpr TResourceString SUnknownPluginError{"ExternalPluginManager.SUnknownPluginError",
                                              "Unbekannter Fehler beim Laden des Plugins"};
constexpr TResourceString SLinkLoop{"ExternalPluginManager.SLinkLoop",
                                    "Die Verknüpfungen zur Datei bilden eine Schleife."};
constexpr TResourceString SFileMissing{"ExternalPluginManager.SFileMissing", "Die Datei ist nicht vorhanden."};
constexpr TResourceString SNotRegularFile{"ExternalPluginManager.SNotRegularFile", "Es ist keine gewöhnliche Datei."};
constexpr TResourceString SForeignOwner{"ExternalPluginManager.SForeignOwner",
                                        "Die Datei gehört weder dem Benutzer noch root."};
constexpr TResourceString SWritableByOthers{"ExternalPluginManager.SWritableByOthers",
                                            "Die Datei kann von anderen Benutzern geändert werden."};
constexpr TResourceString SFolderUnreadable{"ExternalPluginManager.SFolderUnreadable",
                                            "Der Ordner der Datei ist nicht lesbar."};
constexpr TResourceString SFolderWritableByAll{"ExternalPluginManager.SFolderWritableByAll",
                                               "Der Ordner \"%s\" kann von allen Benutzern geändert werden."};

// An ignore-list line: the path, then the age and the size, each after a TAB.
// Read from the right, so a path that holds a TAB survives.
struct TFileStamp {
  std::string Path;
  // Empty when the line has no such value or it is not a number; ShouldLoad then leaves it out of
  // the comparison.
  std::optional<std::int64_t> Age;
  std::optional<std::int64_t> Size;
};

// The whole text has to be one number: "120" gives 120, while "120x", an empty text or a value
// beyond 64 bits gives nothing.
std::optional<std::int64_t> ParseStampValue(std::string_view text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// With two TABs or more, the last two split the line: "a TAB b TAB 5 TAB 7" gives the path "a TAB
// b", age 5 and size 7. With a single TAB the value is taken as the age and the size stays empty;
// without one the whole line is the path.
TFileStamp ParseFileStamp(const std::string& line) {
  TFileStamp stamp;
  const std::size_t last = line.rfind('\t');
  if (last == std::string::npos) {
    stamp.Path = line;
    return stamp;
  }
  // For a TAB at position 0, last - 1 would wrap round and rfind would find the same TAB again, so
  // that case is treated as having no second TAB.
  const std::size_t before = last > 0 ? line.rfind('\t', last - 1) : std::string::npos;
  if (before == std::string::npos) {
    stamp.Path = line.substr(0, last);
    stamp.Age = ParseStampValue(std::string_view(line).substr(last + 1));
    return stamp;
  }
  stamp.Path = line.substr(0, before);
  stamp.Age = ParseStampValue(std::string_view(line).substr(before + 1, last - before - 1));
  stamp.Size = ParseStampValue(std::string_view(line).substr(last + 1));
  return stamp;
}

// Device and inode identify the file itself, so two names that reach it through symbolic or hard
// links match. If either file cannot be queried the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Empty when the file may be loaded, else why not. resolved := the file
// after following every link.
std::string UnsafeFileReason(const std::string& fileName, std::string& resolved) {
  // realpath allocates the result, which has to be freed here. On failure errno is read before any
  // other call can change it; every cause except a link loop is reported as a missing file.
  char* real = ::realpath(fileName.c_str(), nullptr);
  if (real == nullptr) {
    return LoadResString(errno == ELOOP ? SLinkLoop : SFileMissing);
  }
  resolved = real;
  std::free(real);
  struct stat file {};
  if (::stat(resolved.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return LoadResString(SNotRegularFile);
  // Ownership is compared with the effective user, the one whose rights the process runs with.
  if (file.st_uid != 0 && file.st_uid != ::geteuid()) return LoadResString(SForeignOwner);
  if ((file.st_mode & (S_IWGRP | S_IWOTH)) != 0) return LoadResString(SWritableByOthers);
  // The folder matters as well as the file: write access to a folder can be enough to put another
  // file in its place. It is the folder of the resolved file, not that of a link to it.
  const std::string folder = ExtractFilePath(resolved);
  struct stat dir {};
  if (::stat(folder.c_str(), &dir) != 0) return LoadResString(SFolderUnreadable);
  if ((dir.st_mode & S_IWOTH) != 0) return LoadResString(SFolderWritableByAll, folder);
  return {};
}

// dlerror hands out its pending text once and clears it, so a second call without a new failure
// gives an empty string.
std::string DlError() {
  const char* text = ::dlerror();
  return text ? text : std::string();
}

// Works only inside a catch block, where current_exception is set. Later exceptions are ignored,
// so the caller raises the one that came first.
void KeepFirst(std::exception_ptr& first) {
  if (!first) first = std::current_exception();
}

// Removes the records of the module-wide object list that a module made.
void RemoveObjectListRecords(TModuleHandle module) {
  // Walks backwards because Delete moves the later records down; going forward would skip the one
  // after each deletion.
  IPtr<IHandleObjectList> objects = GetObjectPluginList();
  if (!objects) return;
  for (int i = objects->GetCount(); i-- > 0;)
    if (objects->GetValue(i, module) != nullptr) objects->Delete(i);
}
}  // namespace

// The registry a package is lent while it registers its plug-in classes.
// Closed after the call, so a package that keeps it cannot reach the item.
class TPackagePluginRegistry : public TInterfaceImp, public IPluginClassRegistry {
  BV_CLASS(TPackagePluginRegistry, TInterfaceImp)
  BV_INTERFACES(TInterfaceImp, IPluginClassRegistry)
public:
  explicit TPackagePluginRegistry(TPluginPackageListItem* item) : FItem(item) {}

  void RegisterPlugin(const TPluginClass* pluginClass) override {
    if (FItem == nullptr) throw Exception("Die Plugin-Registrierung ist nicht mehr gültig");
    TPlugins* plugins = FItem->Manager ? FItem->Manager->Plugins : nullptr;
    if (plugins == nullptr) throw Exception("Keine Plugin-Registrierung vorhanden");
    // A class that is already registered is not recorded for this package either, so unloading the
    // package leaves alone what somebody else registered.
    if (pluginClass == nullptr || plugins->ContainsPlugin(pluginClass)) return;
    plugins->RegisterPlugin(pluginClass);
    // Recorded only after the registration succeeded; RemoveRegistrations later takes out exactly
    // these classes.
    FItem->FPackageClasses.push_back(pluginClass);
  }
  void Close() { FItem = nullptr; }

private:
  // Null once closed; RegisterPlugin raises from then on.
  TPluginPackageListItem* FItem;
};

bool IsPluginLibraryFile(const std::string& fileName) { return SameText(ExtractFileExt(fileName), ".Plg"); }

// ---------------------------------------------------------------------------

TPluginPackageListItem::TPluginPackageListItem(const std::string& fileName, bool unloadOnDestroy)
    : UnloadOnDestroy(unloadOnDestroy), FileName(fileName), IsLibrary(IsPluginLibraryFile(fileName)) {}

TPluginPackageListItem::~TPluginPackageListItem() {
  if (!UnloadOnDestroy) return;
  try {
    Unload();
  } catch (...) {
    // The file is let go all the same; a destructor cannot raise.
  }
}

// Needs both FHandle and Module, so Module has to be set before the first export is looked up and
// both are cleared only after the last. Null also stands for an export the file lacks, which most
// callers treat as a step to leave out.
void* TPluginPackageListItem::Export(const char* name) const {
  if (FHandle == nullptr) return nullptr;
  void* address = ::dlsym(FHandle, name);
  // dlsym also searches the file's dependencies: only the file's own export counts.
  if (address == nullptr || ModuleHandleOfAddress(address) != Module) return nullptr;
  return address;
}

// The two loaders fail in two ways: they return without a module, having set ErrorText themselves
// or left it empty, or they raise and the text is taken from the exception here. Both end in the
// IsLoaded test that sets Failed.
bool TPluginPackageListItem::Load(bool reload) {
  if (reload && IsLoaded()) {
    try {
      Unload();
    } catch (...) {
      // Unload lets the file go in any case.
    }
  }
  if (IsLoaded()) return true;
  try {
    if (IsLibrary)
      LoadLibrary();
    else
      LoadPackage();
  } catch (const std::exception& error) {
    ErrorText = error.what();
    ReleaseAfterFailure();
  } catch (...) {
    ErrorText = LoadResString(SUnknownPluginError);
    ReleaseAfterFailure();
  }
  Failed = !IsLoaded();
  return IsLoaded();
}

// Connects the library in a fixed order: factories, language, its after-initialization list, then
// the command-line export. An exception from any step reaches Load, which undoes the steps before
// it.
void TPluginPackageListItem::LoadLibrary() {
  ErrorText.clear();
  std::string resolved;
  if (std::string reason = UnsafeFileReason(FileName, resolved); !reason.empty()) {
    ErrorText = LoadResString(SUnsafePlugin) + reason;
    return;
  }
  // Opens the resolved path, the one the checks looked at, rather than FileName, whose links could
  // point elsewhere by now.
  FHandle = ::dlopen(resolved.c_str(), LoadFlags);
  if (FHandle == nullptr) {
    DlError();  // a library that does not load fails without a text
    return;
  }
  Module = ModuleHandleOfLibrary(FHandle);
  // With no module handle nothing can be registered or looked up under it, so ReleaseAfterFailure
  // then just closes the file.
  if (Module == 0) throw Exception("Das Modul der Bibliothek ist nicht bestimmbar: " + FileName);

  HandOverFactories(true);
  if (auto setLanguage = reinterpret_cast<TSetLanguageExport>(Export(SetLanguageExport)))
    setLanguage(Manager ? Manager->Language : 0);
  if (auto getList = reinterpret_cast<TGetAfterInitializationExport>(Export(GetAfterInitializationExport))) {
    // Dropped before the library could be released, also when Execute raises.
    IPtr<IAfterInitialization> list;
    // The library stores its reference straight into the empty pointer, which releases it at the
    // end of this block.
    getList(reinterpret_cast<IAfterInitialization**>(list.put()));
    if (list) list->Execute(true);
  }
  ProcessCommandLine = Export(ProcessCommandLineExport);
}

// Differs from LoadLibrary in that a failing dlopen raises with the loader's text, and that
// plug-in classes are registered in place of the language and initialization steps.
void TPluginPackageListItem::LoadPackage() {
  ErrorText.clear();
  std::string resolved;
  if (std::string reason = UnsafeFileReason(FileName, resolved); !reason.empty()) {
    ErrorText = LoadResString(SUnsafePlugin) + reason;
    return;
  }
  FHandle = ::dlopen(resolved.c_str(), LoadFlags);
  if (FHandle == nullptr)
    throw Exception("Package " + FileName + " kann nicht geladen werden.\r\n" + DlError());
  Module = ModuleHandleOfLibrary(FHandle);
  if (Module == 0) throw Exception("Das Modul des Packages ist nicht bestimmbar: " + FileName);

  HandOverFactories(true);
  // A package that loaded but fails to register its classes is released and
  // fails without a text: the text tells why a file did not load at all.
  try {
    RegisterPackageClasses();
  } catch (...) {
    // Clears Module, and that is how Load learns of the failure, since the exception ends here.
    ReleaseAfterFailure();
    ErrorText.clear();
  }
}

// A package without the names export registers no classes and still counts as loaded. Otherwise it
// names its classes one per line, and each non-empty line leads to one call back into the package.
void TPluginPackageListItem::RegisterPackageClasses() {
  auto getNames = reinterpret_cast<TRegisterPluginsClassnameExport>(Export(RegisterPluginsClassnameExport));
  if (getNames == nullptr) return;
  std::string names;
  // The package writes into our std::string directly, so both sides must be built with the same
  // string layout.
  getNames(&names);
  TStringList lines;
  lines.SetText(names);
  for (int i = 0; i < lines.GetCount(); ++i) {
    const std::string name = lines.Get(i);
    if (name.empty()) continue;
    // Looked up only once there is a name, so a package that names no class does not need this
    // export.
    auto registerClass = reinterpret_cast<TRegisterPluginsClassExport>(Export(RegisterPluginsClassExport));
    if (registerClass == nullptr)
      throw Exception("Das Package " + FileName + " exportiert \"" + RegisterPluginsClassExport + "\" nicht.");
    // Each name gets its own registry, closed on both ways out of the call; the package may hold a
    // reference to it for longer than the item lives.
    IPtr<TPackagePluginRegistry> registry(NewObject<TPackagePluginRegistry>(this));
    try {
      registerClass(name.c_str(), registry.get());
    } catch (...) {
      registry->Close();
      throw;
    }
    registry->Close();
  }
}

// Either export may be absent, and that factory is then not handed over. The temporary reference
// behind the raw pointer lasts until the call returns.
void TPluginPackageListItem::HandOverFactories(bool connect) {
  if (auto set = reinterpret_cast<TSetInterfaceFactoryExport>(Export(SetInterfaceFactoryExport)))
    set(connect ? GetInterfaceFactory().get() : nullptr);
  if (auto set = reinterpret_cast<TSetPluginFactoryExport>(Export(SetPluginFactoryExport)))
    set(connect ? GetPluginFactory().get() : nullptr);
}

// Must run while Module is still set. Classes go in reverse order of registration, and one that
// raises does not keep the rest from being removed.
void TPluginPackageListItem::RemoveRegistrations() {
  std::exception_ptr first;
  if (TPlugins* plugins = Manager ? Manager->Plugins : nullptr) {
    for (auto i = FPackageClasses.size(); i-- > 0;) {
      try {
        plugins->UnregisterPlugin(FPackageClasses[i]);
      } catch (...) {
        KeepFirst(first);
      }
    }
  }
  // Emptied even after an error, so a later load starts with no classes on record.
  FPackageClasses.clear();
  try {
    if (IPtr<IInterfaceFactory> factory = GetInterfaceFactory()) factory->UnregisterModule(Module);
    if (IPtr<IPluginInterfaceFactory> factory = GetPluginFactory()) factory->UnregisterModule(Module);
    RemoveObjectListRecords(Module);
  } catch (...) {
    KeepFirst(first);
  }
  if (first) std::rethrow_exception(first);
}

// Drops every exception on the way, because the cause of the failed load is what Load reports. It
// copes with three states: no handle at all, a handle without a module, and a file that was
// already connected.
void TPluginPackageListItem::ReleaseAfterFailure() {
  if (FHandle == nullptr) {
    Module = 0;
    return;
  }
  // The test is essential: UnregisterModule(0) empties the factories for all modules, as UnloadAll
  // uses it.
  if (Module != 0) {
    try {
      RemoveRegistrations();
    } catch (...) {
    }
    // The library may have kept the factories before it failed.
    if (auto set = reinterpret_cast<TSetInterfaceFactoryExport>(Export(SetInterfaceFactoryExport))) {
      try {
        set(nullptr);
      } catch (...) {
      }
    }
    if (auto set = reinterpret_cast<TSetPluginFactoryExport>(Export(SetPluginFactoryExport))) {
      try {
        set(nullptr);
      } catch (...) {
      }
    }
  }
  ::dlclose(FHandle);
  FHandle = nullptr;
  Module = 0;
  ProcessCommandLine = nullptr;
}

// Takes the same steps as ReleaseAfterFailure but remembers the first exception. Registrations go
// first, then the factories are withdrawn, and the handle is closed last because Export still
// needs it.
void TPluginPackageListItem::Unload() {
  if (!IsLoaded()) return;
  std::exception_ptr first;
  try {
    RemoveRegistrations();
  } catch (...) {
    KeepFirst(first);
  }
  if (auto set = reinterpret_cast<TSetInterfaceFactoryExport>(Export(SetInterfaceFactoryExport))) {
    try {
      set(nullptr);
    } catch (...) {
      KeepFirst(first);
    }
  }
  if (auto set = reinterpret_cast<TSetPluginFactoryExport>(Export(SetPluginFactoryExport))) {
    try {
      set(nullptr);
    } catch (...) {
      KeepFirst(first);
    }
  }
  ::dlclose(FHandle);
  FHandle = nullptr;
  Module = 0;
  ProcessCommandLine = nullptr;
  // Raised only after the fields are reset, so the item already counts as unloaded when the caller
  // sees the exception; Load relies on this when it reloads.
  if (first) std::rethrow_exception(first);
}

// Leaves the item loaded: Unload still has to follow. Packages are skipped.
void TPluginPackageListItem::Deinit() {
  if (!IsLoaded() || !IsLibrary) return;
  if (auto deinit = reinterpret_cast<TDeinitPluginExport>(Export(DeinitPluginExport))) deinit();
}

// ---------------------------------------------------------------------------

void TPluginPackageList::Notify(void* item, TListNotification action) {
  // The type is checked before the cast, and the link is set before the inherited handling runs.
  if (action == lnAdded && item != nullptr) {
    auto* object = static_cast<TObject*>(item);
    if (object->InheritsFrom(ClassOf<TPluginPackageListItem>()))
      static_cast<TPluginPackageListItem*>(object)->Manager = FManager;
  }
  TOwnerList::Notify(item, action);
}

// ---------------------------------------------------------------------------

TExternalPluginManager::TExternalPluginManager(TPlugins* plugins)
    : Packages(NewObject<TPluginPackageList>(this)), Plugins(plugins) {}

TExternalPluginManager::~TExternalPluginManager() {
  try {
    UnloadAll();
  } catch (...) {
    // Every file is unloaded; what a library raised cannot leave a destructor.
  }
  try {
    // UnloadAll has already let the files go, so the Unload in each item's destructor finds
    // nothing left to do.
    FreeAndNil(Packages);
  } catch (...) {
    // The list is still referenced somewhere: it stays alive.
  }
}

// An item whose load fails stays in the list, where GetFailedPlugins finds it, and a second
// attempt to add the same file is refused.
bool TExternalPluginManager::AddPluginFile(const std::string& fileName, bool load) {
  if (fileName.empty() || !ShouldLoad(fileName) || !FileExistsNoDir(fileName)) return false;
  // One file connected twice would register everything twice.
  for (int i = 0; i < Packages->GetCount(); ++i)
    if (SameFile(Packages->GetPackage(i)->FileName, fileName)) return false;
  TPluginPackageListItem* item = NewObject<TPluginPackageListItem>(fileName, true);
  // Added before loading because this sets the item's Manager, which supplies the language for a
  // library and the class registry for a package.
  Packages->Add(item);
  return load ? item->Load(false) : true;
}

// For a line with age 100 and size 2048, a file now at age 100 and size 3000 is loaded, since one
// difference is enough. A line holding only a path has nothing to compare and keeps its file out
// for good.
bool TExternalPluginManager::ShouldLoad(const std::string& fileName) {
  const int index = IndexInIgnoreList(fileName);
  if (index < 0) return true;
  if (!CheckStamps) return false;
  const TFileStamp stamp = ParseFileStamp(IgnoreList.Get(index));
  const bool ageChanged = stamp.Age && *stamp.Age != FileAge(fileName);
  const bool sizeChanged = stamp.Size && *stamp.Size != GetFileSize64(fileName);
  return ageChanged || sizeChanged;
}

int TExternalPluginManager::IndexInIgnoreList(const std::string& fileName) {
  // Only the path part is compared, so a changed stamp does not hide the line.
  for (int i = 0; i < IgnoreList.GetCount(); ++i)
    if (ParseFileStamp(IgnoreList.Get(i)).Path == fileName) return i;
  return -1;
}

void TExternalPluginManager::MakeFileStamp(const std::string& fileName, std::string& stamp) {
  // The layout has to match ParseFileStamp. A -1 is read back as a number too, so it compares as
  // unchanged for as long as the value stays unreadable.
  stamp = fileName + "\t" + std::to_string(FileAge(fileName)) + "\t" + std::to_string(GetFileSize64(fileName));
}

void TExternalPluginManager::CleanIgnoreList() {
  // Runs backwards so that deleting a line does not shift those still to be visited. With
  // CheckStamps off, ShouldLoad refuses every listed path, and only lines of vanished files go.
  for (int i = IgnoreList.GetCount(); i-- > 0;) {
    const std::string path = ParseFileStamp(IgnoreList.Get(i)).Path;
    if (!FileExistsNoDir(path) || ShouldLoad(path)) IgnoreList.Delete(i);
  }
}

void TExternalPluginManager::GetFailedPlugins(std::string& text) {
  text.clear();
  for (int i = 0; i < Packages->GetCount(); ++i) {
    TPluginPackageListItem* item = Packages->GetPackage(i);
    if (!item->Failed) continue;
    // The separator goes in front of every name but the first, so the text has no trailing line
    // break.
    if (!text.empty()) text += "\r\n";
    text += item->FileName;
  }
}

bool TExternalPluginManager::HasFailedPlugins() {
  for (int i = 0; i < Packages->GetCount(); ++i)
    if (Packages->GetPackage(i)->Failed) return true;
  return false;
}

// Can be called again: items that are no longer loaded return at once from Deinit and Unload.
// Unloading leaves the items in the list, so the count taken at the start serves both loops.
void TExternalPluginManager::UnloadAll() {
  std::exception_ptr first;
  const int count = Packages->GetCount();
  for (int i = 0; i < count; ++i) {
    try {
      // All libraries are told before anything is removed, so each can still use the factories and
      // the other libraries while it shuts down.
      Packages->GetPackage(i)->Deinit();
    } catch (...) {
      KeepFirst(first);
    }
  }
  // Entries anywhere may hold objects of the libraries: all of them go before
  // the first library does, whether or not a file is loaded. (A library's
  // own framework, and so its own manager, finalizes only after the program
  // handed it nil factories: it never empties its host's.)
  try {
    if (IPtr<IInterfaceFactory> factory = GetInterfaceFactory()) factory->UnregisterModule(0);
    if (IPtr<IPluginInterfaceFactory> factory = GetPluginFactory()) factory->UnregisterModule(0);
  } catch (...) {
    KeepFirst(first);
  }
  for (int i = 0; i < count; ++i) {
    try {
      // The factory entries are gone by now; this still removes plug-in classes and object list
      // records, withdraws the factories and closes the file.
      Packages->GetPackage(i)->Unload();
    } catch (...) {
      KeepFirst(first);
    }
  }
  if (first) std::rethrow_exception(first);
}
