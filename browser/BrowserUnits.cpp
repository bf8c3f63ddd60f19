/*
 * Brings the browser's parts up in a fixed order and takes them down in exactly the reverse order.
 * Player classes come first and go last, so they are registered for as long as the other parts are
 * set up. A part added to one function needs its counterpart at the mirrored place in the other.
 * Before anything is taken down, shutdown waits for scan threads that were left running.
 */
#include "browser/BrowserUnits.h"

#include "browser/BrowserCatalogViewUnit.h"
#include "browser/BrowserMainApplication.h"
#include "browser/BrowserThread.h"
#include "browser/BrowserXPStyleActnCtrls.h"
#include "browser/BrisvueMainApplication.h"
#include "browser/CatalogViewUnit.h"
#include "browser/DefaultDoubleClickPlugins.h"
#include "browser/DontShowAgainDialog.h"
#include "browser/RegisterBrowserSlideShowObjects.h"
#include "browser/ShellFileOperations.h"
#include "browser/ThumbnailCacheManager.h"
#include "browser/WorkingSlideShowMainApplication.h"
#include "playback/BrowserSlideShowPlayer.h"
#include "playback/RealTimeSlideShowPlayer.h"
#include "playback/SlideShowPlayer.h"
#include "playback/SlideShowPlayerCatalogUnit.h"
#include "playback/StandardSlideShowPlayer.h"

void InitializeBrowser() {
  // The player base by name: the slideshow settings find the player classes through it.
  RegisterSlideShowPlayerClasses();
  RegisterRealTimeSlideShowPlayerClasses();
  RegisterBrowserSlideShowPlayerClasses();
  RegisterStandardSlideShowPlayerClasses();
  InitializeDontShowAgainDialog();
  InitializeThumbnailCacheManager();
  InitializeRegisterBrowserSlideShowObjects();
  InitializeBrowserMainApplication();
  InitializeBrisvueMainApplication();
  // Has to run before the browser's catalog is set up, since that step replaces a plug-in that
  // must already be there.
  InitializeCatalogViewUnit();
  // Replaces the storyboard view's plug-in by the browser's catalog.
  InitializeBrowserCatalogViewUnit();
  InitializeDefaultDoubleClickPlugins();
  InitializeShellFileOperations();
  InitializeWorkingSlideShowMainApplication();
  InitializeBrowserXPStyleActnCtrls();
  InitializeSlideShowPlayerCatalogUnit();
}

// The wait has to stay in front of every other step, and it is given a limit of 10 seconds.
void FinalizeBrowser() {
  // A stopped scan may still make browser picture objects and read the
  // thumbnail cache: both go below.
  WaitForAbandonedBrowserThreads(std::chrono::milliseconds(10000));
  FinalizeSlideShowPlayerCatalogUnit();
  FinalizeBrowserXPStyleActnCtrls();
  FinalizeWorkingSlideShowMainApplication();
  FinalizeShellFileOperations();
  FinalizeDefaultDoubleClickPlugins();
  // The replacement is undone before the catalog view it was put on top of.
  FinalizeBrowserCatalogViewUnit();
  FinalizeCatalogViewUnit();
  FinalizeBrisvueMainApplication();
  FinalizeBrowserMainApplication();
  FinalizeRegisterBrowserSlideShowObjects();
  FinalizeThumbnailCacheManager();
  FinalizeDontShowAgainDialog();
  // The player classes go after all the other parts, with the base registered first leaving last.
  UnregisterStandardSlideShowPlayerClasses();
  UnregisterBrowserSlideShowPlayerClasses();
  UnregisterRealTimeSlideShowPlayerClasses();
  UnregisterSlideShowPlayerClasses();
}
