/*
 * Publishes one shared object list through the interface factory and hands it to callers, who get
 * nil until it has been registered.
 */
#include "framework/ObjectPluginsImp.h"

#include "framework/HandleObjectListImp.h"
#include "framework/InterfaceFactoryTools.h"

TObjectPlugins::TObjectPlugins() : FObjectList(NewObject<THandleObjectList>()) {}

void RegisterObjectPluginList() {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  // A repeated call changes nothing, so the list already in use stays.
  if (!factory || factory->FindInterface(IIDOf<IObjectPlugins>())) return;
  IPtr<IObjectPlugins> list(NewObject<TObjectPlugins>());
  factory->RegisterSingleton(IIDOf<IObjectPlugins>(), list.get(), HInstance());
}

IPtr<IHandleObjectList> GetObjectPluginList() {
  IPtr<IObjectPlugins> plugins = TryCreateInterface<IObjectPlugins>();
  return plugins ? plugins->GetObjectList() : nullptr;
}
