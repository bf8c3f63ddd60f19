/*
 * Starts a library's framework and units when the program first connects to it and stops them,
 * units first, when a setter leaves both factories unassigned.
 */
#include "framework/PluginLibrary.h"

#include "framework/FrameworkUnits.h"
#include "framework/InterfaceFactoryTools.h"

void TPluginLibrary::Start() {
  if (FRunning) return;
  InitializeFramework(TModuleKind::Library);
  // Set before the units' procedure runs, so a nested call of Start from there returns at once.
  FRunning = true;
  if (FInitializeUnits) FInitializeUnits();
}

void TPluginLibrary::SetInterfaceFactory(IInterfaceFactory* factory) {
  if (factory) Start();
  AssignInterfaceFactory(factory);
  StopWhenLetGo();
}

void TPluginLibrary::SetPluginFactory(IPluginInterfaceFactory* factory) {
  if (factory) Start();
  AssignPluginFactory(factory);
  StopWhenLetGo();
}

void TPluginLibrary::GetAfterInitialization(IAfterInitialization** list) {
  Start();
  *list = ::GetAfterInitialization().detach();
}

void TPluginLibrary::StopWhenLetGo() {
  if (!FRunning || IsInterfaceFactoryAssigned() || GetPluginFactory()) return;
  FRunning = false;
  if (FFinalizeUnits) FFinalizeUnits();
  FinalizeFramework();
}
