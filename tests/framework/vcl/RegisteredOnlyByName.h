#pragma once
// Registers a class that no other test file names, so creating it by name
// proves the class registry does the work.
void RegisterNamedOnlyClass();
void UnregisterNamedOnlyClass();
