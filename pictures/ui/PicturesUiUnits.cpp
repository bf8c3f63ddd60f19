/*
 * Forwards start-up and shut-down to the JPEG options frame's registration.
 */
#include "pictures/ui/PicturesUiUnits.h"

#include "pictures/ui/JPEGOptionsFrameUnit.h"

void InitializePicturesUi() { InitializeJPEGOptionsFrame(); }

void FinalizePicturesUi() { FinalizeJPEGOptionsFrame(); }
