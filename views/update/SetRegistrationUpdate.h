#pragma once
// The program-wide update service; nil when the program has none.

#include "views/update/RegistrationUpdateInt.h"

IPtr<IRegistrationUpdate> GetRegistrationUpdate();
// Replaces the service (nil releases it).
void AssignRegistrationUpdate(IRegistrationUpdate* service);
