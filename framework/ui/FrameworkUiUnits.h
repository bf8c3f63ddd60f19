#pragma once
// Start-up and shut-down of the framework's widget units, run after the
// framework's and the pictures library's units and undone before them.

void InitializeFrameworkUi();
void FinalizeFrameworkUi();
