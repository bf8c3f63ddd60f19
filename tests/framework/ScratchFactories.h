#pragma once
// Lends the module two new, empty factories for the life of the object and
// gives it its own back afterwards: for tests that run a shut-down step in
// the middle of a test binary which empties the factories (the plug-in
// manager does so when it is freed), so the tests after them keep the
// registrations the binary made at start.

#include "framework/InterfaceFactoryTools.h"
#include "framework/InterfaceFactoryUnit.h"

class TScratchFactories {
public:
  TScratchFactories() : FSaved(GetInterfaceFactory()), FSavedPlugin(GetPluginFactory()) {
    AssignInterfaceFactory(Factory.get());
    AssignPluginFactory(PluginFactory.get());
  }
  ~TScratchFactories() {
    AssignInterfaceFactory(FSaved.get());
    AssignPluginFactory(FSavedPlugin.get());
  }
  TScratchFactories(const TScratchFactories&) = delete;
  TScratchFactories& operator=(const TScratchFactories&) = delete;

  IPtr<IInterfaceFactory> Factory{NewObject<TInterfaceFactory>()};
  IPtr<IPluginInterfaceFactory> PluginFactory{NewObject<TPluginInterfaceFactory>()};

private:
  IPtr<IInterfaceFactory> FSaved;
  IPtr<IPluginInterfaceFactory> FSavedPlugin;
};
