#pragma once
// Start-up and shut-down of the slideshow library's units, after the
// framework's and the pictures library's, and undone before them.

void InitializeSlideshow();
void FinalizeSlideshow();
