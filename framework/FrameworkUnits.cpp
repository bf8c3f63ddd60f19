/*
 * Brings the framework's units up and takes them down largely in reverse order. The module kind
 * remembered at start-up decides whether the interface factories are made here and, at the end,
 * torn down again.
 */
#include "framework/FrameworkUnits.h"

#include "framework/AfterInitializationInt.h"
#include "framework/GlobalPaths.h"
#include "framework/InterfaceFactoryUnit.h"
#include "framework/ObjectPluginsImp.h"
#include "framework/ProgramPropertiesUnit.h"
#include "framework/SetApplication.h"
#include "framework/SimpleTranslation.h"
#include "framework/TempPropertiesUnit.h"

namespace {
TModuleKind initializedAs = TModuleKind::Program;
}

void InitializeFramework(TModuleKind kind) {
  initializedAs = kind;
  if (kind == TModuleKind::Program) InitializeInterfaceFactoryUnit();
  RegisterApplicationInfo();
  RegisterNowOrAfterInitialization(&RegisterObjectPluginList);
  InitializeProgramProperties();
  InitializeTempProperties();
  InitializeSimpleTranslation();
  // Comes last because it adds an entry to the program properties set up above.
  InitializeGlobalPaths();
}

void FinalizeFramework() {
  FinalizeGlobalPaths();
  FinalizeSimpleTranslation();
  FinalizeTempProperties();
  FinalizeProgramProperties();
  FinalizeSetApplication();
  FinalizeAfterInitialization();
  if (initializedAs == TModuleKind::Program) FinalizeInterfaceFactoryUnit();
}
