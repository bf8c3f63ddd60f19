/*
 * Starts the widget units in a fixed order and shuts them down in exactly the reverse order, so a
 * unit's predecessors are still up while it is being finalized.
 */
#include "framework/ui/FrameworkUiUnits.h"

#include "framework/ui/ImWorkingImp.h"
#include "framework/ui/PicFormatOptionsDialogUnit.h"
#include "framework/ui/ProcessMessagesPump.h"
#include "framework/ui/PropertyFrameDialogUnit.h"

void InitializeFrameworkUi() {
  InitializeProcessMessagesPump();
  InitializePropertyFrameDialogUnit();
  InitializePicFormatOptionsDialogUnit();
  InitializeImWorkingImp();
}

void FinalizeFrameworkUi() {
  FinalizeImWorkingImp();
  FinalizePicFormatOptionsDialogUnit();
  FinalizePropertyFrameDialogUnit();
  FinalizeProcessMessagesPump();
}
