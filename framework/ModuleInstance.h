#pragma once
// The instance handle of a module: the program or one plug-in library. Every
// module links its own copy of the framework, so HInstance() answers the load
// address of the module whose code calls it. A host that loads a library
// derives the library's handle the same way (ModuleHandleOfAddress on one of
// its exports), so registrations can be removed per module.

#include "platform/ModuleHandle.h"

TModuleHandle HInstance();
// The handle of the module that contains the given code or data address; 0 when none does.
TModuleHandle ModuleHandleOfAddress(const void* address);
// The handle of the library behind a dlopen handle: the value the library's
// own HInstance() answers; 0 when it cannot be told.
TModuleHandle ModuleHandleOfLibrary(void* dlopenHandle);
