#include "framework/FrameworkUnits.h"

#include "framework/AfterInitializationInt.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryUnit.h"
#include "framework/ObjectPluginsImp.h"
#include "framework/SetApplication.h"

namespace {
TModuleKind initializedAs = TModuleKind::Program;
}

void InitializeFramework(TModuleKind kind) {
  initializedAs = kind;
  if (kind == TModuleKind::Program) InitializeInterfaceFactoryUnit();
  RegisterApplicationInfo();
  RegisterNowOrAfterInitialization(&RegisterObjectPluginList);
  InitializeGlobalPaths();
}

void FinalizeFramework() {
  FinalizeGlobalPaths();
  FinalizeSetApplication();
  FinalizeAfterInitialization();
  if (initializedAs == TModuleKind::Program) FinalizeInterfaceFactoryUnit();
}
