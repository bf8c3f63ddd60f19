// A run-time package: it names one registering class, which registers one
// plug-in class with the registry the program lends it. A test may name a
// further class through BRISVUE_TEST_PACKAGE_EXTRA_CLASS (an unknown name
// makes the package fail after its first class was registered).

#include "framework/PluginExports.h"
#include "framework/Plugins.h"
#include "framework/vcl/ClassRegistry.h"

#include <cstdlib>

class TTestPackagePlugin : public TPlugin {
  BV_CLASS(TTestPackagePlugin, TPlugin)
public:
  static std::string PluginCaption() { return "Test-Paket-Plugin"; }
};

class TTestPackageRegistrar : public TPersistent {
  BV_CLASS(TTestPackageRegistrar, TPersistent)
public:
  virtual void RegisterPlugins(IPluginClassRegistry* plugins) { plugins->RegisterPlugin(ClassOf<TTestPackagePlugin>()); }
};

namespace {
void Start() {
  static bool started = false;
  if (started) return;
  started = true;
  RegisterClass(ClassOf<TTestPackageRegistrar>());
}
}  // namespace

BV_PLUGIN_EXPORT void RegisterPluginsClassname(std::string* classNames) {
  Start();
  *classNames = "TTestPackageRegistrar\r\n\r\n";
  if (const char* extra = std::getenv("BRISVUE_TEST_PACKAGE_EXTRA_CLASS")) *classNames += extra;
}

BV_PLUGIN_EXPORT void RegisterPluginsClass(const char* className, IPluginClassRegistry* plugins) {
  Start();
  TTestPackageRegistrar* registrar = CreateObjectByName<TTestPackageRegistrar>(className);
  try {
    registrar->RegisterPlugins(plugins);
  } catch (...) {
    registrar->Free();
    throw;
  }
  registrar->Free();
}
