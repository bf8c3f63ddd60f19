/*
 * Keeps TBPSSO registered while a counter is above zero: the first initialize call registers it,
 * the last finalize call removes it.
 */
#include "browser/scan/RegisterBrowserSlideShowObjects.h"

#include "framework/Plugins.h"
#include "framework/vcl/ClassRegistry.h"

TBPSSO::TBPSSO() {
  SetDrawMode(bdmBlend);
  SetFillBackground(false);
}

namespace {
int initializationCount = 0;
}  // namespace

void InitializeRegisterBrowserSlideShowObjects() {
  if (initializationCount++ != 0) return;
  // The registry entry also registers the class by name.
  if (PluginRegistry)
    PluginRegistry->RegisterPlugin(ClassOf<TBPSSO>());
  else
    RegisterClass(ClassOf<TBPSSO>());
}

void FinalizeRegisterBrowserSlideShowObjects() {
  // At zero the test stops before the decrement, so a surplus call cannot drive the count
  // negative.
  if (initializationCount == 0 || --initializationCount != 0) return;
  if (PluginRegistry) PluginRegistry->UnregisterPlugin(ClassOf<TBPSSO>());
  UnRegisterClass(ClassOf<TBPSSO>());
}
