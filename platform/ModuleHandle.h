#pragma once
// The instance handle of a module (the program or one plug-in library): its
// load address. framework/ModuleInstance.h says how a module finds its own.

#include <cstdint>

using TModuleHandle = std::uintptr_t;
