/*
 * Keeps one shared set of hooks, made on the first call.
 */
#include "browser/BrowserCommandHooks.h"

TBrowserCommandHooks& BrowserCommandHooks() {
  static TBrowserCommandHooks hooks;
  return hooks;
}
