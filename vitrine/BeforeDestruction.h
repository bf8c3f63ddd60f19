#pragma once
// The library's before-destruction list: procedures a unit adds at its start
// to undo what it did with the program's factories. The program's call of
// DeinitPlugin runs them while both factories are still set.

#include "framework/AfterInitializationInt.h"

// Made on first request.
IPtr<IAfterInitialization> GetBeforeDestruction();
void FinalizeBeforeDestruction();
