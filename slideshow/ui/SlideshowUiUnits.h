#pragma once
// Start-up and shut-down of the slideshow library's widget units, run after
// the slideshow library's and the framework widgets' units and undone before
// them.

void InitializeSlideshowUi();
void FinalizeSlideshowUi();
