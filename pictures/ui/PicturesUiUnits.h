#pragma once
// Start-up and shut-down of the pictures library's widget units, run after
// the framework's widget units and undone before them.

void InitializePicturesUi();
void FinalizePicturesUi();
