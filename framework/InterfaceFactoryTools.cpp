#include "framework/InterfaceFactoryTools.h"

#include <mutex>

namespace {
// The holders are read from worker threads too; the lock makes a read and a
// clearing at shut-down safe against each other.
struct Holders {
  std::mutex lock;
  IPtr<IInterfaceFactory> interfaceFactory;
  IPtr<IPluginInterfaceFactory> pluginFactory;
};

Holders& holders() {
  static Holders h;
  return h;
}
}  // namespace

bool IsInterfaceFactoryAssigned() {
  std::lock_guard guard(holders().lock);
  return bool(holders().interfaceFactory);
}

IPtr<IInterfaceFactory> GetInterfaceFactory() {
  std::lock_guard guard(holders().lock);
  return holders().interfaceFactory;
}

IPtr<IPluginInterfaceFactory> GetPluginFactory() {
  std::lock_guard guard(holders().lock);
  return holders().pluginFactory;
}

void AssignInterfaceFactory(IInterfaceFactory* factory) {
  IPtr<IInterfaceFactory> old(factory);
  {
    std::lock_guard guard(holders().lock);
    holders().interfaceFactory.swap(old);
  }
  // the previous factory is released here, outside the lock
}

void AssignPluginFactory(IPluginInterfaceFactory* factory) {
  IPtr<IPluginInterfaceFactory> old(factory);
  {
    std::lock_guard guard(holders().lock);
    holders().pluginFactory.swap(old);
  }
}

void RegisterInterfaceSingleton(IInterface* instance, const TGUID& iid) {
  if (IPtr<IInterfaceFactory> factory = GetInterfaceFactory()) factory->RegisterSingleton(iid, instance, HInstance());
}
