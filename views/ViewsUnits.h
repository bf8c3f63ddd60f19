#pragma once
// Start-up and shut-down of the views' units, after the libraries below the
// application have started, and undone before they stop.

void InitializeViews();
void FinalizeViews();
