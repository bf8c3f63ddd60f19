#include "framework/ui/FrameworkUiUnits.h"

#include "framework/ui/PicFormatOptionsDialogUnit.h"
#include "framework/ui/PropertyFrameDialogUnit.h"
#include "framework/ui/SharedImageLists.h"

void InitializeFrameworkUi() {
  InitializePropertyFrameDialogUnit();
  InitializePicFormatOptionsDialogUnit();
}

void FinalizeFrameworkUi() {
  FinalizeSharedImageLists();
  FinalizePicFormatOptionsDialogUnit();
  FinalizePropertyFrameDialogUnit();
}
