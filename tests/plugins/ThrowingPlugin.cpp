// A plug-in library that fails while it is connected: it keeps the interface
// factory and registers a service there, then raises in SetPluginFactory.

#include "framework/InterfaceFactoryTools.h"
#include "framework/PluginExports.h"
#include "plugins/TestPluginService.h"

namespace {
IPtr<ITestCallRecorder> recorder;

void Record(const std::string& event) {
  if (recorder) recorder->Record("Throwing:" + event);
}
}  // namespace

BV_PLUGIN_EXPORT void SetInterfaceFactory(IInterfaceFactory* factory) {
  AssignInterfaceFactory(factory);
  if (!factory) {
    Record("SetInterfaceFactory(nil)");
    return;
  }
  recorder = factory->TryCreateInterface<ITestCallRecorder>();
  Record("SetInterfaceFactory");
  IPtr<ICreator> creator(NewObject<TITestPluginServiceCreator>());
  factory->RegisterCreator(IIDOf<ITestPluginService>(), creator.get(), HInstance());
}

BV_PLUGIN_EXPORT void SetPluginFactory(IPluginInterfaceFactory* factory) {
  if (factory) {
    Record("SetPluginFactory");
    throw Exception("Das Test-Plugin lehnt die Plugin-Factory ab");
  }
  Record("SetPluginFactory(nil)");
  recorder = nullptr;
}

BV_PLUGIN_EXPORT void GetAfterInitialization(IAfterInitialization** list) {
  Record("GetAfterInitialization");
  *list = nullptr;
}
