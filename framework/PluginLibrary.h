#pragma once
// The plug-in library's side of the contract of PluginExports.h, for the
// library's exports to call: its framework and its own units start at the
// first export call that connects it and stop once the program has handed it
// nil for both factories (it may be connected again later and then starts
// again).
//
// Not in ELF constructor and destructor functions: the constructors of the
// library's own object files run before the static initializers of the
// framework archive linked after them, and at process exit (the program loads
// with RTLD_NODELETE) the library's static objects are destroyed before its
// destructor functions run. A library keeps one TPluginLibrary in a global;
// its constructor is constant, so it exists before any code of the library runs.

#include "framework/AfterInitializationInt.h"
#include "framework/InterfaceFactoryInt.h"

class TPluginLibrary {
public:
  using TUnitsProc = void (*)();

  // initializeUnits runs after the framework started (the factories are still
  // nil: a unit queues its registrations in the after-initialization list);
  // finalizeUnits before the framework stops. Either may be nullptr.
  constexpr TPluginLibrary(TUnitsProc initializeUnits, TUnitsProc finalizeUnits)
      : FInitializeUnits(initializeUnits), FFinalizeUnits(finalizeUnits) {}
  TPluginLibrary(const TPluginLibrary&) = delete;
  TPluginLibrary& operator=(const TPluginLibrary&) = delete;

  // Starts the framework and the units unless they run.
  void Start();
  bool Running() const { return FRunning; }

  // The exports' work: keep the program's factory (nil gives it back) and
  // stop when both are nil.
  void SetInterfaceFactory(IInterfaceFactory* factory);
  void SetPluginFactory(IPluginInterfaceFactory* factory);
  // Starts, then hands out the module's after-initialization list with a
  // reference the caller adopts.
  void GetAfterInitialization(IAfterInitialization** list);

private:
  void StopWhenLetGo();

  TUnitsProc FInitializeUnits;
  TUnitsProc FFinalizeUnits;
  bool FRunning = false;
};
