#pragma once
// This module's holders of the two factories. The program makes both at start;
// a plug-in library receives the program's through its exports.

#include "framework/InterfaceFactoryInt.h"

bool IsInterfaceFactoryAssigned();
IPtr<IInterfaceFactory> GetInterfaceFactory();
IPtr<IPluginInterfaceFactory> GetPluginFactory();
// nil clears the holder.
void AssignInterfaceFactory(IInterfaceFactory* factory);
void AssignPluginFactory(IPluginInterfaceFactory* factory);
// Registers a singleton with this module's handle; the answer is not looked at.
void RegisterInterfaceSingleton(IInterface* instance, const TGUID& iid);

// Shorthands for the common requests to this module's interface factory.
template <class I>
IPtr<I> CreateInterfaceAs() {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  if (!factory) throw Exception("Keine Interface-Factory zugewiesen");
  return factory->template CreateInterfaceAs<I>();
}
template <class I>
IPtr<I> TryCreateInterface() {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  return factory ? factory->template TryCreateInterface<I>() : IPtr<I>();
}
