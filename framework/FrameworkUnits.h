#pragma once
// Start-up and shut-down of the framework's units, in the order the program's
// start relies on. Each module (the program, a plug-in library, a test binary)
// calls InitializeFramework once before anything else of the framework and
// FinalizeFramework once at the end.

void InitializeFramework();
void FinalizeFramework();
