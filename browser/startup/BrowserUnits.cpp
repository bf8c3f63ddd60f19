/*
 * Starts the browser's units in one fixed order and shuts them down in the exact reverse, so that
 * a unit can still use what was set up before it while it goes. InitializeBrowser registers the
 * player classes first, and the main applications and views after them. FinalizeBrowser begins by
 * waiting for scan threads that may still use what it is about to take away.
 */
#include "browser/startup/BrowserUnits.h"

#include "browser/application/BrisvueMainApplication.h"
#include "browser/application/BrowserMainApplication.h"
#include "browser/application/WorkingSlideShowMainApplication.h"
#include "browser/catalog/BrowserCatalogViewUnit.h"
#include "browser/catalog/CatalogViewUnit.h"
#include "browser/mainwindow/BrowserXPStyleActnCtrls.h"
#include "browser/mainwindow/DefaultDoubleClickPlugins.h"
#include "browser/mainwindow/ShellFileOperations.h"
#include "browser/scan/BrowserThread.h"
#include "browser/scan/RegisterBrowserSlideShowObjects.h"
#include "browser/scan/ThumbnailCacheManager.h"
#include "browser/services/DontShowAgainDialog.h"
#include "playback/player/BrowserSlideShowPlayer.h"
#include "playback/player/RealTimeSlideShowPlayer.h"
#include "playback/player/SlideShowPlayer.h"
#include "playback/player/SlideShowPlayerCatalogUnit.h"
#include "playback/player/StandardSlideShowPlayer.h"

void InitializeBrowser() {
  // The player base by name: the slideshow settings find the player classes through it.
  RegisterSlideShowPlayerClasses();
  // The base is in place before these three player registrations, and FinalizeBrowser takes it
  // away after them.
  RegisterRealTimeSlideShowPlayerClasses();
  RegisterBrowserSlideShowPlayerClasses();
  RegisterStandardSlideShowPlayerClasses();
  InitializeDontShowAgainDialog();
  InitializeThumbnailCacheManager();
  InitializeRegisterBrowserSlideShowObjects();
  InitializeBrowserMainApplication();
  InitializeBrisvueMainApplication();
  InitializeCatalogViewUnit();
  // Replaces the storyboard view's plug-in by the browser's catalog.
  InitializeBrowserCatalogViewUnit();
  InitializeDefaultDoubleClickPlugins();
  InitializeShellFileOperations();
  InitializeWorkingSlideShowMainApplication();
  InitializeBrowserXPStyleActnCtrls();
  InitializeSlideShowPlayerCatalogUnit();
}

void FinalizeBrowser() {
  // A stopped scan may still make browser picture objects and read the
  // thumbnail cache: both go below.
  WaitForAbandonedBrowserThreads(std::chrono::milliseconds(10000));
  // From here each call undoes its counterpart in InitializeBrowser, the last one first: the
  // browser's catalog view goes before the catalog view started ahead of it, and the browser
  // picture objects before the thumbnail cache. A unit added above needs its call at the mirrored
  // place here.
  FinalizeSlideShowPlayerCatalogUnit();
  FinalizeBrowserXPStyleActnCtrls();
  FinalizeWorkingSlideShowMainApplication();
  FinalizeShellFileOperations();
  FinalizeDefaultDoubleClickPlugins();
  FinalizeBrowserCatalogViewUnit();
  FinalizeCatalogViewUnit();
  FinalizeBrisvueMainApplication();
  FinalizeBrowserMainApplication();
  FinalizeRegisterBrowserSlideShowObjects();
  FinalizeThumbnailCacheManager();
  FinalizeDontShowAgainDialog();
  UnregisterStandardSlideShowPlayerClasses();
  UnregisterBrowserSlideShowPlayerClasses();
  UnregisterRealTimeSlideShowPlayerClasses();
  UnregisterSlideShowPlayerClasses();
}
