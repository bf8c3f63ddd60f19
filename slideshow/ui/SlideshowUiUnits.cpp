/*
 * Passes start-up and shut-down on to the transition frame's class registration.
 */
#include "slideshow/ui/SlideshowUiUnits.h"

#include "slideshow/ui/TransitionPropertyFrameUnit.h"

void InitializeSlideshowUi() { InitializeTransitionPropertyFrameUnit(); }

void FinalizeSlideshowUi() { FinalizeTransitionPropertyFrameUnit(); }
