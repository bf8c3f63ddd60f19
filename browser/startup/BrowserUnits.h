#pragma once
// The start-up and shut-down of the browser's units, in the order the
// program needs them: before the host services register what they made.

void InitializeBrowser();
void FinalizeBrowser();
