#include "framework/FrameworkUnits.h"

#include "framework/AfterInitializationInt.h"
#include "framework/InterfaceFactoryUnit.h"
#include "framework/ObjectPluginsImp.h"
#include "framework/Plugins.h"

namespace {
TModuleKind initializedAs = TModuleKind::Program;
}

void InitializeFramework(TModuleKind kind) {
  initializedAs = kind;
  if (kind == TModuleKind::Program) InitializeInterfaceFactoryUnit();
  RegisterNowOrAfterInitialization(&RegisterObjectPluginList);
  PluginRegistry = NewObject<TPlugins>();
}

void FinalizeFramework() {
  FreeAndNil(PluginRegistry);
  FinalizeAfterInitialization();
  if (initializedAs == TModuleKind::Program) FinalizeInterfaceFactoryUnit();
}
