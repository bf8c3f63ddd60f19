/*
 * Gives out one shared set of hooks, built on the first call.
 */
#include "browser/mainwindow/BrowserCommandHooks.h"

TBrowserCommandHooks& BrowserCommandHooks() {
  static TBrowserCommandHooks hooks;
  return hooks;
}
