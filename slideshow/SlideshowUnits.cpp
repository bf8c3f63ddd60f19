/*
 * Brings the units of the slideshow library up and down as one step. The start-up function calls
 * each unit's register or initialize function, and the shut-down function calls the counterparts
 * in exactly the opposite order. The two lists mirror each other line for line, so a unit added to
 * one needs its counterpart at the mirrored place in the other.
 */
#include "slideshow/SlideshowUnits.h"

#include "slideshow/FileKinds.h"
#include "slideshow/FolderSlideShowObject.h"
#include "slideshow/MovementPath.h"
#include "slideshow/PicSlideShowObject.h"
#include "slideshow/PicTextSoundCompositeSlideShowObject.h"
#include "slideshow/PicTransitions.h"
#include "slideshow/SlideShowObjectClipboardFormat.h"
#include "slideshow/SlideShowProperties.h"
#include "slideshow/SoundSlideShowObject.h"
#include "slideshow/SoundSystem.h"
#include "slideshow/SlideShowObjectEvents.h"
#include "slideshow/TextSlideShowObject.h"
#include "slideshow/TextVariables.h"
#include "slideshow/TimeToValue.h"
#include "slideshow/TransitionPlugin.h"
#include "slideshow/VideoImageUnit.h"

// Classes register with the class and plug-in registries here, in the order
// of their units; they leave in the reverse order.
void InitializeSlideshow() {
  InitializeVideoImage();
  RegisterSlideShowObjectEventClasses();
  RegisterFolderSlideShowObjectClasses();
  InitializeTimeToValue();
  InitializeMovementPath();
  RegisterTransitionPlugins();
  RegisterPicTransitions();
  RegisterSlideShowSettingsClasses();
  RegisterPicSlideShowObjectClasses();
  RegisterTextSlideShowObjectClasses();
  RegisterSoundSlideShowObjectClasses();
  RegisterPicTextSoundCompositeSlideShowObjectClasses();
  InitializeFileKinds();
  InitializeSlideShowObjectClipboardFormat();
  InitializeTextVariables();
  InitializeSoundSystem();
}

// The sound system came up last and so goes first, while the classes and tables set up before it
// are still there. The video images, set up first, outlast the rest.
void FinalizeSlideshow() {
  FinalizeSoundSystem();
  FinalizeTextVariables();
  FinalizeSlideShowObjectClipboardFormat();
  FinalizeFileKinds();
  UnregisterPicTextSoundCompositeSlideShowObjectClasses();
  UnregisterSoundSlideShowObjectClasses();
  UnregisterTextSlideShowObjectClasses();
  UnregisterPicSlideShowObjectClasses();
  UnregisterSlideShowSettingsClasses();
  UnregisterPicTransitions();
  UnregisterTransitionPlugins();
  FinalizeMovementPath();
  FinalizeTimeToValue();
  UnregisterFolderSlideShowObjectClasses();
  UnregisterSlideShowObjectEventClasses();
  FinalizeVideoImage();
}
