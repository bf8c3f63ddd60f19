#include "framework/ui/FrameworkUiUnits.h"

void InitializeFrameworkUi() {}

void FinalizeFrameworkUi() {}
