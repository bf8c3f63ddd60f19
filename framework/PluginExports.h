#pragma once
// The exports through which the program talks to a plug-in library (a
// "*.Plg" file) and to a run-time package (a plug-in file of any other
// extension). Both sides include this header: the program looks each export
// up by name (dlsym) and calls it through the pointer types below; a library
// defines the functions it offers with BV_PLUGIN_EXPORT, so that they are the
// only symbols it exports.
//
// A library is built with hidden visibility, -Wl,-Bsymbolic and
// -Wl,--exclude-libs,ALL and links its own copy of the framework, so nothing
// of it binds to the program's copy: the two meet only through these
// functions and the reference-counted interfaces they pass. Exceptions cross
// as the platform library's Exception (one type in the process); strings may
// be freed on the other side because every module uses the one C++ runtime.
//
// References. An interface argument is lent for the duration of the call;
// a library that keeps it takes its own reference (an IPtr) and gives it back
// when handed nil. An interface returned through an out parameter carries a
// reference that the caller adopts (IPtr::Attach, or an IPtr's put()).
//
// Every export may raise; the program catches what a library raises while it
// is being loaded, keeps the message and releases the library.
//
// Life of a library. The program loads it with RTLD_NODELETE: its code and
// data stay mapped after the program let it go, so objects it made may still
// be released later. A library therefore starts its framework
// (InitializeFramework(TModuleKind::Library)) at its first export call and
// finalizes it when the program has handed it nil for both factories (it
// may be connected again later and then starts again): TPluginLibrary
// (PluginLibrary.h) does this for the exports. A linker version script that makes
// everything but these exports local keeps even the C++ library's weak
// template instances private (see tests/plugins/PluginExports.map).

#include "framework/AfterInitializationInt.h"
#include "framework/InterfaceFactoryInt.h"

#include <cstdint>
#include <string>

struct TPluginClass;

#define BV_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// The names the program looks up.
inline constexpr const char* SetInterfaceFactoryExport = "SetInterfaceFactory";
inline constexpr const char* SetPluginFactoryExport = "SetPluginFactory";
inline constexpr const char* SetLanguageExport = "SetLanguage";
inline constexpr const char* GetAfterInitializationExport = "GetAfterInitialization";
inline constexpr const char* DeinitPluginExport = "DeinitPlugin";
inline constexpr const char* ProcessCommandLineExport = "ProcessCommandLine";
inline constexpr const char* RegisterPluginsClassnameExport = "RegisterPluginsClassname";
inline constexpr const char* RegisterPluginsClassExport = "RegisterPluginsClass";

// Library exports, in the order the program calls them while loading.
//
// The program's interface factory at loading, nil at unloading (and when a
// failed library is released).
using TSetInterfaceFactoryExport = void (*)(IInterfaceFactory* factory);
// The same for the plug-in factory.
using TSetPluginFactoryExport = void (*)(IPluginInterfaceFactory* factory);
// The language identifier of the language set-up (e.g. 1031), 0 for none.
using TSetLanguageExport = void (*)(std::int32_t language);
// Stores the library's after-initialization list in *list with a reference
// the caller adopts (nil is allowed). The program executes it at once with
// clearing and drops its reference before it may release the library.
using TGetAfterInitializationExport = void (*)(IAfterInitialization** list);
// At shut-down, for every library before the program empties its factories.
using TDeinitPluginExport = void (*)();
// "ProcessCommandLine": only its address is kept, for the start sequence.

// Package exports. A package has its own class registry, so the program
// cannot find the package's classes by name itself: it asks the package for
// the names and then has the package make each named class and register the
// plug-in classes it stands for through the registry the program lends it.
//
// Where a package offers SetInterfaceFactory and SetPluginFactory, it
// receives the factories like a library, before the calls below.
//
// *classNames := the names of the package's registering classes, one per line.
using TRegisterPluginsClassnameExport = void (*)(std::string* classNames);
// Makes one object of the named class (looked up among the package's
// registered classes), lets it register its plug-in classes with plugins
// (lent for this call only) and frees it. Raises for an unknown name.
struct IPluginClassRegistry;
using TRegisterPluginsClassExport = void (*)(const char* className, IPluginClassRegistry* plugins);

// The program's plug-in class registry as a package sees it. Every class
// registered here is taken out of the registry again when the package is
// unloaded; its objects are made by the package's code.
struct IPluginClassRegistry : IInterface {
  BV_GUID(IPluginClassRegistry, "{56072733-DCBC-4CD7-9114-37ACC4539997}")
  // A class whose name the registry holds already is left out.
  virtual void RegisterPlugin(const TPluginClass* pluginClass) = 0;
};
