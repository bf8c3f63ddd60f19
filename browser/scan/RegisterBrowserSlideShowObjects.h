#pragma once
// The picture object the browser makes for the picture files of a folder.
// It is an ordinary picture object that blends its picture over what lies
// beneath and paints no background of its own, so transparent pictures
// show the catalog behind them. The main window's play command knows these
// objects by their class.
//
// Documents store the class by name ("TBPSSO"): the unit registers it as a
// plug-in from start-up to shut-down.

#include "slideshow/PicSlideShowObject.h"

class TBPSSO : public TPicSlideShowObject {
  BV_CLASS(TBPSSO, TPicSlideShowObject)
public:
  // Runs in the scan thread: outside a slideshow its change notice reaches
  // nothing shared.
  TBPSSO();
};

// Registers (unregisters) the class with the plug-in registry and by name;
// counted, so nested pairs register once.
void InitializeRegisterBrowserSlideShowObjects();
void FinalizeRegisterBrowserSlideShowObjects();
