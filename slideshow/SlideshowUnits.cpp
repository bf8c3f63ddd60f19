#include "slideshow/SlideshowUnits.h"

// Object classes register with the plug-in registry here; the object base,
// its lists and the object serials need no start-up.
void InitializeSlideshow() {}

void FinalizeSlideshow() {}
