#pragma once
// The loader of plug-in files: libraries ("*.Plg", any letter case), which
// receive the program's two factories and register their services themselves,
// and run-time packages (any other extension), which register plug-in
// classes. It keeps why a file failed, skips the files on the user's ignore
// list unless they changed, and unloads everything in a fixed order at the
// end. The exports it calls are described in PluginExports.h.
//
// Unloaded code stays mapped. Objects a library made may live on in the
// program (a reference kept somewhere, an entry of a list) after the library
// was unloaded, and releasing them runs the library's code; so every file is
// loaded with RTLD_NODELETE: unloading removes the file's registrations by
// its module handle, hands a library nil factories (where it finalizes
// itself, see PluginExports.h) and closes our handle; the mapping and the
// file's static objects stay until the process ends. A file loaded again in
// the same process is connected again; its ELF initialization does not run
// a second time.
//
// Only safe files are loaded: after following links, a regular file owned by
// root or the current user that neither group nor others may change, in a
// folder that not everybody may change. A refused file fails with the reason
// as its error text.
//
// Main thread only.

#include "framework/OwnerList.h"
#include "framework/HasOwnerInt.h"
#include "framework/InterfaceImp.h"
#include "framework/ModuleInstance.h"
#include "framework/vcl/StringList.h"

#include <cstdint>
#include <string>
#include <vector>

class TExternalPluginManager;
class TPluginPackageList;
class TPlugins;
struct TPluginClass;

struct IGetTPluginPackageList : IInterface {
  BV_GUID(IGetTPluginPackageList, "{B01122A4-09CD-4088-9E51-F68D56D30DFB}")
  virtual TPluginPackageList* GetTPluginPackageList() = 0;
};

// One plug-in file. Owned by its list.
class TPluginPackageListItem : public TSwitchableReference, public IHasOwner {
  BV_CLASS(TPluginPackageListItem, TSwitchableReference)
  BV_INTERFACES(TSwitchableReference, IHasOwner)
public:
  TPluginPackageListItem(const std::string& fileName, bool unloadOnDestroy);
  // Unloads when UnloadOnDestroy; errors of the library are dropped here.
  ~TPluginPackageListItem() override;

  IPtr<IInterface> GetOwner() override { return FOwner; }
  void SetOwner(IInterface* owner) override { FOwner = owner; }

  // With reload a loaded file is unloaded first. A file that is not loaded
  // is loaded; every failure ends with no module (never raises). Failed then
  // tells whether that produced no module; a file already loaded and not
  // reloaded keeps its Failed. Answers whether a module is loaded.
  bool Load(bool reload);
  // Takes the file's registrations out of both factories (by its module
  // handle) and, for a package, its plug-in classes out of the registry;
  // hands a library nil factories; then lets it go. Nothing when not loaded.
  // The file is let go also when the library raises; the exception follows.
  void Unload();
  // "DeinitPlugin" of a loaded library, when exported.
  void Deinit();
  bool IsLoaded() const { return Module != 0; }

  bool UnloadOnDestroy;
  TModuleHandle Module = 0;  // the load address of the file, as its HInstance() answers
  std::string FileName;
  // Why the last load produced no module; empty after a load that worked and
  // for a package that loaded but failed while registering its classes.
  std::string ErrorText;
  bool Failed = false;
  bool IsLibrary;
  void* ProcessCommandLine = nullptr;  // the library's export, for the start sequence
  TExternalPluginManager* Manager = nullptr;

private:
  void LoadLibrary();
  void LoadPackage();
  // Has the package make each class it names and register its plug-in classes.
  void RegisterPackageClasses();
  // What loading did so far is undone; the file is let go.
  void ReleaseAfterFailure();
  void* Export(const char* name) const;
  void HandOverFactories(bool connect);
  void RemoveRegistrations();

  IPtr<IInterface> FOwner;
  void* FHandle = nullptr;  // dlopen's handle
  // The plug-in classes a package registered, taken out again when it goes.
  std::vector<const TPluginClass*> FPackageClasses;
  friend class TPackagePluginRegistry;
};

// The manager's files, in the order they were added. Owning.
class TPluginPackageList : public TOwnerList, public IGetTPluginPackageList {
  BV_CLASS(TPluginPackageList, TOwnerList)
  BV_INTERFACES(TOwnerList, IGetTPluginPackageList)
public:
  explicit TPluginPackageList(TExternalPluginManager* manager) : TOwnerList(true), FManager(manager) {}

  TPluginPackageList* GetTPluginPackageList() override { return this; }
  TPluginPackageListItem* GetPackage(int index) { return static_cast<TPluginPackageListItem*>(GetItem(index)); }

protected:
  // Sets the manager link of every item that comes in.
  void Notify(void* item, TListNotification action) override;

private:
  TExternalPluginManager* FManager;
};

class TExternalPluginManager : public TObject {
  BV_CLASS(TExternalPluginManager, TObject)
public:
  // plugins: the registry packages register their plug-in classes with.
  explicit TExternalPluginManager(TPlugins* plugins);
  // UnloadAll (its errors are dropped here), then frees the list.
  ~TExternalPluginManager() override;

  // False for an empty name, a file on the ignore list that has not changed,
  // a file that does not exist or one that is in the list already (under
  // this or another name). Otherwise the file is appended and, with load,
  // loaded: the answer is then whether it loaded (True without load).
  bool AddPluginFile(const std::string& fileName, bool load);
  // True unless the file is on the ignore list; a listed file is loaded
  // again (True) when CheckStamps is on and its age or size differs from the
  // stamp. A stamp value that cannot be read counts as unchanged.
  bool ShouldLoad(const std::string& fileName);
  // The first ignore-list line whose path is fileName (compared as Linux
  // compares file names, letter case counting); -1 when none.
  int IndexInIgnoreList(const std::string& fileName);
  // stamp := fileName, TAB, its age (FileAge), TAB, its size; -1 for a value
  // that cannot be read.
  void MakeFileStamp(const std::string& fileName, std::string& stamp);
  // Drops, from the last line to the first, every line whose file is gone
  // or has changed.
  void CleanIgnoreList();
  // The names of the failed files, joined by CR LF, in list order.
  void GetFailedPlugins(std::string& text);
  bool HasFailedPlugins();
  // "DeinitPlugin" of every library in list order; then both factories are
  // emptied (every module's entries, also when no file is loaded); then every
  // file is unloaded in list order. An exception of one library does not stop
  // the others; the first one is raised again at the end.
  void UnloadAll();

  TPluginPackageList* Packages;
  TPlugins* Plugins;
  TStringList IgnoreList;  // "path TAB age TAB size" per line
  bool CheckStamps = true;
  std::int32_t Language = 0;  // handed to every library's "SetLanguage"
};

// True for the extension "Plg" in any letter case.
bool IsPluginLibraryFile(const std::string& fileName);
