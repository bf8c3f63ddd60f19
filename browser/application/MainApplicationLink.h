#pragma once
// The link between the main-application facade and the main application.
//
// The main window makes the main application, hands it to the facade
// through IMainApplicationLink and keeps it in the module-wide link as
// well, so code below the main window (double-click plug-ins, context
// menus, the player) reaches it without holding the window. Both stay set
// until shut-down. Main thread only.

#include "browser/application/OldSlideShowMainApplicationInt.h"
#include "framework/vcl/Interface.h"

struct IMainApplicationLink : IInterface {
  BV_GUID(IMainApplicationLink, "{2FDB67F4-18D4-42F7-8ADA-B3DE3735E503}")
  // Nil before linking.
  virtual IPtr<IOldSlideShowMainApplication> GetMainApplication() = 0;
  // Keeps a counted reference; nil unlinks.
  virtual void SetMainApplication(IOldSlideShowMainApplication* application) = 0;
};

// The module-wide link to the main application; nil until the main window
// sets it, cleared when the browser's units start and end.
IPtr<IOldSlideShowMainApplication>& MainApplicationLinkGlobal();
