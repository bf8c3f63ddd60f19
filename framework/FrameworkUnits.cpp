#include "framework/FrameworkUnits.h"

void InitializeFramework() {}

void FinalizeFramework() {}
