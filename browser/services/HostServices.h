#pragma once
// The services the program offers to every module through the interface
// factory: singletons and creators registered with the program's handle.

void InitializeHostServices();
void FinalizeHostServices();
