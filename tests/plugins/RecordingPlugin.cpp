// A plug-in library that offers every export of the contract, registers a
// service through the factories it is handed (after-initialization list),
// and reports every call it receives to the test's recorder, tagged with its
// own file name (the tests load copies of it under several names).

#include "framework/AfterInitializationInt.h"
#include "framework/FilenameTools.h"
#include "framework/InterfaceFactoryTools.h"
#include "framework/PluginExports.h"
#include "framework/PluginLibrary.h"
#include "plugins/TestPluginService.h"

#include <cstdlib>

#include <dlfcn.h>

namespace {
IPtr<ITestCallRecorder> recorder;
std::int32_t language = 0;

std::string Tag() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Tag), &info) == 0 || info.dli_fname == nullptr) return "?";
  return ExtractFileName(info.dli_fname);
}

void Record(const std::string& event) {
  if (recorder) recorder->Record(Tag() + ":" + event);
}

bool ServiceRegistered() {
  IPtr<IInterfaceFactory> factory = GetInterfaceFactory();
  return factory && factory->FindInterface(IIDOf<ITestPluginService>());
}

void RegisterService() {
  Record("Register");
  IPtr<ICreator> creator(NewObject<TITestPluginServiceCreator>(&language));
  GetInterfaceFactory()->RegisterCreator(IIDOf<ITestPluginService>(), creator.get(), HInstance());
  GetPluginFactory()->RegisterCreator(IIDOf<ITestPluginService>(), creator.get(), nullptr, HInstance());
}

void AddRegistration() { GetAfterInitialization()->Add(&RegisterService); }

constinit TPluginLibrary library(&AddRegistration, nullptr);
}  // namespace

BV_PLUGIN_EXPORT void SetInterfaceFactory(IInterfaceFactory* factory) {
  if (factory) {
    library.Start();
    recorder = factory->TryCreateInterface<ITestCallRecorder>();
    Record("SetInterfaceFactory");
  } else {
    Record(std::string("SetInterfaceFactory(nil) ") + (ServiceRegistered() ? "registered" : "cleared"));
  }
  library.SetInterfaceFactory(factory);
}

BV_PLUGIN_EXPORT void SetPluginFactory(IPluginInterfaceFactory* factory) {
  if (factory) library.Start();
  Record(factory ? "SetPluginFactory" : "SetPluginFactory(nil)");
  // The last call of an unloading: nothing of the program is kept any longer.
  if (!factory) recorder = nullptr;
  library.SetPluginFactory(factory);
}

BV_PLUGIN_EXPORT void SetLanguage(std::int32_t value) {
  library.Start();
  language = value;
  Record("SetLanguage " + std::to_string(value));
}

BV_PLUGIN_EXPORT void GetAfterInitialization(IAfterInitialization** list) {
  library.Start();
  Record("GetAfterInitialization");
  library.GetAfterInitialization(list);
}

BV_PLUGIN_EXPORT void DeinitPlugin() {
  Record(std::string("DeinitPlugin ") + (ServiceRegistered() ? "registered" : "cleared"));
  // A test names the copy whose DeinitPlugin fails.
  if (const char* failing = std::getenv("BRISVUE_TEST_DEINIT_FAILS"); failing && Tag() == failing)
    throw Exception("DeinitPlugin fehlgeschlagen");
}

BV_PLUGIN_EXPORT void ProcessCommandLine(const char* commandLine) { Record(std::string("ProcessCommandLine ") + commandLine); }
