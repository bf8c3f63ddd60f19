#include "framework/ui/FrameworkUiUnits.h"

#include "framework/ui/PicFormatOptionsDialogUnit.h"
#include "framework/ui/PropertyFrameDialogUnit.h"

void InitializeFrameworkUi() {
  InitializePropertyFrameDialogUnit();
  InitializePicFormatOptionsDialogUnit();
}

void FinalizeFrameworkUi() {
  FinalizePicFormatOptionsDialogUnit();
  FinalizePropertyFrameDialogUnit();
}
