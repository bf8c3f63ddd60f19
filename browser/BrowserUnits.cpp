#include "browser/BrowserUnits.h"

#include "browser/DontShowAgainDialog.h"

void InitializeBrowser() { InitializeDontShowAgainDialog(); }

void FinalizeBrowser() { FinalizeDontShowAgainDialog(); }
