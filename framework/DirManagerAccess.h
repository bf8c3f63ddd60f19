#pragma once
// The program's directory manager, fetched from the interface factory.

#include "framework/DirManagerInt.h"

// Raises when there is no interface factory, nothing is registered for
// IDirManager, or the registered object lacks the interface.
IPtr<IDirManager> GetDirManager();
