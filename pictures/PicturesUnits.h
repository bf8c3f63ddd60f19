#pragma once
// Start-up and shut-down of the pictures library's units, after the framework's.

void InitializePictures();
void FinalizePictures();
